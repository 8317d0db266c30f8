// A play-scene file, deeper in its folder, including every layer below it.
#include "assets/sprites.hpp"
#include "charts/builtin.hpp"
#include "platform/entity.hpp"
#include "play/obj_nota.hpp"
#include "screens/fader/obj_negro.hpp"
#include "state/kestrune.hpp"
