#pragma once
// The runtime reaching up into the play scene: the mistake the check exists for.
#include "platform/entity.hpp"
#include "play/obj_nota.hpp"
