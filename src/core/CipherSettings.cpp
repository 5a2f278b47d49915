#include "core/CipherSettings.h"

#include <fmt/format.h>

#include <mutex>
#include <optional>
#include <set>
#include <string_view>

#include "system/Log.h"
#include "system/Settings.h"

namespace {

// The store encodes on every read and write, so a missing setting would otherwise flood the log.
void WarnOnce(std::string_view problem) {
  static std::mutex mutex;
  static std::set<std::string, std::less<>> reported;
  std::lock_guard lock(mutex);
  if (reported.contains(problem)) return;
  reported.emplace(problem);
  engine::Log::Warning(problem);
}

std::string Required(const engine::Settings& settings, std::string_view name) {
  if (auto value = settings.Get(name)) return *value;
  WarnOnce(fmt::format("cipher setting \"{}\" is not configured", name));
  return {};
}

}  // namespace

CipherSettings CipherSettings::Get() { return From(engine::Settings::Global()); }

CipherSettings CipherSettings::From(const engine::Settings& settings) {
  CipherSettings s;
  s.PinDES = Required(settings, "pin_des");
  s.InitializerPinDES = Required(settings, "pin_des_iv");
  s.PinDES3 = Required(settings, "pin_des3");
  s.InitializerPinDES3 = Required(settings, "pin_des3_iv");
  s.VariantKey = settings.Get("pin_des3_variant").value_or(s.PinDES3);
  s.VariantIV = settings.Get("pin_des3_variant_iv").value_or(s.InitializerPinDES3);
  s.ServerPassPhrase = Required(settings, "server_pass_phrase");
  s.RsaPublicKey = Required(settings, "rsa_public_key");
  s.RsaPrivateKey = Required(settings, "rsa_private_key");
  s.CatalogHash = Required(settings, "catalog_hash");

  // Left unset or empty, the store keeps values in plain; the shipped settings say DES3.
  const std::string mode = settings.Get("scurity_type").value_or("");
  if (mode.empty()) {
    s.TypeScurity = MetaData::ScurityType::None;
  } else if (auto parsed = MetaData::FromName<MetaData::ScurityType>(mode)) {
    s.TypeScurity = *parsed;
  } else {
    // The mode is not secret, so the rejected text may be shown.
    WarnOnce(fmt::format("setting \"scurity_type\" is \"{}\"; expected None, DES or DES3; using DES3", mode));
  }
  return s;
}
