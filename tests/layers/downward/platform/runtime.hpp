#pragma once
// The runtime including only itself.
#include "platform/entity.hpp"
