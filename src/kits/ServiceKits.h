#pragma once
// The simulated service kits of one run, reached by the game through Current(). The driver makes
// one set for the data folder, sets it current, connects the listeners to its trace, and keeps it
// alive until the world that uses it is gone.

#include <filesystem>

#include "kits/AdKit.h"
#include "kits/AppAnalytics.h"
#include "kits/EventAnalytics.h"
#include "kits/PublisherKit.h"
#include "kits/PushKit.h"

namespace engine {

class World;

class ServiceKits {
 public:
  // The analytics files and the push permission go into `dataFolder`; an empty path writes no files.
  explicit ServiceKits(const std::filesystem::path& dataFolder)
      : appAnalytics_(dataFolder), eventAnalytics_(dataFolder), pushKit_(dataFolder) {}
  ServiceKits(const ServiceKits&) = delete;
  ServiceKits& operator=(const ServiceKits&) = delete;

  AppAnalytics& appAnalytics() { return appAnalytics_; }
  EventAnalytics& eventAnalytics() { return eventAnalytics_; }
  PublisherKit& publisherKit() { return publisherKit_; }
  AdKit& adKit() { return adKit_; }
  PushKit& pushKit() { return pushKit_; }

  // Between frames: the kits catch up with the game clock and deliver their callbacks, and the
  // game's input is blocked while a full-screen advertisement covers it.
  void Pump(World& world);

  // The set the game uses. Not owned. With none set, a set that writes no files is made (with a
  // warning) so that code running before boot, and tests that do not care, still work.
  static ServiceKits& Current();
  static void SetCurrent(ServiceKits* kits);

 private:
  AppAnalytics appAnalytics_;
  EventAnalytics eventAnalytics_;
  PublisherKit publisherKit_;
  AdKit adKit_;
  PushKit pushKit_;
};

}  // namespace engine
