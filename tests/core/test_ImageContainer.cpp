/*
 * Checks how picture and material names are looked up in the lists of an ImageContainer. A lookup
 * returns the list's own spelling of the matching name, or the first entry when nothing matches,
 * so a missing picture does not show up as an error. For that reason the last test compares each
 * result for the shipped catalog with the item's id. The lists must be filled before any lookup,
 * because an empty one has no first entry to fall back on.
 */
#include "core/ImageContainer.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using TypeItem = MetaData::TypeItem;

// One lookup: the list to search, the name asked for and the entry that must come back.
struct Lookup {
  std::vector<std::string> list;
  std::string wanted;
  std::string expected;
};

// All three lists follow one rule; each case runs through both picture lists.
TEST(ImageContainer, PicturesAreFoundByNameIgnoringCaseElseTheFirst) {
  const Lookup cases[] = {
      {{"skin1", "skin2", "skin3"}, "SKIN3", "skin3"},
      {{"skin1", "Skin3"}, "sKiN3", "Skin3"},
      {{"skin30", "skin3"}, "skin3", "skin3"},  // a longer name is no match
      {{"skin3x", "skin3"}, "SKIN3", "skin3"},
      {{"ball1", "BALL2", "ball2"}, "ball2", "BALL2"},  // the first match in list order
      {{"ball1", "ball2"}, "ball9", "ball1"},
      {{"ball1", "ball2"}, "", "ball1"},
      {{"ball1", "ball2"}, "ball", "ball1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.wanted);
    ImageContainer pictures;
    pictures.skinListSprite = c.list;
    pictures.shieldListSprite = c.list;
    EXPECT_EQ(pictures.RetrunSkinSprite(c.wanted), c.expected);
    EXPECT_EQ(pictures.RetrunShieldSprite(c.wanted), c.expected);
  }
}

TEST(ImageContainer, EachLookupReadsItsOwnList) {
  ImageContainer pictures;
  pictures.skinList = {"mat_default", "skin4"};
  pictures.skinListSprite = {"skin1", "ball2"};
  pictures.shieldListSprite = {"ball1", "skin4"};
  // "ball2" stands only in the skin pictures, so the shield lookup must miss it and give its own
  // first entry, "ball1".
  EXPECT_EQ(pictures.RetrunSkinSprite("ball2"), "ball2");
  EXPECT_EQ(pictures.RetrunShieldSprite("ball2"), "ball1");
  EXPECT_EQ(pictures.RetrunShieldSprite("SKIN4"), "skin4");

  // The material follows the type argument, not the item's id.
  VandrelCore::VirtualItem item;
  item.ItemID = "skin1";
  EXPECT_EQ(pictures.RetrunMaterial(item, TypeItem::skin4), "skin4");
  EXPECT_EQ(pictures.RetrunMaterial(item, TypeItem::skin2), "mat_default");
  // Number 1 names no item, so there is nothing to search for and the first material is used.
  EXPECT_EQ(pictures.RetrunMaterial(item, static_cast<TypeItem>(1)), "mat_default");
}

TEST(ImageContainer, AnEmptyListRaises) {
  ImageContainer pictures;
  EXPECT_THROW((void)pictures.RetrunSkinSprite("skin1"), std::out_of_range);
  EXPECT_THROW((void)pictures.RetrunShieldSprite("ball1"), std::out_of_range);
  EXPECT_THROW((void)pictures.RetrunMaterial(VandrelCore::VirtualItem{}, TypeItem::skin1), std::out_of_range);
}

// Every item of the shipped catalog has its own picture, so no screen falls back to the first.
TEST(ImageContainer, TheSceneSetUpHasAPicturePerCatalogItem) {
  ImageContainer pictures;
  ImageContainer::FillWithItemPictures(pictures);
  EXPECT_EQ(pictures.Gold, "Gold");
  // One material for each character, skin1 to skin36.
  EXPECT_EQ(pictures.skinList.size(), 36u);
  const auto catalog = VandrelCore::ReadIAP();
  ASSERT_TRUE(catalog.has_value());
  for (const auto& item : catalog->VI) {
    SCOPED_TRACE(item.ItemID);
    // Characters need both a picture and a material; everything else is looked up among the shield
    // pictures.
    if (item.Item == MetaData::VirtualItem::Skin) {
      EXPECT_EQ(pictures.RetrunSkinSprite(item.ItemID), item.ItemID);
      EXPECT_EQ(pictures.RetrunMaterial(item, item.Type), item.ItemID);
    } else {
      EXPECT_EQ(pictures.RetrunShieldSprite(item.ItemID), item.ItemID);
    }
  }
}

}  // namespace
