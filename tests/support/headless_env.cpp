// Every test program runs headless unless its caller says otherwise: SDL's
// dummy video and audio drivers, set before any test touches SDL. A test that
// wants a real display (Xvfb) sets the variables for the process it starts.
#include <cstdlib>

namespace {
struct HeadlessEnvironment {
  HeadlessEnvironment() {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
  }
} headless_environment;
}  // namespace
