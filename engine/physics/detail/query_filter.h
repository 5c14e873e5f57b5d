#pragma once
// What a query may report: the one candidate filter of the world's queries (rays, wheel rays,
// sphere casts, sphere overlaps). A collider passes when it is solid (or triggers are asked for),
// its layer is in the mask, it does not move with the skipped body (a wheel's own car), and the
// extra rule, if any, admits it.
#include <functional>

#include "engine/physics/detail/records.h"

namespace engine::physics_detail {

struct QueryFilter {
  LayerMask mask = LayerMask::All();
  bool triggers = false;
  const BodyState* skipBody = nullptr;
  std::function<bool(const ColliderState&)> extra;

  bool Admits(const ColliderState& c) const {
    if (c.trigger && !triggers) return false;
    if (!mask.Contains(c.layer)) return false;
    if (skipBody && c.body == skipBody) return false;
    return !extra || extra(c);
  }
  /// Whether a collision object may hold an admitted collider: a collider's own object is judged
  /// at once; a body's compound is looked into child by child (Admits on each).
  bool MayHold(const Entry& e) const {
    if (e.kind == Entry::kBody) return e.body != skipBody;
    return Admits(*e.collider);
  }
};

}  // namespace engine::physics_detail
