#include "platform/Resources.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <fmt/format.h>

#include "platform/Log.h"

namespace engine {
namespace {

bool IsSafeName(std::string_view name) {
  return !name.empty() && name.find("..") == std::string_view::npos && name.front() != '/' &&
         name.find('\\') == std::string_view::npos;
}

}  // namespace

std::filesystem::path Resources::AssetsDir() {
  if (const char* dir = std::getenv("BENDSHOT_ASSETS_DIR"); dir && *dir) return dir;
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
  try {
    return nlohmann::ordered_json::parse(text);
  } catch (const nlohmann::json::parse_error& e) {
    // what() is "[json.exception.parse_error.101] parse error at line 2, column 5: <reason>;
    // last read: '<text>'": keep the position and the reason, drop the tag and the text.
    std::string_view message = e.what();
    if (const auto tagEnd = message.find("] "); tagEnd != std::string_view::npos) message.remove_prefix(tagEnd + 2);
    if (const auto lastRead = message.find("; last read:"); lastRead != std::string_view::npos)
      message = message.substr(0, lastRead);
    throw std::runtime_error(fmt::format("{}: {}", origin, message));
  }
}

}  // namespace engine
