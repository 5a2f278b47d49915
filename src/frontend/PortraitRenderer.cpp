#include "frontend/PortraitRenderer.h"

#include <algorithm>
#include <exception>
#include <string>

#include <glm/gtc/matrix_inverse.hpp>

#include "frontend/SceneRenderer.h"
#include "frontend/SceneShaders.h"
#include "system/Log.h"

namespace frontend {
namespace {

constexpr int kDrawn = 2 * PortraitRenderer::kSize;

// Where the portrait's camera stands: in front of the face, a little above it, close enough
// that the head and the top of the shoulders fill the picture and tall hats still fit.
constexpr float kFieldOfView = 20;
const glm::vec3 kEye{0, 1.95f, 3.3f}, kTarget{0, 1.7f, 0};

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

glm::vec4 ToGlm(engine::Color c) { return {c.r, c.g, c.b, c.a}; }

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

}  // namespace

static_assert(PortraitRenderer::kPatterns == SceneRenderer::kPatterns);

PortraitRenderer::PortraitRenderer(CharacterLooks looks) : looks_(std::move(looks)) {}

bool PortraitRenderer::IsPortrait(std::string_view name) { return name.find("skin") != std::string_view::npos; }

ShaderProgram* PortraitRenderer::LitFor(Pattern pattern) {
  const std::size_t i = std::min(static_cast<std::size_t>(pattern), lit_.size() - 1);
  if (built_[i]) return built_[i] > 0 ? &lit_[i] : nullptr;
  built_[i] = -1;
  try {
    lit_[i].Build("portrait", shaders::kLitVertex,
                  SceneRenderer::LitFragment(static_cast<int>(i), false, false).c_str());
  } catch (const std::exception& e) {
    engine::Log::Warning(std::string("frontend: portraits are drawn flat: ") + e.what());
    failed_ = true;
    return nullptr;
  }
  built_[i] = 1;
  return &lit_[i];
}

const GpuMesh& PortraitRenderer::MeshFor(engine::MeshKind kind, const char* customName) {
  const std::string name = kind == engine::MeshKind::Custom && customName ? customName : "";
  auto& slot = meshes_[{static_cast<int>(kind), name}];
  if (!slot) slot = std::make_unique<GpuMesh>(MeshGeometry::For(kind, name));
  return *slot;
}

SpritePixels PortraitRenderer::Render(std::string_view name, int width, int height) {
  // WebGL 2 reads back no depth, which tells a portrait's background here: the page keeps the
  // flat pictures drawn from the same look data.
#ifdef __EMSCRIPTEN__
  constexpr bool kCanReadDepth = false;
#else
  constexpr bool kCanReadDepth = true;
#endif
  if (!kCanReadDepth || failed_ || width < kDrawn || height < kDrawn) return {};
  const SavedState saved;

  // Standing still and smiling, the way the character greets a buyer.
  Rig rig = CharacterPose::RigFor(0, -1, false, false, 0);
  rig.face = Expression::Happy;
  BuildFigure(looks_.Get(name), rig, parts_);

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

  // Lit by the level's shader under the level's sky, with the sun from the upper left as the
  // level's camera sees it, but in front of the face rather than above it: the level shows a
  // character's back and sides, a portrait its face.
  const SceneRenderer::SkyColours sky = SceneRenderer::SkyFor(nullptr);
  const glm::vec3 sun = glm::normalize(glm::vec3(0.45f, 0.7f, 0.75f));
  const glm::mat4 viewProj = SceneRenderer::Perspective(kFieldOfView, 1, 0.1f, 20) * LookAt(kEye, kTarget);
  for (const FigurePart& part : parts_) {
    ShaderProgram* lit = LitFor(part.material.pattern);
    if (!lit) return {};
    lit->Use();
    lit->Set("uViewProj", viewProj);
    lit->Set("uLightDir", sun);
    lit->Set("uSkyTop", sky.top);
    lit->Set("uHorizon", sky.horizon);
    lit->Set("uGroundTint", sky.ground);
    lit->Set("uCameraPos", kEye);
    lit->Set("uRipple", glm::vec4(0, 0, 0, -1));  // standing still
    lit->Set("uModel", part.local);
    lit->Set("uNormalMatrix", glm::inverseTranspose(glm::mat3(part.local)));
    lit->Set("uColor", ToGlm(part.material.color));
    lit->Set("uPatternColor", ToGlm(part.material.patternColor));
    MeshFor(part.kind, part.customName).Draw();
  }

  drawn_.resize(static_cast<std::size_t>(kDrawn) * kDrawn * 4);
  depths_.resize(static_cast<std::size_t>(kDrawn) * kDrawn);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, kDrawn, kDrawn, GL_RGBA, GL_UNSIGNED_BYTE, drawn_.data());
  // A window's frame often keeps no alpha, so the background is told by its depth: still the
  // cleared far plane where no part was drawn.
  glReadPixels(0, 0, kDrawn, kDrawn, GL_DEPTH_COMPONENT, GL_FLOAT, depths_.data());
  for (std::size_t i = 0; i < depths_.size(); ++i) drawn_[i * 4 + 3] = depths_[i] < 1.0f ? 255 : 0;
  return Shrink(drawn_);
}

}  // namespace frontend
