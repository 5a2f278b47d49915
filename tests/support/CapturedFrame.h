#pragma once
// A captured window frame, read by pixel with y counting up from the bottom, as the camera's
// screen points and touches count it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace testing_support {

struct CapturedFrame {
  std::vector<std::uint8_t> px;  // RGBA, top row first, as the window captures it
  int width = 0, height = 0;

  const std::uint8_t* At(int x, int y) const {
    x = std::clamp(x, 0, width - 1);
    y = std::clamp(y, 0, height - 1);
    return &px[(static_cast<std::size_t>(height - 1 - y) * static_cast<std::size_t>(width) +
                static_cast<std::size_t>(x)) *
               4];
  }
  // Pixels from (x0, y0) to (x1, y1), both included, that `test` accepts.
  template <typename Test>
  int CountIn(int x0, int y0, int x1, int y1, Test test) const {
    int n = 0;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) n += test(At(x, y)) ? 1 : 0;
    return n;
  }
  // Pixels in the box of half-size `half` around `centre` that `test` accepts.
  struct Spot {
    float x, y;
  };
  template <typename Test>
  int Count(Spot centre, int half, Test test) const {
    const int x = static_cast<int>(centre.x), y = static_cast<int>(centre.y);
    return CountIn(x - half, y - half, x + half, y + half, test);
  }
  // The same around any point with x and y (the engine's or glm's).
  template <typename Point, typename Test>
  int Count(const Point& centre, int half, Test test) const {
    return Count(Spot{static_cast<float>(centre.x), static_cast<float>(centre.y)}, half, test);
  }
};

}  // namespace testing_support
