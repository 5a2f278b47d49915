#pragma once
// The secure preference store: values that matter to the economy and the profile are kept in
// their value form (chosen by the game's store mode) instead of as plain text, and read back
// through it. It also carries the game's text ciphers, its digest and the device identity.
//
// The value form of the DES modes is the Base64 of the text: the cipher is set up with the
// configured key and IV (which it checks) but the bytes pass through unchanged. Saved games
// and the packaged catalog are in that form, so it must not change. It is an encoding, not
// protection.
//
// The object holds no state: every call reads the mode and the keys afresh. Main thread only.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/MetaData.h"

class ScurityCore {
 public:
  class Installation;

  // Gives the store mode of the application manager, or nothing when there is none. The
  // application manager lives above this folder, so it registers itself here when created.
  using ModeProvider = std::function<std::optional<MetaData::ScurityType>()>;
  // An empty function removes the provider: values are then kept in plain.
  static void SetModeProvider(ModeProvider provider);

  // Key names are used as they are.
  std::string KeyGenrator(const std::string& Str) const;

  // Removes every key of the preference store, also the ones written without this class.
  void DeleteAllData();
  void DeleteData(const std::string& Value);
  // True when the key exists. `WithOutSetValue` is kept for the callers and changes nothing.
  bool Checking(const std::string& value, bool WithOutSetValue) const;
  // Flags are "1" (set) and "0" (cleared) in the value form; these two differ only for an
  // absent key (false and true).
  bool ChickingWithfalseValue(const std::string& Value) const;
  bool ChickingWithTrueValue(const std::string& Value) const;
  void EnableChicking(const std::string& Name);
  void DisableChicking(const std::string& Name);

  // An absent key reads as the empty text, and as a list of one empty text.
  std::string Reading(const std::string& Value) const;
  // Split at every ","; empty parts are kept.
  std::vector<std::string> ReadingList(const std::string& Value) const;
  void Writing(const std::string& Name, const std::string& Value);
  // Stores the value form of `Value` followed by `Seprate`, replacing what the key held.
  void Writing(const std::string& Name, const std::string& Value, const std::string& Seprate);

  // Value form and plain text under the current mode. Nothing raises here: with no mode, a
  // mode that is not a cipher, a key or IV the cipher refuses, or a stored text that does not
  // decode, `Str` comes back unchanged, so saves stay readable whatever happens.
  std::string EncryptionStr(const std::string& Str) const;
  std::string DecriptionStr(const std::string& Str) const;
  // The same for a given mode, raising on what the two above swallow (a refused key, a text
  // that does not decode). Modes other than DES and DES3 return `Str`. For tools that must
  // tell an enciphered value from a plain one.
  std::string EncipherIn(MetaData::ScurityType mode, const std::string& Str) const;
  std::string DecipherIn(MetaData::ScurityType mode, const std::string& Str) const;

  // The DES family with the configured keys. Encoding gives the Base64 of the UTF-8 text,
  // decoding the text of the Base64; both raise engine::CryptoError for a key or IV the cipher
  // refuses, decoding also for a text that is not Base64.
  std::string DESEncryption(const std::string& source) const;
  std::string DESDecryption(const std::string& cryptedString) const;
  std::string DES3Encryption(const std::string& strText) const;
  std::string DES3Decryption(const std::string& strText) const;
  // Triple DES with the variant key and IV.
  std::string DES3Encryptions(const std::string& strText) const;
  std::string DES3Decryptions(const std::string& strText) const;

  // RSA-OAEP (SHA-1) with the configured key pair; at most 86 bytes of text. Raise
  // engine::CryptoError.
  static std::string RSAEncryption(const std::string& strText);
  static std::string RSADecryption(const std::string& strText);

  // AES-256-CBC with PKCS#7 padding over the ASCII form of the text (other characters become
  // "?"). `key` has at least 32 bytes, of which the first 32 are used; `iv` has 16. Raise
  // engine::CryptoError.
  std::string EncryptString(const std::string& plainText, const std::vector<std::uint8_t>& key,
                            const std::vector<std::uint8_t>& iv) const;
  std::string DecryptString(const std::string& cipherText, const std::vector<std::uint8_t>& key,
                            const std::vector<std::uint8_t>& iv) const;
  // AES with the key made from the server-data pass phrase and a zero IV.
  std::string EncryptionDateServer(const std::string& Date) const;
  std::string DecryptionDataServer(const std::string& encrypted) const;

  // MD5 of the UTF-8 bytes as 32 lowercase hexadecimal digits.
  std::string GetHash(const std::string& usedString) const;
};

// The device's identity: made once per installation from the platform's device identifier,
// kept in the store under "INSTALLATION" and remembered for the rest of the run.
class ScurityCore::Installation {
 public:
  std::string INSTALLATION{MetaData::Strings::ScurityKeys::Installation};
  ScurityCore sc;
  // Shared by every Installation; unset until the first successful IdDevice.
  static std::optional<std::string> sID;

  // The identity, or nothing (with "Error in function installation." in the log) when it
  // could not be read or stored.
  std::optional<std::string> IdDevice();

  // Forgets the remembered identity, as a new run would. Tests only: the game never clears it.
  static void ResetForTests();
};
