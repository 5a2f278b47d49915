#pragma once
// New promo codes for players. They come from the operating system's cryptographic source
// (OpenSSL's RAND_bytes), never from a seeded generator: a predictable code can be guessed,
// and the digest table the game downloads can be searched offline, so a code must also be long
// enough that trying every candidate is out of reach (16 characters of 31 give about 79 bits).

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace promo {

// Lower case, because the game compares the digest of the text exactly as typed; letters and
// digits that are easy to confuse (0 o 1 l i) are left out.
inline constexpr std::string_view kCodeAlphabet = "abcdefghjkmnpqrstuvwxyz23456789";
inline constexpr std::size_t kDefaultCodeLength = 16;
inline constexpr std::size_t kMinCodeLength = 10;
inline constexpr std::size_t kMaxCodeLength = 64;

// `count` distinct codes of `length` characters; throws std::invalid_argument for a length
// outside kMinCodeLength..kMaxCodeLength and std::runtime_error when the random source fails.
std::vector<std::string> NewPromoCodes(std::size_t count, std::size_t length = kDefaultCodeLength);

// The digest the game compares a typed code against (MD5, lower-case hex).
std::string PromoCodeDigest(std::string_view code);

}  // namespace promo
