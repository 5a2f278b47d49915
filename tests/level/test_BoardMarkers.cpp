// Where a placed board keeps its markers: the level and the menu's preview both read them here.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "level/BoardMarkers.h"
#include "engine/World.h"

namespace {

std::vector<std::string> NamesOf(std::span<engine::Transform* const> markers) {
  std::vector<std::string> names;
  for (const engine::Transform* marker : markers) names.push_back(marker->gameObject().name());
  return names;
}

TEST(BoardMarkers, AreTheChildrenOfTheFirstChildInTheBoardsOrder) {
  engine::World world;
  engine::GameObject* board = world.CreateObject("Board");
  engine::GameObject* markers = world.CreateObject("Markers", &board->transform());
  for (const char* name : {"AiStart", "PlayerStart", "Goal"}) world.CreateObject(name, &markers->transform());
  // A later child of the board is not read, even when it carries marker-like children.
  engine::GameObject* props = world.CreateObject("Props", &board->transform());
  world.CreateObject("Reward1", &props->transform());
  // Nor is a marker's own child (the goal's effects).
  world.CreateObject("GoalEffectLeft", markers->transform().GetChild(2));

  EXPECT_EQ(NamesOf(ReadMarkers(*board)), (std::vector<std::string>{"AiStart", "PlayerStart", "Goal"}));
}

TEST(BoardMarkers, ABoardWithoutChildrenOrWithAnEmptyFirstChildHasNone) {
  engine::World world;
  engine::GameObject* bare = world.CreateObject("Bare");
  EXPECT_TRUE(ReadMarkers(*bare).empty());

  engine::GameObject* board = world.CreateObject("Board");
  world.CreateObject("Markers", &board->transform());
  engine::GameObject* second = world.CreateObject("Second", &board->transform());
  world.CreateObject("NotAMarker", &second->transform());
  EXPECT_TRUE(ReadMarkers(*board).empty());
}

}  // namespace
