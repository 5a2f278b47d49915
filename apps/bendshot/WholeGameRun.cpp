/*
 * Plays the game headless, level after level. One loop lets the bot act, advances the world by a
 * frame and waits until an ended level has led back to the menu, where that level is counted,
 * printed and checked. Level events reach the loop through local variables that the callbacks
 * capture by reference. At a set interval the game object is destroyed and built again on the same
 * data folder, and the saved values on both sides are compared. The totals end in one text line
 * whose writer and parser must agree word for word.
 */
#include "WholeGameRun.h"

#include <fmt/format.h>
#include <stdlib.h>

#include <algorithm>
#include <map>
#include <memory>
#include <ostream>
#include <sstream>
#include <system_error>

#include "GameInvariants.h"
#include "HeadlessDriver.h"
#include "WholeGameBot.h"
#include "WholeGamePolicy.h"
#include "app/GameManager.h"
#include "app/MinePlayer.h"
#include "content/ApplicationObjects.h"
#include "content/AutoplayBot.h"
#include "content/GameContent.h"
#include "content/Scenes.h"
#include "core/MetaData.h"
#include "level/LevelEvents.h"
#include "menu/MainMenuManger.h"
#include "platform/PrefsStore.h"
#include "platform/World.h"

namespace driver {

namespace {

using Keys = MetaData::Strings::Keys;
using StoreContents = std::map<std::string, engine::PrefsStore::Value>;

// Game seconds without a level starting, ending or reaching the menu: the run is stuck.
constexpr double kStuckSeconds = 900;

// The k-th start of the game in one run: a later start is a new process, with draws of its own.
std::uint64_t StartSeed(std::uint64_t seed, int start) {
  // Multiplying by an odd constant modulo 2^64 gives different starts different products, so no
  // two starts of a run share a seed. Start 0 keeps the run's own seed.
  return start == 0 ? seed : seed ^ (0xd1b54a32d192ed03ULL * static_cast<std::uint64_t>(start));
}

// Only the seed depends on `start`. The folder stays the same, which is how a restarted game finds
// the earlier saves.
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
  // A folder passed in leaves `owned_` false, so the destructor keeps the caller's saves.
  explicit RunFolder(const std::optional<std::filesystem::path>& given) {
    if (given) {
      path_ = *given;
      return;
    }
    // mkdtemp replaces the six X in place, so it needs a writable string, and `path_` can be set
    // only after the call.
    std::string pattern = (std::filesystem::temp_directory_path() / "bendshot-bot-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary data folder");
    path_ = pattern;
    owned_ = true;
  }
  ~RunFolder() {
    // The overload with an error code is used because a failed removal must not throw out of a
    // destructor.
    std::error_code ignored;
    if (owned_) std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  bool owned_ = false;
};

// Text gets quotes, so the number 1 and the text "1" can be told apart in a failure message.
std::string Show(const engine::PrefsStore::Value& v) {
  if (const int* i = std::get_if<int>(&v)) return std::to_string(*i);
  return "\"" + std::get<std::string>(v) + "\"";
}

// The first difference between the store as the game left it and as it reopened.
std::string CompareStores(const StoreContents& left, const StoreContents& reopened) {
  // The map is sorted, so the difference reported is the one with the smallest key among those
  // lost or changed.
  for (const auto& [key, value] : left) {
    const auto it = reopened.find(key);
    if (it == reopened.end()) return "the store reopened without " + key + " (it was " + Show(value) + ")";
    if (it->second != value) return "the store reopened with " + key + " = " + Show(it->second) + ", left as " + Show(value);
  }
  // Keys that exist only after reopening are invisible to the first loop and need this second
  // pass.
  for (const auto& [key, value] : reopened)
    if (!left.contains(key)) return "the store reopened with " + key + " = " + Show(value) + ", which was not left there";
  return {};
}

// Counts the '1' characters in the stored text: "1011" gives 3, an empty text 0.
int ShelfItems(std::string_view key) {
  const std::string owned = engine::PrefsStore::Current().GetString(std::string(key));
  return static_cast<int>(std::count(owned.begin(), owned.end(), '1'));
}

// {"a", "b"} becomes "a; b"; an empty list becomes "nothing", so the level line never ends in a
// blank.
std::string Join(const std::vector<std::string>& parts) {
  std::string s;
  for (const auto& p : parts) s += (s.empty() ? "" : "; ") + p;
  return s.empty() ? "nothing" : s;
}

}  // namespace

// The words and their order must match ParseSummaryLine(). Seconds keep one decimal, and the
// failure text is not part of the line.
std::string SummaryLine(const WholeGameSummary& s) {
  return fmt::format("summary: levels {} wins {} losses {} skips {} gold {} items {} starts {} seconds {:.1f}", s.levels,
                     s.wins, s.losses, s.skips, s.gold, s.items, s.starts, s.gameSeconds);
}

// Reads word by word and gives nullopt at the first wrong name or unreadable number. Text after
// the seconds is ignored, and `failure` stays empty even if the line came from a failed run.
std::optional<WholeGameSummary> ParseSummaryLine(const std::string& line) {
  std::istringstream in(line);
  std::string word;
  if (!(in >> word) || word != "summary:") return std::nullopt;
  WholeGameSummary s;
  // Each name is paired with a pointer into `s`, so the loop below fills the result in place.
  const std::pair<const char*, int*> fields[] = {{"levels", &s.levels}, {"wins", &s.wins}, {"losses", &s.losses},
                                                 {"skips", &s.skips},   {"gold", &s.gold}, {"items", &s.items},
                                                 {"starts", &s.starts}};
  for (const auto& [name, value] : fields)
    if (!(in >> word) || word != name || !(in >> *value)) return std::nullopt;
  if (!(in >> word) || word != "seconds" || !(in >> s.gameSeconds)) return std::nullopt;
  return s;
}

int RunWholeGame(const WholeGameOptions& o, WholeGameSummary* out) {
  WholeGameSummary summary;
  std::ostream* lines = o.lines;
  // Prints the totals reached so far and returns 1, so that a caller can leave with `return
  // fail(...)`.
  const auto fail = [&](const std::string& why) {
    summary.failure = why;
    if (o.errors) *o.errors << "bendshot: " << why << '\n';
    if (lines) *lines << SummaryLine(summary) << '\n';
    if (out) *out = summary;
    return 1;
  };

  // Declared before the game and so destroyed after it: on an early return the game is gone before
  // its folder is removed.
  const RunFolder folder(o.dataDir);
  const int designed = static_cast<int>(content::GameContent::Shared().levels.LevelsContainer.size());
  WholeGamePolicy policy(o.seed, o.watchRate);
  GameInvariants invariants;

  // What the level in play did, from the level's own events.
  enum class Phase { Menu, Playing, Ended } phase = Phase::Menu;
  // Counted from 0 and read when the level starts, so the report names the level that was played
  // even if the store moves on. With 20 designed levels, 19 prints as level 20 and 20 as level 21
  // (generated).
  int levelBefore = 0;
  bool won = false;
  double startedAt = 0, levelSeconds = 0;
  double lastProgress = 0;
  std::unique_ptr<HeadlessDriver> game;
  // Captures the pointer by reference, so it follows a restart to the new game's clock. It must
  // not be called while `game` is empty.
  const auto now = [&] { return game->world().time().time; };
  const auto started = LevelEvents::OnStarted().Add([&](const LevelEvents::Started&) {
    phase = Phase::Playing;
    levelBefore = engine::PrefsStore::Current().GetInt(std::string(Keys::CurrentLevel), 0);
    startedAt = lastProgress = now();
  });
  const auto ended = LevelEvents::OnEnded().Add([&](const LevelEvents::Ended& e) {
    phase = Phase::Ended;
    won = e.win;
    levelSeconds = now() - startedAt;
    lastProgress = now();
  });
  // The callbacks refer to locals of this function, so they must be removed on each way out. Being
  // declared after `game`, this guard runs before the game is destroyed.
  struct Unlisten {
    engine::CallbackToken started, ended;
    ~Unlisten() {
      LevelEvents::OnStarted().Remove(started);
      LevelEvents::OnEnded().Remove(ended);
    }
  } unlisten{started, ended};

  game = std::make_unique<HeadlessDriver>(GameOptions(o, folder.path(), 0));
  summary.starts = 1;
  if (const int code = game->Prepare(); code != kExitOk) return fail("the game did not start");
  WholeGameBot bot(*game, policy);

  while (summary.levels < o.levels) {
    bot.Act();
    game->world().Frame();
    // Starts, ends and returns to the menu move the mark. With the last one at 120 s, the run
    // fails once the clock passes 1020 s.
    if (now() - lastProgress > kStuckSeconds)
      return fail(fmt::format("no progress for {:.0f} s of game time at level {} ({})", kStuckSeconds, summary.levels + 1,
                              bot.DescribeScreen()));
    const MainMenuManger* menu = MainMenuManger::instance;
    // The end event alone is not enough: the bot keeps acting until the menu has started. Setting
    // the phase back to Menu below keeps the same level from being counted twice.
    if (phase != Phase::Ended || !menu || !menu->started()) continue;

    // Back in the menu after a level: its line, then the invariants.
    phase = Phase::Menu;
    lastProgress = now();
    // A win takes precedence over a watched skip.
    const bool skipped = !won && bot.levelSkipWatched();
    const char* result = won ? "win" : skipped ? "skip" : "loss";
    ++summary.levels;
    // Exactly one counter goes up, so wins, skips and losses add up to `levels`.
    ++(won ? summary.wins : skipped ? summary.skips : summary.losses);
    const MinePlayer* player = GameManager::Player.get();
    // Gold and items are the latest state, overwritten after each level, not sums over the run.
    summary.gold = player ? player->Gold : 0;
    const int profileItems = player ? static_cast<int>(player->Items.size()) : 0;
    const int shelves = ShelfItems(Keys::OwnedSkins) + ShelfItems(Keys::OwnedBalls);
    summary.items = profileItems + shelves;
    const int balloons = engine::PrefsStore::Current().GetInt(std::string(Keys::CountBalloon), 0);
    if (lines)
      *lines << fmt::format("{:4}  level {:4}{}  {:<4}  {:6.1f} s  gold {:6}  items {:2} ({} + shop {})  balloons {}  chose: {}",
                            summary.levels, levelBefore + 1, levelBefore >= designed ? " (generated)" : "            ",
                            result, levelSeconds, summary.gold, summary.items, profileItems, shelves, balloons,
                            Join(bot.TakeChoices()))
             << '\n'
             << std::flush;
    // Checked after the line is printed, so the output already shows the level that broke a rule.
    // A skipped level counts as passed here.
    if (const std::string broken = invariants.Check({levelBefore, won || skipped}); !broken.empty())
      return fail(fmt::format("after level {} (run level {}): {}", levelBefore + 1, summary.levels, broken));
    bot.LevelStarted();

    // Testing for 0 first also avoids a division by zero. No restart follows the last level: 20
    // levels with an interval of 10 restart once, after level 10.
    if (o.restartEvery > 0 && summary.levels % o.restartEvery == 0 && summary.levels < o.levels) {
      // A restart, as a new process would do it: the game quits, then a new one opens the same
      // data folder. The store must hold exactly what the game had when it was gone, including
      // what it wrote on the way out.
      StoreContents left = engine::PrefsStore::Current().Contents();
      // `left` is only a snapshot, so each later change is replayed into it until the old store is
      // gone.
      engine::PrefsStore::Current().Changes().Add([&left](const engine::PrefsChange& c) {
        if (c.op == "delete_all")
          left.clear();
        else if (c.op == "delete")
          left.erase(c.key);
        else if (c.value)
          left[c.key] = *c.value;
      });
      // Must come before the reset, because the clock belongs to the game being destroyed.
      summary.gameSeconds += now();
      game.reset();  // the old store and its listeners go with it
      // The first game was start 0, so the count before the increment is the next index: 1 for the
      // first restart.
      game = std::make_unique<HeadlessDriver>(GameOptions(o, folder.path(), summary.starts));
      ++summary.starts;
      // Compared before Prepare(), so nothing the new game does there can alter the values.
      if (const std::string diff = CompareStores(left, engine::PrefsStore::Current().Contents()); !diff.empty())
        return fail(fmt::format("after the restart at run level {}: {}", summary.levels, diff));
      if (game->Prepare() != kExitOk) return fail("the game did not start again");
      // Until this call the bot still refers to the destroyed driver, so it must not act earlier.
      bot.Attach(*game);
      // The old mark belongs to the old clock; keeping 5000 would let a stuck new game run to 5900
      // s.
      lastProgress = 0;
    }
  }
  summary.gameSeconds += now();
  game.reset();
  if (lines) *lines << SummaryLine(summary) << '\n';
  if (out) *out = summary;
  return 0;
}

}  // namespace driver
