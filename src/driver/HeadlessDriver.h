#pragma once
// Runs the game without a window: a fixed clock, scripted input and a trace. The windowed
// program and the tests run the very same game through it.

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "driver/Script.h"
#include "driver/Trace.h"
#include "system/CallbackList.h"

namespace engine {
class Clock;
class FixedClock;
class World;
class PrefsStore;
class ServiceKits;
}  // namespace engine

namespace driver {

struct DriverOptions {
  std::uint64_t seed = 1;
  std::optional<std::filesystem::path> dataDir;
  std::string scriptName = "<script>";  // for messages
  std::vector<Command> script;
  std::optional<std::filesystem::path> tracePath;  // "-" is standard output
  std::optional<double> seconds;                   // stop after this much game time
  int fps = 60;
  std::string firstScene = "Entry";
  // Registers the scenes the run can load; the game's own by default.
  std::function<void(engine::World&)> registerScenes;
  // Makes the objects that live for the whole run, before the first scene loads.
  std::function<void(engine::World&)> createApplication;
  // With a level: played at once in place of the first scene. `startLevel` returns an empty
  // string, or why the level cannot start.
  std::optional<int> level;
  std::function<std::string(engine::World&, int level)> startLevel;
  // The window runs the same game on the real clock.
  bool realClock = false;
  // With a skill (0..1): the bot plays the player's side, started by `startAutoplay` once the
  // level is set up, and a run without a script ends with the level (or after `seconds`, else
  // after kAutoplayLimitSeconds of game time).
  std::optional<float> autoplaySkill;
  std::function<void(engine::World&, float skill)> startAutoplay;
  // Plain lines of what happens in the level (start, goals, outcome), for a person to read.
  std::ostream* report = nullptr;
  // Keeps the saves in memory only: for runs whose progress nobody keeps (the difficulty tool).
  bool inMemoryStore = false;
  // The window's session is written to this file as a script that replays it (see Recorder.h).
  std::optional<std::filesystem::path> recordPath;
  // Runs one frame; the world's own Frame by default, a drawn frame in the window. False ends
  // the run (the window was closed).
  std::function<bool(engine::World&)> frame;
};

// The seed and level a script's set-up lines ask for, in place of those of `options`.
void ApplyScriptSetup(DriverOptions& options);

// A level that has not ended after this much game time is given up on.
inline constexpr double kAutoplayLimitSeconds = 600;

// How a level run ended, as the level reported it.
struct LevelOutcome {
  int level = -1;
  bool ended = false;
  bool playerWon = false;
  double startedAt = 0, endedAt = 0;  // game seconds
  int playerGoals = 0, aiGoals = 0;
};

// Exit codes of a run.
inline constexpr int kExitOk = 0;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitScriptFailed = 3;
inline constexpr int kExitLevelFailed = 4;
// Another game is running with the same data folder.
inline constexpr int kExitDataFolderInUse = 5;
// The game's data (an asset, the catalog, the settings file) is damaged, in every mode: the code
// sysexits.h calls EX_DATAERR.
inline constexpr int kExitDataDamaged = 65;

// A run that cannot start as asked (a trace file that cannot be written): the program exits
// with kExitUsage.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class HeadlessDriver {
 public:
  explicit HeadlessDriver(DriverOptions options);
  ~HeadlessDriver();
  HeadlessDriver(const HeadlessDriver&) = delete;
  HeadlessDriver& operator=(const HeadlessDriver&) = delete;

  // Makes the application objects and loads the first scene or the level: kExitOk, or the exit
  // code of a level that cannot start.
  int Prepare();
  // Prepare, then the script.
  int Run();
  // More commands after Prepare (a test that looks at the game between steps): kExitOk, or
  // kExitScriptFailed; `stopped` is set when a `quit` ended them.
  int RunScript(const std::vector<Command>& script, bool* stopped = nullptr);
  // The exit code of a run that ended with `code`: kExitDataDamaged, said once on standard
  // error, when the game found its data damaged, whatever else happened (it is why).
  int Finish(int code);

  // A player's tap on the button named `name`: the shown one of that name, which must be active
  // and interactable. Empty on success, else why it could not be pressed.
  std::string Press(const std::string& name);

  engine::World& world() { return *world_; }
  Trace& trace() { return *trace_; }
  // The recording of this session, when one is written.
  class Recorder* recorder() {
    return recorder_.get();
  }
  const LevelOutcome& outcome() const { return outcome_; }

 private:
  enum class Step { Continue, Stop, Fail };
  Step Execute(const Command& c);
  Step RunFrames(long long n);
  Step RunUntil(const std::function<bool()>& done, double limitSeconds, const Command& c);
  // Runs until an entry of `recent` matches, then drops the entries up to and including it.
  Step RunUntilSeen(std::vector<std::string>& recent, const std::function<bool(const std::string&)>& matches,
                    const Command& c);
  Step Fail(const Command& c, const std::string& message);
  bool RunOver() const;
  long long FramesFor(double seconds) const;

  bool RunFrame();

  // The steps of the constructor, in their order.
  void OpenTraceStream();
  std::unique_ptr<engine::Clock> MakeClock();
  std::filesystem::path OpenStore();  // the data folder, as resolved
  void ApplySetupSaves();
  void FollowLevel();  // the outcome and the plain lines of a level
  void SetUp();        // the constructor's steps
  void TearDown();     // what the destructor undoes, also after a step of SetUp threw

  DriverOptions options_;
  std::unique_ptr<class Recorder> recorder_;
  engine::FixedClock* fixedClock_ = nullptr;  // the headless clock, stepped by `dt`
  std::ofstream traceFile_;
  std::ostream* traceStream_ = nullptr;
  std::unique_ptr<engine::PrefsStore> store_;
  std::unique_ptr<engine::ServiceKits> kits_;  // outlives the world, whose objects use it
  std::unique_ptr<engine::World> world_;
  std::unique_ptr<Trace> trace_;
  engine::CallbackToken logToken_, startedToken_, goalToken_, endedToken_;
  void Report(const std::string& line);
  // Log texts since the last `until log` match (that match and what came before are used up).
  std::vector<std::string> recentLog_;
  LevelOutcome outcome_;
  bool damageSaid_ = false;
  int stages_ = 0;  // of the level under way
  // Analytics event names sent since the last `until event` match, likewise.
  std::vector<std::string> recentEvents_;
};

}  // namespace driver
