/*
 * Checks how a ball reacts to what it touches: scoring, stopping, bouncing, picking up keys and
 * gold, and going back to its start after a bounce. The fixture builds one world with both balls
 * and their owners and runs a frame so that start-up code has read its settings; a test then hands
 * a collision to one ball. The ball answers by changing the level's counters, its owner's flags
 * and its own body, and the tests read these back. Delayed effects, such as the reset, show only
 * after frames have been stepped.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/AppFixture.h"
#include "level/AiManger.h"
#include "level/BallManger.h"
#include "level/BalloonInGameManager.h"
#include "level/GameManger.h"
#include "level/PlayerInput.h"
#include "level/SoundManger.h"
#include "engine/AudioSource.h"
#include "engine/Button.h"
#include "engine/Collider.h"
#include "engine/PhysicsWorld.h"
#include "engine/World.h"
#include "support/Frames.h"

using testing_support::StepFrames;

using engine::Vector3;

namespace {

// Both balls with their owners, a switched-off stand-in level manager (it keeps the counters and
// the stage race, but never sets up a level), the sound player and the balloon row. Contacts are
// delivered as the physics world delivers them; one test lets the physics world do it.
class BallTest : public ::testing::Test {
 protected:
  // The order matters: the store must be current and hold the sound setting before the first
  // frame, and the owners must exist before the balls that point to them.
  BallTest() {
    engine::PrefsStore::SetCurrent(app.store.get());
    app.store->SetInt("SoundsEffect", 1);
    app.FreshProfile();
    app.world.SetFixedStepper(&physics);
    engine::World& w = app.world;
    w.Build([&] {
      level = w.CreateObject("Level")->AddComponent<GameManger>();
      // Switched off before the first frame, so its set-up does not run, yet the balls can still
      // call its scoring methods.
      level->SetEnabled(false);
      engine::GameObject* skip = w.CreateObject("SkipButton");
      level->skipButton = skip->AddComponent<engine::Button>();
      // Hidden from the start, so a visible button can only come from the contacts a test sends.
      skip->SetActive(false);

      engine::GameObject* sounds = w.CreateObject("Sounds");
      auto* sm = sounds->AddComponent<SoundManger>();
      for (const char* name : {"HitObject", "Goal", "ShotBall"}) {
        auto* source = w.CreateObject(name, &sounds->transform())->AddComponent<engine::AudioSource>();
        // The clip carries the object's name, which lets Played() count sounds by that name.
        source->clip = name;
        sm->listSound.push_back(source);
      }

      engine::GameObject* row = w.CreateObject("Balloons");
      balloons = row->AddComponent<BalloonInGameManager>();
      balloons->emptyBalloon = "empty";
      balloons->fullBallon = "full";
      for (int i = 0; i < 3; ++i) {
        auto* image = w.CreateObject("Balloon", &row->transform())->AddComponent<engine::Image>();
        image->sprite = "empty";
        balloons->balloonList.push_back(image);
      }

      player = w.CreateObject("Shot")->AddComponent<PlayerInput>();
      opponent = w.CreateObject("Opponent")->AddComponent<AiManger>();
      // A long wait keeps the opponent from searching on its own while a test runs.
      opponent->AiSettings = {AiSettings{MetaData::SpecialClasses::AiData{30, 0, 1, 0}}};
      // MakeBall copies the player and opponent pointers into the ball, so both are created above.
      // The balls stand 3 apart with a radius of 0.25, too far to touch each other by themselves.
      playerBall = MakeBall("PlayerBall", Vector3(0, 0, 0), true);
      aiBall = MakeBall("AiBall", Vector3(3, 0, 0), false);
      player->BallObject = &playerBall->gameObject();
      opponent->BallObject = &aiBall->gameObject();
    });
    // Records starts only; a sound that stops is reported through the same event with started
    // false and would otherwise be counted twice.
    soundToken = engine::AudioSource::Events().Add([this](const engine::AudioSource& s, bool started) {
      if (started) played.push_back(s.clip);
    });
    app.world.Frame();  // Start: the sound player reads its setting
  }
  // The listener captures this fixture, so it has to go before the fixture does.
  ~BallTest() override { engine::AudioSource::Events().Remove(soundToken); }

  BallManger* MakeBall(const std::string& name, Vector3 at, bool isPlayer) {
    engine::GameObject* ball = app.world.CreateObject(name);
    ball->SetTag("Ball");
    ball->transform().SetPosition(at);
    ball->AddComponent<engine::SphereCollider>()->SetRadius(0.25f);
    // A ball at rest is fully frozen. The tests take a change to None as the sign that a bounce
    // has freed the body.
    ball->AddComponent<engine::Rigidbody>()->SetConstraints(engine::RigidbodyConstraints::FreezeAll);
    auto* manager = ball->AddComponent<BallManger>();
    manager->isPlayerBall = isPlayer;
    manager->playerInput = player;
    manager->AiManger = opponent;
    return manager;
  }
  // Makes an object with a tag but no collider, so the physics world has nothing to report and the
  // contact comes from Touch() alone. The tag doubles as the name, which is what Find() looks for.
  engine::GameObject* Thing(const std::string& tag) {
    engine::GameObject* o = app.world.CreateObject(tag);
    o->SetTag(tag);
    return o;
  }
  // Sends one contact at the ball's present position. The default normal points towards -z,
  // against a ball flying up the stage, so a plain bounce sends it straight back.
  void Touch(BallManger* ball, engine::GameObject* other, Vector3 normal = Vector3(0, 0, -1)) {
    engine::Collision c;
    c.gameObject = other;
    c.contacts.push_back({ball->transform().position(), normal});
    app.world.SendCollisionEnter(ball->gameObject(), c);
  }
  int Played(const std::string& clip) const {
    int n = 0;
    for (const auto& p : played) n += p == clip;
    return n;
  }
  bool SkipShown() const { return level->skipButton->gameObject().activeSelf(); }

  engine::PhysicsWorld physics;  // outlives the world, whose colliders leave it on the way out
  apptest::AppFixture app;
  GameManger* level = nullptr;
  BalloonInGameManager* balloons = nullptr;
  PlayerInput* player = nullptr;
  AiManger* opponent = nullptr;
  BallManger* playerBall = nullptr;
  BallManger* aiBall = nullptr;
  std::vector<std::string> played;
  engine::CallbackToken soundToken;
};

// One contact and the state expected right after it. Scores, flags and counters start from zero or
// false in a new fixture, so the numbers are also the changes.
struct ContactCase {
  const char* name;
  const char* tag;
  bool playerBall;
  int playerScore, aiScore;
  bool playerStopped, aiStopped;
  bool bounced;  // body freed, a reset pending
  int failedShots;
  int hitSounds;
};

class Contacts : public BallTest, public ::testing::WithParamInterface<ContactCase> {};

TEST_P(Contacts, ByTag) {
  const ContactCase& c = GetParam();
  BallManger* ball = c.playerBall ? playerBall : aiBall;
  engine::GameObject* other = Thing(c.tag);
  // A bounce takes its direction from the way between the creation point and the ball, so the ball
  // is moved 4 units off to give it one.
  ball->transform().SetPosition(ball->startPostion + Vector3(0, 0, 4));
  Touch(ball, other);
  EXPECT_EQ(level->playerScore, c.playerScore);
  EXPECT_EQ(level->AiScore, c.aiScore);
  EXPECT_EQ(player->stopMove, c.playerStopped);
  EXPECT_EQ(opponent->stopMove, c.aiStopped);
  EXPECT_EQ(level->countFailedShot, c.failedShots);
  EXPECT_EQ(Played("HitObject"), c.hitSounds);
  const auto constraints = ball->rigidbody->constraints();
  EXPECT_EQ(constraints == engine::RigidbodyConstraints::None, c.bounced);
  // Nothing in this table is used up by the contact, not even a key or gold touched by the
  // opponent.
  EXPECT_FALSE(other->IsDestroying());
}

// A goal stops the scorer without freeing its ball. A bounce stops the owner and frees the ball,
// but just the player's bounce adds a failed shot and a hit sound. The player's key and gold are
// left to tests of their own, because those objects are destroyed.
INSTANTIATE_TEST_SUITE_P(
    Tags, Contacts,
    ::testing::Values(ContactCase{"PlayerGoal", "Goal", true, 1, 0, true, false, false, 0, 0},
                      ContactCase{"OpponentGoal", "Goal", false, 0, 1, false, true, false, 0, 0},
                      ContactCase{"PlayerObstacle", "Obstacle", true, 0, 0, true, false, true, 1, 1},
                      ContactCase{"PlayerGoalBoard", "GoalBoardObstacle", true, 0, 0, true, false, true, 1, 1},
                      ContactCase{"PlayerOtherBall", "Ball", true, 0, 0, true, false, true, 1, 1},
                      ContactCase{"PlayerMovingObstacle", "ObstacleMove", true, 0, 0, true, false, true, 1, 1},
                      ContactCase{"OpponentObstacle", "Obstacle", false, 0, 0, false, true, true, 0, 0},
                      ContactCase{"OpponentMovingObstacle", "ObstacleMove", false, 0, 0, false, true, true, 0, 0},
                      ContactCase{"OpponentKeyPassesThrough", "Key", false, 0, 0, false, false, false, 0, 0},
                      ContactCase{"OpponentGoldPassesThrough", "Gold", false, 0, 0, false, false, false, 0, 0},
                      ContactCase{"PlayerUntagged", "Untagged", true, 0, 0, false, false, false, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// No frame runs between the two contacts, so the second arrives while the first goal is still
// being dealt with.
TEST_F(BallTest, GoalReportedTwiceCountsOnce) {
  engine::GameObject* goal = Thing("Goal");
  Touch(playerBall, goal);
  Touch(playerBall, goal);
  EXPECT_EQ(level->playerScore, 1);
  EXPECT_EQ(Played("Goal"), 1);
}

// The count follows contacts, not resets: the three touches come within one frame, before any ball
// has been put back.
TEST_F(BallTest, ThirdFailedShotShowsTheSkipButton) {
  engine::GameObject* wall = Thing("Obstacle");
  Touch(playerBall, wall);
  Touch(playerBall, wall);
  EXPECT_FALSE(SkipShown()) << "two failed shots";
  Touch(playerBall, wall);
  EXPECT_EQ(level->countFailedShot, 3);
  EXPECT_TRUE(SkipShown());
  Touch(playerBall, Thing("Goal"));
  EXPECT_EQ(level->countFailedShot, 0) << "a goal starts the count again";
  EXPECT_FALSE(SkipShown());
}

TEST_F(BallTest, OpponentBouncesNeverCountAsFailedShots) {
  engine::GameObject* wall = Thing("Obstacle");
  // Four bounces, one more than the player needs to bring up the button.
  for (int i = 0; i < 4; ++i) Touch(aiBall, wall);
  EXPECT_EQ(level->countFailedShot, 0);
  EXPECT_FALSE(SkipShown());
}

TEST_F(BallTest, PlayerCollectsTheKey) {
  engine::GameObject* key = Thing("Key");
  Touch(playerBall, key);
  // Destruction is only marked here; the object still exists until a frame runs, so the pointer
  // may be read.
  EXPECT_TRUE(key->IsDestroying());
  EXPECT_TRUE(level->isCollectKey);
  EXPECT_EQ(level->CollectedKeys, 1);
  EXPECT_EQ(balloons->countBalloon, 1);
  EXPECT_FALSE(player->stopMove) << "the flight goes on";
}

TEST_F(BallTest, PlayerCollectsExactlyFiftyGold) {
  engine::GameObject* gold = Thing("Gold");
  playerBall->rigidbody->SetVelocity(Vector3(0, 0, 40));  // whatever the speed
  Touch(playerBall, gold);
  EXPECT_TRUE(gold->IsDestroying());
  // CollectedGold counts pieces, one here, while the stored sum reads 50 after that piece.
  EXPECT_EQ(level->CollectedGold, 1);
  EXPECT_EQ(app.Plain(MetaData::Strings::ScurityKeys::Gold), "50");
  EXPECT_FALSE(level->isCollectKey);
  StepFrames(app.world, 1);
  EXPECT_EQ(app.world.Find("Gold"), nullptr) << "removed";
}

struct BounceCase {
  const char* name;
  Vector3 offset;  // ball position at the contact, from where it was created
  Vector3 normal;
  Vector3 velocity;
};

class Bounce : public BallTest, public ::testing::WithParamInterface<BounceCase> {};

// r = d - 2 (d . n) n, normalised, times BallBounceForce (2 here).
TEST_P(Bounce, ReflectsTheWayFromTheCreationPoint) {
  const BounceCase& c = GetParam();
  // A factor other than 1 makes a forgotten multiplication visible in the result.
  playerBall->BallBounceForce = 2;
  playerBall->transform().SetPosition(playerBall->startPostion + c.offset);
  Touch(playerBall, Thing("Obstacle"), c.normal);
  const Vector3 v = playerBall->rigidbody->velocity();
  // At the creation point the way has length zero, and normalising it by plain division would give
  // NaN. The expected result there is no velocity at all.
  EXPECT_FALSE(std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z));
  EXPECT_NEAR(v.x, c.velocity.x, 1e-4f);
  EXPECT_NEAR(v.y, c.velocity.y, 1e-4f);
  EXPECT_NEAR(v.z, c.velocity.z, 1e-4f);
}

// Glancing, worked through: d = (3, 0, 4) and n = (0, 0, -1) give d . n = -4, so r = (3, 0, 4 - 8)
// = (3, 0, -4). Its length is 5, normalised it is (0.6, 0, -0.8), and times 2 it becomes (1.2, 0,
// -1.6). AlongTheWall has d . n = 0, so the direction stays as it was.
INSTANTIATE_TEST_SUITE_P(Directions, Bounce,
                         ::testing::Values(BounceCase{"HeadOn", {0, 0, 5}, {0, 0, -1}, {0, 0, -2}},
                                           BounceCase{"Glancing", {3, 0, 4}, {0, 0, -1}, {1.2f, 0, -1.6f}},
                                           BounceCase{"AlongTheWall", {0, 0, 5}, {1, 0, 0}, {0, 0, 2}},
                                           BounceCase{"AtTheCreationPoint", {0, 0, 0}, {0, 0, -1}, {0, 0, 0}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BallTest, ResetTwoSecondsAfterABouncePutsTheBallBack) {
  // Differs from the creation point on purpose, so the test can tell which of the two the reset
  // uses.
  player->point1StartPostion = Vector3(0, 0, 18);  // the stage the player is on now
  player->isShooting = true;
  playerBall->transform().SetPosition(Vector3(0.5f, 0, 22));
  Touch(playerBall, Thing("Obstacle"));
  StepFrames(app.world, 100);
  EXPECT_TRUE(player->isShooting) << "not before 2 s";
  EXPECT_EQ(playerBall->rigidbody->constraints(), engine::RigidbodyConstraints::None);
  // At 60 frames a second the reset is due around frame 120: 100 frames are about 1.67 s, and 122
  // are just past 2 s.
  StepFrames(app.world, 22);
  EXPECT_FALSE(player->isShooting);
  EXPECT_EQ(playerBall->transform().position(), Vector3(0, 0, 18));
  EXPECT_EQ(playerBall->rigidbody->constraints(), engine::RigidbodyConstraints::FreezeAll);
  EXPECT_EQ(playerBall->rigidbody->velocity(), Vector3::Zero());
  EXPECT_EQ(playerBall->startPostion, Vector3(0, 0, 0)) << "never updated";
}

// The opponent's reset does more than move the ball: it also clears BoardChecked, so the board is
// looked at again before the next shot.
TEST_F(BallTest, OpponentResetPreparesANewAttempt) {
  opponent->point1StartPostion = Vector3(3, 0, 18);
  opponent->BoardChecked = true;
  opponent->isShooting = true;
  Touch(aiBall, Thing("Ball"));
  StepFrames(app.world, 122);
  EXPECT_FALSE(opponent->isShooting);
  EXPECT_FALSE(opponent->BoardChecked) << "a fresh search";
  EXPECT_EQ(aiBall->transform().position(), Vector3(3, 0, 18));
}

// The bounce starts the two-second wait, and the goal 30 frames later does not cancel it.
TEST_F(BallTest, BounceIntoTheGoalScoresAndTheResetStillRuns) {
  player->point1StartPostion = Vector3(0, 0, 0);
  playerBall->transform().SetPosition(Vector3(0, 0, 5));
  Touch(playerBall, Thing("Obstacle"));
  StepFrames(app.world, 30);
  Touch(playerBall, Thing("Goal"));
  EXPECT_EQ(level->playerScore, 1);
  // Changed while the reset is pending. The ball ends at z = 18 and not at 0, which shows that the
  // reset reads the start position when it runs, not when it is scheduled.
  player->point1StartPostion = Vector3(0, 0, 18);  // the level moved the player on
  player->isShooting = true;
  // 30 + 92 = 122 frames since the bounce, just past the two seconds.
  StepFrames(app.world, 92);
  EXPECT_EQ(playerBall->transform().position(), Vector3(0, 0, 18));
}

// The physics world itself reports the contact of a ball flown by position into an obstacle.
TEST_F(BallTest, PlacedBallFlownIntoAWallBouncesOff) {
  engine::GameObject* wall = Thing("Obstacle");
  wall->transform().SetPosition(Vector3(0, 0, 3));
  wall->AddComponent<engine::BoxCollider>()->SetSize(Vector3(4, 4, 0.5f));
  // Stops at the first sign of a bounce. Sixty steps of 0.1 cover 6 units, well beyond the wall at
  // z = 3, so a missed contact ends the loop instead of hanging it.
  for (int i = 0; i < 60 && playerBall->rigidbody->constraints() != engine::RigidbodyConstraints::None; ++i) {
    // The body is frozen, so the flight is made by moving the transform, with one frame per step
    // for the physics world to notice the overlap.
    playerBall->transform().SetPosition(playerBall->transform().position() + Vector3(0, 0, 0.1f));
    StepFrames(app.world, 1);
  }
  ASSERT_EQ(playerBall->rigidbody->constraints(), engine::RigidbodyConstraints::None) << "no contact reported";
  EXPECT_EQ(level->countFailedShot, 1);
  EXPECT_LT(playerBall->rigidbody->velocity().z, 0) << "thrown back from the wall";
}

}  // namespace
