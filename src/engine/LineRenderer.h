#pragma once
// A polyline (the aim line while dragging). Game code rewrites the points every frame, so
// keeping the same count reuses the same storage.

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "system/Log.h"
#include "engine/Math.h"

namespace engine {

class LineRenderer : public Component {
 public:
  float startWidth = 0.1f;
  float endWidth = 0.1f;
  Color color = Color::White();
  std::string material;
  bool useWorldSpace = true;  // false: points are in the object's local space

  int positionCount() const { return static_cast<int>(positions_.size()); }
  const std::vector<Vector3>& positions() const { return positions_; }

  // New points start at the origin; a negative count is logged and taken as zero.
  void SetPositionCount(int count) {
    if (count < 0) {
      Log::Warning(Where() + "negative position count " + std::to_string(count) + " taken as 0");
      count = 0;
    }
    positions_.resize(static_cast<std::size_t>(count));
  }
  // An index outside 0..positionCount-1 is logged and ignored.
  void SetPosition(int index, Vector3 position) {
    if (InRange(index, "SetPosition")) positions_[static_cast<std::size_t>(index)] = position;
  }
  // Outside the range: logged, and the origin, as there is nothing better to give.
  Vector3 GetPosition(int index) const {
    return InRange(index, "GetPosition") ? positions_[static_cast<std::size_t>(index)] : Vector3::Zero();
  }
  // Sets the count and every point at once.
  void SetPositions(std::span<const Vector3> points) { positions_.assign(points.begin(), points.end()); }

 private:
  std::string Where() const { return "LineRenderer on \"" + gameObject().name() + "\": "; }
  bool InRange(int index, const char* operation) const {
    if (index >= 0 && index < positionCount()) return true;
    Log::Warning(Where() + operation + " index " + std::to_string(index) + " outside 0.." +
                 std::to_string(positionCount() - 1) + ", ignored");
    return false;
  }

  std::vector<Vector3> positions_;
};

}  // namespace engine
