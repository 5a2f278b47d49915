#pragma once
// Draws the 3D part of a world through its main camera: sky gradient, lit meshes with their
// materials, soft round shadows under balls and characters, the aim line as a ribbon facing the
// camera, and fading trails.

#include <array>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "frontend/CharacterFigure.h"
#include "frontend/CharacterLook.h"
#include "frontend/CharacterPose.h"
#include "frontend/GpuMesh.h"
#include "frontend/MaterialTable.h"
#include "frontend/ParticlePool.h"
#include "frontend/ShaderProgram.h"
#include "frontend/StreamBuffer.h"
#include "engine/Camera.h"
#include "engine/TrailRenderer.h"
#include "engine/World.h"

namespace frontend {

class SceneRenderer {
 public:
  SceneRenderer(MaterialTable materials, CharacterLooks looks);
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;
  ~SceneRenderer();

  void Draw(engine::World& world, int width, int height);

  // The camera matrices the same way Camera::WorldToScreenPoint sees them.
  static glm::mat4 ViewMatrix(const engine::Camera& camera);
  static glm::mat4 ProjectionMatrix(const engine::Camera& camera, int width, int height);

 private:
  struct MeshItem {
    glm::mat4 model;
    const GpuMesh* mesh;
    Material material;
    float distance;
    bool fogged;  // reaches past where the fog starts
  };
  struct Ground {
    glm::mat4 inverse;
    glm::vec3 halfExtent;
    engine::Transform* transform;
  };
  struct Caster {
    glm::vec3 position;
    float radius;
    engine::Transform* transform;
  };
  struct TrailPoint {
    glm::vec3 position;
    double time;
  };
  struct Trail {
    std::weak_ptr<engine::Component> owner;
    std::uint64_t clearCount = 0;
    std::vector<TrailPoint> points;
  };

  void Walk(engine::Transform& t, const glm::mat4& parent, double now);
  // Draws the figure of a character whose animated body is `body`, in the frame `m` of its
  // root; false when `body` is not a character's body.
  bool AddFigure(engine::Transform& body, const glm::mat4& m, double now);
  void AddMesh(const glm::mat4& m, const GpuMesh* mesh, const Material& material);
  const GpuMesh* MeshFor(engine::MeshKind kind, const std::string& name);
  // A goal's effect objects (material "Confetti") burst into confetti the frame they appear.
  void AddConfettiEmitter(const engine::MeshRenderer& emitter, const glm::mat4& m);
  void DrawParticles(double now, const glm::mat4& view);
  void DrawShadows();
  void DrawLines(engine::World& world, const glm::vec3& cameraPos);
  void DrawTrails(engine::World& world, const glm::vec3& cameraPos);
  // Appends a camera-facing strip along `points`; width and colour per point.
  void AppendRibbon(const std::vector<glm::vec3>& points, const std::vector<float>& widths,
                    const std::vector<glm::vec4>& colours, const glm::vec3& cameraPos, std::vector<float>& out) const;

  MaterialTable materials_;
  CharacterLooks looks_;
  std::vector<FigurePart> figure_;
  ParticlePool particles_;
  std::vector<const engine::MeshRenderer*> emittersNow_, emittersBefore_;
  double particlesAt_ = -1;
  // One lit program per pattern (indexed by Pattern), then the same again with fog.
  static constexpr std::size_t kPatterns = 5;
  std::array<ShaderProgram, 2 * kPatterns> lit_;
  glm::vec2 fog_{0.0f};  // start and end distance
  ShaderProgram unlit_, sky_;
  std::unique_ptr<StreamBuffer> stream_;
  GLuint emptyVao_ = 0;
  std::map<std::pair<int, std::string>, std::unique_ptr<GpuMesh>> meshes_;
  std::map<const engine::TrailRenderer*, Trail> trails_;
  CharacterPose poses_;
  std::vector<MeshItem> opaque_, transparent_;
  std::vector<Ground> grounds_;
  std::vector<Caster> casters_;
  std::vector<float> scratch_;
  glm::mat4 viewProj_{1.0f};
  glm::vec3 cameraPos_{0.0f};
};

}  // namespace frontend
