#pragma once
// A character's portrait for the store and the offers: its head and shoulders rendered from the
// very model the level draws (the same parts, the same lit shader and sun), smiling at the camera
// on a transparent background, into a small picture. The UI keeps the picture per item and asks
// only for what it shows; where the shader cannot be built here the UI keeps its 2D picture.

#include <array>
#include <cstdint>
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
#include "frontend/MaterialTable.h"
#include "frontend/ShaderProgram.h"
#include "frontend/SpriteFactory.h"

namespace frontend {

class PortraitRenderer {
 public:
  // The picture's side in pixels, about what a portrait covers on a 1080 wide screen (a 64 KB
  // texture, so all the characters together stay near 2 MB). It is drawn at twice that and
  // scaled down, which smooths the edges.
  static constexpr int kSize = 128;
  // As many patterns as the level's lit shader knows.
  static constexpr std::size_t kPatterns = 5;

  explicit PortraitRenderer(CharacterLooks looks);
  PortraitRenderer(const PortraitRenderer&) = delete;
  PortraitRenderer& operator=(const PortraitRenderer&) = delete;

  // Whether the UI sprite `name` is a character's portrait ("skin3", ...).
  static bool IsPortrait(std::string_view name);

  // The kSize x kSize picture of item `name`, drawn in the bottom-left corner of the bound
  // `width` x `height` framebuffer, which must be cleared after it (at the start of a frame).
  // Empty when portraits cannot be rendered here (logged once) or the frame is too small for
  // one, and the caller draws its 2D picture. The caller's GL state is put back.
  SpritePixels Render(std::string_view name, int width, int height);

 private:
  // The lit program for a pattern, built the first time it is needed; null when it cannot be.
  ShaderProgram* LitFor(Pattern pattern);
  const GpuMesh& MeshFor(engine::MeshKind kind, const char* customName);

  CharacterLooks looks_;
  bool failed_ = false;  // for good: logged once, and the UI keeps its flat pictures
  std::array<ShaderProgram, kPatterns> lit_;
  std::array<int, kPatterns> built_{};  // 0 not tried, 1 built, -1 failed
  std::vector<std::uint8_t> drawn_;
  std::vector<float> depths_;
  std::map<std::pair<int, std::string>, std::unique_ptr<GpuMesh>> meshes_;
  std::vector<FigurePart> parts_;
};

}  // namespace frontend
