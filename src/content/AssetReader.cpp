/*
 * Turns parsed JSON into checked C++ values, failing with an AssetError that names the file and
 * the field. ReadFile yields the document, a reader is put on its root, and Field and Elements
 * step down from there, giving each child a longer path and a pointer into the same document. The
 * value methods check the JSON type before they convert. The keyed overloads go through
 * OptionalField and use their fallback only when the key is absent. The checks report through
 * Fail, which throws, so the first fault ends the reading.
 */
#include "content/AssetReader.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "system/Resources.h"

namespace content {

namespace {

const char* TypeName(const nlohmann::ordered_json& j) {
  switch (j.type()) {
    case nlohmann::json::value_t::null:
      return "null";
    case nlohmann::json::value_t::object:
      return "an object";
    case nlohmann::json::value_t::array:
      return "an array";
    case nlohmann::json::value_t::string:
      return "a string";
    case nlohmann::json::value_t::boolean:
      return "true or false";
    case nlohmann::json::value_t::binary:
      return "binary data";
    case nlohmann::json::value_t::discarded:
      return "nothing";
    // The integer, unsigned and float kinds all land here, so a complaint does not tell them
    // apart.
    default:
      return "a number";
  }
}

// Takes either letter case; -1 marks a character that is no hex digit, which Colour turns into an
// error.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string Range::Describe() const {
  return aboveMin ? fmt::format("must be above {} and at most {}", min, max)
                  : fmt::format("must be from {} to {}", min, max);
}

// Only the address of `json` is kept, so the document must outlive this reader and every reader
// stepped down from it.
AssetReader::AssetReader(const nlohmann::ordered_json& json, std::string file, std::string path)
    : json_(&json), file_(std::move(file)), path_(std::move(path)) {}

nlohmann::ordered_json AssetReader::ReadFile(const std::filesystem::path& file, const std::string& displayName) {
  const std::optional<std::string> text = engine::Resources::ReadFile(file);
  if (!text) throw AssetError(displayName + ": cannot read the file");
  try {
    return engine::Resources::ParseJson(*text, displayName);
  } catch (const std::runtime_error& e) {
    // Rethrown as AssetError so that a caller needs one catch for a missing file and for bad JSON
    // alike.
    throw AssetError(e.what());
  }
}

std::string AssetReader::Where() const { return path_.empty() ? file_ + ": " : file_ + ": " + path_ + ": "; }

void AssetReader::Fail(std::string_view message) const { throw AssetError(Where() + std::string(message)); }

// Stops at the first unknown field in file order. A known field that is missing goes unnoticed
// here; Field reports it when it is read.
void AssetReader::ExpectObject(std::initializer_list<std::string_view> known) const {
  if (!json_->is_object()) Fail(std::string("expected an object, found ") + TypeName(*json_));
  for (const auto& [key, value] : json_->items()) {
    if (std::find(known.begin(), known.end(), key) != known.end()) continue;
    std::string list;
    for (std::string_view k : known) list += (list.empty() ? "" : ", ") + std::string(k);
    Field(key).Fail("unknown field (known fields: " + list + ")");
  }
}

bool AssetReader::Has(std::string_view key) const { return json_->is_object() && json_->contains(key); }

AssetReader AssetReader::Field(std::string_view key) const {
  if (!json_->is_object()) Fail(std::string("expected an object, found ") + TypeName(*json_));
  const std::string childPath = path_.empty() ? std::string(key) : path_ + "." + std::string(key);
  const auto it = json_->find(key);
  // The value does not exist, so a temporary reader pairs the parent's JSON with the child's path
  // just to word the error, as in "collider.radius: missing field".
  if (it == json_->end()) AssetReader(*json_, file_, childPath).Fail("missing field");
  return AssetReader(*it, file_, childPath);
}

// Only an absent key gives nullopt. A field written as null is present, so the value method then
// called on it fails instead of using a default.
std::optional<AssetReader> AssetReader::OptionalField(std::string_view key) const {
  if (!Has(key)) return std::nullopt;
  return Field(key);
}

std::vector<std::string> AssetReader::Keys() const {
  if (!json_->is_object()) Fail(std::string("expected an object, found ") + TypeName(*json_));
  std::vector<std::string> keys;
  for (const auto& [key, value] : json_->items()) keys.push_back(key);
  return keys;
}

std::vector<AssetReader> AssetReader::Elements() const {
  if (!json_->is_array()) Fail(std::string("expected an array, found ") + TypeName(*json_));
  std::vector<AssetReader> out;
  out.reserve(json_->size());
  for (std::size_t i = 0; i < json_->size(); ++i)
    out.emplace_back((*json_)[i], file_, path_ + "[" + std::to_string(i) + "]");
  return out;
}

float AssetReader::Float() const {
  if (!json_->is_number()) Fail(std::string("expected a number, found ") + TypeName(*json_));
  const double v = json_->get<double>();
  // Checked while still a double, because converting a value beyond float's range is undefined:
  // 1e39 is a valid double but is refused here.
  if (!std::isfinite(v) || std::fabs(v) > std::numeric_limits<float>::max()) Fail("number out of range");
  return static_cast<float>(v);
}

float AssetReader::Float(Range range) const {
  const float v = Float();
  // Compared after narrowing to float, so a bound typed in the file matches its float constant:
  // 0.01 becomes 0.01f and passes a minimum of 0.01f.
  if (!range.Contains(v)) Fail(range.Describe());
  return v;
}

int AssetReader::Int() const {
  // Goes by how the number is written: 3 passes, while 3.0 is stored as a float and is refused.
  if (!json_->is_number_integer()) Fail(std::string("expected a whole number, found ") + TypeName(*json_));
  const auto v = json_->get<long long>();
  if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) Fail("number out of range");
  return static_cast<int>(v);
}

int AssetReader::Int(int min, int max) const {
  const int v = Int();
  if (v < min || v > max) Fail(fmt::format("must be from {} to {}", min, max));
  return v;
}

bool AssetReader::Bool() const {
  if (!json_->is_boolean()) Fail(std::string("expected true or false, found ") + TypeName(*json_));
  return json_->get<bool>();
}

std::string AssetReader::String() const {
  if (!json_->is_string()) Fail(std::string("expected a string, found ") + TypeName(*json_));
  std::string s = json_->get<std::string>();
  if (s.empty()) Fail("expected a non-empty string");
  return s;
}

engine::Vector3 AssetReader::Vector3() const {
  if (!json_->is_array() || json_->size() != 3) Fail("expected [x, y, z]");
  const auto e = Elements();
  return {e[0].Float(), e[1].Float(), e[2].Float()};
}

engine::Vector3 AssetReader::Vector3(Range each) const {
  if (!json_->is_array() || json_->size() != 3) Fail("expected [x, y, z]");
  // Elements gives each axis its own path, so a bad y is reported at "[1]" and not just at the
  // whole vector.
  const auto e = Elements();
  return {e[0].Float(each), e[1].Float(each), e[2].Float(each)};
}

engine::Color AssetReader::Colour() const {
  const std::string s = String();
  if ((s.size() != 7 && s.size() != 9) || s[0] != '#') Fail("expected a colour \"#RRGGBB\" or \"#RRGGBBAA\"");
  float c[4] = {1, 1, 1, 1};
  // Seven characters give k = 0 to 2 and leave alpha at its preset 1; nine give k = 3 as well, the
  // last slot of `c`. "#FF8000" becomes 1, 128/255 (about 0.502), 0, 1.
  for (std::size_t k = 0; k * 2 + 1 < s.size(); ++k) {
    const int hi = HexDigit(s[1 + 2 * k]), lo = HexDigit(s[2 + 2 * k]);
    if (hi < 0 || lo < 0) Fail("expected a colour \"#RRGGBB\" or \"#RRGGBBAA\"");
    c[k] = static_cast<float>(hi * 16 + lo) / 255.0f;
  }
  return {c[0], c[1], c[2], c[3]};
}

float AssetReader::Float(std::string_view key, float fallback) const {
  const auto f = OptionalField(key);
  return f ? f->Float() : fallback;
}
// The range applies to a value from the file only; the fallback is returned unchecked, here and in
// the other ranged overloads.
float AssetReader::Float(std::string_view key, float fallback, Range range) const {
  const auto f = OptionalField(key);
  return f ? f->Float(range) : fallback;
}
int AssetReader::Int(std::string_view key, int fallback) const {
  const auto f = OptionalField(key);
  return f ? f->Int() : fallback;
}
int AssetReader::Int(std::string_view key, int fallback, int min, int max) const {
  const auto f = OptionalField(key);
  return f ? f->Int(min, max) : fallback;
}
bool AssetReader::Bool(std::string_view key, bool fallback) const {
  const auto f = OptionalField(key);
  return f ? f->Bool() : fallback;
}
std::string AssetReader::String(std::string_view key, std::string fallback) const {
  const auto f = OptionalField(key);
  return f ? f->String() : fallback;
}
engine::Vector3 AssetReader::Vector3(std::string_view key, engine::Vector3 fallback) const {
  const auto f = OptionalField(key);
  return f ? f->Vector3() : fallback;
}
engine::Vector3 AssetReader::Vector3(std::string_view key, engine::Vector3 fallback, Range each) const {
  const auto f = OptionalField(key);
  return f ? f->Vector3(each) : fallback;
}

}  // namespace content
