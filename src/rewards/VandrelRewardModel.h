#pragma once
// The designers' reward list (asset "VandrelRewardModel" of the resources): the chests' entries,
// grouped by Id, and the reward track's length and mode. Loading checks it whole, so a chest
// never meets a half-made list: a fault is refused with "<file>: <field>: what is wrong".

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/VandrelCore.h"
#include "rewards/BalloonReward.h"

class RewardModelError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct VandrelRewardModel {
  static constexpr std::string_view AssetName = "VandrelRewardModel";

  struct ConstVariable {
    static constexpr std::string_view CurrentFillAmount = "CurrentFillAmount";
    static constexpr std::string_view CurrentIndexReward = "CurrentIndexReward";
  };

  int countLevel = 1;
  bool isRandomReward = false;
  // Shared entries: the controller's list holds the same objects, so a flag set through either
  // is seen by both.
  std::vector<std::shared_ptr<BalloonReward>> reward;

  // `slotCount` is the chest screen's number of slots; every chest must fill exactly that many
  // (0 leaves the count unchecked). Throws RewardModelError naming `origin` and the field.
  static VandrelRewardModel FromJson(const nlohmann::ordered_json& json, const std::string& origin, int slotCount);
  // The packaged asset; nothing when it is not there. A malformed one throws RewardModelError.
  static std::optional<VandrelRewardModel> Load(int slotCount);
  static VandrelRewardModel LoadFile(const std::string& file, int slotCount);

  // Item entries whose item the catalog does not sell, one "<origin>: reward[i].VI: ..." each;
  // empty when every item is there. A chest must never pay an item the profile cannot hold.
  std::vector<std::string> ItemsMissingFrom(const VandrelCore::VandrelIAPManagerRun& catalog,
                                            const std::string& origin) const;
};
