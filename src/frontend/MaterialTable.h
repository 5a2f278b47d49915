#pragma once
// Materials by name: a colour and an optional surface pattern (ball skins). The designer's
// table is assets/materials.json; a name it does not list still gets a stable, pleasant colour
// from a small palette, so a new board is never drawn in debug magenta.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "engine/Math.h"

namespace frontend {

enum class Pattern { None = 0, Stripes = 1, Dots = 2, Checker = 3, Band = 4 };
// A ball's two-tone panels, drawn over its pattern (see BallLooks.h).
enum class Panels { None = 0, Football = 1, Seams = 2, Tennis = 3, Halves = 4 };
// How the surface takes the light: satin is what every material without a look gets.
enum class Finish { Satin = 0, Glossy = 1, Matte = 2 };

struct Material {
  engine::Color color{0.85f, 0.85f, 0.85f, 1};
  Pattern pattern = Pattern::None;
  engine::Color patternColor{1, 1, 1, 1};
  Panels panels = Panels::None;
  engine::Color panelColor{1, 1, 1, 1};
  Finish finish = Finish::Satin;
  bool glow = false;  // the rarest balls shine in their own colour
};

// The designer's colour forms ("#rrggbb", "#rrggbbaa", [r, g, b(, a)] in 0..1 or 0..255,
// {"r", "g", "b"}) and pattern names; false for anything else, leaving `out` as it was.
bool ParseColor(const nlohmann::ordered_json& j, engine::Color& out);
bool ParsePattern(const std::string& name, Pattern& out);

// The text of a designer file that only the window reads; nothing when it is missing (an info
// line) or unreadable (a warning), each line ending with `otherwise`: what the window does instead.
std::optional<std::string> ReadWindowAsset(const std::filesystem::path& file, const std::string& otherwise);
// The JSON of such a file's text; nothing, and a warning that ends with `otherwise`, when it is
// not JSON.
std::optional<nlohmann::ordered_json> ParseWindowAsset(std::string_view text, const std::string& origin,
                                                       const std::string& otherwise);

class MaterialTable {
 public:
  // Reads `file` if it exists. A malformed file or entry is logged and skipped; the rest stands.
  void Load(const std::filesystem::path& file);
  // Parses the table from text; `origin` names it in log lines.
  void LoadText(std::string_view text, const std::string& origin);

  Material Get(std::string_view name) const;
  bool Has(std::string_view name) const { return materials_.find(name) != materials_.end(); }
  // The names of the materials given, in order.
  std::vector<std::string> Names() const;
  void Set(const std::string& name, const Material& material) { materials_[name] = material; }

  static Material Fallback(std::string_view name);

 private:
  std::map<std::string, Material, std::less<>> materials_;
};

}  // namespace frontend
