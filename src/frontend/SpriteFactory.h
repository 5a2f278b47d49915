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
  // A panel carries its soft shadow in the same texture, right of the face from this column
  // (so a shadow and its panel are one draw); 0 when there is none. The shadow's box lies
  // `shadowMargin` pixels inside its half (the blur), so its corners are `border + shadowMargin`.
  int shadowX = 0, shadowMargin = 0;
};

// The rounded panel's corner radius, and the blur of its shadow (0: no shadow), in sprite pixels.
struct PanelStyle {
  float radius = 30;
  float shadowBlur = 0;
};

class SpriteFactory {
 public:
  static constexpr int kSize = 128;
  // The shape is chosen from words in the name ("switch_on", "switch_off", "slot_orange",
  // "slot_unknown", "hand", "coin", "balloon" (red; "balloon_empty" pale), "gift", "cup", "lock",
  // "key" (that name alone), "skin" (a character portrait, from `looks` when given), "star", "circle",
  // "ring", "item"/"ball"/"icon",
  // and the white interface icons "glyph_settings", "glyph_sound", "glyph_music", "glyph_store",
  // "glyph_close"); anything else is a rounded panel in `panel`'s style.
  static SpritePixels Make(std::string_view name, const CharacterLooks* looks = nullptr, PanelStyle panel = {});
};

}  // namespace frontend
