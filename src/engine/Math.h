#pragma once
// Small value types for positions, rotations and colours. World units, y up; shots run along z.

#include <algorithm>
#include <climits>
#include <bit>
#include <cmath>
#include <cstdint>

namespace engine {

// a + b held at the ends of int instead of wrapping round: a balance or a level number that
// reaches the largest int stays there.
constexpr int SaturatingAdd(int a, int b) {
  const long long sum = static_cast<long long>(a) + b;
  return sum > INT_MAX ? INT_MAX : sum < INT_MIN ? INT_MIN : static_cast<int>(sum);
}

struct Vector2 {
  float x = 0, y = 0;
  constexpr Vector2() = default;
  constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
  constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
  constexpr bool operator==(const Vector2&) const = default;
  float Magnitude() const { return std::sqrt(x * x + y * y); }
};

struct Vector3 {
  float x = 0, y = 0, z = 0;
  constexpr Vector3() = default;
  constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

  static constexpr Vector3 Zero() { return {0, 0, 0}; }
  static constexpr Vector3 One() { return {1, 1, 1}; }
  static constexpr Vector3 Up() { return {0, 1, 0}; }
  static constexpr Vector3 Right() { return {1, 0, 0}; }
  static constexpr Vector3 Forward() { return {0, 0, 1}; }

  constexpr Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vector3 operator-() const { return {-x, -y, -z}; }
  constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
  constexpr Vector3& operator+=(Vector3 o) { return *this = *this + o; }
  constexpr Vector3& operator-=(Vector3 o) { return *this = *this - o; }
  constexpr Vector3& operator*=(float s) { return *this = *this * s; }
  constexpr bool operator==(const Vector3&) const = default;

  float SqrMagnitude() const { return x * x + y * y + z * z; }
  float Magnitude() const { return std::sqrt(SqrMagnitude()); }
  // The zero vector normalises to zero rather than to NaN.
  Vector3 Normalized() const {
    const float m = Magnitude();
    return m > 1e-6f ? *this / m : Zero();
  }

  static constexpr float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
  static constexpr Vector3 Cross(Vector3 a, Vector3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  }
  static constexpr Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
  static float Distance(Vector3 a, Vector3 b) { return (a - b).Magnitude(); }
  static constexpr Vector3 LerpUnclamped(Vector3 a, Vector3 b, float t) { return a + (b - a) * t; }
  static Vector3 Lerp(Vector3 a, Vector3 b, float t) { return LerpUnclamped(a, b, std::clamp(t, 0.0f, 1.0f)); }
  static Vector3 MoveTowards(Vector3 current, Vector3 target, float maxDelta) {
    const Vector3 d = target - current;
    const float m = d.Magnitude();
    return (m <= maxDelta || m < 1e-9f) ? target : current + d / m * maxDelta;
  }
  // Mirror of `direction` about the plane with normal `normal`.
  static Vector3 Reflect(Vector3 direction, Vector3 normal) {
    return direction - normal * (2 * Dot(direction, normal));
  }
};
inline constexpr Vector3 operator*(float s, Vector3 v) { return v * s; }

struct Quaternion {
  float x = 0, y = 0, z = 0, w = 1;
  constexpr Quaternion() = default;
  constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  static constexpr Quaternion Identity() { return {}; }

  // Euler angles in degrees, applied z, then x, then y (the usual game-engine order).
  static Quaternion Euler(float xDeg, float yDeg, float zDeg);
  static Quaternion Euler(Vector3 deg) { return Euler(deg.x, deg.y, deg.z); }
  static Quaternion AngleAxis(float deg, Vector3 axis);
  static Quaternion LookRotation(Vector3 forward, Vector3 up = Vector3::Up());
  static Quaternion Slerp(Quaternion a, Quaternion b, float t);
  static float Angle(Quaternion a, Quaternion b);
  static constexpr float Dot(Quaternion a, Quaternion b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

  Vector3 EulerAngles() const;                                      // degrees, each in [0, 360)
  constexpr Quaternion Inverse() const { return {-x, -y, -z, w}; }  // unit quaternions only
  Quaternion Normalized() const;

  constexpr Quaternion operator*(Quaternion q) const {
    return {w * q.x + x * q.w + y * q.z - z * q.y, w * q.y - x * q.z + y * q.w + z * q.x,
            w * q.z + x * q.y - y * q.x + z * q.w, w * q.w - x * q.x - y * q.y - z * q.z};
  }
  constexpr Vector3 operator*(Vector3 v) const {
    const Vector3 u{x, y, z};
    const Vector3 t = Vector3::Cross(u, v) * 2.0f;
    return v + t * w + Vector3::Cross(u, t);
  }
  constexpr bool operator==(const Quaternion&) const = default;
};

// Quaternion::Euler for a turn that repeats: a spin at a steady speed and frame time asks for the
// same angles every frame, and their three sines and cosines are most of what the spin costs.
// Angles are matched bit for bit, so -0 and 0 stay apart as Euler keeps them.
class EulerMemo {
 public:
  Quaternion operator()(Vector3 deg) {
    const Bits bits{std::bit_cast<std::uint32_t>(deg.x), std::bit_cast<std::uint32_t>(deg.y),
                    std::bit_cast<std::uint32_t>(deg.z)};
    if (!has_ || bits.x != lastDeg_.x || bits.y != lastDeg_.y || bits.z != lastDeg_.z) {
      lastDeg_ = bits;
      last_ = Quaternion::Euler(deg);
      has_ = true;
    }
    return last_;
  }

 private:
  struct Bits {
    std::uint32_t x = 0, y = 0, z = 0;
  };
  Bits lastDeg_;
  Quaternion last_;
  bool has_ = false;
};

struct Ray {
  Vector3 origin;
  Vector3 direction;  // unit length
  constexpr Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
  static constexpr Color White() { return {1, 1, 1, 1}; }
  static constexpr Color Black() { return {0, 0, 0, 1}; }
  static constexpr Color Clear() { return {0, 0, 0, 0}; }
  constexpr bool operator==(const Color&) const = default;
};

namespace math {
inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDeg2Rad = kPi / 180.0f;
inline constexpr float kRad2Deg = 180.0f / kPi;
inline float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
inline float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
inline bool Approximately(float a, float b, float eps = 1e-5f) { return std::fabs(a - b) <= eps; }
}  // namespace math

}  // namespace engine
