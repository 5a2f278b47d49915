/*
 * Builds, blends and takes apart the rotations declared in the header. Euler() and EulerAngles()
 * are a pair and must keep the same axis order, and LookRotation() goes through a rotation matrix
 * to reach its quaternion.
 */
#include "engine/Math.h"

namespace engine {

namespace {
// `unit` must already have length 1. Euler turns about the basis axes many times a frame; their
// normalising was a square root and three divisions that gave back the same axis.
Quaternion AboutUnitAxis(float deg, Vector3 unit) {
  // A quaternion holds half the turn: 90 degrees gives the sine and cosine of 45.
  const float half = deg * math::kDeg2Rad * 0.5f;
  const float s = std::sin(half);
  return {unit.x * s, unit.y * s, unit.z * s, std::cos(half)};
}
}  // namespace

Quaternion Quaternion::AngleAxis(float deg, Vector3 axis) { return AboutUnitAxis(deg, axis.Normalized()); }

Quaternion Quaternion::Euler(float xDeg, float yDeg, float zDeg) {
  // The rightmost factor acts on a vector first, hence z, then x, then y.
  return AboutUnitAxis(yDeg, Vector3::Up()) * AboutUnitAxis(xDeg, Vector3::Right()) *
         AboutUnitAxis(zDeg, Vector3::Forward());
}

Quaternion Quaternion::Normalized() const {
  const float m = std::sqrt(Dot(*this, *this));
  // Too short to divide by, so it becomes no rotation.
  if (m < 1e-9f) return Identity();
  return {x / m, y / m, z / m, w / m};
}

Quaternion Quaternion::Slerp(Quaternion a, Quaternion b, float t) {
  t = math::Clamp01(t);
  float cosTheta = Dot(a, b);
  // q and -q are the same rotation, so flipping the sign of one changes only the path taken.
  if (cosTheta < 0) {  // take the short way round
    b = {-b.x, -b.y, -b.z, -b.w};
    cosTheta = -cosTheta;
  }
  // sinTheta nears zero here and the division below would lose its precision; over so small an
  // angle a normalised straight blend is close enough.
  if (cosTheta > 0.9995f) {
    return Quaternion{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t}
        .Normalized();
  }
  const float theta = std::acos(cosTheta);
  const float sinTheta = std::sin(theta);
  const float wa = std::sin((1 - t) * theta) / sinTheta;
  const float wb = std::sin(t * theta) / sinTheta;
  return {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
}

float Quaternion::Angle(Quaternion a, Quaternion b) {
  // The absolute value treats q and -q as equal, and the cap keeps a dot rounded above 1 from
  // making acos return NaN.
  const float d = std::min(std::fabs(Dot(a.Normalized(), b.Normalized())), 1.0f);
  return 2.0f * std::acos(d) * math::kRad2Deg;
}

Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 up) {
  const Vector3 f = forward.Normalized();
  if (f.SqrMagnitude() < 1e-12f) return Identity();
  Vector3 r = Vector3::Cross(up, f).Normalized();
  // With `up` along the line of sight the cross product vanishes. Looking straight up with the
  // default `up`, the z axis gives r = (-1, 0, 0) instead.
  if (r.SqrMagnitude() < 1e-12f) r = Vector3::Cross(Vector3::Forward(), f).Normalized();
  const Vector3 u = Vector3::Cross(f, r);
  // Rotation matrix columns r, u, f to quaternion.
  const float m00 = r.x, m01 = u.x, m02 = f.x;
  const float m10 = r.y, m11 = u.y, m12 = f.y;
  const float m20 = r.z, m21 = u.z, m22 = f.z;
  const float trace = m00 + m11 + m22;
  Quaternion q;
  // The branches choose a component that is well away from zero, because s is four times it and
  // divides the others. Looking along -z has trace -1 and m11 = 1, so the third branch gives s = 4
  // and y = 1.
  if (trace > 0) {
    const float s = std::sqrt(trace + 1.0f) * 2;
    q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
  } else if (m00 > m11 && m00 > m22) {
    const float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
    q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  } else if (m11 > m22) {
    const float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
    q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
  } else {
    const float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
    q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
  }
  return q.Normalized();
}

Vector3 Quaternion::EulerAngles() const {
  // Inverse of Euler(): rotation order z, x, y.
  const Quaternion q = Normalized();
  // Rounding can push the sine just past 1, where asin gives NaN.
  const float sinX = std::clamp(2.0f * (q.w * q.x - q.y * q.z), -1.0f, 1.0f);
  float ex = std::asin(sinX);
  float ey, ez;
  // Only the combined y and z turn can be recovered here: Euler(90, 30, 10) reads back as about
  // (90, 20, 0).
  if (std::fabs(sinX) > 0.9999f) {  // gimbal lock: fold z into y
    ey = std::atan2(-2.0f * (q.x * q.z - q.w * q.y), 1.0f - 2.0f * (q.y * q.y + q.z * q.z));
    ez = 0;
  } else {
    ey = std::atan2(2.0f * (q.x * q.z + q.w * q.y), 1.0f - 2.0f * (q.x * q.x + q.y * q.y));
    ez = std::atan2(2.0f * (q.x * q.y + q.w * q.z), 1.0f - 2.0f * (q.x * q.x + q.z * q.z));
  }
  auto wrap = [](float rad) {
    float d = std::fmod(rad * math::kRad2Deg, 360.0f);
    if (d < 0) d += 360.0f;
    // Adding 360 to a tiny negative angle can round to exactly 360, which must read as 0.
    if (d >= 360.0f) d -= 360.0f;
    return d;
  };
  return {wrap(ex), wrap(ey), wrap(ez)};
}

}  // namespace engine
