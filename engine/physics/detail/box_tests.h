#pragma once
// Axis-aligned box tests shared by the query indexes' walks.
#include <LinearMath/btVector3.h>

#include <algorithm>

namespace engine::physics_detail {

/// A point in three floats, as the indexes' cells keep their items' boxes: a btVector3 takes four (and a
/// 16-byte alignment), which made an item of two corners and a pointer 48 bytes where it is 32
/// here, two to a cache line. Converts to and from btVector3 without changing a coordinate.
struct CellPoint {
  float v[3];
  CellPoint() = default;
  CellPoint(const btVector3& p) : v{p.x(), p.y(), p.z()} {}  // NOLINT: converts like the vector it keeps
  operator btVector3() const { return btVector3(v[0], v[1], v[2]); }
};

/// Entry distance of a ray (origin o, inverse direction inv) into a box within [0, limit], or -1.
inline float EnterBox(const btVector3& lo, const btVector3& hi, const btVector3& o, const btVector3& inv, float limit) {
  float x1 = (lo.x() - o.x()) * inv.x(), x2 = (hi.x() - o.x()) * inv.x();
  float y1 = (lo.y() - o.y()) * inv.y(), y2 = (hi.y() - o.y()) * inv.y();
  float z1 = (lo.z() - o.z()) * inv.z(), z2 = (hi.z() - o.z()) * inv.z();
  float tmin = std::max(std::max(std::min(x1, x2), std::min(y1, y2)), std::max(std::min(z1, z2), 0.0f));
  float tmax = std::min(std::min(std::max(x1, x2), std::max(y1, y2)), std::min(std::max(z1, z2), limit));
  return tmin <= tmax ? tmin : -1.0f;
}

inline bool BoxesOverlap(const btVector3& a0, const btVector3& a1, const btVector3& b0, const btVector3& b1) {
  return a0.x() <= b1.x() && b0.x() <= a1.x() && a0.y() <= b1.y() && b0.y() <= a1.y() && a0.z() <= b1.z() &&
         b0.z() <= a1.z();
}

/// Whether the box lo..hi holds the box innerLo..innerHi.
inline bool BoxContains(const btVector3& lo, const btVector3& hi, const btVector3& innerLo, const btVector3& innerHi) {
  return innerLo.x() >= lo.x() && innerLo.y() >= lo.y() && innerLo.z() >= lo.z() && innerHi.x() <= hi.x() &&
         innerHi.y() <= hi.y() && innerHi.z() <= hi.z();
}

/// The inverse of a ray direction for EnterBox (a zero component gives a huge finite value).
inline btVector3 InverseDirection(const btVector3& dir) {
  return {dir.x() == 0 ? BT_LARGE_FLOAT : 1 / dir.x(), dir.y() == 0 ? BT_LARGE_FLOAT : 1 / dir.y(),
          dir.z() == 0 ? BT_LARGE_FLOAT : 1 / dir.z()};
}

}  // namespace engine::physics_detail
