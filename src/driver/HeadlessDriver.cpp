#include "driver/HeadlessDriver.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <utility>

#include "driver/Recorder.h"
#include "level/LevelEvents.h"
#include "system/Application.h"
#include "engine/Button.h"
#include "system/DataDir.h"
#include "engine/GameObject.h"
#include "engine/InputField.h"
#include "system/Log.h"
#include "system/PrefsStore.h"
#include "engine/Random.h"
#include "kits/ServiceKits.h"
#include "system/Settings.h"
#include "system/TextEscape.h"
#include "engine/World.h"
#include "services/VandrelAnalyticsHelper.h"

namespace driver {

using engine::Log;

namespace {

// The entries since the last `until` of their kind. A run that never waits on them keeps the
// newer half once there are many, so a long run stays bounded.
void Remember(std::vector<std::string>& recent, const std::string& entry) {
  if (recent.size() >= 4096) recent.erase(recent.begin(), recent.begin() + 2048);
  recent.push_back(entry);
}

}  // namespace

void ApplyScriptSetup(DriverOptions& options) {
  for (const Command& c : options.script) {
    if (!IsSetup(c.kind)) break;
    if (c.kind == CommandKind::Seed) options.seed = static_cast<std::uint64_t>(c.count);
    if (c.kind == CommandKind::StartLevel) options.level = static_cast<int>(c.count);
  }
}

HeadlessDriver::HeadlessDriver(DriverOptions options) : options_(std::move(options)) {
  // A step that throws (a scene registration, a store that cannot open) must not leave the
  // listeners already added pointing at a driver that never was.
  try {
    SetUp();
  } catch (...) {
    TearDown();
    throw;
  }
}

void HeadlessDriver::SetUp() {
  ApplyScriptSetup(options_);
  OpenTraceStream();
  world_ = std::make_unique<engine::World>(MakeClock());
  if (engine::Settings::GlobalFailed()) world_->ReportDataDamaged("the settings file cannot be read (see above)");
  // Game time on the fixed clock runs far ahead of the wall clock; while requests are out, a
  // frame waits up to its own length for the network, so an answer comes within the seconds
  // of game time it really took.
  if (!options_.realClock) world_->SetNetworkWait(1.0 / options_.fps);
  trace_ = std::make_unique<Trace>(traceStream_, *world_);
  trace_->FollowLog();
  logToken_ = Log::Listeners().Add([this](const engine::LogLine& line) { Remember(recentLog_, line.text); });

  engine::Random::Global().Seed(options_.seed);
  const std::filesystem::path dataDir = OpenStore();
  trace_->FollowStore(*store_);
  kits_ = std::make_unique<engine::ServiceKits>(store_->IsPersistent() ? dataDir : std::filesystem::path());
  engine::ServiceKits::SetCurrent(kits_.get());
  trace_->FollowKits(*kits_);
  // Both services get every event, so one of them is enough to wait on.
  kits_->appAnalytics().Events().Add([this](const engine::AnalyticsEvent& e) { Remember(recentEvents_, e.name); });
  ApplySetupSaves();
  if (recorder_) recorder_->Start(options_.seed, options_.level, *store_, kits_->pushKit().RememberedAnswer());
  kits_->adKit().SetConfig(engine::AdKit::ConfigFromSettings(engine::Settings::Global()));
  kits_->adKit().SeedRandom(options_.seed);
  world_->betweenFrames().Add([this] { kits_->Pump(*world_); });
  trace_->FollowGame();
  FollowLevel();

  if (options_.registerScenes) options_.registerScenes(*world_);
}

void HeadlessDriver::OpenTraceStream() {
  if (!options_.tracePath) return;
  if (*options_.tracePath == "-") {
    traceStream_ = &std::cout;
    return;
  }
  std::error_code ec;
  if (std::filesystem::is_directory(*options_.tracePath, ec))
    throw UsageError("--trace " + engine::EscapeUnprintable(options_.tracePath->string()) +
                     ": is a folder, not a file");
  traceFile_.open(*options_.tracePath, std::ios::binary | std::ios::trunc);
  if (!traceFile_) {
    const int err = errno;
    throw UsageError("--trace " + engine::EscapeUnprintable(options_.tracePath->string()) +
                     ": cannot write the trace file: " + std::strerror(err));
  }
  traceStream_ = &traceFile_;
}

std::unique_ptr<engine::Clock> HeadlessDriver::MakeClock() {
  if (!options_.realClock) {
    auto fixed = std::make_unique<engine::FixedClock>(1.0 / options_.fps);
    fixedClock_ = fixed.get();
    return fixed;
  }
  std::unique_ptr<engine::Clock> clock = std::make_unique<engine::RealClock>();
  if (!options_.recordPath) return clock;
  recorder_ = std::make_unique<Recorder>(*options_.recordPath);
  return std::make_unique<RecordingClock>(std::move(clock), *recorder_);
}

std::filesystem::path HeadlessDriver::OpenStore() {
  std::filesystem::path dataDir = engine::DataDir::Resolve(options_.dataDir);
  if (options_.inMemoryStore) {
    store_ = engine::PrefsStore::OpenInMemory();
  } else {
    // Resolved once, so every file of the run sits in the same real folder. The log opens
    // before the store so that why the store cannot keep progress reaches it too.
    std::string error;
    if (const auto folder = engine::DataDir::CreateResolved(dataDir, error)) {
      dataDir = *folder;
      Log::OpenFile(dataDir / "bendshot.log");
    }
    store_ = engine::PrefsStore::Open(dataDir);  // says itself why a folder it cannot make is no use
  }
  // A run whose progress is not kept writes nothing but its log: no analytics files, no device id.
  engine::Application::SetDataDir(store_->IsPersistent() ? dataDir : std::filesystem::path());
  engine::PrefsStore::SetCurrent(store_.get());
  return dataDir;
}

void HeadlessDriver::ApplySetupSaves() {
  // A recording's start: its saves are the whole store, as they were when it began.
  bool clearedSaves = false;
  for (const Command& c : options_.script) {
    if (!IsSetup(c.kind)) break;
    if ((c.kind == CommandKind::SaveInt || c.kind == CommandKind::SaveString) && !std::exchange(clearedSaves, true))
      store_->DeleteAll();
    if (c.kind == CommandKind::SaveInt) store_->SetInt(c.key, static_cast<int>(c.count));
    if (c.kind == CommandKind::SaveString) store_->SetString(c.key, c.text);
    if (c.kind == CommandKind::SavePush) kits_->pushKit().SetRememberedAnswer(c.count != 0);
  }
}

void HeadlessDriver::FollowLevel() {
  startedToken_ = LevelEvents::OnStarted().Add([this](const LevelEvents::Started& e) {
    outcome_ = {};
    outcome_.level = e.level;
    outcome_.startedAt = world_->time().time;
    stages_ = e.stages;
    Report("level " + std::to_string(e.level + 1) + " (--level " + std::to_string(e.level) +
           "): " + std::to_string(e.stages) + " stages" + (e.level == 0 ? ", no opponent" : ", against the opponent"));
  });
  goalToken_ = LevelEvents::OnGoal().Add([this](const LevelEvents::Goal& e) {
    ++(e.side == LevelEvents::Side::Player ? outcome_.playerGoals : outcome_.aiGoals);
    Report(std::string(e.side == LevelEvents::Side::Player ? "player" : "opponent") + " scores stage " +
           std::to_string(e.stage + 1) + " of " + std::to_string(stages_));
  });
  endedToken_ = LevelEvents::OnEnded().Add([this](const LevelEvents::Ended& e) {
    outcome_.ended = true;
    outcome_.playerWon = e.win;
    outcome_.endedAt = world_->time().time;
    char took[32];
    std::snprintf(took, sizeof took, "%.1f", outcome_.endedAt - outcome_.startedAt);
    Report(std::string(e.win ? "the player wins" : "the opponent wins") + " level " + std::to_string(e.level + 1) +
           " in " + took + " s of game time");
  });
}

HeadlessDriver::~HeadlessDriver() {
  // The application quits: the analytics bridge says so before anything is taken down.
  if (VandrelAnalyticsHelper::instance)
    world_->Guarded("quit", [] { VandrelAnalyticsHelper::instance->OnApplicationQuit(); });
  TearDown();
}

void HeadlessDriver::TearDown() {
  // The world's end still runs OnDestroy hooks, which may log and write the store.
  world_.reset();
  LevelEvents::OnStarted().Remove(startedToken_);
  LevelEvents::OnGoal().Remove(goalToken_);
  LevelEvents::OnEnded().Remove(endedToken_);
  Log::Listeners().Remove(logToken_);
  trace_.reset();  // while the store and the kits it follows are still there
  engine::ServiceKits::SetCurrent(nullptr);
  engine::PrefsStore::SetCurrent(nullptr);
  Log::CloseFile();
}

void HeadlessDriver::Report(const std::string& line) {
  if (!options_.report) return;
  char at[32];
  std::snprintf(at, sizeof at, "%7.2f s  ", world_->time().time);
  *options_.report << at << line << '\n' << std::flush;
}

long long HeadlessDriver::FramesFor(double seconds) const {
  return static_cast<long long>(std::llround(seconds * options_.fps));
}

bool HeadlessDriver::RunOver() const {
  // The game asking to quit ends the run as the clock running out does.
  return world_->quitRequested() || (options_.seconds && world_->time().frameCount >= FramesFor(*options_.seconds));
}

bool HeadlessDriver::RunFrame() {
  if (options_.frame) return options_.frame(*world_);
  world_->Frame();
  return true;
}

HeadlessDriver::Step HeadlessDriver::RunFrames(long long n) {
  for (long long i = 0; i < n; ++i) {
    if (RunOver() || !RunFrame()) return Step::Stop;
  }
  return Step::Continue;
}

HeadlessDriver::Step HeadlessDriver::RunUntil(const std::function<bool()>& done, double limitSeconds,
                                              const Command& c) {
  const long long limit = FramesFor(limitSeconds);
  for (long long i = 0; !done(); ++i) {
    if (i >= limit) return Fail(c, "condition not met within " + std::to_string(limitSeconds) + " s of game time");
    if (RunOver() || !RunFrame()) return Step::Stop;
  }
  return Step::Continue;
}

HeadlessDriver::Step HeadlessDriver::RunUntilSeen(std::vector<std::string>& recent,
                                                  const std::function<bool(const std::string&)>& matches,
                                                  const Command& c) {
  // What came since the last wait of this kind counts, so a line that came during an earlier
  // command is not waited for in vain. The match and everything before it is used up; what came
  // after it (a second line of the same frame) is left for the next wait.
  std::size_t at = 0;
  const auto seen = [&] {
    for (at = 0; at < recent.size(); ++at)
      if (matches(recent[at])) return true;
    return false;
  };
  const Step s = RunUntil(seen, c.number, c);
  if (s == Step::Continue) recent.erase(recent.begin(), recent.begin() + static_cast<std::ptrdiff_t>(at + 1));
  return s;
}

HeadlessDriver::Step HeadlessDriver::Fail(const Command& c, const std::string& raw) {
  // The message may quote the script (a button name), so it is escaped like a parse error.
  const std::string message = engine::EscapeUnprintable(raw);
  const std::string where = engine::EscapeUnprintable(options_.scriptName) + ":" + std::to_string(c.line);
  trace_->Write("error", {{"line", c.line}, {"text", message}});
  std::cerr << where << ": " << message << '\n';
  return Step::Fail;
}

HeadlessDriver::Step HeadlessDriver::Execute(const Command& c) {
  engine::Input& input = world_->input();
  const auto at = [](const Command& cmd) {
    return engine::Vector2{static_cast<float>(cmd.x), static_cast<float>(cmd.y)};
  };
  switch (c.kind) {
    case CommandKind::Wait:
      return RunFrames(FramesFor(c.number));
    case CommandKind::Frames:
      return RunFrames(c.count);
    case CommandKind::TouchDown:
      input.QueueTouchDown(at(c));
      return Step::Continue;
    case CommandKind::TouchMove:
      input.QueueTouchMove(at(c));
      return Step::Continue;
    case CommandKind::TouchUp:
      input.QueueTouchUp();
      return Step::Continue;
    case CommandKind::TouchCancel:
      input.QueueTouchCancel();
      return Step::Continue;
    case CommandKind::Drag: {
      const engine::Vector2 centre{input.Width() / 2.0f, input.Height() / 2.0f};
      const long long moves = std::max<long long>(1, FramesFor(c.number));
      input.QueueTouchDown(centre);
      if (Step s = RunFrames(1); s != Step::Continue) return s;
      for (long long i = 1; i <= moves; ++i) {
        input.QueueTouchMove(
            {centre.x + static_cast<float>(c.x * static_cast<double>(i) / static_cast<double>(moves)), centre.y});
        if (Step s = RunFrames(1); s != Step::Continue) return s;
      }
      input.QueueTouchUp();
      return RunFrames(1);
    }
    case CommandKind::Press:
      if (const std::string problem = Press(c.text); !problem.empty()) return Fail(c, problem);
      return Step::Continue;
    case CommandKind::Type: {
      engine::InputField* field = engine::InputField::Focused();
      if (!field) return Fail(c, "no text field has the focus (press one first)");
      field->Type(c.text);
      trace_->Write("type", {{"name", field->gameObject().name()}, {"text", field->text()}});
      return Step::Continue;
    }
    case CommandKind::Key:
      input.QueueKeyDown(c.text);
      input.QueueKeyUp(c.text);
      return Step::Continue;
    case CommandKind::KeyDown:
      input.QueueKeyDown(c.text);
      return Step::Continue;
    case CommandKind::KeyUp:
      input.QueueKeyUp(c.text);
      return Step::Continue;
    case CommandKind::Step: {
      if (!fixedClock_) return Fail(c, "dt steps the headless clock, and this run has the real one");
      const double normal = fixedClock_->step();
      fixedClock_->SetStep(c.number);
      const Step s = RunFrames(c.count);
      fixedClock_->SetStep(normal);
      return s;
    }
    case CommandKind::Seed:
    case CommandKind::StartLevel:
    case CommandKind::SaveInt:
    case CommandKind::SaveString:
    case CommandKind::SavePush:
      return Step::Continue;  // applied before the start
    case CommandKind::PrefInt:
      store_->SetInt(c.key, static_cast<int>(c.count));
      return Step::Continue;
    case CommandKind::PrefString:
      store_->SetString(c.key, c.text);
      return Step::Continue;
    case CommandKind::PrefDelete:
      store_->DeleteKey(c.key);
      return Step::Continue;
    case CommandKind::PrefClear:
      store_->DeleteAll();
      return Step::Continue;
    case CommandKind::UntilScene:
      return RunUntil([&] { return world_->activeSceneName() == c.text; }, c.number, c);
    case CommandKind::UntilShown:
      return RunUntil([&] { return world_->Find(c.text) != nullptr; }, c.number, c);
    case CommandKind::UntilLog:
      return RunUntilSeen(
          recentLog_, [&](const std::string& t) { return t.find(c.text) != std::string::npos; }, c);
    case CommandKind::UntilEvent:
      return RunUntilSeen(
          recentEvents_, [&](const std::string& name) { return name == c.text; }, c);
    case CommandKind::Screen:
      input.SetScreenSize(static_cast<int>(c.x), static_cast<int>(c.y));
      return Step::Continue;
    case CommandKind::AdFill:
      kits_->adKit().SetFillProbability(c.count ? 1.0 : 0.0);
      return Step::Continue;
    case CommandKind::AdClose: {
      engine::AdKit& kit = kits_->adKit();
      if (!kit.IsShowing()) return Fail(c, "ad close: no advertisement is showing");
      // A player waits for the close button: an interstitial cannot be closed in its first second.
      if (Step s =
              RunUntil([&] { return !kit.IsShowing() || kit.CurrentShowing()->Closable(); }, kDefaultUntilSeconds, c);
          s != Step::Continue)
        return s;
      if (kit.IsShowing()) kit.Close();
      return Step::Continue;
    }
    case CommandKind::AdFinish:
      if (!kits_->adKit().Finish()) return Fail(c, "ad finish: no advertisement is showing");
      return Step::Continue;
    case CommandKind::PushAnswer: {
      engine::PushKit& kit = kits_->pushKit();
      if (!kit.PromptPending() && kit.RememberedAnswer())
        return Fail(c, "push: the permission was already answered (it is asked once per installation)");
      if (Step s = RunUntil([&] { return kit.PromptPending(); }, kDefaultUntilSeconds, c); s != Step::Continue)
        return s;
      kit.Answer(c.count != 0);
      return Step::Continue;
    }
    case CommandKind::Quit:
      return Step::Stop;
  }
  return Step::Continue;
}

std::string HeadlessDriver::Press(const std::string& name) {
  // The shown object of that name, else any (so a hidden button is reported as such).
  engine::GameObject* o = world_->Find(name);
  if (!o) o = world_->FindAny(name);
  // A text field is pressed to give it the keyboard.
  if (auto* field = o ? o->GetComponent<engine::InputField>() : nullptr) {
    if (!field->Focus()) return "text field \"" + name + "\" is not active and interactable";
    trace_->Write("press", {{"name", name}});
    return {};
  }
  engine::Button* button = o ? o->GetComponent<engine::Button>() : nullptr;
  if (!button) return "no button named \"" + name + "\"";
  if (!button->Press()) return "button \"" + name + "\" is not active and interactable";
  trace_->Write("press", {{"name", name}});
  return {};
}

int HeadlessDriver::Prepare() {
  if (options_.createApplication) options_.createApplication(*world_);
  if (options_.level) {
    const std::string problem = options_.startLevel ? options_.startLevel(*world_, *options_.level)
                                                    : std::string("this program cannot start a level");
    if (!problem.empty()) {
      trace_->Write("error", {{"text", problem}});
      std::cerr << "bendshot: --level " << *options_.level << ": " << problem << '\n';
      return world_->dataDamaged().empty() ? kExitLevelFailed : kExitDataDamaged;
    }
  } else if (!options_.firstScene.empty()) {
    world_->LoadScene(options_.firstScene);
  }
  if (options_.autoplaySkill) {
    if (!options_.startAutoplay) {
      std::cerr << "bendshot: --autoplay: this program has no bot\n";
      return kExitUsage;
    }
    options_.startAutoplay(*world_, *options_.autoplaySkill);
  }
  return kExitOk;
}

int HeadlessDriver::RunScript(const std::vector<Command>& script, bool* stopped) {
  for (const Command& c : script) {
    const Step s = Execute(c);
    if (s == Step::Fail) return kExitScriptFailed;
    if (s == Step::Stop || world_->quitRequested()) {
      if (stopped) *stopped = true;
      return kExitOk;
    }
  }
  return kExitOk;
}

int HeadlessDriver::Finish(int code) {
  const std::string& damaged = world_->dataDamaged();
  if (damaged.empty()) return code;
  if (!std::exchange(damageSaid_, true))
    std::cerr << "bendshot: the game's data is damaged: " << engine::EscapeUnprintable(damaged) << '\n';
  return kExitDataDamaged;
}

int HeadlessDriver::Run() {
  if (const int code = Prepare(); code != kExitOk) return code;
  bool stopped = false;
  if (const int code = RunScript(options_.script, &stopped); code != kExitOk || stopped) return Finish(code);
  if (options_.autoplaySkill && options_.script.empty()) {
    // The bot plays until the level is decided; a level that never ends is given up on.
    const long long limit = FramesFor(options_.seconds ? *options_.seconds : kAutoplayLimitSeconds);
    const auto playing = [this] {
      return !outcome_.ended && !world_->quitRequested() && world_->dataDamaged().empty();
    };
    while (playing() && world_->time().frameCount < limit && RunFrame()) {
    }
    if (playing()) {
      char limitText[32];
      std::snprintf(limitText, sizeof limitText, "%.0f", static_cast<double>(limit) / options_.fps);
      Report(std::string("no result after ") + limitText + " s of game time; stopped");
    }
    return Finish(kExitOk);
  }
  if (options_.seconds) RunFrames(FramesFor(*options_.seconds) - world_->time().frameCount);
  return Finish(kExitOk);
}

}  // namespace driver
