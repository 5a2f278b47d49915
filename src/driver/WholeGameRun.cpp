/*
 * Runs the game level after level under the bot, writes a line per finished level and ends with a
 * summary and an exit code. RunWholeGame builds a WholeGameRun, whose constructor hooks the level
 * events and starts the game, then alternates PlayLevel with an occasional Restart on the same
 * data folder. The event handlers move the shared State to Playing and Ended, and PlayLevel's
 * frame loop watches that phase until the menu is back. Failures travel as text, empty meaning
 * none, and the first one stops the run.
 */
#include "driver/WholeGameRun.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <memory>
#include <ostream>
#include <sstream>

#include "driver/GameInvariants.h"
#include "driver/HeadlessDriver.h"
#include "driver/WholeGameBot.h"
#include "driver/WholeGamePolicy.h"
#include "app/GameManager.h"
#include "app/MinePlayer.h"
#include "content/ApplicationObjects.h"
#include "content/AssetError.h"
#include "content/AutoplayBot.h"
#include "content/GameContent.h"
#include "content/Scenes.h"
#include "core/MetaData.h"
#include "level/LevelEvents.h"
#include "menu/MainMenuManger.h"
#include "system/PrefsStore.h"
#include "system/TempFolder.h"
#include "engine/World.h"

namespace driver {

namespace {

using Keys = MetaData::Strings::Keys;
using StoreContents = std::map<std::string, engine::PrefsStore::Value>;

// Game seconds without a level starting, ending or reaching the menu: the run is stuck.
constexpr double kStuckSeconds = 900;

// The k-th start of the game in one run: a later start is a new process, with draws of its own.
std::uint64_t StartSeed(std::uint64_t seed, int start) {
  // Start 0 keeps the seed itself. The multiplier is odd and the product wraps in 64 bits, so two
  // different starts of a run cannot share a seed.
  return start == 0 ? seed : seed ^ (0xd1b54a32d192ed03ULL * static_cast<std::uint64_t>(start));
}

DriverOptions GameOptions(const WholeGameOptions& o, const std::filesystem::path& dataDir, int start) {
  DriverOptions d;
  d.seed = StartSeed(o.seed, start);
  d.dataDir = dataDir;
  d.fps = o.fps;
  d.registerScenes = content::RegisterScenes;
  d.createApplication = [](engine::World& world) { content::CreateApplicationObjects(world); };
  d.autoplaySkill = o.skill;
  d.startAutoplay = [](engine::World& world, float skill) { content::StartAutoplay(world, skill); };
  return d;
}

// A data folder of the run's own when none was given.
class RunFolder {
 public:
  // The temporary folder is made inside path_'s initializer, so made_ must already be constructed
  // by then. With a given folder made_ stays empty.
  explicit RunFolder(const std::optional<std::filesystem::path>& given)
      : path_(given ? *given : made_.emplace("bendshot-bot").Path()) {}
  const std::filesystem::path& path() const { return path_; }

 private:
  std::optional<engine::TempFolder> made_;  // before path_, which may be taken from it
  std::filesystem::path path_;
};

// The quotes keep types apart in a message: the number 5 prints as 5, the string as "5".
std::string Show(const engine::PrefsStore::Value& v) {
  if (const int* i = std::get_if<int>(&v)) return std::to_string(*i);
  return "\"" + std::get<std::string>(v) + "\"";
}

// The first difference between the store as the game left it and as it reopened.
std::string CompareStores(const StoreContents& left, const StoreContents& reopened) {
  // This pass finds lost and changed keys, the second one keys that are new. Both walk in key
  // order, so the same difference gives the same message.
  for (const auto& [key, value] : left) {
    const auto it = reopened.find(key);
    if (it == reopened.end()) return "the store reopened without " + key + " (it was " + Show(value) + ")";
    if (it->second != value)
      return "the store reopened with " + key + " = " + Show(it->second) + ", left as " + Show(value);
  }
  for (const auto& [key, value] : reopened)
    if (!left.contains(key))
      return "the store reopened with " + key + " = " + Show(value) + ", which was not left there";
  return {};
}

// Counts the '1' flags in a shelf's stored string: "1011" gives 3.
int ShelfItems(std::string_view key) {
  const std::string owned = engine::PrefsStore::Current().GetString(std::string(key));
  return static_cast<int>(std::count(owned.begin(), owned.end(), '1'));
}

std::string Join(const std::vector<std::string>& parts) {
  std::string s;
  for (const auto& p : parts) s += (s.empty() ? "" : "; ") + p;
  return s.empty() ? "nothing" : s;
}

}  // namespace

std::string SummaryLine(const WholeGameSummary& s) {
  return fmt::format("summary: levels {} wins {} losses {} skips {} gold {} items {} starts {} seconds {:.1f}",
                     s.levels, s.wins, s.losses, s.skips, s.gold, s.items, s.starts, s.gameSeconds);
}

// Reads back what SummaryLine writes, names and order included, so the two must change together.
// The seconds come back rounded to a tenth, and the failure text and damage flag are not in the
// line.
std::optional<WholeGameSummary> ParseSummaryLine(const std::string& line) {
  std::istringstream in(line);
  std::string word;
  if (!(in >> word) || word != "summary:") return std::nullopt;
  WholeGameSummary s;
  const std::pair<const char*, int*> fields[] = {{"levels", &s.levels}, {"wins", &s.wins}, {"losses", &s.losses},
                                                 {"skips", &s.skips},   {"gold", &s.gold}, {"items", &s.items},
                                                 {"starts", &s.starts}};
  for (const auto& [name, value] : fields)
    if (!(in >> word) || word != name || !(in >> *value)) return std::nullopt;
  if (!(in >> word) || word != "seconds" || !(in >> s.gameSeconds)) return std::nullopt;
  return s;
}

struct WholeGameRun::State {
  explicit State(const WholeGameOptions& o) : folder(o.dataDir), policy(o.seed, o.watchRate) {}
  RunFolder folder;
  int designed = 0;
  // The bot keeps a reference to the policy, so the policy is declared first and outlives it.
  // Neither it nor the invariants are rebuilt by Restart, so the choices go on along one stream.
  WholeGamePolicy policy;
  GameInvariants invariants;
  std::unique_ptr<WholeGameBot> bot;
  double earlierSeconds = 0;  // game time of the starts before this one

  // What the level in play did, from the level's own events.
  enum class Phase { Menu, Playing, Ended } phase = Phase::Menu;
  // Counted from 0; messages and level lines add 1.
  int levelBefore = 0;
  bool won = false;
  double startedAt = 0, levelSeconds = 0;
  double lastProgress = 0;
  engine::CallbackToken started, ended;
};

WholeGameRun::WholeGameRun(const WholeGameOptions& o) : state_(std::make_unique<State>(o)), options_(o) {
  State& st = *state_;
  st.designed = static_cast<int>(content::GameContent::Shared().levels.LevelsContainer.size());
  // Goes through game_ at the time of the call, so after Restart the same handlers read the new
  // game's clock.
  const auto now = [this] { return game_->world().time().time; };
  st.started = LevelEvents::OnStarted().Add([this, now](const LevelEvents::Started&) {
    State& s = *state_;
    s.phase = State::Phase::Playing;
    // Read as the level starts, so the record names the level that was played even if the stored
    // number has moved on by the time the menu is back.
    s.levelBefore = engine::PrefsStore::Current().GetInt(std::string(Keys::CurrentLevel), 0);
    s.startedAt = s.lastProgress = now();
  });
  st.ended = LevelEvents::OnEnded().Add([this, now](const LevelEvents::Ended& e) {
    State& s = *state_;
    s.phase = State::Phase::Ended;
    s.won = e.win;
    s.levelSeconds = now() - s.startedAt;
    s.lastProgress = now();
  });
  game_ = std::make_unique<HeadlessDriver>(GameOptions(o, st.folder.path(), 0));
  summary_.starts = 1;
  // RunWholeGame catches this and reports it as a failed run with no levels.
  if (game_->Prepare() != kExitOk) throw std::runtime_error("the game did not start");
  st.bot = std::make_unique<WholeGameBot>(*game_, st.policy);
}

WholeGameRun::~WholeGameRun() {
  // The game quits before the folder it saves into goes.
  state_->bot.reset();
  game_.reset();
  // The events are reached through static functions and outlive this object, while the handlers
  // hold its pointer.
  LevelEvents::OnStarted().Remove(state_->started);
  LevelEvents::OnEnded().Remove(state_->ended);
}

double WholeGameRun::GameSeconds() const { return state_->earlierSeconds + (game_ ? game_->world().time().time : 0); }

std::string WholeGameRun::PlayLevel(LevelRecord& r) {
  State& st = *state_;
  WholeGameBot& bot = *st.bot;
  const auto now = [this] { return game_->world().time().time; };
  for (;;) {
    bot.Act();
    game_->world().Frame();
    // Looked at after each frame and before the stuck check, so damage that halts the game is not
    // reported as a lack of progress.
    if (const std::string& damaged = game_->world().dataDamaged(); !damaged.empty()) {
      summary_.dataDamaged = true;
      return "the game's data is damaged: " + damaged;
    }
    if (now() - st.lastProgress > kStuckSeconds)
      return fmt::format("no progress for {:.0f} s of game time at run level {} ({})", kStuckSeconds,
                         summary_.levels + 1, bot.DescribeScreen());
    const MainMenuManger* menu = MainMenuManger::instance;
    // The end of the level is not enough: the bot still answers offers and equips prizes on the
    // way to the menu, and the record below should include them.
    if (st.phase == State::Phase::Ended && menu && menu->started()) break;
  }

  // Back in the menu after a level: its record, then the invariants.
  st.phase = State::Phase::Menu;
  st.lastProgress = now();
  const bool skipped = !st.won && bot.levelSkipWatched();
  r = {};
  r.level = st.levelBefore;
  // With 100 designed levels, numbers 0 to 99 are designed and 100 is the first generated one.
  r.generated = st.levelBefore >= st.designed;
  r.result = st.won ? "win" : skipped ? "skip" : "loss";
  r.seconds = st.levelSeconds;
  const MinePlayer* player = GameManager::Player.get();
  r.gold = player ? player->Gold : 0;
  r.profileItems = player ? static_cast<int>(player->Items.size()) : 0;
  r.shopItems = ShelfItems(Keys::OwnedSkins) + ShelfItems(Keys::OwnedBalls);
  r.balloons = engine::PrefsStore::Current().GetInt(std::string(Keys::CountBalloon), 0);
  r.choices = bot.TakeChoices();
  r.got = bot.TakeGot();
  // Called on reaching the menu, not at the level's start, so the visit that begins now belongs to
  // the next level. The skip flag and the choices are read above, before this starts them afresh.
  bot.LevelStarted();

  ++summary_.levels;
  // The conditional picks one counter to raise, so wins, losses and skips add up to levels.
  ++(st.won ? summary_.wins : skipped ? summary_.skips : summary_.losses);
  summary_.gold = r.gold;
  summary_.items = r.profileItems + r.shopItems;
  summary_.gameSeconds = GameSeconds();
  if (const std::string fault = bot.TakeFault(); !fault.empty())
    return fmt::format("around level {} (run level {}): {}", st.levelBefore + 1, summary_.levels, fault);
  // A skipped level is passed on as cleared, the same as a win. By now the level is counted, so
  // its line is still printed before the failure ends the run.
  if (const std::string broken = st.invariants.Check({st.levelBefore, st.won || skipped}); !broken.empty())
    return fmt::format("after level {} (run level {}): {}", st.levelBefore + 1, summary_.levels, broken);
  return {};
}

std::string WholeGameRun::Restart() {
  State& st = *state_;
  // As a new process would do it: the game quits, then a new one opens the same data folder.
  // The store must hold exactly what the game had when it was gone, with what it wrote on the
  // way out.
  StoreContents left = engine::PrefsStore::Current().Contents();
  // Keeps the copy in step with writes made while quitting: if gold goes from 100 to 120 on the
  // way out, the reopened store must say 120.
  engine::PrefsStore::Current().Changes().Add([&left](const engine::PrefsChange& c) {
    if (c.op == "delete_all")
      left.clear();
    else if (c.op == "delete")
      left.erase(c.key);
    else if (c.value)
      left[c.key] = *c.value;
  });
  // Taken before the old clock goes: after 600 s in the first game and 50 s in the second,
  // GameSeconds gives 650.
  st.earlierSeconds += game_->world().time().time;
  // A separate step, because the assignment below would build the new game before destroying the
  // old one, with both on the same folder.
  game_.reset();  // the old store and its listeners go with it
  // starts is still the old count here, which is the zero-based index of the new start: 1 for the
  // first restart.
  game_ = std::make_unique<HeadlessDriver>(GameOptions(options_, st.folder.path(), summary_.starts));
  ++summary_.starts;
  // Compared before Prepare, so nothing written during preparation can pass for a difference.
  if (const std::string diff = CompareStores(left, engine::PrefsStore::Current().Contents()); !diff.empty())
    return fmt::format("after the restart at run level {}: {}", summary_.levels, diff);
  if (game_->Prepare() != kExitOk) return "the game did not start again";
  st.bot->Attach(*game_);
  // The new game's clock starts over. Keeping an old mark of 5000 s would hold off the stuck check
  // until 5900 s.
  st.lastProgress = 0;
  return {};
}

std::string LevelLine(int number, const LevelRecord& r) {
  return fmt::format(
      "{:4}  level {:4}{}  {:<4}  {:6.1f} s  gold {:6}  items {:2} ({} + shop {})  balloons {}  got: {}  chose: {}",
      number, r.level + 1, r.generated ? " (generated)" : "            ", r.result, r.seconds, r.gold,
      r.profileItems + r.shopItems, r.profileItems, r.shopItems, r.balloons, Join(r.got), Join(r.choices));
}

int RunWholeGame(const WholeGameOptions& o, WholeGameSummary* out) {
  std::unique_ptr<WholeGameRun> run;
  WholeGameSummary summary;
  // Every way out goes through here. The summary is copied while the run exists, and the damage
  // flag is read from the world again for damage that PlayLevel's own check did not see, such as
  // during a restart.
  const auto finish = [&](const std::string& failure) {
    if (run) summary = run->summary();
    if (run && !run->game().world().dataDamaged().empty()) summary.dataDamaged = true;
    run.reset();  // the game quits before the summary is final
    summary.failure = failure;
    if (!failure.empty() && o.errors) *o.errors << "bendshot: " << failure << '\n';
    if (o.lines) *o.lines << SummaryLine(summary) << '\n';
    if (out) *out = summary;
    return failure.empty() ? 0 : summary.dataDamaged ? kExitDataDamaged : 1;
  };
  try {
    run = std::make_unique<WholeGameRun>(o);
  } catch (const content::AssetError& e) {
    summary.dataDamaged = true;
    return finish(std::string("the game's data is damaged: ") + e.what());
  } catch (const std::exception& e) {
    return finish(e.what());
  }
  for (int n = 1; n <= o.levels; ++n) {
    LevelRecord record;
    const std::string failure = run->PlayLevel(record);
    // PlayLevel raises levels once the record is filled; a run that got stuck or hit damaged data
    // mid-level has no line to print.
    if (o.lines && run->summary().levels == n) *o.lines << LevelLine(n, record) << '\n' << std::flush;
    if (!failure.empty()) return finish(failure);
    // No restart follows the last level: with 10 levels and a restart every 5, there is one, after
    // level 5.
    if (o.restartEvery > 0 && n % o.restartEvery == 0 && n < o.levels)
      if (const std::string problem = run->Restart(); !problem.empty()) return finish(problem);
  }
  return finish({});
}

}  // namespace driver
