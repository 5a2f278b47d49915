#pragma once
// Labels rendered with SDL_ttf (DejaVu Sans) into textures, kept while they are drawn. Most
// labels change rarely (a coin count, a level name), so a frame mostly reuses textures; ones not
// drawn for a while are dropped, so a ticking countdown does not pile up textures.

#include <cstdint>
#include <map>
#include <string>

#include <SDL_ttf.h>
#include <epoxy/gl.h>

#include "engine/Text.h"

namespace frontend {

struct TextTexture {
  GLuint texture = 0;
  int width = 0, height = 0;
  std::int64_t lastUsed = 0;
};

class TextCache {
 public:
  TextCache();
  TextCache(const TextCache&) = delete;
  TextCache& operator=(const TextCache&) = delete;
  ~TextCache();

  bool available() const { return ready_; }
  // The label at `pixelSize`, wrapped at `wrapWidth` pixels; null when it renders to nothing.
  const TextTexture* Get(const std::string& text, int pixelSize, bool bold, engine::Text::Alignment alignment,
                         int wrapWidth, std::int64_t frame);
  void DropUnused(std::int64_t frame);
  // Width in pixels of `text` on one line at `pixelSize` (0 when there is no font).
  int Measure(const std::string& text, int pixelSize, bool bold);
  // Bumped on every label texture made or deleted: a name deleted and made again holds
  // another label, which a picture drawn with the first must not stand for.
  std::uint64_t changes() const { return changes_; }

 private:
  TTF_Font* Font(int pixelSize, bool bold);

  bool ready_ = false;
  std::map<std::pair<int, bool>, TTF_Font*> fonts_;
  std::map<std::string, TextTexture> textures_;
  std::uint64_t changes_ = 0;
};

}  // namespace frontend
