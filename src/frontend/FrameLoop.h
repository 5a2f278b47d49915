#pragma once
// What the window's frames need from the place: who drives them (on the desktop the program loops
// and sleeps to the game's frame rate; in the browser the page's frame callback paces every frame
// and the loop must hand control back to the browser between frames, or the page freezes), and
// which GL draws them.

#include <chrono>
#include <functional>
#include <string>

namespace frontend {

// Calls `frame` once a frame until it returns false.
void DriveFrames(const std::function<bool()>& frame);

// Waits until `next`, the start of the next frame at the game's frame rate, where this place
// paces frames itself; where the browser paces them, returns at once.
void WaitForFrameTime(std::chrono::steady_clock::time_point next);

// The GL the front end asks the place for: OpenGL 3.3 core on the desktop, OpenGL ES 3.0 (what
// WebGL 2 is) in the browser.
struct GlFlavour {
  int major = 3;
  int minor = 3;
  bool es = false;
  const char* name = "OpenGL 3.3 core";
};
GlFlavour GlForThisPlace();

// Whether the place can show that GL, asked before the context is made: always on the desktop
// (a failed context says why); in the browser the page's own answer, which stops the game and
// tells the player in plain words when it is no.
bool PlaceShowsGl();

// The GLSL the place's GL speaks, from the front end's desktop shader (GLSL 3.30 core).
std::string ShaderForThisPlace(const char* desktopSource);

}  // namespace frontend
