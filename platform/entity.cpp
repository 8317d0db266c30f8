/*
 * Numbers the entity kinds in one table shared by the whole program and carries out the parts of
 * an entity's life that involve its scene. Drawing, input and the frame number are reached through
 * that scene, so an entity must be in one before it uses them. Countdowns are only set and read
 * here, while destroy() and park() report to the scene.
 */
#include "platform/entity.hpp"

#include <algorithm>
#include <cassert>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/game.hpp"
#include "platform/scene.hpp"

namespace kes {

namespace {
struct KindRegistry {
  std::mutex mutex;
  std::unordered_map<std::string, KindId> ids;
  std::vector<std::string> names;
};
// Built on first use, because kinds ask for their ids during static initialisation, when a plain
// global here might not be constructed yet.
KindRegistry& registry() {
  static KindRegistry r;
  return r;
}
}  // namespace

KindId kindId(std::string_view name) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  auto it = r.ids.find(std::string(name));
  if (it != r.ids.end()) return it->second;
  // The id is the name's index in names: the first name asked for gets 0, the next 1. Both
  // containers must grow under the same lock to stay in step.
  KindId id = static_cast<KindId>(r.names.size());
  r.names.emplace_back(name);
  r.ids.emplace(std::string(name), id);
  return id;
}

bool kindKnown(std::string_view name) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  return r.ids.count(std::string(name)) > 0;
}

const std::string& kindName(KindId id) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  static const std::string unknown = "?";
  if (id < 0 || static_cast<std::size_t>(id) >= r.names.size()) return unknown;
  return r.names[static_cast<std::size_t>(id)];
}

Game& Entity::game() const { return scene_->game(); }
DrawList& Entity::draw() const { return scene_->game().draw(); }
InputState& Entity::input() const { return scene_->game().input(); }

void Entity::setCountdown(int slot, int frames) {
  assert(slot >= 0 && slot < kCountdowns && "no such countdown slot");
  // Asserts vanish in a build with NDEBUG, so this test still keeps a bad slot out of the arrays.
  if (slot < 0 || slot >= kCountdowns) return;
  // activeCountdowns_ may change only when a slot goes from off to running or back; resetting a
  // running slot from 5 to 20 leaves the count alone.
  bool wasActive = countdown_[static_cast<std::size_t>(slot)] > 0;
  if (frames <= 0) {
    countdown_[static_cast<std::size_t>(slot)] = -1;
    if (wasActive) --activeCountdowns_;
    return;
  }
  countdown_[static_cast<std::size_t>(slot)] = frames;
  // An entity not yet in a scene has no game to ask, so 0 is noted.
  countdownSetFrame_[static_cast<std::size_t>(slot)] = scene_ ? game().frameNumber() : 0;
  if (!wasActive) ++activeCountdowns_;
}

int Entity::countdown(int slot) const {
  assert(slot >= 0 && slot < kCountdowns && "no such countdown slot");
  if (slot < 0 || slot >= kCountdowns) return -1;
  return countdown_[static_cast<std::size_t>(slot)];
}

void Entity::destroy() {
  if (dead_) return;
  // Set before onDestroy() runs, so a destroy() from inside the handler returns at once and the
  // entity is not queued twice.
  dead_ = true;
  if (parked_) {
    scene_->unpark(*this);
    parked_ = false;
  }
  scene_->dead_.push_back(this);
  scene_->markDirty();
  onDestroy();
}

void Entity::park() {
  if (dead_ || parked_) return;
  scene_->parkEntity(*this);
}

// A negative scale mirrors the box and swaps its edges, hence the min and max. With x 100, origin
// 10, box 4 to 20 and xscale -1, l is 106 and r is 90, giving 90 to 106. The angle is not applied,
// and without a sprite the box is a single point.
Rect Entity::box() const {
  if (!sprite) return {x, y, x, y};
  double l = x + xscale * (sprite->boxLeft - sprite->originX);
  double r = x + xscale * (sprite->boxRight - sprite->originX);
  double t = y + yscale * (sprite->boxTop - sprite->originY);
  double b = y + yscale * (sprite->boxBottom - sprite->originY);
  return {std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)};
}

void Entity::onDraw() { drawSelf(); }

void Entity::drawSelf() {
  if (sprite) draw().sprite(sprite, frame, x, y, xscale, yscale, angle, tint, alpha);
}

}  // namespace kes
