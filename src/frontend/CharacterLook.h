#pragma once
// How each character item looks: its build, what it wears on its head, the colours of skin,
// hair, shirt, trousers and shoes, and the shirt's pattern. The designer's table is
// assets/characters.json, keyed by the item's material name ("skin1", ...); only the window
// reads it. A name the table does not list still gets a stable look made from the name.

#include <filesystem>
#include <map>
#include <string>
#include <vector>
#include <string_view>

#include "frontend/MaterialTable.h"

namespace frontend {

enum class BodyShape { Regular, Slim, Stocky, Tall, Round };
enum class Headwear { None, Short, Spiky, Long, Bun, Mohawk, Cap, Beanie, TopHat, Crown };

struct CharacterLook {
  BodyShape body = BodyShape::Regular;
  Headwear headwear = Headwear::Short;
  engine::Color skin{1.0f, 0.84f, 0.68f, 1};
  engine::Color hair{0.3f, 0.2f, 0.12f, 1};
  engine::Color shirt{0.75f, 0.75f, 0.75f, 1};
  engine::Color trousers{0.2f, 0.25f, 0.4f, 1};
  engine::Color shoes{0.15f, 0.15f, 0.18f, 1};
  Pattern pattern = Pattern::None;
  engine::Color patternColor{1, 1, 1, 1};
};

class CharacterLooks {
 public:
  // Reads `file` if it exists. A malformed file or entry is logged and skipped; the rest stands.
  void Load(const std::filesystem::path& file);
  void LoadText(std::string_view text, const std::string& origin);

  CharacterLook Get(std::string_view name) const;
  bool Has(std::string_view name) const { return looks_.find(name) != looks_.end(); }
  // The names of the characters given a look, in order.
  std::vector<std::string> Names() const;
  static CharacterLook Fallback(std::string_view name);

 private:
  std::map<std::string, CharacterLook, std::less<>> looks_;
};

}  // namespace frontend
