#pragma once
// The packaged assets folder and the text and JSON resources in it.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace engine {

class Resources {
 public:
  // $BENDSHOT_ASSETS_DIR if set, else <prefix>/share/bendshot of an installed program, else the
  // folder the build was configured with.
  static std::filesystem::path AssetsDir();

  // The file for resource `name`: assets/resources/<name>.txt, then <name>.json, then <name>.
  // A name that could leave the folder ("..", a leading "/", a backslash) is refused with a
  // log line.
  static std::optional<std::filesystem::path> Locate(std::string_view name);
  static std::optional<std::string> LoadText(std::string_view name);
  // Throws std::runtime_error naming the file and the position of a syntax error, or saying
  // that the resource is missing or its name refused.
  static nlohmann::ordered_json LoadJson(std::string_view name);

  // Whole-file read; nullopt when the file cannot be read.
  static std::optional<std::string> ReadFile(const std::filesystem::path& file);
  // Arrays and objects nested deeper than this are refused. The library copies, prints and
  // frees values recursively, so a text of 100,000 opening brackets (200 KB, well inside an
  // answer's size cap) would overflow the stack; no file or record of the game comes near it.
  static constexpr int kMaxJsonDepth = 128;

  // Parses JSON, throwing std::runtime_error "<origin>: parse error at line L, column C: ..."
  // or "<origin>: nesting deeper than 128 levels" (refused while parsing, before a deeper value
  // exists). The text near the error is left out: some files (settings) hold secrets. Every
  // reader of outside JSON goes through here, never through nlohmann's parse directly.
  static nlohmann::ordered_json ParseJson(std::string_view text, const std::string& origin);
};

}  // namespace engine
