#pragma once
// Sprites are drawn by code at start rather than shipped as image files: the gold coin, balloons,
// round and star shapes, item icons in the item's own colours, and a rounded panel for buttons
// and anything else. Each is white or neutral where the game tints it with Image::color.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace frontend {

class CharacterLooks;

struct SpritePixels {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;  // top row first
  // Corner size in sprite pixels for nine-slice drawing (rounded panels); 0 stretches the whole.
  int border = 0;
};

class SpriteFactory {
 public:
  static constexpr int kSize = 128;
  // The shape is chosen from words in the name ("switch_on", "switch_off", "slot_orange",
  // "slot_unknown", "hand", "coin", "balloon" (red; "balloon_empty" pale), "gift", "cup", "lock", "key" (that name
  // alone), "skin" (a character portrait, from `looks` when given), "star", "circle", "ring", "item"/"ball"/"icon");
  // anything else is a rounded panel.
  static SpritePixels Make(std::string_view name, const CharacterLooks* looks = nullptr);
};

}  // namespace frontend
