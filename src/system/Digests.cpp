// MD5, SHA-256 and HMAC-SHA-256.
#include <openssl/hmac.h>

#include <climits>

#include "system/CryptoOpenSsl.h"

namespace engine {
namespace {

using crypto_detail::ThrowOpenSsl;

// High half first, so each byte gives two digits: 0xAF splits into 10 and 15, "af", and 0x05 gives
// "05" with its leading zero.
std::string HexLower(ByteView bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (const std::uint8_t b : bytes) {
    hex += kDigits[b >> 4];
    hex += kDigits[b & 0x0F];
  }
  return hex;
}

}  // namespace

std::string Md5Hex(std::string_view bytes) {
  std::array<std::uint8_t, 16> digest{};
  unsigned int size = 0;
  // The written size is compared too, so a digest that does not fill the array is never returned
  // as one.
  if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &size, EVP_md5(), nullptr) != 1 || size != digest.size())
    ThrowOpenSsl("MD5 failed");
  return HexLower(digest);
}

std::array<std::uint8_t, 32> Sha256(std::string_view bytes) {
  std::array<std::uint8_t, 32> digest{};
  unsigned int size = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &size, EVP_sha256(), nullptr) != 1 || size != digest.size())
    ThrowOpenSsl("SHA-256 failed");
  return digest;
}

// The temporary array lives until the full expression ends, so the view HexLower reads stays
// valid.
std::string Sha256Hex(std::string_view bytes) { return HexLower(Sha256(bytes)); }

std::array<std::uint8_t, 32> HmacSha256(ByteView key, std::string_view data) {
  // HMAC takes the key length as an int; without this check the cast below could turn a huge size
  // into a wrong or negative length.
  if (key.size() > static_cast<std::size_t>(INT_MAX)) throw CryptoError("HMAC key is too large");
  // A null key pointer means "keep the previous key" to OpenSSL, so an empty key still gets
  // a real address.
  static constexpr std::uint8_t kNoKey = 0;
  std::array<std::uint8_t, 32> mac{};
  unsigned int size = 0;
  if (HMAC(EVP_sha256(), key.empty() ? &kNoKey : key.data(), static_cast<int>(key.size()),
           reinterpret_cast<const unsigned char*>(data.data()), data.size(), mac.data(), &size) == nullptr ||
      size != mac.size())
    ThrowOpenSsl("HMAC-SHA-256 failed");
  return mac;
}

}  // namespace engine
