#pragma once
// One entry of the reward list: a chest slot's prize. Entries with the same Id form one chest;
// (Id, Value) names the entry's opened key in the store.

#include <cstdint>
#include <string>

#include "core/MetaData.h"

struct BalloonReward {
  int32_t Id = 0;
  MetaData::Category Category = MetaData::Category::VirtualCurrency;
  MetaData::TypeItem VI = MetaData::TypeItem::none;
  MetaData::VirtualCurrency VC = MetaData::VirtualCurrency::Gold;
  bool isBest = false;
  int32_t Amount = 0;
  int32_t Value = 0;
  bool isOpen = false;  // run time: the opened key exists

  bool IsItem() const { return Category == MetaData::Category::VirtualItem; }
  // "{Id}_{Value}", written as "1" once the entry is opened.
  std::string OpenedKey() const { return MetaData::RewardKey(Id, Value); }
  bool OpenedKeyExists() const;
};

// Pays one entry through the economy: the item for an item entry, else Value gold (whatever its
// currency says). Shared by the chest and the reward track.
void PayReward(const BalloonReward& reward);
