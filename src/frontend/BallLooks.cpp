/*
 * Lays optional panel, finish and rarity settings from a JSON object over materials that the table
 * already holds. The file's text is read first, then parsed, and each entry is applied to a copy
 * of its named material, which goes back into the table only if every field was understood. A bad
 * entry therefore costs one log warning and leaves its material as it was, while the remaining
 * entries still load.
 */
#include "frontend/BallLooks.h"

#include <array>
#include <optional>
#include <utility>

#include <nlohmann/json.hpp>

#include "system/Log.h"

namespace frontend {
namespace {

using Json = nlohmann::ordered_json;

template <class T, std::size_t N>
std::optional<T> Named(const Json& j, const std::array<std::pair<const char*, T>, N>& names) {
  // Checked first because get<std::string>() throws on a number, object or other non-string value.
  if (!j.is_string()) return std::nullopt;
  for (const auto& [name, value] : names)
    if (j.get<std::string>() == name) return value;
  return std::nullopt;
}

constexpr std::array<std::pair<const char*, Panels>, 5> kPanels = {{{"none", Panels::None},
                                                                    {"football", Panels::Football},
                                                                    {"seams", Panels::Seams},
                                                                    {"tennis", Panels::Tennis},
                                                                    {"halves", Panels::Halves}}};
constexpr std::array<std::pair<const char*, Finish>, 3> kFinishes = {
    {{"satin", Finish::Satin}, {"glossy", Finish::Glossy}, {"matte", Finish::Matte}}};
constexpr std::array<std::pair<const char*, bool>, 2> kRarities = {{{"common", false}, {"rare", true}}};

// The entry's look over `m`, or the reason it cannot be read.
std::optional<std::string> ApplyEntry(const Json& entry, Material& m) {
  // An empty object passes: fields an entry leaves out keep the values the material came with.
  if (!entry.is_object()) return "expected an object of panels, panelColor, finish and rarity";
  for (const auto& [field, value] : entry.items()) {
    if (field == "panels") {
      const auto p = Named(value, kPanels);
      if (!p) return "panels: none, football, seams, tennis or halves";
      m.panels = *p;
    } else if (field == "panelColor") {
      if (!ParseColor(value, m.panelColor)) return "panelColor: unreadable colour";
    } else if (field == "finish") {
      const auto f = Named(value, kFinishes);
      if (!f) return "finish: satin, glossy or matte";
      m.finish = *f;
    } else if (field == "rarity") {
      const auto r = Named(value, kRarities);
      // Tests whether the word was known, not the flag it stands for: "common" yields an optional
      // holding false, which passes here and turns glow off.
      if (!r) return "rarity: common or rare";
      m.glow = *r;
    } else {
      return "unknown field \"" + field + "\"";
    }
  }
  return std::nullopt;
}

}  // namespace

void LoadBallLooks(const std::filesystem::path& file, MaterialTable& table) {
  if (const auto text = ReadWindowAsset(file, "balls are drawn in their colour and pattern"))
    LoadBallLooksText(*text, file.string(), table);
}

void LoadBallLooksText(std::string_view text, const std::string& origin, MaterialTable& table) {
  const std::optional<Json> parsed = ParseWindowAsset(text, origin, "balls are drawn in their colour and pattern");
  if (!parsed) return;
  const Json& root = *parsed;
  // An array would otherwise be walked with its indices "0", "1" as material names.
  if (!root.is_object()) {
    engine::Log::Warning(origin + ": expected an object of ball looks by material name; none applied");
    return;
  }
  for (const auto& [name, entry] : root.items()) {
    if (!table.Has(name)) {
      engine::Log::Warning(origin + ": \"" + name + "\": no such material in materials.json, skipped");
      continue;
    }
    Material m = table.Get(name);
    // A returned string means failure, and fields before the bad one may already have changed m,
    // so m must be dropped here.
    if (const auto error = ApplyEntry(entry, m)) {
      engine::Log::Warning(origin + ": \"" + name + "\": " + *error + "; drawn in its colour and pattern");
      continue;
    }
    table.Set(name, m);
  }
}

}  // namespace frontend
