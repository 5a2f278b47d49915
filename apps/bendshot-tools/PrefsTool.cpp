// bendshot-tools prefs: lists a preference store for support, with the deciphered text of the
// keys the game keeps enciphered. Listing only reads: nothing in the data folder is moved, changed
// or created, and a missing store is reported. `--reset` erases every key (the next start writes
// the first-run defaults again); it asks on a terminal and needs `--yes` otherwise, so a stray
// script cannot wipe a player's progress.

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "Tool.h"
#include "core/CipherSettings.h"
#include "core/MetaData.h"
#include "persistence/ScurityCore.h"
#include "system/DataDir.h"
#include "system/PrefsStore.h"

namespace {

namespace fs = std::filesystem;
using Keys = MetaData::Strings::ScurityKeys;

bool IsEncipheredKey(std::string_view key) {
  static constexpr std::string_view kKeys[] = {
      Keys::Gold,
      Keys::ItemPlayer,
      Keys::ItemBlueprint,
      Keys::CurrentPlayer,
      Keys::CurrentShield,
      Keys::PlayerName,
      Keys::PromoCode,
      Keys::TotalPoint,
      Keys::CountAdsAfterMission,
      Keys::CountAdsAfterEndless,
      Keys::CountPlayGame,
      Keys::CounterContinue,
      Keys::CurrentScore,
      Keys::BestScore,
      Keys::LegaResult,
      Keys::Levels,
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

// The store of the data folder, or null (reported) when there is none to open. Only a reset
// opens it for writing.
fs::path Folder(const std::string& dataDirOption) {
  return engine::DataDir::Resolve(dataDirOption.empty() ? std::nullopt : std::optional<fs::path>(dataDirOption));
}

std::unique_ptr<engine::PrefsStore> OpenExisting(const std::string& dataDirOption, fs::path& file, bool forWriting) {
  const fs::path folder = Folder(dataDirOption);
  file = folder / engine::PrefsStore::kFileName;
  // Asked without opening: a FIFO in its place must not hang the tool, and a folder or a link
  // there is not "no store", it is something in the way the player must hear about.
  if (const auto why = engine::DataDir::NotAPlainFile(file)) {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(file, ec)))
      std::cerr << "bendshot-tools prefs: no preference store at " << file.string() << '\n';
    else
      std::cerr << "bendshot-tools prefs: " << file.string() << " cannot be the preference store: " << *why << '\n';
    return nullptr;
  }
  if (!forWriting) {
    // A private copy: SQLite would otherwise make its side files beside the player's store.
    std::string error;
    auto copy = engine::PrefsStore::ReadCopy(file, error);
    if (!copy)
      std::cerr << "bendshot-tools prefs: cannot read the preference store " << file.string() << ": " << error << '\n';
    return copy;
  }
  auto store = engine::PrefsStore::Open(folder);
  if (!store->IsPersistent()) {
    std::cerr << "bendshot-tools prefs: cannot open " << file.string() << " for writing (see the log above)\n";
    return nullptr;
  }
  return store;
}

int ResetStore(const std::string& dataDirOption, bool yes) {
  // Held to the end: a game started meanwhile would write its progress back over the erased store.
  const engine::DataFolderLock lock(Folder(dataDirOption));
  if (lock.InUse()) {
    std::cerr << "bendshot-tools prefs --reset: the game is running with the data folder "
              << Folder(dataDirOption).string() << "; quit it first\n";
    return 1;
  }
  fs::path file;
  const auto store = OpenExisting(dataDirOption, file, true);
  if (!store) return 1;
  const std::size_t count = store->Keys().size();
  if (!yes) {
    if (!isatty(STDIN_FILENO)) {
      std::cerr << "bendshot-tools prefs --reset: erasing " << count << " keys of " << file.string()
                << " needs --yes when not run on a terminal\n";
      return 2;
    }
    std::cout << "Erase all " << count << " keys of " << file.string()
              << "? The player's gold, items and progress are lost. Type yes to erase: " << std::flush;
    std::string answer;
    std::getline(std::cin, answer);
    if (answer != "yes") {
      std::cout << "Nothing erased.\n";
      return 1;
    }
  }
  store->DeleteAll();
  std::cout << "Erased " << count << " keys; the next start writes the first-run defaults again.\n";
  return 0;
}

int ListStore(const std::string& dataDirOption) {
  fs::path file;
  const auto store = OpenExisting(dataDirOption, file, false);
  if (!store) return 1;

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
    "of the keys the game enciphers; --reset erases the store",
    [](CLI::App& cmd) {
      auto dataDir = std::make_shared<std::string>();
      auto reset = std::make_shared<bool>(false);
      auto yes = std::make_shared<bool>(false);
      cmd.add_option("--data-dir", *dataDir, "The game's data folder (default: the player's)");
      cmd.add_flag("--reset", *reset, "Erase every key of the store (asks first on a terminal)");
      cmd.add_flag("--yes", *yes, "With --reset: erase without asking");
      return [dataDir, reset, yes]() -> int {
        if (*yes && !*reset) {
          std::cerr << "bendshot-tools prefs: --yes goes with --reset\n";
          return 2;
        }
        return *reset ? ResetStore(*dataDir, *yes) : ListStore(*dataDir);
      };
    }};

}  // namespace
