/*
 * Makes batches of distinct random codes and computes the digest for a code. Random bytes are
 * drawn in blocks of 256 and used up across codes, with unsuitable bytes and repeated codes
 * discarded.
 */
#include "promo/PromoCodes.h"

#include <openssl/rand.h>

#include <array>
#include <stdexcept>
#include <unordered_set>

#include "system/Crypto.h"

namespace promo {

std::vector<std::string> NewPromoCodes(std::size_t count, std::size_t length) {
  if (length < kMinCodeLength || length > kMaxCodeLength)
    throw std::invalid_argument("a code has " + std::to_string(kMinCodeLength) + " to " +
                                std::to_string(kMaxCodeLength) + " characters");
  // Bytes at or above the largest multiple of the alphabet size are thrown away, so every
  // character is equally likely.
  const std::size_t n = kCodeAlphabet.size();
  // With 31 characters, 256 % 31 is 8, so the limit is 248: bytes 0 to 247 cover the alphabet
  // eight times and 248 to 255 are skipped.
  const unsigned limit = static_cast<unsigned>(256 - 256 % n);
  std::vector<std::string> codes;
  std::unordered_set<std::string> seen;
  codes.reserve(count);
  std::array<unsigned char, 256> pool{};
  // Starting at the end marks the pool as empty, which forces a fill before the first byte is
  // used.
  std::size_t used = pool.size();
  while (codes.size() < count) {
    std::string code;
    code.reserve(length);
    while (code.size() < length) {
      if (used == pool.size()) {
        if (RAND_bytes(pool.data(), static_cast<int>(pool.size())) != 1)
          throw std::runtime_error("the cryptographic random source failed");
        used = 0;
      }
      const unsigned b = pool[used++];
      if (b < limit) code.push_back(kCodeAlphabet[b % n]);
    }
    // A repeat is dropped and the loop draws again.
    if (seen.insert(code).second) codes.push_back(std::move(code));
  }
  return codes;
}

std::string PromoCodeDigest(std::string_view code) { return engine::Md5Hex(code); }

}  // namespace promo
