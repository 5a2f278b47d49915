/*
 * Checks that the marker child exists before returning a span, which owns none of the transforms.
 */
#include "level/BoardMarkers.h"

#include "engine/GameObject.h"

std::span<engine::Transform* const> ReadMarkers(const engine::GameObject& board) {
  const engine::Transform& transform = board.transform();
  if (transform.childCount() <= kMarkersChild) return {};
  return transform.GetChild(kMarkersChild)->children();
}
