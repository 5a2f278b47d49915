/*
 * Draws the game's sprites in memory by evaluating signed distance functions at pixel centres,
 * with no image files involved. SpriteFactory::Make picks a builder from the words in a name; the
 * builder paints layers on a square Canvas, and Finish turns the float pixels into bytes. Layers
 * are blended in call order, so outlines and backs have to be painted before what lies on them.
 * The tests in Make are also ordered, because several names contain another test's word. Nothing
 * is kept here between calls; only a panel with a shadow comes out wider than it is tall.
 */
#include "frontend/SpriteFactory.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <functional>

#include "frontend/CharacterLook.h"
#include "frontend/MaterialTable.h"

namespace frontend {
namespace {

// Straight alpha: r, g and b are not multiplied by a, so the blend in Canvas::Paint has to weight
// them by alpha and divide the weight out again. Components nominally run from 0 to 1; Finish
// clamps whatever falls outside.
struct Rgba {
  float r, g, b, a;
};

// Only `name` is lowered, so `word` must be passed in lower case or it can never match. The match
// is by substring, anywhere in the name.
bool Has(std::string_view name, std::string_view word) {
  std::string lower(name);
  // The unsigned char parameter matters: std::tolower is undefined for negative values, which a
  // plain char can hold for non-ASCII bytes.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower.find(word) != std::string::npos;
}

// Paints by a signed distance per pixel (negative inside), blending over what is there.
class Canvas {
 public:
  // Starts as fully transparent white. With alpha 0 that white has no weight in the first blend,
  // and a pixel that is never painted comes out as 255, 255, 255, 0.
  explicit Canvas(int size) : size_(size), px_(static_cast<std::size_t>(size * size), Rgba{1, 1, 1, 0}) {}
  // Both callbacks get pixel-centre coordinates with y growing downwards, and `colour` is asked
  // only where the shape has some coverage. Distances should be in pixels, since the soft edge is
  // one unit of distance wide.
  void Paint(const std::function<float(float, float)>& distance, const std::function<Rgba(float, float)>& colour) {
    for (int y = 0; y < size_; ++y)
      for (int x = 0; x < size_; ++x) {
        const float fx = static_cast<float>(x) + 0.5f, fy = static_cast<float>(y) + 0.5f;
        // Turns distance into antialiased coverage: -0.5 or less is fully inside, 0 gives half,
        // and 0.5 or more gives none and is skipped.
        const float cover = std::clamp(0.5f - distance(fx, fy), 0.0f, 1.0f);
        if (cover <= 0) continue;
        Rgba c = colour(fx, fy);
        c.a *= cover;
        Rgba& d = px_[static_cast<std::size_t>(y * size_ + x)];
        // Source-over for straight alpha. White at half coverage over opaque black gives a = 0.5 +
        // 1 * 0.5 = 1 and a red of (1 * 0.5 + 0 * 1 * 0.5) / 1 = 0.5.
        const float a = c.a + d.a * (1 - c.a);
        // A covered pixel can still have zero alpha, as at the outer end of a panel's shadow, and
        // the division would then be 0 / 0.
        if (a > 0) {
          d.r = (c.r * c.a + d.r * d.a * (1 - c.a)) / a;
          d.g = (c.g * c.a + d.g * d.a * (1 - c.a)) / a;
          d.b = (c.b * c.a + d.b * d.a * (1 - c.a)) / a;
        }
        d.a = a;
      }
  }
  // This canvas with `right` beside it, as one sprite twice as wide.
  SpritePixels Beside(const Canvas& right, int border) const {
    // Only the left canvas carries the border. Both canvases must have the same size, because the
    // copying below uses this one's stride and row count for both.
    SpritePixels s = Finish(border), r = right.Finish();
    s.width = size_ * 2;
    std::vector<std::uint8_t> rows;
    rows.reserve(s.rgba.size() * 2);
    const std::size_t stride = static_cast<std::size_t>(size_) * 4;
    // The halves are interleaved row by row, since the pixels are stored a whole row at a time. At
    // size 128 each output row is 512 bytes of this canvas followed by 512 bytes of `right`.
    for (std::size_t y = 0; y < static_cast<std::size_t>(size_); ++y) {
      rows.insert(rows.end(), s.rgba.begin() + static_cast<std::ptrdiff_t>(y * stride),
                  s.rgba.begin() + static_cast<std::ptrdiff_t>((y + 1) * stride));
      rows.insert(rows.end(), r.rgba.begin() + static_cast<std::ptrdiff_t>(y * stride),
                  r.rgba.begin() + static_cast<std::ptrdiff_t>((y + 1) * stride));
    }
    s.rgba = std::move(rows);
    s.shadowX = size_;
    return s;
  }
  // `border` is only recorded in the result for nine-slice drawing; it changes no pixel. Rows keep
  // the canvas order, top row first.
  SpritePixels Finish(int border = 0) const {
    SpritePixels s{size_, size_, {}, border};
    s.rgba.reserve(px_.size() * 4);
    for (const Rgba& p : px_)
      for (float v : {p.r, p.g, p.b, p.a})
        s.rgba.push_back(static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)));
    return s;
  }

 private:
  int size_;
  std::vector<Rgba> px_;
};

// The shapes below combine distances: std::min joins two shapes, std::max keeps their overlap, a
// negated distance cuts a shape out, and fabs(d) - w turns an outline into a band 2w thick.
// Subtracting a number from a distance grows the shape by that many pixels.
float Circle(float x, float y, float cx, float cy, float r) { return std::hypot(x - cx, y - cy) - r; }
// `hw` and `hh` are half sizes that include the rounding: the box is shrunk by `r`, measured, then
// grown back by `r`. At the centre of a 38 by 7 box with r = 4, qx = -34 and qy = -3, giving -3 -
// 4 = -7, the depth to the nearest side. Keep `r` no larger than the smaller half size, as the
// callers do, or the corners no longer meet the sides as quarter circles.
float RoundedBox(float x, float y, float cx, float cy, float hw, float hh, float r) {
  const float qx = std::fabs(x - cx) - hw + r, qy = std::fabs(y - cy) - hh + r;
  return std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - r;
}
float Star(float x, float y, float cx, float cy, float r) {
  // Distance-ish to a five-pointed star: radius modulated by the angle.
  const float a = std::atan2(x - cx, cy - y);
  // The angle is measured from straight up, so one point faces the top. The fmod folds it into a
  // 72 degree sector centred on the nearest point: k is 1 at a point and cos(36 degrees), about
  // 0.81, midway between two.
  const float k =
      std::cos(std::fmod(std::fabs(a) + engine::math::kPi / 5, 2 * engine::math::kPi / 5) - engine::math::kPi / 5);
  // The high power makes the points narrow: at k = 0.81 it falls to about 0.08, so the notches lie
  // near 0.54 of `r` while the tips reach `r`.
  const float edge = r * (0.5f + 0.5f * std::pow(k, 12.0f));
  // A radial difference overstates the true distance along the slanted sides. Scaling it by 0.8
  // widens the antialiased edge to 1.25 pixels along the radius.
  return (std::hypot(x - cx, y - cy) - edge) * 0.8f;
}
// `y` is measured against the whole sprite, not the shape, so layers at the same height get the
// same light. The factor runs from 1.08 at the top to 0.88 at the bottom; with the cap at 1, pure
// white stays white down to 40 percent of the height. Alpha is left alone.
Rgba Shade(Rgba base, float y, float size) {
  const float t = y / size;  // lighter at the top, as if lit from above
  const float k = 1.08f - 0.2f * t;
  return {std::min(1.0f, base.r * k), std::min(1.0f, base.g * k), std::min(1.0f, base.b * k), base.a};
}

SpritePixels Coin() {
  const float s = SpriteFactory::kSize, c = s / 2;
  Canvas cv(SpriteFactory::kSize);
  // The dark disc has radius 61 and the bright one painted over it 51, which leaves a rim 10
  // pixels wide. The star and the glint follow, so they lie on the bright face.
  cv.Paint([&](float x, float y) { return Circle(x, y, c, c, c - 3); },
           [&](float, float y) {
             return Shade({0.86f, 0.6f, 0.1f, 1}, y, s);
           });
  cv.Paint([&](float x, float y) { return Circle(x, y, c, c, c - 13); },
           [&](float, float y) {
             return Shade({1.0f, 0.82f, 0.25f, 1}, y, s);
           });
  cv.Paint([&](float x, float y) { return Star(x, y, c, c + 2, c - 32); },
           [](float, float) {
             return Rgba{1, 0.95f, 0.65f, 1};
           });
  cv.Paint([&](float x, float y) { return Circle(x, y, c - 22, c - 24, 7); },
           [](float, float) {
             return Rgba{1, 1, 1, 0.55f};
           });
  return cv.Finish();
}

// A balloon on its string: red when it holds an unlock, a pale ghost of one when it is spent.
SpritePixels Balloon(bool full) {
  const float s = SpriteFactory::kSize, c = s / 2;
  Canvas cv(SpriteFactory::kSize);
  const Rgba body = full ? Rgba{0.92f, 0.22f, 0.28f, 1} : Rgba{0.62f, 0.65f, 0.72f, 0.45f};
  const Rgba knot = full ? Rgba{0.7f, 0.12f, 0.18f, 1} : Rgba{0.55f, 0.58f, 0.65f, 0.45f};
  // The string is a sine wave 2.4 pixels wide. Above y = 100 the added term grows by 10 a pixel,
  // already 5 at y = 99.5, which pushes those pixels outside the shape and ends the string under
  // the balloon.
  cv.Paint(
      [&](float x, float y) { return std::fabs(x - c - 3 * std::sin(y * 0.2f)) - 1.2f + (y < 100 ? 100 - y : 0) * 10; },
      [](float, float) {
        return Rgba{0.55f, 0.55f, 0.55f, 1};
      });
  // Dividing x by 0.85 squeezes a circle of radius 44 into an ellipse about 37 pixels wide to each
  // side. It spans y = 6 to 94, so it covers the top of the knot's range only until the knot is
  // painted over it.
  cv.Paint([&](float x, float y) { return std::hypot((x - c) / 0.85f, y - 50) - 44; },
           [&](float, float y) { return Shade(body, y, s); });
  // A triangle pointing down: 6 pixels to each side at y = 92, nothing at y = 104. The 100 added
  // outside that range cuts it off, as the slanted sides alone would go on widening upwards.
  cv.Paint([&](float x, float y) { return std::fabs(x - c) - (104 - y) * 0.5f + (y < 92 || y > 104 ? 100 : 0); },
           [&](float, float) { return knot; });
  if (full)
    cv.Paint([&](float x, float y) { return Circle(x, y, c - 17, 30, 8); },
             [](float, float) {
               return Rgba{1, 1, 1, 0.7f};
             });
  return cv.Finish();
}

// A wrapped box with a ribbon and a bow: the surprise box and its gift.
// A golden key lying on its side: a round bow with a hole, the shaft, two teeth.
SpritePixels Key() {
  const float s = SpriteFactory::kSize, c = s / 2;
  Canvas cv(SpriteFactory::kSize);
  // The key is kept as one joined distance so that the outline and the fill use exactly the same
  // shape. The bow is a ring of radius 22 and half thickness 9, so its hole has radius 13.
  const auto key = [&](float x, float y) {
    const float bow = std::fabs(Circle(x, y, 34, c, 22)) - 9;
    const float shaft = RoundedBox(x, y, 78, c, 38, 7, 4);
    const float teeth = std::min(RoundedBox(x, y, 100, c + 14, 6, 12, 2), RoundedBox(x, y, 84, c + 11, 5, 9, 2));
    return std::min({bow, shaft, teeth});
  };
  // Grown by 3 pixels and painted first, this leaves a dark outline around the gold, inside the
  // bow's hole too.
  cv.Paint([&](float x, float y) { return key(x, y) - 3; }, [](float, float) { return Rgba{0.6f, 0.38f, 0.05f, 1}; });
  cv.Paint(key, [&](float, float y) { return Shade({1.0f, 0.8f, 0.2f, 1}, y, s); });
  cv.Paint([&](float x, float y) { return RoundedBox(x, y, 70, c - 3, 26, 1.5f, 1.5f); },
           [](float, float) {
             return Rgba{1, 1, 0.85f, 0.6f};
           });
  return cv.Finish();
}

SpritePixels Gift() {
  const float s = SpriteFactory::kSize, c = s / 2;
  Canvas cv(SpriteFactory::kSize);
  const Rgba paper{0.35f, 0.55f, 0.95f, 1}, ribbon{0.98f, 0.76f, 0.18f, 1};
  cv.Paint([&](float x, float y) { return RoundedBox(x, y, c, c + 22, 50, 38, 6); },
           [&](float, float y) { return Shade(paper, y, s); });
  cv.Paint([&](float x, float y) { return RoundedBox(x, y, c, c - 20, 58, 12, 5); },
           [&](float, float y) { return Shade(paper, y, s); });
  cv.Paint([&](float x, float y) { return RoundedBox(x, y, c, c + 8, 10, 66, 2); },
           [&](float, float y) { return Shade(ribbon, y, s); });
  // Each loop is a ring with an outer radius of 20 centred 18 pixels from the middle, so the two
  // overlap by 4 pixels there.
  for (float side : {-1.0f, 1.0f})
    cv.Paint([&](float x, float y) { return std::fabs(Circle(x, y, c + side * 18, c - 44, 15)) - 5; },
             [&](float, float) { return ribbon; });
  return cv.Finish();
}

// A gold cup on a stem: the won level's trophy.
SpritePixels Cup() {
  const float s = SpriteFactory::kSize, c = s / 2;
  Canvas cv(SpriteFactory::kSize);
  const Rgba gold{0.98f, 0.76f, 0.18f, 1};
  // The handles are whole rings. They go first so that the bowl hides their inner parts and only
  // the outer curves show.
  for (float side : {-1.0f, 1.0f})
    cv.Paint([&](float x, float y) { return std::fabs(Circle(x, y, c + side * 38, c - 26, 15)) - 5; },
             [&](float, float) { return gold; });
  // The bowl: the lower half of a disc, flat rim on top.
  cv.Paint([&](float x, float y) { return std::max(Circle(x, y, c, c - 40, 42), (c - 40) - y); },
           [&](float, float y) { return Shade(gold, y, s); });
  // The stem starts at y = 64, 2 pixels above the bowl's lowest point, and runs 1 pixel into the
  // foot, so no gap opens between the parts.
  cv.Paint([&](float x, float y) { return RoundedBox(x, y, c, c + 18, 8, 18, 3); },
           [&](float, float y) { return Shade(gold, y, s); });
  cv.Paint([&](float x, float y) { return RoundedBox(x, y, c, c + 44, 34, 9, 4); },
           [&](float, float y) { return Shade(gold, y, s); });
  return cv.Finish();
}

// A padlock: the closed chest slot.
SpritePixels Lock() {
  const float s = SpriteFactory::kSize, c = s / 2;
  Canvas cv(SpriteFactory::kSize);
  cv.Paint(
      [&](float x, float y) {
        // Keeps only the upper part of a ring. Above the line y = c - 10 the second value is -100,
        // so std::max leaves the ring's own distance; below it the depth under the line wins and
        // cuts the ring off.
        return std::max(std::fabs(Circle(x, y, c, c - 10, 26)) - 8, y > c - 10 ? y - (c - 10) : -100.0f);
      },
      [](float, float) {
        return Rgba{0.85f, 0.87f, 0.92f, 1};
      });
  cv.Paint([&](float x, float y) { return RoundedBox(x, y, c, c + 26, 42, 34, 10); },
           [&](float, float y) {
             return Shade({1, 1, 1, 1}, y, s);
           });
  cv.Paint(
      [&](float x, float y) { return std::min(Circle(x, y, c, c + 18, 9), RoundedBox(x, y, c, c + 34, 4, 12, 3)); },
      [](float, float) {
        return Rgba{0.2f, 0.22f, 0.3f, 1};
      });
  return cv.Finish();
}

// A character's portrait: head and shoulders of its model, in its skin, outfit, pattern and
// hair or hat, so the picture in the store is the character the player gets.
SpritePixels Character(const CharacterLook& look) {
  const float s = SpriteFactory::kSize, c = s / 2;
  auto rgba = [](engine::Color k) { return Rgba{k.r, k.g, k.b, 1}; };
  const Rgba skin = rgba(look.skin), hair = rgba(look.hair), shirt = rgba(look.shirt), mark = rgba(look.patternColor);
  Canvas cv(SpriteFactory::kSize);
  // Clips a shape to the portrait's round background of radius 60, so shoulders and tall hats
  // cannot stick out of it.
  auto inDisc = [&](float d, float x, float y) { return std::max(d, Circle(x, y, c, c, c - 4)); };
  auto paint = [&](auto distance, Rgba colour) {
    cv.Paint([&](float x, float y) { return inDisc(distance(x, y), x, y); },
             [&](float, float y) { return Shade(colour, y, s); });
  };
  cv.Paint([&](float x, float y) { return Circle(x, y, c, c, c - 4); },
           [](float, float) {
             return Rgba{0.9f, 0.92f, 0.97f, 1};
           });
  const float headY = c - 12, r = 24;
  // Long hair has a part that hangs behind the head, so it must be painted before the shoulders,
  // neck and face. Its front comes later, from the same cap as short hair.
  if (look.headwear == Headwear::Long)
    paint(
        [&](float x, float y) {
          return std::min(Circle(x, y, c, headY - 2, r + 4), RoundedBox(x, y, c, headY + 16, r + 2, 18, 8));
        },
        hair);
  // Shoulders in the shirt, with its pattern.
  cv.Paint([&](float x, float y) { return inDisc(RoundedBox(x, y, c, s - 12, 44, 38, 28), x, y); },
           [&](float x, float y) {
             bool marked = false;
             // The pattern is chosen per pixel from sprite coordinates, so its own edges are hard
             // and only the shirt's outline is antialiased. Stripes take 6 of every 14 rows, dots
             // have radius 3.5 in the middle of 16 pixel cells, and checks are 12 pixels wide: (6,
             // 6) sums to 0 and is marked, (18, 6) sums to 1 and is not.
             switch (look.pattern) {
               case Pattern::Stripes:
                 marked = std::fmod(y, 14.0f) < 6;
                 break;
               case Pattern::Dots:
                 marked = std::hypot(std::fmod(x, 16.0f) - 8, std::fmod(y, 16.0f) - 8) < 3.5f;
                 break;
               case Pattern::Checker:
                 marked = (static_cast<int>(x / 12) + static_cast<int>(y / 12)) % 2 == 0;
                 break;
               case Pattern::Band:
                 marked = std::fabs(y - (s - 24)) < 6;
                 break;
               case Pattern::None:
                 break;
             }
             return Shade(marked ? mark : shirt, y, s);
           });
  // The neck goes over the shirt and under the head: it spans y = 72 to 88, while the shirt starts
  // at 78 and the head ends at 76.
  paint([&](float x, float y) { return RoundedBox(x, y, c, headY + r + 4, 9, 8, 3); }, skin);
  paint([&](float x, float y) { return Circle(x, y, c, headY, r); }, skin);
  // The face: eyes and a smile.
  for (float side : {-1.0f, 1.0f}) {
    paint([&](float x, float y) { return Circle(x, y, c + side * 9, headY, 5.5f); }, Rgba{1, 1, 1, 1});
    paint([&](float x, float y) { return Circle(x, y, c + side * 9, headY + 0.8f, 2.8f); },
          Rgba{0.08f, 0.08f, 0.12f, 1});
  }
  // The smile is a thin ring of radius 8 cut by headY + 8 - y, which is negative only below that
  // line, so just the bottom arc is left.
  paint([&](float x, float y) { return std::max(std::fabs(Circle(x, y, c, headY + 4, 8)) - 1.6f, headY + 8 - y); },
        Rgba{0.55f, 0.12f, 0.15f, 1});
  // What it wears on its head, from the same table as the model.
  auto cap = [&](float lift, float low) {
    paint([&](float x, float y) { return std::max(Circle(x, y, c, headY - lift, r + 2), y - (headY - low)); }, hair);
  };
  switch (look.headwear) {
    case Headwear::None:
      break;
    case Headwear::Short:
    case Headwear::Long:
      cap(3, 8);
      break;
    case Headwear::Spiky:
      cap(3, 8);
      // Five tufts 9 pixels apart; the outer ones sit 3 and 6 pixels lower than the middle one to
      // follow the curve of the head.
      for (int i = -2; i <= 2; ++i)
        paint(
            [&](float x, float y) {
              return Circle(x, y, c + static_cast<float>(i) * 9, headY - r - 2 + std::fabs(static_cast<float>(i)) * 3,
                            6);
            },
            hair);
      break;
    case Headwear::Bun:
      cap(3, 8);
      paint([&](float x, float y) { return Circle(x, y, c, headY - r - 6, 9); }, hair);
      break;
    case Headwear::Mohawk:
      paint([&](float x, float y) { return RoundedBox(x, y, c, headY - r + 2, 5, 12, 4); }, hair);
      break;
    case Headwear::Cap:
      cap(2, 9);
      paint([&](float x, float y) { return RoundedBox(x, y, c + 12, headY - 10, 22, 4, 3); }, hair);
      break;
    case Headwear::Beanie:
      cap(1, 7);
      paint([&](float x, float y) { return RoundedBox(x, y, c, headY - 8, r + 2, 4, 3); }, mark);
      paint([&](float x, float y) { return Circle(x, y, c, headY - r - 6, 7); }, mark);
      break;
    case Headwear::TopHat:
      // Brim, then crown, then a band in the pattern's colour over the join. The crown reaches y =
      // 0, so the round background trims its top.
      paint([&](float x, float y) { return RoundedBox(x, y, c, headY - r + 6, 34, 4, 3); }, hair);
      paint([&](float x, float y) { return RoundedBox(x, y, c, headY - r - 12, 20, 16, 3); }, hair);
      paint([&](float x, float y) { return RoundedBox(x, y, c, headY - r - 1, 20, 3, 1); }, mark);
      break;
    case Headwear::Crown: {
      const Rgba gold{1.0f, 0.78f, 0.15f, 1};
      paint([&](float x, float y) { return RoundedBox(x, y, c, headY - r + 2, 18, 5, 2); }, gold);
      for (int i = -1; i <= 1; ++i)
        paint([&](float x, float y) { return Circle(x, y, c + static_cast<float>(i) * 13, headY - r - 7, 4.5f); },
              gold);
      break;
    }
  }
  // Painted last, so the rim also runs over the shirt and hair where they were clipped.
  cv.Paint([&](float x, float y) { return std::fabs(Circle(x, y, c, c, c - 4)) - 2.5f; },
           [](float, float) {
             return Rgba{0.1f, 0.12f, 0.2f, 0.5f};
           });
  return cv.Finish();
}

SpritePixels ItemIcon(std::string_view name) {
  const float s = SpriteFactory::kSize, c = s / 2;
  // Both colours are looked up from the name alone, the second under the name with "#2" added. The
  // caller should therefore pass the item's own name, without a prefix, to get that item's
  // colours.
  const engine::Color a = MaterialTable::Fallback(name).color;
  const engine::Color b = MaterialTable::Fallback(std::string(name) + "#2").color;
  Canvas cv(SpriteFactory::kSize);
  cv.Paint([&](float x, float y) { return Circle(x, y, c, c, c - 8); },
           [&](float, float y) {
             // Stripes repeat every 36 rows from the top of the sprite: 16 rows of the second
             // colour, then 20 of the first.
             const bool stripe = std::fmod(y, 36.0f) < 16;
             const engine::Color k = stripe ? b : a;
             return Shade({k.r, k.g, k.b, 1}, y, s);
           });
  cv.Paint([&](float x, float y) { return std::fabs(Circle(x, y, c, c, c - 9)) - 2.5f; },
           [](float, float) {
             return Rgba{0.1f, 0.12f, 0.2f, 0.5f};
           });
  cv.Paint([&](float x, float y) { return Circle(x, y, c - 20, c - 22, 9); },
           [](float, float) {
             return Rgba{1, 1, 1, 0.6f};
           });
  return cv.Finish();
}

// A sliding switch, a pill across the middle of the square: green with the knob on the right
// when on, grey with the knob on the left when off.
SpritePixels Switch(bool on) {
  const float s = SpriteFactory::kSize, c = s / 2;
  Canvas cv(SpriteFactory::kSize);
  const Rgba track = on ? Rgba{0.3f, 0.8f, 0.35f, 1} : Rgba{0.55f, 0.57f, 0.62f, 1};
  cv.Paint([&](float x, float y) { return RoundedBox(x, y, c, c, c - 4, 30, 30); },
           [&](float, float y) { return Shade(track, y, s); });
  // The knob's centre is 36 pixels from one side or the other: x = 92 when on, 36 when off. With
  // radius 24 it stays 6 pixels inside the pill above and below, and 8 at the end.
  const float knob = on ? s - 36 : 36;
  cv.Paint([&](float x, float y) { return Circle(x, y, knob, c, 24); },
           [&](float, float y) {
             return Shade({1, 1, 1, 1}, y, s);
           });
  return cv.Finish();
}

// A shelf slot: orange for an item owned, slate with a question mark for one still to win.
SpritePixels Slot(bool owned) {
  const float s = SpriteFactory::kSize, c = s / 2;
  Canvas cv(SpriteFactory::kSize);
  const Rgba face = owned ? Rgba{1.0f, 0.6f, 0.15f, 1} : Rgba{0.3f, 0.34f, 0.46f, 1};
  cv.Paint([&](float x, float y) { return RoundedBox(x, y, c, c, c - 3, c - 3, 22); },
           [&](float, float y) { return Shade(face, y, s); });
  if (!owned) {
    const Rgba mark{0.75f, 0.78f, 0.88f, 1};
    // The hook of the question mark: the upper part of a ring, then its stem and dot.
    cv.Paint(
        [&](float x, float y) {
          // Removes the lower left quarter of the ring to open the hook. The large positive value
          // wins the std::max there, and -100 leaves the ring as it is elsewhere.
          return std::max(std::fabs(Circle(x, y, c, c - 14, 18)) - 6, y > c - 8 && x < c ? 100.0f : -100.0f);
        },
        [&](float, float) { return mark; });
    // The stem's top, at y = 66, overlaps the bottom of the ring, which reaches y = 74, so hook
    // and stem join.
    cv.Paint([&](float x, float y) { return RoundedBox(x, y, c, c + 12, 6, 10, 5); },
             [&](float, float) { return mark; });
    cv.Paint([&](float x, float y) { return Circle(x, y, c, c + 36, 7); }, [&](float, float) { return mark; });
  }
  return cv.Finish();
}

// A lit card face: bright gold with a white rim, for the card a highlight is on.
SpritePixels LitSlot() {
  const float s = SpriteFactory::kSize, c = s / 2;
  Canvas cv(SpriteFactory::kSize);
  cv.Paint([&](float x, float y) { return RoundedBox(x, y, c, c, c - 1, c - 1, 24); },
           [](float, float) {
             return Rgba{1, 1, 1, 1};
           });
  // 8 pixels smaller on every side than the white box, which is what leaves the white rim.
  cv.Paint([&](float x, float y) { return RoundedBox(x, y, c, c, c - 9, c - 9, 18); },
           [&](float, float y) {
             return Shade({1.0f, 0.84f, 0.2f, 1}, y, s);
           });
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

// The interface's icons: white shapes the renderer tints, in the style of the panels (round
// ends, no thin lines, readable at 40 pixels).
SpritePixels Glyph(std::string_view which) {
  const float c = SpriteFactory::kSize / 2.0f;
  Canvas cv(SpriteFactory::kSize);
  const auto white = [](float, float) { return Rgba{1, 1, 1, 1}; };
  // `which` is the name after "glyph_" and is compared exactly, case included. A word that matches
  // none of these branches gets the closing cross.
  if (which == "settings") {
    // A cog: a disc with eight rounded teeth and a hole.
    cv.Paint(
        [&](float x, float y) {
          const float a = std::atan2(y - c, x - c);
          // cos(8a) peaks eight times around the circle. Scaling and clamping flattens the wave: 0
          // up to a cosine of 0.1 and 1 from 0.5 on, so the radius steps between 40 and 54 with
          // sloping sides.
          const float tooth = std::clamp((std::cos(8 * a) - 0.1f) * 2.5f, 0.0f, 1.0f);
          const float body = std::hypot(x - c, y - c) - (40 + 14 * tooth);
          return std::max(body, -Circle(x, y, c, c, 17));
        },
        white);
  } else if (which == "sound") {
    // A speaker and two waves.
    cv.Paint(
        [&](float x, float y) {
          const float box = RoundedBox(x, y, c - 30, c, 12, 15, 3);
          // The cone's half height starts at 15, the same as the box's, and grows by 1.1 a pixel
          // between x = c - 22 and c + 4. The box reaches 4 pixels into it, so the two join.
          const float cone =
              std::max(std::fabs(y - c) - (15 + (x - (c - 22)) * 1.1f), std::max(c - 22 - x, x - (c + 4)));
          return std::min(box, cone);
        },
        white);
    for (float r : {22.0f, 40.0f})
      cv.Paint(
          [&](float x, float y) {
            const float ring = std::fabs(Circle(x, y, c + 2, c, r)) - 5;
            // Keeps the part of each ring inside a wedge opening to the right, about 48 degrees up
            // and down, which leaves arcs facing away from the speaker.
            return std::max(ring, std::fabs(y - c) - (x - c - 2) * 1.1f);
          },
          white);
  } else if (which == "music") {
    // Two quavers joined by a beam.
    const float lx = c - 24, rx = c + 26, ly = c + 32, ry = c + 24;
    cv.Paint(
        [&](float x, float y) {
          const float heads =
              std::min(std::hypot((x - lx) / 1.25f, y - ly) - 12, std::hypot((x - rx) / 1.25f, y - ry) - 12);
          const float stems =
              std::min(RoundedBox(x, y, lx + 12, c - 4, 3.5f, 36, 2), RoundedBox(x, y, rx + 12, c - 12, 3.5f, 36, 2));
          // The stems' tops lie at c - 40 on the left and c - 48 on the right, so the beam's
          // middle line climbs 8 pixels over 50 to meet both. Moving a stem means changing these
          // numbers with it.
          const float slope = ((c - 48) - (c - 40)) / (rx - lx);
          const float beam = std::max(std::fabs(y - ((c - 40) + (x - lx - 12) * slope)) - 7,
                                      std::fabs(x - (lx + rx) / 2 - 12) - (rx - lx) / 2 - 3.5f);
          return std::min({heads, stems, beam});
        },
        white);
  } else if (which == "store") {
    // A shopping bag: its body and a handle.
    cv.Paint(
        [&](float x, float y) {
          const float body = RoundedBox(x, y, c, c + 16, 40, 34, 9);
          // The ring is cut 2 pixels below the bag's top edge, so the handle meets the body
          // without a gap.
          const float handle = std::max(std::fabs(Circle(x, y, c, c - 18, 20)) - 5, y - (c - 16));
          return std::min(body, handle);
        },
        white);
  } else {
    // Close: a cross of two round-ended bars.
    cv.Paint(
        [&](float x, float y) {
          // The same turn by 45 degrees as in the hand, centred on the sprite. The second bar is
          // the first with u and v swapped.
          const float u = (x - c + y - c) * 0.7071f, v = (x - c - (y - c)) * 0.7071f;
          return std::min(RoundedBox(u, v, 0, 0, 46, 9, 9), RoundedBox(v, u, 0, 0, 46, 9, 9));
        },
        white);
  }
  return cv.Finish();
}

// A rounded panel with a soft lower lip, nine-sliced so corners keep their shape; beside it in
// the same texture, when asked for, its drop shadow: the same box blurred.
SpritePixels Panel(PanelStyle style) {
  const float s = SpriteFactory::kSize, c = s / 2;
  // At most 48, which leaves room for the 10 pixels added to the border below: 58 at the largest,
  // so two opposite corners fit in 128 pixels.
  const float r = std::clamp(style.radius, 0.0f, c - 16);  // the corner cell stays inside the sprite
  Canvas face(SpriteFactory::kSize);
  // The grey lip reaches y = 126 and the white face painted over it stops at 120, so 6 rows of lip
  // show along the bottom.
  face.Paint([&](float x, float y) { return RoundedBox(x, y, c, c + 2, c - 2, c - 4, r); },
             [](float, float) {
               return Rgba{0.72f, 0.72f, 0.75f, 1};
             });
  face.Paint([&](float x, float y) { return RoundedBox(x, y, c, c - 3, c - 2, c - 5, r); },
             [&](float, float y) {
               return Shade({1, 1, 1, 1}, y, s);
             });
  const int border = static_cast<int>(std::ceil(r)) + 10;
  if (style.shadowBlur <= 0) return face.Finish(border);
  // The upper limit keeps the shadow's corner cells, border plus margin, inside their half of the
  // texture. With radius 30 a blur of 25 becomes 20, the margin 22 and the border 40: 62 of the 64
  // pixels available. The lower limit of 1 keeps the fall-off from becoming too abrupt.
  const float blur = std::max(1.0f, std::min(style.shadowBlur, c - r - 14));
  const int margin = static_cast<int>(std::ceil(blur)) + 2;  // the box sits this far inside the sprite's edge
  const float inset = c - static_cast<float>(margin);
  Canvas shadow(SpriteFactory::kSize);
  // Coverage falls off smoothly over the blur on both sides of the box's edge.
  shadow.Paint([&](float x, float y) { return RoundedBox(x, y, c, c, inset, inset, r) - blur - 0.5f; },
               [&](float x, float y) {
                 const float d = RoundedBox(x, y, c, c, inset, inset, r);
                 // Runs from 1 at `blur` pixels inside the box's edge, through 0.5 on it, to 0 at
                 // `blur` outside. The smoothstep that follows flattens both ends: t = 0.25 gives
                 // an alpha of about 0.16.
                 const float t = std::clamp(0.5f - d / (2 * blur), 0.0f, 1.0f);
                 return Rgba{1, 1, 1, t * t * (3 - 2 * t)};
               });
  SpritePixels both = face.Beside(shadow, border);
  both.shadowMargin = margin;
  return both;
}

}  // namespace

// The first match wins, so order is part of the behaviour: "balloon" contains "ball" and has to be
// tested before the item icons. Put a new word ahead of any test whose word it contains. `looks`
// may be null, and `panel` is used only when no word matches.
SpritePixels SpriteFactory::Make(std::string_view name, const CharacterLooks* looks, PanelStyle panel) {
  const float s = kSize, c = s / 2;
  if (name.rfind("glyph_", 0) == 0) return Glyph(name.substr(6));
  if (Has(name, "switch_on")) return Switch(true);
  if (Has(name, "switch_off")) return Switch(false);
  if (Has(name, "slot_orange")) return Slot(true);
  if (Has(name, "slot_unknown")) return Slot(false);
  if (Has(name, "slot_selected")) return LitSlot();
  if (Has(name, "hand")) return Hand();
  if (Has(name, "coin") || Has(name, "gold")) return Coin();
  if (Has(name, "balloon")) return Balloon(!Has(name, "empty"));
  if (Has(name, "gift")) return Gift();
  // Compared whole, unlike its neighbours, so a longer name that merely contains "key" does not
  // turn into a key.
  if (name == "key") return Key();
  if (Has(name, "cup")) return Cup();
  if (Has(name, "lock")) return Lock();
  if (Has(name, "skin")) return Character(looks ? looks->Get(name) : CharacterLooks::Fallback(name));
  // An item's picture, by the item's own name ("ball7") or the shop's "item_" form of it.
  if (Has(name, "item") || Has(name, "ball") || Has(name, "icon"))
    return ItemIcon(name.substr(name.rfind("item_", 0) == 0 ? 5 : 0));
  Canvas cv(kSize);
  if (Has(name, "star")) {
    cv.Paint([&](float x, float y) { return Star(x, y, c, c + 4, c - 6); },
             [&](float, float y) {
               return Shade({1, 1, 1, 1}, y, s);
             });
    return cv.Finish();
  }
  if (Has(name, "ring")) {
    cv.Paint([&](float x, float y) { return std::fabs(Circle(x, y, c, c, c - 14)) - 10; },
             [](float, float) {
               return Rgba{1, 1, 1, 1};
             });
    return cv.Finish();
  }
  if (Has(name, "circle") || Has(name, "dot") || Has(name, "round")) {
    cv.Paint([&](float x, float y) { return Circle(x, y, c, c, c - 2); },
             [&](float, float y) {
               return Shade({1, 1, 1, 1}, y, s);
             });
    return cv.Finish();
  }
  // Reached only by names that hold none of the words above, even inside a longer word, so check a
  // new panel name against them.
  return Panel(panel);
}

}  // namespace frontend
