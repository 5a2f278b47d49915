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

#include "frontend/BallMotion.h"
#include "frontend/BoardSlide.h"
#include "frontend/CharacterFigure.h"
#include "frontend/CharacterLook.h"
#include "frontend/CharacterPose.h"
#include "frontend/GpuMesh.h"
#include "frontend/LitPrograms.h"
#include "frontend/MaterialTable.h"
#include "frontend/NetRipple.h"
#include "frontend/ParticlePool.h"
#include "frontend/PickupWatch.h"
#include "frontend/ShaderProgram.h"
#include "frontend/StillLayer.h"
#include "frontend/StreamBuffer.h"
#include "engine/Camera.h"
#include "engine/RectTransform.h"
#include "engine/TrailRenderer.h"
#include "engine/World.h"

namespace frontend {

class SceneRenderer {
 public:
  SceneRenderer(MaterialTable materials, CharacterLooks looks);
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;
  ~SceneRenderer();
  // Builds the programs of lit meshes, fifteen of them, if that is not done yet: the first frame
  // that draws a lit mesh does it, or anyone before (the window, soon after its first frames, so
  // the splash shows without waiting for them). Throws std::runtime_error with the driver's log.
  void BuildLitPrograms();

  // With `paint` false the frame is hidden under a picture the UI keeps (a screen over the whole
  // of it): what moves from frame to frame (poses, trails, particles, pickups) still moves, but
  // nothing is drawn beyond the clear.
  // `hidden` are parts of the frame (pixels from the bottom left) that the UI paints over
  // opaquely: nothing of the scene is shaded there.
  void Draw(engine::World& world, int width, int height, bool paint = true,
            const std::vector<engine::Rect>& hidden = {});

  // The camera matrices the same way Camera::WorldToScreenPoint sees them.
  static glm::mat4 ViewMatrix(const engine::Camera& camera);
  static glm::mat4 ProjectionMatrix(const engine::Camera& camera, int width, int height);
  // The same projection for a camera that is not in a world (the portraits').
  static glm::mat4 Perspective(float fieldOfView, float aspect, float nearClip, float farClip);
  // The sky the lit shader's ambient comes from.
  struct SkyColours {
    glm::vec3 top, horizon, ground;
  };
  static SkyColours SkyFor(const engine::Camera* camera);
  // The lit programs, which the item pictures draw through as well.
  const std::shared_ptr<LitPrograms>& litPrograms() const { return lit_; }

  // Whether the meshes that hold still are kept in a layer rather than shaded every frame (on by
  // default; see StillLayer). Off, every frame is drawn whole.
  void SetKeepStill(bool on) { keepStill_ = on; }
  // How many of the last frame's opaque meshes came from the kept layer.
  int keptMeshes() const { return keptMeshes_; }

  // The coins and keys the last Draw saw taken (they burst into glints there).
  const std::vector<TakenPickup>& takenPickups() const { return taken_; }

 private:
  struct MeshItem {
    glm::mat4 model;
    const GpuMesh* mesh;
    Material material;
    float distance;
    NetRipples::Wave wave{{0, 0, 0, -1}, {1, 1, 1}, {0, 0, 1}};  // age below 0: still
    bool fogged = false;                                         // reaches past where the fog starts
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
  // A trail's points and, for a ball, how it has turned and whether it just bounced.
  struct Trail {
    std::weak_ptr<engine::Component> owner;
    std::uint64_t clearCount = 0;
    TrailRing points;
    glm::quat spin{1, 0, 0, 0};
    glm::vec3 last{0.0f};
    bool placed = false;
    BounceWatch bounce;
  };
  struct Halo {
    glm::vec3 position;
    float radius;
    glm::vec4 colour;
  };

  // Clears the bound framebuffer to the sky's horizon and the far depth, and `hidden` to the
  // nearest; ClearDepth only the depth.
  static void Clear(const SkyColours& sky, const std::vector<engine::Rect>& hidden);
  static void ClearDepth(const std::vector<engine::Rect>& hidden);
  static void HideDepth(const std::vector<engine::Rect>& hidden);
  // The keys the still layer is kept by: everything that decides the picture besides the
  // meshes, and each opaque mesh (0 for one that changes by the clock alone).
  std::uint64_t ViewKey(int width, int height, const SkyColours& sky, const std::vector<engine::Rect>& hidden) const;
  static std::uint64_t MeshKey(const MeshItem& item);
  void Walk(engine::Transform& t, const glm::mat4& parent, double now);
  // Draws the figure of a character whose animated body is `body`, in the frame `m` of its
  // root; false when `body` is not a character's body.
  bool AddFigure(engine::Transform& body, const glm::mat4& m, double now);
  MeshItem& AddMesh(const glm::mat4& m, const GpuMesh* mesh, const Material& material);
  Trail& TrailFor(engine::TrailRenderer& trail);
  // A ball's model matrix turned by its spin so far; a sharp turn since the last frame puffs.
  glm::mat4 RollBall(engine::TrailRenderer& trail, const glm::mat4& m, double now);
  // Soft light around the rare balls, added in one draw.
  void DrawHalos();
  const GpuMesh* MeshFor(engine::MeshKind kind, const std::string& name);
  // A goal's effect objects (material "Confetti") burst into confetti the frame they appear.
  void AddConfettiEmitter(const engine::MeshRenderer& emitter, const glm::mat4& m, double now);
  void DrawParticles(double now, const glm::mat4& view, bool paint);
  void BurstTakenPickups(int width, int height);
  void DrawShadows();
  void DrawLines(engine::World& world, const glm::vec3& cameraPos);
  void DrawTrails(engine::World& world, const glm::vec3& cameraPos, bool paint);
  // Appends a camera-facing strip along `points`; width and colour per point.
  void AppendRibbon(const std::vector<glm::vec3>& points, const std::vector<float>& widths,
                    const std::vector<glm::vec4>& colours, const glm::vec3& cameraPos, std::vector<float>& out) const;

  MaterialTable materials_;
  CharacterLooks looks_;
  std::vector<FigurePart> figure_;
  ParticlePool particles_;
  std::vector<const engine::MeshRenderer*> emittersNow_, emittersBefore_;
  double particlesAt_ = -1;
  PickupWatch pickups_;
  std::vector<TakenPickup> taken_;
  BoardSlide slide_;
  std::shared_ptr<LitPrograms> lit_ = std::make_shared<LitPrograms>();
  glm::vec2 fog_{0.0f};  // start and end distance
  ShaderProgram unlit_, sky_;
  std::unique_ptr<StreamBuffer> stream_;
  GLuint emptyVao_ = 0;
  std::map<std::pair<int, std::string>, std::unique_ptr<GpuMesh>> meshes_;
  std::map<const engine::TrailRenderer*, Trail> trails_;
  NetRipples ripples_;
  std::unique_ptr<GpuMesh> dividedBox_;
  std::vector<Halo> halos_;
  CharacterPose poses_;
  std::vector<MeshItem> opaque_, transparent_;
  std::vector<Ground> grounds_;
  std::vector<Caster> casters_;
  std::vector<float> scratch_;
  glm::mat4 viewProj_{1.0f};
  glm::vec3 cameraPos_{0.0f};
  bool keepStill_ = true;
  StillPlan stillPlan_;
  StillLayer stillLayer_;
  std::vector<std::uint64_t> stillKeys_;
  std::vector<char> stillMarks_;
  int keptMeshes_ = 0;
};

}  // namespace frontend
