/*
 * Uploads a MeshGeometry once into a vertex and an index buffer and records their layout in a
 * vertex array, so Draw needs just that array bound; a GL context must be current from
 * construction to destruction.
 */
#include "frontend/GpuMesh.h"

#include <algorithm>
#include <cmath>

namespace frontend {

GpuMesh::GpuMesh(const MeshGeometry& geometry) : count_(static_cast<GLsizei>(geometry.indices.size())) {
  // Vertices lie six floats apart, position first, so the step passes over the normals; an empty
  // mesh keeps radius 0.
  for (std::size_t i = 0; i + 2 < geometry.vertices.size(); i += 6)
    radius_ = std::max(radius_, std::hypot(geometry.vertices[i], geometry.vertices[i + 1], geometry.vertices[i + 2]));
  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &vbo_);
  glGenBuffers(1, &ibo_);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(geometry.vertices.size() * sizeof(float)),
               geometry.vertices.data(), GL_STATIC_DRAW);
  // The vertex array records this binding, so vao_ must be bound by now; Draw then need not bind
  // ibo_.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(geometry.indices.size() * sizeof(std::uint32_t)),
               geometry.indices.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
  glBindVertexArray(0);
}

GpuMesh::~GpuMesh() {
  glDeleteBuffers(1, &ibo_);
  glDeleteBuffers(1, &vbo_);
  glDeleteVertexArrays(1, &vao_);
}

void GpuMesh::Draw() const {
  if (count_ == 0) return;
  glBindVertexArray(vao_);
  glDrawElements(GL_TRIANGLES, count_, GL_UNSIGNED_INT, nullptr);
}

}  // namespace frontend
