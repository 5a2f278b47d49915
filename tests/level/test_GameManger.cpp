// The level flow: the stage race between the player and the opponent, the goal effects, the
// done bar, the end of a level and the gift icon.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/GameManager.h"
#include "app/MinePlayer.h"
#include "level/AiManger.h"
#include "level/BallManger.h"
#include "level/CameraFollow.h"
#include "level/GameManger.h"
#include "level/LevelEvents.h"
#include "level/LevelHolder.h"
#include "level/PlayerInput.h"
#include "level/SkinsManger.h"
#include "level/SoundManger.h"
#include "engine/AudioSource.h"
#include "engine/PhysicsWorld.h"
#include "system/PrefsStore.h"
#include "engine/Rigidbody.h"
#include "engine/TrailRenderer.h"
#include "engine/World.h"
#include "support/Frames.h"

using testing_support::StepFrames;

namespace {

using engine::Vector3;

// A stage board: the markers' container first, with the four tagged markers; the goal carries
// its two effect objects, hidden until a goal.
engine::Template Board() {
  return {"Board", [](engine::GameObject& root) {
            auto& w = root.world();
            engine::GameObject* markers = w.CreateObject("Markers", &root.transform());
            // Creates a marker whose name and tag are the same. Positions are local to the board,
            // so a board placed at z = 18 has its goal at z = 34.
            auto marker = [&](const char* tag, Vector3 local) {
              engine::GameObject* m = w.CreateObject(tag, &markers->transform());
              m->SetTag(tag);
              m->transform().SetLocalPosition(local);
              return m;
            };
            marker("BallPostionPlayer", {-1, 0, 0});
            marker("BallPostionAi", {1, 0, 0});
            marker("GoalPostion", {0, 0, 15});
            engine::GameObject* goal = marker("Goal", {0, 0, 16});
            // These become children 0 and 1 of the goal, the order in which Effect() looks them
            // up.
            for (const char* name : {"EffectA", "EffectB"}) w.CreateObject(name, &goal->transform())->SetActive(false);
          }};
}

engine::Template Ball(const std::string& name, bool player) {
  // The template leaves the ball's links to the player and the opponent unset; the level has to
  // fill them in, and the start test checks that it does.
  return {name, [player](engine::GameObject& root) {
            root.AddComponent<engine::Rigidbody>();
            root.AddComponent<engine::TrailRenderer>();
            root.AddComponent<BallManger>()->isPlayerBall = player;
          }};
}

engine::Template Character(const std::string& name) {
  // The renderer gets no material here, so a material seen later was put on by the level.
  return {name, [](engine::GameObject& root) {
            auto* skins = root.AddComponent<SkinsManger>();
            skins->animator = root.AddComponent<engine::Animator>();
            skins->SkinRenderer = root.AddComponent<engine::MeshRenderer>();
            skins->Canves = root.world().CreateObject("Canves", &root.transform());
          }};
}

// Only the id is filled in, since the selected ball and skin are found by matching it with a
// template or material name.
VandrelCore::VirtualItem Item(const std::string& id) {
  VandrelCore::VirtualItem item;
  item.ItemID = id;
  return item;
}

// A complete level with the given number of stages, already past its first frame. The listeners
// collect goals, starts, ends and sounds in the order they are reported, so a test can check both
// how often something happened and what was reported with it.
struct Level {
  std::unique_ptr<engine::PrefsStore> store = engine::PrefsStore::OpenInMemory();
  engine::World world;
  engine::PhysicsWorld physics;  // ray casts only: no stepper, so no contacts
  LevelHolder* holder = nullptr;
  GameManger* gm = nullptr;
  PlayerInput* player = nullptr;
  AiManger* ai = nullptr;
  engine::GameObject *first = nullptr, *second = nullptr, *cameraPose = nullptr, *camera = nullptr;
  std::vector<std::string> sounds;
  std::vector<LevelEvents::Goal> goals;
  std::vector<LevelEvents::Ended> ends;
  std::vector<LevelEvents::Started> starts;
  engine::CallbackToken soundToken, goalToken, endToken, startToken;

  // `prefs` changes the store and the profile before the level's first frame.
  Level(int currentLevel, int stages, const std::function<void(engine::PrefsStore&)>& prefs = {}) {
    // The store, the profile and the listeners must be ready before the frame at the end: the
    // level reads its number and selections there and reports its start.
    engine::PrefsStore::SetCurrent(store.get());
    store->SetInt("CurrentLevel", currentLevel);
    store->SetInt("SoundsEffect", 1);
    // These two are zero-based list positions, here \"ai1\" and \"skin3\", unlike the player's
    // choices below, which are names.
    store->SetInt("AiCurrentBall", 1);
    store->SetInt("AiCurrentSkin", 2);
    GameManager::Player = std::make_unique<MinePlayer>();
    GameManager::Player->CurrantShield = Item("ball2");
    GameManager::Player->CurrantPlayer = Item("skin3");
    // Runs after the defaults so that a test can overwrite them.
    if (prefs) prefs(*store);
    soundToken = engine::AudioSource::Events().Add([this](const engine::AudioSource& s, bool started) {
      if (started) sounds.push_back(s.gameObject().name());
    });
    goalToken = LevelEvents::OnGoal().Add([this](const LevelEvents::Goal& g) { goals.push_back(g); });
    endToken = LevelEvents::OnEnded().Add([this](const LevelEvents::Ended& e) { ends.push_back(e); });
    startToken = LevelEvents::OnStarted().Add([this](const LevelEvents::Started& s) { starts.push_back(s); });

    world.Build([&] {
      auto* sound = world.CreateObject("Sounds")->AddComponent<SoundManger>();
      for (const char* name : {"Goal", "Win", "Lose"}) {
        auto* src = world.CreateObject(name)->AddComponent<engine::AudioSource>();
        src->clip = name;
        sound->listSound.emplace_back(src);
      }
      holder = world.CreateObject("Holder")->AddComponent<LevelHolder>();
    });
    // Stages lie 18 apart along z and are added in playing order. They must be in the holder
    // before the level's first frame, which builds the stage table from them.
    for (int i = 0; i < stages; ++i)
      holder->AddStage(world.Instantiate(Board(), {0, 0, 18.0f * i}, engine::Quaternion::Identity()));

    world.Build([&] {
      camera = world.CreateObject("Camera");
      first = world.CreateObject("First");
      // The end poses lie at z = 100, far beyond the stages, so a character found there was really
      // moved there.
      first->transform().SetPosition({5, 1, 100});
      second = world.CreateObject("Second");
      second->transform().SetPosition({-5, 1, 100});
      cameraPose = world.CreateObject("CameraPose");
      cameraPose->transform().SetPositionAndRotation({0, 9, 90}, engine::Quaternion::Euler(20, 0, 0));

      engine::GameObject* level = world.CreateObject("Level");
      player = level->AddComponent<PlayerInput>();
      for (auto* p : {&player->point1, &player->point2, &player->point3, &player->point4}) *p = world.CreateObject("p");
      ai = level->AddComponent<AiManger>();
      for (auto* p : {&ai->point1, &ai->point2, &ai->point3, &ai->point4}) *p = world.CreateObject("a");
      ::AiSettings slow;
      slow.Data.waitTime = 1000;  // the opponent scores only when a test says so
      // Both entries are the same, so it makes no difference which one the opponent uses.
      ai->AiSettings = {slow, slow};
      gm = level->AddComponent<GameManger>();
      gm->cameraFollow = camera->AddComponent<CameraFollow>();
      gm->FirstPostion = first;
      gm->SecondPostion = second;
      gm->CameraLastPostion = cameraPose;
      gm->skinOffset = {0.5f, 0, 0};
      gm->LevelBar = world.CreateObject("Bar")->AddComponent<engine::Image>();
      gm->LevelBar->SetFillAmount(0);
      gm->LevelText = world.CreateObject("LevelText")->AddComponent<engine::Text>();
      gm->NextLevelText = world.CreateObject("NextLevelText")->AddComponent<engine::Text>();
      gm->GamePlayPanel = world.CreateObject("GamePlay");
      gm->WinPanel = world.CreateObject("Win");
      gm->LosePanel = world.CreateObject("Lose");
      gm->giftIcon = world.CreateObject("Gift");
      gm->WinImage = world.CreateObject("WinImage");
      // Starts at zero size, so the growth after a win can be seen.
      gm->WinImage->transform().SetLocalScale(Vector3::Zero());
      gm->skipButton = world.CreateObject("Skip")->AddComponent<engine::Button>();
      gm->PlayerSkin = Character("PlayerSkin");
      gm->AiSkin = Character("AiSkin");
      gm->skinsData.SkinsMaterials = {"skin1", "skin2", "skin3"};
      gm->BallsData.PlayersBallsSkins = {Ball("ball1", true), Ball("ball2", true)};
      gm->BallsData.AiBallsSkins = {Ball("ai0", false), Ball("ai1", false)};
    });
    world.Frame();  // the level sets itself up on its first frame
  }
  // The listeners capture this object, and the profile and the current store are shared by the
  // whole program. Left behind, they would reach into the next test.
  ~Level() {
    engine::AudioSource::Events().Remove(soundToken);
    LevelEvents::OnGoal().Remove(goalToken);
    LevelEvents::OnEnded().Remove(endToken);
    LevelEvents::OnStarted().Remove(startToken);
    GameManager::Player.reset();
    engine::PrefsStore::SetCurrent(nullptr);
  }

  // Runs until the side's goal effect has moved it on (the moving flag clears), at most 2 s.
  int UntilMoved(bool playerSide) {
    // Returns the number of frames run, 0 if the side was not moving. The limit turns a flag that
    // never clears into a failed check in the test instead of an endless loop.
    int n = 0;
    while ((playerSide ? gm->PlayerMovingToNextPoint : gm->AiMovingToNextPoint) && n < 120) {
      world.Frame();
      ++n;
    }
    return n;
  }
  engine::GameObject* Effect(int stage, int i) {
    return &gm->StagePoints[stage].GoalObject->transform().GetChild(i)->gameObject();
  }
  int Count(const std::string& sound) const {
    return static_cast<int>(std::count(sounds.begin(), sounds.end(), sound));
  }
};

// Where the board's markers end up in the world: the player starts at x = -1 and the opponent at x
// = 1 on the same line, 18 further along for each stage.
Vector3 PlayerStart(int stage) { return {-1, 0, 18.0f * stage}; }
Vector3 AiStart(int stage) { return {1, 0, 18.0f * stage}; }

void ExpectNear(Vector3 a, Vector3 b) {
  EXPECT_NEAR(a.x, b.x, 1e-4f);
  EXPECT_NEAR(a.y, b.y, 1e-4f);
  EXPECT_NEAR(a.z, b.z, 1e-4f);
}

// Checks what the first frame leaves behind: the table of stages, both sides with ball and
// character at the first stage, the panels and labels, and one start report.
TEST(GameMangerStart, BuildsTheStageTableAndPlacesBothSides) {
  Level l(2, 3);
  ASSERT_EQ(l.gm->levelLength, 3);
  ASSERT_EQ(l.gm->StagePoints.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    ExpectNear(l.gm->StagePoints[i].BallPostionPlayer, PlayerStart(i));
    ExpectNear(l.gm->StagePoints[i].BallPostionAi, AiStart(i));
    ExpectNear(l.gm->StagePoints[i].GoalPostion, {0, 0, 18.0f * i + 15});
    ASSERT_TRUE(l.gm->StagePoints[i].GoalObject);
    EXPECT_EQ(l.gm->StagePoints[i].GoalObject->name(), "Goal");
  }
  // The selected ball and character; the opponent's looks by the stored indices.
  ASSERT_TRUE(l.player->BallObject);
  // Matches the profile's CurrantShield by name, not by its position in the list.
  EXPECT_EQ(l.player->BallObject->name(), "ball2");
  ExpectNear(l.player->BallObject->transform().position(), PlayerStart(0));
  EXPECT_TRUE(l.player->BallBody);
  EXPECT_TRUE(l.player->BallTrail);
  // The links run across: the player's ball knows the opponent, and the opponent's ball below
  // knows the player.
  EXPECT_EQ(l.player->BallObject->GetComponent<BallManger>()->AiManger.Get(), l.ai);
  ASSERT_TRUE(l.player->SkinsManger);
  EXPECT_EQ(l.player->SkinsManger->SkinRenderer->material, "skin3");
  // The character stands beside the ball by skinOffset: -1 + 0.5 puts it at x = -0.5.
  ExpectNear(l.player->SkinObject->transform().position(), PlayerStart(0) + Vector3{0.5f, 0, 0});
  EXPECT_NEAR(l.player->SkinObject->transform().eulerAngles().y, 40, 1e-3f);
  ASSERT_TRUE(l.ai->BallObject);
  EXPECT_EQ(l.ai->BallObject->name(), "ai1");
  EXPECT_EQ(l.ai->BallObject->GetComponent<BallManger>()->playerInput.Get(), l.player);
  EXPECT_EQ(l.ai->SkinsManger->SkinRenderer->material, "skin3");  // index 2
  ExpectNear(l.ai->BallObject->transform().position(), AiStart(0));
  EXPECT_TRUE(l.ai->enabled());

  // The stored level counts from 0 and the label from 1, so a stored 2 reads 3, with 4 as the
  // next.
  EXPECT_EQ(l.gm->LevelText->text, "3");
  EXPECT_EQ(l.gm->NextLevelText->text, "4");
  EXPECT_TRUE(l.gm->GamePlayPanel->activeSelf());
  EXPECT_FALSE(l.gm->WinPanel->activeSelf());
  EXPECT_FALSE(l.gm->LosePanel->activeSelf());
  EXPECT_FALSE(l.gm->skipButton->gameObject().activeSelf());
  EXPECT_EQ(l.world.targetFrameRate(), 60);
  ASSERT_EQ(l.starts.size(), 1u);
  EXPECT_EQ(l.starts[0].level, 2);
  EXPECT_EQ(l.starts[0].stages, 3);
}

TEST(GameMangerStart, OpponentIndicesOutOfRangeFallBackToTheFirstEntry) {
  // Indices stored by an older catalogue must not read past the lists.
  Level l(2, 1, [](engine::PrefsStore& s) {
    // There are two opponent balls and three materials, so 7 is too high and -3 too low. Both lead
    // to entry 0; 7 is not cut down to the nearest valid index, which would be \"ai1\".
    s.SetInt("AiCurrentBall", 7);
    s.SetInt("AiCurrentSkin", -3);
  });
  ASSERT_TRUE(l.ai->BallObject);
  EXPECT_EQ(l.ai->BallObject->name(), "ai0");
  EXPECT_EQ(l.ai->SkinsManger->SkinRenderer->material, "skin1");
}

TEST(GameMangerStart, UnknownSelectionsKeepTheSceneBallAndTheTemplateMaterial) {
  Level l(2, 1, [](engine::PrefsStore&) {
    // Neither id matches an entry. Unlike the opponent's indices, an unknown choice does not fall
    // back to the first one: no ball is created, while the character still is, with its material
    // untouched.
    GameManager::Player->CurrantShield = Item("ball9");
    GameManager::Player->CurrantPlayer = Item("skin9");
  });
  EXPECT_FALSE(l.player->BallObject);  // the scene set none
  EXPECT_EQ(l.world.Find("ball1"), nullptr);
  ASSERT_TRUE(l.player->SkinsManger);
  EXPECT_EQ(l.player->SkinsManger->SkinRenderer->material, "");
}

TEST(GameMangerRace, AGoalReportedAgainWhileItsEffectRunsCountsOnce) {
  Level l(2, 3);
  // Set by hand so the test can see that a goal clears the failed shots and hides the button.
  l.gm->countFailedShot = 4;
  l.gm->skipButton->gameObject().SetActive(true);
  l.gm->PlayerWin();
  l.gm->PlayerWin();
  EXPECT_EQ(l.gm->playerScore, 1);
  EXPECT_EQ(l.gm->countFailedShot, 0);
  EXPECT_FALSE(l.gm->skipButton->gameObject().activeSelf());
  EXPECT_TRUE(l.Effect(0, 0)->activeSelf());
  EXPECT_TRUE(l.Effect(0, 1)->activeSelf());
  // Half a second in, the effect of about one second is still running, so this third report is
  // ignored as well.
  StepFrames(l.world, 30);
  l.gm->PlayerWin();
  EXPECT_EQ(l.gm->playerScore, 1);
  l.UntilMoved(true);
  EXPECT_FALSE(l.Effect(0, 0)->activeSelf());
  EXPECT_FALSE(l.Effect(0, 1)->activeSelf());
  ExpectNear(l.player->BallObject->transform().position(), PlayerStart(1));
  EXPECT_FALSE(l.player->stopMove);
  EXPECT_EQ(l.Count("Goal"), 1);
  ASSERT_EQ(l.goals.size(), 1u);
  EXPECT_EQ(l.goals[0].side, LevelEvents::Side::Player);
  // The stage the goal was scored in, counted from 0, not the stage the player moves on to.
  EXPECT_EQ(l.goals[0].stage, 0);

  // The same holds for the opponent, which scores without a sound.
  l.gm->AiWin();
  l.gm->AiWin();
  EXPECT_EQ(l.gm->AiScore, 1);
  l.UntilMoved(false);
  ExpectNear(l.ai->BallObject->transform().position(), AiStart(1));
  EXPECT_EQ(l.Count("Goal"), 1);
  // Once moved on, the next goal counts again.
  l.gm->PlayerWin();
  EXPECT_EQ(l.gm->playerScore, 2);
}

// Both sides first take one of two stages, so the next goal of either is its last. The winner is
// settled when that goal is reported, not when its effect ends.
TEST(GameMangerRace, TheSideWhoseLastGoalIsReportedFirstWins) {
  struct Case {
    const char* name;
    bool playerFirst;
    int sameFrameGap;  // frames between the two last goals
  };
  const Case cases[] = {{"player, same frame", true, 0},
                        {"opponent, same frame", false, 0},
                        {"player, a frame ahead", true, 1},
                        {"opponent, half a second ahead", false, 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Level l(4, 2);
    l.gm->PlayerWin();
    l.gm->AiWin();
    l.UntilMoved(true);
    l.UntilMoved(false);
    if (c.playerFirst)
      l.gm->PlayerWin();
    else
      l.gm->AiWin();
    // With a gap of 0 no frame runs, so the two reports fall in one frame and the order of the
    // calls decides.
    StepFrames(l.world, c.sameFrameGap);
    if (c.playerFirst)
      l.gm->AiWin();
    else
      l.gm->PlayerWin();
    // Long enough for both goal effects to finish, so a late change of the result would show.
    StepFrames(l.world, 120);
    EXPECT_TRUE(l.gm->GameEnd);
    EXPECT_EQ(l.gm->isPlayerWin, c.playerFirst);
    ASSERT_EQ(l.ends.size(), 1u);  // the later finisher changes nothing
    EXPECT_EQ(l.ends[0].win, c.playerFirst);
    EXPECT_EQ(l.ends[0].level, 4);
    // A win stores the next level, 4 + 1 = 5; a loss leaves the stored level at 4.
    EXPECT_EQ(l.store->GetInt("CurrentLevel"), c.playerFirst ? 5 : 4);
    EXPECT_EQ(l.gm->WinPanel->activeSelf(), c.playerFirst);
    EXPECT_EQ(l.gm->LosePanel->activeSelf(), !c.playerFirst);
    EXPECT_EQ(l.Count(c.playerFirst ? "Win" : "Lose"), 1);
    EXPECT_EQ(l.Count(c.playerFirst ? "Lose" : "Win"), 0);
  }
}

// Two goal effects overlap here. Counting from the opponent's last goal, the player scores at
// frame 30, the opponent's effect is over by frame 70, and the player's, started 30 frames later,
// by frame 110. The player's effect must still end properly after the level has, without touching
// the result.
TEST(GameMangerRace, OpponentFinishingFirstWhilePlayerScoresIsALoss) {
  Level l(3, 3);
  for (int i = 0; i < 2; ++i) {
    l.gm->AiWin();
    l.UntilMoved(false);
  }
  l.gm->AiWin();  // the opponent's last goal
  StepFrames(l.world, 30);
  l.gm->PlayerWin();  // while the opponent's last effect runs
  EXPECT_EQ(l.gm->playerScore, 1);
  EXPECT_TRUE(l.Effect(0, 0)->activeSelf());
  StepFrames(l.world, 40);  // the opponent's effect is over
  EXPECT_TRUE(l.gm->GameEnd);
  EXPECT_FALSE(l.gm->isPlayerWin);
  EXPECT_TRUE(l.Effect(0, 0)->activeSelf());  // the player's own effect still plays
  StepFrames(l.world, 40);
  EXPECT_FALSE(l.Effect(0, 0)->activeSelf());
  // The player's goal still counts because it came before the level ended, but one of three stages
  // does not win.
  EXPECT_EQ(l.gm->playerScore, 1);
  EXPECT_FALSE(l.gm->isPlayerWin);
  EXPECT_TRUE(l.gm->LosePanel->activeSelf());
  EXPECT_FALSE(l.gm->WinPanel->activeSelf());
  EXPECT_FALSE(l.gm->GamePlayPanel->activeSelf());
  EXPECT_EQ(l.store->GetInt("CurrentLevel"), 3);
  EXPECT_EQ(l.Count("Lose"), 1);
  EXPECT_EQ(l.Count("Goal"), 1);
  EXPECT_TRUE(l.player->SkinsManger->animator->GetBool("Lose"));
  EXPECT_TRUE(l.ai->SkinsManger->animator->GetBool("Win"));
  // Both sides are switched off at the end, the winner as well as the loser.
  EXPECT_FALSE(l.player->enabled());
  EXPECT_FALSE(l.ai->enabled());
  EXPECT_TRUE(l.player->GameEnd);
  EXPECT_TRUE(l.ai->GameEnd);
  // The poses of a loss: the opponent on the first spot.
  ExpectNear(l.ai->SkinObject->transform().position(), l.first->transform().position());
  ExpectNear(l.player->SkinObject->transform().position(), l.second->transform().position());
}

TEST(GameMangerRace, GoalsAfterTheLevelEndedAreNeitherCountedNorReported) {
  // Either side may end the level; afterwards a ball that still reaches a goal (a bounce
  // rolling in, a ball resting in its last goal) changes nothing.
  for (const bool playerFinishes : {true, false}) {
    SCOPED_TRACE(playerFinishes ? "the player finished" : "the opponent finished");
    Level l(3, 2);
    // Two goals finish a level of two stages; waiting after each lets the next one count.
    for (int i = 0; i < 2; ++i) {
      if (playerFinishes)
        l.gm->PlayerWin();
      else
        l.gm->AiWin();
      l.UntilMoved(playerFinishes);
    }
    ASSERT_TRUE(l.gm->GameEnd);
    // Taken after the end, so any difference below comes from the late reports.
    const int playerScore = l.gm->playerScore, aiScore = l.gm->AiScore;
    const std::size_t goals = l.goals.size();
    const int goalSounds = l.Count("Goal");
    for (int i = 0; i < 3; ++i) {
      l.gm->PlayerWin();
      l.gm->AiWin();
      StepFrames(l.world, 70);  // past any goal effect
    }
    EXPECT_EQ(l.gm->playerScore, playerScore);
    EXPECT_EQ(l.gm->AiScore, aiScore);
    EXPECT_EQ(l.goals.size(), goals);
    EXPECT_EQ(l.Count("Goal"), goalSounds);
    // The effect of the last stage must not be started again by a late goal.
    EXPECT_FALSE(l.Effect(1, 0)->activeSelf());
    // Stages are numbered from 0, so a stage equal to levelLength would lie past the end of the
    // table.
    for (const auto& g : l.goals) EXPECT_LT(g.stage, l.gm->levelLength);
    ASSERT_EQ(l.ends.size(), 1u);
    EXPECT_EQ(l.ends[0].win, playerFinishes);
  }
}

TEST(GameMangerDoneBar, RisesBy003AFrameToEachStageTarget) {
  Level l(1, 3);
  EXPECT_EQ(l.gm->LevelBar->fillAmount(), 0.0f);
  for (int goal = 1; goal <= 3; ++goal) {
    SCOPED_TRACE(goal);
    l.gm->PlayerWin();
    l.UntilMoved(true);  // this frame starts the bar towards goal / 3
    const float target = static_cast<float>(goal) / 3;
    // The first entry is the fill before the measured frames, so the differences below start from
    // a known value.
    std::vector<float> fills{l.gm->LevelBar->fillAmount()};
    // A third of the bar at 0.03 a frame takes 0.3333 / 0.03 = 11.1, that is 12 frames; 30 leave
    // time to see that it then stands still.
    for (int i = 0; i < 30; ++i) {
      l.world.Frame();
      fills.push_back(l.gm->LevelBar->fillAmount());
    }
    EXPECT_EQ(fills.back(), target);  // exactly, not a step past it
    int steps = 0;
    // A frame can do one of three things: stay at the target, take a last shorter step onto it, or
    // rise by the full 0.03. For the first goal the last step is about 0.0033, from 0.33 to
    // 0.3333.
    for (std::size_t i = 1; i < fills.size(); ++i) {
      const float d = fills[i] - fills[i - 1];
      if (fills[i - 1] == target) {
        EXPECT_EQ(d, 0.0f);
      } else if (fills[i] == target) {
        EXPECT_GT(d, 0.0f);
        EXPECT_LE(d, 0.03f + 1e-5f);
      } else {
        EXPECT_NEAR(d, 0.03f, 1e-5f);
        ++steps;
      }
    }
    // Somewhat below the eleven full steps, as a step may already have been taken before the first
    // sample.
    EXPECT_GE(steps, 9);  // a third of the bar takes about eleven frames
  }
}

TEST(GameMangerDoneBar, ATargetBelowTheFillIsSetAtOnce) {
  Level l(1, 3);
  // Above the target of one third, so a bar that can only rise step by step would not get there.
  l.gm->LevelBar->SetFillAmount(0.9f);
  // The score is set directly because a real goal would also start the effect and move the player
  // on. No frame runs before the check, so the fill must change within the call.
  l.gm->playerScore = 1;
  l.gm->UpdateDoneBar();
  EXPECT_FLOAT_EQ(l.gm->LevelBar->fillAmount(), 1.0f / 3);
}

TEST(GameMangerFinish, AThreeStageWinEndsOneSecondAfterTheLastGoal) {
  Level l(6, 3);
  for (int i = 0; i < 2; ++i) {
    l.gm->PlayerWin();
    l.UntilMoved(true);
  }
  l.gm->PlayerWin();
  // 57 frames are 0.95 s, just before the end of the last goal effect; the 5 that follow make 62,
  // or 1.03 s.
  StepFrames(l.world, 57);
  EXPECT_FALSE(l.gm->GameEnd);
  StepFrames(l.world, 5);
  ASSERT_TRUE(l.gm->GameEnd);
  EXPECT_TRUE(l.gm->isPlayerWin);
  // The next level is both stored and held in CurrentLevel, while the end report below still names
  // the level that was played, 6.
  EXPECT_EQ(l.store->GetInt("CurrentLevel"), 7);
  EXPECT_EQ(l.gm->CurrentLevel, 7);
  EXPECT_TRUE(l.gm->WinPanel->activeSelf());
  EXPECT_FALSE(l.gm->LosePanel->activeSelf());
  EXPECT_FALSE(l.gm->GamePlayPanel->activeSelf());
  EXPECT_FALSE(l.player->SkinsManger->Canves->activeSelf());
  // The camera must stop following the ball, or it would be pulled away from its final pose.
  EXPECT_FALSE(l.gm->cameraFollow->enabled());
  EXPECT_TRUE(l.player->SkinsManger->animator->GetBool("Win"));
  EXPECT_TRUE(l.ai->SkinsManger->animator->GetBool("Lose"));
  EXPECT_EQ(l.Count("Win"), 1);
  EXPECT_EQ(l.Count("Goal"), 3);
  ASSERT_EQ(l.ends.size(), 1u);
  EXPECT_EQ(l.ends[0].level, 6);
  EXPECT_TRUE(l.ends[0].win);

  // Every later frame: winner first, runner-up second, camera on its last pose, and the win
  // image grown to full size.
  StepFrames(l.world, 90);
  ExpectNear(l.player->SkinObject->transform().position(), l.first->transform().position());
  ExpectNear(l.ai->SkinObject->transform().position(), l.second->transform().position());
  ExpectNear(l.camera->transform().position(), l.cameraPose->transform().position());
  ExpectNear(l.gm->WinImage->transform().localScale(), Vector3::One());
  // Nothing returns the level to racing, and a late opponent goal changes nothing.
  l.gm->AiWin();
  StepFrames(l.world, 90);
  EXPECT_TRUE(l.gm->isPlayerWin);
  EXPECT_EQ(l.ends.size(), 1u);
  EXPECT_EQ(l.store->GetInt("CurrentLevel"), 7);
}

// With a stored level of 0 the opponent is switched off and gets neither ball nor character. The
// race, the end and the winner's pose must then work with that side absent.
TEST(GameMangerFinish, TheFirstLevelIsPlayedWithoutAnOpponent) {
  Level l(0, 2);
  EXPECT_FALSE(l.ai->enabled());
  EXPECT_FALSE(l.ai->BallObject);
  EXPECT_FALSE(l.ai->SkinObject);
  // The name the stored index 1 would have produced, so finding nothing means the ball was not
  // created at all.
  EXPECT_EQ(l.world.Find("ai1"), nullptr);
  EXPECT_EQ(l.world.Find("AiSkin"), nullptr);
  ASSERT_EQ(l.starts.size(), 1u);
  EXPECT_EQ(l.starts[0].level, 0);
  EXPECT_EQ(l.gm->LevelText->text, "1");
  for (int i = 0; i < 2; ++i) {
    l.gm->PlayerWin();
    l.UntilMoved(true);
  }
  StepFrames(l.world, 2);
  ASSERT_TRUE(l.gm->GameEnd);
  EXPECT_TRUE(l.gm->isPlayerWin);
  EXPECT_EQ(l.store->GetInt("CurrentLevel"), 1);
  // The winner still takes the first spot, though there is no runner-up for the second.
  ExpectNear(l.player->SkinObject->transform().position(), l.first->transform().position());
}

// The icon shows when the stored level plus 2 divides by nextGift: the stored value counts from 0,
// and the next level is one further. With nextGift 5 that gives 3, 8 and 13, as 5, 10 and 15 are
// multiples of 5. A nextGift of 0 means no gifts and must not lead to a division by zero.
TEST(GameMangerGift, TheIconShowsWhenTheNextLevelIsAGiftLevel) {
  struct Case {
    int nextGift;
    std::vector<int> giftLevels;  // CurrentLevel values, 0..14, that show the icon
  };
  const Case cases[] = {{5, {3, 8, 13}}, {3, {1, 4, 7, 10, 13}}, {0, {}}};
  for (const Case& c : cases) {
    auto store = engine::PrefsStore::OpenInMemory();
    engine::PrefsStore::SetCurrent(store.get());
    engine::World world;
    GameManger* gm = nullptr;
    // Just the parts ShowGift() uses are created, and no frame is run, so the level does not try
    // to set itself up.
    world.Build([&] {
      gm = world.CreateObject("Level")->AddComponent<GameManger>();
      gm->giftIcon = world.CreateObject("Gift");
      gm->LevelText = world.CreateObject("Text")->AddComponent<engine::Text>();
    });
    gm->nextGift = c.nextGift;
    for (int level = 0; level < 15; ++level) {
      SCOPED_TRACE(std::to_string(c.nextGift) + " / " + std::to_string(level));
      // The same manager is asked again for each level, so the icon must be hidden as well as
      // shown, and the level must be read from the store on each call.
      store->SetInt("CurrentLevel", level);
      gm->ShowGift();
      const bool gift = std::find(c.giftLevels.begin(), c.giftLevels.end(), level) != c.giftLevels.end();
      EXPECT_EQ(gm->giftIcon->activeSelf(), gift);
      EXPECT_EQ(gm->nextLevelIsGift, gift);
      EXPECT_EQ(gm->LevelText->text, std::to_string(level + 1));
    }
    // The local store is about to go away, so it must not stay current.
    engine::PrefsStore::SetCurrent(nullptr);
  }
}

TEST(GameMangerStart, ASecondLevelManagerRemovesItself) {
  Level l(2, 1);
  GameManger* second = nullptr;
  l.world.Build([&] { second = l.world.CreateObject("Another")->AddComponent<GameManger>(); });
  // Taken before the frame, while the object still exists. The handle turns false once the object
  // is destroyed, whereas the plain pointer would be left dangling.
  engine::Handle<engine::GameObject> other = &second->gameObject();
  StepFrames(l.world, 1);
  EXPECT_FALSE(other);
  // The newcomer must not have replaced the first manager before removing itself.
  EXPECT_EQ(GameManger::instance, l.gm);
}

}  // namespace
