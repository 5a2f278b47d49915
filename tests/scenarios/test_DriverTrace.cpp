// The trace on its own: what it follows, and that it lets go when it ends.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

#include "driver/Trace.h"
#include "engine/World.h"
#include "level/LevelEvents.h"
#include "system/Log.h"
#include "system/PrefsStore.h"

// A listener left behind would write through a trace that is gone (the next driver of the same
// process, or a log line at exit, would then touch freed memory).
TEST(DriverTrace, FollowsItsSourcesWhileItLivesAndNoLonger) {
  engine::World world;
  const auto store = engine::PrefsStore::OpenInMemory();
  std::ostringstream out;
  const auto raiseAll = [&](const std::string& tag, int level) {
    engine::Log::Info("line " + tag);
    store->SetInt("Gold" + tag, 1);
    LevelEvents::OnEnded().Invoke({level, true});
  };
  {
    driver::Trace trace(&out, world);
    trace.FollowLog();
    trace.FollowStore(*store);
    trace.FollowGame();
    raiseAll("A", 7);
  }
  raiseAll("B", 8);

  const std::string text = out.str();
  for (const char* written : {"\"kind\":\"log\",\"level\":\"info\",\"text\":\"line A\"", "\"kind\":\"pref\"",
                              "\"key\":\"GoldA\"", "\"kind\":\"level\",\"event\":\"ended\",\"level\":7"})
    EXPECT_NE(text.find(written), std::string::npos) << written << " is missing from:\n" << text;
  for (const char* after : {"line B", "GoldB", "\"level\":8"})
    EXPECT_EQ(text.find(after), std::string::npos) << after << " was traced after the trace ended:\n" << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3) << text;
}
