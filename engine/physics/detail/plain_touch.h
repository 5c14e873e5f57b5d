#pragma once
// A plain box test for a trigger's capsule against a box, which answers most of the pairs of the
// triggers that move with bodies (a flying bullet in a zone) without Bullet's exact test, and
// gives the same answer as that test wherever it answers.
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/physics/detail/contact_events.h"

namespace engine::physics_detail {

/// Metres beyond the contact threshold that a face must keep a capsule off for the box test to
/// answer no: far more than Bullet's own distance test can be off by.
constexpr btScalar kPlainMargin = 1e-3f;
/// Metres inside the box's core that an end of the capsule's axis must lie for the box test to
/// answer yes. Nearer the core's faces Bullet's own test is not steady (on a long box it answers
/// yes and no by turns as a sphere moves by a centimetre), and the box test leaves it to decide.
constexpr btScalar kPlainDepth = 0.01f;
/// The boxes the box test answers yes for: no longer than this many times their thinnest, and no
/// longer than kPlainSize (metres, half extents of the core). Deep inside a long thin box, such as
/// a wall 350 m long, Bullet's test sometimes finds no touch at all: such boxes are left to it.
constexpr btScalar kPlainProportion = 16;
constexpr btScalar kPlainSize = 50;

/// Whether a trigger's capsule or sphere (`trigger`) and a box (`box`), both posed, come as near
/// as Bullet's contact threshold, where that is plain: a face of the box keeps the whole capsule
/// out of reach (no), or an end of the capsule's axis lies deep inside a well-proportioned box
/// (yes). Nothing for other shapes, nor for a capsule near the box's surface: Bullet's exact test
/// decides those.
inline std::optional<bool> PlainTouch(const btCollisionObject& trigger, const btCollisionObject& box) {
  // Bullet's convex shapes are a core grown by a margin: a capsule's core is its axis (a sphere's
  // its centre) grown by the radius, a box's core is the box shrunk by its margin. Two such shapes
  // touch when their cores come within the sum of the margins and the threshold.
  const btCollisionShape* ts = trigger.getCollisionShape();
  const btCollisionShape* bs = box.getCollisionShape();
  const int kind = ts->getShapeType();
  auto unitScale = [](const btCollisionShape& s) { return s.getLocalScaling() == btVector3(1, 1, 1); };
  if ((kind != CAPSULE_SHAPE_PROXYTYPE && kind != SPHERE_SHAPE_PROXYTYPE) || bs->getShapeType() != BOX_SHAPE_PROXYTYPE ||
      !unitScale(*ts) || !unitScale(*bs)) {
    return std::nullopt;
  }
  const auto& boxShape = static_cast<const btBoxShape&>(*bs);
  const btVector3 half = boxShape.getHalfExtentsWithoutMargin();
  btVector3 axisHalf(0, 0, 0);
  if (kind == CAPSULE_SHAPE_PROXYTYPE) {
    const auto& capsule = static_cast<const btCapsuleShape&>(*ts);
    axisHalf[capsule.getUpAxis()] = capsule.getHalfHeight();
  }
  const btTransform& tt = trigger.getWorldTransform();
  const btTransform& bt = box.getWorldTransform();
  // The core's ends in the box's frame.
  const btVector3 a = bt.invXform(tt * axisHalf);
  const btVector3 b = bt.invXform(tt * -axisHalf);
  const btScalar margins = ts->getMargin() + bs->getMargin();
  const btScalar reach = margins + kTouchDistance + kPlainMargin;
  for (int i = 0; i < 3; ++i) {
    if (std::min(a[i], b[i]) > half[i] + reach || std::max(a[i], b[i]) < -(half[i] + reach)) return false;
  }
  // An end of the axis inside the core box, clear of its faces: the shapes overlap.
  const btScalar longest = std::max({half.x(), half.y(), half.z()});
  if (std::min({half.x(), half.y(), half.z()}) * kPlainProportion < longest || longest > kPlainSize) return std::nullopt;
  auto deepInside = [&half](const btVector3& p) {
    return std::fabs(p.x()) <= half.x() - kPlainDepth && std::fabs(p.y()) <= half.y() - kPlainDepth &&
           std::fabs(p.z()) <= half.z() - kPlainDepth;
  };
  if (deepInside(a) || deepInside(b)) return true;
  return std::nullopt;
}

}  // namespace engine::physics_detail
