/*
 * Runs a scene's frame phases over its awake entities in creation order. Entities created or woken
 * during a phase wait in joining_, and settle merges them into awake_ and byKind_ when the next
 * phase or pass starts. Handlers can therefore create, park or destroy entities without disturbing
 * the loop that called them, while queries look in joining_ as well and see newcomers at once.
 * Destroyed entities stay allocated until sweep.
 */
#include "platform/scene.hpp"

#include <algorithm>
#include <cmath>

#include "platform/game.hpp"

namespace kes {

namespace {
bool bySerial(const Entity* a, const Entity* b) { return a->serial() < b->serial(); }
// Strict comparisons: boxes that only share an edge do not overlap.
bool overlaps(const Rect& a, const Rect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}
// On each axis at most one difference is positive, and overlap gives 0. Boxes 3 apart across and 4
// apart down are 5 apart.
double boxGap(const Rect& a, const Rect& b) {
  double dx = std::max({0.0, a.left - b.right, b.left - a.right});
  double dy = std::max({0.0, a.top - b.bottom, b.top - a.bottom});
  return std::sqrt(dx * dx + dy * dy);
}
}  // namespace

// def is kept by reference, so it must outlive the scene.
Scene::Scene(Game& game, const SceneDef& def) : game_(game), def_(def) {
  if (!def.viewFollows.empty()) viewFollows = kindId(def.viewFollows);
  view.angle = def.viewAngle;
}

Scene::~Scene() = default;  // entities leave with their scene: no destroy handlers

Entity& Scene::adopt(std::unique_ptr<Entity> e, double x, double y) {
  Entity& ref = *e;
  ref.scene_ = this;
  ref.serial_ = nextSerial_++;
  ref.x = x;
  ref.y = y;
  owned_.push_back(std::move(e));
  joining_.push_back(&ref);
  markDirty();
  // Runs last, when the entity already has its scene, serial and position and is owned, so the
  // handler can use them.
  ref.onCreate();
  return ref;
}

void Scene::start(const std::function<void()>& afterCreationCode) {
  for (const PlacedEntity& p : def_.placed) {
    Entity& e = adopt(p.make(), p.x, p.y);
    // The creation handler may have destroyed the entity already.
    if (p.code && e.alive()) p.code(e);
  }
  if (def_.creationCode) def_.creationCode(game_);
  if (afterCreationCode) afterCreationCode();
  settle();
  // A copy, so entities created by these handlers do not get onSceneStart themselves.
  std::vector<Entity*> now = awake_;
  for (Entity* e : now)
    if (e->awake()) e->onSceneStart();
  settle();
  followView();
}

void Scene::settle() {
  if (!dirty_) return;
  dirty_ = false;
  // Removal keeps the order, so awake_ is still sorted for the merge below. A woken entity returns
  // to its old place: awake 1, 4, 6 with joining 7, 3 gives 1, 3, 4, 6, 7.
  std::erase_if(awake_, [](Entity* e) { return !e->awake(); });
  if (!joining_.empty()) {
    std::erase_if(joining_, [](Entity* e) { return !e->awake(); });
    std::sort(joining_.begin(), joining_.end(), bySerial);
    std::vector<Entity*> merged;
    merged.reserve(awake_.size() + joining_.size());
    std::merge(awake_.begin(), awake_.end(), joining_.begin(), joining_.end(),
               std::back_inserter(merged), bySerial);
    awake_.swap(merged);
    joining_.clear();
  }
  // Rebuilt from awake_, so each list is in creation order too. Kinds are used as indices and must
  // not be negative.
  for (auto& list : byKind_) list.clear();
  for (Entity* e : awake_) {
    auto k = static_cast<std::size_t>(e->kind());
    if (k >= byKind_.size()) byKind_.resize(k + 1);
    byKind_[k].push_back(e);
  }
}

template <class F>
void Scene::forAwake(F&& f) {
  settle();
  const std::size_t n = awake_.size();
  for (std::size_t i = 0; i < n; ++i) {
    Entity* e = awake_[i];
    // Asked again for each entity, because an earlier handler in this pass may have parked or
    // destroyed it.
    if (e->awake()) f(*e);
  }
}

Entity* Scene::first(KindId k) const {
  Entity* best = nullptr;
  if (k >= 0 && static_cast<std::size_t>(k) < byKind_.size())
    for (Entity* e : byKind_[static_cast<std::size_t>(k)])
      if (e->awake()) {
        best = e;
        break;
      }
  // joining_ is unsorted and may hold a woken entity older than the best so far, so it is searched
  // to the end.
  for (Entity* e : joining_)
    if (e->kind() == k && e->awake() && (!best || e->serial() < best->serial())) best = e;
  return best;
}

std::vector<Entity*> Scene::all(KindId k) const {
  std::vector<Entity*> out;
  if (k >= 0 && static_cast<std::size_t>(k) < byKind_.size())
    for (Entity* e : byKind_[static_cast<std::size_t>(k)])
      if (e->awake()) out.push_back(e);
  bool extra = false;
  for (Entity* e : joining_)
    if (e->kind() == k && e->awake()) {
      out.push_back(e);
      extra = true;
    }
  if (extra) std::sort(out.begin(), out.end(), bySerial);
  return out;
}

std::vector<Entity*> Scene::awake() const {
  std::vector<Entity*> out;
  for (Entity* e : awake_)
    if (e->awake()) out.push_back(e);
  for (Entity* e : joining_)
    if (e->awake()) out.push_back(e);
  std::sort(out.begin(), out.end(), bySerial);
  return out;
}

int Scene::count(KindId k) const { return static_cast<int>(all(k).size()); }

int Scene::parkedCount(KindId k) const {
  int n = 0;
  for (const auto& [y, e] : parked_)
    if (e->kind() == k) ++n;
  return n;
}

double Scene::gap(const Entity& from, KindId k) const {
  double best = kNoGap;
  Rect a = from.box();
  auto consider = [&](const Entity* e) {
    if (e == &from || !e->awake() || e->kind() != k) return;
    best = std::min(best, boxGap(a, e->box()));
  };
  if (k >= 0 && static_cast<std::size_t>(k) < byKind_.size())
    for (Entity* e : byKind_[static_cast<std::size_t>(k)]) consider(e);
  for (Entity* e : joining_) consider(e);
  return best;
}

void Scene::parkEntity(Entity& e) {
  e.parked_ = true;
  // Otherwise the entity would get a stale onPointerLeave after waking.
  e.pointerInside_ = false;
  // The key is y at this moment; wakeRect goes by it, so a later change of y while parked would
  // not be noticed.
  e.parkedAt_ = parked_.emplace(e.y, &e);
  markDirty();
}

void Scene::unpark(Entity& e) {
  // Erasing by the stored iterator removes this very entity, even when others share its y.
  parked_.erase(e.parkedAt_);
  e.parkedAt_ = {};
}

// Takes a parked entity out of the store; it joins the frame from the next phase on.
std::multimap<double, Entity*>::iterator Scene::wakeAt(
    std::multimap<double, Entity*>::iterator it) {
  Entity* e = it->second;
  e->parked_ = false;
  joining_.push_back(e);
  markDirty();
  return parked_.erase(it);
}

void Scene::wake(KindId k) {
  for (auto it = parked_.begin(); it != parked_.end();)
    it = it->second->kind() == k ? wakeAt(it) : std::next(it);
}

void Scene::wakeRect(const Rect& r) {
  // Top and left edges count, bottom and right do not: with top 100 and bottom 200, y = 100 wakes
  // and y = 200 does not.
  for (auto it = parked_.lower_bound(r.top); it != parked_.end() && it->first < r.bottom;)
    it = (it->second->x >= r.left && it->second->x < r.right) ? wakeAt(it) : std::next(it);
}

void Scene::beginUpdate() {
  forAwake([](Entity& e) { e.onBeginUpdate(); });
}

void Scene::countdowns(std::uint64_t frame) {
  forAwake([frame](Entity& e) {
    if (e.activeCountdowns_ == 0) return;
    for (int slot = 0; slot < kCountdowns && e.awake(); ++slot) {
      auto s = static_cast<std::size_t>(slot);
      // A countdown set during this frame starts counting in the next one.
      if (e.countdown_[s] <= 0 || e.countdownSetFrame_[s] >= frame) continue;
      // A countdown of 3 set in frame 10 is skipped there, then drops to 2, 1 and 0, and fires in
      // frame 13.
      if (--e.countdown_[s] == 0) {
        // The slot is cleared and the count lowered before the handler runs, so the handler can
        // set the same slot again.
        e.countdown_[s] = -1;
        --e.activeCountdowns_;
        e.onCountdown(slot);
      }
    }
  });
}

void Scene::events(const InputState& in) {
  // Each key is a pass of its own: all entities hear the first key before the second, and one
  // created by the first can hear the second.
  for (int k : in.pressedKeys()) forAwake([k](Entity& e) { e.onKeyPressed(k); });
  for (int k : in.releasedKeys()) forAwake([k](Entity& e) { e.onKeyReleased(k); });

  Point room = view.screenToRoom(in.pointer().x, in.pointer().y);
  forAwake([&](Entity& e) {
    if (!e.wantsPointer) return;
    bool inside = e.sprite && e.box().contains(room.x, room.y);
    bool wasInside = e.pointerInside_;
    // Stored before any handler runs; stored later, it would overwrite the reset made when a
    // handler parks the entity.
    e.pointerInside_ = inside;
    for (Button b : {Button::Left, Button::Right}) {
      if (!e.awake()) return;
      if (inside && in.buttonDown(b)) e.onPointerHeld(b);
    }
    if (e.awake() && wasInside && !inside) e.onPointerLeave();
    for (Button b : {Button::Left, Button::Right}) {
      if (!e.awake()) return;
      if (inside && in.buttonReleased(b)) e.onPointerReleased(b);
    }
  });
  for (Button b : {Button::Left, Button::Right})
    if (in.buttonReleased(b)) forAwake([b](Entity& e) { e.onGlobalPointerReleased(b); });
  for (const DialogResult& r : in.dialogResults())
    forAwake([&r](Entity& e) { e.onDialogResult(r); });
}

void Scene::update() {
  forAwake([](Entity& e) { e.onUpdate(); });
}

void Scene::motion() {
  forAwake([](Entity& e) {
    e.x += e.hspeed;
    e.y += e.vspeed;
  });
}

void Scene::collisions() {
  settle();
  const std::size_t n = awake_.size();
  for (std::size_t i = 0; i < n; ++i) {
    Entity* a = awake_[i];
    if (!a->awake()) continue;
    for (KindId k : a->collidesWith()) {
      if (k < 0 || static_cast<std::size_t>(k) >= byKind_.size()) continue;
      // byKind_ does not change during the phase: settle runs only between phases.
      const auto& others = byKind_[static_cast<std::size_t>(k)];
      for (Entity* b : others) {
        if (!a->awake()) break;
        if (b == a || !b->awake()) continue;
        // Boxes are read afresh for each pair, since onCollision may move either entity. When two
        // kinds list each other, the pair is handled once from each side.
        if (overlaps(a->box(), b->box())) a->onCollision(*b);
      }
    }
  }
}

void Scene::endUpdate() {
  forAwake([](Entity& e) { e.onEndUpdate(); });
}

void Scene::animate() {
  forAwake([](Entity& e) {
    if (!e.sprite || e.frameSpeed == 0) return;
    double frames = std::max(1, e.sprite->frames);
    e.frame += e.frameSpeed;
    // Wraps both ways: with 4 frames, 4.5 becomes 0.5 and -0.5 becomes 3.5.
    if (e.frame >= frames || e.frame < 0) e.frame -= std::floor(e.frame / frames) * frames;
  });
}

void Scene::followView() {
  settle();
  if (viewFollows < 0) return;
  if (Entity* e = first(viewFollows)) {
    view.cx = e->x;
    view.cy = e->y;
  }
}

void Scene::drawBegin() {
  forAwake([](Entity& e) { e.onDrawBegin(); });
}

std::vector<Entity*> Scene::drawOrder() const {
  std::vector<Entity*> order;
  order.reserve(awake_.size());
  for (Entity* e : awake_)
    if (e->awake() && e->visible) order.push_back(e);
  // Greater depth is drawn first and so ends up behind; the stable sort keeps creation order among
  // equals.
  std::stable_sort(order.begin(), order.end(),
                   [](const Entity* a, const Entity* b) { return a->depth > b->depth; });
  return order;
}

void Scene::drawWorld(DrawList& dl) {
  settle();
  dl.setLayer(Layer::World);
  dl.view = view;
  dl.background = background;
  for (Entity* e : drawOrder())
    if (e->awake()) e->onDraw();
}

void Scene::drawScreen(DrawList& dl) {
  settle();
  dl.setLayer(Layer::Screen);
  for (Entity* e : drawOrder())
    if (e->awake()) e->onDrawScreen();
}

void Scene::sweep() {
  if (dead_.empty()) return;
  // Must come before the freeing: it drops the dead from the lists, which would otherwise be left
  // with dangling pointers.
  settle();
  std::erase_if(owned_, [](const std::unique_ptr<Entity>& e) { return !e->alive(); });
  dead_.clear();
}

}  // namespace kes
