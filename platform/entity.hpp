#pragma once
// Entities: one C++ class per entity kind, overriding only the handlers it needs.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/draw.hpp"
#include "platform/input.hpp"
#include "platform/sprite.hpp"
#include "platform/types.hpp"

namespace kes {

class Scene;
class Game;

using KindId = int;
// The id of an entity kind by its name ("obj_nota"); the same name always gives the same id.
KindId kindId(std::string_view name);
const std::string& kindName(KindId id);
// Whether a kind of this name exists (every kind's class names itself at start-up); unlike
// kindId, asking makes no new kind.
bool kindKnown(std::string_view name);

inline constexpr int kCountdowns = 12;

class Entity {
 public:
  explicit Entity(KindId kind) : kind_(kind) {}
  virtual ~Entity() = default;
  Entity(const Entity&) = delete;
  Entity& operator=(const Entity&) = delete;

  KindId kind() const { return kind_; }
  const std::string& kindName() const { return kes::kindName(kind_); }

  // Placement and motion
  double x = 0, y = 0;
  double hspeed = 0, vspeed = 0;  // pixels per frame, applied in the motion phase

  // Appearance
  const SpriteInfo* sprite = nullptr;
  double frame = 0;       // current picture; advances by frameSpeed every frame
  double frameSpeed = 1;  // frames per frame; 0 stops the animation
  double xscale = 1, yscale = 1, angle = 0;
  Color tint = kWhite;
  double alpha = 1;
  int depth = 0;  // lower depths are drawn over higher ones
  bool visible = true;

  // Frame countdowns: set to n in frame f, handler `slot` runs in the countdown phase of
  // frame f + n, once; frames spent parked do not count. n <= 0 switches the slot off.
  void setCountdown(int slot, int frames);
  // Frames left on a slot, or -1 when it is off.
  int countdown(int slot) const;

  // Leaves the scene at once: the destroy handler runs inside this call.
  void destroy();
  // Takes the entity out of the frame loop until woken (by kind or by a wake rectangle).
  void park();
  bool alive() const { return !dead_; }
  bool parked() const { return parked_; }
  bool awake() const { return !dead_ && !parked_; }
  std::uint64_t serial() const { return serial_; }

  // Collision box in room coordinates (from the sprite's box, position and scales).
  Rect box() const;

  Scene& scene() const { return *scene_; }
  Game& game() const;

  // Named numeric fields, for the simulator's traces and scripts ("buton", "fpn").
  virtual std::optional<double> field(std::string_view) const { return std::nullopt; }

  // Kinds this entity has a collision handler for.
  virtual std::span<const KindId> collidesWith() const { return {}; }
  // Whether pointer events over the entity reach it.
  bool wantsPointer = false;

  // Handlers, in frame order. All but onDraw do nothing by default.
  virtual void onCreate() {}
  virtual void onDestroy() {}
  virtual void onSceneStart() {}
  virtual void onBeginUpdate() {}
  virtual void onCountdown(int /*slot*/) {}
  virtual void onKeyPressed(int /*code*/) {}
  virtual void onKeyReleased(int /*code*/) {}
  virtual void onPointerHeld(Button) {}            // held down with the pointer over it
  virtual void onPointerLeave() {}                 // the pointer left it
  virtual void onPointerReleased(Button) {}        // released with the pointer over it
  virtual void onGlobalPointerReleased(Button) {}  // released anywhere
  virtual void onDialogResult(const DialogResult&) {}
  virtual void onUpdate() {}
  virtual void onCollision(Entity& /*other*/) {}
  virtual void onEndUpdate() {}
  virtual void onDrawBegin() {}
  virtual void onDraw();  // default: the sprite at its position, frame, scales, tint, alpha
  virtual void onDrawScreen() {}

  // Draws the entity's sprite as the default world draw does.
  void drawSelf();
  DrawList& draw() const;
  InputState& input() const;

 private:
  friend class Scene;
  KindId kind_;
  Scene* scene_ = nullptr;
  std::uint64_t serial_ = 0;
  bool dead_ = false;
  bool parked_ = false;
  bool pointerInside_ = false;
  std::multimap<double, Entity*>::iterator parkedAt_{};
  std::array<int, kCountdowns> countdown_{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  std::array<std::uint64_t, kCountdowns> countdownSetFrame_{};
  int activeCountdowns_ = 0;
};

// A kind's class declares its id once: `static inline const KindId kKind = kindId("obj_x");`
template <class T>
concept EntityKind = std::is_base_of_v<Entity, T> && requires {
  T::kKind;
};

}  // namespace kes
