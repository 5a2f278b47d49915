/*
 * Checks the crypto routines of the engine against digests, cipher texts and keys with known
 * results, then against their own inverses. Fixed expected values catch an error that encoding and
 * decoding share, which a round trip alone would miss. Failures are expected as CryptoError, and
 * ErrorOf turns one into text so that a test can match its message. The tests are independent,
 * except that those built on CryptoRsa read one generated key pair, and the death test needs a
 * fresh process so that single DES is its first crypto call.
 */
#include "system/Crypto.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

// DES_is_weak_key is the old API; it is used here only as an independent judge of the key table.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/des.h>
#include <openssl/evp.h>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace engine {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

std::vector<std::uint8_t> FromHex(std::string_view hex) {
  std::vector<std::uint8_t> bytes;
  // Takes two digits at a time, so "6bc1" gives 0x6B and 0xC1. The bound i + 1 keeps the pair
  // inside the text and drops an odd last digit.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  return bytes;
}

std::string Hex(ByteView bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (const std::uint8_t b : bytes) {
    // The high half of the byte goes first: 0xC3 gives "c" and then "3". Digits are lower case, as
    // in the expected digests, because the comparison is by exact text.
    hex += kDigits[b >> 4];
    hex += kDigits[b & 0x0F];
  }
  return hex;
}

std::string Repeat(std::string_view piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// Builds the string from a range rather than a C string, so a zero byte inside a key or a decoded
// text does not cut it short.
std::string KeyText(ByteView bytes) { return std::string(bytes.begin(), bytes.end()); }

// Runs the call and returns the message of the CryptoError it threw. Without one it returns a
// fixed text that contains none of the expected fragments, so the matcher fails and prints it. An
// exception of another type is not caught here and fails the test in the framework.
template <class F>
std::string ErrorOf(F&& call) {
  try {
    call();
  } catch (const CryptoError& e) {
    return e.what();
  }
  return "<no CryptoError>";
}

// ---- Digests -------------------------------------------------------------------------------
// Expected digests come from md5sum, sha256sum and Python's hmac module.

TEST(CryptoDigest, Md5HexMatchesKnownDigests) {
  struct Case {
    std::string input;
    const char* md5;
  };
  const Case cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"\xC3\xA9", "66ddcd97cfdeabb2f6fb8a999b4bc76f"},  // "é" as UTF-8
      {Repeat("0123456789", 100), "427008b3fe192f663d665f56cd75716c"},
  };
  for (const Case& c : cases) EXPECT_EQ(Md5Hex(c.input), c.md5) << "input of " << c.input.size() << " bytes";
}

TEST(CryptoDigest, Sha256MatchesKnownDigests) {
  EXPECT_EQ(Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // Ties the raw digest to the hex form, so the known values above vouch for both.
  EXPECT_EQ(Hex(Sha256("abc")), Sha256Hex("abc"));
}

TEST(CryptoDigest, HmacSha256MatchesKnownMacs) {
  struct Case {
    std::vector<std::uint8_t> key;
    std::string data;
    const char* mac;
  };
  // A named string is needed because begin and end of the key range must come from the same
  // object.
  const std::string jefe = "Jefe";
  // HMAC with SHA-256 works on 64-byte blocks. The 20-byte, 4-byte and empty keys are filled up to
  // a block, while the 131-byte key is longer than one and takes the hashing path.
  const Case cases[] = {
      {std::vector<std::uint8_t>(20, 0x0b), "Hi There",
       "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      {std::vector<std::uint8_t>(jefe.begin(), jefe.end()), "what do ya want for nothing?",
       "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      // A key longer than the block is hashed first.
      {std::vector<std::uint8_t>(131, 0xaa), "Test Using Larger Than Block-Size Key - Hash Key First",
       "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
      {{}, "", "b613679a0814d9ec772f95d778c35fc5ff1697c493715653c6c712144292c5ad"},
  };
  for (const Case& c : cases) EXPECT_EQ(Hex(HmacSha256(c.key, c.data)), c.mac) << c.data;
}

// ---- Base64 --------------------------------------------------------------------------------

TEST(CryptoBase64, EncodesAndDecodesKnownTexts) {
  struct Case {
    std::string bytes;
    const char* base64;
  };
  const Case cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {"\xFB\xFF\xBF", "+/+/"},
      {"\xC3\xA9", "w6k="},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Base64Encode(c.bytes), c.base64);
    const auto decoded = Base64Decode(c.base64);
    // Stops the test here when decoding fails, because the next line dereferences the optional and
    // that is undefined when it is empty.
    ASSERT_TRUE(decoded.has_value()) << c.base64;
    EXPECT_EQ(KeyText(*decoded), c.bytes) << c.base64;
  }
}

TEST(CryptoBase64, EveryByteValueRoundTrips) {
  std::vector<std::uint8_t> all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<std::uint8_t>(b));
  // Three lengths so each padding form ends the text.
  for (std::size_t drop = 0; drop < 3; ++drop) {
    // 256 bytes leave one over after groups of three and end in "==", 255 divide evenly and need
    // no padding, and 254 leave two over and end in "=".
    const std::vector<std::uint8_t> bytes(all.begin(), all.end() - static_cast<std::ptrdiff_t>(drop));
    const std::string text = Base64Encode(bytes);
    EXPECT_EQ(text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
              std::string::npos);
    // Compares an optional with a vector, so a failed decode counts as unequal and needs no
    // separate check.
    EXPECT_EQ(Base64Decode(text), bytes);
  }
}

TEST(CryptoBase64, RejectsAnythingButTheStrictForm) {
  // Strict means that a byte sequence has exactly one accepted text. In "Zg==" the second
  // character stands for 32, binary 100000, whose last four bits are unused and zero. In "Zh==" it
  // stands for 33, binary 100001, so a decoder that ignored the spare bit would read both as "f".
  const char* rejected[] = {
      "150",        // not a whole group
      "Zg",         // padding left out
      "Zg=",        //
      "Zm9v\n",     // line break
      "Zm9v Zm9v",  // space
      " Zm9",       //
      "Zm9-",       // URL-safe alphabet
      "Zm9_",       //
      "Zg==Zg==",   // padding before the end
      "Zg=a",       // character after padding
      "Z=g=",       //
      "====",       //
      "Zm9v====",   //
      "Zh==",       // unused bits not zero
      "Zm9=",       //
      "Zm9v\xC3\xA9",
  };
  for (const char* text : rejected) EXPECT_EQ(Base64Decode(text), std::nullopt) << '"' << text << '"';
}

// ---- DES family pass-through ---------------------------------------------------------------

constexpr std::string_view kDesKey = "K3y!Pin8";
constexpr std::string_view kDesIv = "Init-IV8";
constexpr std::string_view kTripleKey24 = "TripleDesKey-24-Bytes!!!";
constexpr std::string_view kTripleKey16 = "TripleDesKey-16B";

using PassThroughFn = std::function<std::string(std::string_view, std::string_view, std::string_view)>;

// One row of the table that lets the same checks run over each routine. The key is a view, so it
// must refer to text that outlives the row; the rows use constants built from string literals.
struct PassThroughRoutine {
  const char* name;
  PassThroughFn encode;
  PassThroughFn decode;
  std::string_view key;
};

const PassThroughRoutine kPassThroughRoutines[] = {
    {"DES", DesPassThroughEncode, DesPassThroughDecode, kDesKey},
    {"Triple DES, 24-byte key", TripleDesPassThroughEncode, TripleDesPassThroughDecode, kTripleKey24},
    {"Triple DES, 16-byte key", TripleDesPassThroughEncode, TripleDesPassThroughDecode, kTripleKey16},
};

// One expected text serves every row because neither the key nor the IV changes the stored form:
// "abc" becomes "YWJj" under all three keys. What they do change is whether the call raises, which
// the tests below cover.
TEST(CryptoDesPassThrough, StoredFormIsTheBase64OfTheText) {
  struct Case {
    std::string text;
    const char* stored;
  };
  const Case cases[] = {{"abc", "YWJj"}, {"150", "MTUw"}, {"", ""}, {"\xC3\xA9", "w6k="}, {"a,b,", "YSxiLA=="}};
  for (const PassThroughRoutine& routine : kPassThroughRoutines) {
    for (const Case& c : cases) {
      EXPECT_EQ(routine.encode(c.text, routine.key, kDesIv), c.stored) << routine.name;
      EXPECT_EQ(routine.decode(c.stored, routine.key, kDesIv), c.text) << routine.name;
    }
  }
}

TEST(CryptoDesPassThrough, DecodingTextThatIsNotBase64Raises) {
  for (const PassThroughRoutine& routine : kPassThroughRoutines) {
    // The key and IV are good here, so the error must come from the text: "150" has three
    // characters, and Base64 needs groups of four. The trailing line break in the next check is
    // refused as well.
    EXPECT_THAT(ErrorOf([&] { routine.decode("150", routine.key, kDesIv); }), HasSubstr("Base64")) << routine.name;
    EXPECT_THROW(routine.decode("YWJj\n", routine.key, kDesIv), CryptoError) << routine.name;
  }
}

TEST(CryptoDesPassThrough, BothDirectionsCheckKeyAndIv) {
  for (const PassThroughRoutine& routine : kPassThroughRoutines) {
    // Dropping one character leaves 7, 23 and 15 bytes for the three rows, and neither cipher
    // accepts those lengths.
    const std::string shortKey(routine.key.substr(1));
    EXPECT_THROW(routine.encode("abc", shortKey, kDesIv), CryptoError) << routine.name;
    EXPECT_THROW(routine.decode("YWJj", shortKey, kDesIv), CryptoError) << routine.name;
    // The lengths tried are one below, one above and zero. The key is valid in these calls, so the
    // IV check is what raises.
    for (const std::string_view iv : {"1234567", "123456789", ""}) {
      EXPECT_THAT(ErrorOf([&] { routine.encode("abc", routine.key, iv); }), HasSubstr("IV must be 8 bytes"))
          << routine.name << ", IV of " << iv.size();
      EXPECT_THROW(routine.decode("YWJj", routine.key, iv), CryptoError) << routine.name;
    }
  }
}

TEST(CryptoDesPassThrough, DesKeyMustBeEightBytes) {
  // The last key has 16 bytes, a length that Triple DES takes, so it shows that single DES does
  // not share that rule or cut a longer key down.
  for (const std::string_view key : {"Pin7Key", "Pin9Key!!", "", "K3y!Pin8K3y!Pin8"})
    EXPECT_THAT(ErrorOf([&] { DesPassThroughEncode("abc", key, kDesIv); }), HasSubstr("8 bytes"))
        << "key of " << key.size();
}

// The 4 weak and 12 semi-weak keys, in their odd-parity form.
const std::array<std::array<std::uint8_t, 8>, 16> kWeakDesKeys = {{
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

TEST(CryptoDesPassThrough, WeakAndSemiWeakKeysRaiseWhateverTheirParityBits) {
  for (std::size_t row = 0; row < kWeakDesKeys.size(); ++row) {
    std::array<std::uint8_t, 8> key = kWeakDesKeys[row];
    // DES_cblock is a plain C array and cannot be assigned from std::array, hence the copy.
    DES_cblock block;
    std::copy(key.begin(), key.end(), block);
    // Checks the table row before the code under test sees it, so a mistyped row is reported as
    // such. It must run while the key still has its odd-parity form, because the OpenSSL function
    // compares whole bytes, parity bits included.
    ASSERT_EQ(DES_is_weak_key(&block), 1) << "row " << row << " is not a weak key";

    EXPECT_THAT(ErrorOf([&] { DesPassThroughEncode("abc", KeyText(key), kDesIv); }), HasSubstr("weak"))
        << "row " << row;
    EXPECT_THROW(DesPassThroughDecode("YWJj", KeyText(key), kDesIv), CryptoError) << "row " << row;
    // DES ignores the lowest bit of each key byte, so the changed key is still the same weak key.
    // A check that compared the bytes as they stand would let it through.
    key[0] ^= 0x01;  // one parity bit flipped
    EXPECT_THROW(DesPassThroughEncode("abc", KeyText(key), kDesIv), CryptoError) << "row " << row;
    // The first byte was flipped already, so this pass restores it and flips the other seven. A
    // first row of 01 01 01 and so on became 00 01 01 above and is now 01 00 00.
    for (std::uint8_t& b : key) b ^= 0x01;  // all parity bits flipped but the first
    EXPECT_THROW(DesPassThroughEncode("abc", KeyText(key), kDesIv), CryptoError) << "row " << row;
  }
}

TEST(CryptoDesPassThrough, KeysCloseToWeakOnesPass) {
  // Each differs from a weak key in one bit that is not a parity bit.
  const std::array<std::uint8_t, 8> nearWeak[] = {
      {0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x03},
      {0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0x7E},
      {0x01, 0xFE, 0x01, 0xFE, 0x01, 0xFE, 0x01, 0xFC},
  };
  // Guards against a check that masks too much. Going from 0x01 to 0x03 or from 0xFE to 0xFC flips
  // the bit next to the parity bit, and 0xFE to 0x7E flips the top one. The changed bytes have
  // even parity, so these keys also show that wrong parity alone is no reason to raise.
  for (const auto& key : nearWeak) EXPECT_EQ(DesPassThroughEncode("abc", KeyText(key), kDesIv), "YWJj");
}

TEST(CryptoDesPassThrough, TripleDesKeyMustBeSixteenOrTwentyFourBytes) {
  for (const std::size_t size : {0u, 8u, 15u, 17u, 23u, 25u, 32u}) {
    std::string key(kTripleKey24.substr(0, std::min(size, kTripleKey24.size())));
    // Sizes up to 24 are prefixes of the good key and stay as they are. The larger ones are filled
    // up with "x": one for 25 and eight for 32.
    key.resize(size, 'x');
    EXPECT_THAT(ErrorOf([&] { TripleDesPassThroughEncode("abc", key, kDesIv); }), HasSubstr("16 or 24 bytes"))
        << "key of " << size;
  }
}

// Triple DES encrypts with the first key part, decrypts with the second and encrypts with the
// third. When two neighbouring parts match, those two steps cancel and one single DES step
// remains. A 16-byte key uses its first half again as the third part, so equal halves make all
// three parts equal. Parity bits take no part in the cipher, so "A" (0x41) and "@" (0x40) count as
// the same key byte.
TEST(CryptoDesPassThrough, TripleDesKeyThatDegeneratesToSingleDesRaises) {
  // "@CBEDGFI" is "ABCDEFGH" with every parity bit flipped.
  const char* degenerate[] = {
      "ABCDEFGHABCDEFGH",          // equal halves
      "ABCDEFGH@CBEDGFI",          //   parity ignored
      "ABCDEFGHABCDEFGHIJKLMNOP",  // first and second parts equal
      "@CBEDGFIABCDEFGHIJKLMNOP",  //
      "IJKLMNOPABCDEFGHABCDEFGH",  // second and third parts equal
      "IJKLMNOPABCDEFGH@CBEDGFI",  //
      "ABCDEFGHABCDEFGHABCDEFGH",  // all equal
  };
  for (const char* key : degenerate) {
    EXPECT_THAT(ErrorOf([&] { TripleDesPassThroughEncode("abc", key, kDesIv); }), HasSubstr("single DES")) << key;
    EXPECT_THROW(TripleDesPassThroughDecode("YWJj", key, kDesIv), CryptoError) << key;
  }
}

// The counterpart of the test above: the check must compare neighbouring parts only. Equal first
// and third parts do not cancel, as the middle step lies between them. "H" is 0x48 and "J" is
// 0x4A, which differ in a bit that DES does use.
TEST(CryptoDesPassThrough, TripleDesKeysThatStayTripleDesPass) {
  const char* good[] = {
      "TripleDesKey-24-Bytes!!!", "TripleDesKey-16B",
      "ABCDEFGHIJKLMNOPABCDEFGH",  // first and third equal: two-key Triple DES
      "ABCDEFGHABCDEFGJIJKLMNOP",  // first two parts differ in one key bit ("H" and "J")
  };
  for (const char* key : good) {
    EXPECT_EQ(TripleDesPassThroughEncode("abc", key, kDesIv), "YWJj") << key;
    EXPECT_EQ(TripleDesPassThroughDecode("YWJj", key, kDesIv), "abc") << key;
  }
}

// Single DES comes from OpenSSL's legacy provider. Loading it must leave the default provider
// in place, which only a process whose first crypto call is DES can show; the threadsafe death
// test style runs the body in a freshly started copy of this program.
TEST(CryptoDesPassThroughDeathTest, SingleDesFirstLeavesTheOtherCiphersWorking) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const bool ok = DesPassThroughEncode("abc", kDesKey, kDesIv) == "YWJj" &&
                        Md5Hex("abc") == "900150983cd24fb0d6963f7d28e17f72" &&
                        AesEncryptWithPassPhrase("Gold:150", "server-pass-1234") == "AhajiBNqFGpJndU8usnEHC==" &&
                        TripleDesPassThroughEncode("abc", kTripleKey24, kDesIv) == "YWJj";
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// ---- AES -----------------------------------------------------------------------------------
// Expected cipher texts come from `openssl enc -aes-256-cbc`.

const std::vector<std::uint8_t> kNistKey = FromHex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
const std::vector<std::uint8_t> kNistIv = FromHex("000102030405060708090a0b0c0d0e0f");

TEST(CryptoAes, CbcMatchesTheNistVectorsPlusOnePaddingBlock) {
  // The text is 64 bytes, exactly four AES blocks. Padding is added even then, because decryption
  // takes it off without being told whether it is there, so the cipher text has 80 bytes and ends
  // in a fifth block.
  const std::vector<std::uint8_t> plain = FromHex(
      "6bc1bee22e409f96e93d7e117393172a"
      "ae2d8a571e03ac9c9eb76fac45af8e51"
      "30c81c46a35ce411e5fbc1191a0a52ef"
      "f69f2445df4f9b17ad2b417be66c3710");
  const std::string nistBlocks =
      "f58c4c04d6e5f1ba779eabfb5f7bfbd6"
      "9cfc4e967edb808d679f777bc6702c7d"
      "39f23369a9d9bacfa530e26304231461"
      "b2eb05e2c39be9fcda6c19078c6a9d1b";
  const std::string paddingBlock = "3f461796d6b0d6b2e0c2a72b4d80e644";

  const std::vector<std::uint8_t> cipher = AesCbcEncrypt(plain, kNistKey, kNistIv);
  EXPECT_EQ(Hex(cipher), nistBlocks + paddingBlock);
  EXPECT_EQ(AesCbcDecrypt(cipher, kNistKey, kNistIv), plain);
}

TEST(CryptoAes, StringRoutinesMatchKnownCipherTexts) {
  struct Case {
    std::string plain;
    const char* cipher;
    // Kept apart from plain because a text outside ASCII does not come back as it went in.
    std::string decrypted;
  };
  const Case cases[] = {
      {"Hello, Bendshot!", "YdLzLXwykXg1knjgYbcejLfZ2b/VwS4ic3+DExgurAM=", "Hello, Bendshot!"},  // full block
      {"caf\xC3\xA9", "Q8MummpZbcQic22xGOwsDQ==", "caf?"},  // "é" is encrypted as "?"
      {"", "fpJI5dgpynWT8MVJ2y9bjA==", ""},
  };
  // Sizes follow from the padding: the 16-character text becomes 32 bytes and 44 Base64
  // characters, while the empty text still gives one block of 16 bytes and 24 characters.
  for (const Case& c : cases) {
    EXPECT_EQ(AesEncryptString(c.plain, kNistKey, kNistIv), c.cipher) << c.plain;
    EXPECT_EQ(AesDecryptString(c.cipher, kNistKey, kNistIv), c.decrypted) << c.plain;
  }
}

TEST(CryptoAes, DecryptionTurnsBytesAboveAsciiIntoQuestionMarks) {
  // Uses the byte-level routine, which leaves the two bytes of "é" as they are; AesEncryptString
  // would have replaced them before encrypting.
  const std::vector<std::uint8_t> cipher = AesCbcEncrypt(AsBytes("caf\xC3\xA9!"), kNistKey, kNistIv);
  EXPECT_EQ(AesDecryptString(Base64Encode(cipher), kNistKey, kNistIv),
            "caf?"
            "?!");
}

TEST(CryptoAes, ToAsciiGivesOneQuestionMarkPerCharacter) {
  struct Case {
    std::string utf8;
    std::string ascii;
  };
  // Some literals are split because a hex escape takes in every hex digit that follows it: without
  // the break, "5", "A" or "a" would become part of the escape. The broken sequences show that a
  // cut-off character gives one question mark and that the byte after it is read afresh, so "A"
  // survives behind a lone 0xC3.
  const Case cases[] = {
      {"plain ASCII ~\x7F", "plain ASCII ~\x7F"},
      {"\xC3\xA9", "?"},                 // é, two bytes
      {"a\xC3\xA9 b\xC3\xA9", "a? b?"},  //
      {"\xE2\x82\xAC"
       "5",
       "?5"},                       // €, three bytes
      {"\xF0\x9F\x98\x80!", "?!"},  // emoji, four bytes
      {"\x80\x80", "??"},           // stray continuation bytes
      {"\xC3"
       "A",
       "?A"},             // cut-off sequence keeps the next character
      {"\xE2\x82", "?"},  // cut off at the end
      {"\xFF"
       "a",
       "?a"},  // byte that never starts a sequence
  };
  for (const Case& c : cases) EXPECT_EQ(ToAscii(c.utf8), c.ascii) << c.ascii;
}

TEST(CryptoAes, StringRoutinesUseOnlyTheFirst32KeyBytes) {
  for (const std::uint8_t filler : {0x00, 0xA5}) {
    std::vector<std::uint8_t> longKey = kNistKey;
    // Adds eight bytes behind the 32 that count. Two fillers are tried, so the extra bytes are
    // shown to be ignored whatever they hold, not just when they are zero.
    longKey.resize(40, filler);
    EXPECT_EQ(AesEncryptString("Hello, Bendshot!", longKey, kNistIv), "YdLzLXwykXg1knjgYbcejLfZ2b/VwS4ic3+DExgurAM=");
    EXPECT_EQ(AesDecryptString("YdLzLXwykXg1knjgYbcejLfZ2b/VwS4ic3+DExgurAM=", longKey, kNistIv), "Hello, Bendshot!");
  }
}

TEST(CryptoAes, WrongKeyOrIvSizeRaises) {
  // 16 bytes would be a proper AES-128 key, yet it is refused: the routines do not switch to a
  // smaller AES by key length. The 31-byte key tests the edge of the limit.
  const std::vector<std::uint8_t> key16(kNistKey.begin(), kNistKey.begin() + 16);
  const std::vector<std::uint8_t> key31(kNistKey.begin(), kNistKey.begin() + 31);
  for (const auto* key : {&key16, &key31}) {
    EXPECT_THAT(ErrorOf([&] { AesEncryptString("abc", *key, kNistIv); }), HasSubstr("at least 32 bytes"));
    EXPECT_THROW(AesDecryptString("Q8MummpZbcQic22xGOwsDQ==", *key, kNistIv), CryptoError);
  }
  const std::vector<std::uint8_t> iv15(kNistIv.begin(), kNistIv.begin() + 15);
  EXPECT_THAT(ErrorOf([&] { AesEncryptString("abc", kNistKey, iv15); }), HasSubstr("IV must be 16 bytes"));
  EXPECT_THROW(AesDecryptString("Q8MummpZbcQic22xGOwsDQ==", kNistKey, iv15), CryptoError);
  // The byte-level cipher takes exactly 32 key bytes.
  std::vector<std::uint8_t> key40 = kNistKey;
  // The string routines accept this length and use its first 32 bytes, but AesCbcEncrypt does not
  // shorten a key, so a caller of it must cut the key first.
  key40.resize(40);
  EXPECT_THROW(AesCbcEncrypt(AsBytes("abc"), key40, kNistIv), CryptoError);
}

TEST(CryptoAes, DamagedCipherTextRaises) {
  // Flipping the last IV byte flips the last plain byte of a one-block message, so the
  // padding of "caf?" (twelve 0x0C bytes) no longer checks out.
  std::vector<std::uint8_t> otherIv = kNistIv;
  // In CBC the first plain block is the decrypted block XORed with the IV, so the last byte turns
  // from 0x0C into 0x0D. It now claims thirteen padding bytes, while the bytes before it still say
  // twelve.
  otherIv.back() ^= 0x01;
  EXPECT_THAT(ErrorOf([&] { AesDecryptString("Q8MummpZbcQic22xGOwsDQ==", kNistKey, otherIv); }),
              HasSubstr("AES decryption failed"));

  const char* damaged[] = {
      "Q8MummpZbcQic22xGOwsDQ",        // not Base64
      "",                              // no block at all
      "Q8MummpZbcQic22xGOwsDQ==Q8Mu",  // not Base64 either
      "Q8MummpZbcQic22xGOws",          // 15 bytes: not a whole block
  };
  // The empty text is valid Base64 for zero bytes, so it gets past decoding and must be refused by
  // the cipher step. The same goes for the 15-byte text.
  for (const char* text : damaged) EXPECT_THROW(AesDecryptString(text, kNistKey, kNistIv), CryptoError) << text;
}

TEST(CryptoAes, PassPhraseRoutinesUseItsSha256AndAZeroIv) {
  // openssl enc -aes-256-cbc -K $(printf server-pass-1234 | sha256sum) -iv 00..00
  EXPECT_EQ(AesEncryptWithPassPhrase("Gold:150", "server-pass-1234"), "AhajiBNqFGpJndU8usnEHC==");
  EXPECT_EQ(AesDecryptWithPassPhrase("AhajiBNqFGpJndU8usnEHC==", "server-pass-1234"), "Gold:150");

  // Rebuilds the key by hand: a SHA-256 digest has 32 bytes, just the length AES-256 takes, so it
  // needs no cutting or filling.
  const std::array<std::uint8_t, 32> key = Sha256("server-pass-1234");
  const std::array<std::uint8_t, 16> zeroIv{};
  // The right side encrypts "caf?", so equality also shows that the pass phrase routine turns "é"
  // into one question mark before it encrypts.
  EXPECT_EQ(AesEncryptWithPassPhrase("caf\xC3\xA9", "server-pass-1234"), AesEncryptString("caf?", key, zeroIv));
}

// ---- RSA-OAEP ------------------------------------------------------------------------------

// A 1024-bit test key made with `openssl genrsa`; the cipher text is
// `printf 'Bendshot promo code' | openssl pkeyutl -encrypt -pkeyopt rsa_padding_mode:oaep
//  -pkeyopt rsa_oaep_md:sha1` with its public key.
constexpr std::string_view kFixedPublicXml =
    "<RSAKeyValue><Modulus>y/9LeNKu2pqWnFWz1rifIEkD5HJNH8ETejK8xw4D9gChn5tuo6tNipf+OnVNRnnJPneOQTzt5/UUJFO90+qpOIYI"
    "NHCsEoQllQAgwA95EnEOeDWGsWbpvjaFI9sGGp4Z1+Ey8td2fDgNijBu8DtybBVbOSaBWInQSl1CvCr53gc=</Modulus><Exponent>AQAB"
    "</Exponent></RSAKeyValue>";
// Starts with the same modulus and exponent as the public text, so the two form a pair. The other
// elements are the two primes, the values derived from them for faster decryption, and the private
// exponent.
constexpr std::string_view kFixedPrivateXml =
    "<RSAKeyValue><Modulus>y/9LeNKu2pqWnFWz1rifIEkD5HJNH8ETejK8xw4D9gChn5tuo6tNipf+OnVNRnnJPneOQTzt5/UUJFO90+qpOIYI"
    "NHCsEoQllQAgwA95EnEOeDWGsWbpvjaFI9sGGp4Z1+Ey8td2fDgNijBu8DtybBVbOSaBWInQSl1CvCr53gc=</Modulus><Exponent>AQAB"
    "</Exponent><P>5x24P4IhWC6y74tk28+ANcB5R5U5eepKAnj4gWSDPJquMZtGT1YQtkpL0vjDfRfmWHStfJ4Qkjx14Mp8vIVovQ==</P><Q>4f"
    "YYV7Egi8EnVZZcJawWfYsR6I59dyqWLYc9mSufEaRJkmLUC4+20aQIq11QqeEm/RHC+KeCFsdnQMpFbcz4Ew==</Q><DP>GpCq9fnSNV2gybH/FN"
    "kEBqmqBxVa9u18Nk6LWewgvZ2V+jO74DCnWRyvHH/lkIJnwrEeo91TUEvMzNrZfZ3kDQ==</DP><DQ>IpFtg+zbF8ZC6DsKedDr1+Twpm02EIb5"
    "Vpm7+LTNrvs9LiHkYqhnxYactOqfrn19Y3XWKAgoRKfYyfanzHZw9Q==</DQ><InverseQ>aabYShOzliianE8DQr8Oi1wUg1tZ9R8llPq4Kda5"
    "WXz2Cvlnl8NXJsK8uZZl7zTfsJEErEjCD1/cvY4VNDqZ3g==</InverseQ><D>dznTQ19nQG5/Pgm83O70Wasy8i53supmVtIWkQQ4/msqCx2N0W"
    "yKGklxFXt/WYROQQshAjH5HcuYJQ8ocBXDJjHTaBQvT0eDf4pRBIKJtuuWZG70hUueyNDomggVKraJRtjrDOforyIMa5aWfvIcaWsWkuE6/RDAic"
    "sKiIYfXck=</D></RSAKeyValue>";
// OAEP mixes in random bytes, so encrypting the same text again gives another result. This
// constant can therefore be checked by decrypting it, not by comparing it with fresh output.
constexpr std::string_view kFixedCipherText =
    "U7cJ6I0Ri7+rKK0EFRCvsEG9+ZV+9DZytUoaPxsESSDKDWikd/6y8c7SAp0IKZ3zEa8bhU5S4yJZZ3JnrN0GjjHV5cFT1BjlJtfhJ9SKvEJb0ir"
    "flb0XBDmLR/q3ogKsFpu7blamKAzD2/zHFaq2ga+cKa/n3pPoqQ63pEns5OI=";

// Generates one key pair before the first test of the suite and frees it after the last. The tests
// share it, so they get it as a const reference and work on copies when they need a changed text.
class CryptoRsa : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { generated_ = new RsaKeyXml(GenerateRsaKeyXml(1024)); }
  static void TearDownTestSuite() {
    delete generated_;
    // Clears the pointer so that it does not dangle; when tests are repeated in one process,
    // SetUpTestSuite runs again and sets a new pair.
    generated_ = nullptr;
  }
  // Valid only between the suite's set-up and tear-down, as the pointer is null outside them.
  static const RsaKeyXml& Generated() { return *generated_; }

 private:
  static RsaKeyXml* generated_;
};
RsaKeyXml* CryptoRsa::generated_ = nullptr;

TEST_F(CryptoRsa, DecryptsWhatOpenSslEncryptedForTheKeyText) {
  EXPECT_EQ(RsaOaepDecrypt(kFixedCipherText, kFixedPrivateXml), "Bendshot promo code");
}

TEST_F(CryptoRsa, RoundTripsUpTo86Bytes) {
  // OAEP with SHA-1 takes two 20-byte hashes and two more bytes out of the 128 of a 1024-bit
  // modulus, which leaves 128 - 42 = 86. Both long texts fill that exactly, the second with 43
  // characters of two bytes each.
  const std::string texts[] = {"", "abc", Repeat("x", 86), Repeat("\xC3\xA9", 43)};
  for (const std::string& text : texts) {
    const std::string cipher = RsaOaepEncrypt(text, Generated().publicXml);
    // The cipher text is as long as the modulus, 1024 / 8 bytes, however short the text is.
    EXPECT_EQ(Base64Decode(cipher)->size(), 128u);
    EXPECT_EQ(RsaOaepDecrypt(cipher, Generated().privateXml), text) << text.size() << " bytes";
    EXPECT_EQ(RsaOaepDecrypt(RsaOaepEncrypt(text, kFixedPublicXml), kFixedPrivateXml), text);
  }
}

// The three texts have 87, 87 and 200 bytes. The second has just 44 characters, so a limit that
// counted characters would let it pass.
TEST_F(CryptoRsa, MoreThan86BytesRaises) {
  // The limit counts UTF-8 bytes, not characters.
  for (const std::string& text : {Repeat("x", 87), Repeat("\xC3\xA9", 43) + "a", Repeat("x", 200)})
    EXPECT_THAT(ErrorOf([&] { RsaOaepEncrypt(text, Generated().publicXml); }), HasSubstr("at most 86")) << text.size();
}

TEST_F(CryptoRsa, PaddingIsRandomisedYetBothCipherTextsDecrypt) {
  const std::string first = RsaOaepEncrypt("abc", Generated().publicXml);
  const std::string second = RsaOaepEncrypt("abc", Generated().publicXml);
  EXPECT_NE(first, second);
  EXPECT_EQ(RsaOaepDecrypt(first, Generated().privateXml), "abc");
  EXPECT_EQ(RsaOaepDecrypt(second, Generated().privateXml), "abc");
}

TEST_F(CryptoRsa, EncryptionAcceptsAPrivateKeyText) {
  // Only the modulus and the public exponent matter for encryption, and a private key text holds
  // both, so its further elements must not be taken as an error.
  const std::string cipher = RsaOaepEncrypt("abc", Generated().privateXml);
  EXPECT_EQ(RsaOaepDecrypt(cipher, Generated().privateXml), "abc");
}

TEST_F(CryptoRsa, DecryptionFailuresRaise) {
  const std::string cipher = RsaOaepEncrypt("abc", Generated().publicXml);
  // Both keys have 1024 bits, so the cipher text has the right length for the wrong key and the
  // failure comes from decryption itself. The next check expects a different message, since bad
  // Base64 is caught before any RSA work.
  EXPECT_THAT(ErrorOf([&] { RsaOaepDecrypt(cipher, kFixedPrivateXml); }), HasSubstr("RSA decryption failed"));
  EXPECT_THAT(ErrorOf([&] { RsaOaepDecrypt("not base64!", Generated().privateXml); }), HasSubstr("Base64"));
  std::vector<std::uint8_t> truncated = *Base64Decode(cipher);
  // Leaves 127 bytes, one short of the modulus.
  truncated.pop_back();
  EXPECT_THROW(RsaOaepDecrypt(Base64Encode(truncated), Generated().privateXml), CryptoError);
  std::vector<std::uint8_t> flipped = *Base64Decode(cipher);
  // One changed bit alters the whole block that RSA recovers, so the OAEP check fails and no
  // damaged text is returned.
  flipped[64] ^= 0x01;
  EXPECT_THROW(RsaOaepDecrypt(Base64Encode(flipped), Generated().privateXml), CryptoError);
}

TEST_F(CryptoRsa, GeneratedKeyTextsHaveTheExpectedShape) {
  const RsaKeyXml& keys = Generated();
  EXPECT_THAT(keys.publicXml, StartsWith("<RSAKeyValue><Modulus>"));
  EXPECT_THAT(keys.publicXml, HasSubstr("</Modulus><Exponent>AQAB</Exponent></RSAKeyValue>"));
  // The names keep their angle brackets so that a search for "<D>" does not match "<DP>" or
  // "<DQ>".
  for (const char* privateOnly : {"<P>", "<Q>", "<DP>", "<DQ>", "<InverseQ>", "<D>"}) {
    EXPECT_THAT(keys.publicXml, ::testing::Not(HasSubstr(privateOnly)));
    EXPECT_THAT(keys.privateXml, HasSubstr(privateOnly));
  }
  // The private text carries the same public part, so it encrypts for the same key.
  const std::string publicBody = keys.publicXml.substr(0, keys.publicXml.find("</RSAKeyValue>"));
  EXPECT_THAT(keys.privateXml, StartsWith(publicBody));

  // 22 is the length of "<RSAKeyValue><Modulus>", 13 + 9 characters, so the cut runs from the
  // first character of the value to its closing tag. The prefix was checked above with an
  // expectation that does not stop the test.
  const std::string modulusText = keys.publicXml.substr(22, keys.publicXml.find("</Modulus>") - 22);
  const std::optional<std::vector<std::uint8_t>> modulus = Base64Decode(modulusText);
  ASSERT_TRUE(modulus.has_value()) << modulusText;
  ASSERT_EQ(modulus->size(), 128u);
  // Together with the size of 128 this shows that the number has its full 1024 bits and is written
  // without a leading zero byte.
  EXPECT_GE(modulus->front(), 0x80) << "a 1024-bit modulus uses its top bit";

  // A second call must make a new key rather than hand out the earlier one.
  EXPECT_NE(GenerateRsaKeyXml(1024).publicXml, keys.publicXml);
}

TEST_F(CryptoRsa, KeyTextMayBeLaidOutOverSeveralLines) {
  std::string laidOut(kFixedPrivateXml);
  for (const char* tag :
       {"<Modulus>", "<Exponent>", "<P>", "<Q>", "<DP>", "<DQ>", "<InverseQ>", "<D>", "</RSAKeyValue>"})
    laidOut.replace(laidOut.find(tag), 0, "\n  ");
  // Twenty characters before the closing tag lies within the Base64 value. Base64Decode refuses
  // white space, so reading the key must drop it before the value is decoded.
  laidOut.insert(laidOut.find("</Modulus>") - 20, "\n    ");  // a break inside a value
  EXPECT_EQ(RsaOaepDecrypt(kFixedCipherText, laidOut), "Bendshot promo code");
}

TEST_F(CryptoRsa, MalformedKeyTextRaisesAClearMessage) {
  // A well-formed modulus element and exponent element, from which the cases build their texts so
  // that the defect lies where the row puts it.
  const std::string modulus = "<Modulus>y/9LeNKu2pqWnFWz1rifIEkD5HJNH8ETejK8xw4D9gA=</Modulus>";
  const std::string exponent = "<Exponent>AQAB</Exponent>";
  struct Case {
    std::string xml;
    const char* problem;
  };
  // Each row pairs a text with the fragment its message must contain. An empty modulus gets the
  // same message as a bad one, although Base64Decode accepts an empty text, so the key reader has
  // a rule of its own there. Unknown and repeated elements are refused instead of being skipped or
  // overwritten.
  const Case cases[] = {
      {"", "<RSAKeyValue>"},
      {"-----BEGIN PUBLIC KEY-----", "<RSAKeyValue>"},
      {"<RSAKeyValue>" + exponent + "</RSAKeyValue>", "<Modulus> is missing"},
      {"<RSAKeyValue>" + modulus + "</RSAKeyValue>", "<Exponent> is missing"},
      {"<RSAKeyValue><Modulus>not base64</Modulus>" + exponent + "</RSAKeyValue>", "<Modulus> is not a Base64"},
      {"<RSAKeyValue><Modulus></Modulus>" + exponent + "</RSAKeyValue>", "<Modulus> is not a Base64"},
      {"<RSAKeyValue>" + modulus + "<Salt>AQAB</Salt>" + exponent + "</RSAKeyValue>", "unknown element <Salt>"},
      {"<RSAKeyValue>" + modulus + modulus + exponent + "</RSAKeyValue>", "<Modulus> appears twice"},
      {"<RSAKeyValue><Modulus>AQAB</Exponent></RSAKeyValue>", "expected </Modulus>"},
      {"<RSAKeyValue>" + modulus + "<Exponent>AQAB", "ends inside an element"},
      {"<RSAKeyValue>" + modulus + exponent, "expected an element"},
      {"<RSAKeyValue>" + modulus + exponent + "</RSAKeyValue>trailing", "text follows"},
  };
  for (const Case& c : cases) {
    const std::string message = ErrorOf([&] { RsaOaepEncrypt("abc", c.xml); });
    EXPECT_THAT(message, StartsWith("RSA key text is malformed: ")) << c.xml;
    EXPECT_THAT(message, HasSubstr(c.problem)) << c.xml;
    // The cipher text is a good one, so the exception must stem from the key text; decryption
    // reads keys by the same strict rules.
    EXPECT_THROW(RsaOaepDecrypt(kFixedCipherText, c.xml), CryptoError) << c.xml;
  }
}

TEST_F(CryptoRsa, DecryptionNeedsEveryPrivateComponent) {
  EXPECT_THAT(ErrorOf([&] { RsaOaepDecrypt(kFixedCipherText, kFixedPublicXml); }), HasSubstr("private key needs"));
  std::string withoutD(kFixedPrivateXml);
  // Removes the text from "<D>" up to the closing tag, which is just the last element. The primes
  // and the values derived from them stay, so the test shows that they are not enough without D.
  withoutD.erase(withoutD.find("<D>"), withoutD.find("</RSAKeyValue>") - withoutD.find("<D>"));
  EXPECT_THAT(ErrorOf([&] { RsaOaepDecrypt(kFixedCipherText, withoutD); }), HasSubstr("private key needs"));
}

// Has a suite of its own and uses no fixture, so it does not need the shared key pair. Besides
// zero and a negative size it tries 256 bits, whose 32-byte modulus is smaller than the 42 bytes
// that OAEP with SHA-1 takes up.
TEST(CryptoRsaKeyGeneration, UnusableSizesRaise) {
  for (const int bits : {0, -1024, 256}) EXPECT_THROW(GenerateRsaKeyXml(bits), CryptoError) << bits;
}

}  // namespace
}  // namespace engine
