// The window's ball looks and flight effects that need no window: the look table, the spin, the
// trail's ring, the bounce watch, the puff and the net's wave.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "frontend/BallLooks.h"
#include "frontend/BallMotion.h"
#include "frontend/NetRipple.h"
#include "frontend/ParticlePool.h"
#include "system/Log.h"
#include "system/Resources.h"

namespace frontend {
namespace {

// Both pieces have to be in one captured line. A ball's name in one message and the fault in
// another does not count, so a match ties the fault to that ball.
bool Logged(const std::string& a, const std::string& b) {
  for (const auto& line : engine::Log::Captured())
    if (line.text.find(a) != std::string::npos && line.text.find(b) != std::string::npos) return true;
  return false;
}

TEST(BallLooks, PanelsFinishAndRarityLayOverTheMaterial) {
  engine::Log::SetCapture(true);
  engine::Log::ClearCapture();
  MaterialTable t;
  // The materials go in before the looks, because a look is only laid over a material the table
  // already holds. The ballZ entry below has none and is refused.
  t.LoadText(R"({"balls": {"ballA": ["#F26D6D", "stripes"], "ballB": ["#6DCBF2", "plain"],
                 "ballC": ["#101010", "plain"], "ballD": ["#202020", "plain"], "ballE": ["#303030", "plain"]}})",
             "materials.json");
  LoadBallLooksText(R"({
    "ballA": {"panels": "football", "panelColor": "#1E1E24", "finish": "glossy", "rarity": "rare"},
    "ballB": {"finish": "matte"},
    "ballC": {"panels": "hexes"},
    "ballD": {"finish": "glossy", "sparkle": true},
    "ballE": {"panelColor": "nope", "finish": "glossy"},
    "ballZ": {"finish": "glossy"}
  })",
                    "ball_looks.json", t);
  const Material a = t.Get("ballA");
  EXPECT_EQ(a.pattern, Pattern::Stripes) << "the pattern of materials.json stays under the panels";
  EXPECT_EQ(a.panels, Panels::Football);
  // 0x1E is 30, so the red channel should come out as 30 / 255, about 0.118.
  EXPECT_NEAR(a.panelColor.r, 0x1E / 255.0f, 1e-3);
  EXPECT_EQ(a.finish, Finish::Glossy);
  EXPECT_TRUE(a.glow);
  EXPECT_NEAR(a.color.r, 0xF2 / 255.0f, 1e-3) << "the colour is the game's";
  EXPECT_EQ(t.Get("ballB").finish, Finish::Matte);
  EXPECT_FALSE(t.Get("ballB").glow) << "common unless the look says rare";
  // A bad entry keeps its ball as materials.json draws it, and the log names it and the fault.
  const struct {
    const char* name;
    const char* fault;
  } bad[] = {{"ballC", "panels"}, {"ballD", "sparkle"}, {"ballE", "panelColor"}, {"ballZ", "no such material"}};
  for (const auto& b : bad) {
    // The quotes are part of what is searched for, so the log has to give the name in quotes.
    EXPECT_TRUE(Logged(std::string("\"") + b.name + "\"", b.fault)) << b.name;
    // ballD and ballE both ask for a valid glossy finish beside their fault. Finding Satin here
    // shows that one bad key refuses the whole entry, with no half of it applied. For ballZ, which
    // is not in the table, Get still answers with these same defaults.
    EXPECT_EQ(t.Get(b.name).finish, Finish::Satin) << b.name;
    EXPECT_EQ(t.Get(b.name).panels, Panels::None) << b.name;
  }
  EXPECT_FALSE(t.Has("ballZ")) << "a look makes no material of its own";
}

TEST(BallLooks, ABrokenFileLeavesEveryBallAsItWas) {
  engine::Log::SetCapture(true);
  MaterialTable t;
  t.LoadText(R"({"ballA": ["#F26D6D", "plain"]})", "materials.json");
  // The first text does not parse at all. The other two are valid JSON but not an object, so they
  // hold no entries to read.
  for (const char* text : {"{ not json", "[1, 2]", "\"ballA\""}) {
    // Cleared for each text, so a message about the previous one cannot pass for this one.
    engine::Log::ClearCapture();
    LoadBallLooksText(text, "ball_looks.json", t);
    EXPECT_EQ(t.Get("ballA").finish, Finish::Satin) << text;
    EXPECT_FALSE(engine::Log::Captured().empty()) << "said why: " << text;
  }
}

TEST(BallLooks, TheShippedTableDressesEveryBallAndMakesOnlyTheBlueprintBallsRare) {
  engine::Log::SetCapture(true);
  engine::Log::ClearCapture();
  MaterialTable t;
  t.Load(engine::Resources::AssetsDir() / "materials.json");
  LoadBallLooks(engine::Resources::AssetsDir() / "ball_looks.json", t);
  // Only lines that name the looks file count as failures here. Other messages logged while
  // loading do not matter to this test.
  for (const auto& line : engine::Log::Captured())
    EXPECT_EQ(line.text.find("ball_looks.json"), std::string::npos) << line.text;
  int rare = 0, panelled = 0, glossy = 0, matte = 0;
  // The balls are numbered from 1 to 42 with no gap, and each true comparison adds one to its
  // count.
  for (int i = 1; i <= 42; ++i) {
    const Material m = t.Get("ball" + std::to_string(i));
    rare += m.glow;
    panelled += m.panels != Panels::None;
    glossy += m.finish == Finish::Glossy;
    matte += m.finish == Finish::Matte;
  }
  // The exact count works together with the list below: six rare balls in all, and these six are
  // rare, so no other ball can be.
  EXPECT_EQ(rare, 6) << "the six balls sold for blueprints";
  for (int i : {8, 15, 22, 29, 36, 42}) EXPECT_TRUE(t.Get("ball" + std::to_string(i)).glow) << i;
  EXPECT_GT(panelled, 10);
  EXPECT_GT(glossy, 10);
  EXPECT_GT(matte, 5);
}

TEST(BallSpin, TheAngleIsTheDistanceOverTheRadius) {
  EXPECT_NEAR(SpinAngle(1.0f, 0.25f), 4.0f, 1e-6);
  EXPECT_NEAR(SpinAngle(0.5f * static_cast<float>(M_PI), 0.5f), static_cast<float>(M_PI), 1e-5);
  // Compared exactly: a radius of zero has to be caught before the division, which would otherwise
  // give infinity.
  EXPECT_EQ(SpinAngle(1.0f, 0.0f), 0.0f) << "a ball of no size does not spin wildly";
}

TEST(BallSpin, RollsAboutTheAxisAcrossItsWayAndKeepsTheSpinOverJumps) {
  const glm::quat still{1, 0, 0, 0};
  const float r = 0.25f;
  // A quarter turn's distance forward (+z): the top of the ball goes forward, the bottom back,
  // so the point under the ball stays put as when rolling.
  const glm::quat q = Roll(still, {0, 0, 0.5f * static_cast<float>(M_PI) * r}, r);
  // The distance is a quarter of the way round, about 0.393 m, so the turn is 90 degrees about +x.
  // That carries the top from (0, 0.25, 0) to (0, 0, 0.25).
  const glm::vec3 top = q * glm::vec3(0, r, 0), bottom = q * glm::vec3(0, -r, 0);
  EXPECT_NEAR(top.z, r, 1e-4);
  EXPECT_NEAR(bottom.z, -r, 1e-4);
  EXPECT_NEAR(glm::dot(glm::axis(q), glm::vec3(1, 0, 0)), 1.0f, 1e-4) << "about the sideways axis";
  // Sideways (+x): about the forward axis instead.
  const glm::quat side = Roll(still, {0.3f, 0, 0}, r);
  // Rolling towards +x turns the ball about -z, so the dot product is taken without its sign. The
  // angle below is 0.3 / 0.25 = 1.2 radians.
  EXPECT_NEAR(std::fabs(glm::dot(glm::axis(side), glm::vec3(0, 0, 1))), 1.0f, 1e-4);
  EXPECT_NEAR(glm::angle(side), SpinAngle(0.3f, r), 1e-4);
  // Steps add up: two halves turn as far as the whole.
  const glm::quat halves = Roll(Roll(still, {0, 0, 0.1f}, r), {0, 0, 0.1f}, r);
  // Each half turns 0.1 / 0.25 = 0.4 radians about the same axis, and the whole turns 0.8.
  EXPECT_NEAR(glm::angle(halves), glm::angle(Roll(still, {0, 0, 0.2f}, r)), 1e-4);
  // Put back on its tee, straight down, or not moved: no turn.
  for (const glm::vec3 jump : {glm::vec3(0, 0, kPlacedDistance + 1), glm::vec3(0, -0.4f, 0), glm::vec3(0)})
    EXPECT_NEAR(glm::angle(Roll(q, jump, r)), glm::angle(q), 1e-5);
}

TEST(TrailRing, KeepsTheNewestPointsOldestFirstAndDropsByAge) {
  TrailRing ring;
  EXPECT_TRUE(ring.empty());
  const std::size_t total = TrailRing::kCapacity + 10;
  // A point's x is its push number and its time is a hundredth of that, so either one tells which
  // push a slot holds. With ten more pushes than there is room for, points 0 to 9 are lost and
  // point 10 is the oldest.
  for (std::size_t i = 0; i < total; ++i) ring.Push({static_cast<float>(i), 0, 0}, static_cast<double>(i) * 0.01);
  ASSERT_EQ(ring.size(), TrailRing::kCapacity) << "full: the oldest make room";
  EXPECT_EQ(ring[0].position.x, 10.0f);
  for (std::size_t i = 1; i < ring.size(); ++i) EXPECT_GT(ring[i].time, ring[i - 1].time) << i;
  EXPECT_EQ(ring.back().position.x, static_cast<float>(total - 1));
  // At 0.73 s a 0.1 s life keeps the points laid from 0.63 s on.
  ring.DropOlderThan(0.73, 0.1);
  ASSERT_FALSE(ring.empty());
  EXPECT_NEAR(ring[0].time, 0.63, 1e-9);
  EXPECT_EQ(ring.back().position.x, static_cast<float>(total - 1));
  ring.DropOlderThan(100, 0.1);
  EXPECT_TRUE(ring.empty());
  ring.Push({1, 2, 3}, 5);
  EXPECT_EQ(ring.size(), 1u);
  EXPECT_EQ(ring[0].position.z, 3.0f) << "reused after emptying";
}

TEST(TrailRing, TheRibbonRunsFromTheOldestPointToTheBallAndFades) {
  TrailRing ring;
  for (int i = 0; i < 5; ++i) ring.Push({0, 0, static_cast<float>(i) * 0.2f}, i * 0.05);
  std::vector<float> out;
  // Room for more than the 270 floats the ribbon needs, so the vector has no cause to move its
  // storage and the pointer check below is meaningful.
  out.reserve(1024);
  const float* before = out.data();
  AppendTrailRibbon(ring, {0, 0, 1.2f}, 0.25, 0.4, 0.15f, {1, 0, 0, 1}, {0, 3, -6}, out);
  // Five points and the ball make five gaps, each of two triangles with six vertices. A vertex is
  // nine floats: position at 0 to 2, alpha at 6.
  ASSERT_EQ(out.size(), 5u * 6 * 9) << "a quad between each two of the five points and the ball";
  EXPECT_EQ(out.data(), before) << "drawn into the buffer it was given";
  const float firstAlpha = out[6], lastAlpha = out[out.size() - 9 + 6];
  EXPECT_LT(firstAlpha, 0.5f) << "the oldest end is faint";
  EXPECT_NEAR(lastAlpha, 1.0f, 1e-4) << "solid at the ball";
  EXPECT_NEAR(out[out.size() - 9 + 2], 1.2f, 1e-4) << "and it reaches the ball";
  float widest = 0;
  // The trail runs along z at x = 0, so a vertex's distance from x = 0 is how far it stands to the
  // side of the path.
  for (std::size_t v = 0; v + 9 <= out.size(); v += 9) widest = std::max(widest, std::fabs(out[v]));
  EXPECT_NEAR(widest, 0.15f, 1e-3) << "twice the width (half on each side) at the ball";
  out.clear();
  TrailRing none;
  AppendTrailRibbon(none, {0, 0, 0}, 0, 0.4, 0.15f, {1, 0, 0, 1}, {0, 3, -6}, out);
  EXPECT_TRUE(out.empty()) << "no points, no ribbon";
}

// A flight at 60 frames a second, each step `step` metres.
struct Flight {
  // The watch, position and clock carry over from one Fly to the next, so a test can chain legs
  // into one flight.
  BounceWatch watch;
  glm::vec3 at{0, 0.5f, 0};
  double time = 0;
  int bounces = 0;
  glm::vec3 where{0};
  void Fly(const glm::vec3& step, int frames) {
    for (int i = 0; i < frames; ++i) {
      at += step;
      time += 1 / 60.0;
      // Left unset, and read only when Feed reports a bounce.
      glm::vec3 hit;
      if (watch.Feed(at, time, hit)) {
        ++bounces;
        where = hit;
      }
    }
  }
};

TEST(BounceWatch, ASharpTurnInFlightIsABounceAndACurveOrAPlacingIsNot) {
  Flight bounce;
  bounce.Fly({0, 0, 0.2f}, 20);
  // The last position fed before the way changes. The bounce can only be noticed a step later, yet
  // it must be reported here and not where the ball is by then.
  const glm::vec3 turn = bounce.at;
  bounce.Fly({0.02f, 0, -0.1f}, 20);
  EXPECT_EQ(bounce.bounces, 1) << "one puff for the bounce";
  EXPECT_NEAR(glm::distance(bounce.where, turn), 0, 1e-4) << "where the ball turned";

  Flight curve;  // a bent shot turns three degrees a frame
  glm::vec3 dir{0, 0, 0.2f};
  // The shot bends well over 90 degrees in all, so the watch must judge the turn from step to step
  // and not the sum.
  for (int i = 0; i < 40; ++i) {
    curve.Fly(dir, 1);
    dir = glm::angleAxis(glm::radians(3.0f), glm::vec3(0, 1, 0)) * dir;
  }
  EXPECT_EQ(curve.bounces, 0);

  Flight placed;  // flown, put back on the tee, then still
  placed.Fly({0, 0, 0.2f}, 20);
  // Twenty steps of 0.2 m are undone in one frame. The way reverses as sharply as in a bounce, so
  // the length of the jump has to tell them apart.
  placed.Fly({0, 0, -4.0f}, 1);
  placed.Fly({0, 0, 0}, 10);
  EXPECT_EQ(placed.bounces, 0);

  Flight slow;  // a ball nudged back and forth on the ground is no bounce
  slow.Fly({0, 0, 0.01f}, 5);
  slow.Fly({0, 0, -0.01f}, 5);
  EXPECT_EQ(slow.bounces, 0);

  Flight paused;  // stopped for the frame the game answers the hit in, then thrown back
  paused.Fly({0, 0, 0.2f}, 10);
  const glm::vec3 wall = paused.at;
  // One still frame has no direction of its own and must not wipe out the one the ball came in
  // with. The 60 still frames of the next case must.
  paused.Fly({0, 0, 0}, 1);
  paused.Fly({0, 0, -0.1f}, 5);
  EXPECT_EQ(paused.bounces, 1);
  EXPECT_NEAR(glm::distance(paused.where, wall), 0, 1e-4);

  Flight rested;  // at rest for a second, then shot the other way: a new flight, no bounce
  rested.Fly({0, 0, 0.2f}, 10);
  rested.Fly({0, 0, 0}, 60);
  rested.Fly({0, 0, -0.2f}, 10);
  EXPECT_EQ(rested.bounces, 0);

  Flight twice;  // against a wall and back from another: a puff each
  twice.Fly({0, 0, 0.2f}, 10);
  twice.Fly({0, 0, -0.2f}, 30);
  twice.Fly({0, 0, 0.2f}, 10);
  EXPECT_EQ(twice.bounces, 2);
}

TEST(ParticlePool, APuffSwellsFadesAndIsDrawnRound) {
  ParticlePool pool(64);
  pool.Puff({1, 0.5f, 2}, 16);
  ASSERT_EQ(pool.alive(), 16u);
  float size = 0;
  for (const auto& p : pool) size += p.size;
  std::vector<float> quads;
  pool.AppendQuads({1, 0, 0}, {0, 1, 0}, quads);
  ASSERT_EQ(quads.size(), 16 * ParticlePool::kFloatsPerParticle);
  EXPECT_NE(quads[7], quads[7 + 9]) << "corner uvs, so the round-blob draw softens it";
  // Twelve steps are 0.2 s. The sizes are compared as sums, so a particle dying this early would
  // count against the swelling.
  for (int i = 0; i < 12; ++i) pool.Update(1 / 60.0f);
  float grown = 0;
  for (const auto& p : pool) {
    grown += p.size;
    EXPECT_LT(glm::distance(p.position, glm::vec3(1, 0.5f, 2)), 1.0f) << "dust stays where it struck";
  }
  EXPECT_GT(grown, size * 1.2f) << "and swells";
  // The cap on steps makes a puff that never dies fail the check below instead of looping for
  // ever.
  for (int i = 0; i < 60 && pool.alive() > 0; ++i) pool.Update(1 / 60.0f);
  EXPECT_EQ(pool.alive(), 0u) << "gone within a second";
}

TEST(NetRipples, AWaveRunsForASecondOnTheNetThatCaughtTheBall) {
  NetRipples ripples;
  // These addresses are only keys with no Transform behind them, so the ripples may compare the
  // pointers but must not read through them.
  const auto* net = reinterpret_cast<const engine::Transform*>(0x10);
  const auto* other = reinterpret_cast<const engine::Transform*>(0x20);
  // A net 3.7 wide, 1.9 tall and 0.1 deep, its centre at (0, 1, 15).
  glm::mat4 model = glm::scale(glm::translate(glm::mat4(1.0f), {0, 1, 15}), {3.7f, 1.9f, 0.1f});
  NetRipples::Wave w;
  EXPECT_FALSE(ripples.any());
  ripples.Start(net, {0.74f, 1.19f, 14.9f}, 10.0);
  ASSERT_TRUE(ripples.Find(net, model, 10.25, w));
  // From the centre the strike is (0.74, 0.19, -0.1), and divided by the net's size that is (0.2,
  // 0.1, -1). The depth lies outside the unit box, so it is brought back to the face at -0.5.
  EXPECT_NEAR(w.centreAndAge.x, 0.2f, 1e-4) << "struck in the net's own frame";
  EXPECT_NEAR(w.centreAndAge.y, 0.1f, 1e-4);
  EXPECT_NEAR(w.centreAndAge.z, -0.5f, 1e-4) << "on its face";
  EXPECT_NEAR(w.centreAndAge.w, 0.25f, 1e-6);
  EXPECT_EQ(w.axis, glm::vec3(0, 0, 1)) << "it bulges along its thinnest side";
  EXPECT_NEAR(w.scale.x, 3.7f, 1e-4);
  EXPECT_FALSE(ripples.Find(other, model, 10.25, w));
  EXPECT_FALSE(ripples.Find(net, model, 11.1, w)) << "still after a second";
  // Find already refuses a wave of this age. Expire is what takes it out, so that any() turns
  // false.
  ripples.Expire(11.1);
  EXPECT_FALSE(ripples.any());
  // Six different nets are struck within 0.05 s, so none has run out at 20.1. The last one must be
  // found even if the earlier ones fill every place.
  for (int i = 0; i < 6; ++i)
    ripples.Start(reinterpret_cast<const engine::Transform*>(0x100 + i * 8), {0, 1, 15}, 20.0 + i * 0.01);
  EXPECT_TRUE(ripples.Find(reinterpret_cast<const engine::Transform*>(0x100 + 5 * 8), model, 20.1, w))
      << "a new ripple takes the oldest's place";
}

TEST(NetRipples, TheDividedBoxIsTheUnitBoxFacingOutwardWithVerticesToMove) {
  const MeshGeometry g = DividedBox(8);
  // Eight cells a side need nine vertices a side. The six faces share none, even along the edges
  // of the box.
  EXPECT_EQ(g.vertexCount(), 6u * 9 * 9);
  // Signed volume by the divergence theorem: 1 only when the box is whole and every triangle
  // faces out, as back-face culling needs.
  double volume = 0;
  // Six floats to a vertex with the position first, widened to double so that rounding stays small
  // in the sum.
  auto p = [&](std::uint32_t i) { return glm::dvec3(g.vertices[i * 6], g.vertices[i * 6 + 1], g.vertices[i * 6 + 2]); };
  // Each triangle and the origin span a tetrahedron whose signed volume is a sixth of this
  // product. One wound the wrong way subtracts its share, and the sum misses 1.
  for (std::size_t t = 0; t < g.indices.size(); t += 3)
    volume += glm::dot(p(g.indices[t]), glm::cross(p(g.indices[t + 1]), p(g.indices[t + 2]))) / 6.0;
  EXPECT_NEAR(volume, 1.0, 1e-6);
}

}  // namespace
}  // namespace frontend
