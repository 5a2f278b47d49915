// The packaged reward list against the chest screen and the catalog.

#include <gtest/gtest.h>

#include "content/OfferScreens.h"
#include "core/VandrelCore.h"
#include "rewards/VandrelRewardModel.h"

TEST(RewardAsset, FitsTheChestScreenAndNamesCatalogItems) {
  const auto model = VandrelRewardModel::Load(content::kChestSlots);
  ASSERT_TRUE(model.has_value());
  EXPECT_GE(model->reward.size(), 4u * content::kChestSlots);
  const auto catalog = VandrelCore::ReadIAP();
  ASSERT_TRUE(catalog.has_value());
  for (const auto& problem : model->ItemsMissingFrom(*catalog, "VandrelRewardModel")) ADD_FAILURE() << problem;
}
