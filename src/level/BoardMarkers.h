#pragma once
// Where a stage board keeps the points the level and the menu read: its first child holds the
// markers, one each tagged BallPostionPlayer, BallPostionAi, GoalPostion and Goal. The board
// loader checks that shape on the designer data; the level and the menu's preview read it on
// placed boards.

#include <array>
#include <span>
#include <string_view>

#include "core/MetaData.h"

namespace engine {
class GameObject;
class Transform;
}  // namespace engine

// Which child of a board holds the markers.
inline constexpr int kMarkersChild = 0;

// The tags a board's markers carry, one marker each.
inline constexpr std::array<std::string_view, 4> kMarkerTags = {
    MetaData::Strings::Tags::BallPostionPlayerTag, MetaData::Strings::Tags::BallPostionAiTag,
    MetaData::Strings::Tags::GoalPostionTag, MetaData::Strings::Tags::GoalTag};

// The markers of a placed board in the board's own order; none when the board has no children.
std::span<engine::Transform* const> ReadMarkers(const engine::GameObject& board);
