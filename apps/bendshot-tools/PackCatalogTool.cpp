// bendshot-tools pack-catalog: turns the designer's catalog into the packaged asset the game
// reads and the digest setting it checks that asset against.

#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "Tool.h"
#include "content/OfferScreens.h"
#include "core/CipherSettings.h"
#include "core/MetaData.h"
#include "core/VandrelCore.h"
#include "system/Crypto.h"
#include "system/Resources.h"
#include "system/Settings.h"
#include "rewards/VandrelRewardModel.h"

namespace {

using Json = nlohmann::ordered_json;
using Item = VandrelCore::VirtualItem;
namespace fs = std::filesystem;

// Works in stages that must keep their order: enumeration names become numbers in the parsed JSON,
// the items are converted to the game's own catalog type, and only then are the rules checked. A
// broken rule in the catalog or the reward list ends the run before anything is encoded. The
// catalog is then serialised, enciphered with the settings' keys and hashed, so the digest covers
// the enciphered text. Run either compares both results with the files on disk or writes them.
// Malformed input throws from the readers, while broken rules are gathered into lists and printed
// together.
constexpr std::string_view kHelp =
    "assets/catalog.json is an object {\"VI\": [item, ...]} listing the items in catalog order. "
    "Each item takes the members of a catalog entry (DisplayName, ItemID, VC, Currency, Blueprint, "
    "Category, Item, Type, ...); a member left out takes its default, and the enumerations VC, "
    "Category, Item, Type and a piece's VC may be written by name (\"Gold\", \"VirtualItem\", "
    "\"Skin\", \"skin3\") or by number. A Blueprint item lists its pieces as objects "
    "{\"Id\": n, \"BlueprintId\": \"skin7_bp1\", \"VC\": \"AD\"} in the order they are granted. "
    "Packing checks that every TypeItem from skin1 to ball42 appears once with ItemID equal to "
    "its name, Item Skin or Ball by that name, Category VirtualItem, VC Gold or Blueprint, that a "
    "Blueprint item's Currency equals its piece count, that piece ids are unique and not empty, "
    "and that the default items skin1 and ball1 are Gold items. The chests' reward list "
    "(assets/resources/VandrelRewardModel.json, or --rewards FILE) must load, fill the chest screen's "
    "six slots per chest and pay only catalog items. It then writes "
    "assets/resources/IAP.txt and the catalog_hash value of assets/settings.json; --check writes "
    "nothing and exits 1 when either is not what packing would write now.";

// The checks below rely on the enumeration's order: skins first, then balls, with a name for every
// number in between. Up to kLastSkin an item is a skin, after it a ball.
constexpr int32_t kFirstItem = static_cast<int32_t>(MetaData::TypeItem::skin1);
constexpr int32_t kLastSkin = static_cast<int32_t>(MetaData::TypeItem::skin36);
constexpr int32_t kLastItem = static_cast<int32_t>(MetaData::TypeItem::ball42);

struct Paths {
  fs::path catalog;
  fs::path asset;
  fs::path settings;
  fs::path rewards;
};

Paths AssetPaths() {
  const fs::path assets = engine::Resources::AssetsDir();
  return {assets / "catalog.json", assets / "resources" / "IAP.txt", assets / "settings.json",
          assets / "resources" / (std::string(VandrelRewardModel::AssetName) + ".json")};
}

// Turns an unreadable file into an exception that names it, so callers never go on with an empty
// text.
std::string ReadOrThrow(const fs::path& file) {
  auto text = engine::Resources::ReadFile(file);
  if (!text) throw std::runtime_error(fmt::format("{}: cannot be read", file.string()));
  return *text;
}

// Designers write enumerations by name; the packaged form has their numbers.
template <class E>
void NameToNumber(Json& object, std::string_view key, const std::string& where) {
  // A missing member keeps its default and a number is already in packed form, so both are left as
  // they are; only text is looked up.
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return;
  const auto value = MetaData::FromName<E>(it->get<std::string>());
  if (!value)
    throw std::runtime_error(fmt::format("{}: \"{}\" names nothing: \"{}\"", where, key, it->get<std::string>()));
  *it = static_cast<int32_t>(*value);
}

// Called before the item is known to be an object, so it must cope with any JSON value; it falls
// back to the bare index, which counts from 0.
std::string ItemLabel(std::size_t index, const Json& item) {
  const auto id = item.is_object() ? item.find("ItemID") : item.end();
  if (item.is_object() && id != item.end() && id->is_string())
    return fmt::format("item {} ({})", index, id->get<std::string>());
  return fmt::format("item {}", index);
}

// Stops with an exception at the first item that cannot be read, unlike CatalogProblems, which
// needs every item converted before it can compare them.
VandrelCore::VandrelIAPManagerRun ReadDesignerCatalog(const fs::path& file) {
  Json root = engine::Resources::ParseJson(ReadOrThrow(file), file.string());
  if (!root.is_object() || !root.contains("VI") || !root["VI"].is_array())
    throw std::runtime_error(fmt::format("{}: must be an object with an array \"VI\"", file.string()));
  VandrelCore::VandrelIAPManagerRun run;
  // A reference, so the names are replaced inside root itself and the conversion below sees the
  // numbers.
  Json& items = root["VI"];
  for (std::size_t i = 0; i < items.size(); ++i) {
    Json& item = items[i];
    const std::string where = fmt::format("{}: {}", file.filename().string(), ItemLabel(i, item));
    if (!item.is_object()) throw std::runtime_error(fmt::format("{}: must be an object", where));
    NameToNumber<MetaData::VirtualCurrency>(item, "VC", where);
    NameToNumber<MetaData::Category>(item, "Category", where);
    NameToNumber<MetaData::VirtualItem>(item, "Item", where);
    NameToNumber<MetaData::TypeItem>(item, "Type", where);
    // Pieces carry a VC of their own. A Blueprint that is not an array, or a piece that is not an
    // object, is passed over here and left to the conversion.
    if (auto pieces = item.find("Blueprint"); pieces != item.end() && pieces->is_array())
      for (std::size_t p = 0; p < pieces->size(); ++p)
        if ((*pieces)[p].is_object())
          NameToNumber<MetaData::VirtualCurrency>((*pieces)[p], "VC", fmt::format("{}: Blueprint[{}]", where, p));
    // The conversion's own message does not say which item it was working on, so the file and item
    // label are put in front.
    try {
      run.VI.push_back(item.get<Item>());
    } catch (const std::invalid_argument& e) {
      throw std::runtime_error(fmt::format("{}: {}", where, e.what()));
    }
  }
  return run;
}

// Every broken rule, each naming its item, so one run shows the designer all there is to mend.
std::vector<std::string> CatalogProblems(const VandrelCore::VandrelIAPManagerRun& run) {
  std::vector<std::string> problems;
  // An item without an ItemID is still findable by its index in the list.
  const auto problem = [&](const Item& item, std::size_t index, std::string_view text) {
    problems.push_back(fmt::format("item {} ({}): {}", index, item.ItemID.empty() ? "no ItemID" : item.ItemID, text));
  };
  // Both sets span the whole catalog, so a Type or piece id repeated in two different items is
  // caught, not just one repeated within an item.
  std::set<int32_t> types;
  std::set<std::string> pieceIds;
  for (std::size_t i = 0; i < run.VI.size(); ++i) {
    const Item& item = run.VI[i];
    const int32_t type = static_cast<int32_t>(item.Type);
    const auto typeName = MetaData::ToName(item.Type);
    // Such a Type has no name to hold the ItemID and Item against, so those checks are skipped. It
    // also stays out of the set, and so cannot hide a missing item later.
    if (type < kFirstItem || type > kLastItem || !typeName) {
      problem(item, i, fmt::format("Type {} is not an item from skin1 to ball42", type));
    } else {
      // insert reports false from the second appearance on, so the first item with a Type passes
      // and each later one is named.
      if (!types.insert(type).second) problem(item, i, fmt::format("Type {} appears more than once", *typeName));
      if (item.ItemID != *typeName) problem(item, i, fmt::format("ItemID must equal the Type name \"{}\"", *typeName));
      // The expected kind follows from the Type's place in the range: skin36 is the last to need
      // Skin, and any higher number needs Ball.
      const auto kind = type <= kLastSkin ? MetaData::VirtualItem::Skin : MetaData::VirtualItem::Ball;
      if (item.Item != kind) problem(item, i, fmt::format("Item must be {}", *MetaData::ToName(kind)));
    }
    if (item.Category != MetaData::Category::VirtualItem) problem(item, i, "Category must be VirtualItem");
    if (item.VC == MetaData::VirtualCurrency::Blueprint) {
      if (item.Blueprint.empty()) problem(item, i, "a Blueprint item needs pieces");
      // For a Blueprint item Currency is a piece count: three pieces need Currency 3. An empty
      // list with Currency 3 breaks both this rule and the one above.
      if (item.Currency != static_cast<int32_t>(item.Blueprint.size()))
        problem(item, i, fmt::format("Currency {} must equal its {} pieces", item.Currency, item.Blueprint.size()));
    } else if (item.VC != MetaData::VirtualCurrency::Gold) {
      problem(item, i, "VC must be Gold or Blueprint");
    }
    // Runs whatever the VC is, so pieces listed on a Gold item need unique, non-empty ids too.
    for (const auto& piece : item.Blueprint) {
      if (piece.BlueprintId.empty())
        problem(item, i, "a piece has no BlueprintId");
      else if (!pieceIds.insert(piece.BlueprintId).second)
        problem(item, i, fmt::format("piece id \"{}\" is used twice", piece.BlueprintId));
    }
  }
  // The loop above can only judge items that are present; this one finds the gaps. Together with
  // the duplicate check it means each Type appears exactly once.
  for (int32_t type = kFirstItem; type <= kLastItem; ++type)
    if (!types.contains(type))
      problems.push_back(fmt::format("no item has Type {}", *MetaData::ToName(static_cast<MetaData::TypeItem>(type))));
  // Only the first item of each default Type is looked at. A missing or repeated one has already
  // been reported above.
  for (auto defaultType : {MetaData::TypeItem::skin1, MetaData::TypeItem::ball1}) {
    for (const Item& item : run.VI) {
      if (item.Type != defaultType) continue;
      if (item.VC != MetaData::VirtualCurrency::Gold)
        problems.push_back(fmt::format("{}: the default item must be a Gold item", *MetaData::ToName(defaultType)));
      break;
    }
  }
  return problems;
}

// The settings file keeps its layout and every other entry: only the digest's text changes.
std::string WithCatalogHash(const std::string& settingsText, const std::string& digest, const fs::path& file) {
  // Group 1 runs up to the value's opening quote, group 2 is the old digest, which may be empty,
  // and group 3 is the closing quote. Barring braces in between keeps the match from running on
  // into the "value" of a later entry.
  static const std::regex entry(R"#(("catalog_hash"\s*:\s*\{[^{}]*?"value"\s*:\s*")([0-9A-Za-z]*)("))#");
  std::smatch match;
  if (!std::regex_search(settingsText, match, entry))
    throw std::runtime_error(
        fmt::format("{}: no \"catalog_hash\" entry with a hexadecimal \"value\" to update; add one", file.string()));
  // Everything outside group 2 is copied back unchanged, so spacing and the order of entries
  // survive.
  std::string updated = match.prefix().str() + match[1].str() + digest + match[3].str() + match.suffix().str();
  // The pattern knows nothing of JSON structure, so the edited text is parsed again and returned
  // only if the entry named catalog_hash now holds the digest.
  const auto check = engine::Settings::Parse(updated, file.string());
  for (const auto& e : check.Entries())
    if (e.name == "catalog_hash" && e.value == digest) return updated;
  throw std::runtime_error(fmt::format("{}: could not update \"catalog_hash\"", file.string()));
}

std::optional<std::string> FileHash(const fs::path& settingsFile) {
  // The value as written in the file: an environment override does not ship.
  const engine::Settings settings = engine::Settings::Load(settingsFile);
  for (const auto& e : settings.Entries())
    if (e.name == "catalog_hash") return e.value;
  // No entry at all; the --check run treats this like a wrong digest.
  return std::nullopt;
}

// Written beside the target and renamed over it, so an interrupted run leaves the old file whole.
void WriteFile(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  fs::path temp = file;
  // The temporary file stays in the target's folder because a rename cannot cross file systems.
  temp += ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << text;
    // Closed before the test because buffered text may only reach the disk now; a full disk would
    // otherwise go unnoticed and the rename would put a cut-off file in place.
    out.close();
    if (!out) throw std::runtime_error(fmt::format("{}: cannot be written", temp.string()));
  }
  fs::rename(temp, file);
}

// The chests' reward list against the chest screen's slots and the catalog it pays from.
std::vector<std::string> RewardProblems(const VandrelCore::VandrelIAPManagerRun& run, const fs::path& file) {
  try {
    // A list that fails to load comes back as a single problem, so the caller prints it the same
    // way as items missing from the catalog.
    return VandrelRewardModel::LoadFile(file.string(), content::kChestSlots).ItemsMissingFrom(run, file.string());
  } catch (const RewardModelError& e) {
    return {e.what()};
  }
}

// Returns 0 when packing or the comparison succeeds and 1 for broken rules or stale files.
// Unreadable or malformed input leaves by exception instead.
int Run(bool check, const std::string& rewardsFile) {
  const Paths paths = AssetPaths();
  const VandrelCore::VandrelIAPManagerRun run = ReadDesignerCatalog(paths.catalog);
  const std::vector<std::string> problems = CatalogProblems(run);
  if (!problems.empty()) {
    std::cerr << "pack-catalog: " << paths.catalog.string() << " breaks " << problems.size() << " rule(s):\n";
    for (const auto& p : problems) std::cerr << "  " << p << '\n';
    return 1;
  }
  const fs::path rewards = rewardsFile.empty() ? paths.rewards : fs::path(rewardsFile);
  // Comes after the catalog's own check because the rewards are looked up in that catalog.
  if (const auto refused = RewardProblems(run, rewards); !refused.empty()) {
    std::cerr << "pack-catalog: the reward list does not fit the catalog or the chest screen:\n";
    for (const auto& p : refused) std::cerr << "  " << p << '\n';
    return 1;
  }

  // The keys shape the packed text, so changing them in the settings makes the asset and digest
  // stale even if the catalog stays the same.
  const CipherSettings cipher = CipherSettings::From(engine::Settings::Load(paths.settings));
  const std::string packed =
      engine::TripleDesPassThroughEncode(VandrelCore::ToJsonText(run), cipher.PinDES3, cipher.InitializerPinDES3);
  // Taken over the enciphered text, exactly as it is written to the asset file, and not over the
  // JSON inside it.
  const std::string digest = engine::Md5Hex(packed);

  if (check) {
    // Collected rather than returned at once, so one run reports both a stale asset and a stale
    // digest.
    bool stale = false;
    const auto shipped = engine::Resources::ReadFile(paths.asset);
    if (!shipped) {
      std::cerr << "pack-catalog: " << paths.asset.string() << " is missing; run bendshot-tools pack-catalog\n";
      // An asset that was never packed counts as stale, not as an error of its own.
      stale = true;
    } else if (*shipped != packed) {
      std::cerr << "pack-catalog: " << paths.asset.string() << " is stale; run bendshot-tools pack-catalog\n";
      stale = true;
    }
    const auto fileHash = FileHash(paths.settings);
    if (!fileHash || *fileHash != digest) {
      std::cerr << "pack-catalog: catalog_hash in " << paths.settings.string()
                << " is stale; run bendshot-tools pack-catalog\n";
      stale = true;
    }
    if (stale) return 1;
    std::cout << "pack-catalog: " << run.VI.size() << " items; the packed asset and catalog_hash are up to date\n";
    return 0;
  }

  const std::string settingsText = ReadOrThrow(paths.settings);
  // Worked out before the first write: if the settings have no entry to update, this throws while
  // both files are still untouched.
  const std::string updatedSettings = WithCatalogHash(settingsText, digest, paths.settings);
  WriteFile(paths.asset, packed);
  // When the digest is already right the settings file is not rewritten.
  if (updatedSettings != settingsText) WriteFile(paths.settings, updatedSettings);
  std::cout << "pack-catalog: packed " << run.VI.size() << " items into " << paths.asset.string()
            << " and updated catalog_hash in " << paths.settings.string() << '\n';
  return 0;
}

const tools::Registration registration{
    "pack-catalog", "Packs assets/catalog.json into the catalog asset IAP and its digest setting", [](CLI::App& cmd) {
      // The flag and the path are shared with the returned action, which reads them only after the
      // command line has been parsed.
      auto check = std::make_shared<bool>(false);
      cmd.add_flag("--check", *check, "Write nothing; exit 1 when the packed asset or the digest is stale");
      auto rewards = std::make_shared<std::string>();
      cmd.add_option("--rewards", *rewards,
                     "The chests' reward list to check (default assets/resources/VandrelRewardModel.json)");
      cmd.footer(std::string(kHelp));
      return [check, rewards] { return Run(*check, *rewards); };
    }};

}  // namespace
