#pragma once
// Hashing and text ciphers on OpenSSL 3 (libcrypto).
//
// The one include for all of them; each family lives in a file of its own with its helpers:
// Digests.cpp (MD5, SHA-256, HMAC), SecureRandom.cpp, Ciphers.cpp (DES family, AES) and Rsa.cpp.
//
// Texts are UTF-8 byte strings unless a routine says ASCII; cipher texts are standard Base64
// (see system/Base64.h). Every routine builds its OpenSSL objects afresh, releases them on
// every path and keeps no state, except that the legacy provider is loaded once for single DES.
// Failures (a rejected key or IV, invalid Base64, a failed decryption, a malformed key text)
// raise CryptoError with a message that names the problem.

#include <array>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "system/Base64.h"

namespace engine {

class CryptoError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

using ByteView = std::span<const std::uint8_t>;

inline ByteView AsBytes(std::string_view text) {
  return ByteView(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// ---- Digests -------------------------------------------------------------------------------

// MD5 of the bytes as 32 lowercase hexadecimal digits; no salt or key mixed in.
std::string Md5Hex(std::string_view bytes);
std::array<std::uint8_t, 32> Sha256(std::string_view bytes);
std::string Sha256Hex(std::string_view bytes);  // 64 lowercase hexadecimal digits
std::array<std::uint8_t, 32> HmacSha256(ByteView key, std::string_view data);

// ---- Random draws that cannot be predicted --------------------------------------------------

// Uniform in [0, bound) from the operating system's cryptographic source (OpenSSL's RAND_bytes),
// for anything a stranger must not guess; 0 when bound is 0. Throws CryptoError if the source
// fails.
std::uint64_t SecureRandomBelow(std::uint64_t bound);

// ---- DES family pass-through ---------------------------------------------------------------
//
// Stored preference values and the packaged catalog are kept in the form these routines give:
// the cipher is set up (CBC mode, key and IV checked) but no data goes through it, so the
// stored form is the Base64 of the UTF-8 text and decoding returns the text. This is an
// encoding, not encryption; nothing that must stay secret may rely on it.
//
// DES: the key is 8 bytes and not one of the 4 weak or 12 semi-weak keys (parity bits, the
// low bit of each byte, are ignored). Triple DES: the key is 16 or 24 bytes and must not
// collapse to single DES (16 bytes with equal halves; 24 bytes whose first and second, or
// second and third, 8-byte parts are equal; parity ignored). Every IV is 8 bytes.
// Decoding checks the Base64 first, then the key and IV.

std::string DesPassThroughEncode(std::string_view text, std::string_view key, std::string_view iv);
std::string DesPassThroughDecode(std::string_view base64, std::string_view key, std::string_view iv);
std::string TripleDesPassThroughEncode(std::string_view text, std::string_view key, std::string_view iv);
std::string TripleDesPassThroughDecode(std::string_view base64, std::string_view key, std::string_view iv);

// ---- AES-256-CBC with PKCS#7 padding -------------------------------------------------------

// Byte-level cipher: `key` is exactly 32 bytes, `iv` exactly 16.
std::vector<std::uint8_t> AesCbcEncrypt(ByteView plain, ByteView key, ByteView iv);
std::vector<std::uint8_t> AesCbcDecrypt(ByteView cipher, ByteView key, ByteView iv);

// Each character outside 7-bit ASCII becomes one "?" (one per UTF-8 sequence, and one per
// byte that does not start a valid sequence).
std::string ToAscii(std::string_view utf8);

// Text routines: `key` has at least 32 bytes of which the first 32 are used; `iv` is 16 bytes.
// Encryption takes the ASCII form of `plainText` and returns Base64; decryption returns the
// ASCII text (bytes above 0x7F become "?").
std::string AesEncryptString(std::string_view plainText, ByteView key, ByteView iv);
std::string AesDecryptString(std::string_view cipherText, ByteView key, ByteView iv);

// Key = SHA-256 of the ASCII form of the pass phrase, IV = 16 zero bytes.
std::string AesEncryptWithPassPhrase(std::string_view text, std::string_view passPhrase);
std::string AesDecryptWithPassPhrase(std::string_view cipherText, std::string_view passPhrase);

// ---- RSA-OAEP (SHA-1) ----------------------------------------------------------------------
//
// Keys are XML key-value texts: <RSAKeyValue><Modulus>..</Modulus><Exponent>..</Exponent>
// </RSAKeyValue>, and for a private key also <P>, <Q>, <DP>, <DQ>, <InverseQ> and <D>; each
// value is the Base64 of a big-endian unsigned integer.

// Encrypts the UTF-8 bytes of `text` in one block; a 1024-bit key takes at most 86 bytes.
// A private key text may be given too; only its public part is used.
std::string RsaOaepEncrypt(std::string_view text, std::string_view publicKeyXml);
std::string RsaOaepDecrypt(std::string_view base64, std::string_view privateKeyXml);

struct RsaKeyXml {
  std::string publicXml;
  std::string privateXml;
};
// New key pair with public exponent 65537, for making the key settings.
RsaKeyXml GenerateRsaKeyXml(int bits);

}  // namespace engine
