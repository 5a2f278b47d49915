/*
 * Converts text between plain and stored form and keeps it in the engine's preference store.
 * Reading and Writing go through DecriptionStr and EncryptionStr, which ask the registered
 * provider for the mode on each call and dispatch to the DES or triple DES methods; flags and
 * lists build on Reading and Writing. The provider is shared by all instances, so changing the
 * mode between a write and a read can change what comes back. The RSA, AES and digest methods do
 * not touch the store. Installation keeps the device identity over the same path and remembers it
 * in a static.
 */
#include "persistence/ScurityCore.h"

#include <exception>
#include <utility>

#include "core/CipherSettings.h"
#include "system/Application.h"
#include "system/Crypto.h"
#include "system/Log.h"
#include "system/PrefsStore.h"

namespace {

using ScurityType = MetaData::ScurityType;

ScurityCore::ModeProvider& Provider() {
  // A function-local static is built on first use, so a provider can be registered even during
  // static initialization of another source file.
  static ScurityCore::ModeProvider provider;
  return provider;
}

engine::PrefsStore& Store() { return engine::PrefsStore::Current(); }

// An absent key and a stored empty text look the same here; callers that must tell them apart ask
// HasKey.
std::string Stored(const std::string& key) { return Store().GetString(key, ""); }

engine::ByteView Bytes(const std::vector<std::uint8_t>& bytes) { return engine::ByteView(bytes); }

// Flags are compared after decoding, so these are the plain forms. Under a DES mode "1" is stored
// as its Base64, "MQ==".
constexpr const char* kSet = "1";
constexpr const char* kCleared = "0";

}  // namespace

void ScurityCore::SetModeProvider(ModeProvider provider) { Provider() = std::move(provider); }

std::string ScurityCore::KeyGenrator(const std::string& Str) const { return Str; }

void ScurityCore::DeleteAllData() { Store().DeleteAll(); }

void ScurityCore::DeleteData(const std::string& Value) { Store().DeleteKey(Value); }

bool ScurityCore::Checking(const std::string& value, bool) const { return Store().HasKey(value); }

// Text other than "1" counts as cleared, in this method and in the next one.
bool ScurityCore::ChickingWithfalseValue(const std::string& Value) const {
  return Store().HasKey(Value) && Reading(Value) == kSet;
}

bool ScurityCore::ChickingWithTrueValue(const std::string& Value) const {
  return !Store().HasKey(Value) || Reading(Value) == kSet;
}

void ScurityCore::EnableChicking(const std::string& Name) { Writing(Name, kSet); }

void ScurityCore::DisableChicking(const std::string& Name) { Writing(Name, kCleared); }

std::string ScurityCore::Reading(const std::string& Value) const { return DecriptionStr(Stored(Value)); }

// Cuts the decoded text at each comma. For "a,,b" the commas at 1 and 2 give "a" and an empty
// part, and the rest from position 3 gives "b".
std::vector<std::string> ScurityCore::ReadingList(const std::string& Value) const {
  const std::string text = Reading(Value);
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = text.find(',', start);
    if (comma == std::string::npos) break;
    parts.push_back(text.substr(start, comma - start));
    start = comma + 1;
  }
  // Runs even when start equals the length, where substr returns an empty text. A trailing comma
  // therefore yields a last empty part, and the result always has at least one element.
  parts.push_back(text.substr(start));
  return parts;
}

void ScurityCore::Writing(const std::string& Name, const std::string& Value) {
  Store().SetString(Name, EncryptionStr(Value));
}

void ScurityCore::Writing(const std::string& Name, const std::string& Value, const std::string& Seprate) {
  // Joined before encoding, so the separator is part of the encoded text. Writing "a" with ","
  // reads back through ReadingList as "a" and an empty part.
  Store().SetString(Name, EncryptionStr(Value + Seprate));
}

std::string ScurityCore::EncryptionStr(const std::string& Str) const {
  // Any failure keeps the plain text: losing a write would be worse than storing it in plain.
  try {
    const ModeProvider& provider = Provider();
    // Calling an empty std::function throws, so the case without a provider is settled here
    // instead of through the catch.
    if (!provider) return Str;
    const std::optional<ScurityType> mode = provider();
    return mode ? EncipherIn(*mode, Str) : Str;
  } catch (const std::exception&) {
    return Str;
  }
}

std::string ScurityCore::DecriptionStr(const std::string& Str) const {
  // A value written in plain (or by a misconfigured key) is returned as it is stored.
  try {
    const ModeProvider& provider = Provider();
    if (!provider) return Str;
    const std::optional<ScurityType> mode = provider();
    return mode ? DecipherIn(*mode, Str) : Str;
  } catch (const std::exception&) {
    return Str;
  }
}

// Does not catch: cipher errors pass to the caller, and EncryptionStr is the layer that turns them
// into plain text.
std::string ScurityCore::EncipherIn(ScurityType mode, const std::string& Str) const {
  switch (mode) {
    case ScurityType::DES:
      return DESEncryption(Str);
    case ScurityType::DES3:
      return DES3Encryption(Str);
    default:
      return Str;  // None, and numbers that name no mode
  }
}

std::string ScurityCore::DecipherIn(ScurityType mode, const std::string& Str) const {
  switch (mode) {
    case ScurityType::DES:
      return DESDecryption(Str);
    case ScurityType::DES3:
      return DES3Decryption(Str);
    default:
      return Str;
  }
}

std::string ScurityCore::DESEncryption(const std::string& source) const {
  // Settings are fetched on each call, so encoding and decoding must see the same key and IV
  // settings.
  const CipherSettings s = CipherSettings::Get();
  return engine::DesPassThroughEncode(source, s.PinDES, s.InitializerPinDES);
}

std::string ScurityCore::DESDecryption(const std::string& cryptedString) const {
  const CipherSettings s = CipherSettings::Get();
  return engine::DesPassThroughDecode(cryptedString, s.PinDES, s.InitializerPinDES);
}

std::string ScurityCore::DES3Encryption(const std::string& strText) const {
  const CipherSettings s = CipherSettings::Get();
  return engine::TripleDesPassThroughEncode(strText, s.PinDES3, s.InitializerPinDES3);
}

std::string ScurityCore::DES3Decryption(const std::string& strText) const {
  const CipherSettings s = CipherSettings::Get();
  return engine::TripleDesPassThroughDecode(strText, s.PinDES3, s.InitializerPinDES3);
}

// The store modes do not lead here, as EncipherIn uses the PinDES3 pair; text made with the
// variant pair is meant to be read by DES3Decryptions.
std::string ScurityCore::DES3Encryptions(const std::string& strText) const {
  const CipherSettings s = CipherSettings::Get();
  return engine::TripleDesPassThroughEncode(strText, s.VariantKey, s.VariantIV);
}

std::string ScurityCore::DES3Decryptions(const std::string& strText) const {
  const CipherSettings s = CipherSettings::Get();
  return engine::TripleDesPassThroughDecode(strText, s.VariantKey, s.VariantIV);
}

// OAEP with SHA-1 takes 42 bytes of the modulus (2 * 20 + 2), so the 86-byte limit matches a
// 128-byte key.
std::string ScurityCore::RSAEncryption(const std::string& strText) {
  return engine::RsaOaepEncrypt(strText, CipherSettings::Get().RsaPublicKey);
}

std::string ScurityCore::RSADecryption(const std::string& strText) {
  return engine::RsaOaepDecrypt(strText, CipherSettings::Get().RsaPrivateKey);
}

std::string ScurityCore::EncryptString(const std::string& plainText, const std::vector<std::uint8_t>& key,
                                       const std::vector<std::uint8_t>& iv) const {
  return engine::AesEncryptString(plainText, Bytes(key), Bytes(iv));
}

std::string ScurityCore::DecryptString(const std::string& cipherText, const std::vector<std::uint8_t>& key,
                                       const std::vector<std::uint8_t>& iv) const {
  return engine::AesDecryptString(cipherText, Bytes(key), Bytes(iv));
}

// The pass phrase comes from the settings, so DecryptionDataServer can read this text only while
// that phrase is unchanged.
std::string ScurityCore::EncryptionDateServer(const std::string& Date) const {
  return engine::AesEncryptWithPassPhrase(Date, CipherSettings::Get().ServerPassPhrase);
}

std::string ScurityCore::DecryptionDataServer(const std::string& encrypted) const {
  return engine::AesDecryptWithPassPhrase(encrypted, CipherSettings::Get().ServerPassPhrase);
}

std::string ScurityCore::GetHash(const std::string& usedString) const { return engine::Md5Hex(usedString); }

// ---- Installation ---------------------------------------------------------------------------

std::optional<std::string> ScurityCore::Installation::sID;

std::optional<std::string> ScurityCore::Installation::IdDevice() {
  // Once known, the identity is returned without touching the store, so later changes to the key
  // go unnoticed during the run.
  if (sID) return sID;
  try {
    // An absent key decodes to empty text, which is what triggers the first write; an identity
    // already stored is kept and not asked from the platform again.
    if (sc.DecriptionStr(Stored(INSTALLATION)).empty())
      Store().SetString(INSTALLATION, sc.EncryptionStr(engine::Application::deviceUniqueIdentifier()));
    // Read back rather than keep the written id, so the identity is always what the store holds.
    sID = sc.DecriptionStr(Stored(INSTALLATION));
  } catch (const std::exception&) {
    // sID stays unset after a failure, so the next call tries again.
    engine::Log::Error("Error in function installation.");
  }
  return sID;
}

// Clears only the remembered copy. The stored key stays, so the next IdDevice reads it from the
// store again.
void ScurityCore::Installation::ResetForTests() { sID.reset(); }
