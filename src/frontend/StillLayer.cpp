#include "frontend/StillLayer.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "system/Log.h"

namespace frontend {

KeyHash& KeyHash::Add(const void* data, std::size_t bytes) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < bytes; i += 4) {
    std::uint32_t word = 0;
    std::memcpy(&word, p + i, std::min<std::size_t>(4, bytes - i));
    hash_ = (hash_ ^ word) * 1099511628211ull;
  }
  return *this;
}

std::size_t StillPlan::Match(const std::vector<std::uint64_t>& keys, std::vector<char>& still,
                             std::vector<std::uint64_t>* matched) {
  // Both sorted: each key takes one mesh of the same key, so two alike meshes need two alike keys.
  std::size_t found = 0, j = 0;
  for (const std::uint64_t key : keys) {
    while (j < sorted_.size() && sorted_[j].first < key) ++j;
    if (j == sorted_.size()) break;
    if (sorted_[j].first != key) continue;
    still[sorted_[j].second] = 1;
    if (matched) matched->push_back(key);
    ++found;
    ++j;
  }
  return found;
}

StillPlan::Step StillPlan::Next(std::uint64_t view, const std::vector<std::uint64_t>& meshes,
                                std::vector<char>& still) {
  sorted_.clear();
  for (std::size_t i = 0; i < meshes.size(); ++i)
    if (meshes[i] != 0) sorted_.push_back({meshes[i], static_cast<std::uint32_t>(i)});
  std::sort(sorted_.begin(), sorted_.end());
  still.assign(meshes.size(), 0);
  Step step = Step::Live;
  if (kept_ && view == keptView_ && Match(layer_, still, nullptr) == layer_.size()) {
    step = Step::Reuse;
  } else {
    // A mesh of the layer moved or went, or the view changed: what held still since last frame
    // makes a new layer.
    std::fill(still.begin(), still.end(), 0);
    kept_ = false;
    if (seen_ && view == lastView_) {
      scratch_.clear();
      Match(last_, still, &scratch_);
      if (!scratch_.empty()) {
        layer_.swap(scratch_);
        keptView_ = view;
        kept_ = true;
        step = Step::Keep;
      }
    }
  }
  last_.clear();
  for (const auto& entry : sorted_) last_.push_back(entry.first);
  lastView_ = view;
  seen_ = true;
  return step;
}

StillLayer::~StillLayer() {
  if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
  if (colour_) glDeleteRenderbuffers(1, &colour_);
  if (depth_) glDeleteRenderbuffers(1, &depth_);
}

bool StillLayer::Fail(const char* why) {
  usable_ = false;
  engine::Log::Info(std::string("frontend: the scene is drawn whole every frame: ") + why);
  return false;
}

bool StillLayer::Begin(int width, int height) {
#ifdef __EMSCRIPTEN__
  // The page's canvas is drawn by a real graphics chip, where shading is cheap and a copy of the
  // whole frame is not.
  (void)width, (void)height;
  return false;
#else
  if (!usable_ || width <= 0 || height <= 0) return false;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &window_);
  if (!framebuffer_) {
    glGenFramebuffers(1, &framebuffer_);
    glGenRenderbuffers(1, &colour_);
    glGenRenderbuffers(1, &depth_);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  if (width != width_ || height != height_) {
    glBindRenderbuffer(GL_RENDERBUFFER, colour_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(window_));
      return Fail("its framebuffer cannot be made");
    }
    width_ = width;
    height_ = height;
  }
  return true;
#endif
}

bool StillLayer::Show() {
  GLint bound = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
  if (static_cast<GLuint>(bound) != framebuffer_) window_ = bound;
  if (!checked_)
    while (glGetError() != GL_NO_ERROR) {
    }  // what went before is not this check's to report
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(window_));
  glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(window_));
  if (!checked_) {
    // The first copy tells whether it works here; the frame is drawn whole if not.
    checked_ = true;
    if (glGetError() != GL_NO_ERROR) return Fail("its picture cannot be copied into the window's");
  }
  return true;
}

}  // namespace frontend
