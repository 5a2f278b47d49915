#pragma once
// Vertices rebuilt every frame (UI quads, the aim ribbon, trails, shadows): one buffer that
// grows as needed and is refilled with glBufferData, which drivers handle without stalls.

#include <initializer_list>
#include <vector>

#include <epoxy/gl.h>

namespace frontend {

class StreamBuffer {
 public:
  // `components` per attribute, in order, all floats (e.g. {3, 4, 2}: position, colour, uv).
  explicit StreamBuffer(std::initializer_list<int> components);
  StreamBuffer(const StreamBuffer&) = delete;
  StreamBuffer& operator=(const StreamBuffer&) = delete;
  ~StreamBuffer();

  int floatsPerVertex() const { return stride_; }
  // Draws `data` (whole vertices) as triangles.
  void Draw(const std::vector<float>& data) { Draw(data.data(), data.size()); }
  // Draws the `count` floats at `data` (whole vertices) as triangles.
  void Draw(const float* data, std::size_t count);

 private:
  GLuint vao_ = 0, vbo_ = 0;
  int stride_ = 0;
};

}  // namespace frontend
