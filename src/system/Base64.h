#pragma once
// Standard Base64 (RFC 4648 alphabet, "=" padding, no line breaks).
//
// Decoding is strict so that a damaged stored value is told apart from a real one: the text
// must be a whole number of 4-character groups from the standard alphabet, "=" may appear only
// as the final padding of the last group, no whitespace is allowed, and the unused bits of the
// last encoded character must be zero (so every byte string has exactly one accepted text).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

std::string Base64Encode(std::span<const std::uint8_t> bytes);
std::string Base64Encode(std::string_view bytes);

// Empty text decodes to no bytes; anything not in the strict form above gives nullopt.
std::optional<std::vector<std::uint8_t>> Base64Decode(std::string_view text);

}  // namespace engine
