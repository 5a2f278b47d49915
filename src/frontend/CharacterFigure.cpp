/*
 * Assembles a character from simple meshes, each with its own transform and material. BuildFigure
 * works outwards from the rig's body frame: legs hang from it directly, while the torso frame
 * carries the arms and the head, and the head frame carries the face and the hair or hat. Turning
 * a frame therefore moves whatever was built from it. Builder appends the parts to the caller's
 * vector, and the look supplies colours and proportions while the rig supplies angles, breath and
 * expression.
 */
#include "frontend/CharacterFigure.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace frontend {
namespace {

using engine::MeshKind;

// Factors on the regular build's sizes, where 1 changes nothing. Width also moves the legs apart
// and, through the chest, the arms; height stretches the torso and arms but not the legs, which
// have their own factor.
struct Build {
  float width = 1, legs = 1, belly = 1, height = 1;
};

Build BuildOf(BodyShape shape) {
  switch (shape) {
    case BodyShape::Slim:
      return {0.82f, 1.06f, 0.85f, 1.02f};
    case BodyShape::Stocky:
      return {1.22f, 0.88f, 1.1f, 0.94f};
    case BodyShape::Tall:
      return {0.95f, 1.14f, 0.95f, 1.1f};
    case BodyShape::Round:
      return {1.12f, 0.9f, 1.4f, 0.96f};
    case BodyShape::Regular:
      break;
  }
  return {};
}

Material Plain(engine::Color c) {
  Material m;
  m.color = c;
  return m;
}

const engine::Color kEyeWhite{0.98f, 0.98f, 0.98f, 1}, kPupil{0.08f, 0.08f, 0.12f, 1}, kMouth{0.55f, 0.12f, 0.15f, 1},
    kCheek{0.98f, 0.55f, 0.6f, 1}, kGold{1.0f, 0.78f, 0.15f, 1};

// Moves first and scales second, so `at` is measured in the units of `m` and is not stretched by
// `size`.
glm::mat4 Scaled(glm::mat4 m, glm::vec3 at, glm::vec3 size) { return glm::scale(glm::translate(m, at), size); }

class Builder {
 public:
  // Clearing here is what makes each build replace the last one. The vector is held by reference
  // and must outlive the builder.
  explicit Builder(std::vector<FigurePart>& out) : out_(out) { out_.clear(); }
  void Add(MeshKind kind, const glm::mat4& m, const Material& material, const char* custom = nullptr) {
    out_.push_back({kind, custom, m, material});
  }
  // A small round part: eyes, cheeks, hands, buns.
  void Bead(const glm::mat4& m, const Material& material) { Add(MeshKind::Custom, m, material, "bead"); }
  // A limb hanging from `pivot` in frame `m`, swung forward by `pitch` and out to `side` (x sign)
  // by `raise`; returns the frame at its far end.
  glm::mat4 Limb(const glm::mat4& m, glm::vec3 pivot, float side, float pitch, float raise, float length, float radius,
                 const Material& material) {
    // The order matters: the pivot is placed first so both turns happen about the joint, and the
    // raise comes before the pitch so the swing takes place in the already raised limb's frame.
    glm::mat4 j = glm::translate(m, pivot);
    j = glm::rotate(j, glm::radians(side * raise), {0, 0, 1});
    j = glm::rotate(j, glm::radians(-pitch), {1, 0, 0});
    Add(MeshKind::Custom, Scaled(j, {0, -length / 2, 0}, {2 * radius, length / 2, 2 * radius}), material, "limb");
    // Built from the unscaled joint frame, so a hand or shoe attached here follows the limb's
    // turns without being squashed by its length and radius.
    return glm::translate(j, {0, -length, 0});
  }

 private:
  std::vector<FigurePart>& out_;
};

// A point on the front of the head, just proud of the surface.
glm::vec3 OnFace(float x, float y) {
  // Solves the sphere for z at the given x and y. An eye at (0.095, 0.04) gets sqrt(0.0676 -
  // 0.0090 - 0.0016) - 0.004, about 0.235. The clamp keeps a point outside the head's outline from
  // giving the root of a negative number.
  const float r = FigureLayout::kHeadRadius;
  return {x, y, std::sqrt(std::max(0.0f, r * r - x * x - y * y)) - 0.004f};
}

// Works in the head's frame, so the features follow its tilt. The expression changes eye height,
// eye opening and mouth curve, and adds brows when sad or cheeks when happy.
void Face(Builder& b, const glm::mat4& head, Expression face) {
  const Material white = Plain(kEyeWhite), pupil = Plain(kPupil), mouth = Plain(kMouth);
  const float eyeY = face == Expression::Sad ? 0.02f : 0.04f;
  const float lid = face == Expression::Happy ? 0.75f : face == Expression::Sad ? 0.6f : 1.0f;
  for (float side : {-1.0f, 1.0f}) {
    const glm::vec3 at = OnFace(side * 0.095f, eyeY);
    b.Bead(Scaled(head, at, {0.1f, 0.11f * lid, 0.04f}), white);
    // The pupil is set 0.017 further forward than the white, otherwise the white would cover it.
    b.Bead(Scaled(head, at + glm::vec3(0, -0.005f, 0.017f), {0.055f, 0.065f * lid, 0.03f}), pupil);
    if (face == Expression::Sad) {
      // Brows raised in the middle: worried.
      glm::mat4 brow = glm::translate(head, OnFace(side * 0.095f, 0.12f));
      brow = glm::rotate(brow, glm::radians(side * -18.0f), {0, 0, 1});
      b.Add(MeshKind::Box, glm::scale(brow, {0.09f, 0.018f, 0.02f}), pupil);
    }
    if (face == Expression::Happy)
      b.Bead(Scaled(head, OnFace(side * 0.15f, -0.06f), {0.07f, 0.045f, 0.02f}), Plain(kCheek));
  }
  // The mouth: three short strokes, curved up for a smile and down for a frown.
  const float curve = face == Expression::Happy ? 1.0f : face == Expression::Sad ? -1.0f : 0.0f;
  const float thick = face == Expression::Happy ? 0.042f : 0.03f;
  b.Add(MeshKind::Box, Scaled(head, OnFace(0, -0.1f - 0.01f * curve), {0.07f, thick, 0.03f}), mouth);
  for (float side : {-1.0f, 1.0f}) {
    glm::mat4 m = glm::translate(head, OnFace(side * 0.058f, -0.1f + 0.006f * curve));
    // For a smile the right stroke turns by +32 degrees and the left by -32, lifting the outer
    // ends; a frown reverses both, and a neutral curve of 0 leaves the three strokes level.
    m = glm::rotate(m, glm::radians(side * 32.0f * curve), {0, 0, 1});
    b.Add(MeshKind::Box, glm::scale(m, {0.055f, thick, 0.03f}), mouth);
  }
}

// The look's hair colour also colours the hats, with patternColor for their bands and trim. Only
// the styles that call shortHair have hair under the extra parts; the crown is gold and uses the
// hair colour for its jewel.
void HairOrHat(Builder& b, const glm::mat4& head, const CharacterLook& look) {
  const Material hair = Plain(look.hair);
  const float r = FigureLayout::kHeadRadius;
  auto shortHair = [&] {
    // Slightly wider than the skull but shifted up and back, which leaves the face uncovered.
    b.Add(MeshKind::Sphere, Scaled(head, {0, 0.075f, -0.06f}, glm::vec3(2.15f * r, 1.85f * r, 2.1f * r)), hair);
  };
  switch (look.headwear) {
    case Headwear::None:
      break;
    case Headwear::Short:
      shortHair();
      break;
    case Headwear::Spiky:
      shortHair();
      for (int i = 0; i < 5; ++i) {
        // The five spikes fan from -50 to 50 degrees in steps of 25. Each leans outwards by 0.8 of
        // its angle, so the outermost tip 40 degrees sideways, and all tip 20 degrees back.
        const float a = glm::radians(-50.0f + 25.0f * static_cast<float>(i));
        glm::mat4 m = glm::translate(head, {std::sin(a) * 0.16f, 0.22f + 0.03f * std::cos(a), -0.04f});
        m = glm::rotate(m, -a * 0.8f, {0, 0, 1});
        m = glm::rotate(m, glm::radians(-20.0f), {1, 0, 0});
        b.Add(MeshKind::Custom, glm::scale(m, {0.11f, 0.2f, 0.11f}), hair, "spike");
      }
      break;
    case Headwear::Long:
      shortHair();
      b.Add(MeshKind::Capsule, Scaled(head, {0, -0.12f, -0.13f}, {0.5f, 0.2f, 0.2f}), hair);
      break;
    case Headwear::Bun:
      shortHair();
      b.Bead(Scaled(head, {0, 0.26f, -0.1f}, glm::vec3(0.2f)), hair);
      break;
    case Headwear::Mohawk:
      b.Add(MeshKind::Box, Scaled(head, {0, 0.23f, -0.05f}, {0.07f, 0.14f, 0.42f}), hair);
      break;
    case Headwear::Cap:
      b.Add(MeshKind::Sphere, Scaled(head, {0, 0.09f, -0.01f}, {0.55f, 0.38f, 0.55f}), hair);
      b.Add(MeshKind::Cylinder, Scaled(head, {0, 0.12f, 0.22f}, {0.36f, 0.012f, 0.24f}), hair);
      break;
    case Headwear::Beanie:
      b.Add(MeshKind::Sphere, Scaled(head, {0, 0.1f, -0.01f}, {0.56f, 0.46f, 0.56f}), hair);
      b.Add(MeshKind::Cylinder, Scaled(head, {0, 0.08f, -0.01f}, {0.57f, 0.04f, 0.57f}), Plain(look.patternColor));
      b.Bead(Scaled(head, {0, 0.34f, -0.02f}, glm::vec3(0.12f)), Plain(look.patternColor));
      break;
    case Headwear::TopHat:
      b.Add(MeshKind::Cylinder, Scaled(head, {0, 0.2f, 0}, {0.62f, 0.012f, 0.62f}), hair);
      b.Add(MeshKind::Cylinder, Scaled(head, {0, 0.35f, 0}, {0.4f, 0.15f, 0.4f}), hair);
      b.Add(MeshKind::Cylinder, Scaled(head, {0, 0.25f, 0}, {0.41f, 0.03f, 0.41f}), Plain(look.patternColor));
      break;
    case Headwear::Crown:
      b.Add(MeshKind::Cylinder, Scaled(head, {0, 0.24f, 0}, {0.36f, 0.05f, 0.36f}), Plain(kGold));
      for (int i = 0; i < 5; ++i) {
        // Five points, 72 degrees apart, close the full circle around the band.
        const float a = glm::radians(72.0f * static_cast<float>(i));
        b.Add(MeshKind::Custom, Scaled(head, {std::sin(a) * 0.15f, 0.34f, std::cos(a) * 0.15f}, {0.08f, 0.08f, 0.08f}),
              Plain(kGold), "spike");
      }
      b.Bead(Scaled(head, {0, 0.25f, 0.18f}, glm::vec3(0.06f)), Plain(look.hair));
      break;
  }
}

}  // namespace

void BuildFigure(const CharacterLook& look, const Rig& rig, std::vector<FigurePart>& out) {
  Builder b(out);
  const Build shape = BuildOf(look.body);
  const glm::mat4& root = rig.body;
  const Material skin = Plain(look.skin), trousers = Plain(look.trousers), shoes = Plain(look.shoes);
  Material shirt = Plain(look.shirt);
  shirt.pattern = look.pattern;
  shirt.patternColor = look.patternColor;

  const float legLength = 0.72f * shape.legs;
  // The extra 0.06 leaves room for the shoe under the leg: a regular leg of 0.72 puts the hip at
  // 0.78 and the ankle at 0.06.
  const float hipY = legLength + 0.06f;
  // Side -1 takes the rig's left values and +1 its right ones, for the legs here and the arms
  // below. Legs start from the root, so leaning the torso leaves the feet where they are.
  for (float side : {-1.0f, 1.0f}) {
    const float pitch = side < 0 ? rig.leftLeg : rig.rightLeg;
    const glm::mat4 foot =
        b.Limb(root, {side * 0.11f * shape.width, hipY, 0}, side, pitch, 0, legLength, 0.095f, trousers);
    b.Add(MeshKind::Box, Scaled(foot, {0, -0.02f, 0.05f}, {0.17f, 0.09f, 0.28f}), shoes);
  }

  // The torso leans about the hips; arms and head ride on it.
  glm::mat4 torso = glm::translate(root, {0, hipY, 0});
  torso = glm::rotate(torso, glm::radians(rig.torsoLean), {1, 0, 0});
  const float torsoHeight = 0.66f * shape.height;
  // Breath widens and deepens the chest but does not lengthen it, so the neck and head keep their
  // height while breathing.
  const glm::vec3 chest{0.27f * shape.width * rig.breath, torsoHeight / 2, 0.17f * shape.belly * rig.breath};
  b.Add(MeshKind::Capsule, Scaled(torso, {0, torsoHeight / 2 - 0.02f, 0}, {2 * chest.x, chest.y, 2 * chest.z}), shirt);
  b.Add(MeshKind::Capsule, Scaled(torso, {0, 0.02f, 0}, {2 * chest.x * 0.95f, 0.1f, 2 * chest.z * 0.95f}), trousers);

  const float shoulderY = torsoHeight - 0.06f;
  for (float side : {-1.0f, 1.0f}) {
    const float pitch = side < 0 ? rig.leftArm : rig.rightArm;
    const float raise = side < 0 ? rig.leftRaise : rig.rightRaise;
    const glm::mat4 hand =
        b.Limb(torso, {side * (chest.x + 0.07f), shoulderY, 0}, side, pitch, raise, 0.5f * shape.height, 0.07f, shirt);
    b.Bead(Scaled(hand, {0, -0.02f, 0}, glm::vec3(0.16f)), skin);
  }

  b.Add(MeshKind::Cylinder, Scaled(torso, {0, torsoHeight + 0.02f, 0}, {0.16f, 0.05f, 0.16f}), skin);
  // The tilt is applied at the neck before moving up by the head's radius, so the head nods about
  // the neck rather than spinning about its centre. For a regular build standing still the centre
  // ends at 0.78 + 0.66 + 0.06 + 0.26 = 1.76, which is FigureLayout::kHeadY and must stay in step
  // with it.
  glm::mat4 head = glm::translate(torso, {0, torsoHeight + 0.06f, 0});
  head = glm::rotate(head, glm::radians(rig.headTilt), {1, 0, 0});
  head = glm::translate(head, {0, FigureLayout::kHeadRadius, 0});
  b.Add(MeshKind::Sphere, glm::scale(head, glm::vec3(2 * FigureLayout::kHeadRadius)), skin);
  Face(b, head, rig.face);
  HairOrHat(b, head, look);
}

}  // namespace frontend
