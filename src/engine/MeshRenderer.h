#pragma once
// A mesh to draw at the object's transform: one of the built-in shapes or a named mesh, with a
// material by name (the frontend looks materials up in the designer's material table).

#include <optional>
#include <string>

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

enum class MeshKind { Box, Sphere, Cylinder, Capsule, Plane, Custom };

class MeshRenderer : public Component {
 public:
  MeshKind mesh = MeshKind::Box;
  std::string meshName;        // only for MeshKind::Custom
  std::string material;        // empty: the frontend's default material
  std::optional<Color> color;  // multiplies the material colour when set
  bool visible = true;
  bool castShadow = true;
};

}  // namespace engine
