/*
 * Turns strings into white-glyph GL textures through SDL_ttf and hands the same ones out on later
 * requests. Get looks a label up by what shapes its pixels; on a miss it takes a font from Font,
 * renders, uploads and stores the result. Each request stamps its entry with the caller's frame
 * number, and DropUnused deletes entries whose stamp is too old, so both must be given the same
 * frame count. The GL context must be current whenever textures are made or deleted.
 */
#include "frontend/TextCache.h"

#include <filesystem>

#include "system/Log.h"

namespace frontend {
namespace {

// A label last used in frame 100 survives DropUnused(190), where the difference is exactly 90, and
// goes at 191.
constexpr std::int64_t kKeepFrames = 90;

std::string FontPath(bool bold) {
  // The labels' font; BENDSHOT_FONT_DIR lets a packaged build carry its own copy.
  const char* dir = std::getenv("BENDSHOT_FONT_DIR");
  const std::filesystem::path folder = dir && *dir ? dir : "/usr/share/fonts/truetype/dejavu";
  return (folder / (bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf")).string();
}

}  // namespace

TextCache::TextCache() {
  if (TTF_WasInit() == 0 && TTF_Init() != 0) {
    engine::Log::Warning(std::string("frontend: no text rendering (") + TTF_GetError() + ")");
    return;
  }
  ready_ = true;
}

TextCache::~TextCache() {
  for (auto& [key, t] : textures_) glDeleteTextures(1, &t.texture);
  for (auto& [key, f] : fonts_)
    if (f) TTF_CloseFont(f);
  if (ready_) TTF_Quit();
}

TTF_Font* TextCache::Font(int pixelSize, bool bold) {
  // A font that fails to open stays in the map as null, so each size and weight is tried once, not
  // on every request.
  auto [it, inserted] = fonts_.try_emplace({pixelSize, bold}, nullptr);
  if (inserted) {
    it->second = TTF_OpenFont(FontPath(bold).c_str(), pixelSize);
    if (!it->second && fonts_.size() == 1)
      engine::Log::Warning("frontend: cannot open font " + FontPath(bold) + ": " + TTF_GetError() +
                           "; labels are not drawn");
  }
  return it->second;
}

const TextTexture* TextCache::Get(const std::string& text, int pixelSize, bool bold, engine::Text::Alignment alignment,
                                  int wrapWidth, std::int64_t frame) {
  if (!ready_ || text.empty() || pixelSize < 2) return nullptr;
  // The text comes last, so digits or slashes in it cannot make two different labels share a key.
  // Size 32, bold, alignment value 1 and wrap 400 give "32b1/400/Play".
  const std::string key = std::to_string(pixelSize) + (bold ? "b" : "r") + std::to_string(static_cast<int>(alignment)) +
                          "/" + std::to_string(wrapWidth) + "/" + text;
  if (auto it = textures_.find(key); it != textures_.end()) {
    it->second.lastUsed = frame;
    return &it->second;
  }
  TTF_Font* font = Font(pixelSize, bold);
  if (!font) return nullptr;
  TTF_SetFontWrappedAlign(font, alignment == engine::Text::Alignment::Left    ? TTF_WRAPPED_ALIGN_LEFT
                                : alignment == engine::Text::Alignment::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                                              : TTF_WRAPPED_ALIGN_CENTER);
  // White glyphs: the label's colour is applied when drawing, so a colour tween needs no re-render.
  SDL_Surface* raw = TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), SDL_Color{255, 255, 255, 255},
                                                    static_cast<Uint32>(std::max(1, wrapWidth)));
  if (!raw) return nullptr;
  SDL_Surface* surface = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(raw);
  if (!surface) return nullptr;
  TextTexture t{0, surface->w, surface->h, frame};
  ++changes_;
  glGenTextures(1, &t.texture);
  glBindTexture(GL_TEXTURE_2D, t.texture);
  // Surface rows may be padded: a pitch of 416 bytes at 4 bytes a texel is a row of 104. It is
  // reset below because the setting is shared by later uploads, such as UiRenderer's tightly
  // packed ones.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, surface->pitch / 4);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, surface->w, surface->h, 0, GL_RGBA, GL_UNSIGNED_BYTE, surface->pixels);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  // Labels are drawn texel for pixel at whole-pixel positions, where a linear filter reads one
  // texel anyway: nearest gives the same picture for far less work in a software rasteriser.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  SDL_FreeSurface(surface);
  // Map entries do not move when others are added, so the pointer holds until DropUnused erases
  // this label.
  return &textures_.emplace(key, t).first->second;
}

int TextCache::Measure(const std::string& text, int pixelSize, bool bold) {
  if (!ready_ || text.empty() || pixelSize < 2) return 0;
  TTF_Font* font = Font(pixelSize, bold);
  int w = 0, h = 0;
  if (!font || TTF_SizeUTF8(font, text.c_str(), &w, &h) != 0) return 0;
  return w;
}

void TextCache::DropUnused(std::int64_t frame) {
  for (auto it = textures_.begin(); it != textures_.end();) {
    if (frame - it->second.lastUsed > kKeepFrames) {
      glDeleteTextures(1, &it->second.texture);
      ++changes_;
      it = textures_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace frontend
