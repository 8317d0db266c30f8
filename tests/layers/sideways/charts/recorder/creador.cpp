// The recorder and the menus stand side by side above the play scene: neither includes the other.
#include "play/obj_ojo.hpp"
#include "screens/menus.hpp"
