#pragma once
// The whole game (splash, menu, levels) in this process on the headless clock, for checks on its
// objects, with its saves in a fresh folder.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "driver/HeadlessDriver.h"
#include "content/ApplicationObjects.h"
#include "content/Scenes.h"
#include "support/TempDir.h"
#include "engine/World.h"

namespace scenario {

struct InProcessGame {
  testing_support::TempDir tmp;
  std::unique_ptr<driver::HeadlessDriver> driver;

  explicit InProcessGame(std::uint64_t seed) {
    driver::DriverOptions o;
    o.seed = seed;
    o.dataDir = tmp / "data";
    o.registerScenes = content::RegisterScenes;
    o.createApplication = [](engine::World& w) { content::CreateApplicationObjects(w); };
    driver = std::make_unique<driver::HeadlessDriver>(std::move(o));
    EXPECT_EQ(driver->Prepare(), driver::kExitOk);
  }
  engine::World& world() { return driver->world(); }
};

}  // namespace scenario
