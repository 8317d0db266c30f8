#pragma once
// Every sprite the scenes use: size, frames, origin and collision box. The art recipes
// (assets/art) draw their pixels; the logic only reads this table.
#include <span>
#include <string_view>

#include "platform/sprite.hpp"

namespace kes::spr {

extern const SpriteInfo linea;          // hit line, score bar and menu label
extern const SpriteInfo linea_2;        // miss line
extern const SpriteInfo ojo;            // camera anchor and recorder marker
extern const SpriteInfo background;     // one frame per level, rests at scale 2
extern const SpriteInfo divisor;        // lane divider, stretched along the track
extern const SpriteInfo nota;           // note, tinted by the level colour
extern const SpriteInfo bala;           // shot
extern const SpriteInfo sms;            // judgement sign: 0 best, 1-3 lesser, 4 passed
extern const SpriteInfo sms_2;          // ghost of a destroyed note (animation)
extern const SpriteInfo touch_tecla;    // touch zone column (90 px wide)
extern const SpriteInfo vida;           // heart of the life meter
extern const SpriteInfo negro;          // spr_negro: plain black
extern const SpriteInfo pause;          // pause button
extern const SpriteInfo pause_buttons;  // pause-menu button
extern const SpriteInfo button;     // menu button icons: 0 store, 1 social, 4 back, 5 web, 6 video
extern const SpriteInfo gamemodes;  // mode toggle: frame 0 mode 1, frame 1 mode 2
extern const SpriteInfo calibra;    // calibration button
extern const SpriteInfo flecha;     // arrow: frame 0 previous, frame 1 next
extern const SpriteInfo deco_gamemode_2;  // level-colour decoration
extern const SpriteInfo esquina;          // corner decoration
extern const SpriteInfo portadas;         // song covers, one per level
extern const SpriteInfo portadas_2;       // album covers, one per album
extern const SpriteInfo logo;             // splash logo
extern const SpriteInfo creador_bg;       // chart recorder backdrop

std::span<const SpriteInfo* const> all();
const SpriteInfo* byName(std::string_view name);

}  // namespace kes::spr
