// A library reaching into a program's folder.
#include "state/settings.hpp"
#include "tools/sim/script.hpp"
