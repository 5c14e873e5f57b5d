/*
 * Hands the character's move to the current physics world and registers its scene fields on top of
 * the Collider ones.
 */
#include "engine/physics/character_controller.h"

#include "engine/core/scene_data.h"
#include "engine/physics/detail/world.h"

namespace engine {

int CharacterController::Move(Vec3 motion) {
  auto* w = physics_detail::PhysicsWorld::Current();
  // Without a world nothing is written, so isGrounded, collisionFlags and velocity keep their
  // values from the last Move.
  return w ? w->MoveCharacter(*this, motion) : CollisionNone;
}

}  // namespace engine

using engine::CharacterController;

KORVATH_REGISTER(CharacterController) {
  t.Base<engine::Collider>()
      .Field("height", &CharacterController::height)
      .Field("radius", &CharacterController::radius)
      .Field("slopeLimit", &CharacterController::slopeLimit)
      .Field("stepOffset", &CharacterController::stepOffset)
      .Field("skinWidth", &CharacterController::skinWidth)
      .Field("minMoveDistance", &CharacterController::minMoveDistance)
      .Field("detectCollisions", &CharacterController::detectCollisions);
}
