#pragma once
// The part of the scene that holds still, kept as a picture with its depth. While the camera does
// not move (the menu behind its buttons, a dialog over a finished level) the meshes that did not
// move either are not shaded again: the frame starts as a copy of them, and what moves is drawn
// over it, depth-tested against them as if they had been drawn with it. On a software renderer
// the shading is most of a frame's cost.

#include <cstdint>
#include <utility>
#include <vector>

#include <epoxy/gl.h>

namespace frontend {

// Which of a frame's opaque meshes come from the kept layer: bookkeeping only, no GL.
class StillPlan {
 public:
  enum class Step {
    Live,   // nothing kept fits this frame: every mesh is drawn
    Keep,   // the meshes marked still are drawn into the layer now, then the rest over it
    Reuse,  // the layer already holds the meshes marked still: only the rest is drawn
  };
  // `view` stands for everything besides the meshes that decides the picture (camera, frame size,
  // sky, fog, what the interface hides); `meshes` holds one key per opaque mesh, in drawing order,
  // 0 for a mesh that changes by itself from frame to frame. A mesh is kept once its key and the
  // view are the same two frames in a row; the layer serves while the view stays and every mesh
  // it holds is still there, unchanged. For Keep and Reuse, `still[i]` is 1 for each mesh in the
  // layer.
  Step Next(std::uint64_t view, const std::vector<std::uint64_t>& meshes, std::vector<char>& still);
  // The layer could not be made: nothing is kept until the meshes hold still again.
  void Forget() { kept_ = false; }

 private:
  // Marks in `still` the meshes of this frame that match `keys` one for one; returns how many of
  // `keys` found theirs, and with `matched` the keys that did.
  std::size_t Match(const std::vector<std::uint64_t>& keys, std::vector<char>& still,
                    std::vector<std::uint64_t>* matched);

  bool kept_ = false, seen_ = false;
  std::uint64_t keptView_ = 0, lastView_ = 0;
  std::vector<std::uint64_t> layer_;                             // the kept meshes' keys, sorted
  std::vector<std::uint64_t> last_;                              // last frame's keys, sorted
  std::vector<std::pair<std::uint64_t, std::uint32_t>> sorted_;  // this frame's keys and indices
  std::vector<std::uint64_t> scratch_;
};

// Builds a key from the bits of what it is given (FNV-1a over 32-bit words); never 0.
class KeyHash {
 public:
  KeyHash& Add(const void* data, std::size_t bytes);
  KeyHash& Add(float v) { return Add(&v, sizeof v); }
  KeyHash& Add(std::uint64_t v) { return Add(&v, sizeof v); }
  std::uint64_t value() const { return hash_ ? hash_ : 1; }

 private:
  std::uint64_t hash_ = 14695981039346656037ull;
};

// The layer itself: a framebuffer the size of the window's, with a depth buffer of its own for
// drawing it; its colours are copied into the window's framebuffer with glBlitFramebuffer.
class StillLayer {
 public:
  StillLayer() = default;
  StillLayer(const StillLayer&) = delete;
  StillLayer& operator=(const StillLayer&) = delete;
  ~StillLayer();

  // Binds the layer for drawing, `width` x `height`; false when it cannot be made here, and from
  // then on (the reason is logged once).
  bool Begin(int width, int height);
  // Copies the layer's colours into the framebuffer that was bound before Begin (or is bound
  // now, after a Begin in an earlier frame) and binds that one again. False when the first copy
  // fails (and from then on): the frame must be drawn whole.
  bool Show();

 private:
  bool Fail(const char* why);

  GLuint framebuffer_ = 0, colour_ = 0, depth_ = 0;
  GLint window_ = 0;  // the framebuffer the frame is drawn in
  int width_ = 0, height_ = 0;
  bool usable_ = true, checked_ = false;
};

}  // namespace frontend
