#include "frontend/PortraitRenderer.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <exception>
#include <string>

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "frontend/SceneRenderer.h"
#include "system/Log.h"

namespace frontend {
namespace {

constexpr int kDrawn = 2 * PortraitRenderer::kSize;

// Where a portrait's camera stands: in front of the face, a little above it, close enough
// that the head and the top of the shoulders fill the picture and tall hats still fit.
constexpr float kFieldOfView = 20;
const glm::vec3 kEye{0, 1.95f, 3.3f}, kTarget{0, 1.7f, 0};

// A ball's camera looks down on the unit ball from a quarter above its front, far enough that
// it fills four fifths of the picture and leaves room round it for its shadow or its light.
constexpr float kBallDistance = 3.6f, kBallElevation = 25 * engine::math::kDeg2Rad;
const glm::vec3 kBallEye{0, kBallDistance* std::sin(kBallElevation), kBallDistance* std::cos(kBallElevation)};
// The ball turned a third about its axis and leant a little, so its panels and seams cross
// the picture as curves rather than lining up with its edge.
constexpr float kBallTurn = 35 * engine::math::kDeg2Rad, kBallLean = 14 * engine::math::kDeg2Rad;
// A rare ball's light in a picture: at the height of its breath (it breathes five radians a second).
constexpr double kGlowMoment = engine::math::kPi / 10;

// A view of the scene's kind (camera space looks down +z, x right, y up) from `eye` to `target`.
glm::mat4 LookAt(const glm::vec3& eye, const glm::vec3& target) {
  const glm::vec3 f = glm::normalize(target - eye);
  const glm::vec3 r = glm::normalize(glm::cross(glm::vec3(0, 1, 0), f));
  const glm::vec3 u = glm::cross(f, r);
  glm::mat4 view(1.0f);
  for (int i = 0; i < 3; ++i) {
    view[i][0] = r[i];
    view[i][1] = u[i];
    view[i][2] = f[i];
  }
  view[3] = glm::vec4(-glm::dot(r, eye), -glm::dot(u, eye), -glm::dot(f, eye), 1);
  return view;
}

// Half the drawn size in each direction, so each pixel averages four and the edges are smooth;
// turned over, as the UI keeps its pictures top row first. Colours are averaged by their
// coverage, so an edge keeps its colour instead of darkening towards the cleared black.
SpritePixels Shrink(const std::vector<std::uint8_t>& drawn) {
  constexpr int n = PortraitRenderer::kSize;
  SpritePixels out;
  out.width = out.height = n;
  out.rgba.resize(static_cast<std::size_t>(n) * n * 4);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      unsigned sum[4] = {};
      for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx) {
          const std::uint8_t* p = &drawn[((static_cast<std::size_t>(2 * y + dy) * kDrawn) + 2 * x + dx) * 4];
          for (int c = 0; c < 3; ++c) sum[c] += p[c] * p[3];
          sum[3] += p[3];
        }
      std::uint8_t* q = &out.rgba[((static_cast<std::size_t>(n - 1 - y) * n) + x) * 4];
      for (int c = 0; c < 3; ++c) q[c] = static_cast<std::uint8_t>(sum[3] ? sum[c] / sum[3] : 0);
      q[3] = static_cast<std::uint8_t>(sum[3] / 4);
    }
  return out;
}

// What a portrait changes of the caller's GL state, put back when it is done.
class SavedState {
 public:
  SavedState() {
    glGetIntegerv(GL_VIEWPORT, viewport_);
    glGetIntegerv(GL_SCISSOR_BOX, scissor_);
    glGetIntegerv(GL_CURRENT_PROGRAM, &program_);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vao_);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture_);
    glGetIntegerv(GL_FRONT_FACE, &frontFace_);
    glGetIntegerv(GL_DEPTH_FUNC, &depthFunc_);
    glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment_);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear_);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask_);
    blend_ = glIsEnabled(GL_BLEND);
    depthTest_ = glIsEnabled(GL_DEPTH_TEST);
    cull_ = glIsEnabled(GL_CULL_FACE);
    scissorTest_ = glIsEnabled(GL_SCISSOR_TEST);
  }
  SavedState(const SavedState&) = delete;
  SavedState& operator=(const SavedState&) = delete;
  ~SavedState() {
    glViewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3]);
    glScissor(scissor_[0], scissor_[1], scissor_[2], scissor_[3]);
    glUseProgram(static_cast<GLuint>(program_));
    glBindVertexArray(static_cast<GLuint>(vao_));
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture_));
    glFrontFace(static_cast<GLenum>(frontFace_));
    glDepthFunc(static_cast<GLenum>(depthFunc_));
    glPixelStorei(GL_PACK_ALIGNMENT, packAlignment_);
    glClearColor(clear_[0], clear_[1], clear_[2], clear_[3]);
    glDepthMask(depthMask_);
    Toggle(GL_BLEND, blend_);
    Toggle(GL_DEPTH_TEST, depthTest_);
    Toggle(GL_CULL_FACE, cull_);
    Toggle(GL_SCISSOR_TEST, scissorTest_);
  }

 private:
  static void Toggle(GLenum what, GLboolean on) { on ? glEnable(what) : glDisable(what); }
  GLint viewport_[4] = {}, scissor_[4] = {}, program_ = 0, vao_ = 0, texture_ = 0, frontFace_ = GL_CCW,
        depthFunc_ = GL_LESS, packAlignment_ = 4;
  GLfloat clear_[4] = {};
  GLboolean depthMask_ = GL_TRUE, blend_ = GL_FALSE, depthTest_ = GL_FALSE, cull_ = GL_FALSE, scissorTest_ = GL_FALSE;
};

// What lies under a ball on its card, added beneath the picture: a soft shadow below it, or, for
// a rare ball, its own light all round it, as the level draws a halo about it. The ball is the
// disc of `radius` pixels about the picture's centre.
void AddUnderBall(SpritePixels& p, float radius, const glm::vec4& glow) {
  const float c = static_cast<float>(p.width) / 2;
  const bool lit = glow.a > 0;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const float dx = static_cast<float>(x) + 0.5f - c, dy = static_cast<float>(y) + 0.5f - c;
      float a;
      glm::vec3 colour;
      if (lit) {
        const float out = std::sqrt(dx * dx + dy * dy) - radius;
        a = std::clamp(1 - out / (c - radius), 0.0f, 1.0f);
        a = 0.85f * a * a;
        colour = glm::vec3(glow);
      } else {
        // An ellipse where the ball meets the card, just below its middle (y runs down).
        const float ex = dx / (radius * 1.05f), ey = (dy - radius * 0.72f) / (radius * 0.42f);
        a = 0.5f * std::clamp(1.2f - std::sqrt(ex * ex + ey * ey), 0.0f, 1.0f);
        colour = glm::vec3(0.03f, 0.04f, 0.1f);
      }
      std::uint8_t* q =
          &p.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(p.width) + static_cast<std::size_t>(x)) * 4];
      // The ball over it: colours kept straight, weighted by how much of each shows.
      const float top = q[3] / 255.0f, under = a * (1 - top), both = top + under;
      if (both <= 0) continue;
      for (int k = 0; k < 3; ++k)
        q[k] = static_cast<std::uint8_t>(std::lround((q[k] * top + colour[k] * 255.0f * under) / both));
      q[3] = static_cast<std::uint8_t>(std::lround(both * 255.0f));
    }
}

}  // namespace

PortraitRenderer::PortraitRenderer(CharacterLooks looks, MaterialTable materials, std::shared_ptr<LitPrograms> lit)
    : looks_(std::move(looks)),
      materials_(std::move(materials)),
      ownsPrograms_(!lit),
      lit_(lit ? std::move(lit) : std::make_shared<LitPrograms>()) {}

bool PortraitRenderer::IsPortrait(std::string_view name) { return name.find("skin") != std::string_view::npos; }

bool PortraitRenderer::IsBallPicture(std::string_view name) {
  if (name.rfind("item_", 0) == 0) name.remove_prefix(5);
  if (name.rfind("ball", 0) != 0 || name.size() == 4) return false;
  return std::all_of(name.begin() + 4, name.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

std::vector<std::string> PortraitRenderer::Items() const {
  std::vector<std::string> names = looks_.Names();
  for (std::string& ball : materials_.Names())
    if (IsBallPicture(ball)) names.push_back(std::move(ball));
  return names;
}

bool PortraitRenderer::CanRender(int width, int height) const {
  // WebGL 2 reads back no depth, which tells a picture's background here: the page keeps the
  // flat pictures drawn from the same look data.
#ifdef __EMSCRIPTEN__
  constexpr bool kCanReadDepth = false;
#else
  constexpr bool kCanReadDepth = true;
#endif
  // The level's programs are built by the window in its first frames (a failure there closes it).
  return kCanReadDepth && !failed_ && (ownsPrograms_ || lit_->ready()) && width >= kDrawn && height >= kDrawn;
}

const GpuMesh& PortraitRenderer::MeshFor(engine::MeshKind kind, const char* customName) {
  const std::string name = kind == engine::MeshKind::Custom && customName ? customName : "";
  auto& slot = meshes_[{static_cast<int>(kind), name}];
  if (!slot) slot = std::make_unique<GpuMesh>(MeshGeometry::For(kind, name));
  return *slot;
}

SpritePixels PortraitRenderer::Render(std::string_view name, int width, int height) {
  if (!CanRender(width, height)) return {};
  // The sun from the upper left as the level's camera sees it, but in front of the picture
  // rather than above it: the level shows a character's back and sides, a portrait its face.
  const glm::vec3 sun = glm::normalize(glm::vec3(0.45f, 0.7f, 0.75f));
  if (!IsBallPicture(name)) {
    // Standing still and smiling, the way the character greets a buyer.
    Rig rig = CharacterPose::RigFor(0, -1, false, false, 0);
    rig.face = Expression::Happy;
    BuildFigure(looks_.Get(name), rig, parts_);
    if (!DrawParts({kEye, kTarget, kFieldOfView, sun})) return {};
    return Shrink(drawn_);
  }
  const std::string_view ball = name.rfind("item_", 0) == 0 ? name.substr(5) : name;
  const Material material = materials_.Get(ball);
  const glm::mat4 turned =
      glm::rotate(glm::rotate(glm::mat4(1.0f), kBallLean, glm::vec3(0, 0, 1)), kBallTurn, glm::vec3(0, 1, 0));
  parts_.assign(1, FigurePart{engine::MeshKind::Sphere, nullptr, turned, material});
  // The field of view that puts the ball's outline at four fifths of the picture's half.
  const float angular = std::asin(0.5f / kBallDistance);
  const float fieldOfView = 2 * std::atan(std::tan(angular) / 0.8f) / engine::math::kDeg2Rad;
  if (!DrawParts({kBallEye, glm::vec3(0.0f), fieldOfView, sun})) {
    engine::Log::Warning("frontend: the picture of " + std::string(ball) + " drew nothing; it is drawn flat");
    return {};
  }
  SpritePixels picture = Shrink(drawn_);
  AddUnderBall(picture, 0.8f * kSize / 2, GlowOf(material, kGlowMoment));
  return picture;
}

bool PortraitRenderer::DrawParts(const Shot& shot) {
  const SavedState saved;
  // Drawn in the bottom-left corner of the frame about to be drawn, before the frame's own clear
  // covers it: no framebuffer of its own, as with one cleared llvmpipe drew every later frame of
  // the window about 4 ms slower.
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, 0, kDrawn, kDrawn);
  glViewport(0, 0, kDrawn, kDrawn);
  glClearColor(0, 0, 0, 0);
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_CULL_FACE);
  glFrontFace(GL_CW);  // the scene's winding, as the level draws it

  // Lit by the level's programs under the level's sky, nearer than any fog.
  if (!lit_->ready()) {
    try {
      lit_->Build();
    } catch (const std::exception& e) {
      engine::Log::Warning(std::string("frontend: item pictures are drawn flat: ") + e.what());
    }
    if (!lit_->ready()) {
      failed_ = true;
      return false;
    }
  }
  const SceneRenderer::SkyColours sky = SceneRenderer::SkyFor(nullptr);
  lit_->SetView({SceneRenderer::Perspective(shot.fieldOfView, 1, 0.1f, 20) * LookAt(shot.eye, shot.target), shot.sun,
                 shot.eye, sky.top, sky.horizon, sky.ground, glm::vec2(1e6f, 2e6f)});
  for (const FigurePart& part : parts_) {
    ShaderProgram& lit = lit_->For(part.material, false);
    lit.Use();
    lit.Set("uRipple", glm::vec4(0, 0, 0, -1));  // standing still
    lit.Set("uModel", part.local);
    lit.Set("uNormalMatrix", glm::inverseTranspose(glm::mat3(part.local)));
    LitPrograms::SetMaterial(lit, part.material, kGlowMoment);
    MeshFor(part.kind, part.customName).Draw();
  }

  drawn_.resize(static_cast<std::size_t>(kDrawn) * kDrawn * 4);
  depths_.resize(static_cast<std::size_t>(kDrawn) * kDrawn);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, kDrawn, kDrawn, GL_RGBA, GL_UNSIGNED_BYTE, drawn_.data());
  // A window's frame often keeps no alpha, so the background is told by its depth: still the
  // cleared far plane where no part was drawn.
  glReadPixels(0, 0, kDrawn, kDrawn, GL_DEPTH_COMPONENT, GL_FLOAT, depths_.data());
  bool any = false;
  for (std::size_t i = 0; i < depths_.size(); ++i) {
    const bool drawn = depths_[i] < 1.0f;
    drawn_[i * 4 + 3] = drawn ? 255 : 0;
    any = any || drawn;
  }
  return any;
}

}  // namespace frontend
