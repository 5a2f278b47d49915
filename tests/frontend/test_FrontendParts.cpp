// The front end's pieces that need no window: PNG encoding, frame statistics, the material
// table, mesh winding, the UI hit test and the option parsing.

#include <gtest/gtest.h>

#include <zlib.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>

#include "frontend/AudioPlayer.h"
#include "frontend/CharacterLook.h"
#include "frontend/CharacterPose.h"
#include "frontend/FrameStats.h"
#include "frontend/Frontend.h"
#include "frontend/InputBridge.h"
#include "frontend/MaterialTable.h"
#include "frontend/MeshGeometry.h"
#include "frontend/ParticlePool.h"
#include "frontend/PngWriter.h"
#include "frontend/PortraitRenderer.h"
#include "frontend/SpriteFactory.h"
#include "frontend/UiDrawList.h"
#include "frontend/UiLayout.h"
#include "engine/GameObject.h"
#include "system/Log.h"
#include "system/Resources.h"
#include "support/TempDir.h"

namespace frontend {
namespace {

// Assembles four bytes, highest first, the order PNG uses for lengths, sizes and CRCs. The upper
// bytes are widened to 32 unsigned bits before the shift, so a byte of 0x80 or more cannot run
// into a sign bit. Bytes 00 00 02 1C give 540. The caller must have at least four bytes left from
// the given offset.
std::uint32_t Be32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) | (std::uint32_t{b[at + 2]} << 8) | b[at + 3];
}

// Reads our PNG back the way a viewer does: inflate the one IDAT chunk, then undo each row's
// filter, so the test sees the very pixels come back whatever filters the writer chose.
std::vector<std::uint8_t> DecodePng(const std::vector<std::uint8_t>& png, int w, int h) {
  // The offsets are fixed: 8 signature bytes plus a 25-byte IHDR chunk (length 4, type 4, data 13,
  // CRC 4) put the next chunk's length at 33, its type at 37 and its data at 41. A writer that
  // placed another chunk before IDAT would fail here.
  const std::size_t idatLength = Be32(png, 33);
  EXPECT_EQ(0, std::memcmp(png.data() + 37, "IDAT", 4));
  const std::size_t stride = static_cast<std::size_t>(w) * 4;
  // Each row is stored with one filter byte in front, so a 540-pixel row takes 2161 bytes rather
  // than 2160.
  std::vector<std::uint8_t> raw((stride + 1) * static_cast<std::size_t>(h));
  // uncompress takes the buffer's capacity in this variable and leaves the number of bytes
  // produced, so comparing it with raw.size() afterwards catches a stream that holds too few rows.
  uLongf rawSize = static_cast<uLongf>(raw.size());
  EXPECT_EQ(Z_OK, uncompress(raw.data(), &rawSize, png.data() + 41, static_cast<uLong>(idatLength)));
  EXPECT_EQ(rawSize, raw.size());
  std::vector<std::uint8_t> rgba(stride * static_cast<std::size_t>(h));
  // Rows go top to bottom and bytes left to right, because each prediction reads bytes of rgba
  // that have already been decoded.
  for (std::size_t y = 0; y < static_cast<std::size_t>(h); ++y) {
    const std::uint8_t filter = raw[y * (stride + 1)];
    EXPECT_LE(filter, 4) << "row " << y;
    for (std::size_t i = 0; i < stride; ++i) {
      // The neighbours are the same channel of the pixel to the left, the one above and the one
      // above left, hence the step of 4 bytes. Those outside the image count as 0.
      const int a = i >= 4 ? rgba[y * stride + i - 4] : 0;
      const int b = y > 0 ? rgba[(y - 1) * stride + i] : 0;
      const int c = y > 0 && i >= 4 ? rgba[(y - 1) * stride + i - 4] : 0;
      const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
      // The Paeth predictor picks the neighbour closest to a + b - c, with ties going to a, then
      // b. For a = 10, b = 20, c = 15 the estimate is 15, the distances are 5, 5 and 0, and c is
      // chosen.
      const int paeth = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      // Indexed by the row's filter byte: none, left, above, average of the two rounded down,
      // Paeth.
      const int predicted[] = {0, a, b, (a + b) / 2, paeth};
      // PNG filters work modulo 256, and the cast does the wrapping: a stored 250 with a
      // prediction of 10 gives 260, kept as 4.
      rgba[y * stride + i] = static_cast<std::uint8_t>(raw[y * (stride + 1) + 1 + i] + predicted[filter]);
    }
  }
  return rgba;
}

TEST(PngWriter, EncodesPixelsThatDecodeBack) {
  struct Case {
    const char* name;
    int w, h;
    std::function<std::uint8_t(std::size_t)> pixel;
  };
  // The three images stress different things: noise that hardly repeats, a smooth ramp where
  // neighbours predict well, and a single pixel that has no neighbour in any direction. The cast
  // to a byte wraps the larger sums.
  const Case cases[] = {
      {"noise", 150, 120, [](std::size_t i) { return static_cast<std::uint8_t>(i * 7 + i / 613 + (i * i) % 251); }},
      {"gradient", 64, 48, [](std::size_t i) { return static_cast<std::uint8_t>(i / 4 % 64 + i / 256); }},
      {"one pixel", 1, 1, [](std::size_t i) { return static_cast<std::uint8_t>(200 + i); }},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(c.w * c.h * 4));
    for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = c.pixel(i);
    const auto png = PngWriter::Encode(c.w, c.h, rgba);
    // This must stop the test on failure, since the checks below read at fixed offsets inside the
    // first 33 bytes.
    ASSERT_GT(png.size(), 33u) << c.name;
    EXPECT_EQ(0, std::memcmp(png.data(), "\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(0, std::memcmp(png.data() + 12, "IHDR", 4));
    EXPECT_EQ(Be32(png, 16), static_cast<std::uint32_t>(c.w));
    EXPECT_EQ(Be32(png, 20), static_cast<std::uint32_t>(c.h));
    // A PNG chunk's CRC covers its type and data but not its length: 4 + 13 = 17 bytes starting at
    // offset 12.
    EXPECT_EQ(Be32(png, 29), crc32(0, png.data() + 12, 17)) << c.name << ": the header chunk's CRC";
    EXPECT_EQ(DecodePng(png, c.w, c.h), rgba) << c.name;
    // The closing chunk has no data, so the file's last 12 bytes are its length, type and CRC, and
    // the type starts 8 bytes from the end.
    EXPECT_EQ(0, std::memcmp(png.data() + png.size() - 8, "IEND", 4));
  }
}

TEST(PngWriter, AFlatScreenCompressesToAFractionOfItsPixels) {
  // A game screen is mostly flat colour; a 540x960 shot must be far smaller than its 2 MB.
  const int w = 540, h = 960;
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w * h * 4));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = &rgba[static_cast<std::size_t>((y * w + x) * 4)];
      const bool panel = x > 100 && x < 440 && y > 300 && y < 700;
      // The background changes shade once every 8 rows, from 40 at the top to 40 + 119 = 159 at
      // row 959, while blue falls from 200 to 81. Neither leaves the byte range, and most rows
      // equal the one above.
      p[0] = panel ? 250 : static_cast<std::uint8_t>(40 + y / 8);
      p[1] = panel ? 180 : 90;
      p[2] = panel ? 30 : static_cast<std::uint8_t>(200 - y / 8);
      p[3] = 255;
    }
  const auto png = PngWriter::Encode(w, h, rgba);
  // The raw pixels take 540 * 960 * 4 = 2,073,600 bytes, so this allows a little under 2% of them.
  // The decode that follows shows that the saving loses nothing.
  EXPECT_LT(png.size(), 40'000u);
  EXPECT_EQ(DecodePng(png, w, h), rgba);
}

TEST(PngWriter, RefusesPixelDataOfTheWrongSizeAndUnwritablePaths) {
  testing_support::TempDir dir;
  std::string error;
  // A 4x4 image needs 64 bytes and gets 10, so the size check has to refuse it before any file is
  // created.
  EXPECT_FALSE(PngWriter::Write(dir / "never.png", 4, 4, std::vector<std::uint8_t>(10), &error));
  EXPECT_NE(error.find("size"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir / "never.png")) << "nothing is written for a refused image";
  // Here the pixel data has the right size, 4 bytes for one pixel, so only the path can make the
  // write fail. The same error string is reused and must now name that path.
  EXPECT_FALSE(PngWriter::Write("/nonexistent-folder/x.png", 1, 1, std::vector<std::uint8_t>(4), &error));
  EXPECT_NE(error.find("/nonexistent-folder/x.png"), std::string::npos);
}

TEST(FrameStats, MedianAndP95UseNearestRank) {
  FrameStats empty;
  EXPECT_EQ(empty.Median(), 0);
  FrameStats s;
  // With the values 1 to 100 the nearest rank equals the value itself: the median is the 50th
  // smallest, p95 the 95th. No interpolation takes place, which would give 50.5 for the median.
  // Percentile 0 yields the smallest sample, and an empty set yields 0.
  for (int i = 100; i >= 1; --i) s.Add(i);  // order of arrival must not matter
  EXPECT_EQ(s.Median(), 50);
  EXPECT_EQ(s.Percentile(95), 95);
  EXPECT_EQ(s.Percentile(100), 100);
  EXPECT_EQ(s.Percentile(0), 1);
  EXPECT_NE(s.Report().find("p95 95.00 ms"), std::string::npos);
}

TEST(MaterialTable, ReadsTheColourFormsAndSkipsBrokenEntries) {
  engine::Log::SetCapture(true);
  // Clearing first keeps lines logged by earlier tests from satisfying the search for the bad
  // entry below.
  engine::Log::ClearCapture();
  MaterialTable t;
  t.LoadText(R"({
    "Grass": {"color": "#33cc66"},
    "Ball": {"color": [1, 0.5, 0], "pattern": "dots", "patternColor": [20, 20, 20]},
    "Post": [255, 255, 255],
    "Broken": {"color": "#zzzzzz"},
    "OddPattern": {"color": "#000000", "pattern": "plaid"}
  })",
             "materials.json");
  // Hex digits cc are 204, and 204 / 255 = 0.8.
  EXPECT_NEAR(t.Get("Grass").color.g, 0.8f, 1e-3);
  EXPECT_EQ(t.Get("Ball").pattern, Pattern::Dots);
  // Whole-number lists are read on the 0 to 255 scale: 20 becomes about 0.078, and the 255 of
  // "Post" becomes 1.
  EXPECT_NEAR(t.Get("Ball").patternColor.r, 20 / 255.0f, 1e-3);
  EXPECT_NEAR(t.Get("Post").color.b, 1.0f, 1e-3);
  // The two kinds of damage differ in reach: an unreadable colour drops the entire entry, while an
  // unknown pattern word only falls back to no pattern and leaves the entry in place.
  EXPECT_FALSE(t.Has("Broken"));
  EXPECT_TRUE(t.Has("OddPattern"));
  EXPECT_EQ(t.Get("OddPattern").pattern, Pattern::None);
  bool named = false;
  for (const auto& line : engine::Log::Captured()) named |= line.text.find("\"Broken\"") != std::string::npos;
  EXPECT_TRUE(named) << "the log names the bad entry";
}

TEST(MaterialTable, ReadsDesignerGroupsOfColourAndSkinPairs) {
  MaterialTable t;
  t.LoadText(R"({"balls": {"ball8": ["#F20C44", "stripes"], "ball22": ["#D20A9E", "checks"]},
                 "scenery": {"GoalNet": ["#FFFFFF", "plain"], "Bad": ["nope", "plain"]}})",
             "materials.json");
  // In this form each group maps a material name to a pair of colour and skin word. The words are
  // the designers' own, so "checks" has to arrive as Checker.
  EXPECT_EQ(t.Get("ball8").pattern, Pattern::Stripes);
  EXPECT_EQ(t.Get("ball22").pattern, Pattern::Checker);
  EXPECT_NEAR(t.Get("ball8").color.r, 0xF2 / 255.0f, 1e-3);
  EXPECT_TRUE(t.Has("GoalNet"));
  EXPECT_FALSE(t.Has("Bad"));
  // The group's name is only a container and must not turn into a material itself. One bad colour
  // inside a group costs that entry alone, as "GoalNet" beside "Bad" shows.
  EXPECT_FALSE(t.Has("balls"));
}

TEST(MaterialTable, AMalformedFileKeepsThePaletteAndTheListForm) {
  engine::Log::SetCapture(true);
  MaterialTable t;
  t.LoadText("{ not json", "materials.json");
  EXPECT_FALSE(t.Has("Grass"));
  // Unlisted names: the same colour every time, and not every name the same.
  EXPECT_EQ(t.Get("Board").color, MaterialTable::Fallback("Board").color);
  // Counts how many of the names m1 to m11 get a colour other than m0's. More than 6 of 11 must
  // differ, which leaves room for some names to share a colour.
  int distinct = 0;
  const engine::Color first = MaterialTable::Fallback("m0").color;
  for (int i = 1; i < 12; ++i) distinct += !(MaterialTable::Fallback("m" + std::to_string(i)).color == first);
  EXPECT_GT(distinct, 6);
  // The same table is loaded again, so a failed load must not prevent a later good one. The last
  // two of the eight hex digits are alpha: 80 is 128, about half opaque.
  t.LoadText(R"({"materials": [{"name": "Net", "color": "#ffffff80"}]})", "materials.json");
  EXPECT_NEAR(t.Get("Net").color.a, 128 / 255.0f, 1e-3);
}

// Signed volume by the divergence theorem: positive only when every triangle faces outward,
// which is what back-face culling relies on.
double SignedVolume(const MeshGeometry& g) {
  double v = 0;
  auto p = [&](std::uint32_t i) {
    // A vertex takes six floats, position first and then normal, so only the first three are read
    // here.
    return engine::Vector3{g.vertices[i * 6], g.vertices[i * 6 + 1], g.vertices[i * 6 + 2]};
  };
  // Each triangle forms a tetrahedron with the origin, whose signed volume is a · (b × c) / 6.
  // Corners (1,0,0), (0,1,0), (0,0,1) give +1/6, and swapping two of them gives -1/6. Over a
  // closed mesh the parts outside the shape cancel, wherever the origin lies.
  for (std::size_t t = 0; t < g.indices.size(); t += 3)
    v += engine::Vector3::Dot(p(g.indices[t]), engine::Vector3::Cross(p(g.indices[t + 1]), p(g.indices[t + 2]))) / 6.0;
  return v;
}

TEST(MeshGeometry, ClosedShapesFaceOutwardWithTheirColliderSizes) {
  const double pi = engine::math::kPi;
  struct Case {
    const char* name;
    MeshGeometry g;
    double volume, tolerance;
  };
  // The volumes come from the usual formulas at radius 0.5: the sphere has 4/3 π · 0.125 = π/6,
  // the cylinder is 2 high, the capsule is a cylinder of height 1 plus a full sphere, and the
  // torus is 2π²Rr² with R = 0.4 and r = 0.1. Flat facets only approximate the curved shapes, so
  // those get a wider tolerance than the box and the wedge.
  const Case cases[] = {
      {"box", MeshGeometry::Box(), 1.0, 1e-6},
      {"sphere", MeshGeometry::Sphere(), pi / 6, 0.02},
      {"cylinder", MeshGeometry::Cylinder(), pi * 0.25 * 2, 0.02},
      {"capsule", MeshGeometry::Capsule(), pi * 0.25 * 1 + 4.0 / 3 * pi * 0.125, 0.03},
      {"cone", MeshGeometry::Cone(), pi * 0.25 / 3, 0.01},
      {"torus", MeshGeometry::Torus(), 2 * pi * pi * 0.4 * 0.01, 0.01},
      {"wedge", MeshGeometry::Wedge(), 0.5, 1e-6},
  };
  for (const Case& c : cases) EXPECT_NEAR(SignedVolume(c.g), c.volume, c.tolerance) << c.name;
}

TEST(MeshGeometry, NamedMeshesAndUnknownNames) {
  EXPECT_FALSE(MeshGeometry::For(engine::MeshKind::Custom, "cone").indices.empty());
  // An unknown name gives an empty mesh rather than a substitute shape, so a caller can tell by
  // the empty index list.
  EXPECT_TRUE(MeshGeometry::For(engine::MeshKind::Custom, "no-such-mesh").indices.empty());
  // The plane is the ground: its one face looks up.
  const MeshGeometry plane = MeshGeometry::Plane();
  // Offset 4 within the six floats is the y component of the normal.
  for (std::size_t i = 0; i < plane.vertexCount(); ++i) EXPECT_EQ(plane.vertices[i * 6 + 4], 1.0f);
}

// Builds a canvas holding one 400x200 button with a text label as its child. Sizes are in the
// 1080x1920 reference space, and the tests lay them out in smaller windows. The label's place
// under the button is what lets the tests check inherited scale, inherited inactivity and taps
// that pass through to the parent.
class UiLayoutTest : public ::testing::Test {
 protected:
  // Sets position and size only and leaves the anchor at its default; the expected rectangles show
  // that a widget at {0, 0} ends up in the middle of the screen.
  engine::GameObject* Widget(const char* name, engine::Transform* parent, engine::Vector2 at, engine::Vector2 size) {
    engine::GameObject* o = world.CreateObject(name, parent);
    auto* rt = o->AddComponent<engine::RectTransform>();
    rt->anchoredPosition = at;
    rt->sizeDelta = size;
    return o;
  }
  void SetUp() override {
    canvas = world.CreateObject("Canvas");
    canvas->AddComponent<engine::Canvas>();
    play = Widget("Play", &canvas->transform(), {0, 0}, {400, 200});
    play->AddComponent<engine::Image>();
    playButton = play->AddComponent<engine::Button>();
    label = Widget("Label", &play->transform(), {0, 0}, {300, 100});
    label->AddComponent<engine::Text>()->text = "Play";
  }
  engine::World world;
  engine::GameObject* canvas = nullptr;
  engine::GameObject* play = nullptr;
  engine::GameObject* label = nullptr;
  engine::Button* playButton = nullptr;
};

TEST_F(UiLayoutTest, MapsTheReferenceRectToThePortraitWindow) {
  UiLayout layout;
  layout.Build(world, 540, 960);
  ASSERT_EQ(layout.widgets().size(), 2u);
  // 540x960 is half the reference, so the button is 200x100 around the centre (270, 480): its left
  // edge is 270 - 100 = 170 and its lower one 480 - 50 = 430.
  EXPECT_EQ(layout.widgets()[0].hitRect, (engine::Rect{170, 430, 200, 100}));
  EXPECT_EQ(layout.HitTest({270, 480}), playButton) << "a tap on the label goes to the button under it";
  EXPECT_EQ(layout.HitTest({100, 480}), nullptr);
  // A wider window keeps the aspect: margins left and right, the button still centred.
  layout.Build(world, 1080, 960);
  // The height still limits the scale to 0.5, so the size stays the same and only the centre
  // moves, to x = 540, which gives 540 - 100 = 440.
  EXPECT_EQ(layout.widgets()[0].hitRect, (engine::Rect{440, 430, 200, 100}));
}

TEST_F(UiLayoutTest, OverlaysBlockTapsAndInactiveWidgetsAreSkipped) {
  // Created after the button under the same canvas, so it lies on top, and its size covers the
  // full reference area. It carries no Button, which is why a tap it takes returns null.
  engine::GameObject* overlay = Widget("Overlay", &canvas->transform(), {0, 0}, {1080, 1920});
  auto* image = overlay->AddComponent<engine::Image>();
  UiLayout layout;
  layout.Build(world, 540, 960);
  EXPECT_EQ(layout.HitTest({270, 480}), nullptr) << "the full-screen panel on top takes the tap";
  image->raycastTarget = false;
  // The layout is a snapshot of the world: changes to a widget show in HitTest only after another
  // Build.
  layout.Build(world, 540, 960);
  EXPECT_EQ(layout.HitTest({270, 480}), playButton);
  play->SetActive(false);
  layout.Build(world, 540, 960);
  EXPECT_EQ(layout.HitTest({270, 480}), nullptr);
  for (const UiWidget& w : layout.widgets()) EXPECT_NE(w.object, label) << "children of inactive objects are not drawn";
}

TEST_F(UiLayoutTest, ScaleDrawsAboutThePivotButKeepsTheHitArea) {
  play->transform().SetLocalScale({1.5f, 1.5f, 1});
  UiLayout layout;
  layout.Build(world, 540, 960);
  const UiWidget& w = layout.widgets()[0];
  // The hit area ignores the 1.5 scale and stays 200x100. The drawn one grows to 300x150 about the
  // same centre: 270 - 150 = 120 and 480 - 75 = 405.
  EXPECT_EQ(w.hitRect, (engine::Rect{170, 430, 200, 100}));
  EXPECT_EQ(w.drawRect, (engine::Rect{120, 405, 300, 150}));
  // The label is 300 wide in the reference: 300 * 0.5 for the window * 1.5 from its parent = 225.
  EXPECT_EQ(layout.widgets()[1].drawRect.width, 225) << "children inherit the scale";
}

TEST(WindowOptions, ParsesWindowSizes) {
  struct Case {
    const char* text;
    std::optional<std::pair<int, int>> size;
  };
  // The accepted form is two plain numbers with one x of either case between them and nothing
  // else. Signs, spaces, a missing side or a third number are refused, and so are well-formed
  // sizes that are too small or too large.
  const Case cases[] = {{"540x960", std::pair{540, 960}},
                        {"1080X1920", std::pair{1080, 1920}},
                        {"540", std::nullopt},
                        {"x960", std::nullopt},
                        {"540x", std::nullopt},
                        {"540x960x2", std::nullopt},
                        {"-540x960", std::nullopt},
                        {"10x10", std::nullopt},
                        {"540 x 960", std::nullopt},
                        {"99999x960", std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(ParseWindowSize(c.text), c.size) << c.text;
}

TEST(InputBridge, EscapeIsTheBackKeyAndOthersGoByName) {
  EXPECT_EQ(InputBridge::KeyName(SDLK_ESCAPE), "back");
  // Names are expected in lower case, where SDL_GetKeyName itself says "Space" and "A".
  EXPECT_EQ(InputBridge::KeyName(SDLK_SPACE), "space");
  EXPECT_EQ(InputBridge::KeyName(SDLK_a), "a");
}

TEST(CharacterPose, ShotWinAndLoseLookDifferentFromIdle) {
  // Follows the point one unit above the body's origin through the pose. With w = 1 both the shift
  // and the rotation of the matrix count, so leaning shows in z, and hopping or slumping in y.
  auto lift = [](const glm::mat4& m) { return glm::vec3(m * glm::vec4(0, 1, 0, 1)); };
  // The second argument is the time since the shot, and -1 means that there was none.
  const glm::vec3 idle = lift(CharacterPose::Pose(1.0, -1, false, false, 0));
  const glm::vec3 kick = lift(CharacterPose::Pose(1.0, CharacterPose::kShotSeconds / 2, false, false, 0));
  const glm::vec3 done = lift(CharacterPose::Pose(1.0, CharacterPose::kShotSeconds * 2, false, false, 0));
  EXPECT_GT(kick.z, idle.z + 0.3f) << "the kick leans towards the ball (+z)";
  EXPECT_NEAR(done.z, idle.z, 1e-5f) << "and is over after its time";
  float highest = 0;
  // A hop is back on the ground at some instants, so the highest of 60 samples across one second
  // is judged rather than a single pose.
  for (int i = 0; i < 60; ++i) highest = std::max(highest, lift(CharacterPose::Pose(i / 60.0, -1, true, false, 0)).y);
  EXPECT_GT(highest, 1.2f) << "a winner hops";
  EXPECT_LT(lift(CharacterPose::Pose(1.0, -1, false, true, 0)).y, 0.95f) << "a loser slumps";
}

TEST(CharacterPose, ConsumesTheShotTriggerOnce) {
  engine::World world;
  auto* animator = world.CreateObject("Player")->AddComponent<engine::Animator>();
  CharacterPose poses;
  animator->SetTrigger("Shot");
  // This call sees the trigger, clears it and remembers 10.0 as the start of the shot. The next
  // call finds no trigger and still has to show the kick, measured from the remembered time.
  poses.Update(*animator, 10.0);
  EXPECT_FALSE(animator->IsTriggerSet("Shot"));
  const glm::vec3 mid =
      glm::vec3(poses.Update(*animator, 10.0 + CharacterPose::kShotSeconds / 2).body * glm::vec4(0, 1, 0, 1));
  EXPECT_GT(mid.z, 0.3f);
}

TEST(CharacterPose, EachStateMovesItsOwnParts) {
  const Rig idle = CharacterPose::RigFor(1.0, -1, false, false, 0);
  const Rig kick = CharacterPose::RigFor(1.0, CharacterPose::kShotSeconds * 0.6, false, false, 0);
  EXPECT_EQ(idle.face, Expression::Neutral);
  EXPECT_GT(kick.rightLeg, idle.rightLeg + 30) << "the kicking leg swings through, forward";
  float lowest = 1e9f, highest = -1e9f;
  // Sixty samples 0.05 s apart span almost three seconds, long enough to catch both ends of the
  // breathing.
  for (int i = 0; i < 60; ++i) {
    const Rig r = CharacterPose::RigFor(i / 20.0, -1, false, false, 0);
    lowest = std::min(lowest, r.breath);
    highest = std::max(highest, r.breath);
  }
  EXPECT_GT(highest - lowest, 0.02f) << "idle breathes";
  for (int i = 0; i < 20; ++i) {
    const Rig win = CharacterPose::RigFor(i / 10.0, -1, true, false, 0);
    EXPECT_EQ(win.face, Expression::Happy);
    // Taking the smaller of the two angles at each sample means that neither arm may drop, even
    // for a moment of the celebration.
    EXPECT_GT(std::min(win.leftRaise, win.rightRaise), 100) << "both arms above the shoulders";
    const Rig lose = CharacterPose::RigFor(i / 10.0, -1, false, true, 0);
    EXPECT_EQ(lose.face, Expression::Sad);
    EXPECT_GT(lose.headTilt, 15) << "the head hangs";
  }
}

TEST(CharacterLooks, EveryCharacterItemHasItsOwnBuildAndHeadwear) {
  engine::Log::SetCapture(true);
  engine::Log::ClearCapture();
  CharacterLooks looks;
  looks.Load(engine::Resources::AssetsDir() / "characters.json");
  for (const auto& line : engine::Log::Captured())
    EXPECT_EQ(line.text.find("characters.json"), std::string::npos) << "the shipped table reads cleanly: " << line.text;
  // Every character material of the game is in the table, and no two share a silhouette.
  const auto materials = engine::Resources::ParseJson(
      *engine::Resources::ReadFile(engine::Resources::AssetsDir() / "materials.json"), "materials.json");
  std::set<std::pair<int, int>> silhouettes;
  std::size_t count = 0;
  for (const auto& [name, colour] : materials["characters"].items()) {
    // Get also answers for names it does not know, with a fallback look, so a missing entry would
    // go unnoticed without this check.
    ASSERT_TRUE(looks.Has(name)) << name;
    const CharacterLook look = looks.Get(name);
    // Only the pair of body and headwear counts as a silhouette; items that differ in colours
    // alone would collide. The insert reports false when the pair is already in the set.
    EXPECT_TRUE(silhouettes.insert({static_cast<int>(look.body), static_cast<int>(look.headwear)}).second)
        << name << " looks like another item";
    ++count;
  }
  // Keeps the loop from passing on a missing or nearly empty group.
  EXPECT_GE(count, 30u);
}

TEST(CharacterLooks, ABrokenEntryOrFileKeepsWhatCanBeRead) {
  engine::Log::SetCapture(true);
  engine::Log::ClearCapture();
  CharacterLooks looks;
  looks.LoadText(R"({
    "skinA": {"body": "tall", "headwear": "crown", "shirt": "#102030", "pattern": "stripes"},
    "skinB": {"body": "wobbly", "shirt": "not a colour", "headwear": "cap"},
    "skinC": 7
  })",
                 "characters.json");
  EXPECT_EQ(looks.Get("skinA").body, BodyShape::Tall);
  EXPECT_EQ(looks.Get("skinA").headwear, Headwear::Crown);
  EXPECT_EQ(looks.Get("skinA").pattern, Pattern::Stripes);
  EXPECT_NEAR(looks.Get("skinA").shirt.b, 0x30 / 255.0f, 1e-3);
  ASSERT_TRUE(looks.Has("skinB")) << "the fields that read stay";
  EXPECT_EQ(looks.Get("skinB").headwear, Headwear::Cap);
  // A field that cannot be read takes its value from the fallback look for the same name, while
  // the cap beside it is kept.
  EXPECT_EQ(looks.Get("skinB").body, CharacterLooks::Fallback("skinB").body);
  // A bare number is no look at all, so nothing of this entry is kept.
  EXPECT_FALSE(looks.Has("skinC"));
  int named = 0;
  for (const auto& line : engine::Log::Captured())
    named += line.text.find("\"skinB\"") != std::string::npos || line.text.find("\"skinC\"") != std::string::npos;
  // "skinB" has two bad fields, body and shirt, and "skinC" is one bad entry: 2 + 1 = 3.
  EXPECT_EQ(named, 3) << "one line per bad field or entry, naming it";

  CharacterLooks broken;
  broken.LoadText("{\"skinA\": ", "characters.json");
  EXPECT_FALSE(broken.Has("skinA"));
  EXPECT_EQ(broken.Get("skinA").headwear, CharacterLooks::Fallback("skinA").headwear) << "still a whole look";
}

// Which UI sprites are rendered from the level's models: the balloons and the ball-shaped icons
// share the word, not the look.
TEST(ItemPictures, OnlyCharactersAndBallsByTheirItemNamesAreRendered) {
  struct Case {
    const char* sprite;
    bool ball, rendered;
  };
  // The rule the cases trace: an optional "item_", then "ball" or "skin", then at least one digit
  // and nothing after it. "ball7x" fails at the end, "ball" for want of digits, and "football3" at
  // the start.
  for (const Case& c : {Case{"ball7", true, true}, Case{"item_ball42", true, true}, Case{"skin3", false, true},
                        Case{"item_skin12", false, true}, Case{"balloon", false, false},
                        Case{"balloon_empty", false, false}, Case{"ball", false, false}, Case{"ball7x", false, false},
                        Case{"item_ball", false, false}, Case{"football3", false, false}, Case{"coin", false, false}}) {
    SCOPED_TRACE(c.sprite);
    EXPECT_EQ(frontend::PortraitRenderer::IsBallPicture(c.sprite), c.ball);
    EXPECT_EQ(frontend::PortraitRenderer::Renders(c.sprite), c.rendered);
  }
}

TEST(CharacterLooks, APortraitIsDrawnInTheLookOfItsModel) {
  CharacterLooks looks;
  looks.LoadText(
      R"({"skinA": {"skin": "#6A4028", "shirt": "#2040E0", "hair": "#F0D020", "headwear": "tophat", "pattern": "none"},
                     "skinB": {"skin": "#FFE0C0", "shirt": "#E02020", "hair": "#F0D020", "headwear": "none", "pattern": "none"}})",
      "characters.json");
  auto pixel = [](const SpritePixels& p, int x, int y) {
    // Pixels are stored row by row, four bytes each, and y counts down from the top: the hat is
    // looked for at 14, the shoulders at kSize - 22.
    const std::size_t i =
        (static_cast<std::size_t>(y) * static_cast<std::size_t>(p.width) + static_cast<std::size_t>(x)) * 4;
    return std::array<int, 3>{p.rgba[i], p.rgba[i + 1], p.rgba[i + 2]};
  };
  auto near = [](std::array<int, 3> got, engine::Color want, int tolerance) {
    return std::abs(got[0] - static_cast<int>(want.r * 255)) <= tolerance &&
           std::abs(got[1] - static_cast<int>(want.g * 255)) <= tolerance &&
           std::abs(got[2] - static_cast<int>(want.b * 255)) <= tolerance;
  };
  const int c = SpriteFactory::kSize / 2;
  for (const char* name : {"skinA", "skinB"}) {
    const CharacterLook look = looks.Get(name);
    const SpritePixels p = SpriteFactory::Make(name, &looks);
    // The probes below are placed relative to kSize, so a picture of another size must end the
    // test before they index into it.
    ASSERT_EQ(p.width, SpriteFactory::kSize);
    // Shading darkens towards the bottom, so compare with some room.
    EXPECT_TRUE(near(pixel(p, c - 14, c - 4), look.skin, 40)) << name << ": the cheek in its skin";
    EXPECT_TRUE(near(pixel(p, c - 30, SpriteFactory::kSize - 22), look.shirt, 60))
        << name << ": the shoulders in its shirt";
  }
  // The top hat is where a bare head shows the background.
  const SpritePixels hat = SpriteFactory::Make("skinA", &looks), bare = SpriteFactory::Make("skinB", &looks);
  // Both looks have the same hair colour, so a difference at this point can come only from the
  // headwear.
  EXPECT_TRUE(near(pixel(hat, c, 14), looks.Get("skinA").hair, 60));
  EXPECT_FALSE(near(pixel(bare, c, 14), looks.Get("skinB").hair, 60));
}

TEST(ParticlePool, ConfettiRisesFallsAndFreesItsSlots) {
  ParticlePool pool(100);
  pool.Confetti({0, 1, 0}, {0, 1, 0}, 60);
  // The two bursts ask for 120 pieces in a pool of 100, so this one can start only 40.
  pool.Confetti({0, 1, 0}, {0, 1, 0}, 60);
  ASSERT_EQ(pool.alive(), 100u) << "a full pool starts only what fits";
  for (int i = 0; i < 10; ++i) pool.Update(1 / 60.0f);
  // Ten steps are a sixth of a second, early enough for the pieces still to be above their start
  // at y = 1.
  for (const auto& p : pool) EXPECT_GT(p.position.y, 1.2f) << "thrown up";
  std::vector<float> quads;
  pool.AppendQuads({1, 0, 0}, {0, 1, 0}, quads);
  EXPECT_EQ(quads.size(), pool.alive() * ParticlePool::kFloatsPerParticle);
  for (int i = 0; i < 60; ++i) pool.Update(1 / 60.0f);
  for (const auto& p : pool) EXPECT_LT(p.velocity.y, 0) << "and falling after a second";
  // With the 70 steps already taken, this gives the pieces at most 190 steps, a little over 3
  // seconds. The bound ends the loop even if a piece never retires.
  for (int i = 0; i < 120 && pool.alive() > 0; ++i) pool.Update(1 / 60.0f);
  EXPECT_EQ(pool.alive(), 0u) << "every piece retires within its life";
  pool.Confetti({0, 0, 0}, {0, 1, 0}, 10);
  EXPECT_EQ(pool.alive(), 10u) << "the freed slots take a new burst";
}

TEST(AudioPlayer, ClipsAreDistinctAudibleAndBounded) {
  // The music has to stay last in this list, because its length is checked through clips.back().
  const char* names[] = {"kick", "bounce", "goal", "win", "coin", "click", "lose", "music"};
  std::vector<std::vector<float>> clips;
  for (const char* n : names) {
    clips.push_back(AudioPlayer::Synthesise(n));
    const auto& s = clips.back();
    ASSERT_FALSE(s.empty()) << n;
    float peak = 0;
    for (float v : s) peak = std::max(peak, std::fabs(v));
    EXPECT_GT(peak, 0.5f) << n;
    EXPECT_LE(peak, 1.0f) << n;
  }
  // Compares each pair once, 28 pairs for 8 clips, so two names that yield the same samples are
  // caught.
  for (std::size_t i = 0; i < clips.size(); ++i)
    for (std::size_t j = i + 1; j < clips.size(); ++j) EXPECT_NE(clips[i], clips[j]) << names[i] << " vs " << names[j];
  EXPECT_GT(clips.back().size(), static_cast<std::size_t>(AudioPlayer::kRate * 10)) << "the music is a real loop";
}

// The game's names and any other name of a recipe play the clip made at start-up: the music is
// one loop in memory, and no goal waits for its cheer to be made.
TEST(AudioPlayer, NamesOfOneRecipeShareTheClipMadeAtStart) {
  // SDL reads the driver from the environment when the audio device is opened, so this must come
  // before the first MakeNextClip. The dummy driver needs no sound hardware.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  engine::World world;
  AudioPlayer player;
  EXPECT_FALSE(player.hasDevice()) << "opened after the first frame";
  // The first call only opens the device. Each later call makes one clip, and false means that
  // none is left, which is what lets a caller spread the work over frames.
  ASSERT_TRUE(player.MakeNextClip());
  ASSERT_TRUE(player.hasDevice());
  EXPECT_EQ(player.clipCount(), 0u) << "nothing is made before the first frames";
  int calls = 0;
  while (player.MakeNextClip()) ++calls;
  const std::size_t made = player.clipCount();
  EXPECT_EQ(made, static_cast<std::size_t>(calls)) << "one clip a call";
  EXPECT_GE(made, 8u) << "every recipe but the blip";
  auto* source = world.CreateObject("Speaker")->AddComponent<engine::AudioSource>();
  for (const char* name : {"sfx_Goal", "goal", "music_main", "sfx_Button", "sfx_Win", "sfx_Lose", "sfx_HitObject"}) {
    source->clip = name;
    source->Play();
    source->Stop();
  }
  // Every name played above belongs to a recipe whose clip already exists, so the count must not
  // move.
  EXPECT_EQ(player.clipCount(), made);
  for (const char* name : {"sfx_Unheard", "sfx_Unknown", "sfx_Unheard"}) {
    source->clip = name;
    source->Play();
  }
  // Three names are played but "sfx_Unheard" comes twice, and its second use finds the clip of the
  // first.
  EXPECT_EQ(player.clipCount(), made + 2) << "a blip of its own pitch for each unknown name";
}

// The music starts on the first frame, before the device is open and its clip made: it plays
// once it is, what was stopped meanwhile never plays, and a blip (made for its name, and short)
// plays at once.
TEST(AudioPlayer, ASourceStartedBeforeItsClipIsMadePlaysOnceItIs) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  engine::World world;
  AudioPlayer player;
  const auto speaker = [&](const char* clip, bool loop) {
    auto* source = world.CreateObject(clip)->AddComponent<engine::AudioSource>();
    source->clip = clip;
    source->loop = loop;
    return source;
  };
  auto* music = speaker("music_main", true);
  auto* cheer = speaker("sfx_Goal", false);
  auto* blip = speaker("sfx_Unheard", false);
  // Both sources ask to play while there is no device and no clip, so the player has to remember
  // the request, and forget it again when the source is stopped.
  music->Play();
  cheer->Play();
  cheer->Stop();
  ASSERT_TRUE(player.MakeNextClip());
  ASSERT_TRUE(player.hasDevice());
  // Channel -1 asks SDL_mixer for the number of channels playing, not for the state of one.
  EXPECT_EQ(Mix_Playing(-1), 0) << "no clip is made yet";
  ASSERT_TRUE(player.MakeNextClip());
  EXPECT_EQ(player.clipCount(), 1u);
  EXPECT_EQ(Mix_Playing(-1), 1) << "the music is made first, as it is waited for, and plays at once";
  // Runs through the remaining clips, the cheer's among them; the count afterwards would be 2 if
  // its stopped request were still waiting.
  while (player.MakeNextClip()) {
  }
  EXPECT_EQ(Mix_Playing(-1), 1) << "the cheer stopped before it was made, so it never plays";
  music->Stop();
  EXPECT_EQ(Mix_Playing(-1), 0);
  blip->Play();
  // The music was stopped just before and the count was 0, so the one channel playing now is the
  // blip's.
  EXPECT_EQ(Mix_Playing(-1), 1) << "a blip is made when it is played";
}

TEST(AudioPlayer, NoDeviceMeansSilenceNotFailure) {
  // A driver that does not exist stands in for a machine without sound.
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  engine::Log::SetCapture(true);
  engine::Log::ClearCapture();
  engine::World world;
  auto* source = world.CreateObject("Speaker")->AddComponent<engine::AudioSource>();
  source->clip = "goal";
  {
    AudioPlayer player;
    // Without a device the answer is false at once, so a loop that runs until false ends here too.
    EXPECT_FALSE(player.MakeNextClip());
    EXPECT_FALSE(player.hasDevice());
    source->Play();
    EXPECT_TRUE(source->isPlaying()) << "the model keeps time without a device";
    source->Stop();
  }
  bool said = false;
  for (const auto& line : engine::Log::Captured()) said |= line.text.find("sound is off") != std::string::npos;
  EXPECT_TRUE(said);
  // The environment belongs to the whole process, so the setting is put back for the tests that
  // run after this one.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
}

// SDL's ALSA back end on a machine without a sound card: alsa-lib's complaints stay off standard
// error (they are in the log), and one plain line says that sound is off. With a card, sound
// plays and nothing is said.
TEST(AudioPlayer, TheSoundBackEndsComplaintsStayOffStandardError) {
  setenv("SDL_AUDIODRIVER", "alsa", 1);
  engine::Log::SetStderr(true);
  // Only warnings and above may reach standard error here, so that an ordinary info line does not
  // count as noise in the captured text.
  engine::Log::SetStderrLevel(engine::LogLevel::Warning);
  ::testing::internal::CaptureStderr();
  bool device = false;
  {
    AudioPlayer player;
    player.MakeNextClip();
    // Copied out because the player is destroyed before the capture ends; whatever its shutdown
    // prints is captured too.
    device = player.hasDevice();
  }
  const std::string err = ::testing::internal::GetCapturedStderr();
  engine::Log::SetStderrLevel(engine::LogLevel::Info);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  EXPECT_EQ(err.find("ALSA lib"), std::string::npos) << err;
  // The outcome depends on the machine running the test, so both are accepted, each with its own
  // exact demand on the output.
  if (device) {
    EXPECT_EQ(err, "");
  } else {
    // Start and end are checked separately because the text between the brackets is the reason,
    // which varies between machines.
    EXPECT_TRUE(err.starts_with("warning: frontend: no sound device (")) << err;
    EXPECT_TRUE(err.ends_with("); sound is off\n")) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  }
}

TEST(AudioPlayer, PlaysAndStopsOnTheDummyDevice) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  engine::World world;
  auto* source = world.CreateObject("Speaker")->AddComponent<engine::AudioSource>();
  source->clip = "music";
  // A looping source cannot run out between Play and the check of the channel count.
  source->loop = true;
  AudioPlayer player;
  while (player.MakeNextClip()) {
  }
  ASSERT_TRUE(player.hasDevice());
  source->Play();
  EXPECT_EQ(Mix_Playing(-1), 1);
  source->Stop();
  EXPECT_EQ(Mix_Playing(-1), 0);
}

// A store frame as the interface records it: the backdrop copied in opaque, then a blended
// panel and a label, 540x960, after five texture uploads.
struct RecordedFrame {
  int width = 540, height = 960;
  // The last number is where the batch ends in the shared list of floats, and it starts where the
  // one before ended: these cover 0 to 8, 8 to 16 and 16 to 24.
  std::vector<UiDrawList::Batch> batches{{7, false, 8}, {1, true, 16}, {9, true, 24}};
  std::vector<float> floats = std::vector<float>(24, 0.5f);
  std::uint64_t textureChanges = 5;

  // Replays the frame as Begin, one Add per batch with its own slice of the floats, then End,
  // whose answer tells how the frame is to be shown. The ends must rise and stay within floats, or
  // a slice would reach outside it.
  UiDrawList::Show RecordInto(UiDrawList& list) const {
    list.Begin(width, height);
    std::size_t start = 0;
    for (const UiDrawList::Batch& b : batches) {
      list.Add(b.texture, b.blend,
               std::vector<float>(floats.begin() + static_cast<std::ptrdiff_t>(start),
                                  floats.begin() + static_cast<std::ptrdiff_t>(b.end)));
      start = b.end;
    }
    return list.End(textureChanges);
  }
};

TEST(UiDrawList, TwoFramesAlikeKeepThePictureAndTheFramesAfterShowIt) {
  using Show = UiDrawList::Show;
  UiDrawList list;
  const RecordedFrame frame;
  EXPECT_EQ(frame.RecordInto(list), Show::Live) << "nothing to compare the first frame with";
  // The second frame in a row with the same content is still drawn live, and its picture is kept;
  // only from the third on can that picture stand in for drawing.
  EXPECT_EQ(frame.RecordInto(list), Show::LiveAndKeep);
  EXPECT_EQ(frame.RecordInto(list), Show::KeptPicture);
  EXPECT_EQ(frame.RecordInto(list), Show::KeptPicture);
  // What the last frame recorded is what a live frame draws.
  EXPECT_EQ(list.floats(), frame.floats);
  ASSERT_EQ(list.batches().size(), 3u);
  EXPECT_EQ(list.batches()[0].texture, 7u);
  EXPECT_FALSE(list.batches()[0].blend);
  EXPECT_EQ(list.batches()[2].end, 24u);

  // A frame drawn without a list (the cover gone) leaves no picture to show again.
  list.Forget();
  EXPECT_EQ(frame.RecordInto(list), Show::Live);
  EXPECT_EQ(frame.RecordInto(list), Show::LiveAndKeep);
}

TEST(UiDrawList, AnyChangeDrawsLiveAtOnceAndKeepsTheNewPictureOnlyOnceItHolds) {
  using Show = UiDrawList::Show;
  struct Case {
    const char* what;
    std::function<void(RecordedFrame&)> change;
  };
  // Each case changes one thing and must count as a different frame. The comparison is exact:
  // nextafter moves a float by the smallest step there is. Moving a batch's end from 8 to 4 leaves
  // the floats untouched, yet four of them are now drawn with another texture.
  const Case cases[] = {
      {"a pressed button's colour", [](RecordedFrame& f) { f.floats[12] = 0.45f; }},
      {"a vertex a hair off", [](RecordedFrame& f) { f.floats[3] = std::nextafter(0.5f, 1.0f); }},
      {"another label texture", [](RecordedFrame& f) { f.batches[2].texture = 10; }},
      {"the same label texture filled anew", [](RecordedFrame& f) { f.textureChanges = 6; }},
      {"blending", [](RecordedFrame& f) { f.batches[1].blend = false; }},
      {"the same vertices in other batches", [](RecordedFrame& f) { f.batches[0].end = 4; }},
      {"a batch more (a caret)",
       [](RecordedFrame& f) {
         f.batches.push_back({1, true, 32});
         // The added batch ends at 32, so the floats must grow from 24 to 32 for its slice to
         // exist.
         f.floats.resize(32, 0.25f);
       }},
      {"the frame's width", [](RecordedFrame& f) { f.width = 541; }},
      {"the frame's height", [](RecordedFrame& f) { f.height = 959; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UiDrawList list;
    const RecordedFrame still;
    // Three recordings bring the list to the point where it shows the kept picture, the state in
    // which a missed change would leave an old image on the screen.
    for (int i = 0; i < 3; ++i) still.RecordInto(list);
    RecordedFrame changed = still;
    c.change(changed);
    EXPECT_EQ(changed.RecordInto(list), Show::Live) << "the change shows in its own frame";
    EXPECT_EQ(changed.RecordInto(list), Show::LiveAndKeep) << "not the picture of the frames before";
    EXPECT_EQ(changed.RecordInto(list), Show::KeptPicture);
    // Only the frame just before counts, so returning to content that was once kept starts over
    // with a live frame.
    EXPECT_EQ(still.RecordInto(list), Show::Live) << "and back again";
  }
}
}  // namespace
}  // namespace frontend
