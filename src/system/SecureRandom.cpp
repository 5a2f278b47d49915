// Draws a stranger cannot predict, from the operating system's source through OpenSSL.
#include <openssl/rand.h>

#include <cstdint>

#include "system/Crypto.h"

namespace engine {

std::uint64_t SecureRandomBelow(std::uint64_t bound) {
  if (bound == 0) return 0;
  // Draws at or above the largest multiple of `bound` are thrown back, so no value is favoured.
  const std::uint64_t limit = UINT64_MAX - UINT64_MAX % bound;
  for (;;) {
    std::uint64_t draw = 0;
    if (RAND_bytes(reinterpret_cast<unsigned char*>(&draw), sizeof draw) != 1)
      throw CryptoError("the system's random source failed");
    if (draw < limit) return draw % bound;
  }
}

}  // namespace engine
