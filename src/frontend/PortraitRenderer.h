#pragma once
// An item's picture for the store, the shop and the offers, rendered from what the level draws
// (the same parts, the same lit shader) on a transparent background, into a small picture: a
// character's portrait, its head and shoulders smiling at the camera, and a ball turned three
// quarters to the camera so its panels read, in its finish and glow, on a soft shadow (a rare
// ball on its own light). The UI keeps the picture per item and asks only for what it shows;
// where one cannot be rendered here the UI keeps its 2D picture.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <epoxy/gl.h>
#include <glm/glm.hpp>

#include "frontend/CharacterFigure.h"
#include "frontend/CharacterLook.h"
#include "frontend/GpuMesh.h"
#include "frontend/LitPrograms.h"
#include "frontend/MaterialTable.h"
#include "frontend/SpriteFactory.h"

namespace frontend {

class PortraitRenderer {
 public:
  // The picture's side in pixels, about what a portrait covers on a 1080 wide screen (a 64 KB
  // texture, so all the characters together stay near 2 MB). It is drawn at twice that and
  // scaled down, which smooths the edges.
  static constexpr int kSize = 128;
  // Drawn through the level's `lit` programs (its own when none is given, as in a benchmark).
  explicit PortraitRenderer(CharacterLooks looks, MaterialTable materials = {},
                            std::shared_ptr<LitPrograms> lit = nullptr);
  PortraitRenderer(const PortraitRenderer&) = delete;
  PortraitRenderer& operator=(const PortraitRenderer&) = delete;

  // Whether the UI sprite `name` is a character's portrait ("skin3", ...).
  static bool IsPortrait(std::string_view name);
  // Whether it is a ball's picture: the ball's material name ("ball7") or the shop's "item_ball7".
  static bool IsBallPicture(std::string_view name);
  static bool Renders(std::string_view name) { return IsPortrait(name) || IsBallPicture(name); }
  // The pictures of every character and ball it has a look for, by the names the store's cards
  // show them under.
  std::vector<std::string> Items() const;
  // Whether a picture can be rendered now in a `width` x `height` frame: not on a page that
  // reads back no depth, nor after the lit shader failed here, nor before the level's programs
  // are built, nor in a frame smaller than the drawn picture (a later, larger one can).
  bool CanRender(int width, int height) const;

  // The kSize x kSize picture of item `name` (one that Renders), drawn in the bottom-left corner
  // of the bound `width` x `height` framebuffer, which must be cleared after it (at the start of
  // a frame). Empty when it cannot be rendered (a shader that does not build is logged once;
  // a render that draws nothing is logged by name), and the caller draws its 2D picture. The
  // caller's GL state is put back.
  SpritePixels Render(std::string_view name, int width, int height);

 private:
  // Where the camera stands and where the light comes from, for one kind of picture.
  struct Shot {
    glm::vec3 eye, target;
    float fieldOfView;
    glm::vec3 sun;
  };
  // `parts_` drawn and read back into drawn_; false when the programs cannot be built or the
  // render drew nothing.
  bool DrawParts(const Shot& shot);
  const GpuMesh& MeshFor(engine::MeshKind kind, const char* customName);

  CharacterLooks looks_;
  MaterialTable materials_;
  bool ownsPrograms_;
  std::shared_ptr<LitPrograms> lit_;
  bool failed_ = false;  // for good: logged once, and the UI keeps its flat pictures
  std::vector<std::uint8_t> drawn_;
  std::vector<float> depths_;
  std::map<std::pair<int, std::string>, std::unique_ptr<GpuMesh>> meshes_;
  std::vector<FigurePart> parts_;
};

}  // namespace frontend
