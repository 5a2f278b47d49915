#include "core/ImageContainer.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace {

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  // std::equal with both ends: the web build's libc++ has no std::ranges::equal.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

// `wanted` is nothing when the caller's value has no name: it matches no entry.
const std::string& FindByName(const std::vector<std::string>& list, std::string_view listName,
                              std::optional<std::string_view> wanted) {
  if (list.empty()) throw std::out_of_range(fmt::format("ImageContainer: {} is empty", listName));
  if (wanted)
    for (const std::string& entry : list)
      if (EqualsIgnoringCase(entry, *wanted)) return entry;
  return list.front();
}

}  // namespace

const std::string& ImageContainer::RetrunMaterial(const VandrelCore::VirtualItem& /*VI*/,
                                                  MetaData::TypeItem type) const {
  // The material is chosen by the type argument alone; the item is part of the call's shape.
  return FindByName(skinList, "skinList", MetaData::ToName(type));
}

const std::string& ImageContainer::RetrunSkinSprite(std::string_view VIId) const {
  return FindByName(skinListSprite, "skinListSprite", VIId);
}

const std::string& ImageContainer::RetrunShieldSprite(std::string_view VIId) const {
  return FindByName(shieldListSprite, "shieldListSprite", VIId);
}

void ImageContainer::FillWithItemPictures(ImageContainer& container) {
  container.skinList.clear();
  container.skinListSprite.clear();
  container.shieldListSprite.clear();
  // Item ids are the type names, so one name serves as material, picture and id.
  for (auto value = static_cast<int32_t>(MetaData::TypeItem::skin1);
       value <= static_cast<int32_t>(MetaData::TypeItem::ball42); ++value) {
    const std::string name(*MetaData::ToName(static_cast<MetaData::TypeItem>(value)));
    if (value <= static_cast<int32_t>(MetaData::TypeItem::skin36)) {
      container.skinList.push_back(name);
      container.skinListSprite.push_back(name);
    } else {
      container.shieldListSprite.push_back(name);
    }
  }
  container.Gold = std::string(MetaData::Strings::Tags::GoldTag);
}
