#include "platform/Resources.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include <fmt/format.h>

#include "platform/Log.h"

namespace engine {
namespace {

bool IsSafeName(std::string_view name) {
  return !name.empty() && name.find("..") == std::string_view::npos && name.front() != '/' &&
         name.find('\\') == std::string_view::npos;
}

// An installed game keeps its assets in <prefix>/share/bendshot beside <prefix>/bin: found from
// the program's own path, so a package works wherever its root is unpacked. Empty for a program
// in the build tree, which has no such folder.
std::filesystem::path InstalledAssetsDir() {
  std::error_code ec;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  std::filesystem::path dir = program.parent_path().parent_path() / "share" / "bendshot";
  if (!std::filesystem::is_regular_file(dir / "settings.json", ec)) return {};
  return dir;
}

}  // namespace

std::filesystem::path Resources::AssetsDir() {
  if (const char* dir = std::getenv("BENDSHOT_ASSETS_DIR"); dir && *dir) return dir;
  static const std::filesystem::path installed = InstalledAssetsDir();
  if (!installed.empty()) return installed;
  return BENDSHOT_DEFAULT_ASSETS_DIR;
}

std::optional<std::filesystem::path> Resources::Locate(std::string_view name) {
  if (!IsSafeName(name)) {
    Log::Warning(fmt::format("refused resource name \"{}\": it must stay inside the resources folder", name));
    return std::nullopt;
  }
  const std::filesystem::path base = AssetsDir() / "resources" / std::string(name);
  for (const char* extension : {".txt", ".json", ""}) {
    std::filesystem::path candidate = base;
    candidate += extension;
    std::error_code ec;
    if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
  }
  return std::nullopt;
}

std::optional<std::string> Resources::LoadText(std::string_view name) {
  const auto file = Locate(name);
  if (!file) return std::nullopt;
  return ReadFile(*file);
}

nlohmann::ordered_json Resources::LoadJson(std::string_view name) {
  const auto file = Locate(name);
  if (!file && !IsSafeName(name))
    throw std::runtime_error(
        fmt::format("resource name \"{}\" refused: it must stay inside the resources folder", name));
  if (!file)
    throw std::runtime_error(
        fmt::format("resource \"{}\" not found in {}", name, (AssetsDir() / "resources").string()));
  const auto text = ReadFile(*file);
  if (!text) throw std::runtime_error(fmt::format("{}: cannot be read", file->string()));
  return ParseJson(*text, file->string());
}

std::optional<std::string> Resources::ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream out;
  out << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return std::move(out).str();
}

nlohmann::ordered_json Resources::ParseJson(std::string_view text, const std::string& origin) {
  // Where the parser is, kept up to date from its events, so that a number too large for a
  // double (which the library reports without a position) still names its field.
  struct Level {
    bool array = false;
    std::size_t index = 0;  // elements of an array completed so far
    std::string key;        // the member being read in an object
  };
  std::vector<Level> path;
  const auto where = [&path] {
    std::string out;
    for (const Level& level : path) {
      if (level.array)
        out += fmt::format("[{}]", level.index);
      else if (!level.key.empty())
        out += (out.empty() ? "" : ".") + level.key;
    }
    return out;
  };
  const auto elementDone = [&path] {
    if (!path.empty() && path.back().array) ++path.back().index;
  };
  using Event = nlohmann::ordered_json::parse_event_t;
  const nlohmann::ordered_json::parser_callback_t track = [&](int, Event event, nlohmann::ordered_json& parsed) {
    switch (event) {
      case Event::object_start: path.push_back({false, 0, {}}); break;
      case Event::array_start: path.push_back({true, 0, {}}); break;
      case Event::key: path.back().key = parsed.get<std::string>(); break;
      case Event::object_end:
      case Event::array_end:
        path.pop_back();
        elementDone();
        break;
      case Event::value: elementDone(); break;
    }
    return true;
  };
  try {
    return nlohmann::ordered_json::parse(text, track);
  } catch (const nlohmann::json::parse_error& e) {
    // what() is "[json.exception.parse_error.101] parse error at line 2, column 5: <reason>;
    // last read: '<text>'": keep the position and the reason, drop the tag and the text.
    std::string_view message = e.what();
    if (const auto tagEnd = message.find("] "); tagEnd != std::string_view::npos) message.remove_prefix(tagEnd + 2);
    if (const auto lastRead = message.find("; last read:"); lastRead != std::string_view::npos)
      message = message.substr(0, lastRead);
    throw std::runtime_error(fmt::format("{}: {}", origin, message));
  } catch (const nlohmann::json::out_of_range&) {
    // The only one the parser raises: a number beyond a double's range ("1e400").
    const std::string field = where();
    throw std::runtime_error(field.empty() ? fmt::format("{}: number out of range", origin)
                                           : fmt::format("{}: {}: number out of range", origin, field));
  }
}

}  // namespace engine
