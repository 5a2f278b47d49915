#pragma once
// The whole `bendshot` program behind main(), so tests run it with any arguments. The window is
// handed in by the program that links the front end; without one the game runs headless.

#include <functional>
#include <string>

#include "engine/PlayerAction.h"

namespace engine {
class World;
}

struct WindowRequest {
  int width = 540;
  int height = 960;
  std::string screenshotPath;                                 // written after `seconds`, then the run ends
  double seconds = 0;                                         // 0: until the window is closed
  bool stats = false;                                         // frame-time figures at exit
  std::function<void(const engine::PlayerAction&)> onAction;  // a recording of the session
  std::function<bool()> soundEffectsOn;                       // the player's sound setting, as the game last read it
  std::function<void()> warmUp;                               // to do soon after the first frames, not before them
};

struct WindowedProgram {
  // Whether a window can open here; `why` says what is missing otherwise.
  std::function<bool(std::string* why)> available;
  // Parses "WxH"; false for anything else.
  std::function<bool(const std::string& text, int& width, int& height)> parseSize;
  // Runs the prepared world in the window until it closes; the exit code.
  std::function<int(engine::World& world, const WindowRequest& request)> run;
  // Opens the window and lets `body` drive it frame by frame (a script shown in the window);
  // the screenshot, if asked, is of the frame after the body.
  std::function<int(engine::World& world, const WindowRequest& request,
                    const std::function<int(const std::function<bool()>& frame)>& body)>
      drive;
};

int BendshotMain(int argc, const char* const* argv, const WindowedProgram* windowed = nullptr);
