/*
 * Checks stored values against the catalog and replaces the damaged ones with values the game can
 * start from. SoundValue is the one table of replacements, used both for keys the store could not
 * read and for the menu's plain keys. The two list loaders share a path: a size limit taken from
 * the catalog, the parse, then KeepSound to drop unknown and repeated entries. The catalog must be
 * filled first, or held items and pieces would count as unknown and their lists would be stored
 * again empty.
 */
#include "app/SavedValues.h"

#include <algorithm>
#include <climits>
#include <map>
#include <optional>
#include <set>
#include <variant>

#include <fmt/format.h>

#include "app/Catalog.h"
#include "app/DamagedValue.h"
#include "core/MetaData.h"
#include "system/PrefsStore.h"

namespace SavedValues {
namespace {

using Secure = MetaData::Strings::ScurityKeys;
using Plain = MetaData::Strings::Keys;
using Stored = engine::PrefsStore::Value;

// Fixed room on top of twice the catalog list's size, so the limit stays usable even for a very
// short catalog.
constexpr std::size_t kListSpacingBytes = 64 * 1024;

template <class List>
std::string EmptyListText() {
  return VandrelCore::ToJsonText(List{});
}

// The value a key the load reads gets in place of a damaged one, and whether it is stored in
// the secure store's value form; nothing for keys whose absence the game handles by itself.
std::optional<std::pair<bool, Stored>> SoundValue(std::string_view key) {
  // Secure values are stored as text, so a counter's zero is the string "0"; the plain indexes
  // below get the integer 0.
  for (std::string_view counter :
       {Secure::Gold, Secure::TotalPoint, Secure::CountAdsAfterMission, Secure::CountPlayGame, Secure::CounterContinue,
        Secure::CurrentScore, Secure::BestScore})
    if (key == counter) return std::pair{true, Stored(std::string("0"))};
  // An empty list is stored as its JSON text, not as an empty string, so the next load can parse
  // it.
  if (key == Secure::ItemPlayer) return std::pair{true, Stored(EmptyListText<VandrelCore::ItemPlayerList>())};
  if (key == Secure::ItemBlueprint) return std::pair{true, Stored(EmptyListText<VandrelCore::ItemBlueprintList>())};
  for (std::string_view index : {Plain::CurrentLevel, Plain::CurrentSkin, Plain::CurrentBall})
    if (key == index) return std::pair{false, Stored(0)};
  if (key == Plain::OwnedSkins || key == Plain::OwnedBalls)
    return std::pair{false, Stored(std::string(kFirstRunOwned))};
  return std::nullopt;
}

// With `secure` set, `sound` must hold a string, or std::get throws. SoundValue keeps to this by
// pairing true with text only.
void Replace(const std::string& key, std::string_view why, bool secure, const Stored& sound) {
  if (secure)
    ReplaceDamagedValue(key, why, std::get<std::string>(sound));
  else
    ReplaceDamagedPlain(key, why, sound);
}

// The deciphered list text, refused unparsed when it is longer than `most` bytes.
template <class List>
List ParseBoundedList(const std::string& key, std::size_t most) {
  return ParseStored(
      key,
      [most](const std::string& text) {
        if (text.size() > most)
          throw std::length_error(
              fmt::format("{} bytes, more than the {} a list of the whole catalog may take", text.size(), most));
        return VandrelCore::FromJsonText<List>(text);
      },
      EmptyListText<List>());
}

// `stored` with every entry that `sound` does not vouch for dropped, repeats included. When any
// was dropped, the key is replaced by what is left; `name` tells an entry in the log.
template <class List, class Sound, class Name>
List KeepSound(const std::string& key, List stored, Sound&& sound, Name&& name) {
  List kept;
  std::set<std::string> seen;
  std::vector<std::string> dropped;
  for (auto& entry : stored.list) {
    // `sound` returns the catalog's own entry, or null when it knows none.
    const auto* known = sound(entry);
    // An ID enters `seen` only once it is known, and a failed insert marks a repeat. Stored IDs A,
    // B, A, X with X unknown leave A and B in `kept` and put A and X in `dropped`.
    if (known && seen.insert(name(*known)).second)
      kept.list.push_back(*known);
    else
      dropped.push_back(name(entry));
  }
  // With nothing dropped the store is not written, so a good list costs no replacement at each
  // load.
  if (dropped.empty()) return stored;
  std::string why = fmt::format("{} of its {} entries are unknown or repeated: ", dropped.size(), stored.list.size());
  for (const std::string& d : dropped) {
    // Tested before adding, so the text may run past the limit by one entry, itself cut to 40
    // characters. This keeps a long damaged list from flooding the log.
    if (why.size() > kMostQuotedChars) break;
    why += d.substr(0, 40) + " ";
  }
  ReplaceDamagedValue(key, why, VandrelCore::ToJsonText(kept));
  return kept;
}

// With `most` 4, "0110" passes, while "", "012" and "01101" fail. The length is compared before
// the characters are scanned.
bool IsFlags(const std::string& text, std::size_t most) {
  return !text.empty() && text.size() <= most && text.find_first_not_of("01") == std::string::npos;
}

// The highest index of an item of that kind in the catalog (0 when it has none: the first-run
// value stays sound).
int LastIndexOfKind(bool skins) {
  const auto& items = Catalog::Items();
  // An item is a skin when its ID contains "skin"; all others count as the other kind. Three skins
  // give 2 as the highest index.
  const auto n = std::count_if(items.begin(), items.end(),
                               [&](const auto& i) { return (i.ItemID.find("skin") != std::string::npos) == skins; });
  return std::max(static_cast<int>(n) - 1, 0);
}

// Why a plain key's value is damaged, or nothing when it is sound (or absent).
std::optional<std::string> IndexFault(const engine::PrefsStore& store, std::string_view key, int most) {
  const std::optional<Stored> value = store.Find(std::string(key));
  // An absent key is no fault, so the check does not create keys that were never saved.
  if (!value) return std::nullopt;
  const int* index = std::get_if<int>(&*value);
  if (!index) return "a text where a number belongs";
  // Both ends are allowed: with `most` 2, the values 0 to 2 pass and 3 is reported.
  if (*index < 0 || *index > most) return fmt::format("{} is not from 0 to {}", *index, most);
  return std::nullopt;
}

std::optional<std::string> FlagsFault(const engine::PrefsStore& store, std::string_view key, std::size_t most) {
  const std::optional<Stored> value = store.Find(std::string(key));
  if (!value) return std::nullopt;
  // The store keeps a value's type, so a number under this key is caught here, before its content
  // is looked at.
  const std::string* flags = std::get_if<std::string>(&*value);
  if (!flags) return "a number where owned flags belong";
  if (!IsFlags(*flags, most)) return fmt::format("not 1 to {} flags of \"0\" and \"1\"", most);
  return std::nullopt;
}

}  // namespace

void SetAsideUnreadable() {
  // A copy: replacing a key takes it off the store's list.
  const std::map<std::string, std::string> unreadable = engine::PrefsStore::Current().Unreadable();
  for (const auto& [key, text] : unreadable) {
    constexpr std::string_view why = "a blob, a real or a wide integer, which the game never stores";
    // A key with a known replacement gets it in the form its readers expect; any other key is
    // handed over without a replacement.
    if (const auto sound = SoundValue(key))
      Replace(key, why, sound->first, sound->second);
    else
      KeepDamagedValue(key, ValueForm::Plain, why);
  }
}

VandrelCore::ItemPlayerList OwnedItems() {
  const std::string key(Secure::ItemPlayer);
  VandrelCore::ItemPlayerList whole;
  whole.list = Catalog::Items();
  // A catalog list of 10000 bytes gives a limit of 85536. The doubling leaves room for the same
  // list written less compactly.
  const std::size_t most = 2 * VandrelCore::ToJsonText(whole).size() + kListSpacingBytes;
  return KeepSound(
      key, ParseBoundedList<VandrelCore::ItemPlayerList>(key, most),
      [](const VandrelCore::VirtualItem& item) -> const VandrelCore::VirtualItem* {
        const VandrelCore::VirtualItem* known = Catalog::FindById(item.ItemID);
        // The ID alone is not enough: an entry whose type differs from the catalog's is dropped as
        // unknown.
        return known && known->Type == item.Type ? known : nullptr;
      },
      [](const VandrelCore::VirtualItem& item) { return item.ItemID; });
}

VandrelCore::ItemBlueprintList HeldPieces() {
  const std::string key(Secure::ItemBlueprint);
  VandrelCore::ItemBlueprintList whole;
  // Pieces have no list of their own in the catalog, so they are gathered from the items that need
  // them.
  for (const auto& item : Catalog::Items())
    whole.list.insert(whole.list.end(), item.Blueprint.begin(), item.Blueprint.end());
  const std::size_t most = 2 * VandrelCore::ToJsonText(whole).size() + kListSpacingBytes;
  return KeepSound(
      key, ParseBoundedList<VandrelCore::ItemBlueprintList>(key, most),
      [&whole](const VandrelCore::Blueprint& piece) -> const VandrelCore::Blueprint* {
        const auto it = std::find_if(whole.list.begin(), whole.list.end(),
                                     [&](const auto& p) { return p.BlueprintId == piece.BlueprintId; });
        // The pointer leads into `whole`, which must outlive the KeepSound call; KeepSound copies
        // the entry before returning.
        return it == whole.list.end() ? nullptr : &*it;
      },
      [](const VandrelCore::Blueprint& piece) { return piece.BlueprintId; });
}

// Gathers the faults of the five plain keys first and replaces values afterwards. The level has no
// upper bound here, only the rule that it is not negative, while the skin and ball limits follow
// the catalog's item counts.
void CheckMenuKeys() {
  const engine::PrefsStore& store = engine::PrefsStore::Current();
  const struct {
    std::string_view key;
    std::optional<std::string> fault;
  } checks[] = {
      {Plain::CurrentLevel, IndexFault(store, Plain::CurrentLevel, INT_MAX)},
      {Plain::CurrentSkin, IndexFault(store, Plain::CurrentSkin, LastIndexOfKind(true))},
      {Plain::CurrentBall, IndexFault(store, Plain::CurrentBall, LastIndexOfKind(false))},
      {Plain::OwnedSkins, FlagsFault(store, Plain::OwnedSkins, kMostOwnedSkinFlags)},
      {Plain::OwnedBalls, FlagsFault(store, Plain::OwnedBalls, kMostOwnedBallFlags)},
  };
  for (const auto& check : checks)
    if (check.fault) {
      // Used without a test for empty, so a key added to the table above must also be known to
      // SoundValue.
      const auto sound = SoundValue(check.key);
      Replace(std::string(check.key), *check.fault, sound->first, sound->second);
    }
}

}  // namespace SavedValues
