/*
 * Turns a JSON object of named entries into string settings that the environment can override.
 * Loading reads the file and hands its text to Parse, which sorts the entries into kept ones and
 * problem messages. Lookups go through Find and then Effective, which asks the environment each
 * time, so a variable changed later shows in the next Get. One process-wide instance is created on
 * first use, or put in place by SetGlobal, and a flag beside it remembers whether loading failed.
 */
#include "system/Settings.h"

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <utility>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "system/Log.h"
#include "system/Resources.h"

namespace engine {
namespace {

// Plain range checks keep the locale out of it: "_KEY2" passes, while "2KEY", "MY-KEY" and an
// empty name do not.
bool IsEnvName(const std::string& name) {
  if (name.empty() || (name[0] >= '0' && name[0] <= '9')) return false;
  for (const char c : name)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

std::unique_ptr<Settings>& GlobalSlot() {
  static std::unique_ptr<Settings> global;
  return global;
}

// Reads one entry into `entries`, or says what is wrong with it (never quoting a value).
std::string ParseEntry(const std::string& name, const nlohmann::ordered_json& body,
                       std::vector<Settings::Entry>& entries) {
  if (!body.is_object()) return "must be an object with a \"value\"";
  // Filled field by field and appended only after the whole body has passed, so a failed entry
  // leaves `entries` untouched.
  Settings::Entry entry{name, {}, {}, false};
  bool hasValue = false;
  for (const auto& [field, v] : body.items()) {
    if (field == "value") {
      if (!v.is_string()) return "\"value\" must be a string";
      entry.value = v.get<std::string>();
      hasValue = true;
    } else if (field == "env") {
      if (!v.is_string() || !IsEnvName(v.get<std::string>()))
        return "\"env\" must be an environment variable name (letters, digits, _)";
      entry.env = v.get<std::string>();
    } else if (field == "secret") {
      if (!v.is_boolean()) return "\"secret\" must be true or false";
      entry.secret = v.get<bool>();
    } else {
      // A misspelt "secret" must not quietly leave a key on show: the whole entry goes.
      return fmt::format("unknown field \"{}\" (expected value, env, secret)", field);
    }
  }
  if (!hasValue) return "missing \"value\"";
  entries.push_back(std::move(entry));
  return {};
}

bool& GlobalFailedSlot() {
  static bool failed = false;
  return failed;
}

}  // namespace

Settings Settings::Load(const std::filesystem::path& file) {
  const auto text = Resources::ReadFile(file);
  if (!text) throw std::runtime_error(fmt::format("{}: cannot read the settings file", file.string()));
  return Parse(*text, file.string());
}

Settings Settings::LoadFromAssets() { return Load(Resources::AssetsDir() / "settings.json"); }

Settings Settings::Parse(std::string_view text, const std::string& origin) {
  const nlohmann::ordered_json root = Resources::ParseJson(text, origin);
  if (!root.is_object()) throw std::runtime_error(fmt::format("{}: the settings must be a JSON object", origin));
  // Only a text that is no JSON object makes the whole parse fail. A bad entry costs just itself,
  // and `origin` serves as the prefix of its message.
  Settings settings;
  // ordered_json keeps the file's order, which Entries() and Describe() then show.
  for (const auto& item : root.items()) {
    const std::string& name = item.key();
    if (const std::string problem = ParseEntry(name, item.value(), settings.entries_); !problem.empty())
      settings.problems_.push_back(fmt::format("{}: setting \"{}\": {}", origin, name, problem));
  }
  return settings;
}

// The pointer leads into entries_, so it must not be held across a change to the settings.
const Settings::Entry* Settings::Find(std::string_view name) const {
  for (const Entry& entry : entries_)
    if (entry.name == name) return &entry;
  return nullptr;
}

std::pair<std::string, std::string> Settings::Effective(const Entry& entry) const {
  // getenv returns null only for an unset variable, which is why one set to "" still wins. Its
  // text is copied into the pair at once, since the environment may change later.
  if (!entry.env.empty())
    if (const char* value = std::getenv(entry.env.c_str())) return {value, entry.env};
  return {entry.value, ""};
}

std::optional<std::string> Settings::Get(std::string_view name) const {
  const Entry* entry = Find(name);
  if (!entry) return std::nullopt;
  return Effective(*entry).first;
}

// The default is for a name with no entry. An entry whose value is empty yields the empty string,
// not `def`.
std::string Settings::GetOr(std::string_view name, std::string_view def) const {
  auto value = Get(name);
  return value ? std::move(*value) : std::string(def);
}

// An unknown name counts as not secret.
bool Settings::IsSecret(std::string_view name) const {
  const Entry* entry = Find(name);
  return entry && entry->secret;
}

std::string Settings::Describe() const {
  std::string out;
  for (const Entry& entry : entries_) {
    const auto [value, from] = Effective(entry);
    // Only the value is hidden. An overridden secret still names its variable, as in "cipher_key =
    // (secret) (from BENDSHOT_CIPHER_KEY)".
    out += fmt::format("{} = {}", entry.name, entry.secret ? "(secret)" : value);
    if (!from.empty()) out += fmt::format(" (from {})", from);
    out += '\n';
  }
  return out;
}

Settings& Settings::Global() {
  auto& slot = GlobalSlot();
  if (!slot) {
    try {
      slot = std::make_unique<Settings>(LoadFromAssets());
      for (const std::string& problem : slot->problems_)
        Log::Error(problem + "; the setting is left out and its default applies");
    } catch (const std::exception& e) {
      Log::Error(fmt::format("{}; running without build settings", e.what()));
      GlobalFailedSlot() = true;
      // Filling the slot even after a failure means the file is not tried again and the error is
      // logged once.
      slot = std::make_unique<Settings>();
    }
  }
  return *slot;
}

bool Settings::GlobalFailed() {
  // The flag means nothing until a load has been tried, so this forces one first.
  Global();
  return GlobalFailedSlot();
}

void Settings::SetGlobal(Settings settings) {
  // Settings handed in count as good, even after an earlier load from the assets failed.
  GlobalFailedSlot() = false;
  auto& slot = GlobalSlot();
  if (slot)
    *slot = std::move(settings);
  else
    slot = std::make_unique<Settings>(std::move(settings));
}

}  // namespace engine
