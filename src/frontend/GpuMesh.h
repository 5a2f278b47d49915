#pragma once
// A mesh uploaded once: position and normal per vertex, indexed triangles.

#include <epoxy/gl.h>

#include "frontend/MeshGeometry.h"

namespace frontend {

class GpuMesh {
 public:
  explicit GpuMesh(const MeshGeometry& geometry);
  GpuMesh(const GpuMesh&) = delete;
  GpuMesh& operator=(const GpuMesh&) = delete;
  ~GpuMesh();

  void Draw() const;
  bool empty() const { return count_ == 0; }
  // How far the farthest vertex lies from the mesh's origin.
  float radius() const { return radius_; }

 private:
  GLuint vao_ = 0, vbo_ = 0, ibo_ = 0;
  GLsizei count_ = 0;
  float radius_ = 0;
};

}  // namespace frontend
