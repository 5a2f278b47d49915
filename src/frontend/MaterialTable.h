#pragma once
// Materials by name: a colour and an optional surface pattern (ball skins). The designer's
// table is assets/materials.json; a name it does not list still gets a stable, pleasant colour
// from a small palette, so a new board is never drawn in debug magenta.

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "engine/Math.h"

namespace frontend {

enum class Pattern { None = 0, Stripes = 1, Dots = 2, Checker = 3, Band = 4 };

struct Material {
  engine::Color color{0.85f, 0.85f, 0.85f, 1};
  Pattern pattern = Pattern::None;
  engine::Color patternColor{1, 1, 1, 1};
};

class MaterialTable {
 public:
  // Reads `file` if it exists. A malformed file or entry is logged and skipped; the rest stands.
  void Load(const std::filesystem::path& file);
  // Parses the table from text; `origin` names it in log lines.
  void LoadText(std::string_view text, const std::string& origin);

  Material Get(std::string_view name) const;
  bool Has(std::string_view name) const { return materials_.find(name) != materials_.end(); }

  static Material Fallback(std::string_view name);

 private:
  std::map<std::string, Material, std::less<>> materials_;
};

}  // namespace frontend
