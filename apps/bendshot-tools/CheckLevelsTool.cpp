// check-levels: every designed level, stage by stage: the board's data and, from each side's tee
// (the player's and the opponent's), a scoring curve found by the opponent's own search and that
// curve flown by the side's real ball through the board's physics (moving parts at their starting
// places). Exits 1 naming the file of any fault. Each board is simulated once however many
// stages use it, and the loader bounds everything else (levels, stages, flight times, the
// search step), so the check ends on any input.

#include <algorithm>
#include <cstdio>
#include <functional>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "Tool.h"
#include "content/AssetError.h"
#include "content/GameContent.h"
#include "level/AiManger.h"
#include "level/BallManger.h"
#include "level/ShotCurve.h"
#include "engine/Collider.h"
#include "engine/Collision.h"
#include "engine/GameObject.h"
#include "system/Log.h"
#include "engine/PhysicsWorld.h"
#include "system/PrefsStore.h"
#include "system/Resources.h"
#include "engine/Rigidbody.h"
#include "engine/World.h"

namespace {

namespace fs = std::filesystem;
using engine::GameObject;
using engine::Vector3;
using Tags = MetaData::Strings::Tags;

struct Options {
  std::string assets;  // empty: the game's own assets folder
  int level = -1;      // -1: every designed level
};

// Tags the ball's contacts act on: each needs a collider or the ball flies through.
constexpr std::string_view kContactTags[] = {"Goal", "Obstacle", "ObstacleMove", "GoalBoardObstacle"};

// Remembers the first contact of the flown ball that the game would act on.
class FlightProbe : public engine::Component {
 public:
  std::string tag, name;

 protected:
  void OnCollisionEnter(const engine::Collision& c) override {
    if (!tag.empty() || !c.gameObject) return;
    for (std::string_view t : kContactTags)
      if (c.gameObject->CompareTag(t)) {
        tag = t;
        name = c.gameObject->name();
      }
  }
};

struct Checker {
  fs::path dir;
  const content::GameContent& content;
  int problems = 0;

  void Fail(const fs::path& file, const std::string& what) {
    ++problems;
    std::cout << "FAIL " << file.string() << ": " << what << '\n';
  }

  static void Walk(engine::Transform& t, const std::function<void(GameObject&, int depth)>& f, int depth = 0) {
    f(t.gameObject(), depth);
    for (engine::Transform* c : t.children()) Walk(*c, f, depth + 1);
  }

  // The data rules the level relies on that the loader does not see: colliders on whatever the
  // contacts act on, and pick-up spots only where the menu looks for them.
  static std::vector<std::string> BoardDataFaults(GameObject& board) {
    std::vector<std::string> faults;
    Walk(board.transform(), [&](GameObject& o, int depth) {
      for (std::string_view tag : kContactTags)
        if (o.CompareTag(tag) && !o.GetComponent<engine::Collider>())
          faults.push_back("\"" + o.name() + "\" is tagged " + std::string(tag) +
                           " but has no collider; the ball passes through it");
      if (o.CompareTag(Tags::RewardPostionTag) && depth != 1)
        faults.push_back("\"" + o.name() +
                         "\" is tagged RewardPostion but is not a direct child of the board; no pick-up goes there");
    });
    return faults;
  }

  // What one side makes of a stage: the bend its search settles on, and what that curve meets
  // when its own ball flies it.
  struct SideResult {
    bool found = false;
    float bend = 0;
    std::string flown = "not flown";
    bool ok() const { return found && flown == "goal"; }
    std::string Bend() const {
      char text[16];
      std::snprintf(text, sizeof text, "%+.2f", bend);
      return found ? text : "none";
    }
  };

  // The opponent's own search (thin rays, no planned miss) from `start`, then the curve flown
  // as the game flies it: the side's real ball placed along the curve a frame at a time, t a
  // little past 1, through the board's physics with moving parts at their starting places. The
  // ball's contacts are those of its sphere swept along the curve, so a curve whose rays slip
  // past a pillar but whose ball does not is caught here. A fresh world each time: neither
  // side's ball stands in the other's way.
  SideResult FlySide(const std::string& boardName, std::string_view startTag, const engine::Template* ballTemplate) {
    engine::PhysicsWorld physics;  // made first so every collider of the board finds it
    engine::World world;
    GameObject* board =
        world.Instantiate(content.boards.at(boardName), Vector3::Zero(), engine::Quaternion::Identity());
    Vector3 start, aim;
    for (engine::Transform* m : board->transform().GetChild(0)->children()) {
      if (m->gameObject().CompareTag(startTag)) start = m->position();
      if (m->gameObject().CompareTag(Tags::GoalPostionTag)) aim = m->position();
    }

    GameObject* searcher = world.CreateObject("Searcher");
    auto* ai = searcher->AddComponent<AiManger>();
    const auto& v = content.scene;
    ai->shotTime = v.aiShotTime;
    ai->MidPointsMaxDistance = v.aiMidPointsMaxDistance;
    ai->LastPointsMaxDistance = v.aiLastPointsMaxDistance;
    ai->Sens = v.aiSens;
    ai->LoopRoadAddition = v.LoopRoadAddition;
    engine::Handle<GameObject>* points[4] = {&ai->point1, &ai->point2, &ai->point3, &ai->point4};
    for (int k = 0; k < 4; ++k)
      *points[k] = world.CreateObject("Point" + std::to_string(k + 1), &searcher->transform());
    ai->setStartPostions(start, aim);
    ai->MakeMistakeThisShot = false;
    ai->foundPath = false;
    ai->GetInput();
    ai->MovePoints(ai->AiInput);
    SideResult r;
    r.found = ai->foundPath;
    r.bend = ai->AiInput;
    const Vector3 p1 = ai->point1->transform().position(), p2 = ai->point2->transform().position(),
                  p3 = ai->point3->transform().position(), p4 = ai->point4->transform().position();
    if (!ballTemplate) return r;

    GameObject* ball = world.Instantiate(*ballTemplate, start, engine::Quaternion::Identity());
    if (auto* manager = ball->GetComponent<BallManger>()) manager->SetEnabled(false);
    auto* probe = ball->AddComponent<FlightProbe>();
    const float dt = 1.0f / 60;
    float t = 0;
    for (float timer = 0; probe->tag.empty() && t <= 1;) {
      timer += dt;
      t = timer / ai->shotTime;
      ball->transform().SetPosition(ShotCurve::Point(p1, p2, p3, p4, t));
      physics.FixedStep(dt);
    }
    r.flown = probe->tag.empty() ? "misses" : probe->tag == "Goal" ? "goal" : "hits " + probe->name;
    return r;
  }

  // What a board gives wherever it is played: a board stands at the same place of its own
  // world whatever the level, so it is built and flown once.
  struct BoardResult {
    std::vector<std::string> dataFaults;
    bool endsWithSpot = false;  // its last child is a pick-up spot, where the level's key can go
    SideResult player, opponent;
  };
  std::map<std::string, BoardResult, std::less<>> boardResults{};

  const BoardResult& CheckBoard(const std::string& boardName) {
    if (const auto found = boardResults.find(boardName); found != boardResults.end()) return found->second;
    BoardResult r;
    {
      engine::PhysicsWorld physics;
      engine::World world;
      GameObject* board =
          world.Instantiate(content.boards.at(boardName), Vector3::Zero(), engine::Quaternion::Identity());
      r.dataFaults = BoardDataFaults(*board);
      const int children = board->transform().childCount();
      r.endsWithSpot =
          children > 0 && board->transform().GetChild(children - 1)->gameObject().CompareTag(Tags::RewardPostionTag);
    }
    const auto& balls = content.balls;
    r.player = FlySide(boardName, Tags::BallPostionPlayerTag,
                       balls.PlayersBallsSkins.empty() ? nullptr : &balls.PlayersBallsSkins.front());
    r.opponent =
        FlySide(boardName, Tags::BallPostionAiTag, balls.AiBallsSkins.empty() ? nullptr : &balls.AiBallsSkins.front());
    return boardResults.emplace(boardName, std::move(r)).first->second;
  }

  // One stage, from both tees; says whether its board ends with a pick-up spot.
  bool CheckStage(int level, int stage, const std::string& boardName) {
    const fs::path file = dir / "boards" / (boardName + ".json");
    const std::string where = "level " + std::to_string(level) + " stage " + std::to_string(stage);
    const BoardResult& board = CheckBoard(boardName);
    for (const std::string& fault : board.dataFaults) Fail(file, where + ": " + fault);
    const SideResult &player = board.player, &opponent = board.opponent;

    std::printf("%-6d %-6d %-14s %-8s %-20s %-8s %-20s %s\n", level, stage, boardName.c_str(), player.Bend().c_str(),
                player.flown.c_str(), opponent.Bend().c_str(), opponent.flown.c_str(),
                board.dataFaults.empty() && player.ok() && opponent.ok() ? "ok" : "FAIL");
    const std::pair<const char*, const SideResult*> sides[] = {{"the player's", &player},
                                                               {"the opponent's", &opponent}};
    for (const auto& [who, r] : sides) {
      if (!r->found)
        Fail(file, where + ": the opponent's search finds no curve from " + who + " tee into the goal");
      else if (!r->ok())
        Fail(file,
             where + ": the curve found from " + who + " tee (bend " + r->Bend() + ") " + r->flown + " when flown");
    }
    return board.endsWithSpot;
  }
};

// Every board file on its own, so a faulty folder lists all its faulty boards at once.
void ListFaultyBoards(const fs::path& dir) {
  content::MaterialNames names;
  try {
    for (const auto& m : content::GameContent::LoadMaterials(dir / "materials.json")) names.insert(m.name);
  } catch (const content::AssetError&) {
    return;  // already reported
  }
  std::error_code ec;
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(dir / "boards", ec))
    if (e.path().extension() == ".json") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  for (const fs::path& p : files) try {
      content::GameContent::LoadBoard(p, &names);
    } catch (const content::AssetError& e) {
      std::cout << "FAIL " << e.what() << '\n';
    }
}

int Run(const Options& o) {
  const fs::path dir = o.assets.empty() ? engine::Resources::AssetsDir() : fs::path(o.assets);
  std::optional<content::GameContent> loaded;
  try {
    loaded = content::GameContent::Load(dir);
  } catch (const content::AssetError& e) {
    std::cout << "FAIL " << e.what() << '\n';
    ListFaultyBoards(dir);
    return 1;
  }
  const content::GameContent& c = *loaded;
  const int count = static_cast<int>(c.levels.LevelsContainer.size());
  if (o.level >= count) {
    std::cerr << "bendshot-tools check-levels: --level " << o.level << ": there are " << count
              << " designed levels (0 to " << count - 1 << ")\n";
    return 2;
  }

  // The loader holds every record to the rules (waitTime at least 0.5 s, rates in 0..1); show them.
  for (std::size_t k = 0; k < c.ai.size(); ++k) {
    const auto& d = c.ai[k].Data;
    std::printf(
        "ai %zu: waitTime %.2f  MistakePercentageRate %.2f  GoodShotPercentageRate %.2f  ShotSensitivity %.2f\n", k,
        d.waitTime, d.MistakePercentageRate, d.GoodShotPercentageRate, d.ShotSensitivity);
  }

  // The opponent reads the store when it wakes; a throw-away one keeps the checker off any save.
  auto store = engine::PrefsStore::OpenInMemory();
  engine::PrefsStore::SetCurrent(store.get());
  Checker checker{dir, c};
  std::printf("%-6s %-6s %-14s %-8s %-20s %-8s %-20s %s\n", "level", "stage", "board", "bend", "player's ball", "bend",
              "opponent's ball", "");
  for (int level = 0; level < count; ++level) {
    if (o.level >= 0 && level != o.level) continue;
    const auto& stages = c.levels.LevelsContainer[level].Level.stages;
    bool keySpot = false;
    for (std::size_t s = 0; s < stages.size(); ++s)
      if (checker.CheckStage(level, static_cast<int>(s), stages[s].Board)) keySpot = true;
    if (!keySpot)
      checker.Fail(dir / "levels.json",
                   "level " + std::to_string(level) +
                       ": no board of it ends with a RewardPostion spot, so the level can never hold its key");
  }
  engine::PrefsStore::SetCurrent(nullptr);
  if (checker.problems) {
    std::cout << checker.problems << " problem(s)\n";
    return 1;
  }
  std::cout << "every stage holds a scoring curve from both tees\n";
  return 0;
}

const tools::Registration registration{
    "check-levels", "Checks every designed level: board data, a scoring curve per stage, the opponent records",
    [](CLI::App& cmd) {
      auto o = std::make_shared<Options>();
      cmd.add_option("--level", o->level, "Check only level N (0-based)")->check(CLI::NonNegativeNumber);
      cmd.add_option("--assets", o->assets,
                     "The designer data folder (default: $BENDSHOT_ASSETS_DIR or the game's own)");
      return [o] { return Run(*o); };
    }};

}  // namespace
