// RSA-OAEP with SHA-1 on keys written as XML key-value texts.
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/rsa.h>

#include <optional>
#include <utility>

#include "system/CryptoOpenSsl.h"

namespace engine {
namespace {

using namespace crypto_detail;

// OAEP with SHA-1 spends 2 * 20 + 2 bytes of each block on padding.
constexpr int kOaepSha1Overhead = 42;

// How wide a generated component is written: other readers of this format expect D as wide
// as the modulus, the prime factors and CRT values half as wide, the exponent without leading
// zeros.
enum class RsaWidth { Minimal, Modulus, Half };

// One row ties an element name to the OpenSSL parameter that holds it, so parsing, loading and
// generating all work from the same table.
struct RsaField {
  const char* element;
  const char* param;
  bool isPrivate;
  // Used only when a key is generated; the parser accepts a component of any width above zero
  // bytes.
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
  // An empty optional means the element has not been seen, which is how the parser spots
  // duplicates and missing parts.
  std::array<std::optional<std::vector<std::uint8_t>>, kRsaFields.size()> values;
  RsaComponents() = default;
  RsaComponents(const RsaComponents&) = delete;
  RsaComponents& operator=(const RsaComponents&) = delete;
  ~RsaComponents() {
    for (auto& value : values)
      if (value && !value->empty()) OPENSSL_cleanse(value->data(), value->size());
  }
  // Some of the private components count the same as none: all six must be there for the key to
  // decrypt.
  bool HasAllPrivate() const {
    for (std::size_t i = 0; i < kRsaFields.size(); ++i)
      if (kRsaFields[i].isPrivate && !values[i]) return false;
    return true;
  }
};

[[noreturn]] void ThrowKeyText(const std::string& problem) {
  throw CryptoError("RSA key text is malformed: " + problem);
}

bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A forward-only cursor over the key text. It holds a view and hands out views, so the text must
// outlive both. It knows plain tags only: an attribute stays part of the name, so such an element
// is refused as unknown.
class KeyTextReader {
 public:
  explicit KeyTextReader(std::string_view text) : text_(text) {}

  void SkipSpace() {
    while (pos_ < text_.size() && IsXmlSpace(text_[pos_])) ++pos_;
  }
  bool AtEnd() const { return pos_ == text_.size(); }
  // Moves on only when the whole token matches, so after a failed try the caller can test another
  // token at the same place.
  bool TryTake(std::string_view token) {
    if (text_.substr(pos_).starts_with(token)) {
      pos_ += token.size();
      return true;
    }
    return false;
  }
  void Expect(std::string_view token, std::string_view what) {
    if (!TryTake(token)) ThrowKeyText("expected " + std::string(what));
  }
  // Text up to the next '<' (not consumed).
  std::string_view TakeUntilTag() {
    const std::size_t end = text_.find('<', pos_);
    if (end == std::string_view::npos) ThrowKeyText("the text ends inside an element");
    const std::string_view taken = text_.substr(pos_, end - pos_);
    pos_ = end;
    return taken;
  }
  // Expects the opening '<' to be taken already and steps past the '>'. For "<P/>" the name comes
  // out as "P/", which the table does not have.
  std::string_view TakeName() {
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

// Accepts the elements in any order, each at most once, with the private ones optional. If it
// throws, what was decoded so far stays in `components` and is wiped by its destructor.
void ParseRsaKeyText(std::string_view xml, RsaComponents& components) {
  KeyTextReader reader(xml);
  reader.SkipSpace();
  reader.Expect("<RSAKeyValue>", "<RSAKeyValue> at the start");
  for (;;) {
    reader.SkipSpace();
    // Has to be tried before the plain "<", which would match the closing tag too and turn it into
    // an unknown element named "/RSAKeyValue".
    if (reader.TryTake("</RSAKeyValue>")) break;
    reader.Expect("<", "an element or </RSAKeyValue>");
    const std::string_view name = reader.TakeName();
    // The table's size stands for "not found", since no row has that index.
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
    // Wiped before the check below, which may throw and so skip anything placed after it.
    OPENSSL_cleanse(value.data(), value.size());
    if (!bytes || bytes->empty()) ThrowKeyText("<" + std::string(name) + "> is not a Base64 number");
    components.values[index] = std::move(bytes);
  }
  reader.SkipSpace();
  if (!reader.AtEnd()) ThrowKeyText("text follows </RSAKeyValue>");
  // Indexes 0 and 1 rely on Modulus and Exponent being the first two rows of kRsaFields;
  // reordering the table means changing these checks.
  if (!components.values[0]) ThrowKeyText("<Modulus> is missing");
  if (!components.values[1]) ThrowKeyText("<Exponent> is missing");
}

// With `needPrivate` false only the modulus and exponent are loaded, so a private key text also
// works for encrypting, even with some private components absent.
PkeyPtr LoadRsaKey(std::string_view xml, bool needPrivate) {
  RsaComponents components;
  ParseRsaKeyText(xml, components);
  const bool hasPrivate = components.HasAllPrivate();
  if (needPrivate && !hasPrivate) ThrowKeyText("a private key needs <P>, <Q>, <DP>, <DQ>, <InverseQ> and <D>");

  ParamBldPtr builder(OSSL_PARAM_BLD_new());
  if (!builder) ThrowOpenSsl("cannot build the RSA key");
  std::vector<BignumPtr> numbers;  // the builder refers to them until the parameters are made
  for (std::size_t i = 0; i < kRsaFields.size(); ++i) {
    if (kRsaFields[i].isPrivate && !needPrivate) continue;
    // Holds a value here: the parser insists on both public components, and the check above on the
    // private ones when they are wanted.
    const std::vector<std::uint8_t>& bytes = *components.values[i];
    BignumPtr number(BN_bin2bn(bytes.data(), static_cast<int>(bytes.size()), nullptr));
    if (!number || OSSL_PARAM_BLD_push_BN(builder.get(), kRsaFields[i].param, number.get()) != 1)
      ThrowOpenSsl("cannot build the RSA key");
    // Moving the owner leaves the BIGNUM itself in place, so the pointer given to the builder
    // stays good as the vector grows.
    numbers.push_back(std::move(number));
  }
  const ParamsPtr params(OSSL_PARAM_BLD_to_param(builder.get()));
  if (!params) ThrowOpenSsl("cannot build the RSA key");

  const PkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
  EVP_PKEY* raw = nullptr;
  if (!ctx || EVP_PKEY_fromdata_init(ctx.get()) != 1 ||
      EVP_PKEY_fromdata(ctx.get(), &raw, needPrivate ? EVP_PKEY_KEYPAIR : EVP_PKEY_PUBLIC_KEY, params.get()) != 1)
    ThrowOpenSsl("RSA key text does not make a valid key");
  return PkeyPtr(raw);
}

// Call it after the encrypt or decrypt init. The padding mode goes first, because OpenSSL accepts
// the OAEP digest only once OAEP is chosen. Both directions share these settings, as a different
// digest on one side would make decryption fail.
void SetOaepSha1(EVP_PKEY_CTX* ctx) {
  if (EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_OAEP_PADDING) <= 0 ||
      EVP_PKEY_CTX_set_rsa_oaep_md_name(ctx, "SHA1", nullptr) <= 0 ||
      EVP_PKEY_CTX_set_rsa_mgf1_md_name(ctx, "SHA1", nullptr) <= 0)
    ThrowOpenSsl("cannot set up RSA-OAEP with SHA-1");
}

// Big-endian bytes of `param`, left-padded with zeros to `width` (0: no padding).
std::vector<std::uint8_t> KeyParamBytes(const EVP_PKEY* key, const char* param, int width) {
  BIGNUM* raw = nullptr;
  if (EVP_PKEY_get_bn_param(key, param, &raw) != 1) ThrowOpenSsl("cannot read the generated RSA key");
  const BignumPtr number(raw);
  // BN_num_bytes leaves out leading zeros: 65537 takes 3 bytes, 01 00 01.
  const int size = width > 0 ? width : BN_num_bytes(number.get());
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  // BN_bn2binpad returns -1 when the number does not fit, so a width that is too small throws
  // instead of cutting digits off.
  if (BN_bn2binpad(number.get(), bytes.data(), size) != size) ThrowOpenSsl("cannot write the generated RSA key");
  return bytes;
}

// Zeroes the caller's `bytes` once they are encoded, so they cannot be used afterwards.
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

// OpenSSL keeps keys in process memory only; nothing reaches a system key store.

std::string RsaOaepEncrypt(std::string_view text, std::string_view publicKeyXml) {
  const PkeyPtr key = LoadRsaKey(publicKeyXml, false);
  // A 2048-bit key has 256-byte blocks, which leaves 256 - 42 = 214 bytes for the text.
  const int limit = EVP_PKEY_get_size(key.get()) - kOaepSha1Overhead;
  // Must come before the size comparison, where a negative limit cast to size_t would become a
  // huge one.
  if (limit <= 0) throw CryptoError("RSA key is too small for OAEP with SHA-1");
  if (text.size() > static_cast<std::size_t>(limit))
    throw CryptoError("RSA-OAEP input is " + std::to_string(text.size()) + " bytes; this key takes at most " +
                      std::to_string(limit));

  const PkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
  if (!ctx || EVP_PKEY_encrypt_init(ctx.get()) != 1) ThrowOpenSsl("cannot set up RSA encryption");
  SetOaepSha1(ctx.get());
  const ByteView input = AsBytes(text);
  std::size_t size = 0;
  // With no output buffer this call only reports the room needed; the second one encrypts and sets
  // `size` to the bytes written.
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
  const std::optional<std::vector<std::uint8_t>> cipher = Base64Decode(base64);
  if (!cipher) throw CryptoError("RSA: the cipher text is not valid Base64");

  const PkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
  if (!ctx || EVP_PKEY_decrypt_init(ctx.get()) != 1) ThrowOpenSsl("cannot set up RSA decryption");
  SetOaepSha1(ctx.get());
  std::size_t size = 0;
  if (EVP_PKEY_decrypt(ctx.get(), nullptr, &size, cipher->data(), cipher->size()) != 1)
    ThrowOpenSsl("RSA decryption failed");
  std::vector<std::uint8_t> out(size);
  if (EVP_PKEY_decrypt(ctx.get(), out.data(), &size, cipher->data(), cipher->size()) != 1)
    ThrowOpenSsl("RSA decryption failed: wrong key or damaged cipher text");
  // The first call gave an upper bound, so the buffer is cut to the real length; otherwise a short
  // text would come back with extra bytes at its end.
  out.resize(size);
  return BytesToString(out);
}

RsaKeyXml GenerateRsaKeyXml(int bits) {
  if (bits <= 0) throw CryptoError("RSA key size must be positive, got " + std::to_string(bits));
  // The bit count is read as a variadic size_t, so the cast is required; the check above keeps a
  // negative number from turning into a huge one.
  const PkeyPtr key(EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<std::size_t>(bits)));
  if (!key) ThrowOpenSsl("cannot generate a " + std::to_string(bits) + "-bit RSA key");

  const int modulusWidth = EVP_PKEY_get_size(key.get());
  std::string publicPart;
  std::string privatePart;
  for (const RsaField& field : kRsaFields) {
    // Half rounds up for a modulus of an odd number of bytes: 2048 bits give 256 and 128, 1032
    // bits give 129 and 65.
    const int width = field.width == RsaWidth::Modulus ? modulusWidth
                      : field.width == RsaWidth::Half  ? (modulusWidth + 1) / 2
                                                       : 0;
    std::vector<std::uint8_t> bytes = KeyParamBytes(key.get(), field.param, width);
    AppendElement(field.isPrivate ? privatePart : publicPart, field.element, bytes);
  }
  RsaKeyXml result;
  result.publicXml = "<RSAKeyValue>" + publicPart + "</RSAKeyValue>";
  // The private text repeats the public elements, so it is a complete key by itself.
  result.privateXml = "<RSAKeyValue>" + publicPart + privatePart + "</RSAKeyValue>";
  // Clears only the working copy; the caller now holds the private key in `result.privateXml`.
  OPENSSL_cleanse(privatePart.data(), privatePart.size());
  return result;
}

}  // namespace engine
