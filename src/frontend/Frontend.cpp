#include "frontend/Frontend.h"

#include <cstdlib>

#include <charconv>
#include <chrono>
#include <iostream>

#include <SDL.h>
#include <epoxy/gl.h>

#include "frontend/AudioPlayer.h"
#include "frontend/BallLooks.h"
#include "frontend/FrameLoop.h"
#include "frontend/InputBridge.h"
#include "frontend/MaterialTable.h"
#include "frontend/PngWriter.h"
#include "frontend/SceneRenderer.h"
#include "frontend/ScreenEffects.h"
#include "frontend/ServiceOverlay.h"
#include "frontend/UiLayout.h"
#include "frontend/UiRenderer.h"
#include "engine/InputField.h"
#include "system/Log.h"
#include "system/Resources.h"
#include "kits/ServiceKits.h"

namespace frontend {

std::optional<std::pair<int, int>> ParseWindowSize(std::string_view text) {
  const auto x = text.find_first_of("xX");
  if (x == std::string_view::npos) return std::nullopt;
  int w = 0, h = 0;
  const auto a = std::from_chars(text.data(), text.data() + x, w);
  const auto b = std::from_chars(text.data() + x + 1, text.data() + text.size(), h);
  if (a.ec != std::errc() || a.ptr != text.data() + x || b.ec != std::errc() || b.ptr != text.data() + text.size())
    return std::nullopt;
  if (w < 64 || h < 64 || w > 8192 || h > 8192) return std::nullopt;
  return std::pair{w, h};
}

bool DisplayAvailable(std::string* why) {
  const bool wasInit = SDL_WasInit(SDL_INIT_VIDEO) != 0;
  if (wasInit) return true;
  // SDL also "succeeds" with its off-screen and console drivers, which show nothing to a person:
  // a window needs an X or Wayland display, unless a driver was chosen on purpose.
  const auto set = [](const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
  };
  if (!set("DISPLAY") && !set("WAYLAND_DISPLAY") && !set("SDL_VIDEODRIVER")) {
    if (why) *why = "neither DISPLAY nor WAYLAND_DISPLAY is set";
    return false;
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    if (why) *why = SDL_GetError();
    return false;
  }
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return true;
}

struct Frontend::Impl {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  bool videoInit = false;
  bool closed = false;
  bool fullscreen = false;
  bool textInput = false;  // SDL text input (the on-screen keyboard on a phone) is on
  std::unique_ptr<SceneRenderer> scene;
  std::unique_ptr<UiRenderer> ui;
  std::unique_ptr<AudioPlayer> audio;
  bool litBuilt = false;      // the scene's lit programs (the splash draws without them)
  bool spritesDrawn = false;  // the interface's common sprites
  bool makingClips = true;    // the audio player has clips left to make
  UiLayout layout;
  ServiceOverlay overlay;
  ScreenEffects effects;
  std::vector<engine::Rect> opaque;    // what the UI paints over, for the scene to leave
  std::vector<OverlayItem> drawnOver;  // the effects, then the service overlay, while effects show
  OverlayAction overlayPressed = OverlayAction::None;
  InputBridge input;
  std::int64_t frame = 0;
  std::chrono::steady_clock::time_point nextFrame = std::chrono::steady_clock::now();
};

Frontend::Frontend() : impl_(std::make_unique<Impl>()) {}
Frontend::~Frontend() { Close(); }

bool Frontend::Open(const WindowOptions& options, engine::World& world) {
  Impl& d = *impl_;
  // The designers' files first: none needs the GL context, whose making waits for a browser's
  // graphics to start up (a good part of a second on a fresh browser); this is read meanwhile.
  MaterialTable materials;
  CharacterLooks looks;
  UiTheme theme;
  try {
    materials.Load(engine::Resources::AssetsDir() / "materials.json");
    LoadBallLooks(engine::Resources::AssetsDir() / "ball_looks.json", materials);
    looks.Load(engine::Resources::AssetsDir() / "characters.json");
    theme = UiTheme::Load(engine::Resources::AssetsDir() / "ui-theme.json");
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("frontend: ") + e.what());
    return false;
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    engine::Log::Error(std::string("frontend: cannot start video: ") + SDL_GetError());
    return false;
  }
  d.videoInit = true;
  const GlFlavour gl = GlForThisPlace();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, gl.major);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, gl.minor);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, gl.es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  const Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                       (options.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  d.window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
                              options.height, flags);
  if (!d.window) {
    engine::Log::Error(std::string("frontend: cannot open a window: ") + SDL_GetError());
    return false;
  }
  d.fullscreen = options.fullscreen;
  if (!PlaceShowsGl()) {
    engine::Log::Error(std::string("frontend: this place cannot show ") + gl.name);
    return false;
  }
  d.context = SDL_GL_CreateContext(d.window);
  if (!d.context) {
    engine::Log::Error(std::string("frontend: no ") + gl.name + " context: " + SDL_GetError());
    return false;
  }
  SDL_GL_MakeCurrent(d.window, d.context);
  if (options.vsync && SDL_GL_SetSwapInterval(1) != 0)
    engine::Log::Info("frontend: no vsync here, the frame cap paces frames");
  if (!options.vsync) SDL_GL_SetSwapInterval(0);
  try {
    d.scene = std::make_unique<SceneRenderer>(materials, looks);
    d.ui =
        std::make_unique<UiRenderer>(std::move(looks), std::move(theme), std::move(materials), d.scene->litPrograms());
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("frontend: ") + e.what());
    return false;
  }
  d.audio = std::make_unique<AudioPlayer>();
  SDL_StopTextInput();  // on only while a text field has the focus
  d.textInput = false;
  world_ = &world;
  onAction_ = options.onAction;
  soundEffectsOn_ = options.soundEffectsOn;
  warmUp_ = options.warmUp;
  d.input.SetListener(options.onAction);
  UpdateSizes();
  world.SetDrawHook([this] { Draw(); });
  engine::Log::Info(std::string("frontend: ") + reinterpret_cast<const char*>(glGetString(GL_RENDERER)) + ", " +
                    std::to_string(pixelWidth_) + "x" + std::to_string(pixelHeight_));
  return true;
}

void Frontend::UpdateSizes() {
  Impl& d = *impl_;
  int ww = 0, wh = 0;
  SDL_GetWindowSize(d.window, &ww, &wh);
  SDL_GL_GetDrawableSize(d.window, &pixelWidth_, &pixelHeight_);
  d.input.SetSizes(ww, wh, pixelWidth_, pixelHeight_);
  const bool changed = world_->input().Width() != pixelWidth_ || world_->input().Height() != pixelHeight_;
  world_->input().SetScreenSize(pixelWidth_, pixelHeight_);
  if (changed && onAction_)
    onAction_(PlayerAction{
        PlayerAction::Kind::Screen, {static_cast<float>(pixelWidth_), static_cast<float>(pixelHeight_)}, {}});
}

void Frontend::Draw() {
  Impl& d = *impl_;
  d.layout.Build(*world_, pixelWidth_, pixelHeight_);
  d.ui->PreparePortraits(d.layout, pixelWidth_, pixelHeight_);
  const std::string_view scene = world_->activeSceneName();
  d.ui->RenderAhead(*world_, scene, pixelWidth_, pixelHeight_);
  const bool covered = d.ui->SceneCovered(d.layout, pixelWidth_, pixelHeight_, scene);
  if (!covered) d.ui->OpaqueRects(d.layout, scene, d.opaque);
  d.scene->Draw(*world_, pixelWidth_, pixelHeight_, !covered, d.opaque);
  engine::ServiceKits& kits = engine::ServiceKits::Current();
  d.effects.Update(d.scene->takenPickups(), d.layout, world_->time().unscaledTime, pixelWidth_, pixelHeight_);
  // The game has no sound of its own for a pick-up; one chime a frame, however many were taken.
  if (!d.scene->takenPickups().empty() && soundEffectsOn_ && soundEffectsOn_()) d.audio->Play(sound::Recipe::Coin);
  d.overlay.Build(kits.adKit(), kits.pushKit(), pixelWidth_, pixelHeight_);
  const std::vector<OverlayItem>* over = &d.overlay.items();
  if (!d.effects.items().empty()) {
    d.drawnOver.assign(d.effects.items().begin(), d.effects.items().end());
    d.drawnOver.insert(d.drawnOver.end(), over->begin(), over->end());
    over = &d.drawnOver;
  }
  d.ui->Draw(d.layout, *over, pixelWidth_, pixelHeight_, d.frame, world_->time().unscaledDeltaTime, scene);
  if (captureRequested_) {
    captureRequested_ = false;
    Capture();
  }
}

const AudioPlayer* Frontend::audio() const { return impl_->audio.get(); }

void Frontend::SetKeepStillScene(bool on) {
  if (impl_->scene) impl_->scene->SetKeepStill(on);
}

int Frontend::SceneMeshesKept() const { return impl_->scene ? impl_->scene->keptMeshes() : 0; }

bool Frontend::UiMoving() const { return impl_->ui && (impl_->ui->motion().Moving() || PicturesPending()); }

bool Frontend::PicturesPending() const { return impl_->ui && impl_->ui->PicturesPending(); }

bool Frontend::ShowedKeptPicture() const { return impl_->ui && impl_->ui->ShowedKeptPicture(); }

bool Frontend::RunFrame() {
  Impl& d = *impl_;
  // No frame starts once the game has asked to quit: one that asked during its run was finished
  // and shown, and a click that asked (buttons run as the events come) starts none.
  if (d.closed || !world_ || world_->quitRequested()) return false;
  const auto start = std::chrono::steady_clock::now();
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    if (e.type == SDL_QUIT) d.closed = true;
    if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) UpdateSizes();
    // Minimised or hidden, the player has left the game as a phone's home button would.
    if (e.type == SDL_WINDOWEVENT) {
      const auto w = e.window.event;
      if (w == SDL_WINDOWEVENT_MINIMIZED || w == SDL_WINDOWEVENT_HIDDEN) world_->SetApplicationPaused(true);
      if (w == SDL_WINDOWEVENT_RESTORED || w == SDL_WINDOWEVENT_SHOWN || w == SDL_WINDOWEVENT_MAXIMIZED)
        world_->SetApplicationPaused(false);
    }
    if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F11 && !e.key.repeat) {
      d.fullscreen = !d.fullscreen;
      SDL_SetWindowFullscreen(d.window, d.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
      UpdateSizes();
    }
    // An advertisement or a system dialog takes the taps first; then the UI as it was last
    // drawn, which is what the player saw.
    if (OverlayTap(e)) continue;
    d.input.Handle(e, *world_, d.layout);
  }
  if (d.closed || world_->quitRequested()) return false;
  if (const bool typing = engine::InputField::Focused() != nullptr; typing != d.textInput) {
    typing ? SDL_StartTextInput() : SDL_StopTextInput();
    d.textInput = typing;
  }
  world_->Frame();  // draws in its draw step
  ++d.frame;
  SDL_GL_SwapWindow(d.window);
  const auto end = std::chrono::steady_clock::now();
  stats_.Add(std::chrono::duration<double, std::milli>(end - start).count());
  // What the first frame need not wait for is done once the first frames are on the screen, a
  // piece a frame: the player sees the game start instead of a blank page.
  if (d.frame > 1) {
    if (!d.litBuilt) {
      d.litBuilt = true;
      try {
        d.scene->BuildLitPrograms();
      } catch (const std::exception& e) {
        // as a failure to open: the window closes, and the program says it failed
        engine::Log::Error(std::string("frontend: ") + e.what());
        failed_ = d.closed = true;
      }
    } else if (!d.spritesDrawn) {
      d.spritesDrawn = true;
      d.ui->PrepareCommonSprites();
    } else if (d.makingClips) {
      d.makingClips = d.audio->MakeNextClip();
    } else if (warmUp_) {
      const std::function<void()> job = std::move(warmUp_);
      warmUp_ = nullptr;
      job();
    }
  }
  // Honour the game's target frame rate when vsync does not already hold us back.
  const int fps = world_->targetFrameRate();
  if (fps > 0) {
    d.nextFrame += std::chrono::nanoseconds(1'000'000'000LL / fps);
    if (d.nextFrame < end) d.nextFrame = end;
    WaitForFrameTime(d.nextFrame);
  }
  return true;
}

bool Frontend::OverlayTap(const SDL_Event& e) {
  Impl& d = *impl_;
  const bool down = (e.type == SDL_MOUSEBUTTONDOWN && e.button.which != SDL_TOUCH_MOUSEID) || e.type == SDL_FINGERDOWN;
  const bool up = (e.type == SDL_MOUSEBUTTONUP && e.button.which != SDL_TOUCH_MOUSEID) || e.type == SDL_FINGERUP;
  const bool motion = e.type == SDL_MOUSEMOTION || e.type == SDL_FINGERMOTION;
  if (!down && !up && !motion) return false;
  if (!d.overlay.modal()) {
    d.overlayPressed = OverlayAction::None;
    return false;
  }
  if (motion) return true;
  float x = 0, y = 0;
  if (e.type == SDL_FINGERDOWN || e.type == SDL_FINGERUP) {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(d.window, &ww, &wh);
    x = e.tfinger.x * static_cast<float>(ww);
    y = e.tfinger.y * static_cast<float>(wh);
  } else {
    x = static_cast<float>(e.button.x);
    y = static_cast<float>(e.button.y);
  }
  const engine::Vector2 p = d.input.ToPixels(x, y);
  if (down) {
    d.overlayPressed = d.overlay.HitTest(p);
    return true;
  }
  // A release ends whatever the game had under the finger; the tap itself is the overlay's.
  d.input.Handle(e, *world_, d.layout);
  if (d.overlayPressed != OverlayAction::None && d.overlay.HitTest(p) == d.overlayPressed) {
    engine::ServiceKits& kits = engine::ServiceKits::Current();
    if (ServiceOverlay::Apply(d.overlayPressed, kits.adKit(), kits.pushKit()) && onAction_) {
      const PlayerAction::Kind kind = d.overlayPressed == OverlayAction::CloseAd     ? PlayerAction::Kind::CloseAd
                                      : d.overlayPressed == OverlayAction::AllowPush ? PlayerAction::Kind::AllowPush
                                                                                     : PlayerAction::Kind::DenyPush;
      onAction_(PlayerAction{kind, p, {}});
    }
  }
  d.overlayPressed = OverlayAction::None;
  return true;
}

void Frontend::Capture() {
  const int width = pixelWidth_, height = pixelHeight_;
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  // Read before the swap: what the back buffer holds afterwards is undefined.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  // GL rows run bottom-up; images top-down.
  const std::size_t stride = static_cast<std::size_t>(width) * 4;
  for (int y = 0; y < height / 2; ++y)
    std::swap_ranges(pixels.begin() + static_cast<std::ptrdiff_t>(stride * static_cast<std::size_t>(y)),
                     pixels.begin() + static_cast<std::ptrdiff_t>(stride * static_cast<std::size_t>(y + 1)),
                     pixels.begin() + static_cast<std::ptrdiff_t>(stride * static_cast<std::size_t>(height - 1 - y)));
  for (std::size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;  // the window is opaque
  captured_ = std::move(pixels);
  capturedWidth_ = width;
  capturedHeight_ = height;
}

bool Frontend::SaveScreenshot(const std::string& path) const {
  const int w = capturedWidth_, h = capturedHeight_;
  std::string error;
  if (!PngWriter::Write(path, w, h, captured_, &error)) {
    engine::Log::Error("frontend: screenshot not saved: " + error);
    return false;
  }
  engine::Log::Info("frontend: screenshot " + path + " (" + std::to_string(w) + "x" + std::to_string(h) + ")");
  return true;
}

void Frontend::Close() {
  Impl& d = *impl_;
  if (world_) world_->SetDrawHook(nullptr);
  world_ = nullptr;
  d.audio.reset();
  d.ui.reset();
  d.scene.reset();
  if (d.context) SDL_GL_DeleteContext(d.context);
  d.context = nullptr;
  if (d.window) SDL_DestroyWindow(d.window);
  d.window = nullptr;
  if (d.videoInit) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  d.videoInit = false;
}

namespace {

// Asked for by a person at a terminal, so on standard output: the log's info lines stay off it.
void PrintStats(const FrameStats& stats) {
  std::cout << "bendshot: frame time: " << stats.Report() << std::endl;
  engine::Log::Info("frontend: " + stats.Report());
}

}  // namespace

int RunWindowed(const WindowOptions& options, engine::World& world) {
  Frontend frontend;
  if (!frontend.Open(options, world)) return 1;
  const auto start = std::chrono::steady_clock::now();
  int status = 0;
  bool capturing = false;
  DriveFrames([&] {
    if (!frontend.RunFrame()) return false;
    if (capturing) {
      if (!frontend.SaveScreenshot(options.screenshotPath)) status = 1;
      return false;
    }
    if (options.seconds > 0 &&
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() >= options.seconds) {
      if (options.screenshotPath.empty()) return false;
      frontend.RequestCapture();  // the next frame keeps its pixels
      capturing = true;
    }
    return true;
  });
  if (options.stats) PrintStats(frontend.stats());
  return frontend.failed() ? 1 : status;
}

int RunDriven(const WindowOptions& options, engine::World& world,
              const std::function<int(const std::function<bool()>& frame)>& body) {
  Frontend frontend;
  if (!frontend.Open(options, world)) return 1;
  int status = body([&frontend] { return frontend.RunFrame(); });
  if (!options.screenshotPath.empty()) {
    frontend.RequestCapture();
    if (!frontend.RunFrame() || !frontend.SaveScreenshot(options.screenshotPath)) status = status ? status : 1;
  }
  if (options.stats) PrintStats(frontend.stats());
  return frontend.failed() ? 1 : status;
}

}  // namespace frontend
