#pragma once
// The windowed game: an SDL window with an OpenGL 3.3 core context, the scene and UI drawn in
// the world's draw step, SDL events fed to the input model, audio played from the audio sources.
//
// The program builds the World (with a RealClock) and its scenes, then hands it over:
//
//   frontend::WindowOptions options;        // from --window WxH, --screenshot, --seconds, --stats
//   if (!frontend::DisplayAvailable(&why)) { ... one line, then the headless run ... }
//   return frontend::RunWindowed(options, world);

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/FrameStats.h"
#include "engine/PlayerAction.h"

union SDL_Event;
#include "engine/World.h"

namespace frontend {

using engine::PlayerAction;
class AudioPlayer;

struct WindowOptions {
  int width = 540;  // portrait, as on a phone
  int height = 960;
  bool fullscreen = false;
  bool vsync = true;
  std::string title = "Bendshot";
  std::string screenshotPath;  // written after `seconds`, then the run ends
  double seconds = 0;          // 0: until the window is closed
  bool stats = false;          // median and 95th percentile frame time at exit
  // Told every touch, key, button press, overlay answer and screen size the window hands the
  // game, in order (a recording of the session).
  std::function<void(const PlayerAction&)> onAction;
  // Whether the player has sound effects on, for the sounds the window adds itself (a coin's
  // chime); unset, it adds none.
  std::function<bool()> soundEffectsOn;
  // Work to have done before it is needed but not before the first frame (the game's content,
  // read when the menu opens): run in one frame soon after the first, once the sounds are made.
  std::function<void()> warmUp;
};

// "540x960" -> {540, 960}; nullopt for anything else (sizes from 64 to 8192).
std::optional<std::pair<int, int>> ParseWindowSize(std::string_view text);

// Whether a window can be opened here; `why` says what is missing otherwise.
bool DisplayAvailable(std::string* why = nullptr);

// Owns the loop until the window closes, the game asks to quit or `seconds` pass. Returns 0,
// or 1 when no window or GL context could be made (the reason is logged).
int RunWindowed(const WindowOptions& options, engine::World& world);

// Opens the window and hands `body` a function that runs one drawn frame (false once the
// window has been closed); the body drives the game and returns the exit code. With a
// screenshot path the frame after the body is written there. Returns 1 when no window could
// be made or the picture could not be written.
int RunDriven(const WindowOptions& options, engine::World& world,
              const std::function<int(const std::function<bool()>& frame)>& body);

class Frontend {
 public:
  Frontend();
  Frontend(const Frontend&) = delete;
  Frontend& operator=(const Frontend&) = delete;
  ~Frontend();

  // Opens the window on `world` and installs the draw hook. False (logged) on failure.
  bool Open(const WindowOptions& options, engine::World& world);
  // Events, one world frame (which draws), swap, and the frame-rate cap. False once the
  // window has been closed or the game has asked to quit.
  bool RunFrame();
  // Asks the next frame's draw to keep a copy of what it drew.
  void RequestCapture() { captureRequested_ = true; }
  // The captured frame, RGBA top row first (empty before any capture).
  const std::vector<std::uint8_t>& captured() const { return captured_; }
  int capturedWidth() const { return capturedWidth_; }
  int capturedHeight() const { return capturedHeight_; }
  // Writes the captured frame as PNG.
  bool SaveScreenshot(const std::string& path) const;
  const FrameStats& stats() const { return stats_; }
  // Something the window needs failed after it opened (logged); it has closed.
  bool failed() const { return failed_; }
  // The interface is still in motion: a screen coming in, a button easing back, a counter running,
  // item pictures it shows still to render (PicturesPending).
  bool UiMoving() const;
  bool PicturesPending() const;
  // Whether the scene keeps what holds still as a picture instead of shading it every frame (on
  // by default); and how many meshes the last frame took from that picture.
  void SetKeepStillScene(bool on);
  int SceneMeshesKept() const;
  // The last frame showed the picture kept of the one before it: a screen over the whole frame
  // on which nothing had changed.
  bool ShowedKeptPicture() const;
  // The window's sound player; null before Open.
  const AudioPlayer* audio() const;
  int pixelWidth() const { return pixelWidth_; }
  int pixelHeight() const { return pixelHeight_; }
  void Close();

 private:
  struct Impl;
  void Draw();
  void Capture();
  void UpdateSizes();
  // Gives a tap to the service overlay while it is modal; true when the event was its.
  bool OverlayTap(const SDL_Event& e);

  std::unique_ptr<Impl> impl_;
  engine::World* world_ = nullptr;
  std::function<void(const PlayerAction&)> onAction_;
  std::function<bool()> soundEffectsOn_;
  std::function<void()> warmUp_;
  int pixelWidth_ = 0, pixelHeight_ = 0;
  FrameStats stats_;
  bool captureRequested_ = false;
  bool failed_ = false;  // after the window opened (shaders that do not build)
  std::vector<std::uint8_t> captured_;
  int capturedWidth_ = 0, capturedHeight_ = 0;
};

}  // namespace frontend
