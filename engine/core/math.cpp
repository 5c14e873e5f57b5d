/*
 * Implements the vector, quaternion, angle and smoothing functions as pure calculations on values;
 * the only state is the velocity that SmoothDamp's caller keeps between calls. Degenerate input
 * mostly gets a fixed result instead of a division by zero: short vectors normalise to exactly
 * zero, and the quaternion builders test for that and return identity. Angles are in degrees at
 * the interface and radians inside. Repeat underlies the angle wrapping, and RotateTowards goes
 * through Slerp, which hands nearly equal rotations to Lerp.
 */
#include "engine/core/math.h"

namespace engine {

Vec2 Vec2::Normalized() const {
  float len = Length();
  return len > 1e-5f ? *this / len : Vec2{};
}

Vec3 Vec3::Normalized() const {
  float len = Length();
  return len > 1e-5f ? *this / len : Vec3{};
}

float Angle(Vec3 from, Vec3 to) {
  float denom = std::sqrt(from.SqrLength() * to.SqrLength());
  if (denom < 1e-15f) return 0;
  // Rounding can push the cosine just past 1, where acos gives NaN, hence the clamp.
  return std::acos(Clamp(Dot(from, to) / denom, -1.0f, 1.0f)) * kRad2Deg;
}

float SignedAngle(Vec3 from, Vec3 to, Vec3 axis) {
  float angle = Angle(from, to);
  // Forward to right about up gives +90, as the cross product points up. Parallel or opposite
  // vectors have a zero cross product and keep the unsigned angle, so a half turn is +180.
  return Dot(axis, Cross(from, to)) < 0 ? -angle : angle;
}

Vec3 LerpUnclamped(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }
Vec3 Lerp(Vec3 a, Vec3 b, float t) { return LerpUnclamped(a, b, Clamp01(t)); }

Vec3 MoveTowards(Vec3 current, Vec3 target, float maxDelta) {
  Vec3 d = target - current;
  float len = d.Length();
  // The zero test matters for a negative maxDelta, which would otherwise reach the division with
  // len 0.
  if (len <= maxDelta || len == 0) return target;
  return current + d / len * maxDelta;
}

// Dividing by the squared length lets n have any length. With a near-zero n this returns v and
// Project returns zero, so the two still add up to v.
Vec3 ProjectOnPlane(Vec3 v, Vec3 n) {
  float sq = n.SqrLength();
  if (sq < 1e-12f) return v;
  return v - n * (Dot(v, n) / sq);
}

Vec3 Project(Vec3 v, Vec3 n) {
  float sq = n.SqrLength();
  if (sq < 1e-12f) return {};
  return n * (Dot(v, n) / sq);
}

Vec3 ClampLength(Vec3 v, float maxLength) {
  float sq = v.SqrLength();
  if (sq > maxLength * maxLength) return v / std::sqrt(sq) * maxLength;
  return v;
}

// Critically damped spring (the usual closed-form approximation of exp(-omega*dt)).
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt, float maxSpeed) {
  // Keeps omega finite when smoothTime is zero or negative.
  smoothTime = std::max(0.0001f, smoothTime);
  float omega = 2.0f / smoothTime;
  float x = omega * dt;
  float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = current - target;
  float original = target;
  float maxChange = maxSpeed * smoothTime;
  change = Clamp(change, -maxChange, maxChange);
  // Moves the goal to the limited distance from current, so capping the speed causes no jump in
  // position.
  target = current - change;
  float temp = (velocity + omega * change) * dt;
  velocity = (velocity - omega * temp) * e;
  // From 0 to 10 at rest, with smoothTime 1 and dt 0.5: omega 2, x 1, e about 0.368, change and
  // temp both -10, so out is 10 - 20 * 0.368, about 2.63.
  float out = target + (change + temp) * e;
  if ((original - current > 0) == (out > original)) {  // do not overshoot
    out = original;
    velocity = dt > 0 ? (out - original) / dt : 0;
  }
  return out;
}

Vec3 SmoothDamp(Vec3 current, Vec3 target, Vec3& velocity, float smoothTime, float dt, float maxSpeed) {
  smoothTime = std::max(0.0001f, smoothTime);
  float omega = 2.0f / smoothTime;
  float x = omega * dt;
  float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  Vec3 change = ClampLength(current - target, maxSpeed * smoothTime);
  Vec3 original = target;
  target = current - change;
  Vec3 temp = (velocity + change * omega) * dt;
  velocity = (velocity - temp * omega) * e;
  Vec3 out = target + (change + temp) * e;
  // The vector form of the overshoot test: the result lies beyond the target, seen along the
  // direction from the start.
  if (Dot(original - current, out - original) > 0) {  // do not overshoot
    out = original;
    velocity = dt > 0 ? (out - original) / dt : Vec3{};
  }
  return out;
}

float Repeat(float t, float length) {
  if (length <= 0) return 0;
  // floor rounds down, so negative t wraps upwards: -30 with length 360 gives -30 + 360 = 330. The
  // clamp catches rounding at the ends.
  return Clamp(t - std::floor(t / length) * length, 0.0f, length);
}

float PingPong(float t, float length) {
  t = Repeat(t, length * 2);
  // Folds the second half of the double period back: t 4 with length 3 gives 3 - |4 - 3| = 2.
  return length - std::fabs(t - length);
}

// Also works when a > b: from 10 to 0, 7.5 gives 0.25.
float InverseLerp(float a, float b, float v) { return a != b ? Clamp01((v - a) / (b - a)) : 0.0f; }

float DeltaAngle(float current, float target) {
  float d = Repeat(target - current, 360.0f);
  // 350 to 10 wraps from -340 to 20; 10 to 350 gives 340, then -20. Exactly half a turn stays
  // +180.
  if (d > 180.0f) d -= 360.0f;
  return d;
}

// The result isn't wrapped: halfway from 350 to 10 is 360.
float LerpAngle(float a, float b, float t) { return a + DeltaAngle(a, b) * Clamp01(t); }

float MoveTowards(float current, float target, float maxDelta) {
  if (std::fabs(target - current) <= maxDelta) return target;
  return current + Sign(target - current) * maxDelta;
}

Quat Quat::AngleAxis(float degrees, Vec3 axis) {
  Vec3 n = axis.Normalized();
  if (n.SqrLength() == 0) return Identity();
  float half = degrees * kDeg2Rad * 0.5f;
  float s = std::sin(half);
  return {n.x * s, n.y * s, n.z * s, std::cos(half)};
}

Quat Quat::Euler(Vec3 d) {
  // q = yaw(y) * pitch(x) * roll(z): roll applied first.
  float hx = d.x * kDeg2Rad * 0.5f, hy = d.y * kDeg2Rad * 0.5f, hz = d.z * kDeg2Rad * 0.5f;
  float cx = std::cos(hx), sx = std::sin(hx);
  float cy = std::cos(hy), sy = std::sin(hy);
  float cz = std::cos(hz), sz = std::sin(hz);
  Quat qx{sx, 0, 0, cx}, qy{0, sy, 0, cy}, qz{0, 0, sz, cz};
  return qy * qx * qz;
}

Vec3 Quat::EulerAngles() const {
  // Rotation matrix entries of q = Ry * Rx * Rz.
  Quat q = Normalized();
  float m12 = 2 * (q.y * q.z - q.w * q.x);  // row 1, col 2
  // m12 is minus the sine of the pitch; clamping keeps asin in its domain.
  float sinPitch = Clamp(-m12, -1.0f, 1.0f);
  float pitch, yaw, roll;
  // Within about a quarter degree of straight up or down, yaw and roll turn about the same axis,
  // and the entries used below shrink towards zero.
  if (std::fabs(sinPitch) > 0.99999f) {
    // Gimbal lock: put all of the remaining rotation into yaw.
    pitch = std::copysign(90.0f, sinPitch);
    float m20 = 2 * (q.x * q.z - q.w * q.y);
    float m00 = 1 - 2 * (q.y * q.y + q.z * q.z);
    yaw = std::atan2(-m20, m00) * kRad2Deg;
    roll = 0;
  } else {
    pitch = std::asin(sinPitch) * kRad2Deg;
    float m02 = 2 * (q.x * q.z + q.w * q.y);
    float m22 = 1 - 2 * (q.x * q.x + q.y * q.y);
    float m10 = 2 * (q.x * q.y + q.w * q.z);
    float m11 = 1 - 2 * (q.x * q.x + q.z * q.z);
    yaw = std::atan2(m02, m22) * kRad2Deg;
    roll = std::atan2(m10, m11) * kRad2Deg;
  }
  auto wrap = [](float a) {
    float r = Repeat(a, 360.0f);
    // A tiny negative angle wraps to about 360, so it is reported as 0.
    return r >= 359.9999f ? 0.0f : r;
  };
  return {wrap(pitch), wrap(yaw), wrap(roll)};
}

Quat Quat::Normalized() const {
  float len = std::sqrt(x * x + y * y + z * z + w * w);
  if (len < 1e-12f) return Identity();
  return {x / len, y / len, z / len, w / len};
}

// The product a * b applies b first, then a; the order matters.
Quat operator*(Quat a, Quat b) {
  return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
          a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// Expands q * v * conjugate(q) into two cross products, which is valid only for a unit q.
Vec3 operator*(Quat q, Vec3 v) {
  Vec3 u{q.x, q.y, q.z};
  Vec3 t = Cross(u, v) * 2.0f;
  return v + t * q.w + Cross(u, t);
}

float Dot(Quat a, Quat b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

float Angle(Quat a, Quat b) {
  // q and -q are the same rotation, so the sign of the dot product is dropped.
  float d = std::min(std::fabs(Dot(a.Normalized(), b.Normalized())), 1.0f);
  // Differences under about 0.16 degrees count as 0, which makes RotateTowards return its target.
  return d > 0.999999f ? 0.0f : std::acos(d) * 2.0f * kRad2Deg;
}

Quat Quat::LookRotation(Vec3 forward, Vec3 up) {
  Vec3 f = forward.Normalized();
  if (f.SqrLength() == 0) return Identity();
  Vec3 r = Cross(up, f);
  if (r.SqrLength() < 1e-10f) {
    // Up parallel to forward: pick any perpendicular right.
    r = Cross(std::fabs(f.y) < 0.99f ? Vec3::Up() : Vec3::Forward(), f);
  }
  r = r.Normalized();
  Vec3 u = Cross(f, r);
  // Matrix with columns r, u, f -> quaternion.
  float m00 = r.x, m01 = u.x, m02 = f.x;
  float m10 = r.y, m11 = u.y, m12 = f.y;
  float m20 = r.z, m21 = u.z, m22 = f.z;
  float trace = m00 + m11 + m22;
  Quat q;
  // Each branch divides by four times a component known to be large enough, so s stays away from
  // zero. The identity matrix has trace 3, s = 4 and w = 1.
  if (trace > 0) {
    float s = std::sqrt(trace + 1.0f) * 2;
    q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
  } else if (m00 > m11 && m00 > m22) {
    float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
    q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  } else if (m11 > m22) {
    float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
    q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
  } else {
    float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
    q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
  }
  return q.Normalized();
}

Quat Quat::FromToRotation(Vec3 from, Vec3 to) {
  Vec3 a = from.Normalized(), b = to.Normalized();
  if (a.SqrLength() == 0 || b.SqrLength() == 0) return Identity();
  float d = Dot(a, b);
  // Opposite vectors make both the cross product and 1 + d vanish, so turn half way round about an
  // axis perpendicular to a.
  if (d < -0.999999f) {
    Vec3 axis = Cross(Vec3::Right(), a);
    if (axis.SqrLength() < 1e-6f) axis = Cross(Vec3::Up(), a);
    return AngleAxis(180.0f, axis);
  }
  Vec3 c = Cross(a, b);
  // Cross product and 1 + d are the half-angle quaternion scaled by 2cos(half), which normalising
  // removes. At 90 degrees both parts have length 1, giving 0.707 each.
  return Quat{c.x, c.y, c.z, 1 + d}.Normalized();
}

Quat Slerp(Quat a, Quat b, float t) {
  t = Clamp01(t);
  float d = Dot(a, b);
  // Negating b keeps its rotation but takes the shorter arc.
  if (d < 0) {
    b = {-b.x, -b.y, -b.z, -b.w};
    d = -d;
  }
  // sin(theta) nears zero here and would spoil the weights below.
  if (d > 0.9995f) return Lerp(a, b, t);
  float theta = std::acos(Clamp(d, -1.0f, 1.0f));
  float s = std::sin(theta);
  float wa = std::sin((1 - t) * theta) / s, wb = std::sin(t * theta) / s;
  return Quat{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb}.Normalized();
}

Quat Lerp(Quat a, Quat b, float t) {
  t = Clamp01(t);
  if (Dot(a, b) < 0) b = {-b.x, -b.y, -b.z, -b.w};
  return Quat{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t}
      .Normalized();
}

Quat RotateTowards(Quat from, Quat to, float maxDegrees) {
  float angle = Angle(from, to);
  if (angle == 0) return to;
  // With 90 degrees to go and a limit of 30, t is 1/3. Slerp clamps a negative t to 0, so a
  // negative limit doesn't turn away.
  return Slerp(from, to, std::min(1.0f, maxDegrees / angle));
}

Color Lerp(Color a, Color b, float t) {
  t = Clamp01(t);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

}  // namespace engine
