#pragma once
// The cipher values the secure store, the server link and the catalog check use, read from the
// build settings (assets/settings.json, each overridable by its environment variable). Every
// value except the store's mode is secret: nothing here logs a value, only the names of
// settings that are missing.

#include <string>

#include "core/MetaData.h"

namespace engine {
class Settings;
}

struct CipherSettings {
  std::string PinDES;              // "pin_des", 8 ASCII characters
  std::string InitializerPinDES;   // "pin_des_iv", 8
  std::string PinDES3;             // "pin_des3", 24
  std::string InitializerPinDES3;  // "pin_des3_iv", 8
  // "pin_des3_variant" / "pin_des3_variant_iv"; the Triple DES pair when not configured.
  std::string VariantKey;
  std::string VariantIV;
  std::string ServerPassPhrase;  // "server_pass_phrase", 16
  std::string RsaPublicKey;      // "rsa_public_key", XML key-value text
  std::string RsaPrivateKey;     // "rsa_private_key", XML key-value text
  std::string CatalogHash;       // "catalog_hash", digest of the packaged catalog asset
  // "scurity_type": "None", "DES" or "DES3"; unset or empty means None. Any other text keeps
  // DES3, the mode that ships, so a mistyped setting cannot silently store the profile in
  // another form.
  MetaData::ScurityType TypeScurity = MetaData::ScurityType::DES3;

  // Read afresh from engine::Settings::Global() on every call, so replaced settings apply at once.
  static CipherSettings Get();
  // A missing entry reads as empty text (the ciphers then refuse it) and is logged by name once.
  static CipherSettings From(const engine::Settings& settings);
};
