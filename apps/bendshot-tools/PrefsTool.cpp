// bendshot-tools prefs: lists a preference store for support, with the deciphered text of the
// keys the game keeps enciphered. It only reads: nothing in the data folder is moved, changed or
// created, and a missing store is reported.

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "Tool.h"
#include "core/CipherSettings.h"
#include "core/MetaData.h"
#include "persistence/ScurityCore.h"
#include "platform/DataDir.h"
#include "platform/PrefsStore.h"

namespace {

namespace fs = std::filesystem;
using Keys = MetaData::Strings::ScurityKeys;

bool IsEncipheredKey(std::string_view key) {
  static constexpr std::string_view kKeys[] = {
      Keys::Gold,          Keys::ItemPlayer,      Keys::ItemBlueprint,        Keys::CurrentPlayer,
      Keys::CurrentShield, Keys::PlayerName,      Keys::PromoCode,            Keys::TotalPoint,
      Keys::CountAdsAfterMission, Keys::CountAdsAfterEndless, Keys::CountPlayGame, Keys::CounterContinue,
      Keys::CurrentScore,  Keys::BestScore,       Keys::LegaResult,           Keys::Levels,
      Keys::Installation,
  };
  return std::find(std::begin(kKeys), std::end(kKeys), key) != std::end(kKeys);
}

// Stored texts come from a file anyone could have edited: quoting keeps control characters and
// broken UTF-8 from garbling the listing or the terminal.
std::string Quoted(const std::string& text) {
  return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// A read of the other kind gives the default, so an int key is one whose read ignores it.
bool HoldsInt(const engine::PrefsStore& store, const std::string& key) {
  return store.GetInt(key, 0) == store.GetInt(key, 1);
}

std::string ModeName(MetaData::ScurityType mode) {
  const auto name = MetaData::ToName(mode);
  return name ? std::string(*name) : fmt::format("{} (kept in plain)", static_cast<int>(mode));
}

std::string Deciphered(const ScurityCore& core, MetaData::ScurityType mode, const std::string& stored) {
  if (mode != MetaData::ScurityType::DES && mode != MetaData::ScurityType::DES3) return "(not enciphered)";
  try {
    return Quoted(core.DecipherIn(mode, stored));
  } catch (const std::exception&) {
    return "(not enciphered)";
  }
}

int ListStore(const std::string& dataDirOption) {
  const fs::path folder =
      engine::DataDir::Resolve(dataDirOption.empty() ? std::nullopt : std::optional<fs::path>(dataDirOption));
  const fs::path file = folder / engine::PrefsStore::kFileName;
  std::string error;
  const auto store = engine::PrefsStore::ReadCopy(file, error);
  if (!store) {
    std::cerr << "bendshot-tools prefs: cannot read the preference store " << file.string() << ": " << error << '\n';
    return 1;
  }

  const MetaData::ScurityType mode = CipherSettings::Get().TypeScurity;
  const ScurityCore core;
  const std::vector<std::string> keys = store->Keys();
  std::cout << fmt::format("store: {}\nmode: {}\nkeys: {}\n", file.string(), ModeName(mode), keys.size());
  for (const std::string& key : keys) {
    const bool isInt = HoldsInt(*store, key);
    const std::string stored = isInt ? std::to_string(store->GetInt(key)) : Quoted(store->GetString(key));
    std::string line = fmt::format("{}\t{}\t{}", Quoted(key), isInt ? "int" : "string", stored);
    if (IsEncipheredKey(key))
      line += "\t" + (isInt ? std::string("(not enciphered)") : Deciphered(core, mode, store->GetString(key)));
    std::cout << line << '\n';
  }
  return 0;
}

const tools::Registration registration{
    "prefs",
    "Lists every key of a preference store with its kind and stored text, and the deciphered text "
    "of the keys the game enciphers",
    [](CLI::App& cmd) {
      auto dataDir = std::make_shared<std::string>();
      cmd.add_option("--data-dir", *dataDir, "The game's data folder (default: the player's)");
      return [dataDir] { return ListStore(*dataDir); };
    }};

}  // namespace
