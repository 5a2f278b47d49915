#pragma once
// The balls' looks beyond their colour: two-tone panels, the finish (glossy, satin or matte) and
// the rarity, from assets/ball_looks.json. Only the window reads that file; the game knows a ball
// by its material name and colour alone. An entry is keyed by a material the table already has:
//   "ball1": {"panels": "football", "panelColor": "#1E1E1E", "finish": "glossy", "rarity": "rare"}
// Every field may be left out. A "rare" ball glows. A bad entry is logged by name and leaves
// that ball as materials.json draws it; the other entries still load.

#include <filesystem>
#include <string>
#include <string_view>

#include "frontend/MaterialTable.h"

namespace frontend {

void LoadBallLooks(const std::filesystem::path& file, MaterialTable& table);
void LoadBallLooksText(std::string_view text, const std::string& origin, MaterialTable& table);

}  // namespace frontend
