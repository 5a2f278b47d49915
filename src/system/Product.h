#pragma once
// Who the platform works for. The game's build names it (CMakeLists.txt's PLATFORM_PRODUCT_*
// definitions), so nothing in the platform spells the product: the data folder and its lock,
// the installed assets folder, the environment variables that move them, temporary files.

#include <string>
#include <string_view>

namespace engine::product {

// Lower case, for folders and files: "bendshot".
inline constexpr std::string_view kId = PLATFORM_PRODUCT_ID;
// The program's version, as the build gives it.
inline constexpr std::string_view kVersion = PLATFORM_PRODUCT_VERSION;
// The assets folder of a build tree, where an installed one is not found.
inline constexpr std::string_view kBuildAssetsDir = PLATFORM_BUILD_ASSETS_DIR;

// The environment variable <PREFIX>_<suffix>: "BENDSHOT_DATA_DIR" for "DATA_DIR".
inline std::string EnvName(std::string_view suffix) {
  return std::string(PLATFORM_ENV_PREFIX) + "_" + std::string(suffix);
}

}  // namespace engine::product
