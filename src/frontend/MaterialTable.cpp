/*
 * Reads the designer's material table and answers look-ups by name. Load fetches the text through
 * ReadWindowAsset, and LoadText parses it through ParseWindowAsset, brings the accepted layouts
 * into one name-to-value object, then turns the values into Materials with ParseColor and
 * ParsePattern. Problems are logged and cost at most the entry concerned or, when the text cannot
 * be read or parsed, the whole load; what materials_ held before stays. Get falls back to a colour
 * computed from the name, so callers receive a usable material either way.
 */
#include "frontend/MaterialTable.h"

#include <array>
#include <cstdint>

#include "system/Log.h"
#include "system/Resources.h"

namespace frontend {

using Json = nlohmann::ordered_json;

// "#rrggbb", "#rrggbbaa", [r, g, b(, a)] in 0..1, or the same in 0..255.
bool ParseColor(const Json& j, engine::Color& out) {
  if (j.is_string()) {
    std::string s = j.get<std::string>();
    if (!s.empty() && s[0] == '#') s.erase(0, 1);
    if (s.size() != 6 && s.size() != 8) return false;
    // Checked before converting because std::stoi throws on text without a leading digit and
    // quietly stops at a bad second one, reading "1g" as 1.
    for (char c : s)
      if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    // Reads the i-th pair of hex digits: in "ff8000", byte(1) takes "80", which is 128, and gives
    // about 0.502.
    auto byte = [&](int i) {
      return static_cast<float>(std::stoi(s.substr(static_cast<std::size_t>(i) * 2, 2), nullptr, 16)) / 255.0f;
    };
    out = {byte(0), byte(1), byte(2), s.size() == 8 ? byte(3) : 1.0f};
    return true;
  }
  if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
    float v[4] = {0, 0, 0, 1};
    // One component above 1 makes the whole array count as 0..255: [255, 128, 0] becomes about (1,
    // 0.502, 0), while [1, 1, 1] is taken as full white. An alpha in the array shares that scale,
    // so opaque is then 255.
    bool bytes = false;
    for (std::size_t i = 0; i < j.size(); ++i) {
      if (!j[i].is_number()) return false;
      v[i] = j[i].get<float>();
      if (v[i] > 1.0f) bytes = true;
    }
    // Covers just the components given, so the default alpha of a three-element array stays 1.
    if (bytes)
      for (std::size_t i = 0; i < j.size(); ++i) v[i] /= 255.0f;
    out = {v[0], v[1], v[2], v[3]};
    return true;
  }
  if (j.is_object() && j.contains("r") && j.contains("g") && j.contains("b")) {
    Json a = Json::array({j["r"], j["g"], j["b"], j.value("a", Json(1.0))});
    return ParseColor(a, out);
  }
  return false;
}

bool ParsePattern(const std::string& name, Pattern& out) {
  // "stars" and "swirl" skins borrow the nearest look we draw: spots and a band.
  static const std::array<std::pair<const char*, Pattern>, 10> names = {{{"none", Pattern::None},
                                                                         {"plain", Pattern::None},
                                                                         {"stripes", Pattern::Stripes},
                                                                         {"dots", Pattern::Dots},
                                                                         {"stars", Pattern::Dots},
                                                                         {"checker", Pattern::Checker},
                                                                         {"checks", Pattern::Checker},
                                                                         {"band", Pattern::Band},
                                                                         {"swirl", Pattern::Band},
                                                                         {"", Pattern::None}}};
  // The match is exact and case-sensitive. On failure `out` is untouched, which LoadText relies on
  // to keep a material plain.
  for (const auto& [n, p] : names)
    if (name == n) {
      out = p;
      return true;
    }
  return false;
}

std::optional<std::string> ReadWindowAsset(const std::filesystem::path& file, const std::string& otherwise) {
  std::error_code ec;
  // The error_code overload does not throw; a failed check returns false and is treated like a
  // missing file.
  if (!std::filesystem::exists(file, ec)) {
    engine::Log::Info("frontend: no " + file.string() + ", " + otherwise);
    return std::nullopt;
  }
  auto text = engine::Resources::ReadFile(file);
  if (!text) engine::Log::Warning("frontend: cannot read " + file.string() + ", " + otherwise);
  return text;
}

std::optional<Json> ParseWindowAsset(std::string_view text, const std::string& origin, const std::string& otherwise) {
  try {
    // The parser reports bad JSON by throwing; catching it here means a broken designer file costs
    // a warning and not the program.
    return engine::Resources::ParseJson(text, origin);
  } catch (const std::exception& e) {
    engine::Log::Warning(std::string("frontend: ") + e.what() + "; " + otherwise);
    return std::nullopt;
  }
}

void MaterialTable::Load(const std::filesystem::path& file) {
  if (const auto text = ReadWindowAsset(file, "materials get palette colours")) LoadText(*text, file.string());
}

void MaterialTable::LoadText(std::string_view text, const std::string& origin) {
  const std::optional<Json> parsed = ParseWindowAsset(text, origin, "materials get palette colours");
  if (!parsed) return;
  const Json& root = *parsed;
  // Either {"name": {...}} or {"materials": [{"name": ..., ...}]} / a bare array of those.
  Json entries = Json::object();
  // Points into `parsed`, which outlives it, so nothing is copied until the entries are gathered.
  const Json* list =
      root.is_array() ? &root : (root.is_object() && root.contains("materials") ? &root["materials"] : nullptr);
  if (list && list->is_array()) {
    // List items without a string name are passed over silently; when two share a name, the later
    // one wins.
    for (const Json& e : *list)
      if (e.is_object() && e.contains("name") && e["name"].is_string()) entries[e["name"].get<std::string>()] = e;
  } else if (list && list->is_object()) {
    entries = *list;
  } else if (root.is_object()) {
    entries = root;
  }
  // Designer groups ("balls": {...}, "scenery": {...}) are flattened: an object that is not an
  // entry itself (no "color") holds entries.
  for (bool nested = true; nested;) {
    // Each pass opens one level of groups, and another follows if it found some. {"balls": {"red":
    // {"color": ...}}} becomes {"red": {"color": ...}} in the first pass; the second finds nothing
    // to open and ends the loop.
    nested = false;
    Json flat = Json::object();
    for (const auto& [name, value] : entries.items()) {
      // An object with "r" is a colour in itself, not a group. An empty object is kept as well, so
      // that it is reported below as having no colour instead of vanishing.
      if (value.is_object() && !value.contains("color") && !value.empty() && !value.contains("r")) {
        // The group's own name is dropped, so equal names in two groups collide and the later one
        // replaces the earlier.
        for (const auto& [inner, v] : value.items()) flat[inner] = v;
        nested = true;
      } else {
        flat[name] = value;
      }
    }
    entries = std::move(flat);
  }
  for (const auto& [name, value] : entries.items()) {
    // Starts from the defaults, so an entry replaces an earlier material of that name completely;
    // panels, finish and glow are not read from the table.
    Material m;
    // ["#rrggbb", "pattern"]: colour and skin in one pair.
    if (value.is_array() && value.size() == 2 && value[0].is_string() && value[1].is_string()) {
      if (!ParseColor(value[0], m.color)) {
        engine::Log::Warning(origin + ": material \"" + name + "\": colour missing or unreadable, skipped");
        continue;
      }
      // An unknown pattern costs just the pattern: the material is still stored with its colour.
      if (!ParsePattern(value[1].get<std::string>(), m.pattern))
        engine::Log::Warning(origin + ": material \"" + name + "\": unknown pattern, drawn plain");
      materials_[name] = m;
      continue;
    }
    // Without a "color" member the value itself is the colour, as in "red": "#ff0000".
    const Json* colour = value.is_object() && value.contains("color") ? &value["color"] : &value;
    if (!ParseColor(*colour, m.color)) {
      engine::Log::Warning(origin + ": material \"" + name + "\": colour missing or unreadable, skipped");
      continue;
    }
    if (value.is_object() && value.contains("pattern")) {
      const Json& p = value["pattern"];
      if (!p.is_string() || !ParsePattern(p.get<std::string>(), m.pattern))
        engine::Log::Warning(origin + ": material \"" + name + "\": unknown pattern, drawn plain");
    }
    // The condition does the work too: ParseColor fills m.patternColor when it succeeds and leaves
    // the default white when it fails.
    if (value.is_object() && value.contains("patternColor") && !ParseColor(value["patternColor"], m.patternColor))
      engine::Log::Warning(origin + ": material \"" + name + "\": unreadable patternColor, white used");
    materials_[name] = m;
  }
}

Material MaterialTable::Get(std::string_view name) const {
  // std::less<> on the map lets find take the string_view without building a std::string.
  if (auto it = materials_.find(name); it != materials_.end()) return it->second;
  return Fallback(name);
}

Material MaterialTable::Fallback(std::string_view name) {
  // Soft, saturated colours that sit well on a sky-blue background.
  static constexpr std::array<engine::Color, 10> palette = {{{0.96f, 0.42f, 0.38f, 1},
                                                             {1.00f, 0.72f, 0.30f, 1},
                                                             {0.99f, 0.87f, 0.36f, 1},
                                                             {0.47f, 0.80f, 0.45f, 1},
                                                             {0.32f, 0.73f, 0.80f, 1},
                                                             {0.40f, 0.56f, 0.93f, 1},
                                                             {0.64f, 0.48f, 0.90f, 1},
                                                             {0.94f, 0.52f, 0.74f, 1},
                                                             {0.93f, 0.93f, 0.90f, 1},
                                                             {0.55f, 0.62f, 0.70f, 1}}};
  Material m;
  if (name.empty()) return m;     // the default material: light grey
  std::uint32_t h = 2166136261u;  // FNV-1a: stable across runs and machines
  // Unsigned overflow wraps, as the hash needs, and the cast to uint8_t gives equal results
  // whether char is signed or not.
  for (char c : name) h = (h ^ static_cast<std::uint8_t>(c)) * 16777619u;
  // "a" hashes to 3826002220, whose remainder by 10 is 0, so it gets the first colour. Adding or
  // reordering palette entries changes the colours of unlisted names.
  m.color = palette[h % palette.size()];
  return m;
}

std::vector<std::string> MaterialTable::Names() const {
  std::vector<std::string> names;
  for (const auto& entry : materials_) names.push_back(entry.first);
  return names;
}

}  // namespace frontend
