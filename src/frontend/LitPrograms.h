#pragma once
// The lit shader's programs, one per pattern, plain, fogged, and fogged with a ball's surface
// (panels, finish, glow), and how a material and a view reach them. The level and the item
// pictures of the store draw through the same programs, so a picture is lit as the level is and
// costs no program of its own (building one takes a software rasteriser tens of milliseconds).

#include <array>
#include <string>

#include <glm/glm.hpp>

#include "frontend/MaterialTable.h"
#include "frontend/ShaderProgram.h"

namespace frontend {

// Whether `m` needs a ball's surface (panels, a finish other than satin, a glow).
bool HasBallSurface(const Material& m);
// Highlight sharpness and strength, rim strength: satin is what every other material has.
glm::vec3 SurfaceOf(Finish finish);
// A rare ball's light at `now` seconds: its own colour, brighter, breathing a little; none for
// a common ball.
glm::vec4 GlowOf(const Material& m, double now);

class LitPrograms {
 public:
  // As many patterns as the shader knows.
  static constexpr std::size_t kPatterns = 5;

  // What every program is given once a frame (or a picture).
  struct View {
    glm::mat4 viewProj;
    glm::vec3 lightDir;  // towards the light
    glm::vec3 cameraPos;
    glm::vec3 skyTop, horizon, ground;
    glm::vec2 fog;  // start and end distance
  };

  // Builds the programs if that was not tried yet. Throws std::runtime_error with the driver's
  // log the one time it fails; after that, ready() stays false.
  void Build();
  bool ready() const { return built_ > 0; }

  // The program that draws `material` (its pattern, and a ball's surface when it has one,
  // fogged as well), plain or `fogged`.
  ShaderProgram& For(const Material& material, bool fogged);
  // `view` on every program (each is left in use in turn).
  void SetView(const View& view);
  // The material's colours and a ball's surface at `now`, on `program`, in use, which is
  // For(material, ...).
  static void SetMaterial(ShaderProgram& program, const Material& material, double now);

  // The lit meshes' depth alone, through the same vertex shader: it lays the very depth the
  // lit programs do, without a pixel shaded.
  ShaderProgram& depth() { return depth_; }

  // The fragment shader's source for a pattern (a Pattern's value), with or without fog and a
  // ball's surface.
  static std::string Fragment(int pattern, bool fogged, bool surfaced);

 private:
  std::array<ShaderProgram, 3 * kPatterns> programs_;
  ShaderProgram depth_;
  int built_ = 0;  // 0 not tried, 1 built, -1 failed
};

}  // namespace frontend
