#pragma once
// A perspective camera looking along its transform's forward axis (+z), y up. The projection is
// a plain pinhole: the vertical field of view spans the screen height, the aspect ratio follows
// the screen size of the input model, and screen pixels have their origin at the bottom-left.

#include <string_view>

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

class Camera : public Component {
 public:
  float fieldOfView = 60;  // vertical, degrees
  float nearClip = 0.3f;
  float farClip = 1000;
  Color backgroundColor{0.19f, 0.30f, 0.47f, 1};

  // The tag that marks the camera the scene is seen through.
  static constexpr std::string_view MainCameraTag = "MainCamera";

  // The first enabled camera on an active object tagged MainCameraTag in the current world, or
  // null when there is none (or no world).
  static Camera* main();

  // The ray from the near plane through a screen pixel.
  Ray ScreenToWorldRay(Vector2 screenPoint) const;
  // Pixel x and y of a world point, and in z its distance in front of the camera along the
  // view axis (negative behind it, where x and y mean nothing).
  Vector3 WorldToScreenPoint(Vector3 worldPoint) const;

 private:
  struct Projection {
    float width, height;       // screen pixels
    float tanHalfY, tanHalfX;  // half extents of the view at unit depth
  };
  Projection CurrentProjection() const;
};

}  // namespace engine
