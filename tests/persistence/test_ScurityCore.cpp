/*
 * Checks how ScurityCore turns values into their stored form and back, and how its cipher, digest
 * and device identity routines treat good and bad input. The base fixture installs an in-memory
 * store and a mode provider and saves the settings; its teardown undoes this because all of it is
 * process-wide. Tests mostly write through ScurityCore, look at the raw store for the stored form,
 * then read back through ScurityCore. A test picks the cipher mode by assigning the fixture's mode
 * member. The identity tests add a private data folder and clear the remembered identity before
 * and after.
 */
#include "persistence/ScurityCore.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/CipherSettings.h"
#include "system/Application.h"
#include "system/Crypto.h"
#include "system/DataDir.h"
#include "system/Log.h"
#include "system/PrefsStore.h"
#include "system/Settings.h"
#include "support/TempDir.h"

using engine::CryptoError;
using engine::PrefsStore;
using engine::Settings;
using Mode = MetaData::ScurityType;

namespace {

std::vector<std::uint8_t> Repeat(std::uint8_t value, std::size_t count) {
  return std::vector<std::uint8_t>(count, value);
}

// Each test gets an empty in-memory store and decides the mode the application manager reports.
class ScurityCoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::SetStderr(false);
    // The log capture outlives a single test, so lines left by an earlier one are dropped here.
    engine::Log::ClearCapture();
    savedSettings_ = Settings::Global();
    store_ = PrefsStore::OpenInMemory();
    // The current store is a plain pointer while the fixture keeps ownership, so teardown must
    // clear it before the fixture is destroyed.
    PrefsStore::SetCurrent(store_.get());
    // The lambda reads the member when it is called, so a test can switch modes by assignment
    // without installing a new provider. It captures this fixture and must not outlive it.
    ScurityCore::SetModeProvider([this] { return mode_; });
  }
  void TearDown() override {
    ScurityCore::SetModeProvider(nullptr);
    PrefsStore::SetCurrent(nullptr);
    Settings::SetGlobal(savedSettings_);
    engine::Log::SetStderr(true);
  }

  // Replaces one setting for this test; the others keep their shipped values.
  void OverrideSetting(const std::string& name, const std::string& value) {
    // Setting the global settings replaces the whole set, so the text is rebuilt with each
    // existing entry and only the named one changed.
    std::string text = "{";
    bool found = false;
    for (const auto& entry : Settings::Global().Entries()) {
      const std::string v = entry.name == name ? value : Settings::Global().GetOr(entry.name, "");
      found = found || entry.name == name;
      // A length above 1 means an entry already follows the opening brace, so a comma is due.
      if (text.size() > 1) text += ",";
      text += nlohmann::json(entry.name).dump() + ":{\"value\":" + nlohmann::json(v).dump() + "}";
    }
    // Without this check a mistyped name would leave the settings as they were and the test would
    // run against the wrong values.
    ASSERT_TRUE(found) << "no setting " << name;
    Settings::SetGlobal(Settings::Parse(text + "}", "test override"));
  }

  // Reads past ScurityCore to show the stored form. The marker tells a missing key from one that
  // holds an empty string.
  std::string Raw(const std::string& key) const { return store_->GetString(key, "<absent>"); }

  // An empty optional stands for no application manager; DES3 is the mode unless a test assigns
  // another.
  std::optional<Mode> mode_ = Mode::DES3;
  ScurityCore core_;
  std::unique_ptr<PrefsStore> store_;
  Settings savedSettings_;
};

// ---- Value forms -----------------------------------------------------------------------------

TEST_F(ScurityCoreTest, ValueFormPerModeAndReadBack) {
  struct Case {
    std::optional<Mode> mode;
    std::string plain;
    std::string stored;
  };
  // Both cipher modes expect the same Base64 text: the bytes 31 35 30 of "150" give "MTUw". The
  // JSON case has 10 bytes because é takes two, hence the "==" at the end.
  const Case cases[] = {
      {Mode::DES, "150", "MTUw"},
      {Mode::DES3, "150", "MTUw"},
      {Mode::None, "150", "150"},
      {static_cast<Mode>(5), "150", "150"},  // a number that names no mode keeps plain text
      {Mode::DES, "", ""},
      {Mode::DES3, "", ""},
      {Mode::DES3, "{\"a\":\"é\"}", "eyJhIjoiw6kifQ=="},  // UTF-8 bytes, not one byte per letter
      {std::nullopt, "150", "150"},                       // no application manager
  };
  for (const Case& c : cases) {
    // An empty optional has no number to print, so the trace shows -1 for it.
    SCOPED_TRACE(c.mode ? static_cast<int>(*c.mode) : -1);
    SCOPED_TRACE(c.plain);
    mode_ = c.mode;
    core_.Writing("Gold", c.plain);
    EXPECT_EQ(Raw("Gold"), c.stored);
    EXPECT_EQ(core_.Reading("Gold"), c.plain);
  }
}

TEST_F(ScurityCoreTest, WithoutAProviderValuesStayPlainBothWays) {
  ScurityCore::SetModeProvider(nullptr);
  EXPECT_EQ(core_.EncryptionStr("150"), "150");
  // "MTUw" would decode to "150" in a cipher mode; getting it back unchanged shows that no
  // decoding was tried.
  EXPECT_EQ(core_.DecriptionStr("MTUw"), "MTUw");
}

TEST_F(ScurityCoreTest, PlainTextWrittenBeforeIsReadAsStoredUnlessItLooksLikeBase64) {
  mode_ = Mode::DES;
  store_->SetString("Gold", "150");  // not Base64: comes back as it is
  EXPECT_EQ(core_.Reading("Gold"), "150");
  store_->SetString("Gold", "1000");  // valid Base64, so it is decoded like any other value
  EXPECT_NE(core_.Reading("Gold"), "1000");
  // The digits 1 and 0 have the Base64 values 53 and 52, so "1000" is the bits 110101 110100
  // 110100 110100, which regroup into the bytes D7 4D 34.
  EXPECT_EQ(core_.Reading("Gold"), std::string("\xd7\x4d\x34", 3));
  EXPECT_EQ(Raw("Gold"), "1000");  // reading never rewrites
}

TEST_F(ScurityCoreTest, AbsentKeysReadEmptyInEveryMode) {
  for (const Mode mode : {Mode::None, Mode::DES, Mode::DES3}) {
    SCOPED_TRACE(static_cast<int>(mode));
    mode_ = mode;
    EXPECT_EQ(core_.Reading("Gold"), "");
    // Splitting an empty text gives one empty part, so an absent list has size 1, not 0.
    EXPECT_EQ(core_.ReadingList("ItemPlayer"), std::vector<std::string>{""});
    EXPECT_FALSE(core_.Checking("Gold", true));
    // The two flag readers differ only in what a missing key means: this one answers true, the
    // next one false.
    EXPECT_TRUE(core_.ChickingWithTrueValue("Flag"));
    EXPECT_FALSE(core_.ChickingWithfalseValue("Flag"));
    // Reading must not create keys, or a default would turn into stored data and Checking would
    // start to report it.
    EXPECT_FALSE(store_->HasKey("Gold") || store_->HasKey("ItemPlayer") || store_->HasKey("Flag"));
  }
}

TEST_F(ScurityCoreTest, FlagsAreOneAndZeroInTheValueForm) {
  core_.DisableChicking("Flag");
  EXPECT_EQ(Raw("Flag"), "MA==");
  // Checking asks whether the key exists, not what it holds, so a flag stored as "0" still counts.
  EXPECT_TRUE(core_.Checking("Flag", true));
  EXPECT_FALSE(core_.ChickingWithTrueValue("Flag"));
  // Once a value is stored, both readers agree and the default no longer matters.
  EXPECT_FALSE(core_.ChickingWithfalseValue("Flag"));

  core_.EnableChicking("Flag");
  EXPECT_EQ(Raw("Flag"), "MQ==");
  EXPECT_TRUE(core_.ChickingWithTrueValue("Flag"));
  EXPECT_TRUE(core_.ChickingWithfalseValue("Flag"));

  // Only "1" counts as set, not any text that is not "0".
  core_.Writing("Flag", "true");
  EXPECT_FALSE(core_.ChickingWithTrueValue("Flag"));
  EXPECT_FALSE(core_.ChickingWithfalseValue("Flag"));
}

TEST_F(ScurityCoreTest, SeparatorIsAppendedAndTheListKeepsEmptyParts) {
  // This longer value must vanish completely: the next write replaces the entry and does not add
  // to it.
  core_.Writing("ItemPlayer", "old,values,here");
  core_.Writing("ItemPlayer", "a,b", ",");
  EXPECT_EQ(Raw("ItemPlayer"), engine::Base64Encode(std::string_view("a,b,")));
  // The separator goes after the value, so "a,b" is stored as "a,b," and splits into two names and
  // a last empty part. Code that walks the list has to expect that part.
  EXPECT_EQ(core_.ReadingList("ItemPlayer"), (std::vector<std::string>{"a", "b", ""}));

  core_.Writing("ItemPlayer", ",,x");
  // Each separator ends a part, even an empty one: two leading commas give two empty parts before
  // "x".
  EXPECT_EQ(core_.ReadingList("ItemPlayer"), (std::vector<std::string>{"", "", "x"}));
}

TEST_F(ScurityCoreTest, DeletingOneKeyOrEverything) {
  core_.Writing("Gold", "5");
  core_.Writing("TotalPoint", "7");
  // Shows that DeleteAllData empties the whole store, including keys that were written directly.
  store_->SetInt("CurrentLevel", 3);  // written without the secure store
  core_.DeleteData("Gold");
  EXPECT_FALSE(core_.Checking("Gold", true));
  EXPECT_EQ(core_.Reading("TotalPoint"), "7");
  core_.DeleteAllData();
  EXPECT_TRUE(store_->Keys().empty());
  // Keys are stored under their own names, which the raw lookups in these tests rely on.
  EXPECT_EQ(core_.KeyGenrator("Gold"), "Gold");
}

// ---- DES family ------------------------------------------------------------------------------

TEST_F(ScurityCoreTest, EveryDesRoutineKeepsTheBytesAndChecksBase64) {
  using Encode = std::string (ScurityCore::*)(const std::string&) const;
  // Pointers to members let one loop cover the three pairs; the routines must keep this signature
  // to fit the table.
  struct Case {
    const char* name;
    Encode encode;
    Encode decode;
  };
  const Case cases[] = {
      {"DES", &ScurityCore::DESEncryption, &ScurityCore::DESDecryption},
      {"DES3", &ScurityCore::DES3Encryption, &ScurityCore::DES3Decryption},
      {"DES3 variant", &ScurityCore::DES3Encryptions, &ScurityCore::DES3Decryptions},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ((core_.*c.encode)("abc"), "YWJj");
    EXPECT_EQ((core_.*c.decode)("YWJj"), "abc");
    // Three characters are not a whole Base64 group of four. The direct routines raise here,
    // whereas Reading returns such text as stored.
    EXPECT_THROW((core_.*c.decode)("150"), CryptoError);
    // A line break after valid text is refused too, so a value read from a file must be trimmed
    // first.
    EXPECT_THROW((core_.*c.decode)("YWJj\n"), CryptoError);
  }
}

// A key or IV the cipher refuses makes its routine raise, and makes the store keep plain text in
// the mode that uses it while the other cipher's mode is unaffected.
TEST_F(ScurityCoreTest, RefusedKeysRaiseAndTheStoreFallsBackToPlain) {
  using Routine = std::string (ScurityCore::*)(const std::string&) const;
  struct Case {
    const char* setting;
    const char* value;
    Routine encode;  // both directions of the cipher that uses the setting raise
    Routine decode;
    std::optional<Mode> plainMode;  // the store mode that falls back to plain text
    Routine unaffected;
  };
  // DES takes an 8-byte key and IV, Triple DES a 24-byte key and an 8-byte IV. The cases miss a
  // length by one (7, 7, 23 and 9 bytes), use a weak key, or repeat one 8-byte part next to
  // itself.
  const Case cases[] = {
      {"pin_des", "7chars!", &ScurityCore::DESEncryption, &ScurityCore::DESDecryption, Mode::DES,
       &ScurityCore::DES3Encryption},
      {"pin_des", "\x01\x01\x01\x01\x01\x01\x01\x01", &ScurityCore::DESEncryption, &ScurityCore::DESDecryption,
       Mode::DES, &ScurityCore::DES3Encryption},  // a weak key
      {"pin_des_iv", "1234567", &ScurityCore::DESEncryption, &ScurityCore::DESDecryption, Mode::DES,
       &ScurityCore::DES3Encryption},
      // First two parts equal: single DES in disguise.
      {"pin_des3", "abcdefghabcdefghijklmnop", &ScurityCore::DES3Encryption, &ScurityCore::DES3Decryption, Mode::DES3,
       &ScurityCore::DESEncryption},
      {"pin_des3", "abcdefghijklmnopqrstuvw", &ScurityCore::DES3Encryption, &ScurityCore::DES3Decryption, Mode::DES3,
       &ScurityCore::DESEncryption},
      {"pin_des3_iv", "123456789", &ScurityCore::DES3Encryption, &ScurityCore::DES3Decryption, Mode::DES3,
       &ScurityCore::DES3Encryptions},
      // The variant pair is used by no store mode; the store's own Triple DES is unaffected.
      {"pin_des3_variant", "abcdefghijklmnopijklmnop", &ScurityCore::DES3Encryptions, &ScurityCore::DES3Decryptions,
       std::nullopt, &ScurityCore::DES3Encryption},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.setting) + " = " + c.value);
    // OverrideSetting starts from the current settings, so without this reset the refused value of
    // the previous case would still be active.
    Settings::SetGlobal(savedSettings_);
    OverrideSetting(c.setting, c.value);
    EXPECT_THROW((core_.*c.encode)("abc"), CryptoError);
    EXPECT_THROW((core_.*c.decode)("YWJj"), CryptoError);
    EXPECT_EQ((core_.*c.unaffected)("abc"), "YWJj");
    if (c.plainMode) {
      mode_ = c.plainMode;
      core_.Writing("Gold", "150");
      EXPECT_EQ(Raw("Gold"), "150");
      // Put in directly as valid Base64: if only writing fell back to plain text, this would come
      // back as "150".
      store_->SetString("Gold", "MTUw");
      EXPECT_EQ(core_.Reading("Gold"), "MTUw");  // nothing decodes either
    } else {
      // No store mode depends on this setting, so the store must go on encoding as usual.
      mode_ = Mode::DES3;
      core_.Writing("Gold", "150");
      EXPECT_EQ(Raw("Gold"), "MTUw");
    }
  }
}

TEST_F(ScurityCoreTest, ShippedKeysAreAcceptedAndTheShippedModeIsDes3) {
  EXPECT_EQ(core_.DESEncryption("abc"), "YWJj");
  EXPECT_EQ(core_.DES3Encryption("abc"), "YWJj");
  EXPECT_EQ(core_.DES3Encryptions("abc"), "YWJj");
  EXPECT_EQ(CipherSettings::Get().TypeScurity, Mode::DES3);
}

// ---- AES, RSA, digest ------------------------------------------------------------------------

TEST_F(ScurityCoreTest, AesTakesTheFirst32KeyBytesAndRefusesShortKeys) {
  const auto iv = Repeat(0x24, 16);
  std::vector<std::uint8_t> key(40);
  // The cast wraps at 256 and the 40 bytes all differ, so a key cut at any other place would give
  // another cipher text.
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(i * 7 + 1);
  const std::vector<std::uint8_t> first32(key.begin(), key.begin() + 32);

  const std::string sealed = core_.EncryptString("Guest_1a2b3", key, iv);
  EXPECT_EQ(sealed, core_.EncryptString("Guest_1a2b3", first32, iv));
  EXPECT_EQ(core_.DecryptString(sealed, first32, iv), "Guest_1a2b3");
  // A different key must change the result, which rules out a routine that ignores its key.
  EXPECT_NE(sealed, core_.EncryptString("Guest_1a2b3", Repeat(0x11, 32), iv));

  // 16 bytes is a valid AES key length in general, but this routine insists on at least 32; the
  // next line is one byte short.
  EXPECT_THROW(core_.EncryptString("abc", Repeat(0x11, 16), iv), CryptoError);
  EXPECT_THROW(core_.DecryptString(sealed, Repeat(0x11, 31), iv), CryptoError);
  EXPECT_THROW(core_.DecryptString("not base64!", first32, iv), CryptoError);
}

TEST_F(ScurityCoreTest, ServerDataUsesTheSha256OfThePassPhraseAndAZeroIv) {
  const std::string passPhrase = Settings::Global().GetOr("server_pass_phrase", "");
  // GetOr gives an empty string for a missing setting, so this stops the test before it derives a
  // key from nothing.
  ASSERT_EQ(passPhrase.size(), 16u);
  const auto digest = engine::Sha256(passPhrase);
  // SHA-256 gives 32 bytes, exactly the key length that EncryptString needs.
  const std::vector<std::uint8_t> key(digest.begin(), digest.end());

  const std::string sealed = core_.EncryptionDateServer("2024-05-01 12:00");
  EXPECT_EQ(sealed, core_.EncryptString("2024-05-01 12:00", key, Repeat(0, 16)));
  EXPECT_EQ(core_.DecryptionDataServer(sealed), "2024-05-01 12:00");
  EXPECT_THROW(core_.DecryptionDataServer("MTUw"), CryptoError);  // one short block
}

TEST_F(ScurityCoreTest, RsaRoundTripsUpTo86Bytes) {
  const std::string longest(86, 'r');
  EXPECT_EQ(ScurityCore::RSADecryption(ScurityCore::RSAEncryption(longest)), longest);
  EXPECT_EQ(ScurityCore::RSADecryption(ScurityCore::RSAEncryption("é")), "é");
  // One byte past the longest accepted text raises; the input is not cut or split into blocks.
  EXPECT_THROW(ScurityCore::RSAEncryption(std::string(87, 'r')), CryptoError);
  EXPECT_THROW(ScurityCore::RSADecryption("YWJj"), CryptoError);
}

// The promo tables store GetHash results, so another letter case or text encoding would no longer
// equal digests already written.
TEST_F(ScurityCoreTest, HashIsLowercaseMd5OfTheUtf8Bytes) {
  // Digests from the md5sum tool.
  EXPECT_EQ(core_.GetHash(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(core_.GetHash("abc"), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(core_.GetHash("é"), "66ddcd97cfdeabb2f6fb8a999b4bc76f");
}

// ---- Device identity -------------------------------------------------------------------------

class InstallationTest : public ScurityCoreTest {
 protected:
  void SetUp() override {
    ScurityCoreTest::SetUp();
    // Keeps a machine without a machine id from leaving a "device-id" in the player's folder.
    engine::Application::SetDataDir(dataDir_.Path());
    // Read after the data folder is set, because a machine without a machine id keeps its
    // identifier in a file there.
    deviceId_ = engine::Application::deviceUniqueIdentifier();
    // The remembered identity is shared by all Installation objects, so one left by an earlier
    // test would hide what this test stores.
    ScurityCore::Installation::ResetForTests();
  }
  void TearDown() override {
    ScurityCore::Installation::ResetForTests();
    engine::Application::SetDataDir(engine::DataDir::Resolve());
    ScurityCoreTest::TearDown();
  }

  // As a member it lasts until after TearDown, so the folder still exists while the application's
  // data folder is switched back.
  testing_support::TempDir dataDir_;
  std::string deviceId_;
};

TEST_F(InstallationTest, FirstCallStoresTheDeviceIdLaterCallsUseTheRememberedOne) {
  ASSERT_FALSE(deviceId_.empty());
  ScurityCore::Installation installation;
  EXPECT_EQ(installation.INSTALLATION, "INSTALLATION");
  EXPECT_EQ(installation.IdDevice(), deviceId_);
  EXPECT_EQ(Raw("INSTALLATION"), engine::Base64Encode(deviceId_));

  // A second object shares the remembered identity and does not touch the store.
  store_->DeleteKey("INSTALLATION");
  ScurityCore::Installation other;
  // With the key deleted, the right answer can only come from memory; the next line shows that it
  // is not written back.
  EXPECT_EQ(other.IdDevice(), deviceId_);
  EXPECT_FALSE(store_->HasKey("INSTALLATION"));

  // A new run with the key gone stores the platform's identifier anew.
  ScurityCore::Installation::ResetForTests();
  // The reset affects an object that already exists, so the identity is not kept in the object
  // itself.
  EXPECT_EQ(other.IdDevice(), deviceId_);
  EXPECT_EQ(Raw("INSTALLATION"), engine::Base64Encode(deviceId_));
}

TEST_F(InstallationTest, AStoredIdentityIsKeptEvenWhenItIsNotThisDevicesId) {
  core_.Writing("INSTALLATION", "moved-from-another-phone");
  ScurityCore::Installation installation;
  // The stored value wins over the platform's identifier, so an installation keeps its identity
  // when its data moves to another device.
  EXPECT_EQ(installation.IdDevice(), "moved-from-another-phone");
  EXPECT_EQ(core_.Reading("INSTALLATION"), "moved-from-another-phone");
}

// The key exists here but holds an empty text, which must count as no identity; otherwise the
// device would go on with an empty id.
TEST_F(InstallationTest, AnEmptyStoredIdentityIsReplaced) {
  core_.Writing("INSTALLATION", "");
  ScurityCore::Installation installation;
  EXPECT_EQ(installation.IdDevice(), deviceId_);
  EXPECT_EQ(core_.Reading("INSTALLATION"), deviceId_);
}

}  // namespace
