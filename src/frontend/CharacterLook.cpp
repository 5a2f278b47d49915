/*
 * Gives every character name a complete look, either loaded from JSON or made from the name.
 * LoadText starts each entry from Fallback and lays the readable fields over it, then stores the
 * result in looks_. Get returns the stored look and otherwise calls Fallback itself, so it has an
 * answer before any load and after a failed one.
 */
#include "frontend/CharacterLook.h"

#include <array>
#include <cstdint>
#include <utility>

#include <nlohmann/json.hpp>

#include "system/Log.h"

namespace frontend {
namespace {

using Json = nlohmann::ordered_json;

// Matches the exact spelling, case included. When the value is not a string or is not listed,
// `out` keeps what it held, which is how a bad field falls back to the look made from the name.
template <typename E, std::size_t N>
bool ParseName(const Json& j, const std::array<std::pair<const char*, E>, N>& names, E& out) {
  if (!j.is_string()) return false;
  for (const auto& [n, e] : names)
    if (j.get<std::string>() == n) {
      out = e;
      return true;
    }
  return false;
}

constexpr std::array<std::pair<const char*, BodyShape>, 5> kBodies = {{{"regular", BodyShape::Regular},
                                                                       {"slim", BodyShape::Slim},
                                                                       {"stocky", BodyShape::Stocky},
                                                                       {"tall", BodyShape::Tall},
                                                                       {"round", BodyShape::Round}}};
// The order of this table and of kBodies is part of the result: Fallback picks by index, so
// inserting or reordering rows changes the looks of names that rely on it.
constexpr std::array<std::pair<const char*, Headwear>, 10> kHeadwear = {{{"none", Headwear::None},
                                                                         {"short", Headwear::Short},
                                                                         {"spiky", Headwear::Spiky},
                                                                         {"long", Headwear::Long},
                                                                         {"bun", Headwear::Bun},
                                                                         {"mohawk", Headwear::Mohawk},
                                                                         {"cap", Headwear::Cap},
                                                                         {"beanie", Headwear::Beanie},
                                                                         {"tophat", Headwear::TopHat},
                                                                         {"crown", Headwear::Crown}}};

std::uint32_t Hash(std::string_view s) {
  std::uint32_t h = 2166136261u;  // FNV-1a: the same look on every run and machine
  // The cast makes bytes above 127 hash alike whether plain char is signed or not. The
  // multiplication is meant to wrap at 32 bits.
  for (char c : s) h = (h ^ static_cast<std::uint8_t>(c)) * 16777619u;
  return h;
}

}  // namespace

void CharacterLooks::Load(const std::filesystem::path& file) {
  if (const auto text = ReadWindowAsset(file, "characters get looks made from their names"))
    LoadText(*text, file.string());
}

// Adds to the looks already held: a name loaded again is replaced, and names absent from this text
// keep their entries. Text that does not parse, or is not an object, changes nothing.
void CharacterLooks::LoadText(std::string_view text, const std::string& origin) {
  const std::optional<Json> parsed = ParseWindowAsset(text, origin, "characters get looks made from their names");
  if (!parsed) return;
  const Json& root = *parsed;
  if (!root.is_object()) {
    engine::Log::Warning(origin + ": expected an object of looks by name; characters get looks made from their names");
    return;
  }
  for (const auto& item : root.items()) {
    // Named, not a structured binding: the lambdas below capture them, which clang 14 (the web
    // build's) does not allow for bindings.
    const std::string& name = item.key();
    const Json& v = item.value();
    if (!v.is_object()) {
      engine::Log::Warning(origin + ": character \"" + name + "\": expected an object, skipped");
      continue;
    }
    // Start from the name's own look, so an entry that sets only a few fields is still whole.
    CharacterLook look = Fallback(name);
    // A missing key is silent, while a present but unreadable one costs a warning and only that
    // field. With "body": "tall" and "headwear": "wig", the body becomes tall and the headwear
    // stays as the name's hash chose it.
    auto field = [&](const char* key, auto parse) {
      if (v.contains(key) && !parse(v[key]))
        engine::Log::Warning(origin + ": character \"" + name + "\": unreadable \"" + key + "\", kept the default");
    };
    field("body", [&](const Json& j) { return ParseName(j, kBodies, look.body); });
    field("headwear", [&](const Json& j) { return ParseName(j, kHeadwear, look.headwear); });
    field("skin", [&](const Json& j) { return ParseColor(j, look.skin); });
    field("hair", [&](const Json& j) { return ParseColor(j, look.hair); });
    field("shirt", [&](const Json& j) { return ParseColor(j, look.shirt); });
    field("trousers", [&](const Json& j) { return ParseColor(j, look.trousers); });
    field("shoes", [&](const Json& j) { return ParseColor(j, look.shoes); });
    // The string check must come first, because get<std::string>() throws on any other JSON type.
    field("pattern", [&](const Json& j) { return j.is_string() && ParsePattern(j.get<std::string>(), look.pattern); });
    field("patternColor", [&](const Json& j) { return ParseColor(j, look.patternColor); });
    looks_[name] = look;
  }
}

CharacterLook CharacterLooks::Get(std::string_view name) const {
  // The map's std::less<> comparator allows this search by string_view without building a
  // std::string.
  if (auto it = looks_.find(name); it != looks_.end()) return it->second;
  return Fallback(name);
}

// Depends on nothing but the name. Trousers, shoes and pattern keep the defaults of CharacterLook.
CharacterLook CharacterLooks::Fallback(std::string_view name) {
  static constexpr std::array<engine::Color, 4> skins = {
      {{1.0f, 0.84f, 0.68f, 1}, {0.87f, 0.67f, 0.5f, 1}, {0.66f, 0.46f, 0.32f, 1}, {0.45f, 0.3f, 0.2f, 1}}};
  static constexpr std::array<engine::Color, 4> hair = {
      {{0.2f, 0.13f, 0.08f, 1}, {0.9f, 0.75f, 0.4f, 1}, {0.6f, 0.25f, 0.1f, 1}, {0.1f, 0.1f, 0.12f, 1}}};
  CharacterLook look;
  const std::uint32_t h = Hash(name);
  look.shirt = MaterialTable::Fallback(name).color;
  // Returning here also keeps the default skin, hair, headwear and build, so the empty name is not
  // given a hashed look.
  if (name.empty()) return look;  // the default character: plain grey
  // Each choice divides the hash further, so they do not all follow the same low bits. A hash of
  // 1000 gives skin 1000 % 4 = 0, hair 250 % 4 = 2, headwear 62 % 10 = 2 (spiky) and body 3 % 5 =
  // 3 (tall).
  look.skin = skins[h % skins.size()];
  look.hair = hair[(h / 4) % hair.size()];
  look.headwear = kHeadwear[(h / 16) % kHeadwear.size()].second;
  look.body = kBodies[(h / 256) % kBodies.size()].second;
  return look;
}

// Sorted by name, since the map is. Looks made on the fly by Get are not stored and so do not
// appear.
std::vector<std::string> CharacterLooks::Names() const {
  std::vector<std::string> names;
  for (const auto& entry : looks_) names.push_back(entry.first);
  return names;
}

}  // namespace frontend
