/*
 * Checks each identifier by length and characters alone, with explicit ranges so the result does
 * not depend on the locale.
 */
#include "services/AccountIdForms.h"

#include <algorithm>

namespace AccountIdForms {

namespace {

bool IsLowerHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }
bool IsHex(char c) { return IsLowerHex(c) || (c >= 'A' && c <= 'F'); }
bool IsKeyChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

}  // namespace

bool IsAdSdkKey(std::string_view text) { return text.size() == 86 && std::all_of(text.begin(), text.end(), IsKeyChar); }

bool IsAdUnitId(std::string_view text) {
  return text.size() == 16 && std::all_of(text.begin(), text.end(), IsLowerHex);
}

bool IsPushAppId(std::string_view text) {
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Groups of 8, 4, 4, 4 and 12 put the dashes at 8, 8+1+4 = 13, 18 and 23; the other places
    // take a hexadecimal digit of either case.
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? text[i] != '-' : !IsHex(text[i])) return false;
  }
  return true;
}

}  // namespace AccountIdForms
