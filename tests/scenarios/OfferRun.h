#pragma once
// One level of the real game in this process, for the offers after it: the driver with a data
// folder, the level's scene, the simulated ad kit, and helpers to win, press and watch.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <variant>
#include <string>
#include <vector>

#include "driver/HeadlessDriver.h"
#include "content/ApplicationObjects.h"
#include "content/PlayLevel.h"
#include "content/Scenes.h"
#include "level/GameManger.h"
#include "kits/AdKit.h"
#include "engine/Button.h"
#include "system/Log.h"
#include "system/PrefsStore.h"
#include "kits/ServiceKits.h"
#include "support/TempDir.h"
#include "engine/World.h"
#include "support/Frames.h"

namespace scenario {

class OfferRun {
 public:
  // `fill`: the chance that an advertisement loads (0: none is ever ready).
  explicit OfferRun(int level, double fill = 1) {
    driver::DriverOptions o;
    o.dataDir = tmp_ / "data";
    o.level = level;
    o.startLevel = content::PlayLevel;
    o.registerScenes = [](engine::World& w) { content::RegisterScenes(w); };
    o.createApplication = [](engine::World& w) { content::CreateApplicationObjects(w); };
    driver_ = std::make_unique<driver::HeadlessDriver>(std::move(o));
    Kit().SetFillProbability(fill);
    const int code = driver_->Prepare();
    EXPECT_EQ(code, 0);
    logToken_ = engine::Log::Listeners().Add([this](const engine::LogLine& l) { log.push_back(l.text); });
    prefsToken_ = store().Changes().Add([this](const engine::PrefsChange& c) {
      if (c.value && std::holds_alternative<int>(*c.value))
        writes.push_back(c.key + "=" + std::to_string(std::get<int>(*c.value)));
    });
    eventsToken_ = engine::ServiceKits::Current().appAnalytics().Events().Add(
        [this](const engine::AnalyticsEvent& e) { events.push_back(e.name); });
  }
  ~OfferRun() {
    engine::ServiceKits::Current().appAnalytics().Events().Remove(eventsToken_);
    engine::Log::Listeners().Remove(logToken_);
    store().Changes().Remove(prefsToken_);
    driver_.reset();
  }

  engine::World& world() { return driver_->world(); }
  engine::PrefsStore& store() { return engine::PrefsStore::Current(); }
  engine::AdKit& Kit() { return engine::ServiceKits::Current().adKit(); }
  GameManger& level() { return *GameManger::instance; }

  // Scores every stage for the player, one goal effect after the other.
  void Win() {
    ASSERT_NE(GameManger::instance, nullptr);
    const int stages = level().levelLength;
    for (int k = 0; k < stages; ++k) {
      level().PlayerWin();
      testing_support::StepSeconds(world(), 1.05);
    }
    ASSERT_TRUE(level().GameEnd);
  }
  bool Shown(const std::string& name) { return world().Find(name) != nullptr; }
  void Press(const std::string& name) {
    engine::GameObject* o = world().Find(name);
    ASSERT_NE(o, nullptr) << name << " is not shown";
    engine::Button* b = o->GetComponent<engine::Button>();
    ASSERT_NE(b, nullptr) << name;
    ASSERT_TRUE(b->Press()) << name;
  }
  // The rewarded advertisement now on screen, watched to its end (and the kit's events delivered).
  void Watch() {
    testing_support::StepSeconds(world(), 0.05);
    ASSERT_TRUE(Kit().IsShowing());
    Kit().Finish();
    testing_support::StepSeconds(world(), 0.05);
  }
  void CloseEarly() {
    testing_support::StepSeconds(world(), 0.05);
    ASSERT_TRUE(Kit().IsShowing());
    Kit().Close(true);
    testing_support::StepSeconds(world(), 0.05);
  }
  bool Sent(const std::string& event) const { return std::find(events.begin(), events.end(), event) != events.end(); }

  bool Logged(const std::string& text) const { return std::find(log.begin(), log.end(), text) != log.end(); }

  std::vector<std::string> events;  // analytics events by name, the first service only
  std::vector<std::string> log;
  std::vector<std::string> writes;  // integer writes to the store, "KEY=N", in order
  bool Wrote(const std::string& keyValue) const {
    return std::find(writes.begin(), writes.end(), keyValue) != writes.end();
  }
  bool WroteKey(const std::string& key) const {
    return std::any_of(writes.begin(), writes.end(), [&](const std::string& w) { return w.rfind(key + "=", 0) == 0; });
  }

 private:
  testing_support::TempDir tmp_;
  std::unique_ptr<driver::HeadlessDriver> driver_;
  engine::CallbackToken eventsToken_, logToken_, prefsToken_;
};

}  // namespace scenario
