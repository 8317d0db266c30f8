#pragma once
// A scene: its entities, in creation order, and the queries the game asks of them.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/entity.hpp"

namespace kes {

class Game;

// An entity placed in a scene's layout, with its own creation code.
struct PlacedEntity {
  std::function<std::unique_ptr<Entity>()> make;
  double x = 0, y = 0;
  std::function<void(Entity&)> code;
};

struct SceneDef {
  std::string name;
  std::vector<PlacedEntity> placed;
  // Runs after every placed entity has been created, before the scene-start handlers.
  std::function<void(Game&)> creationCode;
  // The view is centred on the first awake entity of this kind (none: stays at 360, 800).
  std::string viewFollows;
  double viewAngle = 0;  // 0 or 180

  template <EntityKind T>
  SceneDef& place(double x, double y, std::function<void(T&)> code = {}) {
    PlacedEntity p;
    p.make = [] { return std::unique_ptr<Entity>(new T()); };
    p.x = x;
    p.y = y;
    if (code) p.code = [code](Entity& e) { code(static_cast<T&>(e)); };
    placed.push_back(std::move(p));
    return *this;
  }
};

// Larger than any distance in the game: the gap to a kind with no awake entity.
inline constexpr double kNoGap = 1e12;

class Scene {
 public:
  Scene(Game& game, const SceneDef& def);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  const std::string& name() const { return def_.name; }
  Game& game() const { return game_; }

  // Creates an entity at once: its creation handler runs before this returns. It takes part
  // in the frame from the next phase on.
  template <EntityKind T, class... A>
  T& create(double x, double y, A&&... args) {
    return static_cast<T&>(adopt(std::make_unique<T>(std::forward<A>(args)...), x, y));
  }
  Entity& adopt(std::unique_ptr<Entity> e, double x, double y);

  // Queries see awake entities only.
  bool exists(KindId k) const { return first(k) != nullptr; }
  Entity* first(KindId k) const;
  int count(KindId k) const;
  int parkedCount(KindId k) const;
  // Every awake entity of the kind, in creation order (a kind-wide write).
  std::vector<Entity*> all(KindId k) const;
  // Every awake entity, in creation order.
  std::vector<Entity*> awake() const;

  template <EntityKind T>
  bool exists() const {
    return exists(T::kKind);
  }
  template <EntityKind T>
  T* first() const {
    return static_cast<T*>(first(T::kKind));
  }
  template <EntityKind T, class F>
  void forEach(F&& f) const {
    for (Entity* e : all(T::kKind))
      if (e->awake()) f(static_cast<T&>(*e));
  }

  // Shortest distance between the entity's box and the nearest box of an awake entity of
  // the kind: 0 when they overlap, kNoGap when there is none.
  double gap(const Entity& from, KindId k) const;

  void wake(KindId k);
  // Wakes every parked entity whose position lies in the rectangle.
  void wakeRect(const Rect& r);

  View view;
  KindId viewFollows = -1;
  Color background{0, 0, 0};

  // The frame's phases, run by Game::step in order.
  void beginUpdate();
  void countdowns(std::uint64_t frame);
  void events(const InputState& in);
  void update();
  void motion();
  void collisions();
  void endUpdate();
  void animate();
  void followView();
  void drawBegin();
  void drawWorld(DrawList& dl);
  void drawScreen(DrawList& dl);
  void sweep();

  // Runs the placed entities' creation, the scene creation code and the scene-start handlers.
  void start(const std::function<void()>& afterCreationCode);

 private:
  friend class Entity;
  void settle();
  void markDirty() { dirty_ = true; }
  void parkEntity(Entity& e);
  void unpark(Entity& e);
  std::multimap<double, Entity*>::iterator wakeAt(std::multimap<double, Entity*>::iterator it);
  template <class F>
  void forAwake(F&& f);
  std::vector<Entity*> drawOrder() const;

  Game& game_;
  const SceneDef& def_;
  std::uint64_t nextSerial_ = 1;
  std::vector<std::unique_ptr<Entity>> owned_;  // every live entity, any order
  std::vector<Entity*> dead_;                   // destroyed this frame, freed at its end
  std::vector<Entity*> awake_;                  // awake entities in creation order
  std::vector<Entity*> joining_;                // created or woken since the last phase
  std::vector<std::vector<Entity*>> byKind_;    // awake_ split by kind
  std::multimap<double, Entity*> parked_;       // parked entities by y
  bool dirty_ = false;
};

}  // namespace kes
