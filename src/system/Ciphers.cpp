// The block ciphers: the DES family's pass-through encoding and AES-256-CBC.
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/provider.h>

#include <algorithm>
#include <climits>
#include <optional>

#include "system/CryptoOpenSsl.h"

namespace engine {
namespace {

using namespace crypto_detail;

// Single DES lives in OpenSSL's legacy provider. It is loaded once, for the whole process, the
// first time a cipher is missing; fallbacks are retained so the default provider (AES, SHA,
// Triple DES) stays available beside it. It is unloaded at exit, before OpenSSL's own cleanup
// (which was registered earlier, by the fetch that found the cipher missing).
bool LoadLegacyProvider() {
  using ProviderPtr = std::unique_ptr<OSSL_PROVIDER, Deleter<OSSL_PROVIDER_unload>>;
  static const ProviderPtr legacy(OSSL_PROVIDER_try_load(nullptr, "legacy", 1));
  return legacy != nullptr;
}

// Null when neither the default nor the legacy provider has the cipher.
CipherPtr FetchCipher(const char* name) {
  CipherPtr cipher(EVP_CIPHER_fetch(nullptr, name, nullptr));
  if (!cipher) {
    ERR_clear_error();
    if (LoadLegacyProvider()) cipher.reset(EVP_CIPHER_fetch(nullptr, name, nullptr));
    ERR_clear_error();
  }
  return cipher;
}

// Sets up `cipher` with key and IV and releases it again; the caller has checked the sizes.
void SetUpCipher(const EVP_CIPHER* cipher, ByteView key, ByteView iv, bool encrypt) {
  CipherCtxPtr ctx(EVP_CIPHER_CTX_new());
  if (!ctx) ThrowOpenSsl("cannot create a cipher context");
  if (EVP_CipherInit_ex2(ctx.get(), cipher, key.data(), iv.data(), encrypt ? 1 : 0, nullptr) != 1)
    ThrowOpenSsl("cannot set up the cipher with this key and IV");
}

}  // namespace

// ---- DES family ----------------------------------------------------------------------------

namespace {

constexpr std::size_t kDesBlock = 8;
using DesKey = std::array<std::uint8_t, kDesBlock>;

// The 4 weak and 12 semi-weak DES keys, written with odd parity.
constexpr std::array<DesKey, 16> kDesWeakKeys = {{
    {0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01},
    {0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE},
    {0x1F, 0x1F, 0x1F, 0x1F, 0x0E, 0x0E, 0x0E, 0x0E},
    {0xE0, 0xE0, 0xE0, 0xE0, 0xF1, 0xF1, 0xF1, 0xF1},
    {0x01, 0xFE, 0x01, 0xFE, 0x01, 0xFE, 0x01, 0xFE},
    {0xFE, 0x01, 0xFE, 0x01, 0xFE, 0x01, 0xFE, 0x01},
    {0x1F, 0xE0, 0x1F, 0xE0, 0x0E, 0xF1, 0x0E, 0xF1},
    {0xE0, 0x1F, 0xE0, 0x1F, 0xF1, 0x0E, 0xF1, 0x0E},
    {0x01, 0xE0, 0x01, 0xE0, 0x01, 0xF1, 0x01, 0xF1},
    {0xE0, 0x01, 0xE0, 0x01, 0xF1, 0x01, 0xF1, 0x01},
    {0x1F, 0xFE, 0x1F, 0xFE, 0x0E, 0xFE, 0x0E, 0xFE},
    {0xFE, 0x1F, 0xFE, 0x1F, 0xFE, 0x0E, 0xFE, 0x0E},
    {0x01, 0x1F, 0x01, 0x1F, 0x01, 0x0E, 0x01, 0x0E},
    {0x1F, 0x01, 0x1F, 0x01, 0x0E, 0x01, 0x0E, 0x01},
    {0xE0, 0xFE, 0xE0, 0xFE, 0xF1, 0xFE, 0xF1, 0xFE},
    {0xFE, 0xE0, 0xFE, 0xE0, 0xFE, 0xF1, 0xFE, 0xF1},
}};

// The low bit of each key byte is parity and takes no part in the cipher.
bool SameDesKey(ByteView a, ByteView b) {
  for (std::size_t i = 0; i < kDesBlock; ++i)
    if ((a[i] ^ b[i]) & 0xFE) return false;
  return true;
}

enum class DesVariant { Single, Triple };

void CheckDesIv(ByteView iv) {
  if (iv.size() != kDesBlock) throw CryptoError("DES IV must be 8 bytes, got " + std::to_string(iv.size()));
}

void CheckSingleDesKey(ByteView key) {
  if (key.size() != kDesBlock) throw CryptoError("DES key must be 8 bytes, got " + std::to_string(key.size()));
  for (const DesKey& weak : kDesWeakKeys)
    if (SameDesKey(key, weak)) throw CryptoError("DES key is a weak or semi-weak key");
}

void CheckTripleDesKey(ByteView key) {
  if (key.size() != 2 * kDesBlock && key.size() != 3 * kDesBlock)
    throw CryptoError("Triple DES key must be 16 or 24 bytes, got " + std::to_string(key.size()));
  const ByteView k1 = key.subspan(0, kDesBlock);
  const ByteView k2 = key.subspan(kDesBlock, kDesBlock);
  const bool degenerate = key.size() == 2 * kDesBlock
                              ? SameDesKey(k1, k2)
                              : SameDesKey(k1, k2) || SameDesKey(k2, key.subspan(2 * kDesBlock, kDesBlock));
  if (degenerate) throw CryptoError("Triple DES key degenerates to single DES");
}

// Checks key and IV and sets the CBC cipher up with them; no data is put through it.
void SetUpDes(DesVariant variant, ByteView key, ByteView iv, bool encrypt) {
  const char* name = nullptr;
  if (variant == DesVariant::Single) {
    CheckSingleDesKey(key);
    name = "DES-CBC";
  } else {
    CheckTripleDesKey(key);
    name = key.size() == 2 * kDesBlock ? "DES-EDE-CBC" : "DES-EDE3-CBC";
  }
  CheckDesIv(iv);
  const CipherPtr cipher = FetchCipher(name);
  if (!cipher) {
    // An OpenSSL built without single DES has no legacy provider to offer it. The stored form
    // does not depend on the cipher, so the key and IV checks above are all that is left to do.
    if (variant == DesVariant::Single) return;
    ThrowOpenSsl(std::string(name) + " is not available");
  }
  SetUpCipher(cipher.get(), key, iv, encrypt);
}

std::string PassThroughEncode(DesVariant variant, std::string_view text, std::string_view key, std::string_view iv) {
  SetUpDes(variant, AsBytes(key), AsBytes(iv), true);
  return Base64Encode(text);
}

std::string PassThroughDecode(DesVariant variant, std::string_view base64, std::string_view key, std::string_view iv) {
  const std::optional<std::vector<std::uint8_t>> bytes = Base64Decode(base64);
  if (!bytes) throw CryptoError("DES: the stored text is not valid Base64");
  SetUpDes(variant, AsBytes(key), AsBytes(iv), false);
  return BytesToString(*bytes);
}

}  // namespace

std::string DesPassThroughEncode(std::string_view text, std::string_view key, std::string_view iv) {
  return PassThroughEncode(DesVariant::Single, text, key, iv);
}
std::string DesPassThroughDecode(std::string_view base64, std::string_view key, std::string_view iv) {
  return PassThroughDecode(DesVariant::Single, base64, key, iv);
}
std::string TripleDesPassThroughEncode(std::string_view text, std::string_view key, std::string_view iv) {
  return PassThroughEncode(DesVariant::Triple, text, key, iv);
}
std::string TripleDesPassThroughDecode(std::string_view base64, std::string_view key, std::string_view iv) {
  return PassThroughDecode(DesVariant::Triple, base64, key, iv);
}

// ---- AES -----------------------------------------------------------------------------------

namespace {

constexpr std::size_t kAesKeySize = 32;
constexpr std::size_t kAesBlock = 16;

// A key copy that is wiped when it goes out of scope.
struct AesKey {
  std::array<std::uint8_t, kAesKeySize> bytes{};
  AesKey() = default;
  AesKey(const AesKey&) = delete;
  AesKey& operator=(const AesKey&) = delete;
  ~AesKey() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};

std::vector<std::uint8_t> RunAesCbc(ByteView input, ByteView key, ByteView iv, bool encrypt) {
  if (key.size() != kAesKeySize) throw CryptoError("AES-256 key must be 32 bytes, got " + std::to_string(key.size()));
  if (iv.size() != kAesBlock) throw CryptoError("AES IV must be 16 bytes, got " + std::to_string(iv.size()));
  if (input.size() > static_cast<std::size_t>(INT_MAX) - kAesBlock) throw CryptoError("AES input is too large");

  const CipherPtr cipher = FetchCipher("AES-256-CBC");
  if (!cipher) ThrowOpenSsl("AES-256-CBC is not available");
  CipherCtxPtr ctx(EVP_CIPHER_CTX_new());
  if (!ctx) ThrowOpenSsl("cannot create a cipher context");
  // PKCS#7 padding is OpenSSL's default for block modes.
  if (EVP_CipherInit_ex2(ctx.get(), cipher.get(), key.data(), iv.data(), encrypt ? 1 : 0, nullptr) != 1)
    ThrowOpenSsl("cannot set up AES-256-CBC");

  std::vector<std::uint8_t> out(input.size() + kAesBlock);
  int written = 0;
  if (EVP_CipherUpdate(ctx.get(), out.data(), &written, input.data(), static_cast<int>(input.size())) != 1)
    ThrowOpenSsl(encrypt ? "AES encryption failed" : "AES decryption failed");
  int finalWritten = 0;
  if (EVP_CipherFinal_ex(ctx.get(), out.data() + written, &finalWritten) != 1)
    ThrowOpenSsl(encrypt ? "AES encryption failed" : "AES decryption failed: wrong key or IV, or damaged cipher text");
  out.resize(static_cast<std::size_t>(written) + static_cast<std::size_t>(finalWritten));
  return out;
}

// Text routines take at least 32 key bytes and use the first 32.
void CopyAesKey(ByteView key, AesKey& into) {
  if (key.size() < kAesKeySize)
    throw CryptoError("AES key must have at least 32 bytes, got " + std::to_string(key.size()));
  std::copy_n(key.begin(), kAesKeySize, into.bytes.begin());
}

// Bytes above 0x7F have no ASCII character.
std::string AsciiFromBytes(ByteView bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (const std::uint8_t b : bytes) text += b < 0x80 ? static_cast<char>(b) : '?';
  return text;
}

void PassPhraseKey(std::string_view passPhrase, AesKey& into) {
  const std::array<std::uint8_t, 32> digest = Sha256(ToAscii(passPhrase));
  std::copy(digest.begin(), digest.end(), into.bytes.begin());
}
constexpr std::array<std::uint8_t, kAesBlock> kZeroIv{};

}  // namespace

std::vector<std::uint8_t> AesCbcEncrypt(ByteView plain, ByteView key, ByteView iv) {
  return RunAesCbc(plain, key, iv, true);
}
std::vector<std::uint8_t> AesCbcDecrypt(ByteView cipher, ByteView key, ByteView iv) {
  return RunAesCbc(cipher, key, iv, false);
}

std::string ToAscii(std::string_view utf8) {
  std::string ascii;
  ascii.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto lead = static_cast<std::uint8_t>(utf8[i++]);
    if (lead < 0x80) {
      ascii += static_cast<char>(lead);
      continue;
    }
    // One "?" per character: skip the continuation bytes its lead byte announces. A byte that
    // cannot start a sequence counts as one character of its own.
    const std::size_t continuation = lead >= 0xC2 && lead <= 0xDF   ? 1
                                     : lead >= 0xE0 && lead <= 0xEF ? 2
                                     : lead >= 0xF0 && lead <= 0xF4 ? 3
                                                                    : 0;
    for (std::size_t n = 0; n < continuation && i < utf8.size(); ++n) {
      if ((static_cast<std::uint8_t>(utf8[i]) & 0xC0) != 0x80) break;
      ++i;
    }
    ascii += '?';
  }
  return ascii;
}

std::string AesEncryptString(std::string_view plainText, ByteView key, ByteView iv) {
  AesKey aesKey;
  CopyAesKey(key, aesKey);
  return Base64Encode(AesCbcEncrypt(AsBytes(ToAscii(plainText)), aesKey.bytes, iv));
}

std::string AesDecryptString(std::string_view cipherText, ByteView key, ByteView iv) {
  AesKey aesKey;
  CopyAesKey(key, aesKey);
  const std::optional<std::vector<std::uint8_t>> cipher = Base64Decode(cipherText);
  if (!cipher) throw CryptoError("AES: the cipher text is not valid Base64");
  return AsciiFromBytes(AesCbcDecrypt(*cipher, aesKey.bytes, iv));
}

std::string AesEncryptWithPassPhrase(std::string_view text, std::string_view passPhrase) {
  AesKey key;
  PassPhraseKey(passPhrase, key);
  return AesEncryptString(text, key.bytes, kZeroIv);
}

std::string AesDecryptWithPassPhrase(std::string_view cipherText, std::string_view passPhrase) {
  AesKey key;
  PassPhraseKey(passPhrase, key);
  return AesDecryptString(cipherText, key.bytes, kZeroIv);
}

}  // namespace engine
