/*
 * Checks how cipher keys and the store mode are read from settings, first with made-up text and
 * then with the settings that ship. The early tests join JSON members into a settings text, parse
 * it and hand the result to CipherSettings::From, so they depend on no asset. The fixture tests
 * load the packaged settings and run the keys through the real ciphers, which catches a key of the
 * wrong length or a mismatched RSA pair. Log capture is shared state, so the test that uses it
 * switches it on, clears it and switches it off again.
 */
#include "core/CipherSettings.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>

#include "system/Crypto.h"
#include "system/Log.h"
#include "system/Settings.h"

namespace {

using Mode = MetaData::ScurityType;

// Builds one JSON member without escaping, so a name or value holding a quote or backslash would
// break the text.
std::string Entry(std::string_view name, std::string_view value) {
  return "\"" + std::string(name) + "\": {\"value\": \"" + std::string(value) + "\", \"secret\": true}";
}

// Adds the outer braces, so callers pass members joined by commas with none at the end.
engine::Settings Parse(const std::string& entries) { return engine::Settings::Parse("{" + entries + "}", "test"); }

// Leaves out scurity_type and the pin_des3_variant pair, so a test can add them or see what their
// absence gives.
const std::string kAll = Entry("pin_des", "desKey01") + "," + Entry("pin_des_iv", "desIv_01") + "," +
                         Entry("pin_des3", "tripleKey_0123456789abcd") + "," + Entry("pin_des3_iv", "3desIv01") + "," +
                         Entry("server_pass_phrase", "passPhrase_01234") + "," + Entry("rsa_public_key", "<public/>") +
                         "," + Entry("rsa_private_key", "<private/>") + "," +
                         Entry("catalog_hash", "0123456789abcdef0123456789abcdef");

// Pairs a pointer to a string member with its expected text, so one loop can check every row.
struct Field {
  std::string CipherSettings::*member;
  const char* expected;
};

TEST(CipherSettings, EachValueComesFromItsSetting) {
  // Every value in the set-up differs from the others, so two settings read into each other's
  // fields would show up.
  const CipherSettings s = CipherSettings::From(Parse(kAll + "," + Entry("scurity_type", "DES")));
  const Field fields[] = {
      {&CipherSettings::PinDES, "desKey01"},
      {&CipherSettings::InitializerPinDES, "desIv_01"},
      {&CipherSettings::PinDES3, "tripleKey_0123456789abcd"},
      {&CipherSettings::InitializerPinDES3, "3desIv01"},
      {&CipherSettings::VariantKey, "tripleKey_0123456789abcd"},  // not configured: the Triple DES pair
      {&CipherSettings::VariantIV, "3desIv01"},
      {&CipherSettings::ServerPassPhrase, "passPhrase_01234"},
      {&CipherSettings::RsaPublicKey, "<public/>"},
      {&CipherSettings::RsaPrivateKey, "<private/>"},
      {&CipherSettings::CatalogHash, "0123456789abcdef0123456789abcdef"},
  };
  for (const auto& f : fields) {
    SCOPED_TRACE(f.expected);
    EXPECT_EQ(s.*f.member, f.expected);
  }
  EXPECT_EQ(s.TypeScurity, Mode::DES);
}

TEST(CipherSettings, AConfiguredVariantPairIsItsOwn) {
  // With its own pair configured the variant no longer borrows the Triple DES values, and PinDES3
  // must stay untouched by it.
  const CipherSettings s =
      CipherSettings::From(Parse(kAll + "," + Entry("pin_des3_variant", "variantKey_0123456789abc") + "," +
                                 Entry("pin_des3_variant_iv", "varIv_01")));
  EXPECT_EQ(s.VariantKey, "variantKey_0123456789abc");
  EXPECT_EQ(s.VariantIV, "varIv_01");
  EXPECT_EQ(s.PinDES3, "tripleKey_0123456789abcd");
}

TEST(CipherSettings, StoreModeIsReadByItsExactName) {
  struct Case {
    const char* text;
    Mode expected;
  };
  // Matching is case-sensitive: "des" is not taken for DES but falls to DES3 like other unknown
  // text.
  const Case cases[] = {
      {"None", Mode::None}, {"DES", Mode::DES}, {"DES3", Mode::DES3},
      {"des", Mode::DES3},  {"2", Mode::DES3},  // unknown text keeps the shipped mode
      {"", Mode::None},                         // empty is unset
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(CipherSettings::From(Parse(kAll + "," + Entry("scurity_type", c.text))).TypeScurity, c.expected);
  }
  EXPECT_EQ(CipherSettings::From(Parse(kAll)).TypeScurity, Mode::None) << "unset";
}

TEST(CipherSettings, MissingSettingsReadEmptyAndNoValueIsLogged) {
  // Capture is global, so lines left by earlier tests are cleared before the settings are read.
  engine::Log::SetCapture(true);
  engine::Log::ClearCapture();
  // Two settings are enough to build the object: the keys left out read as empty strings and raise
  // nothing.
  const CipherSettings partial =
      CipherSettings::From(Parse(Entry("pin_des", "desKey01") + "," + Entry("scurity_type", "bogus")));
  EXPECT_EQ(partial.PinDES, "desKey01");
  EXPECT_EQ(partial.PinDES3, "");
  EXPECT_EQ(partial.RsaPrivateKey, "");
  (void)CipherSettings::From(Parse(kAll));
  for (const auto& line : engine::Log::Captured()) {
    SCOPED_TRACE(line.text);
    for (std::string_view secret : {"desKey01", "tripleKey_0123456789abcd", "3desIv01", "passPhrase_01234",
                                    "<private/>", "0123456789abcdef0123456789abcdef"})
      EXPECT_EQ(line.text.find(secret), std::string::npos);
  }
  engine::Log::SetCapture(false);
}

// ---- The settings that ship ---------------------------------------------------------------

class ShippedCipherSettings : public ::testing::Test {
 protected:
  // Must stay declared before s, because members are initialised in declaration order and s is
  // built from it.
  engine::Settings file = engine::Settings::LoadFromAssets();
  CipherSettings s = CipherSettings::From(file);
};

TEST_F(ShippedCipherSettings, HaveTheLengthsTheCiphersTake) {
  // The value is a reference into the fixture, which outlives the table.
  struct Case {
    const std::string& value;
    std::size_t length;
  };
  // DES takes an 8-byte key and Triple DES three of them, 24 bytes; both work on 8-byte blocks,
  // hence the 8-byte initial vectors. The catalog hash is an MD5 digest in hex, 32 characters.
  const Case cases[] = {
      {s.PinDES, 8},      {s.InitializerPinDES, 8}, {s.PinDES3, 24},          {s.InitializerPinDES3, 8},
      {s.VariantKey, 24}, {s.VariantIV, 8},         {s.ServerPassPhrase, 16}, {s.CatalogHash, 32}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.value.size(), c.length);
    // The bounds leave 0x21 to 0x7E, so a stray space or line break inside a key fails as well.
    for (char ch : c.value) EXPECT_TRUE(ch > 0x20 && ch < 0x7F) << "not printable ASCII";
  }
  EXPECT_EQ(s.TypeScurity, Mode::DES3);
}

// The DES-family set-up refuses weak, semi-weak and degenerate keys; the shipped ones must pass.
TEST_F(ShippedCipherSettings, KeysPassTheCipherChecksAndTheRsaPairMatches) {
  EXPECT_EQ(engine::DesPassThroughDecode(engine::DesPassThroughEncode("0", s.PinDES, s.InitializerPinDES), s.PinDES,
                                         s.InitializerPinDES),
            "0");
  EXPECT_EQ(engine::TripleDesPassThroughDecode(engine::TripleDesPassThroughEncode("0", s.PinDES3, s.InitializerPinDES3),
                                               s.PinDES3, s.InitializerPinDES3),
            "0");
  // Encoding alone is enough here, since a refused key would throw during set-up.
  EXPECT_NO_THROW((void)engine::TripleDesPassThroughEncode("0", s.VariantKey, s.VariantIV));
  EXPECT_EQ(engine::AesDecryptWithPassPhrase(engine::AesEncryptWithPassPhrase("score 12", s.ServerPassPhrase),
                                             s.ServerPassPhrase),
            "score 12");
  // Decrypting with the private key gives the text back only when both halves belong to the same
  // pair.
  EXPECT_EQ(engine::RsaOaepDecrypt(engine::RsaOaepEncrypt(std::string(86, 'r'), s.RsaPublicKey), s.RsaPrivateKey),
            std::string(86, 'r'));
  // In the XML form of an RSA key, <D> holds the private exponent, which a public key must not
  // carry.
  EXPECT_EQ(s.RsaPublicKey.find("<D>"), std::string::npos);
}

TEST_F(ShippedCipherSettings, AreSecretAndOverridableByTheirOwnVariable) {
  for (std::string_view name :
       {"pin_des", "pin_des_iv", "pin_des3", "pin_des3_iv", "pin_des3_variant", "pin_des3_variant_iv",
        "server_pass_phrase", "rsa_public_key", "rsa_private_key", "catalog_hash", "scurity_type"}) {
    SCOPED_TRACE(name);
    const engine::Settings::Entry* entry = nullptr;
    // Finds the entry by name; the pointer stays null when the setting is absent, and the
    // assertion below then ends the test before it is used.
    for (const auto& e : file.Entries())
      if (e.name == name) entry = &e;
    ASSERT_NE(entry, nullptr);
    // The variable is the prefix plus the name in capitals, so pin_des becomes BENDSHOT_PIN_DES.
    // The cast to unsigned char is needed because toupper is undefined for negative values.
    std::string env = "BENDSHOT_";
    for (char c : name) env += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(entry->env, env);
    // The store mode is the one setting in this list that is not marked secret.
    EXPECT_EQ(entry->secret, name != "scurity_type");
  }
}

}  // namespace
