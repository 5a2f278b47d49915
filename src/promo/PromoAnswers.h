#pragma once
// The texts the promo service answers with, byte for byte what the game reads: three status
// words and two JSON shapes with members in the game's field order. A code's plain text never
// leaves the service: "Pass" is always empty.

#include <string>
#include <string_view>
#include <vector>

#include "promo/PromoStore.h"

namespace promo {

// The game's own spellings.
inline constexpr std::string_view kSccessfull = "Sccessfull";
inline constexpr std::string_view kSccessfullSccessfull = "SccessfullSccessfull";
inline constexpr std::string_view kFaildServer = "FaildServer";

// {"PlayerList":[{"Player":s,"PromoCode":s},...]}, the code id in decimal as a string.
std::string PlayerListAnswer(const std::vector<Redemption>& redemptions);

// {"promoPass":{"pwPromoList":[{"Id":n,"Pass":"","Hash":s},...]},
//  "promoCode":{"promoCodeKey":s,"dateTime":s,"listPromo":[...]}}. Without a campaign the
// key and date are empty and the list is empty.
std::string CodeTableAnswer(const std::vector<CodeDigest>& codes, const Campaign* campaign);

// A reward list as "listPromo" carries it: [{"category":n,"vc":n,"vi":n,"value":n},...].
// The stores keep it in this form too.
std::string RewardListJson(const std::vector<PromoReward>& rewards);
// Throws std::invalid_argument for a text that is not such a list.
std::vector<PromoReward> ParseRewardListJson(std::string_view text);

// "gold:500" or "item:skin3" (the command line's --reward); throws std::invalid_argument
// with a message naming what is wrong.
PromoReward ParseRewardOption(std::string_view option);

}  // namespace promo
