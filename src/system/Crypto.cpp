/*
 * Implements digests, HMAC-SHA-256, AES-256-CBC, RSA-OAEP, a Base64 form with DES key checks, and
 * an unbiased random draw, all on OpenSSL. Helpers in the unnamed namespace validate sizes, build
 * the OpenSSL objects and do the work, while the functions after them mostly pick a variant or
 * chain helpers with Base64Encode and Base64Decode. OpenSSL objects sit in unique_ptr aliases, so
 * a throw at any step still frees them. Failures surface as CryptoError, usually through
 * ThrowOpenSsl, which also drains OpenSSL's error queue. The state that outlives a call is the
 * legacy provider handle, loaded on demand. Key bytes copied or decoded here are held in types
 * that wipe themselves, or are wiped by hand.
 */
#include "system/Crypto.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/param_build.h>
#include <openssl/provider.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <optional>
#include <utility>

namespace engine {
namespace {

// ---- OpenSSL ownership ---------------------------------------------------------------------

template <auto Free>
struct Deleter {
  // The free function is a template argument, so the deleter holds no state, and the call is a
  // template so that one Deleter fits whatever pointer type the function takes.
  template <class T>
  void operator()(T* p) const {
    Free(p);
  }
};
using CipherPtr = std::unique_ptr<EVP_CIPHER, Deleter<EVP_CIPHER_free>>;
using CipherCtxPtr = std::unique_ptr<EVP_CIPHER_CTX, Deleter<EVP_CIPHER_CTX_free>>;
using PkeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>>;
using PkeyCtxPtr = std::unique_ptr<EVP_PKEY_CTX, Deleter<EVP_PKEY_CTX_free>>;
using ParamBldPtr = std::unique_ptr<OSSL_PARAM_BLD, Deleter<OSSL_PARAM_BLD_free>>;
using ParamsPtr = std::unique_ptr<OSSL_PARAM, Deleter<OSSL_PARAM_free>>;
// Key components may be private, so they are wiped when released.
using BignumPtr = std::unique_ptr<BIGNUM, Deleter<BN_clear_free>>;

// Adds the first queued OpenSSL reason to the message and leaves the queue empty, so a later
// failure does not report a stale reason.
[[noreturn]] void ThrowOpenSsl(std::string message) {
  // ERR_get_error takes the oldest entry off the queue, normally the closest to the cause. With
  // nothing queued it returns 0 and the message goes out as it was given.
  if (const unsigned long code = ERR_get_error(); code != 0) {
    char reason[256];
    ERR_error_string_n(code, reason, sizeof reason);
    message += " (";
    message += reason;
    message += ")";
  }
  ERR_clear_error();
  throw CryptoError(message);
}

// Single DES lives in OpenSSL's legacy provider. It is loaded once, for the whole process, the
// first time a cipher is missing; fallbacks are retained so the default provider (AES, SHA,
// Triple DES) stays available beside it. It is unloaded at exit, before OpenSSL's own cleanup
// (which was registered earlier, by the fetch that found the cipher missing).
bool LoadLegacyProvider() {
  using ProviderPtr = std::unique_ptr<OSSL_PROVIDER, Deleter<OSSL_PROVIDER_unload>>;
  // A function-local static is initialised once even when threads race here. A failed load is
  // remembered too: the null pointer stays, and later calls return false without trying again.
  static const ProviderPtr legacy(OSSL_PROVIDER_try_load(nullptr, "legacy", 1));
  return legacy != nullptr;
}

// Null when neither the default nor the legacy provider has the cipher.
CipherPtr FetchCipher(const char* name) {
  CipherPtr cipher(EVP_CIPHER_fetch(nullptr, name, nullptr));
  if (!cipher) {
    // The failed fetch has queued an error. It is dropped here so that it can't be attached to
    // some later, unrelated failure.
    ERR_clear_error();
    if (LoadLegacyProvider()) cipher.reset(EVP_CIPHER_fetch(nullptr, name, nullptr));
    // Clearing again means a null result comes with an empty queue, so a caller that then uses
    // ThrowOpenSsl reports its own message without a reason in brackets.
    ERR_clear_error();
  }
  return cipher;
}

// Sets up `cipher` with key and IV and releases it again; the caller has checked the sizes.
void SetUpCipher(const EVP_CIPHER* cipher, ByteView key, ByteView iv, bool encrypt) {
  // The context lives just for this call, so the one lasting effect is whether an exception is
  // thrown.
  CipherCtxPtr ctx(EVP_CIPHER_CTX_new());
  if (!ctx) ThrowOpenSsl("cannot create a cipher context");
  if (EVP_CipherInit_ex2(ctx.get(), cipher, key.data(), iv.data(), encrypt ? 1 : 0, nullptr) != 1)
    ThrowOpenSsl("cannot set up the cipher with this key and IV");
}

// Writes two digits per byte, high half first: 0xA7 becomes "a7". The result is twice as long as
// the input, and empty input gives an empty string.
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

// Building from an iterator pair keeps zero bytes; nothing is treated as a terminator.
std::string BytesToString(ByteView bytes) { return std::string(bytes.begin(), bytes.end()); }

// ---- DES family ----------------------------------------------------------------------------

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
  // Reads eight bytes from both views without a size check, so callers must check lengths first.
  // 0xFE and 0xFF differ by 0x01, which the mask removes, so they match; 0x1F and 0x0E differ by
  // 0x11, which leaves 0x10, so they don't.
  for (std::size_t i = 0; i < kDesBlock; ++i)
    if ((a[i] ^ b[i]) & 0xFE) return false;
  return true;
}

// Selects the key rules and the cipher name, and decides whether a missing cipher is tolerated
// (Single) or an error (Triple).
enum class DesVariant { Single, Triple };

// Both variants share the 8-byte block, so one IV check serves them.
void CheckDesIv(ByteView iv) {
  if (iv.size() != kDesBlock)
    throw CryptoError("DES IV must be 8 bytes, got " + std::to_string(iv.size()));
}

// The length test has to come first because SameDesKey reads eight bytes unconditionally.
void CheckSingleDesKey(ByteView key) {
  if (key.size() != kDesBlock)
    throw CryptoError("DES key must be 8 bytes, got " + std::to_string(key.size()));
  // Comparing without parity also catches keys written with other parity bits: eight bytes of 0xFF
  // match the 0xFE row of the table.
  for (const DesKey& weak : kDesWeakKeys)
    if (SameDesKey(key, weak)) throw CryptoError("DES key is a weak or semi-weak key");
}

// Accepts two-key (16-byte) and three-key (24-byte) forms. The size test also keeps the subspan
// calls below inside the key.
void CheckTripleDesKey(ByteView key) {
  if (key.size() != 2 * kDesBlock && key.size() != 3 * kDesBlock)
    throw CryptoError("Triple DES key must be 16 or 24 bytes, got " + std::to_string(key.size()));
  const ByteView k1 = key.subspan(0, kDesBlock);
  const ByteView k2 = key.subspan(kDesBlock, kDesBlock);
  // Triple DES encrypts with the first key, decrypts with the second and encrypts with the third.
  // If two neighbouring keys are equal those two steps cancel and a single DES is left. In the
  // 16-byte form the first key is used again as the third, so one comparison covers both pairs.
  // Equal first and third keys with a different second one are accepted, as that is the two-key
  // form spelled out.
  const bool degenerate = key.size() == 2 * kDesBlock
                              ? SameDesKey(k1, k2)
                              : SameDesKey(k1, k2) || SameDesKey(k2, key.subspan(2 * kDesBlock, kDesBlock));
  if (degenerate) throw CryptoError("Triple DES key degenerates to single DES");
}

// Checks key and IV and sets the CBC cipher up with them; no data is put through it.
void SetUpDes(DesVariant variant, ByteView key, ByteView iv, bool encrypt) {
  // Both branches below set the name. The key is checked before the IV, so when both are wrong the
  // key is the one reported.
  const char* name = nullptr;
  if (variant == DesVariant::Single) {
    CheckSingleDesKey(key);
    name = "DES-CBC";
  } else {
    CheckTripleDesKey(key);
    // 16 bytes select the two-key cipher and 24 bytes the three-key one; CheckTripleDesKey has
    // ruled out other sizes.
    name = key.size() == 2 * kDesBlock ? "DES-EDE-CBC" : "DES-EDE3-CBC";
  }
  CheckDesIv(iv);
  const CipherPtr cipher = FetchCipher(name);
  if (!cipher) {
    // An OpenSSL built without single DES has no legacy provider to offer it. The stored form
    // does not depend on the cipher, so the key and IV checks above are all that is left to do.
    if (variant == DesVariant::Single) return;
    // Triple DES belongs to the default provider, so its absence is treated as a failure and not
    // skipped as for single DES.
    ThrowOpenSsl(std::string(name) + " is not available");
  }
  SetUpCipher(cipher.get(), key, iv, encrypt);
}

// The key and IV are checked before anything is encoded, so a bad one throws. They have no
// influence on the returned text, which is the Base64 form of the input.
std::string PassThroughEncode(DesVariant variant, std::string_view text, std::string_view key,
                              std::string_view iv) {
  SetUpDes(variant, AsBytes(key), AsBytes(iv), true);
  return Base64Encode(text);
}

// The mirror of PassThroughEncode. Base64 is decoded first, so malformed text is reported ahead of
// a bad key or IV.
std::string PassThroughDecode(DesVariant variant, std::string_view base64, std::string_view key,
                              std::string_view iv) {
  const std::optional<std::vector<std::uint8_t>> bytes = Base64Decode(base64);
  if (!bytes) throw CryptoError("DES: the stored text is not valid Base64");
  SetUpDes(variant, AsBytes(key), AsBytes(iv), false);
  return BytesToString(*bytes);
}

// ---- AES -----------------------------------------------------------------------------------

constexpr std::size_t kAesKeySize = 32;
// Also the required IV length and the most that padding can add to a message.
constexpr std::size_t kAesBlock = 16;

// A key copy that is wiped when it goes out of scope.
struct AesKey {
  std::array<std::uint8_t, kAesKeySize> bytes{};
  AesKey() = default;
  // Copying is disabled so that no second copy of the key arises by accident; helpers fill an
  // AesKey by reference.
  AesKey(const AesKey&) = delete;
  AesKey& operator=(const AesKey&) = delete;
  // OPENSSL_cleanse is used because a compiler may drop an ordinary memset on memory that is about
  // to die.
  ~AesKey() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};

// One body for both directions, chosen by `encrypt`. The order is fixed: check sizes, initialise,
// update, finalise. The key must be exactly 32 bytes here; longer keys are cut down earlier by
// CopyAesKey.
std::vector<std::uint8_t> RunAesCbc(ByteView input, ByteView key, ByteView iv, bool encrypt) {
  if (key.size() != kAesKeySize)
    throw CryptoError("AES-256 key must be 32 bytes, got " + std::to_string(key.size()));
  if (iv.size() != kAesBlock) throw CryptoError("AES IV must be 16 bytes, got " + std::to_string(iv.size()));
  // OpenSSL takes and returns lengths as int. Leaving one block of headroom keeps both the input
  // length and the padded output length within that range.
  if (input.size() > static_cast<std::size_t>(INT_MAX) - kAesBlock) throw CryptoError("AES input is too large");

  const CipherPtr cipher = FetchCipher("AES-256-CBC");
  if (!cipher) ThrowOpenSsl("AES-256-CBC is not available");
  CipherCtxPtr ctx(EVP_CIPHER_CTX_new());
  if (!ctx) ThrowOpenSsl("cannot create a cipher context");
  // PKCS#7 padding is OpenSSL's default for block modes.
  if (EVP_CipherInit_ex2(ctx.get(), cipher.get(), key.data(), iv.data(), encrypt ? 1 : 0, nullptr) != 1)
    ThrowOpenSsl("cannot set up AES-256-CBC");

  // Padding adds 1 to 16 bytes, so one extra block is always enough: 20 bytes encrypt to 32 in a
  // buffer of 36, and 32 bytes encrypt to 48 in a buffer of 48.
  std::vector<std::uint8_t> out(input.size() + kAesBlock);
  int written = 0;
  // Handles whole blocks. With 20 bytes to encrypt it writes 16 and keeps 4 back; when decrypting,
  // the last block is held back because it carries the padding.
  if (EVP_CipherUpdate(ctx.get(), out.data(), &written, input.data(), static_cast<int>(input.size())) != 1)
    ThrowOpenSsl(encrypt ? "AES encryption failed" : "AES decryption failed");
  int finalWritten = 0;
  // Writes behind what the update produced. Encrypting, it emits the padded last block, so empty
  // input still gives 16 bytes. Decrypting, it checks and strips the padding, and it fails for
  // cipher text that is empty or not a multiple of 16 bytes.
  if (EVP_CipherFinal_ex(ctx.get(), out.data() + written, &finalWritten) != 1)
    ThrowOpenSsl(encrypt ? "AES encryption failed"
                         : "AES decryption failed: wrong key or IV, or damaged cipher text");
  // Trims the buffer to the bytes really written; without this the result would end in unused
  // zeros.
  out.resize(static_cast<std::size_t>(written) + static_cast<std::size_t>(finalWritten));
  return out;
}

// Text routines take at least 32 key bytes and use the first 32.
void CopyAesKey(ByteView key, AesKey& into) {
  if (key.size() < kAesKeySize)
    throw CryptoError("AES key must have at least 32 bytes, got " + std::to_string(key.size()));
  // Bytes after the 32nd are ignored, so two longer keys with the same first 32 bytes act as one
  // key.
  std::copy_n(key.begin(), kAesKeySize, into.bytes.begin());
}

// Bytes above 0x7F have no ASCII character.
std::string AsciiFromBytes(ByteView bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (const std::uint8_t b : bytes) text += b < 0x80 ? static_cast<char>(b) : '?';
  return text;
}

// The phrase goes through ToAscii and SHA-256, whose 32-byte digest is exactly an AES-256 key.
// Changing either step would make text encrypted earlier undecryptable.
void PassPhraseKey(std::string_view passPhrase, AesKey& into) {
  const std::array<std::uint8_t, 32> digest = Sha256(ToAscii(passPhrase));
  std::copy(digest.begin(), digest.end(), into.bytes.begin());
}
// Shared by both pass-phrase routines. The IV isn't stored with the cipher text, so the two sides
// must agree on it.
constexpr std::array<std::uint8_t, kAesBlock> kZeroIv{};

// ---- RSA -----------------------------------------------------------------------------------

// OAEP with SHA-1 spends 2 * 20 + 2 bytes of each block on padding.
constexpr int kOaepSha1Overhead = 42;

// How wide a generated component is written: other readers of this format expect D as wide
// as the modulus, the prime factors and CRT values half as wide, the exponent without leading
// zeros.
enum class RsaWidth { Minimal, Modulus, Half };

// One row ties an element name in the key text to OpenSSL's parameter name, and says whether the
// value is private and how wide it is written. Parsing, loading and generating all run over the
// same rows.
struct RsaField {
  const char* element;
  const char* param;
  bool isPrivate;
  RsaWidth width;
};
// Element order of the key texts; the private components follow the public ones.
constexpr std::array<RsaField, 8> kRsaFields = {{
    {"Modulus", OSSL_PKEY_PARAM_RSA_N, false, RsaWidth::Modulus},
    {"Exponent", OSSL_PKEY_PARAM_RSA_E, false, RsaWidth::Minimal},
    {"P", OSSL_PKEY_PARAM_RSA_FACTOR1, true, RsaWidth::Half},
    {"Q", OSSL_PKEY_PARAM_RSA_FACTOR2, true, RsaWidth::Half},
    {"DP", OSSL_PKEY_PARAM_RSA_EXPONENT1, true, RsaWidth::Half},
    {"DQ", OSSL_PKEY_PARAM_RSA_EXPONENT2, true, RsaWidth::Half},
    {"InverseQ", OSSL_PKEY_PARAM_RSA_COEFFICIENT1, true, RsaWidth::Half},
    {"D", OSSL_PKEY_PARAM_RSA_D, true, RsaWidth::Modulus},
}};

// Decoded component values, indexed like kRsaFields, wiped on release.
struct RsaComponents {
  // An empty optional means the element has not been seen, which is how the parser detects
  // repeated and missing elements.
  std::array<std::optional<std::vector<std::uint8_t>>, kRsaFields.size()> values;
  RsaComponents() = default;
  RsaComponents(const RsaComponents&) = delete;
  RsaComponents& operator=(const RsaComponents&) = delete;
  // Runs during unwinding as well, so components decoded before a parse error are wiped too.
  ~RsaComponents() {
    for (auto& value : values)
      if (value && !value->empty()) OPENSSL_cleanse(value->data(), value->size());
  }
  // Looks at the private rows alone; ParseRsaKeyText has already insisted on the modulus and
  // exponent.
  bool HasAllPrivate() const {
    for (std::size_t i = 0; i < kRsaFields.size(); ++i)
      if (kRsaFields[i].isPrivate && !values[i]) return false;
    return true;
  }
};

// Being noreturn, it lets callers go on after a check as if the condition holds, with no else
// branch.
[[noreturn]] void ThrowKeyText(const std::string& problem) {
  throw CryptoError("RSA key text is malformed: " + problem);
}

bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A forward-only cursor over the key text. It holds a view and returns views into it, so the text
// must outlive both the reader and whatever it returns. The position never passes the end, which
// keeps the substr calls from throwing.
class KeyTextReader {
 public:
  explicit KeyTextReader(std::string_view text) : text_(text) {}

  void SkipSpace() {
    while (pos_ < text_.size() && IsXmlSpace(text_[pos_])) ++pos_;
  }
  bool AtEnd() const { return pos_ == text_.size(); }
  // On a mismatch the position stays put, so a caller can test for one token and then try another.
  bool TryTake(std::string_view token) {
    if (text_.substr(pos_).starts_with(token)) {
      pos_ += token.size();
      return true;
    }
    return false;
  }
  // `what` is the wording for the error message, not something that is matched.
  void Expect(std::string_view token, std::string_view what) {
    if (!TryTake(token)) ThrowKeyText("expected " + std::string(what));
  }
  // Text up to the next '<' (not consumed).
  std::string_view TakeUntilTag() {
    // Stops in front of the '<' so that the caller can match the complete closing tag next.
    const std::size_t end = text_.find('<', pos_);
    if (end == std::string_view::npos) ThrowKeyText("the text ends inside an element");
    const std::string_view taken = text_.substr(pos_, end - pos_);
    pos_ = end;
    return taken;
  }
  std::string_view TakeName() {
    // Called just after '<' and leaves the position behind '>'. Everything between is the name, so
    // a tag with attributes or inner spaces fails the lookup as an unknown element.
    const std::size_t end = text_.find('>', pos_);
    if (end == std::string_view::npos) ThrowKeyText("the text ends inside a tag");
    const std::string_view name = text_.substr(pos_, end - pos_);
    pos_ = end + 1;
    return name;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// Reads one RSAKeyValue element whose children may come in any order, at most once each. Which
// private elements are present is not judged here; LoadRsaKey decides that by the intended use.
void ParseRsaKeyText(std::string_view xml, RsaComponents& components) {
  KeyTextReader reader(xml);
  reader.SkipSpace();
  reader.Expect("<RSAKeyValue>", "<RSAKeyValue> at the start");
  for (;;) {
    reader.SkipSpace();
    // Must be tried before the plain "<", which would also match the start of the closing tag.
    if (reader.TryTake("</RSAKeyValue>")) break;
    reader.Expect("<", "an element or </RSAKeyValue>");
    const std::string_view name = reader.TakeName();
    // The table size stands for "not found", as no row has that index.
    std::size_t index = kRsaFields.size();
    for (std::size_t i = 0; i < kRsaFields.size(); ++i)
      if (name == kRsaFields[i].element) index = i;
    if (index == kRsaFields.size()) ThrowKeyText("unknown element <" + std::string(name) + ">");
    if (components.values[index]) ThrowKeyText("<" + std::string(name) + "> appears twice");

    // Line breaks and indentation inside a value are layout, not data.
    std::string value;
    for (const char c : reader.TakeUntilTag())
      if (!IsXmlSpace(c)) value += c;
    const std::string closing = "</" + std::string(name) + ">";
    reader.Expect(closing, closing);
    std::optional<std::vector<std::uint8_t>> bytes = Base64Decode(value);
    // The text may hold a private component, so it is wiped before the check below can throw.
    OPENSSL_cleanse(value.data(), value.size());
    // An element with nothing in it decodes to zero bytes, which is valid Base64 but no number, so
    // it is refused as well.
    if (!bytes || bytes->empty()) ThrowKeyText("<" + std::string(name) + "> is not a Base64 number");
    // Moving hands over the buffer, so no extra copy of the component is left behind unwiped.
    components.values[index] = std::move(bytes);
  }
  reader.SkipSpace();
  if (!reader.AtEnd()) ThrowKeyText("text follows </RSAKeyValue>");
  // Indexes 0 and 1 are the Modulus and Exponent rows of kRsaFields; reordering that table would
  // break these two checks.
  if (!components.values[0]) ThrowKeyText("<Modulus> is missing");
  if (!components.values[1]) ThrowKeyText("<Exponent> is missing");
}

// Parses the text, turns the components into OpenSSL parameters and builds the key from them. With
// needPrivate false a private key text is accepted too, but its private values are left out of the
// result.
PkeyPtr LoadRsaKey(std::string_view xml, bool needPrivate) {
  RsaComponents components;
  ParseRsaKeyText(xml, components);
  const bool hasPrivate = components.HasAllPrivate();
  if (needPrivate && !hasPrivate)
    ThrowKeyText("a private key needs <P>, <Q>, <DP>, <DQ>, <InverseQ> and <D>");

  ParamBldPtr builder(OSSL_PARAM_BLD_new());
  if (!builder) ThrowOpenSsl("cannot build the RSA key");
  std::vector<BignumPtr> numbers;  // the builder refers to them until the parameters are made
  for (std::size_t i = 0; i < kRsaFields.size(); ++i) {
    if (kRsaFields[i].isPrivate && !needPrivate) continue;
    // Dereferencing holds for each row reached: the parser guarantees the public values, and
    // HasAllPrivate was checked if private ones are wanted.
    const std::vector<std::uint8_t>& bytes = *components.values[i];
    // The bytes are read as an unsigned big-endian number, so leading zeros make no difference.
    BignumPtr number(BN_bin2bn(bytes.data(), static_cast<int>(bytes.size()), nullptr));
    if (!number || OSSL_PARAM_BLD_push_BN(builder.get(), kRsaFields[i].param, number.get()) != 1)
      ThrowOpenSsl("cannot build the RSA key");
    // Moving the unique_ptr leaves the BIGNUM at its address, so the builder's reference stays
    // valid when the vector grows.
    numbers.push_back(std::move(number));
  }
  const ParamsPtr params(OSSL_PARAM_BLD_to_param(builder.get()));
  if (!params) ThrowOpenSsl("cannot build the RSA key");

  const PkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
  // Receives the new key from EVP_PKEY_fromdata; ownership passes to the returned PkeyPtr.
  EVP_PKEY* raw = nullptr;
  if (!ctx || EVP_PKEY_fromdata_init(ctx.get()) != 1 ||
      EVP_PKEY_fromdata(ctx.get(), &raw, needPrivate ? EVP_PKEY_KEYPAIR : EVP_PKEY_PUBLIC_KEY, params.get()) != 1)
    ThrowOpenSsl("RSA key text does not make a valid key");
  return PkeyPtr(raw);
}

// Call it after the encrypt or decrypt init, since these settings belong to an initialised
// operation. Both directions use it, which keeps the padding, the OAEP digest and the MGF1 digest
// in step.
void SetOaepSha1(EVP_PKEY_CTX* ctx) {
  if (EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_OAEP_PADDING) <= 0 ||
      EVP_PKEY_CTX_set_rsa_oaep_md_name(ctx, "SHA1", nullptr) <= 0 ||
      EVP_PKEY_CTX_set_rsa_mgf1_md_name(ctx, "SHA1", nullptr) <= 0)
    ThrowOpenSsl("cannot set up RSA-OAEP with SHA-1");
}

// Big-endian bytes of `param`, left-padded with zeros to `width` (0: no padding).
std::vector<std::uint8_t> KeyParamBytes(const EVP_PKEY* key, const char* param, int width) {
  // OpenSSL allocates the number and the caller owns it, hence the wrapper straight after the
  // call.
  BIGNUM* raw = nullptr;
  if (EVP_PKEY_get_bn_param(key, param, &raw) != 1) ThrowOpenSsl("cannot read the generated RSA key");
  const BignumPtr number(raw);
  // Without a width the shortest form is used: an exponent of 65537 takes three bytes, 01 00 01.
  const int size = width > 0 ? width : BN_num_bytes(number.get());
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  // BN_bn2binpad returns -1 if the number doesn't fit, so a value that is too wide raises an error
  // and is not cut short.
  if (BN_bn2binpad(number.get(), bytes.data(), size) != size) ThrowOpenSsl("cannot write the generated RSA key");
  return bytes;
}

// The element name is written as it stands, and Base64 has no character that needs escaping in
// XML. The caller's bytes are zeroed at the end, so they can't be used afterwards.
void AppendElement(std::string& xml, const char* element, std::vector<std::uint8_t>& bytes) {
  xml += '<';
  xml += element;
  xml += '>';
  xml += Base64Encode(bytes);
  xml += "</";
  xml += element;
  xml += '>';
  OPENSSL_cleanse(bytes.data(), bytes.size());
}

}  // namespace

// ---- Digests -------------------------------------------------------------------------------

std::string Md5Hex(std::string_view bytes) {
  std::array<std::uint8_t, 16> digest{};
  unsigned int size = 0;
  // The reported length is compared as well, so a digest that doesn't fill the array counts as a
  // failure.
  if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &size, EVP_md5(), nullptr) != 1 ||
      size != digest.size())
    ThrowOpenSsl("MD5 failed");
  return HexLower(digest);
}

std::array<std::uint8_t, 32> Sha256(std::string_view bytes) {
  std::array<std::uint8_t, 32> digest{};
  unsigned int size = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &size, EVP_sha256(), nullptr) != 1 ||
      size != digest.size())
    ThrowOpenSsl("SHA-256 failed");
  return digest;
}

std::string Sha256Hex(std::string_view bytes) { return HexLower(Sha256(bytes)); }

std::array<std::uint8_t, 32> HmacSha256(ByteView key, std::string_view data) {
  // HMAC takes the key length as int, so a longer key is refused before the cast below could
  // change its value.
  if (key.size() > static_cast<std::size_t>(INT_MAX)) throw CryptoError("HMAC key is too large");
  // A null key pointer means "keep the previous key" to OpenSSL, so an empty key still gets
  // a real address.
  static constexpr std::uint8_t kNoKey = 0;
  std::array<std::uint8_t, 32> mac{};
  unsigned int size = 0;
  // HMAC signals failure with a null return. The data length is a size_t, so it needs no range
  // check like the key's.
  if (HMAC(EVP_sha256(), key.empty() ? &kNoKey : key.data(), static_cast<int>(key.size()),
           reinterpret_cast<const unsigned char*>(data.data()), data.size(), mac.data(), &size) == nullptr ||
      size != mac.size())
    ThrowOpenSsl("HMAC-SHA-256 failed");
  return mac;
}

// ---- DES family ----------------------------------------------------------------------------

std::string DesPassThroughEncode(std::string_view text, std::string_view key, std::string_view iv) {
  // This function and the three after it just fix the variant; all checks happen in the shared
  // helpers.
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

std::vector<std::uint8_t> AesCbcEncrypt(ByteView plain, ByteView key, ByteView iv) {
  return RunAesCbc(plain, key, iv, true);
}
std::vector<std::uint8_t> AesCbcDecrypt(ByteView cipher, ByteView key, ByteView iv) {
  return RunAesCbc(cipher, key, iv, false);
}

// Gives one output character per input character: "a", 0xE2 0x82 0xAC, "b" becomes "a?b". The
// result is never longer than the input, so the reservation is enough.
std::string ToAscii(std::string_view utf8) {
  std::string ascii;
  ascii.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    // The cast matters because char may be signed, and a byte such as 0xE2 would then compare as
    // negative.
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
      // Continuation bytes have the form 10xxxxxx. Stopping at anything else keeps a cut-off
      // sequence from swallowing the next character: 0xE2 0x41 gives "?A".
      if ((static_cast<std::uint8_t>(utf8[i]) & 0xC0) != 0x80) break;
      ++i;
    }
    ascii += '?';
  }
  return ascii;
}

// Characters outside ASCII are replaced before encryption, so decrypting returns "?" in their
// place. The IV length is checked further down, in RunAesCbc.
std::string AesEncryptString(std::string_view plainText, ByteView key, ByteView iv) {
  AesKey aesKey;
  CopyAesKey(key, aesKey);
  // The string from ToAscii is a temporary that lasts until the end of the full expression, so its
  // bytes stay valid while AesCbcEncrypt reads them.
  return Base64Encode(AesCbcEncrypt(AsBytes(ToAscii(plainText)), aesKey.bytes, iv));
}

std::string AesDecryptString(std::string_view cipherText, ByteView key, ByteView iv) {
  AesKey aesKey;
  CopyAesKey(key, aesKey);
  const std::optional<std::vector<std::uint8_t>> cipher = Base64Decode(cipherText);
  if (!cipher) throw CryptoError("AES: the cipher text is not valid Base64");
  // Damaged padding throws in AesCbcDecrypt; bytes that decrypt to values above 0x7F don't throw
  // but come out as "?".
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

// ---- RSA -----------------------------------------------------------------------------------
// OpenSSL keeps keys in process memory only; nothing reaches a system key store.

std::string RsaOaepEncrypt(std::string_view text, std::string_view publicKeyXml) {
  const PkeyPtr key = LoadRsaKey(publicKeyXml, false);
  // A 2048-bit key has 256-byte blocks, so it takes at most 256 - 42 = 214 bytes of text.
  const int limit = EVP_PKEY_get_size(key.get()) - kOaepSha1Overhead;
  // Checked before the cast to size_t below, where a negative limit would turn into a huge one.
  if (limit <= 0) throw CryptoError("RSA key is too small for OAEP with SHA-1");
  if (text.size() > static_cast<std::size_t>(limit))
    throw CryptoError("RSA-OAEP input is " + std::to_string(text.size()) + " bytes; this key takes at most " +
                      std::to_string(limit));

  const PkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
  if (!ctx || EVP_PKEY_encrypt_init(ctx.get()) != 1) ThrowOpenSsl("cannot set up RSA encryption");
  SetOaepSha1(ctx.get());
  const ByteView input = AsBytes(text);
  std::size_t size = 0;
  // With a null output pointer this only asks for the buffer size; nothing is encrypted yet.
  if (EVP_PKEY_encrypt(ctx.get(), nullptr, &size, input.data(), input.size()) != 1)
    ThrowOpenSsl("RSA encryption failed");
  std::vector<std::uint8_t> out(size);
  if (EVP_PKEY_encrypt(ctx.get(), out.data(), &size, input.data(), input.size()) != 1)
    ThrowOpenSsl("RSA encryption failed");
  out.resize(size);
  return Base64Encode(out);
}

std::string RsaOaepDecrypt(std::string_view base64, std::string_view privateKeyXml) {
  const PkeyPtr key = LoadRsaKey(privateKeyXml, true);
  // The key is loaded first, so a malformed key is reported ahead of malformed cipher text.
  const std::optional<std::vector<std::uint8_t>> cipher = Base64Decode(base64);
  if (!cipher) throw CryptoError("RSA: the cipher text is not valid Base64");

  const PkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
  if (!ctx || EVP_PKEY_decrypt_init(ctx.get()) != 1) ThrowOpenSsl("cannot set up RSA decryption");
  SetOaepSha1(ctx.get());
  std::size_t size = 0;
  // The size returned here is an upper bound, since the real length is known only once the padding
  // is removed.
  if (EVP_PKEY_decrypt(ctx.get(), nullptr, &size, cipher->data(), cipher->size()) != 1)
    ThrowOpenSsl("RSA decryption failed");
  std::vector<std::uint8_t> out(size);
  if (EVP_PKEY_decrypt(ctx.get(), out.data(), &size, cipher->data(), cipher->size()) != 1)
    ThrowOpenSsl("RSA decryption failed: wrong key or damaged cipher text");
  // The second call has replaced `size` with the true length; the rest of the buffer is not part
  // of the text.
  out.resize(size);
  return BytesToString(out);
}

// Generates a key pair and writes it in the form ParseRsaKeyText reads. The private text holds the
// public elements too, so it also works where a public key is expected.
RsaKeyXml GenerateRsaKeyXml(int bits) {
  // Tested before the cast to size_t, which would turn a negative number into an enormous key
  // size.
  if (bits <= 0) throw CryptoError("RSA key size must be positive, got " + std::to_string(bits));
  const PkeyPtr key(EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<std::size_t>(bits)));
  if (!key) ThrowOpenSsl("cannot generate a " + std::to_string(bits) + "-bit RSA key");

  const int modulusWidth = EVP_PKEY_get_size(key.get());
  std::string publicPart;
  std::string privatePart;
  for (const RsaField& field : kRsaFields) {
    // A 2048-bit key gives 256 bytes for the modulus and D and 128 for the half-width values.
    // Rounding up covers odd widths: 129 bytes give 65. Zero selects the shortest form.
    const int width = field.width == RsaWidth::Modulus ? modulusWidth
                      : field.width == RsaWidth::Half  ? (modulusWidth + 1) / 2
                                                       : 0;
    std::vector<std::uint8_t> bytes = KeyParamBytes(key.get(), field.param, width);
    AppendElement(field.isPrivate ? privatePart : publicPart, field.element, bytes);
  }
  RsaKeyXml result;
  result.publicXml = "<RSAKeyValue>" + publicPart + "</RSAKeyValue>";
  result.privateXml = "<RSAKeyValue>" + publicPart + privatePart + "</RSAKeyValue>";
  // Wipes the working copy. The private text in the result still holds the secret values and is
  // the caller's to protect.
  OPENSSL_cleanse(privatePart.data(), privatePart.size());
  return result;
}

}  // namespace engine

namespace engine {

// Returns a value from 0 to bound - 1, and 0 for a bound of 0, which also keeps the remainder
// below from dividing by zero.
std::uint64_t SecureRandomBelow(std::uint64_t bound) {
  if (bound == 0) return 0;
  // Draws at or above the largest multiple of `bound` are thrown back, so no value is favoured.
  const std::uint64_t limit = UINT64_MAX - UINT64_MAX % bound;
  // For a bound of 10, UINT64_MAX % 10 is 5, so the top six of the possible draws are rejected and
  // the rest split evenly over the ten results. At least half of all draws pass whatever the
  // bound, so the loop soon ends.
  for (;;) {
    std::uint64_t draw = 0;
    if (RAND_bytes(reinterpret_cast<unsigned char*>(&draw), sizeof draw) != 1)
      throw CryptoError("the system's random source failed");
    if (draw < limit) return draw % bound;
  }
}

}  // namespace engine
