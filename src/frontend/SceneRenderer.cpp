/*
 * Turns a world of engine objects into one frame in the bound framebuffer. Draw sets the camera
 * matrices and fog first, because Walk and AddMesh read them while they sort the object tree into
 * per-frame lists of opaque and transparent meshes, shadow casters, grounds and halos. Those lists
 * are then painted from solid to blended, and what held still is taken from a kept layer where one
 * can be shown. Trails, poses, ripples and particles outlive the frame and move on even when
 * nothing is painted. The blended passes share scratch_, stream_ and unlit_, so each one clears,
 * fills and draws before the next begins.
 */
#include "frontend/SceneRenderer.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "frontend/SceneShaders.h"
#include "engine/Animator.h"
#include "engine/GameObject.h"
#include "engine/LineRenderer.h"
#include "system/Log.h"
#include "engine/MeshRenderer.h"

namespace frontend {
namespace {

glm::vec3 ToGlm(engine::Vector3 v) { return {v.x, v.y, v.z}; }
// glm's constructor takes w first; passing x first would scramble the rotation.
glm::quat ToGlm(engine::Quaternion q) { return glm::quat(q.w, q.x, q.y, q.z); }
glm::vec4 ToGlm(engine::Color c) { return {c.r, c.g, c.b, c.a}; }
glm::vec4 Multiply(engine::Color a, engine::Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

void SetClearDepth(float depth) {
#ifdef __EMSCRIPTEN__
  // OpenGL ES, which the browser build targets, has only the float call; desktop GL has long had
  // the double one.
  glClearDepthf(depth);
#else
  glClearDepth(depth);
#endif
}

}  // namespace

// With no camera a fixed blue stands in for the background. Its red of 0.19 becomes 0.19 * 0.65 +
// 0.25 * 0.35 = 0.211 in the first colour and 0.19 * 0.4 + 0.6 = 0.676 in the second. The third
// does not depend on the background.
SceneRenderer::SkyColours SceneRenderer::SkyFor(const engine::Camera* camera) {
  const engine::Color bg = camera ? camera->backgroundColor : engine::Color{0.19f, 0.30f, 0.47f, 1};
  const glm::vec3 base{bg.r, bg.g, bg.b};
  // A brighter, hazier horizon under a deeper zenith reads as open air rather than a flat fill.
  return {glm::mix(base, glm::vec3(0.25f, 0.45f, 0.85f), 0.35f), glm::mix(base, glm::vec3(1.0f, 0.97f, 0.92f), 0.6f),
          glm::vec3(0.55f, 0.5f, 0.45f)};
}

namespace {

// Slab test of a downward ray against a local box; returns the entry distance or -1.
float RayBox(const glm::vec3& o, const glm::vec3& d, const glm::vec3& half) {
  // Starting at 0 makes a ray that begins inside the box return 0, and makes a box wholly behind
  // the origin a miss. With the origin at height 3, a unit direction straight down and a half
  // height of 0.5, the y slab spans 2.5 to 3.5, so the entry is 2.5.
  float tmin = 0, tmax = 1e9f;
  for (int i = 0; i < 3; ++i) {
    // A ray parallel to this pair of faces would divide by almost zero. It misses if it starts
    // outside them, and otherwise this axis sets no limit.
    if (std::fabs(d[i]) < 1e-8f) {
      if (o[i] < -half[i] || o[i] > half[i]) return -1;
      continue;
    }
    float t1 = (-half[i] - o[i]) / d[i], t2 = (half[i] - o[i]) / d[i];
    // A negative direction meets the far face's coordinate first, so the two are put in order of
    // distance.
    if (t1 > t2) std::swap(t1, t2);
    tmin = std::max(tmin, t1);
    tmax = std::min(tmax, t2);
    if (tmin > tmax) return -1;
  }
  return tmin;
}

}  // namespace

// Needs a current GL context, since it builds shaders and creates GL objects.
SceneRenderer::SceneRenderer(MaterialTable materials, CharacterLooks looks)
    : materials_(std::move(materials)), looks_(std::move(looks)) {
  taken_.reserve(16);
  // The capacities of the emitter lists and of halos_ are limits and not just hints:
  // AddConfettiEmitter and Walk stop adding when they are reached. The two emitter lists trade
  // places each frame, so both need the same room.
  emittersNow_.reserve(32);
  emittersBefore_.reserve(32);
  halos_.reserve(16);
  scratch_.reserve(particles_.capacity() * ParticlePool::kFloatsPerParticle);  // a full pool never grows it
  unlit_.Build("unlit", shaders::kUnlitVertex, shaders::kUnlitFragment);
  sky_.Build("sky", shaders::kSkyVertex, shaders::kSkyFragment);
  // Nine floats a vertex: position, colour with alpha, then uv. Whatever is put in scratch_ must
  // keep this order.
  stream_ = std::make_unique<StreamBuffer>(std::initializer_list<int>{3, 4, 2});
  // The sky's three vertices carry no attributes, but a core profile still refuses to draw without
  // a bound vertex array.
  glGenVertexArrays(1, &emptyVao_);
  dividedBox_ = std::make_unique<GpuMesh>(DividedBox());
}

SceneRenderer::~SceneRenderer() { glDeleteVertexArrays(1, &emptyVao_); }

// Draw calls this in each painted frame that has a mesh, so Build has to stand being called again.
void SceneRenderer::BuildLitPrograms() { lit_->Build(); }

// The inverse of the camera's placement: the world is first moved so the camera is at the origin,
// then turned back by its rotation. The camera's scale plays no part.
glm::mat4 SceneRenderer::ViewMatrix(const engine::Camera& camera) {
  const glm::quat q = ToGlm(camera.transform().rotation());
  return glm::mat4_cast(glm::inverse(q)) * glm::translate(glm::mat4(1.0f), -ToGlm(camera.transform().position()));
}

// Sizes below 1 count as 1, so a window of no height does not divide by zero.
glm::mat4 SceneRenderer::ProjectionMatrix(const engine::Camera& camera, int width, int height) {
  // Camera space looks down +z (left-handed, as the scene model is), so no axis flip is needed:
  // clip w is the depth itself.
  return Perspective(camera.fieldOfView,
                     static_cast<float>(std::max(1, width)) / static_cast<float>(std::max(1, height)), camera.nearClip,
                     camera.farClip);
}

// The field of view is vertical and in degrees, and nearClip must be above zero. The far plane is
// kept at least 0.01 beyond the near one so f - n cannot be zero. With n = 1 and f = 3 the depth
// terms are 2 and -3: a point at z = 1 gives (2 - 3) / 1 = -1 and one at z = 3 gives (6 - 3) / 3 =
// 1, the ends of GL's depth range.
glm::mat4 SceneRenderer::Perspective(float fieldOfView, float aspect, float nearClip, float farClip) {
  const float tanY = std::tan(fieldOfView * 0.5f * engine::math::kDeg2Rad);
  const float tanX = tanY * aspect;
  const float n = nearClip, f = std::max(farClip, n + 0.01f);
  glm::mat4 p(0.0f);
  p[0][0] = 1 / tanX;
  p[1][1] = 1 / tanY;
  p[2][2] = (f + n) / (f - n);
  p[2][3] = 1;
  p[3][2] = -2 * f * n / (f - n);
  return p;
}

const GpuMesh* SceneRenderer::MeshFor(engine::MeshKind kind, const std::string& name) {
  const std::string key = kind == engine::MeshKind::Custom ? name : std::string();
  auto& slot = meshes_[{static_cast<int>(kind), key}];
  if (!slot) {
    MeshGeometry g = MeshGeometry::For(kind, name);
    if (g.indices.empty()) {
      engine::Log::Warning("frontend: no mesh named \"" + name + "\", drawn as a box");
      g = MeshGeometry::Box();
    }
    slot = std::make_unique<GpuMesh>(g);
  }
  return slot.get();
}

// Reads cameraPos_ and fog_, so both must be this frame's. The returned reference holds only until
// the next call, as a growing list moves its items. An alpha under 0.999 sends the mesh to the
// sorted, blended list.
SceneRenderer::MeshItem& SceneRenderer::AddMesh(const glm::mat4& m, const GpuMesh* mesh, const Material& material) {
  const float distance = glm::distance(glm::vec3(m[3]), cameraPos_);
  // The matrix's Frobenius norm bounds how far it can stretch a vertex, sheared parents included.
  const glm::vec3 c0(m[0]), c1(m[1]), c2(m[2]);
  const float scale = std::sqrt(glm::dot(c0, c0) + glm::dot(c1, c1) + glm::dot(c2, c2));
  auto& list = material.color.a < 0.999f ? transparent_ : opaque_;
  list.push_back({m, mesh, material, distance});
  // Tests the farthest point the mesh could reach against the distance where fog starts, so an
  // unfogged program is picked only for a mesh wholly in front of it. The bound is generous: a
  // uniform scale of 2 counts as sqrt(12), about 3.46.
  list.back().fogged = distance + mesh->radius() * scale > fog_.x;
  return list.back();
}

SceneRenderer::Trail& SceneRenderer::TrailFor(engine::TrailRenderer& trail) {
  Trail& state = trails_[&trail];
  // Entries are keyed by address. An expired owner means either a new entry or an address reused
  // by a later trail, and in both cases the old points and spin must not carry over.
  if (state.owner.expired()) {
    state = Trail{};
    state.owner = trail.weak_from_this();
    state.clearCount = trail.clearCount();
  }
  if (state.clearCount != trail.clearCount()) {  // put back on its tee: no trail, spin or bounce across
    state.points.Clear();
    state.bounce.Reset();
    state.placed = false;
    state.clearCount = trail.clearCount();
  }
  return state;
}

// Called once per walk for an object that trails. The turn comes from how far the ball moved since
// the last call, so the first sighting only records its place.
glm::mat4 SceneRenderer::RollBall(engine::TrailRenderer& trail, const glm::mat4& m, double now) {
  Trail& state = TrailFor(trail);
  const glm::vec3 at(m[3]);
  const float radius = 0.5f * glm::length(glm::vec3(m[0]));  // the sphere mesh is 1 across
  if (state.placed) state.spin = Roll(state.spin, at - state.last, radius);
  state.last = at;
  state.placed = true;
  glm::vec3 turn;
  if (state.bounce.Feed(at, now, turn)) particles_.Puff(turn, 20);
  // Read from the right: the ball is placed, moved to the origin, spun there and moved back.
  // Without the two shifts the spin would swing it around the world's origin.
  return glm::translate(glm::mat4(1.0f), at) * glm::mat4_cast(state.spin) * glm::translate(glm::mat4(1.0f), -at) * m;
}

// Here m is the matrix of the body's parent, not of the body. True means the child is a
// character's body, even when it is hidden and adds nothing, so that Walk still leaves out the
// game's own capsule and head; false means it is no character.
bool SceneRenderer::AddFigure(engine::Transform& body, const glm::mat4& m, double now) {
  engine::Animator* animator = body.gameObject().GetComponent<engine::Animator>();
  if (!animator || animator->controller != "Character") return false;
  const engine::MeshRenderer* skin = body.gameObject().GetComponent<engine::MeshRenderer>();
  if (!body.gameObject().activeInHierarchy() || !animator->enabled() || !skin || !skin->enabled() || !skin->visible)
    return true;
  const Rig rig = poses_.Update(*animator, now);
  CharacterLook look = looks_.Get(skin->material);
  if (!looks_.Has(skin->material))
    look.shirt = materials_.Get(skin->material).color;  // dressed in its material at least
  BuildFigure(look, rig, figure_);
  for (const FigurePart& part : figure_)
    AddMesh(m * part.local, MeshFor(part.kind, part.customName ? part.customName : ""), part.material);
  const glm::mat4 at = m * rig.body;
  // The start is raised by 0.3 so the shadow's downward ray begins above the ground even where the
  // root lies level with it. The body is passed along so that its own meshes are not taken for
  // ground.
  casters_.push_back(
      {glm::vec3(at[3]) + glm::vec3(0, 0.3f, 0), 0.4f * std::max(0.3f, glm::length(glm::vec3(m[0]))), &body});
  return true;
}

void SceneRenderer::AddConfettiEmitter(const engine::MeshRenderer& emitter, const glm::mat4& m, double now) {
  if (emittersNow_.size() == emittersNow_.capacity())
    return;  // more than a screen shows: no burst rather than one a frame
  // The emitter is noted before the check against last frame's list, so one that stays active
  // bursts once, when it first appears. One that goes inactive for a frame and comes back bursts
  // again.
  emittersNow_.push_back(&emitter);
  if (std::find(emittersBefore_.begin(), emittersBefore_.end(), &emitter) != emittersBefore_.end()) return;
  // Up and a little toward the camera, so the burst opens in front of the net.
  const glm::vec3 at(m[3]);
  glm::vec3 toCamera = cameraPos_ - at;
  toCamera.y = 0;
  // With the camera straight above, the level part of the direction has no length and cannot be
  // normalised; the burst then goes straight up.
  if (glm::length(toCamera) > 1e-4f) toCamera = glm::normalize(toCamera);
  particles_.Confetti(at, glm::vec3(0, 1, 0) + 0.35f * toCamera, 90);
  // The goal's net (the effect's parent) ripples out from the ball that went in.
  glm::vec3 struck = at;
  // Looks for the nearest ball within 3 units; with none, the wave starts at the emitter itself. A
  // ball that comes later in the walk still has its place from the frame before.
  float nearest = 3.0f;
  for (const auto& [trail, state] : trails_)
    if (state.placed && glm::distance(state.last, at) < nearest) {
      nearest = glm::distance(state.last, at);
      struck = state.last;
    }
  ripples_.Start(emitter.transform().parent(), struck, now);
}

// Runs after the walk, once the pickups still present have been seen, and uses this frame's
// viewProj_. Results wait in taken_ until the next Draw clears it.
void SceneRenderer::BurstTakenPickups(int width, int height) {
  for (TakenPickup p : pickups_.EndFrame()) {
    const glm::vec4 tint =
        p.kind == PickupKind::Gold ? glm::vec4(1.0f, 0.74f, 0.12f, 1) : glm::vec4(1.0f, 0.9f, 0.3f, 1);
    particles_.Sparkle(p.world, tint, 40);
    const glm::vec4 clip = viewProj_ * glm::vec4(p.world, 1);
    // Clip w is the depth in front of the camera, so a point at or behind it gets no screen place.
    // Otherwise pixels count from the bottom left: x / w = 0.5 at a width of 1080 gives 0.75 *
    // 1080 = 810.
    p.onScreen = clip.w > 1e-4f;
    if (p.onScreen)
      p.screen = {(clip.x / clip.w * 0.5f + 0.5f) * static_cast<float>(width),
                  (clip.y / clip.w * 0.5f + 0.5f) * static_cast<float>(height)};
    taken_.push_back(p);
  }
}

void SceneRenderer::DrawParticles(double now, const glm::mat4& view, bool paint) {
  // Must run once after each walk, painted or not: this frame's emitters become the ones the next
  // frame compares with, and the list to fill starts empty.
  std::swap(emittersNow_, emittersBefore_);
  emittersNow_.clear();
  // The step is held between 0 and 0.1 seconds, so after a pause of two seconds the particles move
  // on by a tenth and do not leap.
  if (particlesAt_ >= 0) particles_.Update(static_cast<float>(std::clamp(now - particlesAt_, 0.0, 0.1)));
  particlesAt_ = now;
  if (!paint || particles_.alive() == 0) return;
  scratch_.clear();
  // The rows of the view rotation are the camera's axes in world space. glm indexes by column
  // first, so a row is gathered across the columns.
  const glm::vec3 right(view[0][0], view[1][0], view[2][0]), up(view[0][1], view[1][1], view[2][1]);
  particles_.AppendQuads(right, up, scratch_);
  unlit_.Use();
  unlit_.Set("uViewProj", viewProj_);
  unlit_.Set("uMode", 1);  // confetti has flat uvs and draws solid; a puff's corners round it
  stream_->Draw(scratch_);
}

// Builds the object's world matrix from its parent's, then its children's from that. An inactive
// object ends its whole branch.
void SceneRenderer::Walk(engine::Transform& t, const glm::mat4& parent, double now) {
  engine::GameObject& object = t.gameObject();
  if (!object.activeInHierarchy()) return;
  glm::mat4 m = glm::translate(parent, ToGlm(t.localPosition())) * glm::mat4_cast(ToGlm(t.localRotation()));
  m = glm::scale(m, ToGlm(t.localScale()));
  // Multiplied from the left, so the offset is in world space, whatever the board's own turn and
  // scale. The children inherit it through m.
  if (&t == slide_.board()) m = glm::translate(glm::mat4(1.0f), slide_.offset()) * m;
  pickups_.See(object, glm::vec3(m[3]));
  // A character is drawn as one figure in its root's frame, in place of the body capsule and
  // head sphere its template gives the game.
  bool character = false;
  // AddFigure stands before the || so that it runs for each child; the other way round, the first
  // character found would skip the rest.
  for (engine::Transform* child : t.children()) character = AddFigure(*child, m, now) || character;
  if (character) {
    // Children other than the animated body and the head, such as things the character carries,
    // are still drawn. The root's own renderers are not, because the function returns here.
    for (engine::Transform* child : t.children())
      if (!child->gameObject().GetComponent<engine::Animator>() && child->gameObject().name() != "Head")
        Walk(*child, m, now);
    return;
  }
  engine::Animator* animator = object.GetComponent<engine::Animator>();
  if (animator && animator->enabled()) {
    // The pose goes into m itself, so the object's meshes and its children move with it.
    m = m * poses_.Update(*animator, now).body;
    casters_.push_back({glm::vec3(m[3]), 0.45f * std::max(0.3f, glm::length(glm::vec3(m[0]))), &t});
  }
  // A ball (the object that trails) is drawn turned by the way it has rolled.
  engine::TrailRenderer* trail = object.GetComponent<engine::TrailRenderer>();
  // Only the meshes take the rolled matrix. Children, halo and shadow use m, so they do not spin
  // with the ball.
  const glm::mat4 rolled = trail ? RollBall(*trail, m, now) : m;
  for (engine::MeshRenderer* r : object.GetComponents<engine::MeshRenderer>()) {
    if (!r->enabled() || !r->visible) continue;
    if (r->material == "Confetti") {
      AddConfettiEmitter(*r, m, now);
      continue;
    }
    Material material = materials_.Get(r->material);
    if (r->color) {
      const glm::vec4 c = Multiply(material.color, *r->color);
      material.color = {c.r, c.g, c.b, c.a};
    }
    const glm::vec3 at(m[3]);
    NetRipples::Wave wave;
    // Only boxes can ripple: while a wave runs, the divided box replaces the plain one, giving the
    // ripple more vertices to move. The wave is stored at once, before another AddMesh can move
    // the item.
    if (r->mesh == engine::MeshKind::Box && ripples_.any() && ripples_.Find(&t, m, now, wave))
      AddMesh(m, dividedBox_.get(), material).wave = wave;
    else
      AddMesh(rolled, MeshFor(r->mesh, r->meshName), material);
    if (material.glow && halos_.size() < halos_.capacity())
      halos_.push_back({at, 0.5f * glm::length(glm::vec3(m[0])), GlowOf(material, now)});
    // Spheres cast shadows; boxes, planes and cylinders receive them. A ground keeps its inverse
    // matrix so the ray can be tested in the mesh's own space, where the extents below are half
    // sizes before scaling. A cylinder counts as the box around it.
    if (r->mesh == engine::MeshKind::Sphere && r->castShadow)
      casters_.push_back({at, 0.5f * std::max(glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[2]))), &t});
    else if (r->mesh == engine::MeshKind::Box || r->mesh == engine::MeshKind::Plane ||
             r->mesh == engine::MeshKind::Cylinder)
      grounds_.push_back({glm::inverse(m),
                          r->mesh == engine::MeshKind::Plane      ? glm::vec3(5, 0.001f, 5)
                          : r->mesh == engine::MeshKind::Cylinder ? glm::vec3(0.5f, 1, 0.5f)
                                                                  : glm::vec3(0.5f),
                          &t});
  }
  for (engine::Transform* child : t.children()) Walk(*child, m, now);
}

void SceneRenderer::Clear(const SkyColours& sky, const std::vector<engine::Rect>& hidden) {
  glClearColor(sky.horizon.r, sky.horizon.g, sky.horizon.b, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  HideDepth(hidden);
}

void SceneRenderer::ClearDepth(const std::vector<engine::Rect>& hidden) {
  glClear(GL_DEPTH_BUFFER_BIT);
  HideDepth(hidden);
}

// Rectangles are in framebuffer pixels from the bottom left. Depth writes must be on, because
// glClear obeys the depth mask.
void SceneRenderer::HideDepth(const std::vector<engine::Rect>& hidden) {
  if (hidden.empty()) return;
  // The nearest depth there: every mesh, the sky and the effects fail the depth test before
  // they are shaded.
  glEnable(GL_SCISSOR_TEST);
  SetClearDepth(0);
  for (const engine::Rect& r : hidden) {
    glScissor(static_cast<GLint>(r.x), static_cast<GLint>(r.y), static_cast<GLsizei>(r.width),
              static_cast<GLsizei>(r.height));
    glClear(GL_DEPTH_BUFFER_BIT);
  }
  // Back to the far value; left at 0, the next ordinary clear would hide the whole frame.
  SetClearDepth(1);
  glDisable(GL_SCISSOR_TEST);
}

// Hashes what shapes the kept picture besides its meshes. The hidden rectangles belong in it
// because the layer holds no drawn meshes or sky beneath them.
std::uint64_t SceneRenderer::ViewKey(int width, int height, const SkyColours& sky,
                                     const std::vector<engine::Rect>& hidden) const {
  KeyHash key;
  key.Add(&viewProj_, sizeof viewProj_).Add(&cameraPos_, sizeof cameraPos_).Add(&fog_, sizeof fog_);
  key.Add(&sky.top, sizeof sky.top).Add(&sky.horizon, sizeof sky.horizon).Add(&sky.ground, sizeof sky.ground);
  key.Add(static_cast<std::uint64_t>(width)).Add(static_cast<std::uint64_t>(height));
  for (const engine::Rect& r : hidden) key.Add(r.x).Add(r.y).Add(r.width).Add(r.height);
  return key.value();
}

std::uint64_t SceneRenderer::MeshKey(const MeshItem& item) {
  const Material& m = item.material;
  // A glowing ball pulses, and a struck net ripples, by the clock alone.
  if (m.glow || item.wave.centreAndAge.w >= 0) return 0;
  KeyHash key;
  key.Add(&item.model, sizeof item.model).Add(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(item.mesh)));
  key.Add(&m.color, sizeof m.color).Add(&m.patternColor, sizeof m.patternColor).Add(&m.panelColor, sizeof m.panelColor);
  // Each value has its own byte, so each must stay below 256. Pattern 2, panels 1, finish 0 and
  // fogged give 2 + 256 + 16777216 = 16777474.
  key.Add(static_cast<std::uint64_t>(m.pattern) | static_cast<std::uint64_t>(m.panels) << 8 |
          static_cast<std::uint64_t>(m.finish) << 16 | static_cast<std::uint64_t>(item.fogged) << 24);
  return key.value();
}

// With paint false the world is still walked and trails and particles still move on, so the next
// painted frame carries on smoothly, but the frame is only cleared.
void SceneRenderer::Draw(engine::World& world, int width, int height, bool paint,
                         const std::vector<engine::Rect>& hidden) {
  engine::Camera* camera = engine::Camera::main();
  const SkyColours sky = SkyFor(camera);
  glViewport(0, 0, width, height);
  glDisable(GL_BLEND);
  // Set before any clearing, which the depth mask would otherwise block.
  glDepthMask(GL_TRUE);
  taken_.clear();
  keptMeshes_ = 0;
  // The sky lies on the far plane and is drawn after the opaque meshes, so only the pixels they
  // leave uncovered are shaded for it.
  const auto drawSky = [&] {
    sky_.Use();
    sky_.Set("uSkyTop", sky.top);
    sky_.Set("uHorizon", sky.horizon);
    glBindVertexArray(emptyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
  };
  // Without a camera there is nothing to project, so only the sky is drawn. Depth testing is
  // turned back on by the next painted frame.
  if (!camera) {
    Clear(sky, {});
    glDisable(GL_DEPTH_TEST);
    drawSky();
    return;
  }

  const glm::mat4 view = ViewMatrix(*camera);
  viewProj_ = ProjectionMatrix(*camera, width, height) * view;
  cameraPos_ = ToGlm(camera->transform().position());
  // Where fog starts and where it is full, both growing with the far plane: at 300 they are 44 and
  // 120.
  fog_ = glm::vec2(camera->farClip * 0.08f + 20, camera->farClip * 0.2f + 60);
  opaque_.clear();
  transparent_.clear();
  grounds_.clear();
  casters_.clear();
  halos_.clear();
  // Poses, ripples and particles run on this clock, while DrawTrails ages its points by
  // time().time.
  const double now = world.time().unscaledTime;
  ripples_.Expire(now);
  slide_.Update(world, camera, now);
  pickups_.BeginFrame();
  // Only roots are started here; Walk reaches the rest through their parents.
  for (const auto& object : world.objects())
    if (!object->transform().parent()) Walk(object->transform(), glm::mat4(1.0f), now);
  poses_.Prune();
  BurstTakenPickups(width, height);
  if (!paint) {
    Clear(sky, {});
    DrawTrails(world, cameraPos_, false);
    DrawParticles(now, view, false);
    return;
  }

  glEnable(GL_DEPTH_TEST);
  // Less-or-equal matters twice: the sky at the far plane must pass against a depth cleared to 1,
  // and a mesh must pass against its own equal depth.
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_CULL_FACE);
  glFrontFace(GL_CW);  // our triangles wind counter-clockwise about their normal; the world is left-handed
  // A frame with nothing lit to draw (the splash's) does not wait for the lit programs.
  const bool anyLit = !opaque_.empty() || !transparent_.empty();
  if (anyLit) {
    BuildLitPrograms();
    lit_->SetView({viewProj_, glm::normalize(glm::vec3(-0.35f, 0.85f, -0.4f)), cameraPos_, sky.top, sky.horizon,
                   sky.ground, fog_});
  }
  // Remembers the bound program to save rebinding. It must be reset whenever something else binds
  // one, or the next mesh would set its uniforms on the wrong program.
  const ShaderProgram* inUse = nullptr;
  auto drawItem = [&](const MeshItem& item) {
    ShaderProgram& lit = lit_->For(item.material, item.fogged);
    if (&lit != inUse) lit.Use();
    inUse = &lit;
    lit.Set("uModel", item.model);
    // The inverse transpose keeps normals at right angles to the surface under uneven scaling,
    // where the model matrix would tilt them.
    lit.Set("uNormalMatrix", glm::inverseTranspose(glm::mat3(item.model)));
    LitPrograms::SetMaterial(lit, item.material, now);
    // Set for each mesh, since a program keeps its uniforms: after a rippling net, the next mesh
    // would ripple as well. Scale and axis matter only for an age of zero or more.
    lit.Set("uRipple", item.wave.centreAndAge);
    if (item.wave.centreAndAge.w >= 0) {
      lit.Set("uRippleScale", item.wave.scale);
      lit.Set("uRippleAxis", item.wave.axis);
    }
    item.mesh->Draw();
  };
  // What held still is drawn from the kept layer, or into it; what moves is drawn over it.
  StillPlan::Step step = StillPlan::Step::Live;
  if (keepStill_) {
    stillKeys_.clear();
    // Keys and marks match opaque_ by index, so that list must not be reordered from here until
    // the opaque meshes are drawn.
    for (const MeshItem& item : opaque_) stillKeys_.push_back(MeshKey(item));
    step = stillPlan_.Next(ViewKey(width, height, sky, hidden), stillKeys_, stillMarks_);
  }
  if (step == StillPlan::Step::Keep && stillLayer_.Begin(width, height)) {
    Clear(sky, hidden);
    for (std::size_t i = 0; i < opaque_.size(); ++i)
      if (stillMarks_[i]) drawItem(opaque_[i]);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    drawSky();
    inUse = nullptr;  // the sky's program is in use now
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    step = StillPlan::Step::Reuse;  // made: shown as a kept one is
  }
  // Live drawing is also the fallback: when the layer could not be started step is still Keep, and
  // when it cannot be shown Show returns false. The plan is then told to forget, so it does not
  // count on a layer that was not used.
  if (step != StillPlan::Step::Reuse || !stillLayer_.Show()) step = StillPlan::Step::Live;
  if (step == StillPlan::Step::Live) {
    stillPlan_.Forget();
    Clear(sky, hidden);
  } else {
    // The layer's copy has brought its colours. Its depth is laid again by drawing its meshes
    // without colour: the software renderer copies a depth buffer far slower than it draws one
    // without shading, and so the depth is the very depth drawing them gives.
    ClearDepth(hidden);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    ShaderProgram& depth = lit_->depth();
    depth.Use();
    depth.Set("uViewProj", viewProj_);
    depth.Set("uRipple", glm::vec4(0, 0, 0, -1));  // a net that ripples is never kept
    for (std::size_t i = 0; i < opaque_.size(); ++i) {
      if (!stillMarks_[i]) continue;
      depth.Set("uModel", opaque_[i].model);
      opaque_[i].mesh->Draw();
    }
    inUse = &depth;
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  }
  for (std::size_t i = 0; i < opaque_.size(); ++i) {
    if (step != StillPlan::Step::Live && stillMarks_[i]) {
      ++keptMeshes_;
      continue;
    }
    drawItem(opaque_[i]);
  }
  glDisable(GL_CULL_FACE);
  glDepthMask(GL_FALSE);
  // A reused layer already holds the sky, drawn when the layer was made.
  if (step == StillPlan::Step::Live) drawSky();

  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  DrawShadows();
  // Blending needs the farthest first. The order goes by each mesh's origin, not by its nearest
  // point.
  std::sort(transparent_.begin(), transparent_.end(),
            [](const MeshItem& a, const MeshItem& b) { return a.distance > b.distance; });
  inUse = nullptr;  // the shadows' program is in use now
  glEnable(GL_CULL_FACE);
  for (const MeshItem& item : transparent_) drawItem(item);
  glDisable(GL_CULL_FACE);
  DrawHalos();
  DrawLines(world, cameraPos_);
  DrawTrails(world, cameraPos_, true);
  DrawParticles(now, view, true);
  // Depth writes were off for the sky and the blended passes, so those are hidden by solid meshes
  // but not by one another. They are restored here for the next clear.
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
}

// Drops a ray from each caster onto the grounds and lays a soft dark square on the highest surface
// hit.
void SceneRenderer::DrawShadows() {
  scratch_.clear();
  const glm::vec3 down(0, -1, 0);
  for (const Caster& c : casters_) {
    const glm::vec3 origin = c.position + glm::vec3(0, 0.05f, 0);
    float best = 1e9f;
    for (const Ground& g : grounds_) {
      // Neither the caster nor anything below it in the tree may catch its own shadow.
      if (g.transform == c.transform || g.transform->IsChildOf(*c.transform)) continue;
      // A point takes w = 1 and a direction w = 0, so the ground's position shifts only the point.
      const glm::vec3 o(g.inverse * glm::vec4(origin, 1));
      const glm::vec3 d(g.inverse * glm::vec4(down, 0));
      const float len = glm::length(d);
      if (len < 1e-8f) continue;
      const float t = RayBox(o, d / len, g.halfExtent);
      if (t < 0) continue;
      // Distance in world units along the ray.
      const glm::vec3 hit(glm::inverse(g.inverse) * glm::vec4(o + d / len * t, 1));
      best = std::min(best, origin.y - hit.y);
    }
    if (best > 20) continue;  // nothing under it: a ball off the board casts nothing
    // Takes off the 0.05 the ray's start was raised by.
    const float height = std::max(0.0f, best - 0.05f);
    // Lifted slightly off the surface so the two do not flicker through each other.
    const float y = origin.y - best + 0.015f;
    // The shadow widens and fades with height: for a radius of 0.5 at height 2, the half width is
    // 0.5 * 1.4 = 0.7 and the alpha 0.38 * 0.5 = 0.19. From height 4 up it is clear.
    const float r = c.radius * (1.1f + 0.15f * height);
    const float alpha = 0.38f * std::clamp(1 - height / 4, 0.0f, 1.0f);
    const glm::vec4 col(0.05f, 0.07f, 0.12f, alpha);
    const glm::vec3 corners[4] = {{c.position.x - r, y, c.position.z - r},
                                  {c.position.x + r, y, c.position.z - r},
                                  {c.position.x + r, y, c.position.z + r},
                                  {c.position.x - r, y, c.position.z + r}};
    const glm::vec2 uvs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i : {0, 1, 2, 0, 2, 3}) {
      scratch_.insert(scratch_.end(),
                      {corners[i].x, corners[i].y, corners[i].z, col.r, col.g, col.b, col.a, uvs[i].x, uvs[i].y});
    }
  }
  if (scratch_.empty()) return;
  unlit_.Use();
  unlit_.Set("uViewProj", viewProj_);
  unlit_.Set("uMode", 1);
  stream_->Draw(scratch_);
}

// Appends a strip that faces the camera, two triangles per segment, to out. Widths and colours
// need an entry for each point; fewer than two points add nothing.
void SceneRenderer::AppendRibbon(const std::vector<glm::vec3>& points, const std::vector<float>& widths,
                                 const std::vector<glm::vec4>& colours, const glm::vec3& cameraPos,
                                 std::vector<float>& out) const {
  if (points.size() < 2) return;
  std::vector<glm::vec3> left(points.size()), right(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    // An inner point takes its direction from both neighbours, which bends the strip evenly; an
    // end point uses its only one.
    const glm::vec3 prev = points[i == 0 ? 0 : i - 1], next = points[std::min(i + 1, points.size() - 1)];
    glm::vec3 tangent = next - prev;
    if (glm::length(tangent) < 1e-6f) tangent = glm::vec3(0, 0, 1);
    // At right angles to both the path and the line of sight, so the strip shows its full width.
    // The fallbacks cover repeated points and a path aimed straight at the camera, where the cross
    // product has no direction.
    glm::vec3 side = glm::cross(tangent, cameraPos - points[i]);
    side = glm::length(side) < 1e-6f ? glm::vec3(1, 0, 0) : glm::normalize(side);
    left[i] = points[i] - side * (widths[i] * 0.5f);
    right[i] = points[i] + side * (widths[i] * 0.5f);
  }
  auto put = [&](const glm::vec3& p, const glm::vec4& c, float u, float v) {
    out.insert(out.end(), {p.x, p.y, p.z, c.r, c.g, c.b, c.a, u, v});
  };
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    // u runs from 0 to 1 by point count, not by length: with five points the second is at 0.25,
    // however far away it is.
    const float u0 = static_cast<float>(i) / static_cast<float>(points.size() - 1);
    const float u1 = static_cast<float>(i + 1) / static_cast<float>(points.size() - 1);
    put(left[i], colours[i], u0, 0);
    put(right[i], colours[i], u0, 1);
    put(right[i + 1], colours[i + 1], u1, 1);
    put(left[i], colours[i], u0, 0);
    put(right[i + 1], colours[i + 1], u1, 1);
    put(left[i + 1], colours[i + 1], u1, 0);
  }
}

void SceneRenderer::DrawLines(engine::World& world, const glm::vec3& cameraPos) {
  scratch_.clear();
  std::vector<glm::vec3> points;
  std::vector<float> widths;
  std::vector<glm::vec4> colours;
  for (engine::LineRenderer* line : world.FindObjectsOfType<engine::LineRenderer>()) {
    if (!line->enabled() || line->positionCount() < 2) continue;
    const Material material = materials_.Get(line->material);
    // A line without a material shows its own colour; with one, the two are multiplied.
    const glm::vec4 colour = line->material.empty() ? ToGlm(line->color) : Multiply(material.color, line->color);
    points.clear();
    widths.clear();
    colours.clear();
    const auto n = static_cast<std::size_t>(line->positionCount());
    for (std::size_t i = 0; i < n; ++i) {
      const engine::Vector3 p = line->positions()[i];
      points.push_back(ToGlm(line->useWorldSpace ? p : line->transform().TransformPoint(p)));
      // At least two positions are certain here, so n - 1 is not zero. From a width of 0.2 to 0.1
      // over three points, the middle one gets 0.15.
      const float t = static_cast<float>(i) / static_cast<float>(n - 1);
      widths.push_back(line->startWidth + (line->endWidth - line->startWidth) * t);
      colours.push_back(colour);
    }
    AppendRibbon(points, widths, colours, cameraPos, scratch_);
  }
  if (scratch_.empty()) return;
  unlit_.Use();
  unlit_.Set("uViewProj", viewProj_);
  unlit_.Set("uMode", 0);
  stream_->Draw(scratch_);
}

// First adds a point for each emitting trail that has moved more than 0.03 since its last, then
// ages and draws all the stored trails. The ageing also runs when paint is false.
void SceneRenderer::DrawTrails(engine::World& world, const glm::vec3& cameraPos, bool paint) {
  const double now = world.time().time;
  for (engine::TrailRenderer* trail : world.FindObjectsOfType<engine::TrailRenderer>()) {
    Trail& state = TrailFor(*trail);
    const glm::vec3 at = ToGlm(trail->transform().position());
    if (trail->enabled() && trail->emitting &&
        (state.points.empty() || glm::distance(state.points.back().position, at) > 0.03f))
      state.points.Push(at, now);
  }
  scratch_.clear();
  for (auto it = trails_.begin(); it != trails_.end();) {
    // The lock keeps the trail alive while its raw pointer, the map's key, is used below. A
    // destroyed trail's entry is dropped here.
    auto owner = it->second.owner.lock();
    if (!owner) {
      it = trails_.erase(it);
      continue;
    }
    const engine::TrailRenderer& trail = *it->first;
    TrailRing& points = it->second.points;
    const double life = std::max(0.01f, trail.time);
    points.DropOlderThan(now, life);
    if (paint && trail.gameObject().activeInHierarchy() && !points.empty()) {
      // While emitting, the ribbon is carried on to the ball itself, which may be up to 0.03 past
      // the last stored point. After that it ends at that point.
      const glm::vec3 head = trail.emitting ? ToGlm(trail.transform().position()) : points.back().position;
      AppendTrailRibbon(points, head, now, life, trail.width, ToGlm(trail.color), cameraPos, scratch_);
    }
    ++it;
  }
  if (scratch_.empty()) return;
  unlit_.Use();
  unlit_.Set("uViewProj", viewProj_);
  unlit_.Set("uMode", 0);
  stream_->Draw(scratch_);
}

void SceneRenderer::DrawHalos() {
  if (halos_.empty()) return;
  scratch_.clear();
  // Camera-facing squares, round and soft in the blob mode, added onto what is behind them.
  for (const Halo& h : halos_) {
    const glm::vec3 toCamera = glm::normalize(cameraPos_ - h.position);
    glm::vec3 side = glm::cross(glm::vec3(0, 1, 0), toCamera);
    // Seen from straight above or below, up and the view direction are parallel and give no side,
    // so the x axis is used.
    side = glm::length(side) < 1e-4f ? glm::vec3(1, 0, 0) : glm::normalize(side);
    const glm::vec3 up = glm::cross(toCamera, side);
    const float r = h.radius * 2.4f;
    const glm::vec3 c = h.position + toCamera * h.radius;  // in front of the ball, not inside it
    const glm::vec4 col{h.colour.r, h.colour.g, h.colour.b, 0.45f + h.colour.a};
    const glm::vec3 corners[4] = {c - side * r - up * r, c + side * r - up * r, c + side * r + up * r,
                                  c - side * r + up * r};
    static constexpr float kUv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i : {0, 1, 2, 0, 2, 3})
      scratch_.insert(scratch_.end(),
                      {corners[i].x, corners[i].y, corners[i].z, col.r, col.g, col.b, col.a, kUv[i][0], kUv[i][1]});
  }
  // Adding to the background only brightens it, so the halos need no sorting. Ordinary blending is
  // restored at the end for the lines, trails and particles that follow.
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  unlit_.Use();
  unlit_.Set("uViewProj", viewProj_);
  unlit_.Set("uMode", 1);
  stream_->Draw(scratch_);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

}  // namespace frontend
