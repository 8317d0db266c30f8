#pragma once
// The failure routine: the level is lost; the pause menu comes up in failed mode.
namespace kes {

class Scene;

void fail(Scene& scene);

}  // namespace kes
