/*
 * Builds the engine's mesh shapes as interleaved positions and normals plus triangle indices. For
 * picks a builder by kind or custom name; round shapes go through Revolve, with Disc for flat
 * ends, and flat faces mostly through Quad. These all end in AddVertex and AddTriangle.
 * AddTriangle reads back the stored vertices to settle the winding, so a triangle's vertices must
 * be added first, with outward normals, while the order of its corners does not matter.
 */
#include "frontend/MeshGeometry.h"

#include <cmath>
#include <functional>

#include "engine/Math.h"

namespace frontend {
namespace {

constexpr float kPi = engine::math::kPi;

// A surface of revolution around y: `profile(t)` gives (radius, y, normal radial, normal y) for t
// in 0..1, from bottom to top.
struct ProfilePoint {
  float radius, y, nr, ny;
};
void Revolve(MeshGeometry& g, int slices, int steps, const std::function<ProfilePoint(float)>& profile) {
  // Indices count from the vertices already present, so a shape can be put together from several
  // calls on one mesh.
  const auto base = static_cast<std::uint32_t>(g.vertexCount());
  for (int i = 0; i <= steps; ++i) {
    const ProfilePoint p = profile(static_cast<float>(i) / static_cast<float>(steps));
    // Runs to slices inclusive: the last column repeats the first at a full turn, so the triangles
    // below can use a + 1 without wrapping round.
    for (int s = 0; s <= slices; ++s) {
      const float a = 2 * kPi * static_cast<float>(s) / static_cast<float>(slices);
      const float c = std::cos(a), sn = std::sin(a);
      g.AddVertex(p.radius * c, p.y, p.radius * sn, p.nr * c, p.ny, p.nr * sn);
    }
  }
  const auto row = static_cast<std::uint32_t>(slices + 1);
  for (int i = 0; i < steps; ++i)
    for (int s = 0; s < slices; ++s) {
      // With base 0 and 4 slices a row holds 5 vertices, so i = 1, s = 2 gives a = 7, and the
      // cell's corners are 7, 8, 12 and 13.
      const std::uint32_t a = base + static_cast<std::uint32_t>(i) * row + static_cast<std::uint32_t>(s);
      g.AddTriangle(a, a + 1, a + row);
      g.AddTriangle(a + 1, a + row + 1, a + row);
    }
}

void Disc(MeshGeometry& g, int slices, float y, float radius, float ny) {
  // The disc has its own vertices, even where its rim meets a side wall, because its normals point
  // straight along y and the wall's do not.
  const std::uint32_t centre = g.AddVertex(0, y, 0, 0, ny, 0);
  const auto first = static_cast<std::uint32_t>(g.vertexCount());
  for (int s = 0; s <= slices; ++s) {
    const float a = 2 * kPi * static_cast<float>(s) / static_cast<float>(slices);
    g.AddVertex(radius * std::cos(a), y, radius * std::sin(a), 0, ny, 0);
  }
  for (int s = 0; s < slices; ++s)
    g.AddTriangle(centre, first + static_cast<std::uint32_t>(s), first + static_cast<std::uint32_t>(s) + 1);
}

// The corners must run around the edge, in either direction, since the quad is split along the
// diagonal from a to c. All four share the normal n, which keeps the face flat-shaded.
void Quad(MeshGeometry& g, engine::Vector3 a, engine::Vector3 b, engine::Vector3 c, engine::Vector3 d,
          engine::Vector3 n) {
  const std::uint32_t i0 = g.AddVertex(a.x, a.y, a.z, n.x, n.y, n.z);
  const std::uint32_t i1 = g.AddVertex(b.x, b.y, b.z, n.x, n.y, n.z);
  const std::uint32_t i2 = g.AddVertex(c.x, c.y, c.z, n.x, n.y, n.z);
  const std::uint32_t i3 = g.AddVertex(d.x, d.y, d.z, n.x, n.y, n.z);
  g.AddTriangle(i0, i1, i2);
  g.AddTriangle(i0, i2, i3);
}

}  // namespace

std::uint32_t MeshGeometry::AddVertex(float px, float py, float pz, float nx, float ny, float nz) {
  vertices.insert(vertices.end(), {px, py, pz, nx, ny, nz});
  return static_cast<std::uint32_t>(vertexCount() - 1);
}

void MeshGeometry::AddTriangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
  auto at = [&](std::uint32_t i, int k) { return vertices[i * 6 + static_cast<std::uint32_t>(k)]; };
  const engine::Vector3 pa{at(a, 0), at(a, 1), at(a, 2)}, pb{at(b, 0), at(b, 1), at(b, 2)},
      pc{at(c, 0), at(c, 1), at(c, 2)};
  // The cross product points to the side from which a, b, c run counter-clockwise, and its length
  // is twice the triangle's area.
  const engine::Vector3 face = engine::Vector3::Cross(pb - pa, pc - pa);
  if (face.SqrMagnitude() < 1e-14f) return;  // degenerate (a pole of a sphere): nothing to draw
  engine::Vector3 normal;
  for (std::uint32_t i : {a, b, c}) normal += engine::Vector3{at(i, 3), at(i, 4), at(i, 5)};
  // If the face points against the summed vertex normals, swapping two corners turns it round. In
  // a top disc, centre (0, 1, 0), (0.5, 1, 0) and (0, 1, 0.5) give the face (0, -0.25, 0) against
  // normals of +y, so b and c are swapped; the same corners in a bottom disc stay as they are.
  if (engine::Vector3::Dot(face, normal) < 0) std::swap(b, c);
  indices.insert(indices.end(), {a, b, c});
}

MeshGeometry MeshGeometry::Box() {
  MeshGeometry g;
  const float h = 0.5f;
  using V = engine::Vector3;
  Quad(g, {h, -h, -h}, {h, h, -h}, {h, h, h}, {h, -h, h}, {1, 0, 0});
  Quad(g, {-h, -h, -h}, {-h, -h, h}, {-h, h, h}, {-h, h, -h}, {-1, 0, 0});
  Quad(g, {-h, h, -h}, {-h, h, h}, {h, h, h}, {h, h, -h}, {0, 1, 0});
  Quad(g, {-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h}, {0, -1, 0});
  Quad(g, {-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h}, V{0, 0, 1});
  Quad(g, {-h, -h, -h}, {-h, h, -h}, {h, h, -h}, {h, -h, -h}, V{0, 0, -1});
  return g;
}

MeshGeometry MeshGeometry::Sphere(int slices, int stacks) {
  MeshGeometry g;
  Revolve(g, slices, stacks, [](float t) {
    // At both ends the radius shrinks to practically 0, so one of the two triangles in each cell
    // there collapses and AddTriangle drops it.
    const float phi = kPi * (t - 0.5f);  // -90..90 degrees
    return ProfilePoint{0.5f * std::cos(phi), 0.5f * std::sin(phi), std::cos(phi), std::sin(phi)};
  });
  return g;
}

MeshGeometry MeshGeometry::Cylinder(int slices) {
  MeshGeometry g;
  // One step is enough for a straight wall; y runs from -1 to 1, so the cylinder is 2 high and 1
  // across.
  Revolve(g, slices, 1, [](float t) { return ProfilePoint{0.5f, -1 + 2 * t, 1, 0}; });
  Disc(g, slices, 1, 0.5f, 1);
  Disc(g, slices, -1, 0.5f, -1);
  return g;
}

MeshGeometry MeshGeometry::Capsule(int slices, int stacks) {
  MeshGeometry g;
  const int half = stacks / 2;
  // Bottom cap, side, top cap as one profile: the side is the step between the two halves.
  Revolve(g, slices, stacks + 1, [half, stacks](float t) {
    // Recovers the row number from t; rounding is needed because the float product can land just
    // below the whole number.
    const int i = static_cast<int>(std::lround(t * static_cast<float>(stacks + 1)));
    const bool top = i > half;
    // The equator row is used twice, once per cap. With 8 stacks, i = 4 and i = 5 both give k = 4
    // and phi = 0, at y = -0.5 and y = 0.5, and the step between them is the side. This needs an
    // even number of stacks; with an odd one no row falls on the equator.
    const int k = top ? i - 1 : i;
    const float phi = kPi * (static_cast<float>(k) / static_cast<float>(stacks) - 0.5f);
    const float centre = top ? 0.5f : -0.5f;
    return ProfilePoint{0.5f * std::cos(phi), centre + 0.5f * std::sin(phi), std::cos(phi), std::sin(phi)};
  });
  return g;
}

MeshGeometry MeshGeometry::Plane() {
  MeshGeometry g;
  Quad(g, {-5, 0, -5}, {-5, 0, 5}, {5, 0, 5}, {5, 0, -5}, {0, 1, 0});
  return g;
}

MeshGeometry MeshGeometry::Cone(int slices) {
  MeshGeometry g;
  const float slope = 0.5f;  // radius over height: the side normal leans up by this much
  // Brings the normal (1, 0.5) to length 1, about (0.894, 0.447); it is perpendicular to the side,
  // which runs (-0.5, 1) in radius and height.
  const float len = std::sqrt(1 + slope * slope);
  Revolve(g, slices, 1, [&](float t) {
    // The tip keeps a radius of 0.0001, so the narrow triangles there have enough area to pass
    // AddTriangle's degenerate test.
    return ProfilePoint{0.5f * (1 - t) + 1e-4f * t, -0.5f + t, 1 / len, slope / len};
  });
  Disc(g, slices, -0.5f, 0.5f, -1);
  return g;
}

MeshGeometry MeshGeometry::Torus(int rings, int sides) {
  MeshGeometry g;
  Revolve(g, rings, sides, [](float t) {
    const float a = 2 * kPi * t;
    // The tube's centre circle has radius 0.4 and the tube itself 0.1, so the ring spans 0.3 to
    // 0.5 from the axis. The profile starts on the inner side, where the normal points at the
    // axis, and comes back to it at t = 1.
    return ProfilePoint{0.4f - 0.1f * std::cos(a), -0.1f * std::sin(a), -std::cos(a), -std::sin(a)};
  });
  return g;
}

MeshGeometry MeshGeometry::Wedge() {
  MeshGeometry g;
  const float h = 0.5f;
  const float n = 1 / std::sqrt(2.0f);
  Quad(g, {-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h}, {0, -1, 0});
  Quad(g, {-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h}, {0, 0, 1});
  // The slope rises towards +z, from the bottom edge at -h to the top edge at +h, so its normal
  // points up and back in equal parts.
  Quad(g, {-h, -h, -h}, {-h, h, h}, {h, h, h}, {h, -h, -h}, {0, n, -n});
  // Both triangular ends list their corners in the same order; AddTriangle flips the one at +x to
  // face outwards.
  for (float x : {-h, h}) {
    const std::uint32_t a = g.AddVertex(x, -h, -h, x > 0 ? 1.f : -1.f, 0, 0);
    const std::uint32_t b = g.AddVertex(x, -h, h, x > 0 ? 1.f : -1.f, 0, 0);
    const std::uint32_t c = g.AddVertex(x, h, h, x > 0 ? 1.f : -1.f, 0, 0);
    g.AddTriangle(a, b, c);
  }
  return g;
}

MeshGeometry MeshGeometry::For(engine::MeshKind kind, std::string_view customName) {
  // customName matters for MeshKind::Custom alone; the other kinds return before it is looked at.
  switch (kind) {
    case engine::MeshKind::Box:
      return Box();
    case engine::MeshKind::Sphere:
      return Sphere();
    case engine::MeshKind::Cylinder:
      return Cylinder();
    case engine::MeshKind::Capsule:
      return Capsule();
    case engine::MeshKind::Plane:
      return Plane();
    case engine::MeshKind::Custom:
      break;
  }
  // Low-poly shapes for the small parts of a figure (eyes, hands, limbs, spikes): a fraction of
  // the vertices, which a software renderer notices, and no visible difference at their size.
  if (customName == "bead") return Sphere(12, 8);
  if (customName == "limb") return Capsule(12, 8);
  if (customName == "spike") return Cone(10);
  if (customName == "cone") return Cone();
  if (customName == "torus" || customName == "ring") return Torus();
  if (customName == "wedge" || customName == "ramp") return Wedge();
  // An unknown name gives a mesh without vertices or indices, for which GpuMesh::Draw does
  // nothing.
  return {};
}

}  // namespace frontend
