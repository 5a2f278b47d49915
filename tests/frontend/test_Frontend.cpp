// The window itself, under a virtual X server: a small world is drawn, captured and clicked.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <set>
#include <sstream>

#include <SDL.h>

#include "frontend/CharacterFigure.h"
#include "frontend/Frontend.h"
#include "frontend/UiLayout.h"
#include "engine/Animator.h"
#include "engine/Camera.h"
#include "engine/GameObject.h"
#include "system/Log.h"
#include "system/Resources.h"
#include "engine/MeshRenderer.h"
#include "support/MainCamera.h"
#include "support/CapturedFrame.h"
#include "support/TempDir.h"
#include "support/WindowFrames.h"

// The software GL driver is loaded with dlopen and unloaded before LeakSanitizer looks, so the few
// allocations it keeps for the life of the process cannot even be attributed, let alone
// suppressed. Leak checking stays on for every other test program.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace frontend {
namespace {

using testing_support::StepWindowFrames;

// Starts our own Xvfb when no display is set. The server picks a free display number itself and
// writes it to a pipe (-displayfd): test programs running in parallel once probed the same free
// number, and the loser ended up drawing on the winner's server until that one went away.
class VirtualDisplay : public ::testing::Environment {
 public:
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (const char* d = std::getenv("DISPLAY"); d && *d) return;
    const char* xvfb = "/usr/bin/Xvfb";
    if (access(xvfb, X_OK) != 0) {
      missing_ = "Xvfb is not installed (scripts/install-deps installs it)";
      return;
    }
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
      missing_ = "could not start Xvfb (no pipe)";
      return;
    }
    pid_ = fork();
    if (pid_ == 0) {
      close(pipeFds[0]);
      const std::string fd = std::to_string(pipeFds[1]);
      execl(xvfb, "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
            static_cast<char*>(nullptr));
      _exit(127);
    }
    close(pipeFds[1]);
    // The number comes once the server accepts clients; nothing comes if it fails.
    std::string number;
    char c;
    while (read(pipeFds[0], &c, 1) == 1 && c != '\n') number += c;
    close(pipeFds[0]);
    if (pid_ > 0 && !number.empty()) {
      setenv("DISPLAY", (":" + number).c_str(), 1);
      return;
    }
    TearDown();
    missing_ = "could not start Xvfb";
  }
  void TearDown() override {
    if (pid_ <= 0) return;
    // The server can miss a terminate that lands just before it sleeps waiting for clients (seen
    // on a loaded machine: the test program then waited for ever): ask again, then kill it.
    for (int tries = 0; tries < 50; ++tries) {
      kill(pid_, tries < 40 ? SIGTERM : SIGKILL);
      for (int wait = 0; wait < 10; ++wait) {
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
          pid_ = -1;
          return;
        }
        usleep(10'000);
      }
    }
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  static std::string missing_;

 private:
  pid_t pid_ = -1;
};
std::string VirtualDisplay::missing_;
const auto* const kDisplay = ::testing::AddGlobalTestEnvironment(new VirtualDisplay);

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!VirtualDisplay::missing_.empty()) GTEST_SKIP() << VirtualDisplay::missing_;
    camera = testing_support::AddMainCamera(world, {0, 3, -6}, {0, 0.5f, 2});

    engine::GameObject* board = world.CreateObject("Board");
    board->transform().SetLocalScale({6, 0.2f, 14});
    board->transform().SetPosition({0, -0.1f, 4});
    auto* boardMesh = board->AddComponent<engine::MeshRenderer>();
    boardMesh->color = engine::Color{0.3f, 0.7f, 0.35f, 1};

    engine::GameObject* box = world.CreateObject("Crate");
    box->transform().SetPosition({1.6f, 0.5f, 3});
    box->AddComponent<engine::MeshRenderer>()->color = engine::Color{0.2f, 0.35f, 1, 1};

    ball = world.CreateObject("Ball");
    ball->transform().SetPosition({-0.8f, 0.5f, 1});
    auto* ballMesh = ball->AddComponent<engine::MeshRenderer>();
    ballMesh->mesh = engine::MeshKind::Sphere;
    ballMesh->color = engine::Color{1, 0.05f, 0.05f, 1};

    engine::GameObject* canvas = world.CreateObject("Canvas");
    canvas->AddComponent<engine::Canvas>();
    button = world.CreateObject("PlayButton", &canvas->transform());
    auto* rt = button->AddComponent<engine::RectTransform>();
    rt->anchor = {0.5f, 0.15f};
    rt->sizeDelta = {500, 160};
    button->AddComponent<engine::Image>()->color = engine::Color{1, 0.75f, 0.2f, 1};
    auto* b = button->AddComponent<engine::Button>();
    b->onClick.Add([this] { ++clicks; });
    engine::GameObject* label = world.CreateObject("Label", &canvas->transform());
    auto* lrt = label->AddComponent<engine::RectTransform>();
    lrt->anchor = {0.5f, 0.9f};
    lrt->sizeDelta = {900, 120};
    auto* text = label->AddComponent<engine::Text>();
    text->text = "Level 1";
    text->fontSize = 80;
    text->color = engine::Color::White();

    WindowOptions options;
    options.vsync = false;
    ASSERT_TRUE(frontend.Open(options, world));
    // The scene fades in from the theme's colour over its first frames, longer or shorter by the
    // real clock: every picture here is judged once it has.
    testing_support::StepWindowUntilStill(frontend);
  }
  void Click(engine::Vector2 pixel) {
    // Window coordinates count y down from the top.
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
      SDL_Event e{};
      e.type = type;
      e.button.button = SDL_BUTTON_LEFT;
      e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
      e.button.x = static_cast<int>(pixel.x);
      e.button.y = frontend.pixelHeight() - static_cast<int>(pixel.y);
      SDL_PushEvent(&e);
    }
  }

  engine::World world{std::make_unique<engine::RealClock>()};
  Frontend frontend;
  engine::Camera* camera = nullptr;
  engine::GameObject* ball = nullptr;
  engine::GameObject* button = nullptr;
  int clicks = 0;
};

TEST_F(WindowTest, DrawsTheSceneAndUiIntoAPortraitScreenshot) {
  StepWindowFrames(frontend, 60);  // the scene holds still: what is drawn depends on frames, not on how long they took
  frontend.RequestCapture();
  StepWindowFrames(frontend, 1);
  ASSERT_EQ(frontend.capturedWidth(), 540);
  ASSERT_EQ(frontend.capturedHeight(), 960);
  const auto& px = frontend.captured();
  std::set<std::uint32_t> colours;
  for (std::size_t i = 0; i < px.size(); i += 4) colours.insert((px[i] << 16) | (px[i + 1] << 8) | px[i + 2]);
  EXPECT_GT(colours.size(), 200u) << "sky gradient, lit shapes, shadows and text";

  auto at = [&](engine::Vector2 p, int k) {
    const std::size_t row = static_cast<std::size_t>(959 - static_cast<int>(p.y));
    return px[(row * 540 + static_cast<std::size_t>(p.x)) * 4 + static_cast<std::size_t>(k)];
  };
  const engine::Vector3 s = camera->WorldToScreenPoint(ball->transform().position());
  ASSERT_GT(s.z, 0);
  int red = 0;
  for (int dy = -4; dy <= 4; dy += 2)
    for (int dx = -4; dx <= 4; dx += 2) {
      const engine::Vector2 p{s.x + static_cast<float>(dx), s.y + static_cast<float>(dy)};
      red += at(p, 0) > 2 * at(p, 1) && at(p, 0) > 2 * at(p, 2) && at(p, 0) > 90;
    }
  EXPECT_GE(red, 20) << "the ball's red around its projected centre " << s.x << "," << s.y;

  // The button (1080x1920 reference, drawn at half size): its orange at its centre.
  const engine::Vector2 centre{270, 960 * 0.15f};
  EXPECT_GT(at(centre, 0), 200);
  EXPECT_GT(at(centre, 1), 130);
  EXPECT_LT(at(centre, 2), 110);

  testing_support::TempDir dir;
  const std::string file = (dir / "shot.png").string();
  ASSERT_TRUE(frontend.SaveScreenshot(file));
  EXPECT_GT(std::filesystem::file_size(file), 1000u);
  EXPECT_LT(std::filesystem::file_size(file), 540u * 960u) << "compressed well below a byte a pixel";
  std::printf("[ stats    ] %s\n", frontend.stats().Report().c_str());
}

using Frame = testing_support::CapturedFrame;

class CharacterWindow : public WindowTest {
 protected:
  // A character the way the game's template makes one: a root and an animated body that wears
  // the item's material. It faces the camera from close up; the ball is put away so nothing
  // else on screen is red.
  void Stand(const std::string& material) {
    ball->SetActive(false);
    engine::GameObject* root = world.CreateObject("Character");
    root->transform().SetRotation(engine::Quaternion::Euler(0, 180, 0));
    engine::GameObject* body = world.CreateObject("Body", &root->transform());
    body->transform().SetLocalPosition({0, 0.8f, 0});
    body->transform().SetLocalScale({0.5f, 0.8f, 0.5f});
    animator = body->AddComponent<engine::Animator>();
    animator->controller = "Character";
    auto* skin = body->AddComponent<engine::MeshRenderer>();
    skin->mesh = engine::MeshKind::Capsule;
    skin->material = material;
    camera->transform().SetPosition({0, FigureLayout::kHeadY + 0.05f, -2.2f});
    camera->transform().LookAt({0, FigureLayout::kHeadY, 0});
  }
  Frame Capture() {
    StepWindowFrames(frontend, 20);
    frontend.RequestCapture();
    StepWindowFrames(frontend, 1);
    return Frame{frontend.captured(), frontend.capturedWidth(), frontend.capturedHeight()};
  }
  engine::Animator* animator = nullptr;
};

TEST_F(CharacterWindow, TheHeadShowsTheItemsSkinWithEyesAndAMouthThatFollowsTheResult) {
  CharacterLooks looks;
  looks.Load(engine::Resources::AssetsDir() / "characters.json");
  const std::string item = "skin20";
  ASSERT_EQ(looks.Get(item).headwear, Headwear::None) << "a bare head, so dark hair is not taken for pupils";
  ASSERT_EQ(looks.Get(item).body, BodyShape::Regular) << "the head where the layout puts it";
  const engine::Color expected = looks.Get(item).skin;
  Stand(item);
  const Frame frame = Capture();
  const engine::Vector3 head = camera->WorldToScreenPoint({0, FigureLayout::kHeadY, 0});
  const engine::Vector3 cheeks = camera->WorldToScreenPoint({0, FigureLayout::kHeadY - 0.04f, 0});
  ASSERT_GT(head.z, 0);
  const engine::Vector2 centre{head.x, head.y};
  // The skin between the eyes and the mouth: lighting changes its brightness, not its hue.
  const int skin = frame.Count({cheeks.x, cheeks.y}, 8, [&](const std::uint8_t* p) {
    if (p[0] < 40) return false;
    const float g = static_cast<float>(p[1]) / p[0], b = static_cast<float>(p[2]) / p[0];
    return std::fabs(g - expected.g / expected.r) < 0.08f && std::fabs(b - expected.b / expected.r) < 0.08f;
  });
  EXPECT_GT(skin, 17 * 17 * 3 / 4) << "the item's skin on the face, around " << cheeks.x << "," << cheeks.y;
  const int radius = static_cast<int>(FigureLayout::kHeadRadius * 0.8f * (frame.height / 2) /
                                      std::tan(camera->fieldOfView * 0.5f * engine::math::kDeg2Rad) / 2.2f);
  auto pupil = [](const std::uint8_t* p) { return p[0] < 50 && p[1] < 50 && p[2] < 60; };
  auto white = [](const std::uint8_t* p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; };
  auto mouth = [](const std::uint8_t* p) { return p[0] > 70 && p[1] * 10 < p[0] * 4 && p[2] * 20 < p[0] * 9; };
  EXPECT_GT(frame.Count(centre, radius, pupil), 30) << "two dark pupils";
  EXPECT_GT(frame.Count(centre, radius, white), 60) << "in the whites of the eyes";
  EXPECT_GT(frame.Count(centre, radius, mouth), 20) << "and a mouth";

  // A winner grins (a wide mouth), a loser frowns with a thin one and hangs its head.
  const engine::Vector2 wholeScreen{static_cast<float>(frame.width / 2), static_cast<float>(frame.height / 2)};
  animator->SetBool("Win", true);
  const int grin = Capture().Count(wholeScreen, frame.height / 2, mouth);
  animator->SetBool("Win", false);
  animator->SetBool("Lose", true);
  const int frown = Capture().Count(wholeScreen, frame.height / 2, mouth);
  EXPECT_GT(grin, 40);
  EXPECT_GT(grin, frown * 3 / 2) << "grin " << grin << " against frown " << frown;
}

TEST_F(WindowTest, AGoalEffectBurstsIntoConfettiAroundIt) {
  ball->SetActive(false);
  engine::GameObject* effect = world.CreateObject("GoalEffectLeft");
  effect->transform().SetPosition({0, 0.8f, 2});
  effect->transform().SetLocalScale({0.1f, 0.2f, 1});
  auto* mesh = effect->AddComponent<engine::MeshRenderer>();
  mesh->mesh = engine::MeshKind::Sphere;
  mesh->material = "Confetti";
  effect->SetActive(false);
  // Pink and violet pieces: colours nothing else in this scene has.
  auto party = [](const std::uint8_t* p) {
    const bool pink = p[0] > 200 && p[1] < 120 && p[2] > 80 && p[2] < 160;
    const bool violet = p[2] > 200 && p[0] > 150 && p[1] < 150;
    return pink || violet;
  };
  auto capture = [&] {
    frontend.RequestCapture();
    StepWindowFrames(frontend, 1);
    return Frame{frontend.captured(), frontend.capturedWidth(), frontend.capturedHeight()};
  };
  StepWindowFrames(frontend, 5);
  const engine::Vector3 s = camera->WorldToScreenPoint(effect->transform().position());
  ASSERT_GT(s.z, 0);
  const engine::Vector2 around{s.x, s.y + 60};
  EXPECT_EQ(capture().Count(around, 150, party), 0) << "nothing before the goal";
  effect->SetActive(true);
  const auto start = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(250)) StepWindowFrames(frontend, 1);
  EXPECT_GT(capture().Count(around, 150, party), 40) << "pieces in the air around the effect";
}

// Far away the scene fades into the horizon's haze, even on an object whose middle is near;
// near things keep their colour.
TEST_F(WindowTest, FarAwayAWallFadesIntoTheHazeWhileNearThingsKeepTheirColour) {
  // A long red wall on the right, from behind the camera to far beyond where the haze starts.
  engine::GameObject* wall = world.CreateObject("Wall");
  wall->transform().SetPosition({3.5f, 10, 80});
  wall->transform().SetLocalScale({2, 20, 400});
  wall->AddComponent<engine::MeshRenderer>()->color = engine::Color{1, 0.05f, 0.05f, 1};
  StepWindowFrames(frontend, 3);
  frontend.RequestCapture();
  StepWindowFrames(frontend, 1);
  const Frame frame{frontend.captured(), frontend.capturedWidth(), frontend.capturedHeight()};
  const auto red = [](const std::uint8_t* p) { return p[0] > 90 && p[0] > 2 * p[1] && p[0] > 2 * p[2]; };
  const engine::Vector3 nearWall = camera->WorldToScreenPoint({2.5f, 4, 12});
  const engine::Vector3 farWall = camera->WorldToScreenPoint({2.5f, 6, 250});
  const engine::Vector3 nearBall = camera->WorldToScreenPoint(ball->transform().position());
  for (const engine::Vector3& p : {nearWall, farWall}) {
    ASSERT_GT(p.z, 0);
    ASSERT_TRUE(p.x > 4 && p.x < 536 && p.y > 4 && p.y < 956) << p.x << "," << p.y;
  }
  EXPECT_GT(frame.Count({nearBall.x, nearBall.y}, 4, red), 60) << "the near ball is red";
  EXPECT_GT(frame.Count({nearWall.x, nearWall.y}, 4, red), 60) << "the wall is red near the camera";
  const std::uint8_t* haze = frame.At(static_cast<int>(farWall.x), static_cast<int>(farWall.y));
  EXPECT_EQ(frame.Count({farWall.x, farWall.y}, 4, red), 0)
      << "far away it shows through the haze: " << int{haze[0]} << "," << int{haze[1]} << "," << int{haze[2]};
}

// Each ball skin pattern is drawn by a program of its own: every one must show its white marks
// on the ball's colour, and a plain satin surface none. The balls chosen have no panels and no glow, which
// would cover their skin.
TEST_F(WindowTest, EveryBallPatternShowsItsMarksAndAPlainBallNone) {
  ball->SetActive(false);
  struct Case {
    const char* material;
    bool marked;
  };
  const Case cases[] = {
      {"MovingObstacle", false}, {"ball10", true}, {"ball17", true}, {"ball25", true}, {"ball40", true}};
  std::vector<engine::GameObject*> spheres;
  float x = -2.1f;
  for (const Case& c : cases) {
    engine::GameObject* sphere = world.CreateObject(c.material);
    sphere->transform().SetPosition({x, 1.3f, 2});
    sphere->transform().SetLocalScale({1, 1, 1});
    auto* mesh = sphere->AddComponent<engine::MeshRenderer>();
    mesh->mesh = engine::MeshKind::Sphere;
    mesh->material = c.material;
    spheres.push_back(sphere);
    x += 1.05f;
  }
  StepWindowFrames(frontend, 3);
  testing_support::StepWindowUntilStill(frontend);
  frontend.RequestCapture();
  StepWindowFrames(frontend, 1);
  const Frame frame{frontend.captured(), frontend.capturedWidth(), frontend.capturedHeight()};
  const auto whitish = [](const std::uint8_t* p) {
    const auto [low, high] = std::minmax({p[0], p[1], p[2]});
    return low > 170 && high - low < 50;
  };
  // The skins' colours are saturated: far more of one channel than of the smallest.
  const auto coloured = [](const std::uint8_t* p) {
    return std::max({p[0], p[1], p[2]}) > 1.6f * static_cast<float>(std::min({p[0], p[1], p[2]})) + 20;
  };
  for (std::size_t i = 0; i < spheres.size(); ++i) {
    const engine::Vector3 centre = camera->WorldToScreenPoint(spheres[i]->transform().position());
    const engine::Vector3 top =
        camera->WorldToScreenPoint(spheres[i]->transform().position() + engine::Vector3{0, 0.5f, 0});
    ASSERT_GT(centre.z, 0);
    const int half = static_cast<int>(0.5f * std::fabs(top.y - centre.y));  // a square well inside the disc
    ASSERT_GT(half, 8) << "the ball is large enough to judge";
    const int all = (2 * half + 1) * (2 * half + 1);
    const int marks = frame.Count({centre.x, centre.y}, half, whitish);
    const int skin = frame.Count({centre.x, centre.y}, half, coloured);
    EXPECT_GT(skin, all / 4) << cases[i].material << ": its colour shows";
    if (cases[i].marked)
      EXPECT_GT(marks, all / 20) << cases[i].material << ": its pattern shows";
    else
      EXPECT_LT(marks, all / 100) << cases[i].material << ": a plain ball has no marks";
  }
}

TEST_F(WindowTest, AClickOnTheButtonRunsItsHandlerAndInactiveButtonsIgnoreClicks) {
  StepWindowFrames(frontend, 2);
  Click({270, 960 * 0.15f});
  StepWindowFrames(frontend, 2);
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(button->GetComponent<engine::Button>()->pressed);
  Click({40, 40});  // off the button
  StepWindowFrames(frontend, 2);
  EXPECT_EQ(clicks, 1);
  button->SetActive(false);
  StepWindowFrames(frontend, 1);
  Click({270, 960 * 0.15f});
  StepWindowFrames(frontend, 2);
  EXPECT_EQ(clicks, 1);
}

// A quit button: no frame starts after the click that asked, and the loop ends.
TEST_F(WindowTest, AQuitRequestedByTheGameEndsTheLoopAfterItsFrame) {
  long long askedIn = -1;
  button->GetComponent<engine::Button>()->onClick.Add([&] {
    askedIn = world.time().frameCount;
    world.RequestQuit();
  });
  StepWindowFrames(frontend, 2);
  Click({270, 960 * 0.15f});
  int frames = 0;
  while (frames < 10 && frontend.RunFrame()) ++frames;
  EXPECT_EQ(clicks, 1);
  ASSERT_TRUE(world.quitRequested());
  EXPECT_LT(frames, 10) << "the loop ended";
  EXPECT_EQ(world.time().frameCount, askedIn) << "no frame after the one that asked";
}

TEST_F(WindowTest, MinimisingOrHidingTheWindowPausesTheApplicationOnce) {
  std::vector<bool> changes;
  world.applicationPauseChanged().Add([&](bool paused) { changes.push_back(paused); });
  const auto send = [&](SDL_WindowEventID event) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    SDL_PushEvent(&e);
  };
  StepWindowFrames(frontend, 1);
  send(SDL_WINDOWEVENT_MINIMIZED);
  send(SDL_WINDOWEVENT_HIDDEN);  // both come when a window is minimised: one pause
  StepWindowFrames(frontend, 1);
  EXPECT_TRUE(world.applicationPaused());
  send(SDL_WINDOWEVENT_RESTORED);
  StepWindowFrames(frontend, 1);
  EXPECT_FALSE(world.applicationPaused());
  send(SDL_WINDOWEVENT_HIDDEN);
  StepWindowFrames(frontend, 1);
  EXPECT_EQ(changes, (std::vector<bool>{true, false, true}));
}

TEST_F(WindowTest, TheMouseIsTheFirstTouchForTheGame) {
  StepWindowFrames(frontend, 1);
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = 100;
  e.button.y = 200;
  SDL_PushEvent(&e);
  StepWindowFrames(frontend, 1);
  ASSERT_EQ(world.input().TouchCount(), 1);
  EXPECT_EQ(world.input().CurrentTouch()->phase, engine::TouchPhase::Began);
  EXPECT_EQ(world.input().CurrentTouch()->position, (engine::Vector2{100, 760}));
  SDL_Event m{};
  m.type = SDL_MOUSEMOTION;
  m.motion.x = 160;
  m.motion.y = 200;
  SDL_PushEvent(&m);
  StepWindowFrames(frontend, 1);
  EXPECT_EQ(world.input().CurrentTouch()->phase, engine::TouchPhase::Moved);
  EXPECT_EQ(world.input().CurrentTouch()->position.x, 160);
}

// --stats is asked for at a terminal: the frame times reach standard output, where the info
// lines of the log no longer go.
TEST(WindowStats, ArePrintedOnStandardOutput) {
  if (!VirtualDisplay::missing_.empty()) GTEST_SKIP() << VirtualDisplay::missing_;
  engine::World world{std::make_unique<engine::RealClock>()};
  WindowOptions options;
  options.vsync = false;
  options.seconds = 0.2;
  options.stats = true;
  std::ostringstream out;
  std::streambuf* old = std::cout.rdbuf(out.rdbuf());
  const int code = RunWindowed(options, world);
  std::cout.rdbuf(old);
  EXPECT_EQ(code, 0);
  EXPECT_NE(out.str().find("bendshot: frame time: frames "), std::string::npos) << out.str();
  EXPECT_NE(out.str().find(" ms, p95 "), std::string::npos) << out.str();
}

}  // namespace
}  // namespace frontend
