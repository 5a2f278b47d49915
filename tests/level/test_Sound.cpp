/*
 * Checks how the effects manager and the music player turn stored settings into started or stopped
 * audio sources. Each test owns a SoundFixture, which makes a private settings store current,
 * captures the log and records source starts by object name. Settings are written straight to that
 * store, then PlaySound or Check is called and the recorded starts are compared with the expected
 * ones. The two settings differ when their key is missing: effects stay silent, music plays. Other
 * tests cover the instance pointers, destroyed sources and scene loads.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "level/MusicControl.h"
#include "level/SoundManger.h"
#include "system/Log.h"
#include "system/PrefsStore.h"
#include "engine/World.h"

using Sound = MetaData::Enumrations::SoundsEnum;

namespace {

const std::string kEffectsKey(MetaData::Strings::Keys::SoundsEffect);
const std::string kMusicKey(MetaData::Strings::Keys::Music);

// A world with an in-memory store, the log captured and every start of an audio source recorded.
struct SoundFixture {
  // Declared before the world, so it is destroyed after it and outlives the objects made there.
  std::unique_ptr<engine::PrefsStore> store = engine::PrefsStore::OpenInMemory();
  engine::World world;
  std::vector<std::string> started;  // object names, in order of starting
  int stopped = 0;
  engine::CallbackToken token;

  // The store becomes current before a test can create objects, so components find it from their
  // creation on. Clearing the log keeps lines of an earlier test out of LogCount.
  SoundFixture() {
    engine::PrefsStore::SetCurrent(store.get());
    engine::Log::SetCapture(true);
    engine::Log::ClearCapture();
    token = engine::AudioSource::Events().Add([this](const engine::AudioSource& source, bool start) {
      if (start)
        started.push_back(source.gameObject().name());
      else
        ++stopped;
    });
  }
  ~SoundFixture() {
    // The callback captures this, and members are destroyed in reverse order, so `started` goes
    // before the world. Without the removal, an audio event during the world's teardown would
    // write to members that no longer exist.
    engine::AudioSource::Events().Remove(token);
    engine::PrefsStore::SetCurrent(nullptr);
  }
  // Counts lines equal to the text, not lines containing it, so the complete message has to be
  // passed.
  int LogCount(const std::string& text) const {
    int n = 0;
    for (const auto& line : engine::Log::Captured()) n += line.text == text ? 1 : 0;
    return n;
  }

  engine::AudioSource* Source(const std::string& name, engine::Transform* parent) {
    engine::GameObject* o = world.CreateObject(name, parent);
    auto* source = o->AddComponent<engine::AudioSource>();
    source->clip = name + ".ogg";
    return source;
  }
  // The music player with its looping track, made as a scene makes it.
  MusicControl* Music() {
    MusicControl* music = nullptr;
    // Control and source are wired inside one Build call, so the source is in place when the track
    // is due to start. Callers can expect it to be playing on return, without running a frame.
    world.Build([&] {
      engine::GameObject* o = world.CreateObject("Music");
      music = o->AddComponent<MusicControl>();
      auto* source = o->AddComponent<engine::AudioSource>();
      source->clip = "theme.ogg";
      source->loop = true;
      music->audiosource = source;
    });
    return music;
  }
  // The manager with its sources under it, in this order; started by one frame.
  SoundManger* Manager(const std::vector<std::string>& names) {
    engine::GameObject* root = world.CreateObject("SoundManger");
    auto* manager = root->AddComponent<SoundManger>();
    // The sources are children of the manager's object, so they stay with it when a scene load
    // keeps it. List order is also the order in which starts are expected.
    for (const auto& name : names) manager->listSound.push_back(Source(name, &root->transform()));
    world.Frame();
    return manager;
  }
};

}  // namespace

struct PlayCase {
  const char* name;
  std::optional<int> effects;  // "SoundsEffect"; nullopt: never written (a fresh install)
  Sound sound;
  std::vector<std::string> plays;
};

class SoundMangerPlay : public ::testing::TestWithParam<PlayCase> {};

// The list holds "Goal" twice and the near miss "Goals". With the setting at 1, Sound::Goal must
// start exactly the two "Goal" objects and log "Sound Played" twice, so names match as a whole and
// the search does not stop at the first hit.
TEST_P(SoundMangerPlay, PlaysEveryMatchingSourceWhenEffectsAreOn) {
  const PlayCase& c = GetParam();
  SoundFixture f;
  if (c.effects) f.store->SetInt(kEffectsKey, *c.effects);
  SoundManger* manager = f.Manager({"Goal", "ShotBall", "Goal", "Goals", "Button"});
  manager->PlaySound(c.sound);
  EXPECT_EQ(f.started, c.plays);
  EXPECT_EQ(f.LogCount("Sound Played"), static_cast<int>(c.plays.size()));
  // An empty optional compared with 1 is false, so a missing key expects soundOn to be off, just
  // as 0 and 2 do.
  EXPECT_EQ(manager->soundOn, c.effects == 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, SoundMangerPlay,
                         ::testing::Values(PlayCase{"fresh_install_is_silent", std::nullopt, Sound::Button, {}},
                                           PlayCase{"switched_off", 0, Sound::Goal, {}},
                                           PlayCase{"any_value_but_one_is_off", 2, Sound::Goal, {}},
                                           PlayCase{"two_goal_sources_both_play", 1, Sound::Goal, {"Goal", "Goal"}},
                                           PlayCase{"one_match", 1, Sound::ShotBall, {"ShotBall"}},
                                           PlayCase{"no_source_plays_and_logs_nothing", 1, Sound::Lose, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The manager has already run its first frame when the key is written, so soundOn is still false
// then. PlaySound must therefore consult the store on each call instead of relying on the value
// from the start.
TEST(SoundManger, ASwitchOfTheSettingCountsFromTheNextSound) {
  SoundFixture f;
  SoundManger* manager = f.Manager({"Button"});
  EXPECT_FALSE(manager->soundOn);
  f.store->SetInt(kEffectsKey, 1);  // the menu's switch turned on, then its click sound
  manager->PlaySound(Sound::Button);
  EXPECT_EQ(f.started, std::vector<std::string>{"Button"});
  f.store->SetInt(kEffectsKey, 0);
  manager->PlaySound(Sound::Button);
  EXPECT_EQ(f.started.size(), 1u);
}

TEST(SoundManger, SkipsSourcesThatAreGoneAndSurvivesSceneLoads) {
  SoundFixture f;
  f.store->SetInt(kEffectsKey, 1);
  f.world.RegisterScene("Other", [](engine::World& w) { w.CreateObject("scenery"); });
  SoundManger* manager = f.Manager({"Win", "Win"});
  // Both sources are named "Win", and the test leaves the destroyed one's entry in listSound. A
  // single recorded start shows that the dead entry was passed over and the other source still
  // plays after the load.
  f.world.Destroy(&manager->listSound[0]->gameObject());
  f.world.Frame();
  f.world.LoadScene("Other");
  ASSERT_EQ(SoundManger::instance, manager);
  ASSERT_NE(f.world.Find("SoundManger"), nullptr) << "kept across the load";
  manager->PlaySound(Sound::Win);
  EXPECT_EQ(f.started, std::vector<std::string>{"Win"});
}

TEST(SoundManger, ALaterCopyTakesOverTheInstance) {
  SoundFixture f;
  SoundManger* first = f.Manager({});
  SoundManger* second = f.Manager({});
  EXPECT_EQ(SoundManger::instance, second);
  // A departing manager may clear the pointer only if it still refers to itself; otherwise
  // destroying the first would silence the second.
  f.world.Destroy(&first->gameObject());
  f.world.Frame();
  EXPECT_EQ(SoundManger::instance, second) << "the old copy leaving does not clear the new one";
  f.world.Destroy(&second->gameObject());
  f.world.Frame();
  EXPECT_EQ(SoundManger::instance, nullptr);
}

// --- music ---

struct MusicCase {
  const char* name;
  std::optional<int> music;  // "Music"; nullopt: never written
  bool playingBefore;
  bool playingAfter;
  int startsByCheck;  // starts of the music caused by Check itself
};

class MusicControlCheck : public ::testing::TestWithParam<MusicCase> {};

TEST_P(MusicControlCheck, FollowsTheMusicSetting) {
  const MusicCase& c = GetParam();
  SoundFixture f;
  f.store->SetInt(kMusicKey, 1);  // whatever the case, the music starts with the game
  MusicControl* music = f.Music();
  ASSERT_TRUE(music->audiosource->isPlaying()) << "started at creation";
  if (!c.playingBefore) music->audiosource->Stop();
  // Creation itself recorded a start. Clearing the record here leaves only the starts made by
  // Check to be counted.
  f.started.clear();

  // The key was set to 1 above, so the missing-key case has to delete it again.
  if (c.music)
    f.store->SetInt(kMusicKey, *c.music);
  else
    f.store->DeleteKey(kMusicKey);
  music->Check();
  EXPECT_EQ(music->audiosource->isPlaying(), c.playingAfter);
  EXPECT_EQ(static_cast<int>(f.started.size()), c.startsByCheck) << "a playing track is not restarted";
}

INSTANTIATE_TEST_SUITE_P(Cases, MusicControlCheck,
                         ::testing::Values(MusicCase{"no_key_starts", std::nullopt, false, true, 1},
                                           MusicCase{"off_stops", 0, true, false, 0},
                                           MusicCase{"off_stays_off", 0, false, false, 0},
                                           MusicCase{"on_and_playing_is_left_alone", 1, true, true, 0},
                                           MusicCase{"on_and_stopped_starts", 1, false, true, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// No key is written here, so both components fall back to their defaults. The record holds only
// the object name "Music": the track started and the "Button" source did not.
TEST(MusicControl, FreshInstallPlaysMusicButNoEffects) {
  SoundFixture f;
  MusicControl* music = f.Music();
  SoundManger* sounds = f.Manager({"Button"});
  sounds->PlaySound(Sound::Button);
  EXPECT_EQ(MusicControl::instance, music);
  EXPECT_TRUE(music->gameObject().persistent());
  EXPECT_EQ(f.started, std::vector<std::string>{"Music"});
  EXPECT_TRUE(music->audiosource->isPlaying());
}

TEST(MusicControl, WithoutASourceItSaysSoAndCarriesOn) {
  SoundFixture f;
  auto* music = f.world.CreateObject("Music")->AddComponent<MusicControl>();
  music->Check();
  // At least one line is required, not exactly one, so the test does not depend on whether
  // creation reports the lack of a source as well as Check.
  EXPECT_GE(f.LogCount("MusicControl on \"Music\": no audio source for the music"), 1);
  f.world.Frame();
}
