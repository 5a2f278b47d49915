// A session played in the window with the mouse is recorded, then replayed headless: the same
// shots, goals, outcome, screens and saves, frame for frame.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <SDL.h>

#include "PushMouse.h"
#include "driver/BendshotMain.h"
#include "driver/HeadlessDriver.h"
#include "driver/Recorder.h"
#include "content/ApplicationObjects.h"
#include "content/PlayLevel.h"
#include "content/Scenes.h"
#include "frontend/Frontend.h"
#include "frontend/UiLayout.h"
#include "persistence/ScurityCore.h"
#include "system/PrefsStore.h"
#include "support/TempDir.h"

namespace {

std::string Read(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The trace lines of what the game did (not its log, whose window lines differ).
std::vector<std::string> GameLines(const std::string& trace) {
  std::vector<std::string> out;
  std::istringstream in(trace);
  for (std::string line; std::getline(in, line);)
    for (const char* kind : {R"("kind":"level")", R"("kind":"shot")", R"("kind":"ui")", R"("kind":"scene")",
                             R"("kind":"ad")", R"("kind":"event")"})
      if (line.find(kind) != std::string::npos) out.push_back(line);
  return out;
}

// Every save as "key=value", in key order.
std::vector<std::string> Saves(const std::filesystem::path& dataDir) {
  auto store = engine::PrefsStore::Open(dataDir);
  std::vector<std::string> out;
  for (const std::string& key : store->Keys()) {
    const auto v = store->Find(key);
    out.push_back(key + "=" +
                  (std::holds_alternative<int>(*v) ? std::to_string(std::get<int>(*v)) : std::get<std::string>(*v)));
  }
  return out;
}

using frontend_test::PushMouse;

TEST(Replay, AWindowSessionRecordedWithTheMouseReplaysHeadlessToTheSameGame) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (Xvfb is started by the window tests' environment)";
  // A fresh process: no device identity remembered from an earlier test in this one.
  ScurityCore::Installation::ResetForTests();
  testing_support::TempDir tmp;
  const auto session = tmp / "session.txt";
  // The permission was answered on an earlier start: the recording must carry that over.
  std::filesystem::create_directories(tmp / "window");
  std::ofstream(tmp / "window" / "push-permission.json") << "{\"allowed\":true}\n";

  driver::LevelOutcome played;
  {
    driver::DriverOptions o;
    o.seed = 7;
    o.dataDir = tmp / "window";
    o.level = 0;
    o.startLevel = content::PlayLevel;
    o.registerScenes = content::RegisterScenes;
    o.createApplication = [](engine::World& world) { content::CreateApplicationObjects(world); };
    o.realClock = true;
    o.recordPath = session;
    o.tracePath = tmp / "window.jsonl";
    driver::HeadlessDriver game(std::move(o));
    ASSERT_EQ(game.Prepare(), driver::kExitOk);
    frontend::Frontend window;
    frontend::WindowOptions wo;
    wo.vsync = false;
    wo.onAction = [&game](const engine::PlayerAction& a) { game.recorder()->Action(a); };
    ASSERT_TRUE(window.Open(wo, game.world()));
    // The waits are in the game's own seconds (its clock is the real one here, as a person
    // plays): a stalled machine, whose long frames the clock cuts short, still gives the ball
    // its full flight.
    const auto runFor = [&](double seconds) {
      const double end = game.world().time().unscaledTime + seconds;
      while (game.world().time().unscaledTime < end) ASSERT_TRUE(window.RunFrame());
    };
    runFor(1.0);
    // Four shots, each a short sideways drag of a different size, so the curves differ.
    for (int shot = 0; shot < 4 && !game.outcome().ended; ++shot) {
      PushMouse(SDL_MOUSEBUTTONDOWN, 270, 480);
      runFor(0.05);
      for (int step = 1; step <= 3; ++step) {
        PushMouse(SDL_MOUSEMOTION, 270 + step * (shot - 1) * 6, 480);
        runFor(0.03);
      }
      PushMouse(SDL_MOUSEBUTTONUP, 270 + 3 * (shot - 1) * 6, 480);
      runFor(3.0);
    }
    const double deadline = game.world().time().unscaledTime + 20;
    while (!game.outcome().ended && game.world().time().unscaledTime < deadline) ASSERT_TRUE(window.RunFrame());
    ASSERT_TRUE(game.outcome().ended) << "the tutorial did not end in the window";
    runFor(2.0);
    // A click on the first button the end of the level shows (a press the replay must repeat).
    frontend::UiLayout layout;
    layout.Build(game.world(), window.pixelWidth(), window.pixelHeight());
    const frontend::UiWidget* target = nullptr;
    for (const auto& w : layout.widgets())
      if (w.button && w.button->interactable && w.button->isActiveAndEnabled() && !target) target = &w;
    ASSERT_NE(target, nullptr) << "no button after the level";
    const int x = static_cast<int>(target->hitRect.x + target->hitRect.width / 2);
    const int y = window.pixelHeight() - static_cast<int>(target->hitRect.y + target->hitRect.height / 2);
    PushMouse(SDL_MOUSEBUTTONDOWN, x, y);
    runFor(0.1);
    PushMouse(SDL_MOUSEBUTTONUP, x, y);
    runFor(1.0);
    played = game.outcome();
  }

  const std::string script = Read(session);
  EXPECT_NE(script.find("seed 7\nlevel 0\n"), std::string::npos) << script.substr(0, 400);
  EXPECT_NE(script.find("save push allow\n"), std::string::npos);
  EXPECT_NE(script.find("screen 540 960\n"), std::string::npos);
  EXPECT_NE(script.find("touch down 270 480\n"), std::string::npos);
  EXPECT_NE(script.find("\npress "), std::string::npos) << "the click on the button";
  EXPECT_NE(script.find("\ndt 0."), std::string::npos);

  // The replay, from the command line, into a fresh folder. A new process would not remember
  // the device's identity from the recording; this one must forget it.
  ScurityCore::Installation::ResetForTests();
  const std::string sessionArg = session.string(), traceArg = (tmp / "replay.jsonl").string(),
                    dataArg = (tmp / "replay").string();
  const char* argv[] = {"bendshot",   "--headless",    "--script", sessionArg.c_str(),
                        "--data-dir", dataArg.c_str(), "--trace",  traceArg.c_str()};
  ASSERT_EQ(BendshotMain(8, argv), driver::kExitOk);

  const std::vector<std::string> window = GameLines(Read(tmp / "window.jsonl"));
  const std::vector<std::string> replay = GameLines(Read(tmp / "replay.jsonl"));
  EXPECT_GE(window.size(), 8u) << "shots, goals, the end and the panels";
  for (std::size_t i = 0; i < std::max(window.size(), replay.size()); ++i)
    if (i >= window.size() || i >= replay.size() || window[i] != replay[i]) {
      ADD_FAILURE() << "line " << i << " differs\nwindow: " << (i < window.size() ? window[i] : "(none)")
                    << "\nreplay: " << (i < replay.size() ? replay[i] : "(none)");
      break;
    }
  EXPECT_TRUE(played.ended);
  EXPECT_TRUE(std::any_of(window.begin(), window.end(), [](const std::string& l) {
    return l.find(R"("event":"ended")") != std::string::npos;
  })) << "the level's outcome is among the lines compared";
  EXPECT_EQ(Saves(tmp / "window"), Saves(tmp / "replay")) << "the store after the session";
  EXPECT_FALSE(Saves(tmp / "replay").empty());
}

// A replay cannot be told a different start on the command line, and keeps its saves away from
// the player's own store unless a folder is given.
TEST(Replay, TheRecordingsStartHoldsAgainstTheCommandLine) {
  testing_support::TempDir tmp;
  std::ofstream(tmp / "s.txt") << "seed 3\nsave int CurrentLevel 2\nwait 0.1\n";
  const std::string s = (tmp / "s.txt").string(), data = (tmp / "d").string();
  const char* conflict[] = {"bendshot", "--headless", "--script", s.c_str(), "--seed", "4", "--data-dir", data.c_str()};
  EXPECT_EQ(BendshotMain(8, conflict), driver::kExitUsage);
  const char* same[] = {"bendshot", "--headless", "--script", s.c_str(), "--seed", "3", "--data-dir", data.c_str()};
  EXPECT_EQ(BendshotMain(8, same), driver::kExitOk);
  EXPECT_EQ(engine::PrefsStore::Open(tmp / "d")->GetInt("CurrentLevel"), 2);
  const char* record[] = {"bendshot", "--headless", "--record", s.c_str()};
  EXPECT_EQ(BendshotMain(4, record), driver::kExitUsage);
}

}  // namespace
