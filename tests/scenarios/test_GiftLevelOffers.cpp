// A gift level won with three balloons held, played from the command line as a person would: the
// bot wins it, a script walks every offer after it, and the support tool reads the profile back.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "RunBendshot.h"
#include "content/OfferScreens.h"
#include "core/MetaData.h"
#include "platform/PrefsStore.h"
#include "platform/Resources.h"
#include "platform/TempDir.h"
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
until shown NothanksButton 2
press NothanksButton
until shown WinPanel 2
)";

void ExpectInOrder(const std::string& trace, const std::vector<std::string>& pieces) {
  std::size_t at = 0;
  for (const std::string& piece : pieces) {
    const std::size_t found = trace.find(piece, at);
    ASSERT_NE(found, std::string::npos) << "missing, or out of order: " << piece;
    at = found + piece.size();
  }
}

// `bendshot-tools profile --data-dir DIR`, its standard output.
std::string Profile(const std::filesystem::path& dataDir) {
  const std::string command = std::string("'") + BENDSHOT_TOOLS_PROGRAM + "' profile --data-dir '" + dataDir.string() + "'";
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
    EXPECT_EQ(pclose(p), 0) << command;
  }
  return out;
}

}  // namespace

TEST(GiftLevelOffers, ThreeBalloonsLeadThroughTheUnlockOfferAndTheChestToTheWinPanel) {
  TempDir tmp;
  const auto data = tmp / "data";
  const auto trace = tmp / "trace.jsonl";
  std::ofstream(tmp / "script.txt") << kScript;
  const scenario::RunResult r = scenario::RunBendshot({"--headless", "--level", "3", "--autoplay", "--skill", "1", "--seed", "2",
                                                       "--data-dir", data.string(), "--script", (tmp / "script.txt").string(),
                                                       "--trace", trace.string()});
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string t = scenario::ReadFile(trace);
  // A press is traced once it has run, after what it did.
  ExpectInOrder(t, {
      R"("kind":"level","event":"ended","level":3,"result":"win")",
      R"("key":"CurrentLevel","value":4)",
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
      R"("text":"Best reward: 3 more unlocks")",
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
  EXPECT_EQ(opened, 3);

  const auto profile = nlohmann::json::parse(Profile(data), nullptr, false);
  ASSERT_TRUE(profile.is_object()) << "the profile tool printed no JSON";
  EXPECT_EQ(profile["gold"], gold) << "a fresh profile has no gold: only the chest paid";
  EXPECT_EQ(profile["character"], "skin7");
  std::set<std::string> owned;
  for (const auto& id : profile["items"]) owned.insert(id.get<std::string>());
  EXPECT_TRUE(owned.contains("skin7")) << "unlocked by three advertisements";
  for (const auto& id : items) EXPECT_TRUE(owned.contains(id)) << id << " was paid by the chest";
  EXPECT_EQ(owned.size(), 3 + items.size()) << "skin1, ball1, skin7 and the chest's items";
}
