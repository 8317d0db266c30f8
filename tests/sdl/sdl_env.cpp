// No display and no sound card needed: SDL's dummy drivers, unless the caller chose others.
// (The test programs are registered by a shared helper, so the environment is set here.)
#include <cstdlib>

namespace {
void setDefault(const char* name, const char* value) {
#ifdef _WIN32
  if (!std::getenv(name)) _putenv_s(name, value);  // also sets the process environment SDL reads
#else
  setenv(name, value, 0);
#endif
}

const bool kDummyDrivers = [] {
  setDefault("SDL_VIDEODRIVER", "dummy");
  setDefault("SDL_AUDIODRIVER", "dummy");
  return true;
}();
}  // namespace
