#pragma once
// The one look of every panel and button: corner radius, the soft drop shadow, how a button
// gives under the finger, the caption font, how long screens take to come in, how long the gold
// counter runs, and which widgets carry an icon. The designer's table is assets/ui-theme.json;
// only the window reads it. A missing file keeps these defaults; a bad entry is logged by name
// and keeps its default, the rest of the file still counts.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Math.h"

namespace frontend {

enum class Icon { Settings, Sound, Music, Store, Close };
// Replace: the icon alone, the caption hidden. Beside: the icon before the caption.
enum class IconPlace { Replace, Beside };

struct IconRule {
  std::string object;  // the widget's name, or the name of the button whose caption it is
  Icon icon = Icon::Settings;
  IconPlace place = IconPlace::Beside;
  std::string caption;  // when set, only while the caption reads this (two buttons share a name)
};

struct UiTheme {
  float cornerRadius = 30;  // in sprite pixels of the 128-pixel panel
  // The drop shadow under opaque panels and buttons, in reference units (the 1080-wide layout).
  float shadowOffset = 8;
  float shadowSoftness = 12;
  engine::Color shadowColor{0.02f, 0.03f, 0.1f, 0.38f};
  // A button the pointer is down on shrinks and darkens at once, then eases back when let go.
  float pressScale = 0.95f;
  float pressDarken = 0.8f;
  float pressEaseSeconds = 0.15f;
  // Captions of buttons: a size relative to the game's, bold, and a colour for the plain black ones.
  float captionScale = 1.05f;
  bool captionBold = true;
  engine::Color captionColor{0.12f, 0.14f, 0.24f, 1};
  // A panel that appears fades in and its contents rise by `slideDistance`; a new scene fades
  // in from `fadeColor`.
  float transitionSeconds = 0.2f;
  float slideDistance = 48;
  engine::Color fadeColor{0.02f, 0.03f, 0.08f, 1};
  // Labels (by name) whose figure counts up when it grows.
  float countUpSeconds = 0.6f;
  std::vector<std::string> countUpLabels{"MoneyText", "GoldText"};
  std::vector<IconRule> icons;

  // Reads `file` if it exists (logged when it does not or cannot be read).
  static UiTheme Load(const std::filesystem::path& file);
  // Parses the theme from text over the defaults; `origin` names it in log lines.
  static UiTheme FromText(std::string_view text, const std::string& origin);

  // The rule for a label named `object` inside (or being) the widget named `owner`, reading
  // `caption`; null when none applies.
  const IconRule* IconFor(std::string_view object, std::string_view owner, std::string_view caption) const;
  bool CountsUp(std::string_view object) const;
};

// The sprite SpriteFactory draws for an icon ("glyph_settings", ...).
const char* IconSprite(Icon icon);

}  // namespace frontend
