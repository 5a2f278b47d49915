// The bendshot command line: the window by default, --headless for the driver.

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>

#include "driver/BendshotMain.h"
#include "driver/HeadlessDriver.h"
#include "driver/WholeGameRun.h"
#include "driver/Recorder.h"
#include "content/ApplicationObjects.h"
#include "content/AutoplayBot.h"
#include "content/GameContent.h"
#include "content/PlayLevel.h"
#include "content/Scenes.h"
#include "level/SoundManger.h"
#include "system/Application.h"
#include "system/DataDir.h"
#include "system/Log.h"
#include "system/TextEscape.h"

namespace {

// A finite number from `low` to `high`. CLI11's own range lets "nan" through, as every
// comparison with it is false.
CLI::Validator FiniteRange(double low, double high) {
  return CLI::Validator(
      [low, high](std::string& text) -> std::string {
        double v = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
        if (ec != std::errc{} || end != text.data() + text.size() || !std::isfinite(v))
          return fmt::format("\"{}\" is not a number", engine::EscapeUnprintable(text));
        if (v < low || v > high)
          return fmt::format("{} is not from {} to {}", engine::EscapeUnprintable(text), low, high);
        return {};
      },
      fmt::format("NUMBER from {} to {}", low, high));
}

// A whole number from 0 to `high`, digits only: CLI11 would take "-1" for a seed and wrap it
// round, and 2^64 wraps to 0.
CLI::Validator WholeNumber(long long high) {
  return CLI::Validator(
      [high](std::string& text) -> std::string {
        long long v = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
        if (text.empty() || text[0] == '-' || ec != std::errc{} || end != text.data() + text.size() || v > high)
          return fmt::format("\"{}\" is not a whole number from 0 to {}", engine::EscapeUnprintable(text), high);
        return {};
      },
      fmt::format("N from 0 to {}", high));
}

// One game per data folder: a second one would write its progress over the first one's. The
// lock lasts as long as `lock`, the whole run. kExitOk, or kExitDataFolderInUse.
int LockDataFolder(const std::string& dataDir, std::unique_ptr<engine::DataFolderLock>& lock) {
  const std::filesystem::path wanted =
      engine::DataDir::Resolve(dataDir.empty() ? std::nullopt : std::optional<std::filesystem::path>(dataDir));
  std::string error;
  const auto folder = engine::DataDir::CreateResolved(wanted, error);
  if (!folder) return driver::kExitOk;  // nothing will be kept there; the store says why
  lock = std::make_unique<engine::DataFolderLock>(*folder);
  if (lock->InUse()) {
    std::cerr << "bendshot: the game is already running with the data folder "
              << engine::EscapeUnprintable(folder->string()) << "; quit it first, or give another --data-dir\n";
    return driver::kExitDataFolderInUse;
  }
  if (!lock->Held())
    engine::Log::Warning("cannot lock the data folder (" + lock->Error() +
                         "); another game could use it at the same time");
  return driver::kExitOk;
}

// What the command line asks for, as read, then as settled by the checks.
struct CommandLine {
  bool headless = false;
  driver::DriverOptions options;
  std::string script, trace, dataDir;
  double seconds = -1;
  int level = -1;
  bool autoplay = false;
  float skill = 0.8f;
  driver::WholeGameOptions whole;
  WindowRequest window;
  std::string windowSize;
  bool verbose = false;
  std::string record;
  bool useWindow = false;  // settled: a window opens
};

void DeclareOptions(CLI::App& app, CommandLine& c) {
  app.set_version_flag("--version", engine::Application::productName() + " " + engine::Application::version());
  app.add_flag("--headless", c.headless, "Run without a window: fixed clock, scripted input, a trace");
  app.add_option("--seed", c.options.seed, "Seed of the game's random source")
      ->default_val(1)
      ->check(WholeNumber(driver::kMaxSeed));
  app.add_option("--data-dir", c.dataDir, "Folder of the saves and the log (default: $XDG_DATA_HOME/bendshot)");
  app.add_option("--script", c.script, "Script of player actions, one command a line ('-' reads standard input)");
  app.add_option("--trace", c.trace, "Write the trace as JSON lines to FILE ('-' is standard output)");
  app.add_option("--seconds", c.seconds, "Stop after S seconds of game time (default: when the script ends)")
      ->check(FiniteRange(0, driver::kMaxScriptSeconds));
  app.add_option("--level", c.level, "Play level N (0-based) at once, in place of the start-up")
      ->check(WholeNumber(driver::kMaxLevel));
  app.add_option("--fps", c.options.fps, "Frames per game second of the headless clock")
      ->default_val(60)
      ->check(CLI::Range(1, 1000));
  app.add_flag("--autoplay", c.autoplay,
               "The bot plays the player's side through the touch input; the run ends with the level");
  app.add_option("--skill", c.skill, "How well the bot aims, 0 (wild) to 1 (exact); default 0.8")
      ->check(FiniteRange(0, 1));
  app.add_option("--levels", c.whole.levels,
                 "With --autoplay and no --level: levels to play from the splash (default 1)")
      ->check(CLI::Range(1, 1000000));
  app.add_option("--watch-rate", c.whole.watchRate,
                 "With --autoplay and no --level: the share of offered advertisements the bot watches (default 0.5)")
      ->check(FiniteRange(0, 1));
  app.add_option("--window", c.windowSize, "Window size in pixels, WxH (default 540x960)");
  app.add_option("--screenshot", c.window.screenshotPath, "Write a PNG of the window after --seconds, then stop");
  app.add_flag("--stats", c.window.stats, "Print the median and 95th percentile frame time on standard output at exit");
  app.add_flag("--verbose", c.verbose,
               "Print the log's info lines on standard error too (they always go to the log file and the trace)");
  app.add_option("--record", c.record, "Write the window session to FILE as a script that replays it headless");
}

// Whether the window opens; without one the game runs headless, and says why.
bool ChooseWindow(bool headless, const WindowedProgram* windowed) {
  if (headless) return false;
  std::string why;
  if (!windowed)
    std::cerr << "bendshot: this program has no window; running headless.\n";
  else if (!windowed->available(&why))
    std::cerr << "bendshot: no display (" << why << "); running headless for the same game.\n";
  else
    return true;
  return false;
}

// The options that only a window can honour. kExitOk, or kExitUsage.
int CheckWindowOptions(CommandLine& c, const WindowedProgram* windowed) {
  if (!c.windowSize.empty() && !(windowed && windowed->parseSize(c.windowSize, c.window.width, c.window.height))) {
    std::cerr << "bendshot: --window " << engine::EscapeUnprintable(c.windowSize)
              << ": expected WxH, such as 540x960\n";
    return driver::kExitUsage;
  }
  if (!c.window.screenshotPath.empty() && !c.useWindow) {
    std::cerr << "bendshot: --screenshot needs a window, and "
              << (c.headless ? "--headless runs without one" : "there is no display here (see above)") << '\n';
    return driver::kExitUsage;
  }
  if (!c.window.screenshotPath.empty() && c.seconds <= 0 && c.script.empty()) {
    std::cerr << "bendshot: --screenshot needs --seconds S (how long to play before the picture) or a --script\n";
    return driver::kExitUsage;
  }
  if (!c.record.empty() && (!c.useWindow || !c.script.empty())) {
    std::cerr << "bendshot: --record writes down a session played in the window"
              << (c.script.empty() ? " (there is no window here)" : ", not a script") << '\n';
    return driver::kExitUsage;
  }
  return driver::kExitOk;
}

// Reads and parses --script into the options. kExitOk, or kExitUsage.
int ReadScriptOption(CommandLine& c) {
  std::ifstream file;
  if (c.script == "-") {
    c.options.scriptName = "<stdin>";
  } else {
    c.options.scriptName = engine::EscapeUnprintable(c.script);
    std::error_code ec;
    if (std::filesystem::is_directory(c.script, ec)) {
      std::cerr << c.options.scriptName << ":0: is a folder, not a script\n";
      return driver::kExitUsage;
    }
    file.open(c.script, std::ios::binary);
    if (!file) {
      std::cerr << c.options.scriptName << ":0: cannot read the script\n";
      return driver::kExitUsage;
    }
  }
  try {
    c.options.script = driver::ParseScript(driver::ReadScript(c.script == "-" ? std::cin : file));
  } catch (const driver::ScriptError& e) {
    std::cerr << c.options.scriptName << ":" << e.line << ": " << e.what() << '\n';
    return driver::kExitUsage;
  }
  return driver::kExitOk;
}

// A recording says what it started from (its set-up lines): the seed and level of the command
// line may not say otherwise. kExitOk, or kExitUsage.
int ApplyScriptStart(const CLI::App& app, CommandLine& c) {
  bool saves = false;
  for (const driver::Command& command : c.options.script) {
    if (!driver::IsSetup(command.kind)) break;
    const auto conflict = [&](const char* option, long long given) {
      if (app.count(option) == 0 || given == command.count) return false;
      std::cerr << c.options.scriptName << ":" << command.line << ": the script starts from " << option + 2 << " "
                << command.count << ", the command line asks for " << given << '\n';
      return true;
    };
    if (command.kind == driver::CommandKind::Seed && conflict("--seed", static_cast<long long>(c.options.seed)))
      return driver::kExitUsage;
    if (command.kind == driver::CommandKind::StartLevel && conflict("--level", c.level)) return driver::kExitUsage;
    if (command.kind == driver::CommandKind::SaveInt || command.kind == driver::CommandKind::SaveString) saves = true;
  }
  driver::ApplyScriptSetup(c.options);
  if (c.options.level && c.level < 0) c.level = *c.options.level;
  // The script brings its own saves: they replace the store, so never the player's own one.
  if (saves && c.dataDir.empty()) {
    std::cerr << "bendshot: the script brings its own saves; they are kept in memory (give --data-dir to keep them)\n";
    c.options.inMemoryStore = true;
  }
  return driver::kExitOk;
}

// The whole-game bot plays from the splash and prints its own lines.
int RunWholeGameMode(CommandLine& c) {
  // A trace or a time limit would belong to one start of the game, and the run starts it again
  // every tenth level.
  if (!c.trace.empty() || c.seconds >= 0) {
    std::cerr << "bendshot: --trace and --seconds need --level (the whole-game bot prints one line a level)\n";
    return driver::kExitUsage;
  }
  // Without --data-dir the run plays in a fresh folder of its own.
  std::unique_ptr<engine::DataFolderLock> folderLock;
  if (!c.dataDir.empty())
    if (const int code = LockDataFolder(c.dataDir, folderLock); code != driver::kExitOk) return code;
  engine::Log::SetStderrLevel(engine::LogLevel::Warning);
  c.whole.seed = c.options.seed;
  c.whole.fps = c.options.fps;
  c.whole.skill = c.skill;
  if (!c.dataDir.empty()) c.whole.dataDir = c.dataDir;
  c.whole.lines = &std::cout;
  c.whole.errors = &std::cerr;
  try {
    return driver::RunWholeGame(c.whole);
  } catch (const std::exception& e) {
    std::cerr << "bendshot: " << e.what() << '\n';
    return 1;
  }
}

// The driver's options for one game started at the splash or at a level. kExitOk, or kExitUsage.
int SetUpDriver(const CLI::App& app, CommandLine& c) {
  driver::DriverOptions& options = c.options;
  if (c.autoplay) {
    if (c.level < 0) c.level = 0;
    options.autoplaySkill = c.skill;
    options.startAutoplay = [](engine::World& world, float s) { content::StartAutoplay(world, s); };
    // Plain lines unless standard output already carries the trace.
    if (c.trace != "-") options.report = &std::cout;
  } else if (app.count("--skill") > 0) {
    std::cerr << "bendshot: --skill needs --autoplay\n";
    return driver::kExitUsage;
  }
  // A person at a terminal sees what went wrong, not the game's chatter: a first start alone logs
  // a thousand level recipes. Every line still goes to the log file and the trace.
  engine::Log::SetStderrLevel(c.verbose ? engine::LogLevel::Info : engine::LogLevel::Warning);
  if (!c.dataDir.empty()) options.dataDir = c.dataDir;
  if (!c.trace.empty()) options.tracePath = c.trace;
  if (c.seconds >= 0) options.seconds = c.seconds;
  if (c.level >= 0) options.level = c.level;
  options.startLevel = content::PlayLevel;
  options.registerScenes = content::RegisterScenes;
  options.createApplication = [](engine::World& world) { content::CreateApplicationObjects(world); };
  return driver::kExitOk;
}

// The script shown in the window, on the headless clock: the same frames as headless, drawn.
int RunScriptInWindow(CommandLine& c, const WindowedProgram& windowed) {
  std::function<bool()> drawnFrame;
  c.options.frame = [&drawnFrame](engine::World&) { return drawnFrame(); };
  driver::HeadlessDriver game(std::move(c.options));
  return game.Finish(windowed.drive(game.world(), c.window, [&](const std::function<bool()>& frame) {
    drawnFrame = frame;
    return game.Run();
  }));
}

// The game's content, read while a window's loading bar fills rather than in the frame that opens
// the menu. A failed read is kept and thrown again where the menu asks for it, which reports it.
void ReadContentAhead() {
  try {
    content::GameContent::Shared();
  } catch (const std::exception&) {
  }
}

// A person plays in the window, on the real clock.
int RunInWindow(CommandLine& c, const WindowedProgram& windowed) {
  c.window.seconds = c.seconds > 0 ? c.seconds : 0;
  c.options.realClock = true;
  c.options.seconds.reset();  // the window's own timer ends a timed run
  if (!c.record.empty()) c.options.recordPath = c.record;
  driver::HeadlessDriver game(std::move(c.options));
  if (driver::Recorder* recorder = game.recorder())
    c.window.onAction = [recorder](const engine::PlayerAction& a) { recorder->Action(a); };
  if (const int code = game.Prepare(); code != driver::kExitOk) return code;
  return game.Finish(windowed.run(game.world(), c.window));
}

int RunHeadless(CommandLine& c) {
  driver::HeadlessDriver game(std::move(c.options));
  return game.Run();
}

// One game through the driver, in the window or headless.
int RunDriver(CommandLine& c, const WindowedProgram* windowed) {
  try {
    if (c.useWindow && !c.options.script.empty() && windowed->drive) return RunScriptInWindow(c, *windowed);
    if (c.useWindow) return RunInWindow(c, *windowed);
    return RunHeadless(c);
  } catch (const driver::UsageError& e) {
    std::cerr << "bendshot: " << e.what() << '\n';
    return driver::kExitUsage;
  } catch (const std::exception& e) {
    std::cerr << "bendshot: " << e.what() << '\n';
    return 1;
  }
}

}  // namespace

int BendshotMain(int argc, const char* const* argv, const WindowedProgram* windowed) {
  // The standard error chosen below lasts for this run only.
  struct StderrLevelReset {
    ~StderrLevelReset() { engine::Log::SetStderrLevel(engine::LogLevel::Info); }
  } stderrLevelReset;
  CLI::App app{"Bendshot: bend the ball into the goal and race the opponent through the stages."};
  CommandLine c;
  c.window.soundEffectsOn = [] { return SoundManger::instance && SoundManger::instance->soundOn; };
  DeclareOptions(app, c);
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::cerr << "bendshot: " << e.what() << "\n(run bendshot --help for the options)\n";
    return driver::kExitUsage;
  }

  c.useWindow = ChooseWindow(c.headless, windowed);
  if (c.useWindow) c.window.warmUp = ReadContentAhead;
  if (const int code = CheckWindowOptions(c, windowed); code != driver::kExitOk) return code;
  if (!c.script.empty()) {
    if (const int code = ReadScriptOption(c); code != driver::kExitOk) return code;
    if (const int code = ApplyScriptStart(app, c); code != driver::kExitOk) return code;
  }
  // Asked for the window and fell back: nobody can play, so the bot plays one level and says
  // what happens in plain lines. A script keeps its say, with the trace on standard output.
  const bool fellBack = !c.headless && !c.useWindow;
  if (fellBack && c.script.empty()) {
    c.autoplay = true;
  } else if (fellBack) {
    if (c.trace.empty()) c.trace = "-";
    if (c.seconds < 0) c.seconds = 30;
  }
  const bool wholeGame = c.autoplay && !c.useWindow && c.level < 0 && c.script.empty();
  if (!wholeGame && (app.count("--levels") > 0 || app.count("--watch-rate") > 0)) {
    std::cerr << "bendshot: --levels and --watch-rate need --autoplay without --level or --script\n";
    return driver::kExitUsage;
  }
  if (wholeGame) return RunWholeGameMode(c);
  if (const int code = SetUpDriver(app, c); code != driver::kExitOk) return code;
  std::unique_ptr<engine::DataFolderLock> folderLock;
  if (!c.options.inMemoryStore)
    if (const int code = LockDataFolder(c.dataDir, folderLock); code != driver::kExitOk) return code;
  return RunDriver(c, windowed);
}
