#pragma once
// A character's portrait for the store and the offers: its head and shoulders rendered from the
// very model the level draws (the same parts, the same lit shader and sun), smiling at the camera
// on a transparent background, into a small texture. The UI keeps the texture per item and asks
// only for what it shows; where this GL has no usable framebuffer the UI keeps its 2D picture.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <epoxy/gl.h>

#include "frontend/CharacterFigure.h"
#include "frontend/CharacterLook.h"
#include "frontend/GpuMesh.h"
#include "frontend/ShaderProgram.h"

namespace frontend {

class PortraitRenderer {
 public:
  // The texture's side in pixels: about what a portrait covers on a 1080 wide screen. It is drawn
  // at twice that and scaled down, which smooths the edges.
  static constexpr int kSize = 128;

  explicit PortraitRenderer(CharacterLooks looks);
  PortraitRenderer(const PortraitRenderer&) = delete;
  PortraitRenderer& operator=(const PortraitRenderer&) = delete;
  ~PortraitRenderer();

  // Whether the UI sprite `name` is a character's portrait ("skin3", ...).
  static bool IsPortrait(std::string_view name);

  // Renders the portrait of item `name` and hands the new kSize x kSize RGBA texture to the
  // caller, who deletes it. 0 when portraits cannot be rendered here (logged once): the caller
  // draws its 2D picture. The GL state the caller had is put back as it was.
  GLuint Render(std::string_view name);

 private:
  // Builds the framebuffer and shader the first time; false for good once that failed.
  bool Ready();
  const GpuMesh& MeshFor(engine::MeshKind kind, const char* customName);

  CharacterLooks looks_;
  enum class State { Untried, Ready, Failed } state_ = State::Untried;
  ShaderProgram lit_;
  GLuint frame_ = 0, colour_ = 0, depth_ = 0;  // drawn at 2 x kSize
  GLuint resolve_ = 0;                         // the framebuffer each texture is scaled into
  std::map<std::pair<int, std::string>, std::unique_ptr<GpuMesh>> meshes_;
  std::vector<FigurePart> parts_;
};

}  // namespace frontend
