/*
 * Sets aside a stored value that could not be used and puts a sound one in its place. Both Replace
 * functions open a batch, let KeepDamagedValue copy and log the old value, and only then overwrite
 * the key: the copy is taken from what the key still holds, so the order matters.
 * ParseStoredDecimal reaches the same path through ParseStored when its parser throws.
 */
#include "app/DamagedValue.h"

#include <optional>
#include <variant>

#include <fmt/format.h>

#include "app/DecimalText.h"
#include "system/Log.h"
#include "system/TextEscape.h"

namespace {

constexpr int kMostCopies = 10;

using Stored = engine::PrefsStore::Value;

// A key that Find does not give may still be among the unreadable entries; returning either as
// Stored lets the copying code treat them alike.
std::optional<Stored> Held(const engine::PrefsStore& store, const std::string& key) {
  if (std::optional<Stored> value = store.Find(key)) return value;
  const auto& unreadable = store.Unreadable();
  if (const auto it = unreadable.find(key); it != unreadable.end()) return it->second;
  return std::nullopt;
}

// A line-safe quote of at most kMostQuotedChars characters of an outside text.
std::string Quoted(std::string_view text) {
  // The limit counts characters before escaping, so the quote itself can come out longer. A text
  // of exactly 120 characters is not marked as cut; one of 121 is.
  const bool cut = text.size() > kMostQuotedChars;
  return "\"" + engine::EscapeUnprintable(text.substr(0, kMostQuotedChars)) + (cut ? "\"..." : "\"");
}

std::string Shown(const Stored& value, ValueForm form) {
  if (const int* i = std::get_if<int>(&value)) return fmt::format("the integer {}", *i);
  const std::string& text = std::get<std::string>(value);
  // When deciphering gives back the same text there is nothing more to show, and the plain form
  // below is used. The byte count is that of the stored text in both forms.
  if (form == ValueForm::Secure)
    if (const std::string plain = GameManager::Scurity().DecriptionStr(text); plain != text)
      return fmt::format("{} bytes, which read as {}", text.size(), Quoted(plain));
  return fmt::format("{} bytes: {}", text.size(), Quoted(text));
}

std::string ShownSound(const Stored& sound) {
  if (const int* i = std::get_if<int>(&sound)) return std::to_string(*i);
  return Quoted(std::get<std::string>(sound));
}

}  // namespace

DamagedValueError::DamagedValueError(const std::string& key)
    : std::runtime_error("damaged " + Quoted(key) + " kept aside and replaced") {}

void KeepDamagedValue(const std::string& key, ValueForm form, std::string_view why, std::string_view replacement) {
  engine::PrefsStore& store = engine::PrefsStore::Current();
  const std::optional<Stored> value = Held(store, key);
  if (!value) return;
  const std::string about =
      fmt::format("The stored value of {} ({}) cannot be read ({})", Quoted(key), Shown(*value, form),
                  engine::EscapeUnprintable(why.substr(0, kMostQuotedChars)));
  const std::string then = replacement.empty() ? std::string() : fmt::format(", and holds {} now", replacement);
  for (int n = 1; n <= kMostCopies; ++n) {
    const std::string copy = key + ".damaged" + (n == 1 ? std::string() : "-" + std::to_string(n));
    const std::optional<Stored> earlier = Held(store, copy);
    // Both sides are optional variants, so the kind counts as well as the content: the integer 5
    // and the text "5" are different values and get separate copies. An absent copy never matches,
    // as value is known to be set here.
    if (earlier == value) return;  // kept by an earlier start-up
    if (earlier) continue;
    if (const int* i = std::get_if<int>(&*value))
      store.SetInt(copy, *i);
    else
      store.SetString(copy, std::get<std::string>(*value));
    engine::Log::Warning(fmt::format("{}; kept it as {}{}", about, Quoted(copy), then));
    return;
  }
  engine::Log::Warning(
      fmt::format("{}; {} damaged copies are kept already, so this one is not{}", about, kMostCopies, then));
}

void ReplaceDamagedValue(const std::string& key, std::string_view why, const std::string& sound) {
  // One transaction: the copy and the sound value are saved together or not at all.
  engine::PrefsStore::Batch batch(engine::PrefsStore::Current());
  KeepDamagedValue(key, ValueForm::Secure, why, ShownSound(sound));
  GameManager::Scurity().Writing(key, sound);
}

void ReplaceDamagedPlain(const std::string& key, std::string_view why, const Stored& sound) {
  engine::PrefsStore& store = engine::PrefsStore::Current();
  engine::PrefsStore::Batch batch(store);
  KeepDamagedValue(key, ValueForm::Plain, why, ShownSound(sound));
  if (const int* i = std::get_if<int>(&sound))
    store.SetInt(key, *i);
  else
    store.SetString(key, std::get<std::string>(sound));
}

// With least 0, a stored "-5" parses but is then thrown as out of range; ParseStored catches that,
// stores "0" and throws DamagedValueError. The caller gets the 0 only from a later read, not from
// this call.
int ParseStoredDecimal(const std::string& key, int least) {
  return ParseStored(
      key,
      [least](const std::string& text) {
        const int value = ParseDecimal(text);
        if (value < least) throw std::out_of_range(fmt::format("{} is below {}", value, least));
        return value;
      },
      "0");
}
