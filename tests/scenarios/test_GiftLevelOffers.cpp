// A gift level won with three balloons held, played from the command line as a person would: the
// bot wins it, a script walks every offer after it (the chest opened to its last slot), and the
// support tool reads the profile back.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "RunBendshot.h"
#include "content/OfferScreens.h"
#include "core/MetaData.h"
#include "system/Base64.h"
#include "system/PrefsStore.h"
#include "system/Resources.h"
#include "support/TempDir.h"
#include "rewards/VandrelRewardModel.h"

using testing_support::TempDir;

namespace {

// Level 4 (--level 3) is a gift level. With seed 2 the bot at full skill wins it without picking
// up the key, so the key offer comes first.
constexpr const char* kScript = R"(pref int CountBalloon 3
until shown CollectMissedUI 60
press CollectMissedButtonCancle
until shown UnLuckUI 5
# one advertisement a piece; the next one loads in a second
press UnLuckButtonOk
ad finish
until shown UnLuckUI 5
wait 1.1
press UnLuckButtonOk
ad finish
until shown UnLuckUI 5
wait 1.1
press UnLuckButtonOk
ad finish
until shown SelectButton 5
press SelectButton
until shown BestRewardUI 5
press UnLockButton
wait 1.5
press UnLockButton
wait 1.5
press UnLockButton
wait 1.5
press AddMoreButton
ad finish
until shown UnLockButton 2
# the three more unlocks open the last three slots; only then is the way on shown
press UnLockButton
wait 1.5
press UnLockButton
wait 1.5
press UnLockButton
until shown NothanksButton 2
press NothanksButton
until shown WinPanel 2
)";

using scenario::ExpectInOrder;

// `bendshot-tools profile --data-dir DIR`, its standard output.
std::string Profile(const std::filesystem::path& dataDir) {
  const std::string command =
      std::string("'") + BENDSHOT_TOOLS_PROGRAM + "' profile --data-dir '" + dataDir.string() + "'";
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
    EXPECT_EQ(pclose(p), 0) << command;
  }
  return out;
}

// The balance as last written before `mark` in the trace (the store keeps it as the Base64 of
// its digits), else `fallback`.
int GoldBefore(const std::string& trace, const std::string& mark, int fallback) {
  const std::string key = R"("key":"Gold","value":")";
  const std::size_t end = trace.find(mark);
  const std::size_t at = trace.rfind(key, end);
  if (end == std::string::npos || at == std::string::npos) return fallback;
  const std::size_t from = at + key.size();
  const auto bytes = engine::Base64Decode(trace.substr(from, trace.find('"', from) - from));
  if (!bytes) {
    ADD_FAILURE() << "a Gold write that is not Base64";
    return fallback;
  }
  return std::stoi(std::string(bytes->begin(), bytes->end()));
}

}  // namespace

TEST(GiftLevelOffers, ThreeBalloonsLeadThroughTheUnlockOfferAndTheChestToTheWinPanel) {
  TempDir tmp;
  const auto data = tmp / "data";
  const auto trace = tmp / "trace.jsonl";
  std::ofstream(tmp / "script.txt") << kScript;
  // The profile before: a level started directly writes the first run's defaults (the starting
  // gold among them).
  std::ofstream(tmp / "start.txt") << "quit\n";
  ASSERT_EQ(scenario::RunBendshot(
                {"--headless", "--level", "3", "--data-dir", data.string(), "--script", (tmp / "start.txt").string()})
                .code,
            0);
  const auto before = nlohmann::json::parse(Profile(data), nullptr, false);
  ASSERT_TRUE(before.is_object()) << "the profile tool printed no JSON";
  std::set<std::string> ownedBefore;
  for (const auto& id : before["items"]) ownedBefore.insert(id.get<std::string>());
  ASSERT_FALSE(ownedBefore.contains("skin7"));

  const scenario::RunResult r =
      scenario::RunBendshot({"--headless", "--level", "3", "--autoplay", "--skill", "1", "--seed", "2", "--data-dir",
                             data.string(), "--script", (tmp / "script.txt").string(), "--trace", trace.string()});
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string t = scenario::ReadFile(trace);
  // A press is traced once it has run, after what it did.
  ExpectInOrder(t, {
                       // The win is stored before it is announced.
                       R"("key":"CurrentLevel","value":4)",
                       R"("kind":"level","event":"ended","level":3,"result":"win")",
                       R"("kind":"ui","name":"CollectMissedUI","shown":true)",
                       R"("text":"Surprise box: 80 % -> 100 %")",
                       R"("kind":"press","name":"CollectMissedButtonCancle")",
                       R"("kind":"ui","name":"UnLuckUI","shown":true)",
                       R"("text":"Unlock offer: skin7, 3 videos left")",
                       R"("kind":"press","name":"UnLuckButtonOk")",
                       R"("kind":"ad","what":"reward","format":"rewarded")",
                       R"("text":"Unlock offer: skin7, 2 videos left")",
                       R"("kind":"ad","what":"reward","format":"rewarded")",
                       R"("text":"Unlock offer: skin7, 1 video left")",
                       R"("kind":"ad","what":"reward","format":"rewarded")",
                       R"("text":"Unlock offer: skin7 unlocked")",
                       R"("key":"CurrentPlayer")",
                       R"("text":"Unlock offer: skin7 selected")",
                       R"("kind":"ui","name":"BestRewardUI","shown":true)",
                       R"("kind":"press","name":"SelectButton")",
                       R"("key":"CountBalloon","value":2})",  // in the same change as the slot it paid
                       R"("text":"Best reward: opening )",
                       R"("kind":"press","name":"UnLockButton")",
                       R"("key":"CountBalloon","value":1})",  // in the same change as the slot it paid
                       R"("text":"Best reward: opening )",
                       R"("kind":"press","name":"UnLockButton")",
                       R"("key":"CountBalloon","value":0})",  // in the same change as the slot it paid
                       R"("text":"Best reward: opening )",
                       R"("kind":"press","name":"UnLockButton")",
                       R"("kind":"press","name":"AddMoreButton")",
                       R"("kind":"ad","what":"reward","format":"rewarded")",
                       R"("key":"ChestExtraUnlocks","value":3})",  // kept until used
                       R"("text":"Best reward: 3 more unlocks")",
                       R"("key":"ChestExtraUnlocks","value":2})",
                       R"("text":"Best reward: opening )",
                       R"("key":"ChestExtraUnlocks","value":1})",
                       R"("text":"Best reward: opening )",
                       R"("op":"delete","key":"ChestExtraUnlocks")",
                       R"("text":"Best reward: opening )",
                       R"("kind":"ui","name":"BestRewardUI","shown":false)",
                       R"("kind":"ui","name":"WinPanel","shown":true)",
                       R"("kind":"press","name":"NothanksButton")",
                   });

  // What the three slots paid, from the store and the packaged list.
  const auto model = VandrelRewardModel::Load(content::kChestSlots);
  ASSERT_TRUE(model.has_value());
  int gold = 0, opened = 0;
  std::set<std::string> items;
  {
    auto store = engine::PrefsStore::Open(data);
    for (const auto& entry : model->reward) {
      if (!store->HasKey(entry->OpenedKey())) continue;
      ++opened;
      if (entry->IsItem())
        items.insert(std::string(*MetaData::ToName(entry->VI)));
      else
        gold += entry->Value;
    }
  }
  EXPECT_EQ(opened, 6) << "three for the balloons, three for the advertisement: the whole chest";

  const auto after = nlohmann::json::parse(Profile(data), nullptr, false);
  ASSERT_TRUE(after.is_object()) << "the profile tool printed no JSON";
  EXPECT_EQ(after["gold"].get<int>(),
            GoldBefore(t, R"("kind":"ui","name":"BestRewardUI","shown":true)", before["gold"]) + gold)
      << "the chest paid its gold slots, nothing else after it";
  EXPECT_EQ(after["character"], "skin7");
  std::set<std::string> expected = ownedBefore;
  expected.insert("skin7");  // unlocked by three advertisements
  expected.insert(items.begin(), items.end());
  std::set<std::string> owned;
  for (const auto& id : after["items"]) owned.insert(id.get<std::string>());
  EXPECT_EQ(owned, expected);
}
