#include "frontend/UiRenderer.h"

#include <utility>

#include <algorithm>
#include <cmath>

#include "frontend/SceneShaders.h"
#include "engine/GameObject.h"
#include "engine/World.h"

namespace frontend {
namespace {

// Sets the filters and wrapping of the texture bound: `smooth` for sprites drawn at any size,
// nearest for a picture of the frame drawn texel for pixel.
void TextureLook(bool smooth) {
  const GLint filter = smooth ? GL_LINEAR : GL_NEAREST;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

// A screen at least this opaque over the whole frame lets through so little of what is under
// it that a still picture of that reads the same as the live one (and while it fades in, over
// a fifth of a second, the menu under it barely moves).
constexpr float kCoverAlpha = 0.97f;

engine::Color Tint(engine::Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }
float Mix(float a, float b, float k) { return a + (b - a) * k; }
// `r` scaled by `k` about `centre`.
engine::Rect ScaledAbout(const engine::Rect& r, engine::Vector2 centre, float k) {
  return {centre.x + (r.x - centre.x) * k, centre.y + (r.y - centre.y) * k, r.width * k, r.height * k};
}
engine::Vector2 Centre(const engine::Rect& r) { return {r.x + r.width / 2, r.y + r.height / 2}; }
engine::Color Greyed(engine::Color c) {
  const float grey = 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
  return {grey * 0.85f + 0.1f, grey * 0.85f + 0.1f, grey * 0.85f + 0.1f, c.a * 0.75f};
}

}  // namespace

GLuint UiRenderer::Upload(int width, int height, const std::uint8_t* rgba) {
  ++textureChanges_;
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  TextureLook(true);
  return t;
}

UiRenderer::UiRenderer(CharacterLooks looks, UiTheme theme, MaterialTable materials, std::shared_ptr<LitPrograms> lit)
    : looks_(std::move(looks)),
      portraits_(looks_, std::move(materials), std::move(lit)),
      theme_(std::move(theme)),
      stream_(std::make_unique<StreamBuffer>(std::initializer_list<int>{2, 2, 4})),
      text_(std::make_unique<TextCache>()) {
  shader_.Build("ui", shaders::kUiVertex, shaders::kUiFragment);
  solid_.Build("ui solid", shaders::kUiVertex, shaders::kUiSolidFragment);
  const std::uint8_t white[4] = {255, 255, 255, 255};
  white_ = {Upload(1, 1, white), 1, 1, 0};
}

void UiRenderer::PrepareCommonSprites() {
  for (const char* name : {"coin", "balloon", "button", "circle", "star", "ring"}) SpriteFor(name);
}

UiRenderer::~UiRenderer() {
  glDeleteTextures(1, &white_.texture);
  if (backdrop_.texture) glDeleteTextures(1, &backdrop_.texture);
  if (still_.texture) glDeleteTextures(1, &still_.texture);
  for (auto& [name, s] : sprites_) glDeleteTextures(1, &s.texture);
}

const UiRenderer::Sprite& UiRenderer::SpriteFor(const std::string& name) {
  if (name.empty()) return white_;
  if (auto it = sprites_.find(name); it != sprites_.end()) return it->second;
  if (auto it = renders_.find(name); it != renders_.end()) {
    const Sprite& sprite = Add(name, it->second);
    renders_.erase(it);
    return sprite;
  }
  // The theme's blur is in layout units; a panel's corners are drawn at 0.6 of them a sprite pixel.
  const PanelStyle panel{theme_.cornerRadius, theme_.shadowSoftness / 0.6f};
  return Add(name, SpriteFactory::Make(name, &looks_, panel));
}

void UiRenderer::PreparePortraits(const UiLayout& layout, int width, int height) {
  picturesPending_ = false;
  renderable_ = portraits_.CanRender(width, height);
  if (!renderable_) return;  // flat for now; a larger frame renders them
  int budget = kRendersPerFrame;
  for (const UiWidget& w : layout.widgets()) {
    if (!w.image || !PortraitRenderer::Renders(w.image->sprite) || rendered_.count(w.image->sprite)) continue;
    if (budget-- == 0) {
      picturesPending_ = true;
      return;
    }
    RenderPicture(w.image->sprite, width, height);
    renderable_ = portraits_.CanRender(width, height);
    if (!renderable_) return;  // the shader failed: all stay flat
  }
}

void UiRenderer::RenderAhead(const engine::World& world, std::string_view scene, int width, int height) {
  if (scene != aheadScene_) {
    // The pictures the scene's screens hold, shown now or not, then every item's (the store's
    // cards are given theirs as its pages open).
    aheadScene_ = std::string(scene);
    ahead_.clear();
    for (const auto& object : world.objects()) {
      const engine::Image* image = object->GetComponent<engine::Image>();
      if (image && PortraitRenderer::Renders(image->sprite)) ahead_.push_back(image->sprite);
    }
    for (std::string& item : portraits_.Items()) ahead_.push_back(std::move(item));
    std::reverse(ahead_.begin(), ahead_.end());  // taken from the back: in that order
  }
  while (!ahead_.empty() && rendered_.count(ahead_.back())) ahead_.pop_back();
  if (ahead_.empty() || picturesPending_ || !portraits_.CanRender(width, height)) return;
  RenderPicture(ahead_.back(), width, height);
  ahead_.pop_back();
}

void UiRenderer::RenderPicture(const std::string& name, int width, int height) {
  // An item is shown as a render of its model; the flat picture stays where that fails.
  rendered_.insert(name);
  SpritePixels p = portraits_.Render(name, width, height);
  if (p.rgba.empty()) return;
  // A flat picture drawn while none could be rendered gives way.
  if (auto it = sprites_.find(name); it != sprites_.end()) {
    glDeleteTextures(1, &it->second.texture);
    sprites_.erase(it);
  }
  renders_.insert_or_assign(name, std::move(p));
}

const UiRenderer::Sprite& UiRenderer::Add(const std::string& name, const SpritePixels& p) {
  Sprite sprite{Upload(p.width, p.height, p.rgba.data()), p.width, p.height, p.border, p.shadowX, p.shadowMargin};
  const int faceWidth = p.shadowX > 0 ? p.shadowX : p.width;
  sprite.solidMiddle = p.border > 0 && faceWidth > 2 * p.border && p.height > 2 * p.border;
  for (int y = p.border; sprite.solidMiddle && y < p.height - p.border; ++y)
    for (int x = p.border; x < faceWidth - p.border; ++x)
      if (p.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(p.width) + static_cast<std::size_t>(x)) * 4 +
                 3] != 255) {
        sprite.solidMiddle = false;
        break;
      }
  return sprites_.emplace(name, sprite).first->second;
}

void UiRenderer::Use(GLuint texture) {
  if (texture == bound_) return;
  Flush();
  bound_ = texture;
}

void UiRenderer::Flush() {
  if (batch_.empty()) return;
  if (!discarding_) {
    if (recording_)
      list_.Add(bound_, blend_, batch_);
    else
      Submit(bound_, blend_, batch_.data(), batch_.size());
  }
  batch_.clear();
}

void UiRenderer::Submit(GLuint texture, bool blend, const float* data, std::size_t count) {
  const ShaderProgram& program = texture == white_.texture ? solid_ : shader_;
  if (&program != inUse_) program.Use();
  inUse_ = &program;
  glBindTexture(GL_TEXTURE_2D, texture);
  if (blend != blendOn_) {
    blend ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
    blendOn_ = blend;
  }
  stream_->Draw(data, count);
}

void UiRenderer::Quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
                      const engine::Color& c) {
  // Textures are stored top row first, so the top edge (y1) takes v0.
  const float verts[6][4] = {{x0, y0, u0, v1}, {x1, y0, u1, v1}, {x1, y1, u1, v0},
                             {x0, y0, u0, v1}, {x1, y1, u1, v0}, {x0, y1, u0, v0}};
  for (const auto& v : verts) batch_.insert(batch_.end(), {v[0], v[1], v[2], v[3], c.r, c.g, c.b, c.a});
  if (turn_.on) {
    // Lean the six corners just written about the widget's centre (8 floats a vertex).
    for (std::size_t i = batch_.size() - 6 * 8; i < batch_.size(); i += 8) {
      const float dx = batch_[i] - turn_.x, dy = batch_[i + 1] - turn_.y;
      batch_[i] = turn_.x + dx * turn_.cos - dy * turn_.sin;
      batch_[i + 1] = turn_.y + dx * turn_.sin + dy * turn_.cos;
    }
  }
}

void UiRenderer::DrawImage(const UiWidget& w, const UiMotion::Appearance& look) {
  const engine::Image& image = *w.image;
  // A picture still to be rendered is left out until it is, a frame or a few, rather than shown
  // flat meanwhile: a flat one costs about as much to draw as the render, and a store page's
  // worth of them would hold up the frame the page opens in.
  if (renderable_ && PortraitRenderer::Renders(image.sprite) && !rendered_.count(image.sprite)) return;
  const Sprite& sprite = SpriteFor(image.sprite);
  engine::Color colour = image.color;
  colour.a *= look.alpha;
  engine::Rect r = w.drawRect;
  r.y -= look.drop * w.scale;
  if (w.button && w.button->enabled() && w.button->gameObject().GetComponent<engine::Image>() == w.image) {
    if (!w.button->interactable) {
      colour = Greyed(colour);
    } else if (const float p = motion_.Press(*w.button, w.button->pressed, Centre(r)); p > 0) {
      colour = Tint(colour, Mix(1, theme_.pressDarken, p));
      r = ScaledAbout(r, Centre(r), Mix(1, theme_.pressScale, p));
    }
    face_ = w.button;
    faceRect_ = r;
  }
  if (colour.a <= 0.001f || r.width <= 0 || r.height <= 0) return;
  if (image.preserveAspect && sprite.height > 0) {
    const float aspect = static_cast<float>(sprite.width) / static_cast<float>(sprite.height);
    const float fw = std::min(r.width, r.height * aspect), fh = fw / aspect;
    r = {r.x + (r.width - fw) / 2, r.y + (r.height - fh) / 2, fw, fh};
  }
  Use(sprite.texture);
  const float fill = image.fillMethod == engine::Image::FillMethod::None ? 1.0f : image.fillAmount();
  if (fill <= 0) return;
  const float fu = sprite.faceU();
  if (image.fillMethod == engine::Image::FillMethod::Radial360 && fill < 1) {
    // Clockwise from the top, like a countdown ring running out.
    const int segments = std::max(2, static_cast<int>(std::ceil(64 * fill)));
    const float cx = r.x + r.width / 2, cy = r.y + r.height / 2;
    auto point = [&](float angle, float& x, float& y, float& u, float& v) {
      float dx = std::sin(angle), dy = std::cos(angle);
      const float m = std::max(std::fabs(dx), std::fabs(dy));
      dx /= m;
      dy /= m;  // onto the square's edge, so the full ring covers the whole sprite
      x = cx + dx * r.width / 2;
      y = cy + dy * r.height / 2;
      u = (0.5f + dx / 2) * fu;
      v = 0.5f - dy / 2;
    };
    for (int i = 0; i < segments; ++i) {
      float x0, y0, u0, v0, x1, y1, u1, v1;
      point(2 * engine::math::kPi * fill * static_cast<float>(i) / static_cast<float>(segments), x0, y0, u0, v0);
      point(2 * engine::math::kPi * fill * static_cast<float>(i + 1) / static_cast<float>(segments), x1, y1, u1, v1);
      const float fan[3][4] = {{cx, cy, 0.5f * fu, 0.5f}, {x0, y0, u0, v0}, {x1, y1, u1, v1}};
      for (const auto& v : fan)
        batch_.insert(batch_.end(), {v[0], v[1], v[2], v[3], colour.r, colour.g, colour.b, colour.a});
    }
    return;
  }
  if (image.fillMethod == engine::Image::FillMethod::Horizontal && fill < 1) {
    Quad(r.x, r.y, r.x + r.width * fill, r.y + r.height, 0, 0, fill * fu, 1, colour);
    return;
  }
  // Only a solid panel casts a shadow: under a see-through one it would show as a dark blot.
  if (sprite.shadowX > 0 && image.color.a > 0.9f) Shadow(r, sprite, colour.a, w.scale);
  Rectangle(r, sprite, colour, w.scale);
}

void UiRenderer::Shadow(const engine::Rect& r, const Sprite& sprite, float alpha, float scale) {
  // The shadow's box sits `shadowMargin` sprite pixels inside its cell, so the cell grows by as
  // much on the screen, at the scale the corners are drawn; then it drops below the panel.
  const float grow = static_cast<float>(sprite.shadowMargin) * scale * 0.6f;
  const float drop = theme_.shadowOffset * scale;
  const engine::Rect s{r.x - grow, r.y - grow - drop, r.width + 2 * grow, r.height + 2 * grow};
  engine::Color c = theme_.shadowColor;
  c.a *= alpha;
  // Its middle lies under the solid face: only the rim is drawn (fill is what costs on a
  // software renderer).
  NineSlice(s, sprite, sprite.border + sprite.shadowMargin, sprite.faceU(), 1, c, scale, false);
}

void UiRenderer::Rectangle(const engine::Rect& r, const Sprite& sprite, const engine::Color& colour, float scale) {
  Use(sprite.texture);
  if (sprite.border > 0) {
    NineSlice(r, sprite, sprite.border, 0, sprite.faceU(), colour, scale);
    return;
  }
  Quad(r.x, r.y, r.x + r.width, r.y + r.height, 0, 0, sprite.faceU(), 1, colour);
}

void UiRenderer::NineSlice(const engine::Rect& r, const Sprite& sprite, int border, float u0, float u1,
                           const engine::Color& colour, float scale, bool middle) {
  // Corners keep their size, edges and the middle stretch.
  const float b = std::min({static_cast<float>(border) * scale * 0.6f, r.width / 2, r.height / 2});
  const float bu = static_cast<float>(border) / static_cast<float>(sprite.width);
  const float bv = static_cast<float>(border) / static_cast<float>(sprite.height);
  const float xs[4] = {r.x, r.x + b, r.x + r.width - b, r.x + r.width};
  const float ys[4] = {r.y, r.y + b, r.y + r.height - b, r.y + r.height};
  const float us[4] = {u0, u0 + bu, u1 - bu, u1};
  const float vs[4] = {1, 1 - bv, bv, 0};  // v runs top-down
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i)
      if (middle || i != 1 || j != 1)
        Quad(xs[i], ys[j], xs[i + 1], ys[j + 1], us[i], vs[j + 1], us[i + 1], vs[j], colour);
}

void UiRenderer::DrawText(const UiWidget& w, std::int64_t frame, const UiMotion::Appearance& look) {
  const engine::Text& label = *w.text;
  if (label.color.a <= 0.001f) return;
  engine::Rect r = w.drawRect;
  r.y -= look.drop * w.scale;
  float scale = w.scale * (w.hitRect.height > 0 ? r.height / w.hitRect.height : 1.0f);
  engine::Color colour = label.color;
  colour.a *= look.alpha;
  bool bold = label.bold;
  const engine::Button* b = w.object->GetComponentInParent<engine::Button>();
  if (b && !b->interactable) colour.a *= 0.6f;
  // A button's caption: the theme's font, and the theme's ink where the game left plain black.
  const bool caption = b && &b->gameObject() != w.object;
  if (caption) {
    scale *= theme_.captionScale;
    bold = bold || theme_.captionBold;
    if (colour.r < 0.02f && colour.g < 0.02f && colour.b < 0.02f)
      colour = {theme_.captionColor.r, theme_.captionColor.g, theme_.captionColor.b, colour.a};
  }
  // It gives with its button.
  engine::Vector2 centre;
  if (const float p = motion_.PressOf(b, &centre); p > 0) {
    r = ScaledAbout(r, centre, Mix(1, theme_.pressScale, p));
    scale *= Mix(1, theme_.pressScale, p);
    colour = Tint(colour, Mix(1, theme_.pressDarken, p));
  }
  const int px = static_cast<int>(std::lround(static_cast<float>(label.fontSize) * scale));
  const IconRule* icon =
      theme_.IconFor(w.object->name(), caption ? b->gameObject().name() : std::string_view{}, label.text);
  if (icon && icon->place == IconPlace::Replace) {
    // The icon alone, in the middle of its button (or of the label's own rect).
    const engine::Rect& face = caption && face_ == b ? faceRect_ : r;
    const float side = std::min(face.width, face.height) * 0.62f;
    const engine::Vector2 c = Centre(face);
    Use(SpriteFor(IconSprite(icon->icon)).texture);
    Quad(c.x - side / 2, c.y - side / 2, c.x + side / 2, c.y + side / 2, 0, 0, 1, 1, colour);
    return;
  }
  // The focused field's caret blinks twice a second.
  std::string beforeCaret;
  const bool caret = w.field && (frame / 30) % 2 == 0;
  if (caret) beforeCaret = w.field->text().substr(0, w.field->caret());
  Label(r, motion_.Shown(label, w.object->name()), px, bold, label.alignment, colour, frame,
        caret ? &beforeCaret : nullptr, icon ? &SpriteFor(IconSprite(icon->icon)) : nullptr);
}

void UiRenderer::Label(const engine::Rect& r, const std::string& text, int px, bool bold,
                       engine::Text::Alignment alignment, const engine::Color& colour, std::int64_t frame,
                       const std::string* beforeCaret, const Sprite* icon) {
  // An icon before the text takes a square a little taller than the letters and a gap.
  const float iconSide = icon ? static_cast<float>(px) * 1.25f : 0.0f, lead = icon ? iconSide * 1.25f : 0.0f;
  const int wrap = static_cast<int>(std::ceil(std::max(1.0f, r.width - lead)));
  const TextTexture* t = text_->Get(text, px, bold, alignment, wrap, frame);
  if (!t && !beforeCaret) return;
  const float tw = t ? static_cast<float>(t->width) : 0.0f,
              th = t ? static_cast<float>(t->height) : static_cast<float>(px);
  float x = r.x + (r.width - tw + lead) / 2;
  if (alignment == engine::Text::Alignment::Left) x = r.x + lead;
  if (alignment == engine::Text::Alignment::Right) x = r.x + r.width - tw;
  const float y = std::round(r.y + (r.height - th) / 2);
  x = std::round(x);
  if (icon) {
    // A wrapped label's texture is as wide as its widest line, aligned inside: the icon goes
    // just before the letters, which start where the line's own width leaves them.
    const float ink = std::min(tw, static_cast<float>(text_->Measure(text, px, bold)));
    const float start = alignment == engine::Text::Alignment::Left    ? x
                        : alignment == engine::Text::Alignment::Right ? x + tw - ink
                                                                      : x + (tw - ink) / 2;
    const float iy = r.y + (r.height - iconSide) / 2;
    Use(icon->texture);
    Quad(start - lead, iy, start - lead + iconSide, iy + iconSide, 0, 0, 1, 1, colour);
  }
  if (t) {
    Use(t->texture);
    Quad(x, y, x + tw, y + th, 0, 0, 1, 1, colour);
  }
  // A caret: a bar after the characters before it.
  if (beforeCaret) {
    const float cx = x + static_cast<float>(text_->Measure(*beforeCaret, px, bold));
    const float width = std::max(2.0f, static_cast<float>(px) / 16);
    Use(white_.texture);
    Quad(cx, y + th * 0.1f, cx + width, y + th * 0.9f, 0, 0, 1, 1, colour);
  }
}

int UiRenderer::CoverOf(const UiLayout& layout, int width, int height) {
  int found = -1;
  const std::vector<UiWidget>& widgets = layout.widgets();
  for (std::size_t i = 0; i < widgets.size(); ++i) {
    const UiWidget& w = widgets[i];
    const engine::Rect& r = w.drawRect;
    if (w.image && w.image->sprite.empty() && !w.button && w.angle == 0 &&
        w.image->fillMethod == engine::Image::FillMethod::None && w.image->color.a >= kCoverAlpha && r.x <= 0 &&
        r.y <= 0 && r.x + r.width >= static_cast<float>(width) && r.y + r.height >= static_cast<float>(height))
      found = static_cast<int>(i);
  }
  return found;
}

bool UiRenderer::BackdropFits(const UiLayout& layout, int cover, int width, int height, std::string_view scene) const {
  // The page never keeps one (KeepBackdrop), so it draws every frame whole.
  return cover >= 0 && backdrop_.cover == layout.widgets()[static_cast<std::size_t>(cover)].object &&
         backdrop_.width == width && backdrop_.height == height && backdrop_.scene == scene;
}

bool UiRenderer::SceneCovered(const UiLayout& layout, int width, int height, std::string_view scene) const {
  return BackdropFits(layout, CoverOf(layout, width, height), width, height, scene);
}

void UiRenderer::OpaqueRects(const UiLayout& layout, std::string_view scene, std::vector<engine::Rect>& out) const {
  out.clear();
  for (const UiWidget& w : layout.widgets()) {
    const engine::Image* image = w.image;
    // Drawn as laid out and fully opaque: no press, lean, fill, aspect fit or fade moves it.
    if (!image || w.button || w.angle != 0 || image->fillMethod != engine::Image::FillMethod::None ||
        image->preserveAspect || image->color.a < 1 || !motion_.SettledIn(*w.object, scene))
      continue;
    engine::Rect r = w.drawRect;
    if (!image->sprite.empty()) {
      const auto it = sprites_.find(image->sprite);
      if (it == sprites_.end() || !it->second.solidMiddle) continue;
      // The middle cell, as NineSlice places it.
      const float b = std::min({static_cast<float>(it->second.border) * w.scale * 0.6f, r.width / 2, r.height / 2});
      r = {r.x + b, r.y + b, r.width - 2 * b, r.height - 2 * b};
    }
    // Whole pixels inside it, a pixel in from its edges (which the filter blends with what is
    // around); a small one saves less than it costs.
    const float x0 = std::ceil(r.x) + 1, y0 = std::ceil(r.y) + 1;
    const float x1 = std::floor(r.x + r.width) - 1, y1 = std::floor(r.y + r.height) - 1;
    if (x1 - x0 < 32 || y1 - y0 < 32) continue;
    out.push_back({x0, y0, x1 - x0, y1 - y0});
  }
}

void UiRenderer::KeepBackdrop(const UiWidget& cover, int width, int height, std::string_view scene) {
#ifndef __EMSCRIPTEN__
  Flush();
  CopyFrame(backdrop_, width, height);
  ++textureChanges_;  // the same texture, another picture
  backdrop_.cover = cover.object;
  backdrop_.scene = scene;
#else
  (void)cover, (void)width, (void)height, (void)scene;
#endif
}

void UiRenderer::CopyFrame(Picture& picture, int width, int height) {
  // The page's canvas keeps an alpha a copy would lose: it never calls this.
  if (!picture.texture || picture.width != width || picture.height != height) {
    if (!picture.texture) glGenTextures(1, &picture.texture);
    glBindTexture(GL_TEXTURE_2D, picture.texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    TextureLook(false);
  }
  glBindTexture(GL_TEXTURE_2D, picture.texture);
  glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, width, height);
  bound_ = 0;  // the next batch binds its own texture again
  picture.width = width;
  picture.height = height;
}

void UiRenderer::DrawPicture(GLuint texture, int width, int height) {
  // Opaque, and copied from the frame bottom row first: no blending, and v runs up.
  Use(texture);
  Quad(0, 0, static_cast<float>(width), static_cast<float>(height), 0, 1, 1, 0, {1, 1, 1, 1});
  blend_ = false;
  Flush();
  blend_ = true;
}

void UiRenderer::ShowRecorded(int width, int height) {
  const UiDrawList::Show show = list_.End(textureChanges_ + text_->changes());
  showedKept_ = show == UiDrawList::Show::KeptPicture;
  if (showedKept_) {
    DrawPicture(still_.texture, width, height);
    return;
  }
  std::size_t start = 0;
  for (const UiDrawList::Batch& b : list_.batches()) {
    Submit(b.texture, b.blend, list_.floats().data() + start, b.end - start);
    start = b.end;
  }
  // Two frames alike in a row: the next like them shows this one's picture.
  if (show == UiDrawList::Show::LiveAndKeep) CopyFrame(still_, width, height);
}

void UiRenderer::Draw(const UiLayout& layout, const std::vector<OverlayItem>& overlay, int width, int height,
                      std::int64_t frame, float seconds, std::string_view scene) {
  // As the scene was told before it drew (the motion's last frame decides).
  const int cover = CoverOf(layout, width, height);
  const bool covered = BackdropFits(layout, cover, width, height, scene);
  motion_.BeginFrame(seconds, scene);
  face_ = nullptr;
  glViewport(0, 0, width, height);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  const glm::vec2 screen(static_cast<float>(width), static_cast<float>(height));
  solid_.Use();
  solid_.Set("uScreen", screen);
  shader_.Use();
  shader_.Set("uScreen", screen);
  shader_.Set("uTexture", 0);
  inUse_ = &shader_;
  glActiveTexture(GL_TEXTURE0);
  bound_ = 0;
  blendOn_ = blend_ = true;
  showedKept_ = false;
  const std::vector<UiWidget>& widgets = layout.widgets();
  if (!covered) backdrop_.cover = nullptr;  // kept only while its cover stays, frame after frame
  discarding_ = covered;
  // Over the backdrop the frame may well draw what the last one drew: its batches wait for the
  // end of the frame to tell (the page never keeps a backdrop, so it draws every frame live).
  recording_ = covered;
  if (covered)
    list_.Begin(width, height);
  else
    list_.Forget();
  for (int i = 0; i < static_cast<int>(widgets.size()); ++i) {
    const UiWidget& w = widgets[static_cast<std::size_t>(i)];
    const UiMotion::Appearance look = motion_.Appear(*w.object);
    if (i == cover) {
      if (covered) {
        Flush();
        discarding_ = false;
        DrawPicture(backdrop_.texture, width, height);
      } else {
        KeepBackdrop(w, width, height, scene);
      }
    }
    if (look.alpha <= 0.001f) continue;
    if (w.angle != 0)
      turn_ = {true, std::cos(w.angle), std::sin(w.angle), w.drawRect.x + w.drawRect.width / 2,
               w.drawRect.y + w.drawRect.height / 2};
    if (w.image) DrawImage(w, look);
    if (w.text) DrawText(w, frame, look);
    turn_ = {};
  }
  discarding_ = false;
  // A new scene comes in from the theme's colour, under the service kits' overlay.
  if (const float cover = motion_.SceneCover(); cover > 0.001f) {
    Use(white_.texture);
    engine::Color c = theme_.fadeColor;
    c.a *= cover;
    Quad(0, 0, static_cast<float>(width), static_cast<float>(height), 0, 0, 1, 1, c);
  }
  const float overlayScale = std::min(static_cast<float>(width) / 1080.0f, static_cast<float>(height) / 1920.0f);
  for (const OverlayItem& item : overlay) {
    if (item.text.empty())
      Rectangle(item.rect, SpriteFor(item.sprite), item.colour, overlayScale);
    else
      Label(item.rect, item.text, item.fontPx, item.bold, engine::Text::Alignment::Center, item.colour, frame);
  }
  Flush();
  if (recording_) {
    recording_ = false;
    ShowRecorded(width, height);
  }
  motion_.EndFrame();
  text_->DropUnused(frame);
  glDisable(GL_BLEND);
}

}  // namespace frontend
