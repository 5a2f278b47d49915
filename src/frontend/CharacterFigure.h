#pragma once
// A character's body as rigid parts: legs, shoes, torso with the shirt's pattern, arms with hands,
// a head with eyes and a mouth that follows the rig's expression, and the item's hair or hat.
// Built in the character's own frame (feet at the origin, facing +z, about 2 units tall) from
// the shapes MeshGeometry makes, so the renderer draws it like any other mesh.

#include <vector>

#include <glm/glm.hpp>

#include "frontend/CharacterLook.h"
#include "frontend/CharacterPose.h"
#include "engine/MeshRenderer.h"

namespace frontend {

struct FigurePart {
  engine::MeshKind kind;
  const char* customName;  // for MeshKind::Custom
  glm::mat4 local;
  Material material;
};

// Where the parts sit when the character stands still, for tests and the portrait.
struct FigureLayout {
  static constexpr float kHeadY = 1.76f;
  static constexpr float kHeadRadius = 0.26f;
  static constexpr float kTop = 2.0f;  // above the tallest hair
};

// Replaces `out` with the parts of `look` in `rig` (reuses its storage).
void BuildFigure(const CharacterLook& look, const Rig& rig, std::vector<FigurePart>& out);

}  // namespace frontend
