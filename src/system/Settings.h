#pragma once
// Build settings from assets/settings.json, each overridable by an environment variable:
//   { "server_url": { "value": "https://...", "env": "BENDSHOT_SERVER_URL" },
//     "cipher_key": { "value": "...", "env": "BENDSHOT_CIPHER_KEY", "secret": true } }
// Secret values are never written to the log and Describe() hides them.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

class Settings {
 public:
  struct Entry {
    std::string name;
    std::string value;  // as written in the file
    std::string env;    // empty: no override
    bool secret = false;
  };

  Settings() = default;

  // Throw std::runtime_error naming the file when it cannot be read or is not a JSON object.
  // A wrong entry is left out, so the game uses that setting's default, and is said in
  // Problems(); the other entries are kept.
  static Settings Load(const std::filesystem::path& file);
  static Settings LoadFromAssets();  // Resources::AssetsDir() / "settings.json"
  static Settings Parse(std::string_view text, const std::string& origin);

  // The environment variable wins when it is set (even to an empty string).
  std::optional<std::string> Get(std::string_view name) const;
  std::string GetOr(std::string_view name, std::string_view def) const;
  bool IsSecret(std::string_view name) const;
  const std::vector<Entry>& Entries() const { return entries_; }
  // One message per entry left out: "<file>: setting \"<name>\": what is wrong". Never a value.
  const std::vector<std::string>& Problems() const { return problems_; }
  // One "name = value" line per entry in file order; "(secret)" in place of a secret value.
  std::string Describe() const;

  // Loaded from the assets on first use; each entry left out is logged, and a broken file is
  // logged and gives empty settings.
  static Settings& Global();
  // Whether the assets' settings file could not be read, so that Global() holds none.
  static bool GlobalFailed();
  // Replaces the global settings in place, so references from Global() stay valid.
  static void SetGlobal(Settings settings);

 private:
  const Entry* Find(std::string_view name) const;
  // The effective value and the variable it came from (empty when it is the file's value).
  std::pair<std::string, std::string> Effective(const Entry& entry) const;

  std::vector<Entry> entries_;
  std::vector<std::string> problems_;
};

}  // namespace engine
