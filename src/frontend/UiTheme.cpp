/*
 * Turns a JSON text into a UiTheme and answers lookups on the result. Load deals with the file and
 * hands its text to FromText, which starts from the struct's defaults and overwrites them one
 * member at a time through a Section for each named object. A value that is refused costs only
 * itself: it is logged and reading goes on. IconFor and CountsUp then search the lists of the
 * filled theme without changing it.
 */
#include "frontend/UiTheme.h"

#include <algorithm>
#include <array>
#include <utility>

#include <nlohmann/json.hpp>

#include "frontend/MaterialTable.h"
#include "system/Log.h"
#include "system/Resources.h"

namespace frontend {
namespace {

using Json = nlohmann::ordered_json;

// The spellings accepted for "icon". A new one needs an entry here, a larger array size, a case in
// IconSprite and a mention in the warning of ReadIcons.
constexpr std::array<std::pair<const char*, Icon>, 5> kIcons = {{{"settings", Icon::Settings},
                                                                 {"sound", Icon::Sound},
                                                                 {"music", Icon::Music},
                                                                 {"store", Icon::Store},
                                                                 {"close", Icon::Close}}};

// Reads the members of one section of the theme, logging each one that is there but unusable.
class Section {
 public:
  // Keeps a pointer into `root`, so `root` must outlive the section. An absent section is not
  // logged; j_ stays null and later reads do nothing.
  Section(const Json& root, const char* name, std::string origin) : origin_(std::move(origin)), name_(name) {
    if (!root.contains(name)) return;
    if (root[name].is_object()) {
      j_ = &root[name];
      return;
    }
    engine::Log::Warning(origin_ + ": \"" + name_ + "\": expected an object, kept the defaults");
  }
  // A number in [lo, hi].
  void Number(const char* key, float& out, float lo, float hi) const {
    Read(key, [&](const Json& v) {
      if (!v.is_number()) return false;
      const double d = v.get<double>();
      // Both ends are allowed, and `out` is written only after the check. A cornerRadius of 75
      // fails 0 to 60, so Read logs it and the 30 stays.
      if (!(d >= lo && d <= hi)) return false;
      out = static_cast<float>(d);
      return true;
    });
  }
  void Colour(const char* key, engine::Color& out) const {
    Read(key, [&](const Json& v) { return ParseColor(v, out); });
  }
  void Flag(const char* key, bool& out) const {
    Read(key, [&](const Json& v) {
      if (!v.is_boolean()) return false;
      out = v.get<bool>();
      return true;
    });
  }
  const Json* Get(const char* key) const { return j_ && j_->contains(key) ? &(*j_)[key] : nullptr; }
  void Bad(const std::string& what) const {
    engine::Log::Warning(origin_ + ": \"" + name_ + "\": " + what + ", kept the default");
  }

 private:
  // An absent key is silent, since leaving it out is how a theme asks for the default. `parse`
  // returns false to have the value reported.
  template <typename Parse>
  void Read(const char* key, Parse parse) const {
    if (const Json* v = Get(key); v && !parse(*v)) Bad("unreadable \"" + std::string(key) + "\"");
  }
  const Json* j_ = nullptr;
  std::string origin_, name_;
};

// Keeps the list's order, which decides between rules in IconFor. The number in a warning counts
// from 0 and includes skipped entries.
std::vector<IconRule> ReadIcons(const Json& list, const std::string& origin) {
  std::vector<IconRule> rules;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const Json& e = list[i];
    const std::string at = origin + ": icon " + std::to_string(i) + ": ";
    // The contains tests must come first: [] on a const object requires the key to exist.
    if (!e.is_object() || !e.contains("object") || !e["object"].is_string() || !e.contains("icon")) {
      engine::Log::Warning(at + "needs an \"object\" name and an \"icon\", skipped");
      continue;
    }
    IconRule rule;
    rule.object = e["object"].get<std::string>();
    // An "icon" that is not a string matches no entry and ends in the same warning as an unknown
    // name.
    const auto icon = std::find_if(kIcons.begin(), kIcons.end(), [&](const auto& p) {
      return e["icon"].is_string() && e["icon"].get<std::string>() == p.first;
    });
    if (icon == kIcons.end()) {
      engine::Log::Warning(at + "unknown \"icon\" (settings, sound, music, store or close), skipped");
      continue;
    }
    rule.icon = icon->second;
    if (e.contains("place")) {
      const Json& p = e["place"];
      // A value that is not a string equals neither word, so it is logged and the rule stays
      // Beside.
      if (p == "replace")
        rule.place = IconPlace::Replace;
      else if (p != "beside")
        engine::Log::Warning(at + "\"place\" is \"beside\" or \"replace\", kept beside");
    }
    if (e.contains("caption")) {
      if (e["caption"].is_string())
        rule.caption = e["caption"].get<std::string>();
      else
        engine::Log::Warning(at + "\"caption\" is not a text, ignored");
    }
    rules.push_back(std::move(rule));
  }
  return rules;
}

}  // namespace

UiTheme UiTheme::Load(const std::filesystem::path& file) {
  std::error_code ec;
  // With `ec` a failing check does not throw; it returns false and is treated as a missing file.
  if (!std::filesystem::exists(file, ec)) {
    engine::Log::Info("frontend: no " + file.string() + ", the interface keeps its built-in look");
    return {};
  }
  const auto text = engine::Resources::ReadFile(file);
  if (!text) {
    engine::Log::Warning("frontend: cannot read " + file.string() + ", the interface keeps its built-in look");
    return {};
  }
  return FromText(*text, file.string());
}

UiTheme UiTheme::FromText(std::string_view text, const std::string& origin) {
  UiTheme t;
  Json root;
  try {
    root = engine::Resources::ParseJson(text, origin);
  } catch (const std::exception& e) {
    engine::Log::Warning(std::string("frontend: ") + e.what() + "; the interface keeps its built-in look");
    return t;
  }
  if (!root.is_object()) {
    engine::Log::Warning(origin + ": expected an object of theme sections; the interface keeps its built-in look");
    return t;
  }
  const Section panel(root, "panel", origin);
  panel.Number("cornerRadius", t.cornerRadius, 0, 60);
  const Section shadow(root, "shadow", origin);
  shadow.Number("offset", t.shadowOffset, 0, 100);
  shadow.Number("softness", t.shadowSoftness, 0, 30);
  shadow.Colour("color", t.shadowColor);
  const Section press(root, "press", origin);
  press.Number("scale", t.pressScale, 0.5f, 1);
  press.Number("darken", t.pressDarken, 0, 1);
  press.Number("easeSeconds", t.pressEaseSeconds, 0, 2);
  const Section caption(root, "caption", origin);
  caption.Number("scale", t.captionScale, 0.5f, 2);
  caption.Flag("bold", t.captionBold);
  caption.Colour("color", t.captionColor);
  const Section transition(root, "transition", origin);
  transition.Number("seconds", t.transitionSeconds, 0, 2);
  transition.Number("slide", t.slideDistance, 0, 400);
  transition.Colour("fadeColor", t.fadeColor);
  const Section count(root, "countUp", origin);
  count.Number("seconds", t.countUpSeconds, 0, 5);
  // The list replaces the default names instead of adding to them: ["GoldText"] stops MoneyText
  // from counting, and [] stops all counting. One entry that is not a string rejects the whole
  // list.
  if (const Json* labels = count.Get("labels")) {
    if (labels->is_array() && std::all_of(labels->begin(), labels->end(), [](const Json& l) { return l.is_string(); }))
      t.countUpLabels = labels->get<std::vector<std::string>>();
    else
      count.Bad("\"labels\" is not a list of names");
  }
  // A list at the top level, not an object, so it bypasses Section.
  if (root.contains("icons")) {
    if (root["icons"].is_array())
      t.icons = ReadIcons(root["icons"], origin);
    else
      engine::Log::Warning(origin + ": \"icons\": expected a list, no icons");
  }
  return t;
}

// The first match wins, so a rule with a caption must stand before one for the same object
// without. The pointer refers into `icons` and is good only while that vector is unchanged.
const IconRule* UiTheme::IconFor(std::string_view object, std::string_view owner, std::string_view caption) const {
  for (const IconRule& r : icons)
    if ((r.object == object || r.object == owner) && (r.caption.empty() || r.caption == caption)) return &r;
  return nullptr;
}

const char* IconSprite(Icon icon) {
  // Close leaves the switch for the final return, so a value outside the enum also gets a sprite
  // name.
  switch (icon) {
    case Icon::Settings:
      return "glyph_settings";
    case Icon::Sound:
      return "glyph_sound";
    case Icon::Music:
      return "glyph_music";
    case Icon::Store:
      return "glyph_store";
    case Icon::Close:
      break;
  }
  return "glyph_close";
}

bool UiTheme::CountsUp(std::string_view object) const {
  return std::find(countUpLabels.begin(), countUpLabels.end(), object) != countUpLabels.end();
}

}  // namespace frontend
