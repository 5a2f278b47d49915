#pragma once
// Procedural meshes in the engine's own units: box 1x1x1, sphere of diameter 1, cylinder and
// capsule 2 tall with radius 0.5, plane 10x10 on the ground, all centred on the origin (the
// plane at y = 0). Colliders use the same sizes, so what is drawn is what the ball hits.

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/MeshRenderer.h"

namespace frontend {

struct MeshGeometry {
  std::vector<float> vertices;  // position xyz, normal xyz
  std::vector<std::uint32_t> indices;

  std::uint32_t AddVertex(float px, float py, float pz, float nx, float ny, float nz);
  // Orders the corners so that the face turns the way its vertex normals point; every shape
  // then culls the same way whatever order its builder produced.
  void AddTriangle(std::uint32_t a, std::uint32_t b, std::uint32_t c);
  std::size_t vertexCount() const { return vertices.size() / 6; }

  static MeshGeometry Box();
  static MeshGeometry Sphere(int slices = 28, int stacks = 18);
  static MeshGeometry Cylinder(int slices = 28);
  static MeshGeometry Capsule(int slices = 24, int stacks = 16);
  static MeshGeometry Plane();
  static MeshGeometry Cone(int slices = 28);
  static MeshGeometry Torus(int rings = 32, int sides = 12);
  static MeshGeometry Wedge();

  // The built-in shape for a kind, or a named one for MeshKind::Custom ("cone", "torus",
  // "wedge", and the low-poly "bead", "limb" and "spike"); empty geometry for a name nobody builds.
  static MeshGeometry For(engine::MeshKind kind, std::string_view customName);
};

}  // namespace frontend
