#pragma once
// Level editor aid: the points it draws in the editor. Does nothing while the game runs.

#include <vector>

#include "engine/GameObject.h"
#include "engine/Math.h"

class DrawGizomoz : public engine::Component {
 public:
  float pointsSize = 0.2f;
  int pointsCount = 20;
  std::vector<engine::Handle<engine::GameObject>> MainPoints;
  std::vector<engine::Vector3> gizmosPostion;
};
