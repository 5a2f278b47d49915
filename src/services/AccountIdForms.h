#pragma once
// The forms of the account identifiers the game is built with (advertising and push). Checked at
// start-up, so a mistyped setting is reported by name instead of failing somewhere inside a kit.

#include <string_view>

namespace AccountIdForms {

// 86 characters, each a letter, a digit, '-' or '_'.
bool IsAdSdkKey(std::string_view text);
// 16 lower-case hexadecimal digits.
bool IsAdUnitId(std::string_view text);
// 8-4-4-4-12 hexadecimal digits joined by '-' (36 characters).
bool IsPushAppId(std::string_view text);

}  // namespace AccountIdForms
