/*
 * Loads the item catalog and gives log lines their "Vandrel" prefix. The form of ReadIAP without
 * arguments locates and reads the resource, takes the expected digest from CipherSettings and
 * passes both to the two-argument form. That one compares the MD5 first and only then decodes and
 * parses, so altered text never reaches the JSON reader. It may throw; its caller here turns a
 * throw into an error line and an empty result.
 */
#include "core/VandrelCore.h"

#include <fmt/format.h>

#include <stdexcept>
#include <string>

#include "core/CipherSettings.h"
#include "system/Crypto.h"
#include "system/Log.h"
#include "system/Resources.h"

namespace {
constexpr std::string_view kCatalogResource = "IAP";
}  // namespace

// ---- Logger -------------------------------------------------------------------------------

void VandrelCore::Logger::Log(std::string_view PrintLog) { engine::Log::Info(fmt::format("Vandrel {}", PrintLog)); }

void VandrelCore::Logger::LogError(std::string_view PrintLog) {
  engine::Log::Error(fmt::format("Vandrel {}", PrintLog));
}

void VandrelCore::Logger::LogWarning(std::string_view PrintLog) {
  engine::Log::Warning(fmt::format("Vandrel {}", PrintLog));
}

// ---- Catalog asset ------------------------------------------------------------------------

std::optional<VandrelCore::VandrelIAPManagerRun> VandrelCore::ReadIAP() {
  // The file is named in every message: whoever reads the log must know what to restore.
  const std::optional<std::filesystem::path> file = engine::Resources::Locate(kCatalogResource);
  // A file that was not located and one that could not be read both end as an empty text, so one
  // message covers both.
  const std::optional<std::string> text = file ? engine::Resources::ReadFile(*file) : std::nullopt;
  if (!text) {
    Logger::LogError(fmt::format("catalog asset \"IAP\" is missing or unreadable (looked for {} in {})",
                                 kCatalogResource, (engine::Resources::AssetsDir() / "resources").string()));
    return std::nullopt;
  }
  try {
    const auto run = ReadIAP(*text, CipherSettings::Get().CatalogHash);
    // The overload has already logged the mismatch; this second line adds the path, which the
    // overload does not know.
    if (!run) Logger::LogError(fmt::format("the catalog file {} is damaged", file->string()));
    return run;
  } catch (const std::exception& e) {
    Logger::LogError(fmt::format("the catalog file {} is damaged: {}", file->string(), e.what()));
    return std::nullopt;
  }
}

std::optional<VandrelCore::VandrelIAPManagerRun> VandrelCore::ReadIAP(std::string_view assetText,
                                                                      std::string_view digest) {
  // The digest covers the text still encoded, so even an added line break at its end makes it
  // fail.
  if (engine::Md5Hex(assetText) != digest) {
    Logger::LogError("catalog asset \"IAP\" does not match its digest");
    return std::nullopt;
  }
  try {
    const CipherSettings s = CipherSettings::Get();
    const std::string json = engine::TripleDesPassThroughDecode(assetText, s.PinDES3, s.InitializerPinDES3);
    return FromJsonText<VandrelIAPManagerRun>(json);
  } catch (const std::exception& e) {
    throw std::runtime_error(fmt::format("catalog asset \"IAP\" matches its digest but cannot be read: {}", e.what()));
  }
}
