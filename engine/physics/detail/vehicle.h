#pragma once
// A car: Bullet's raycast vehicle on a rigid body, one wheel per WheelCollider below the body.
#include <BulletDynamics/Vehicle/btRaycastVehicle.h>

#include <memory>
#include <vector>

#include "engine/physics/detail/records.h"

namespace engine::physics_detail {

class PhysicsWorld;

/// What btRaycastVehicle casts: our world's solid colliders, not the car's own.
class WheelRaycaster : public btVehicleRaycaster {
 public:
  WheelRaycaster(PhysicsWorld& w, const BodyState& b) : world_(w), body_(b) {}
  void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override;

 private:
  PhysicsWorld& world_;
  const BodyState& body_;
};

struct VehicleState {
  std::unique_ptr<WheelRaycaster> raycaster;
  std::unique_ptr<btRaycastVehicle> vehicle;
  std::vector<WheelState*> wheels;
  float substep = 0.02f;
};

}  // namespace engine::physics_detail
