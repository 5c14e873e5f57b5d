#pragma once
// The character mover: an upright capsule moved by Move() with collide-and-slide. It walks up steps
// up to `stepOffset` and slopes up to `slopeLimit`, slides along walls, does not climb steeper
// slopes, and reports whether the last move ended on walkable ground. It is not pushed by bodies;
// dynamic bodies bump into it as into a kinematic body. It raises trigger events like any
// collider (after the next physics step) and never enters triggers' space as an obstacle.
//
// The capsule stays upright (world y) whatever the object's rotation; `center` is in the object's
// local space. height, radius, center, slopeLimit, stepOffset, skinWidth and detectCollisions are
// read at every Move (and at every physics step), so a change takes effect at once.
#include "engine/physics/collider.h"

namespace engine {

/// Where the last Move touched something. Bits.
enum CollisionFlags : int {
  CollisionNone = 0,
  CollisionSides = 1,
  CollisionAbove = 2,
  CollisionBelow = 4,
};

class CharacterController : public Collider {
  KORVATH_COMPONENT(CharacterController)
 public:
  // Scene fields.
  float height = 2.0f;        // metres, end to end; at least 2 × radius
  float radius = 0.5f;        // metres
  float slopeLimit = 45.0f;   // degrees: steeper surfaces are walls
  float stepOffset = 0.3f;    // metres: highest step walked up
  float skinWidth = 0.08f;    // metres kept between the capsule and what it touches
  float minMoveDistance = 0;  // metres: shorter moves are skipped
  /// False: other bodies and trigger volumes pass through the capsule (Move still collides).
  bool detectCollisions = true;

  void SetHeight(float h) { height = h; }
  void SetRadius(float r) { radius = r; }

  /// Moves by `motion` (world metres) with collide-and-slide and returns where it touched.
  /// Non-finite motion is logged and ignored; a disabled controller does not move.
  int Move(Vec3 motion);
  /// True when the last Move ended standing on walkable ground.
  bool isGrounded() const { return grounded_; }
  /// Flags of the last Move.
  int collisionFlags() const { return flags_; }
  /// Displacement of the last Move divided by the frame time, m/s.
  Vec3 velocity() const { return velocity_; }

 private:
  friend class physics_detail::PhysicsWorld;
  bool grounded_ = false;
  int flags_ = CollisionNone;
  Vec3 velocity_;
};

}  // namespace engine
