#pragma once
// What the game knows about itself and the machine it runs on.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Application {
 public:
  static std::string version();
  // The build setting "product_name", "Bendshot" when there is none.
  static std::string productName();

  // Stable per machine and product: HMAC-SHA256 keyed by the product name over the machine id,
  // 40 hex digits, so the raw machine id never leaves the machine. Without a machine id, a random
  // id kept in "device-id" in the data folder. Computed once per run.
  static std::string deviceUniqueIdentifier();
  // Where "device-id" lives; DataDir::Resolve() until set. An empty path keeps no file: a run
  // whose progress is not kept writes nothing in the data folder, and its id is made afresh.
  // Clears the computed identifier.
  static void SetDataDir(std::filesystem::path dataDir);
  // The identifier from the first readable, non-empty file of `machineIdFiles`, else from
  // dataDir/"device-id" (made if missing or malformed). Not cached.
  static std::string DeviceIdentifier(std::string_view productName,
                                      const std::vector<std::filesystem::path>& machineIdFiles,
                                      const std::filesystem::path& dataDir);

  // Opens an http:// or https:// address in the player's browser; anything else is refused
  // with a log line. True when the address was handed to the opener.
  static bool OpenURL(std::string url);
  static bool IsOpenableUrl(std::string_view url);
  // Replaces the browser launch (tests and the headless driver record instead); an empty
  // function restores it.
  static void SetUrlOpener(std::function<void(const std::string&)> opener);
};

}  // namespace engine
