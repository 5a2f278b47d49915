/*
 * Runs frames in a plain blocking loop and answers with the desktop GL 3.3 defaults.
 */
#include "frontend/FrameLoop.h"

#include <thread>

namespace frontend {

void DriveFrames(const std::function<bool()>& frame) {
  while (frame()) {
  }
}

// A `next` already past returns at once.
void WaitForFrameTime(std::chrono::steady_clock::time_point next) { std::this_thread::sleep_until(next); }

GlFlavour GlForThisPlace() { return {}; }

bool PlaceShowsGl() { return true; }

std::string ShaderForThisPlace(const char* desktopSource) { return desktopSource; }

}  // namespace frontend
