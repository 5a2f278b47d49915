// What an item's picture costs the window: a character's portrait, the first one (the shader and
// the meshes made) and each after it, and a ball's, read back as the UI gets it. The UI renders a
// few a frame, so a few times the later figures is what a frame of a store page that is still
// rendering its pictures costs over a finished one.
// Needs a display (Xvfb and Mesa's llvmpipe serve); without one the benchmarks say so and skip.

#include <benchmark/benchmark.h>

#include <SDL.h>

#include <memory>
#include <string>

#include "frontend/BallLooks.h"
#include "frontend/CharacterLook.h"
#include "frontend/MaterialTable.h"
#include "frontend/PortraitRenderer.h"
#include "system/Resources.h"

namespace {

// The window's side: a portrait is drawn in the corner of the frame, at twice its own size.
constexpr int kSide = 2 * frontend::PortraitRenderer::kSize;

// A hidden window with the GL 3.3 core context the game asks for.
class HiddenContext {
 public:
  HiddenContext() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    window_ = SDL_CreateWindow("portraits", 0, 0, kSide, kSide, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (window_) context_ = SDL_GL_CreateContext(window_);
  }
  HiddenContext(const HiddenContext&) = delete;
  HiddenContext& operator=(const HiddenContext&) = delete;
  ~HiddenContext() {
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  bool ok() const { return context_ != nullptr; }

 private:
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
};

frontend::CharacterLooks Looks() {
  frontend::CharacterLooks looks;
  looks.Load(engine::Resources::AssetsDir() / "characters.json");
  return looks;
}

void BM_FirstPortrait(benchmark::State& state) {
  HiddenContext gl;
  if (!gl.ok()) {
    state.SkipWithError((std::string("no GL context: ") + SDL_GetError()).c_str());
    return;
  }
  const frontend::CharacterLooks looks = Looks();
  for (auto _ : state) {
    frontend::PortraitRenderer portraits(looks);
    if (portraits.Render("skin1", kSide, kSide).rgba.empty()) {
      state.SkipWithError("the portrait could not be rendered here");
      return;
    }
  }
}
BENCHMARK(BM_FirstPortrait)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_NextPortrait(benchmark::State& state) {
  HiddenContext gl;
  if (!gl.ok()) {
    state.SkipWithError((std::string("no GL context: ") + SDL_GetError()).c_str());
    return;
  }
  frontend::PortraitRenderer portraits(Looks());
  if (portraits.Render("skin1", kSide, kSide).rgba.empty()) {
    state.SkipWithError("the portrait could not be rendered here");
    return;
  }
  int item = 0;
  for (auto _ : state) {
    const std::string name = "skin" + std::to_string(1 + item++ % 36);
    benchmark::DoNotOptimize(portraits.Render(name, kSide, kSide).rgba.data());
  }
}
BENCHMARK(BM_NextPortrait)->Unit(benchmark::kMillisecond);

frontend::MaterialTable Materials() {
  frontend::MaterialTable materials;
  materials.Load(engine::Resources::AssetsDir() / "materials.json");
  frontend::LoadBallLooks(engine::Resources::AssetsDir() / "ball_looks.json", materials);
  return materials;
}

// The store's 36 balls in turn, once their programs are built (the first of each kind).
void BM_NextBallPicture(benchmark::State& state) {
  HiddenContext gl;
  if (!gl.ok()) {
    state.SkipWithError((std::string("no GL context: ") + SDL_GetError()).c_str());
    return;
  }
  frontend::PortraitRenderer pictures({}, Materials());
  for (int ball = 1; ball <= 42; ++ball)
    if (pictures.Render("ball" + std::to_string(ball), kSide, kSide).rgba.empty()) {
      state.SkipWithError("the ball's picture could not be rendered here");
      return;
    }
  int item = 0;
  for (auto _ : state) {
    const std::string name = "ball" + std::to_string(1 + item++ % 42);
    benchmark::DoNotOptimize(pictures.Render(name, kSide, kSide).rgba.data());
  }
}
BENCHMARK(BM_NextBallPicture)->Unit(benchmark::kMillisecond);

}  // namespace
