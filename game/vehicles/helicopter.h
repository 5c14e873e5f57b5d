#pragma once
// A scenery helicopter that patrols the sky: it flies a straight leg of heliDistance metres along
// its own forward axis, turns on the spot until its heading is roughly the other way round, flies
// back, and so on, with its rotor spinning. It moves in the physics step by setting its transform,
// so it stands still while the game is paused; its sound stops while paused and plays again on
// resume (the scene starts it).
//
// The turn ends when the plain difference between the yaw (0..360) and the yaw at which the leg
// ended exceeds 180 degrees, without wrapping: just over a half turn when the leg ended below 180,
// the first yaw after passing through 0 that lies below (leg yaw - 180) otherwise.
#include "engine/core/math.h"
#include "engine/core/runtime.h"
#include "engine/core/scene_data.h"
#include "game/flow/notifiers.h"

namespace engine {
class AudioSource;
}  // namespace engine

namespace Korvath {

class GameManager;

class Helicopter : public engine::Component, public IGameNotifier {
  KORVATH_COMPONENT(Helicopter)
 public:
  // ---- scene data -------------------------------------------------------------------------------
  /// The rotor model to spin.
  engine::Ref<engine::SceneObject> rotor;
  float heliDistance = 10;  // metres of a straight leg
  float rotorSpeed = 440;   // degrees per second of the rotor
  /// Forward speed in metres per second, and the turn rate in degrees per second.
  float heliSpeed = 20;
  engine::Ref<engine::AudioSource> heliSound;

  // ---- runtime state ----------------------------------------------------------------------------
  /// Where the current leg began.
  engine::Vec3 startPoint;
  /// Yaw (0..360) at which the last leg ended, degrees.
  float rotationY = 0;
  engine::Ref<GameManager> gameManager;
  /// On a straight leg (true) or turning (false).
  bool canGoForward = true;

  // IGameNotifier
  void GameResumed() override;
  void GameStopped() override;
  void GameEnded() override {}

  void Start() override;
  void FixedUpdate() override;
};

}  // namespace Korvath
