#include "frontend/SpriteFactory.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <functional>

#include "frontend/MaterialTable.h"

namespace frontend {
namespace {

struct Rgba {
  float r, g, b, a;
};

bool Has(std::string_view name, std::string_view word) {
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower.find(word) != std::string::npos;
}

// Paints by a signed distance per pixel (negative inside), blending over what is there.
class Canvas {
 public:
  explicit Canvas(int size) : size_(size), px_(static_cast<std::size_t>(size * size), Rgba{1, 1, 1, 0}) {}
  void Paint(const std::function<float(float, float)>& distance, const std::function<Rgba(float, float)>& colour) {
    for (int y = 0; y < size_; ++y)
      for (int x = 0; x < size_; ++x) {
        const float fx = static_cast<float>(x) + 0.5f, fy = static_cast<float>(y) + 0.5f;
        const float cover = std::clamp(0.5f - distance(fx, fy), 0.0f, 1.0f);
        if (cover <= 0) continue;
        Rgba c = colour(fx, fy);
        c.a *= cover;
        Rgba& d = px_[static_cast<std::size_t>(y * size_ + x)];
        const float a = c.a + d.a * (1 - c.a);
        if (a > 0) {
          d.r = (c.r * c.a + d.r * d.a * (1 - c.a)) / a;
          d.g = (c.g * c.a + d.g * d.a * (1 - c.a)) / a;
          d.b = (c.b * c.a + d.b * d.a * (1 - c.a)) / a;
        }
        d.a = a;
      }
  }
  SpritePixels Finish(int border = 0) const {
    SpritePixels s{size_, size_, {}, border};
    s.rgba.reserve(px_.size() * 4);
    for (const Rgba& p : px_)
      for (float v : {p.r, p.g, p.b, p.a}) s.rgba.push_back(static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)));
    return s;
  }

 private:
  int size_;
  std::vector<Rgba> px_;
};

float Circle(float x, float y, float cx, float cy, float r) { return std::hypot(x - cx, y - cy) - r; }
float RoundedBox(float x, float y, float cx, float cy, float hw, float hh, float r) {
  const float qx = std::fabs(x - cx) - hw + r, qy = std::fabs(y - cy) - hh + r;
  return std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - r;
}
float Star(float x, float y, float cx, float cy, float r) {
  // Distance-ish to a five-pointed star: radius modulated by the angle.
  const float a = std::atan2(x - cx, cy - y);
  const float k = std::cos(std::fmod(std::fabs(a) + engine::math::kPi / 5, 2 * engine::math::kPi / 5) - engine::math::kPi / 5);
  const float edge = r * (0.5f + 0.5f * std::pow(k, 12.0f));
  return (std::hypot(x - cx, y - cy) - edge) * 0.8f;
}
Rgba Shade(Rgba base, float y, float size) {
  const float t = y / size;  // lighter at the top, as if lit from above
  const float k = 1.08f - 0.2f * t;
  return {std::min(1.0f, base.r * k), std::min(1.0f, base.g * k), std::min(1.0f, base.b * k), base.a};
}

SpritePixels Coin() {
  const float s = SpriteFactory::kSize, c = s / 2;
  Canvas cv(SpriteFactory::kSize);
  cv.Paint([&](float x, float y) { return Circle(x, y, c, c, c - 3); }, [&](float, float y) { return Shade({0.86f, 0.6f, 0.1f, 1}, y, s); });
  cv.Paint([&](float x, float y) { return Circle(x, y, c, c, c - 13); }, [&](float, float y) { return Shade({1.0f, 0.82f, 0.25f, 1}, y, s); });
  cv.Paint([&](float x, float y) { return Star(x, y, c, c + 2, c - 32); }, [](float, float) { return Rgba{1, 0.95f, 0.65f, 1}; });
  cv.Paint([&](float x, float y) { return Circle(x, y, c - 22, c - 24, 7); }, [](float, float) { return Rgba{1, 1, 1, 0.55f}; });
  return cv.Finish();
}

SpritePixels Balloon() {
  const float s = SpriteFactory::kSize, c = s / 2;
  Canvas cv(SpriteFactory::kSize);
  cv.Paint([&](float x, float y) { return std::fabs(x - c - 3 * std::sin(y * 0.2f)) - 1.2f + (y < 100 ? 100 - y : 0) * 10; },
           [](float, float) { return Rgba{0.55f, 0.55f, 0.55f, 1}; });
  cv.Paint([&](float x, float y) { return std::hypot((x - c) / 0.85f, y - 50) - 44; }, [&](float, float y) { return Shade({1, 1, 1, 1}, y, s); });
  cv.Paint([&](float x, float y) { return std::fabs(x - c) - (104 - y) * 0.5f + (y < 92 || y > 104 ? 100 : 0); },
           [](float, float) { return Rgba{0.85f, 0.85f, 0.85f, 1}; });
  cv.Paint([&](float x, float y) { return Circle(x, y, c - 17, 30, 8); }, [](float, float) { return Rgba{1, 1, 1, 0.7f}; });
  return cv.Finish();
}

SpritePixels ItemIcon(std::string_view name) {
  const float s = SpriteFactory::kSize, c = s / 2;
  const engine::Color a = MaterialTable::Fallback(name).color;
  const engine::Color b = MaterialTable::Fallback(std::string(name) + "#2").color;
  Canvas cv(SpriteFactory::kSize);
  cv.Paint([&](float x, float y) { return Circle(x, y, c, c, c - 8); },
           [&](float, float y) {
             const bool stripe = std::fmod(y, 36.0f) < 16;
             const engine::Color k = stripe ? b : a;
             return Shade({k.r, k.g, k.b, 1}, y, s);
           });
  cv.Paint([&](float x, float y) { return std::fabs(Circle(x, y, c, c, c - 9)) - 2.5f; }, [](float, float) { return Rgba{0.1f, 0.12f, 0.2f, 0.5f}; });
  cv.Paint([&](float x, float y) { return Circle(x, y, c - 20, c - 22, 9); }, [](float, float) { return Rgba{1, 1, 1, 0.6f}; });
  return cv.Finish();
}

// A wrapped present: a red box under a wider lid, a gold ribbon across both and a bow on top.
SpritePixels Gift() {
  const float s = SpriteFactory::kSize, c = s / 2;
  Canvas cv(SpriteFactory::kSize);
  const Rgba red{0.86f, 0.2f, 0.22f, 1}, gold{1.0f, 0.8f, 0.25f, 1};
  // y counts down from the top of the sprite: the bow sits above the lid.
  for (const float dx : {-22.0f, 22.0f})
    cv.Paint([&](float x, float y) { return std::hypot((x - c - dx) / 1.4f, y - 34) - 14; }, [&](float, float y) { return Shade(gold, y, s); });
  cv.Paint([&](float x, float y) { return RoundedBox(x, y, c, c + 22, c - 22, c - 36, 8); }, [&](float, float y) { return Shade(red, y, s); });
  cv.Paint([&](float x, float y) { return RoundedBox(x, y, c, 58, c - 10, 14, 6); }, [&](float, float y) { return Shade(red, y * 0.8f, s); });
  cv.Paint([&](float x, float y) { return RoundedBox(x, y, c, c + 15, 11, c - 29, 2); }, [&](float, float y) { return Shade(gold, y, s); });
  cv.Paint([&](float x, float y) { return RoundedBox(x, y, c, c + 22, c - 22, 9, 2); }, [&](float, float y) { return Shade(gold, y, s); });
  return cv.Finish();
}

// A sliding switch, a pill across the middle of the square: green with the knob on the right
// when on, grey with the knob on the left when off.
SpritePixels Switch(bool on) {
  const float s = SpriteFactory::kSize, c = s / 2;
  Canvas cv(SpriteFactory::kSize);
  const Rgba track = on ? Rgba{0.3f, 0.8f, 0.35f, 1} : Rgba{0.55f, 0.57f, 0.62f, 1};
  cv.Paint([&](float x, float y) { return RoundedBox(x, y, c, c, c - 4, 30, 30); }, [&](float, float y) { return Shade(track, y, s); });
  const float knob = on ? s - 36 : 36;
  cv.Paint([&](float x, float y) { return Circle(x, y, knob, c, 24); }, [&](float, float y) { return Shade({1, 1, 1, 1}, y, s); });
  return cv.Finish();
}

// A shelf slot: orange for an item owned, slate with a question mark for one still to win.
SpritePixels Slot(bool owned) {
  const float s = SpriteFactory::kSize, c = s / 2;
  Canvas cv(SpriteFactory::kSize);
  const Rgba face = owned ? Rgba{1.0f, 0.6f, 0.15f, 1} : Rgba{0.3f, 0.34f, 0.46f, 1};
  cv.Paint([&](float x, float y) { return RoundedBox(x, y, c, c, c - 3, c - 3, 22); }, [&](float, float y) { return Shade(face, y, s); });
  if (!owned) {
    const Rgba mark{0.75f, 0.78f, 0.88f, 1};
    // The hook of the question mark: the upper part of a ring, then its stem and dot.
    cv.Paint([&](float x, float y) { return std::max(std::fabs(Circle(x, y, c, c - 14, 18)) - 6, y > c - 8 && x < c ? 100.0f : -100.0f); },
             [&](float, float) { return mark; });
    cv.Paint([&](float x, float y) { return RoundedBox(x, y, c, c + 12, 6, 10, 5); }, [&](float, float) { return mark; });
    cv.Paint([&](float x, float y) { return Circle(x, y, c, c + 36, 7); }, [&](float, float) { return mark; });
  }
  return cv.Finish();
}

// A pointing hand: a palm and a finger pointing up and to the left, towards the play button.
SpritePixels Hand() {
  const float s = SpriteFactory::kSize, c = s / 2;
  Canvas cv(SpriteFactory::kSize);
  const Rgba skin{1.0f, 0.86f, 0.7f, 1};
  const Rgba edge{0.45f, 0.3f, 0.2f, 1};
  const auto finger = [&](float x, float y) {
    // Along the diagonal from the palm to the top-left corner.
    const float u = (x - y) * 0.7071f, v = (x + y) * 0.7071f;
    return RoundedBox(u, v, 0, c * 0.7071f * 2 - 48, 12, 36, 12);
  };
  const auto palm = [&](float x, float y) { return RoundedBox(x, y, c + 14, c + 22, 34, 30, 20); };
  const auto hand = [&](float x, float y) { return std::min(finger(x, y), palm(x, y)); };
  cv.Paint([&](float x, float y) { return hand(x, y) - 4; }, [&](float, float) { return edge; });
  cv.Paint(hand, [&](float, float y) { return Shade(skin, y, s); });
  return cv.Finish();
}

}  // namespace

SpritePixels SpriteFactory::Make(std::string_view name) {
  const float s = kSize, c = s / 2;
  if (Has(name, "switch_on")) return Switch(true);
  if (Has(name, "switch_off")) return Switch(false);
  if (Has(name, "slot_orange")) return Slot(true);
  if (Has(name, "slot_unknown")) return Slot(false);
  if (Has(name, "hand")) return Hand();
  if (Has(name, "coin") || Has(name, "gold")) return Coin();
  if (Has(name, "balloon")) return Balloon();
  if (Has(name, "gift")) return Gift();
  // Items by their ids ("skin7", "ball12"): coloured like the item's own material.
  if (Has(name, "item") || Has(name, "ball") || Has(name, "skin") || Has(name, "icon")) return ItemIcon(name);
  Canvas cv(kSize);
  if (Has(name, "star")) {
    cv.Paint([&](float x, float y) { return Star(x, y, c, c + 4, c - 6); }, [&](float, float y) { return Shade({1, 1, 1, 1}, y, s); });
    return cv.Finish();
  }
  if (Has(name, "ring")) {
    cv.Paint([&](float x, float y) { return std::fabs(Circle(x, y, c, c, c - 14)) - 10; }, [](float, float) { return Rgba{1, 1, 1, 1}; });
    return cv.Finish();
  }
  if (Has(name, "circle") || Has(name, "dot") || Has(name, "round")) {
    cv.Paint([&](float x, float y) { return Circle(x, y, c, c, c - 2); }, [&](float, float y) { return Shade({1, 1, 1, 1}, y, s); });
    return cv.Finish();
  }
  // Rounded panel with a soft lower lip, drawn nine-sliced so corners keep their shape.
  cv.Paint([&](float x, float y) { return RoundedBox(x, y, c, c + 2, c - 2, c - 4, 30); }, [](float, float) { return Rgba{0.72f, 0.72f, 0.75f, 1}; });
  cv.Paint([&](float x, float y) { return RoundedBox(x, y, c, c - 3, c - 2, c - 5, 30); }, [&](float, float y) { return Shade({1, 1, 1, 1}, y, s); });
  return cv.Finish(40);
}

}  // namespace frontend
