/*
 * Holds the size, frame count, origin and box of the sprites as separate constants, and looks them
 * up by name. kAll gathers the addresses of those constants, so all() can list them and byName()
 * can search them. The header has to come before the definitions: its extern declarations give
 * them external linkage, which a const at namespace scope lacks by default. Each box covers its
 * whole image, from 0, 0 to width, height.
 */
#include "assets/sprites.hpp"

#include <array>

namespace kes::spr {

// name, width, height, frames, origin x, origin y, box left, top, right, bottom
const SpriteInfo linea{"spr_linea", 720, 40, 1, 360, 20, 0, 0, 720, 40};
const SpriteInfo linea_2{"spr_linea_2", 720, 20, 1, 360, 10, 0, 0, 720, 20};
const SpriteInfo ojo{"spr_ojo", 100, 40, 1, 50, 20, 0, 0, 100, 40};
const SpriteInfo background{"spr_background", 360, 816, 10, 180, 408, 0, 0, 360, 816};
// The origin is the middle of the top edge (x 3 of 6, y 0), not the centre as in its neighbours.
const SpriteInfo divisor{"spr_divisor", 6, 64, 1, 3, 0, 0, 0, 6, 64};
const SpriteInfo nota{"spr_nota", 150, 50, 1, 75, 25, 0, 0, 150, 50};
const SpriteInfo bala{"spr_bala", 30, 60, 1, 15, 30, 0, 0, 30, 60};
const SpriteInfo sms{"spr_sms", 400, 120, 5, 200, 60, 0, 0, 400, 120};
const SpriteInfo sms_2{"spr_sms_2", 150, 50, 8, 75, 25, 0, 0, 150, 50};
const SpriteInfo touch_tecla{"spr_touch_tecla", 90, 1400, 1, 0, 0, 0, 0, 90, 1400};
const SpriteInfo vida{"spr_vida", 64, 64, 1, 32, 32, 0, 0, 64, 64};
const SpriteInfo negro{"spr_negro", 40, 80, 1, 0, 0, 0, 0, 40, 80};
const SpriteInfo pause{"spr_pause", 100, 100, 1, 50, 50, 0, 0, 100, 100};
const SpriteInfo pause_buttons{"spr_pause_buttons", 560, 150, 1, 280, 75, 0, 0, 560, 150};
const SpriteInfo button{"spr_button", 140, 140, 7, 70, 70, 0, 0, 140, 140};
const SpriteInfo gamemodes{"spr_gamemodes", 220, 100, 2, 110, 50, 0, 0, 220, 100};
const SpriteInfo calibra{"spr_calibra", 140, 140, 1, 70, 70, 0, 0, 140, 140};
const SpriteInfo flecha{"spr_flecha", 120, 160, 2, 60, 80, 0, 0, 120, 160};
const SpriteInfo deco_gamemode_2{"spr_deco_gamemode_2", 720, 120, 1, 360, 60, 0, 0, 720, 120};
const SpriteInfo esquina{"spr_esquina", 200, 200, 1, 0, 0, 0, 0, 200, 200};
const SpriteInfo portadas{"spr_portadas", 240, 240, 10, 120, 120, 0, 0, 240, 240};
const SpriteInfo portadas_2{"spr_portadas_2", 240, 240, 2, 120, 120, 0, 0, 240, 240};
const SpriteInfo logo{"spr_logo", 400, 400, 1, 200, 200, 0, 0, 400, 400};
const SpriteInfo creador_bg{"spr_creador_bg", 360, 800, 1, 0, 0, 0, 0, 360, 800};

namespace {
// A new sprite needs an entry here and a larger count: with the count raised but no entry added,
// the last slot would be null and byName() would dereference it.
const std::array<const SpriteInfo*, 24> kAll{
    &linea,      &linea_2,   &ojo,         &background, &divisor,         &nota,    &bala,
    &sms,        &sms_2,     &touch_tecla, &vida,       &negro,           &pause,   &pause_buttons,
    &button,     &gamemodes, &calibra,     &flecha,     &deco_gamemode_2, &esquina, &portadas,
    &portadas_2, &logo,      &creador_bg};
}

std::span<const SpriteInfo* const> all() { return kAll; }

const SpriteInfo* byName(std::string_view name) {
  // Exact, case-sensitive match on the full name: "spr_ojo" is found, "ojo" gives null.
  for (const SpriteInfo* s : kAll)
    if (name == s->name) return s;
  return nullptr;
}

}  // namespace kes::spr
