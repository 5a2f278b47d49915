// Audio model: a clip plays for its registered length in unscaled time, and every start and
// stop of a playing source is reported once.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/AudioSource.h"
#include "system/Log.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "support/Frames.h"

using testing_support::StepFrames;

namespace {

using engine::AudioSource;
using engine::GameObject;
using engine::World;

// Names are copied into strings, so a record can still be compared once its source is destroyed.
// The defaulted equality lets a test compare the whole list, which makes a missing, extra or
// misordered report fail.
struct AudioEvent {
  std::string object;
  std::string clip;
  bool started;
  bool operator==(const AudioEvent&) const = default;
};

class AudioSourceTest : public testing::Test {
 public:  // the case tables below reach in through plain functions
  // The log capture and the listener list are reached through static calls and so outlive one
  // test. Captured lines are cleared here, and the token is kept so that the destructor can take
  // the listener off again.
  AudioSourceTest() {
    engine::Log::SetCapture(true);
    engine::Log::ClearCapture();
    token = AudioSource::Events().Add([this](const AudioSource& s, bool started) {
      events.push_back({s.gameObject().name(), s.clip, started});
    });
    // Half a second is 30 frames of 1/60 s. The tests check a few frames before and after a clip's
    // end, so float rounding in the summed time cannot decide the result.
    AudioSource::SetClipLength("test.kick", 0.5f);
    object = world.CreateObject("Ball");
    source = object->AddComponent<AudioSource>();
    source->clip = "test.kick";
  }
  // The listener holds this fixture's address. It has to go before the members do: events is
  // destroyed before world, so a stop reported during the world's teardown would otherwise write
  // into a dead vector.
  ~AudioSourceTest() override { AudioSource::Events().Remove(token); }

  World world;  // fixed 1/60 s frames
  engine::CallbackToken token;
  std::vector<AudioEvent> events;
  // Both pointers refer to things the world owns, and they dangle once the object is destroyed.
  GameObject* object = nullptr;
  AudioSource* source = nullptr;
};

TEST_F(AudioSourceTest, NonLoopingClipStopsAfterItsLength) {
  StepFrames(world, 3);
  EXPECT_FALSE(source->isPlaying());
  source->Play();
  EXPECT_TRUE(source->isPlaying());
  StepFrames(world, 27);  // 0.45 s of the 0.5 s clip
  EXPECT_TRUE(source->isPlaying());
  StepFrames(world, 6);  // 0.55 s
  EXPECT_FALSE(source->isPlaying());
  // Ending by itself is not a stop, and stopping a finished clip reports nothing.
  source->Stop();
  EXPECT_EQ(events, (std::vector<AudioEvent>{{"Ball", "test.kick", true}}));
}

// The fallback length is checked through playback too: 57 frames are 0.95 s and the source still
// plays, 63 frames are 1.05 s and it has ended.
TEST_F(AudioSourceTest, UnknownClipLastsOneSecond) {
  source->clip = "test.never-registered";
  EXPECT_EQ(AudioSource::ClipLength(source->clip), 1.0f);
  source->Play();
  StepFrames(world, 57);
  EXPECT_TRUE(source->isPlaying());
  StepFrames(world, 6);
  EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioSourceTest, ClipEndsOnUnscaledTimeWhileGameIsPaused) {
  engine::Time::SetTimeScale(0);
  source->Play();
  StepFrames(world, 36);  // 0.6 s of real time, no game time
  EXPECT_EQ(world.time().time, 0.0);
  EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioSourceTest, LoopingClipPlaysUntilStopped) {
  source->loop = true;
  source->Play();
  StepFrames(world, 120);  // four lengths
  EXPECT_TRUE(source->isPlaying());
  source->Stop();
  EXPECT_FALSE(source->isPlaying());
  source->Stop();  // already stopped: no second report
  EXPECT_EQ(events, (std::vector<AudioEvent>{{"Ball", "test.kick", true}, {"Ball", "test.kick", false}}));
}

// A second Play on a playing source reports another start with no stop between them. The last
// check falls 36 frames, or 0.6 s, after the second start, which is past the clip's end.
TEST_F(AudioSourceTest, EveryPlayIsReportedOnceAndRestartsTheClip) {
  source->Play();
  StepFrames(world, 24);  // 0.4 s
  source->Play();
  StepFrames(world, 18);  // 0.7 s after the first play, 0.3 s after the second
  EXPECT_TRUE(source->isPlaying());
  StepFrames(world, 18);
  EXPECT_FALSE(source->isPlaying());
  EXPECT_EQ(events, (std::vector<AudioEvent>{{"Ball", "test.kick", true}, {"Ball", "test.kick", true}}));
}

TEST_F(AudioSourceTest, DisablingOrDestroyingStopsAPlayingSource) {
  struct Case {
    const char* name;
    // A lambda without captures converts to a plain function pointer, so the fixture comes in as
    // an argument. Access through a base reference is also why its members must be public.
    void (*stop)(AudioSourceTest&);
  };
  const Case cases[] = {
      {"component disabled", [](AudioSourceTest& t) { t.source->SetEnabled(false); }},
      {"object deactivated", [](AudioSourceTest& t) { t.object->SetActive(false); }},
      {"parent deactivated",
       [](AudioSourceTest& t) {
         GameObject* parent = t.world.CreateObject("Pitch");
         // The source is already playing when it gets its parent, so the stop has to reach it
         // through the hierarchy and not through its own active flag.
         t.object->transform().SetParent(&parent->transform());
         parent->SetActive(false);
       }},
      {"object destroyed",
       [](AudioSourceTest& t) {
         t.world.Destroy(t.object);
         t.world.Frame();  // destruction happens at the end of the frame
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts with an empty list and replaces object and source, because the stop
    // functions act on those two members. The expected pair is then this case's start and stop
    // alone.
    events.clear();
    object = world.CreateObject(std::string("Source ") + c.name);
    source = object->AddComponent<AudioSource>();
    source->clip = "test.kick";
    source->loop = true;
    source->Play();
    const std::string name = object->name();  // the object may be gone after the stop
    // After a destruction source points to freed memory, so for that case the reported events are
    // the only evidence of the stop.
    const bool destroys = std::string(c.name) == "object destroyed";
    c.stop(*this);
    EXPECT_EQ(events, (std::vector<AudioEvent>{{name, "test.kick", true}, {name, "test.kick", false}}));
    if (!destroys) {
      EXPECT_FALSE(source->isPlaying());
    }
  }
}

TEST_F(AudioSourceTest, PlayIsRefusedWhileDisabledOrWithoutClip) {
  source->SetEnabled(false);
  source->Play();
  EXPECT_FALSE(source->isPlaying());
  // An empty capture must end the test here, since back() on an empty vector is undefined.
  ASSERT_FALSE(engine::Log::Captured().empty());
  EXPECT_EQ(engine::Log::Captured().back().level, engine::LogLevel::Warning);

  source->SetEnabled(true);
  source->clip.clear();
  source->Play();
  EXPECT_FALSE(source->isPlaying());
  EXPECT_TRUE(events.empty());
}

// The clip and flags are set after AddComponent, so playback can only begin properly if waking
// waits until the Build function has returned. Switching the object off and on then adds a stop
// and a second start.
TEST_F(AudioSourceTest, PlayOnAwakeStartsWhenTheBuiltObjectWakesAndOnEachReenable) {
  AudioSource* music = nullptr;
  world.Build([&] {
    music = world.CreateObject("Music")->AddComponent<AudioSource>();
    music->clip = "test.theme";
    music->loop = true;
    music->playOnAwake = true;
  });
  EXPECT_TRUE(music->isPlaying());
  music->gameObject().SetActive(false);
  music->gameObject().SetActive(true);
  EXPECT_TRUE(music->isPlaying());
  EXPECT_EQ(events, (std::vector<AudioEvent>{
                        {"Music", "test.theme", true}, {"Music", "test.theme", false}, {"Music", "test.theme", true}}));
}

TEST(AudioClipLengthTest, BadLengthIsLoggedAndKeepsThePreviousOne) {
  engine::Log::SetCapture(true);
  AudioSource::SetClipLength("test.whistle", 2.0f);
  const float bad[] = {-1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()};
  for (float seconds : bad) {
    // Clearing on every pass makes the expected size of one count the current bad value's message
    // alone.
    engine::Log::ClearCapture();
    AudioSource::SetClipLength("test.whistle", seconds);
    EXPECT_EQ(AudioSource::ClipLength("test.whistle"), 2.0f) << seconds;
    ASSERT_EQ(engine::Log::Captured().size(), 1u) << seconds;
    EXPECT_NE(engine::Log::Captured()[0].text.find("test.whistle"), std::string::npos);
  }
  AudioSource::SetClipLength("test.whistle", 0.25f);  // a good value still replaces it
  EXPECT_EQ(AudioSource::ClipLength("test.whistle"), 0.25f);
}

TEST(AudioVolumeTest, VolumeIsClampedToZeroOne) {
  World world;
  auto* source = world.CreateObject("Crowd")->AddComponent<AudioSource>();
  EXPECT_EQ(source->volume(), 1.0f);
  // NaN needs its own case because every ordered comparison with it is false, so a plain clamp
  // could let it through. Here it has to come out as 0, just as -2 does, while 5 becomes 1.
  const std::pair<float, float> cases[] = {{0.3f, 0.3f}, {-2, 0}, {5, 1}, {std::nanf(""), 0}};
  for (auto [input, expected] : cases) {
    source->SetVolume(input);
    EXPECT_EQ(source->volume(), expected) << input;
  }
}

}  // namespace
