#pragma once
// Colliders: the shapes that take part in physics. A collider without a Rigidbody in its parents is
// static geometry (it may still be moved by moving its transform); one under a Rigidbody moves with
// that body (several colliders under one body form a single compound body).
//
// Shapes are given in the object's local space and scaled by its world scale. Bad sizes (zero,
// negative, not finite) are logged once, naming the component, its object and the field, and
// replaced by a usable value (see each field).
//
// Changes: the setters take effect at once; a field written directly takes effect at the next
// physics step. Disabling the component (or its object) removes the collider from the world at
// once; trigger volumes it was inside then report an exit (see physics.h, "Events").
#include <optional>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/reflection.h"

namespace engine {

class Rigidbody;
class Collider;

namespace physics_detail {
struct ColliderState;  // the backend's record of a registered collider
class PhysicsWorld;
}  // namespace physics_detail

/// An axis-aligned box in world space.
struct Bounds {
  Vec3 center;
  Vec3 extents;  // half the size along each axis
  Vec3 min() const { return center - extents; }
  Vec3 max() const { return center + extents; }
  Vec3 size() const { return extents * 2.0f; }
  bool Contains(Vec3 p) const;
};

/// One point of contact between two colliders, as seen from "this" collider.
struct ContactPoint {
  Vec3 point;              // world position between the two surfaces
  Vec3 normal;             // unit, pointing from the other collider towards this one
  float separation = 0;    // metres; negative when the shapes overlap
  Ref<Collider> thisCollider;
  Ref<Collider> otherCollider;
};

/// What OnCollisionEnter receives: the other side of the contact.
struct Collision {
  Ref<Collider> collider;          // the other collider
  Ref<SceneObject> object;         // the other collider's object
  Ref<Rigidbody> rigidbody;        // the other collider's rigidbody; null for static geometry
  std::vector<ContactPoint> contacts;
  /// Velocity of this side minus the other side's (m/s) when the step that found the contact began.
  Vec3 relativeVelocity;
};

class Collider : public Component {
  KORVATH_COMPONENT(Collider)
 public:
  // Scene fields.
  bool isTrigger = false;  // a trigger reports overlaps and never blocks or pushes
  Vec3 center;             // centre of the shape in the object's local space, metres (before scale)

  void SetIsTrigger(bool trigger);
  void SetCenter(Vec3 c);

  /// The Rigidbody this collider moves with (the nearest enabled one on this object or its
  /// parents), or nullptr for static geometry. Valid for the current call only.
  Rigidbody* attachedRigidbody() const;
  /// World-space box around the shape; an empty box at the object's position when the collider is
  /// not in the world (disabled, inactive object, unusable shape).
  Bounds bounds() const;
  /// True while the collider is part of the physics world (enabled, object active, usable shape).
  bool inWorld() const;
  /// The point on the shape nearest to `point` (the point itself when it is inside), world space.
  /// For a triangle mesh: the nearest point of its bounding box.
  Vec3 ClosestPoint(Vec3 point) const;

  void OnEnable() override;
  void OnDisable() override;

  /// Creation serial: queries that return several colliders list them in this order.
  uint64_t serial() const { return serial_; }

 protected:
  Collider();
  ~Collider() override = 0;  // only the shaped subclasses can be placed
  /// Tells the world that a shape field changed (rebuilt before the next step or query).
  void MarkShapeChanged();

 private:
  friend class physics_detail::PhysicsWorld;
  physics_detail::ColliderState* state_ = nullptr;  // owned by the world; null while not registered
  uint64_t serial_ = 0;
  uint32_t shapeVersion_ = 0;  // grows with every MarkShapeChanged
};

class BoxCollider : public Collider {
  KORVATH_COMPONENT(BoxCollider)
 public:
  /// Edge lengths in local space, metres. Negative components are taken as positive, zero as
  /// 0.001 m; a non-finite size keeps the collider out of the world.
  Vec3 size{1, 1, 1};
  void SetSize(Vec3 s);
};

class SphereCollider : public Collider {
  KORVATH_COMPONENT(SphereCollider)
 public:
  /// Metres, scaled by the largest axis of the world scale. Not positive: 0.001 m.
  float radius = 0.5f;
  void SetRadius(float r);
};

class CapsuleCollider : public Collider {
  KORVATH_COMPONENT(CapsuleCollider)
 public:
  float radius = 0.5f;  // metres
  float height = 2.0f;  // metres, end to end (caps included); at least 2 × radius
  int direction = 1;    // axis of the capsule in local space: 0 = x, 1 = y, 2 = z
  void SetRadius(float r);
  void SetHeight(float h);
  void SetDirection(int axis);
};

/// A box of a MeshCollider's box list, in the object's local space.
struct MeshBox {
  Vec3 center;
  Vec3 size{1, 1, 1};
  Quat rotation;  // scene data: Euler degrees [x, y, z]
  static void Describe(RecordBuilder<MeshBox>& b);
};

/// Static triangle mesh: the triangles of `vertices`/`indices` plus the faces of every box in
/// `boxes`, all in the object's local space. It cannot move with a non-kinematic Rigidbody (logged;
/// the collider then stays out of the world). Triangles are two-sided: rays and bodies meet them
/// from either side, whatever the winding.
class MeshCollider : public Collider {
  KORVATH_COMPONENT(MeshCollider)
 public:
  std::vector<Vec3> vertices;
  std::vector<int> indices;  // three per triangle
  std::vector<MeshBox> boxes;
  /// Call after changing the lists in code.
  void Rebuild() { MarkShapeChanged(); }
  /// The triangles in the object's local space (boxes expanded), without bad triangles.
  void Triangles(std::vector<Vec3>& outVertices, std::vector<int>& outIndices) const;
};

}  // namespace engine
