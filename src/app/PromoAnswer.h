#pragma once
// Reading the promo service's answers. Pure functions, text in and record out, so that whatever
// a server (or something posing as one) sends can only ever give "nothing usable".

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/VandrelCore.h"

struct PromoAnswer {
  // Larger answers are refused unread; the real ones are a few kilobytes.
  static constexpr std::size_t kMaxBytes = 1 << 20;

  enum class Kind {
    Empty,   // nothing to do
    Status,  // "Sccessfull", "SccessfullSccessfull" or "FaildServer": no data
    Data,    // anything else: to be read as JSON
  };
  static Kind Classify(std::string_view answer);

  // The redemption list of the player's-redemptions and report answers. Nothing for a status or
  // empty answer, an oversize one, text that is not JSON, or JSON of another shape; `why` then
  // says which (without quoting the answer).
  static std::optional<VandrelCore::PromoUser> ParsePlayer(std::string_view answer, std::string* why = nullptr);
  // The code table and campaign of the code-table answer, by the same rules.
  static std::optional<VandrelCore::PromoCodeScript> ParseCode(std::string_view answer, std::string* why = nullptr);
};
