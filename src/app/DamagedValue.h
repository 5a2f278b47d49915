#pragma once
// A stored value the profile load cannot read, or reads as something no save of the game holds
// (gold below 0, an item the catalog does not have), is kept, not lost, and mended. The stored
// text is copied once to the plain key "<key>.damaged" for support, and the key then gets a
// sound value (what a fresh profile holds: 0 gold, an empty list), so that everything reading
// the key later (the economy above all) works again instead of failing on every call.

#include <stdexcept>
#include <string>
#include <string_view>

#include "app/GameManager.h"
#include "persistence/ScurityCore.h"
#include "system/PrefsStore.h"

// What the log quotes of a damaged value or of a reader's complaint about it: values of many
// megabytes have been seen, and the log must not grow by their size.
inline constexpr std::size_t kMostQuotedChars = 120;

// Thrown once a damaged value has been set aside and replaced, in place of the reader's own
// error (which may quote the value): the caller's error line names the key and nothing more.
class DamagedValueError : public std::runtime_error {
 public:
  explicit DamagedValueError(const std::string& key);
};

// How the game writes a key: through the secure store's value form, or directly.
enum class ValueForm { Secure, Plain };

// Copies what `key` holds, as stored, to "<key>.damaged" (or "<key>.damaged-2" and on, up to
// ten copies, when an earlier copy of another text is there) and logs one warning naming the
// key, the value's length, at most its first kMostQuotedChars characters (as it reads, for a
// Secure key) and `why`; `replacement` says what the key holds from now on. An entry of a kind
// the game never stores (engine::PrefsStore::Unreadable) is kept as its text. Nothing when the
// key is absent or that text is kept already.
void KeepDamagedValue(const std::string& key, ValueForm form, std::string_view why, std::string_view replacement = {});

// Keeps the value as above, then stores `sound`: in the secure store's value form for a key the
// game writes through it, as it is for a key the game writes directly.
void ReplaceDamagedValue(const std::string& key, std::string_view why, const std::string& sound);
void ReplaceDamagedPlain(const std::string& key, std::string_view why, const engine::PrefsStore::Value& sound);

// `parse` of the deciphered text of `key`; when it throws, the value is replaced by `sound` as
// above and DamagedValueError follows.
template <class Parse>
auto ParseStored(const std::string& key, Parse&& parse, const std::string& sound) -> decltype(parse(std::string())) {
  const std::string text = GameManager::Scurity().Reading(key);
  try {
    return parse(text);
  } catch (const std::exception& e) {
    ReplaceDamagedValue(key, e.what(), sound);
    throw DamagedValueError(key);
  }
}

// The decimal integer stored under `key` (see ParseDecimal), no lower than `least` (0 or less);
// replaced by 0 as above when it is not one.
int ParseStoredDecimal(const std::string& key, int least);
