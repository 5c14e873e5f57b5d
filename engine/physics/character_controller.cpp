#include "engine/physics/character_controller.h"

#include "engine/core/scene_data.h"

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
