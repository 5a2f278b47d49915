#pragma once
// Item pictures, found by name. The lists are set up with the scene; each entry is the name of
// a material or sprite the frontend draws (one sprite per item, named by its item id, and the
// gold picture).

#include <string>
#include <string_view>
#include <vector>

#include "core/MetaData.h"
#include "core/VandrelCore.h"
#include "engine/Component.h"

class ImageContainer : public engine::Component {
 public:
  std::vector<std::string> skinList;          // character materials, named after TypeItem names
  std::vector<std::string> skinListSprite;    // character pictures, named after item ids
  std::vector<std::string> shieldListSprite;  // ball pictures, named after item ids
  std::string Gold;                           // the gold picture

  // Each lookup returns the first entry whose name equals the wanted one ignoring case (ASCII),
  // else the list's first entry, so a picture missing from the scene still shows something.
  // An empty list throws std::out_of_range.
  const std::string& RetrunMaterial(const VandrelCore::VirtualItem& VI, MetaData::TypeItem type) const;
  const std::string& RetrunSkinSprite(std::string_view VIId) const;
  const std::string& RetrunShieldSprite(std::string_view VIId) const;

  // The scene's set-up: one material per character type, one picture per item id, and "Gold".
  static void FillWithItemPictures(ImageContainer& container);
};
