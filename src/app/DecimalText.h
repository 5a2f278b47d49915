#pragma once
// Decimal integers as the saves hold them: optional surrounding spaces, an optional sign, digits,
// and a value that fits 32 bits. Anything else is a damaged value and throws.

#include <string>
#include <string_view>

int ParseDecimal(std::string_view text);
inline std::string DecimalText(int value) { return std::to_string(value); }
