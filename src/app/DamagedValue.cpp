#include "app/DamagedValue.h"

#include <optional>
#include <variant>

#include "app/DecimalText.h"
#include "system/Log.h"
#include "system/PrefsStore.h"

namespace {

constexpr int kMostCopies = 10;

using Stored = std::variant<int, std::string>;

// A read of the other kind gives the default, so an int is what both int defaults agree on.
std::optional<Stored> Held(const engine::PrefsStore& store, const std::string& key) {
  if (!store.HasKey(key)) return std::nullopt;
  if (store.GetInt(key, 0) == store.GetInt(key, 1)) return store.GetInt(key);
  return store.GetString(key);
}

}  // namespace

void KeepDamagedValue(const std::string& key, std::string_view why) {
  engine::PrefsStore& store = engine::PrefsStore::Current();
  const std::optional<Stored> value = Held(store, key);
  if (!value) return;
  for (int n = 1; n <= kMostCopies; ++n) {
    const std::string copy = key + ".damaged" + (n == 1 ? std::string() : "-" + std::to_string(n));
    const std::optional<Stored> earlier = Held(store, copy);
    if (earlier == value) return;  // kept by an earlier start-up
    if (earlier) continue;
    if (const int* i = std::get_if<int>(&*value))
      store.SetInt(copy, *i);
    else
      store.SetString(copy, std::get<std::string>(*value));
    engine::Log::Warning("The stored value of \"" + key + "\" cannot be read (" + std::string(why) + "); kept it as \"" +
                         copy + "\"");
    return;
  }
  engine::Log::Warning("The stored value of \"" + key + "\" cannot be read (" + std::string(why) + "); " +
                       std::to_string(kMostCopies) + " damaged copies are kept already, so this one is not");
}

int ParseStoredDecimal(const std::string& key) {
  return ParseStored(key, [](const std::string& text) { return ParseDecimal(text); });
}
