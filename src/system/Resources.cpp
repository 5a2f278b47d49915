#include "system/Resources.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include <fmt/format.h>

#include "system/Log.h"
#include "system/Product.h"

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
  std::filesystem::path dir = program.parent_path().parent_path() / "share" / std::string(product::kId);
  if (!std::filesystem::is_regular_file(dir / "settings.json", ec)) return {};
  return dir;
}

}  // namespace

std::filesystem::path Resources::AssetsDir() {
  if (const char* dir = std::getenv(product::EnvName("ASSETS_DIR").c_str()); dir && *dir) return dir;
  static const std::filesystem::path installed = InstalledAssetsDir();
  if (!installed.empty()) return installed;
  return std::string(product::kBuildAssetsDir);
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

namespace {

// A first pass over the text that builds nothing: it refuses nesting past the limit before any
// value exists, and keeps the path of where it is, so that a number too large for a double
// (which the library reports without a position) still names its field. The value itself is
// then built by the plain parser: the library's parse callback would rescan every container as
// it closes, which made a wide file take quadratic time.
class JsonCheck final : public nlohmann::json_sax<nlohmann::ordered_json> {
 public:
  using Json = nlohmann::ordered_json;

  bool null() override { return Value(); }
  bool boolean(bool) override { return Value(); }
  bool number_integer(Json::number_integer_t) override { return Value(); }
  bool number_unsigned(Json::number_unsigned_t) override { return Value(); }
  bool number_float(Json::number_float_t, const Json::string_t&) override { return Value(); }
  bool string(Json::string_t&) override { return Value(); }
  bool binary(Json::binary_t&) override { return Value(); }
  bool start_object(std::size_t) override { return Open(false); }
  bool key(Json::string_t& key) override {
    path_.back().key = key;
    return true;
  }
  bool end_object() override { return Close(); }
  bool start_array(std::size_t) override { return Open(true); }
  bool end_array() override { return Close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
    message_ = e.what();
    outOfRange_ = dynamic_cast<const nlohmann::detail::out_of_range*>(&e) != nullptr;
    return false;
  }

  // Throws std::runtime_error "<origin>: ..." for what stopped the pass.
  [[noreturn]] void Fail(const std::string& origin) const {
    if (tooDeep_)
      throw std::runtime_error(fmt::format("{}: nesting deeper than {} levels", origin, Resources::kMaxJsonDepth));
    if (outOfRange_) {
      // The only one the parser raises: a number beyond a double's range ("1e400").
      const std::string field = Where();
      throw std::runtime_error(field.empty() ? fmt::format("{}: number out of range", origin)
                                             : fmt::format("{}: {}: number out of range", origin, field));
    }
    // what() is "[json.exception.parse_error.101] parse error at line 2, column 5: <reason>;
    // last read: '<text>'": keep the position and the reason, drop the tag and the text.
    std::string_view message = message_;
    if (const auto tagEnd = message.find("] "); tagEnd != std::string_view::npos) message.remove_prefix(tagEnd + 2);
    if (const auto lastRead = message.find("; last read:"); lastRead != std::string_view::npos)
      message = message.substr(0, lastRead);
    throw std::runtime_error(fmt::format("{}: {}", origin, message));
  }

 private:
  struct Level {
    bool array = false;
    std::size_t index = 0;  // elements of an array completed so far
    std::string key;        // the member being read in an object
  };

  bool Value() {
    if (!path_.empty() && path_.back().array) ++path_.back().index;
    return true;
  }
  bool Open(bool array) {
    if (path_.size() >= static_cast<std::size_t>(Resources::kMaxJsonDepth)) {
      tooDeep_ = true;
      return false;
    }
    path_.push_back({array, 0, {}});
    return true;
  }
  bool Close() {
    path_.pop_back();
    return Value();
  }
  std::string Where() const {
    std::string out;
    for (const Level& level : path_) {
      if (level.array)
        out += fmt::format("[{}]", level.index);
      else if (!level.key.empty())
        out += (out.empty() ? "" : ".") + level.key;
    }
    return out;
  }

  std::vector<Level> path_;
  bool tooDeep_ = false;
  bool outOfRange_ = false;
  std::string message_;
};

}  // namespace

nlohmann::ordered_json Resources::ParseJson(std::string_view text, const std::string& origin) {
  JsonCheck check;
  if (!nlohmann::ordered_json::sax_parse(text, &check)) check.Fail(origin);
  return nlohmann::ordered_json::parse(text);
}

}  // namespace engine
