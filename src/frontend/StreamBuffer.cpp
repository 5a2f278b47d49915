/*
 * Keeps interleaved float attributes in one vertex buffer: the constructor records their layout in
 * a vertex array once, and Draw then replaces the buffer's whole contents and draws them as
 * triangles.
 */
#include "frontend/StreamBuffer.h"

namespace frontend {

StreamBuffer::StreamBuffer(std::initializer_list<int> components) {
  for (int c : components) stride_ += c;
  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &vbo_);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  GLuint index = 0;
  int offset = 0;
  for (int c : components) {
    glEnableVertexAttribArray(index);
    glVertexAttribPointer(index, c, GL_FLOAT, GL_FALSE, stride_ * static_cast<GLsizei>(sizeof(float)),
                          reinterpret_cast<void*>(static_cast<std::size_t>(offset) * sizeof(float)));
    offset += c;
    ++index;
  }
  glBindVertexArray(0);
}

StreamBuffer::~StreamBuffer() {
  glDeleteBuffers(1, &vbo_);
  glDeleteVertexArrays(1, &vao_);
}

void StreamBuffer::Draw(const float* data, std::size_t count) {
  // Whole-number division: components {2, 2, 4} make a stride of 8, so 48 floats are 6 vertices,
  // and fewer than 8 draw nothing.
  const auto vertices = static_cast<GLsizei>(count / static_cast<std::size_t>(stride_));
  if (vertices == 0) return;
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(count * sizeof(float)), data, GL_STREAM_DRAW);
  glDrawArrays(GL_TRIANGLES, 0, vertices);
}

}  // namespace frontend
