#pragma once
// What every bouncing menu control shares: its bounce state, its profile and the fields the
// simulator reads.
#include <optional>
#include <string_view>

#include "platform/entity.hpp"
#include "platform/scene.hpp"
#include "screens/fader/bounce.hpp"
#include "screens/fader/obj_negro.hpp"

namespace kes {

class BouncingControl : public Entity {
 public:
  BouncingControl(KindId kind, const SpriteInfo* image, const BounceProfile& profile)
      : Entity(kind), profile_(profile) {
    sprite = image;
    frameSpeed = 0;  // the frame is chosen, never animated
    xscale = yscale = profile.create;
    wantsPointer = true;
  }

  Bounce bounce;

  std::optional<double> field(std::string_view name) const override {
    if (name == "paso") return bounce.paso;
    if (name == "ahora") return bounce.ahora;
    if (name == "frame") return frame;
    if (name == "xscale") return xscale;
    return std::nullopt;
  }

 protected:
  const BounceProfile& profile() const { return profile_; }
  bool gate() const { return gateOpen(scene()); }
  void bounceUpdate() { bounce.update(*this, profile_); }
  // Gated press and leave, shared by every kind that takes them.
  void gatedPress() {
    if (gate()) bounce.press();
  }
  void gatedLeave() {
    if (gate()) bounce.leave();
  }
  // The image only, at the entity's position, scale, frame and tint.
  void drawImage() { draw().sprite(sprite, frame, x, y, xscale, yscale, 0, tint, alpha); }

 private:
  BounceProfile profile_;
};

}  // namespace kes
