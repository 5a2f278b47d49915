#include "frontend/LitPrograms.h"

#include <algorithm>
#include <cmath>

#include "frontend/SceneShaders.h"

namespace frontend {
namespace {

glm::vec4 ToGlm(engine::Color c) { return {c.r, c.g, c.b, c.a}; }

}  // namespace

bool HasBallSurface(const Material& m) { return m.panels != Panels::None || m.finish != Finish::Satin || m.glow; }

glm::vec3 SurfaceOf(Finish finish) {
  switch (finish) {
    case Finish::Glossy:
      return {90, 0.9f, 0.32f};
    case Finish::Matte:
      return {8, 0.05f, 0.06f};
    case Finish::Satin:
      break;
  }
  return {40, 0.25f, 0.18f};
}

glm::vec4 GlowOf(const Material& m, double now) {
  if (!m.glow) return glm::vec4(0.0f);
  const glm::vec3 c = glm::mix(glm::vec3(m.color.r, m.color.g, m.color.b), glm::vec3(1.0f), 0.35f);
  return {c, 0.32f + 0.12f * static_cast<float>(std::sin(now * 5.0))};
}

// The pattern, the fog and the ball's surface are fixed when a program is built. The software
// rasteriser runs every side of a branch on a uniform, so with these in uniforms each pixel paid
// for every pattern, the twelve-dot loop included, and for fog nearer than it starts.
std::string LitPrograms::Fragment(int pattern, bool fogged, bool surfaced) {
  std::string source = shaders::kLitFragment;
  source.insert(source.find('\n') + 1, "#define PATTERN " + std::to_string(pattern) + "\n#define FOGGED " +
                                           (fogged ? "1" : "0") + "\n#define SURFACED " + (surfaced ? "1" : "0") +
                                           "\n");
  return source;
}

void LitPrograms::Build() {
  if (built_) return;
  built_ = -1;  // tried once: a program that does not build is reported once, by the caller
  for (std::size_t i = 0; i < programs_.size(); ++i) {
    const std::size_t kind = i / kPatterns;  // plain, fogged, fogged with a surface
    programs_[i].Build("lit", shaders::kLitVertex,
                       Fragment(static_cast<int>(i % kPatterns), kind >= 1, kind == 2).c_str());
  }
  depth_.Build("depth", shaders::kLitVertex, shaders::kDepthFragment);
  built_ = 1;
}

ShaderProgram& LitPrograms::For(const Material& material, bool fogged) {
  const std::size_t kind = HasBallSurface(material) ? 2 : fogged ? 1 : 0;
  return programs_[std::min(static_cast<std::size_t>(material.pattern), kPatterns - 1) + kind * kPatterns];
}

void LitPrograms::SetView(const View& view) {
  for (ShaderProgram& lit : programs_) {
    lit.Use();
    lit.Set("uViewProj", view.viewProj);
    lit.Set("uLightDir", view.lightDir);
    lit.Set("uSkyTop", view.skyTop);
    lit.Set("uHorizon", view.horizon);
    lit.Set("uGroundTint", view.ground);
    lit.Set("uCameraPos", view.cameraPos);
    lit.Set("uFog", view.fog);
  }
}

void LitPrograms::SetMaterial(ShaderProgram& program, const Material& material, double now) {
  program.Set("uColor", ToGlm(material.color));
  if (material.pattern != Pattern::None) program.Set("uPatternColor", ToGlm(material.patternColor));
  if (HasBallSurface(material)) {
    program.Set("uPanels", static_cast<int>(material.panels));
    program.Set("uPanelColor", ToGlm(material.panelColor));
    program.Set("uSurface", SurfaceOf(material.finish));
    program.Set("uGlow", GlowOf(material, now));
  }
}

}  // namespace frontend
