/*
 * Drives the camera rig in three modes: orbiting and following the target on foot, looking through
 * a weapon's scope, and chasing a car. LateUpdate picks the mode each frame. On foot, input and
 * Recoil change only the wanted angles newX (yaw) and newY (pitch), which Rotate smooths into
 * currentRotation and applies to the pivot and to the target's yaw. Car mode keeps its own pair of
 * angles, and the values are handed over on entering and leaving.
 */
#include "game/camera/tps_camera.h"

#include <cmath>

#include "engine/camera/camera.h"
#include "engine/physics/physics.h"
#include "engine/platform/log.h"
#include "engine/platform/random.h"
#include "game/flow/tags.h"
#include "game/input/input_controller.h"
#include "game/menu/game_settings.h"
#include "game/player/player_behaviour.h"
#include "game/player/player_weapon.h"

namespace Korvath {

void PlayerCameraSettings::Describe(engine::RecordBuilder<PlayerCameraSettings>& b) {
  b.Field("camPositionOffset", &PlayerCameraSettings::camPositionOffset)
      .Field("minAngle", &PlayerCameraSettings::minAngle)
      .Field("maxAngle", &PlayerCameraSettings::maxAngle)
      .Field("movementLerpSpeed", &PlayerCameraSettings::movementLerpSpeed)
      .Field("normalFieldOfView", &PlayerCameraSettings::normalFieldOfView)
      .Field("zoomSpeedIn", &PlayerCameraSettings::zoomSpeedIn)
      .Field("zoomSpeedOut", &PlayerCameraSettings::zoomSpeedOut);
}

void CarCameraSettings::Describe(engine::RecordBuilder<CarCameraSettings>& b) {
  b.Field("distanceToTheCar", &CarCameraSettings::distanceToTheCar)
      .Field("minTouchTime", &CarCameraSettings::minTouchTime)
      .Field("carPitchMinMax", &CarCameraSettings::carPitchMinMax)
      .Field("normalCarPitch", &CarCameraSettings::normalCarPitch);
}

KORVATH_REGISTER(TPSCamera) {
  t.Field("target", &TPSCamera::target)
      .Field("autoTargetPlayer", &TPSCamera::autoTargetPlayer)
      .Field("pivot", &TPSCamera::pivot)
      .Field("playerCameraSettings", &TPSCamera::playerCameraSettings)
      .Field("carCameraSettings", &TPSCamera::carCameraSettings)
      .Op("ScopeActive", &TPSCamera::ScopeActive)
      .Op("ScopeDisactivate", &TPSCamera::ScopeDisactivate);
}

namespace {

constexpr float kRotationSmoothTime = 0.2f;  // seconds
constexpr float kWallCheckRadius = 0.1f;     // metres
constexpr float kScopeSnapDistance = 0.05f;  // metres
constexpr float kScopeFollowSpeed = 12.0f;

}  // namespace

void TPSCamera::Start() {
  engine::RT().SetTargetFrameRate(60);

  engine::SceneObject* player = engine::FindWithTag(Tags::Player);
  PlayerBehaviour* behaviour = player ? player->GetComponent<PlayerBehaviour>() : nullptr;
  if (!behaviour) {
    engine::log::Error("TPSCameraBehaviour: no playerBehaviour found in the game.");
  } else {
    playerBehaviour = behaviour;
    behaviour->AddScopeNotifier(this);
  }

  engine::SceneObject* input = engine::FindWithTag(Tags::InputController);
  InputController* controller = input ? input->GetComponent<InputController>() : nullptr;
  // A missing controller does not stop the camera: Rotate and CarView test the reference and go on
  // without input.
  if (!controller) engine::log::Error("TPSCameraBehaviour: no inputController found in the game.");
  inputController = controller;

  mainCamera = engine::Camera::main();
  if (engine::Transform* p = pivot.get()) {
    // Starting from the pivot's own yaw avoids a swing on the first frames. Its local position is
    // remembered because CarView moves the pivot in world space.
    currentRotation = p->eulerAngles();
    newX = currentRotation.y;
    startPivotPosition = p->localPosition();
  } else {
    ReportError("pivot: not set; the camera cannot turn");
  }

  GameSettings::ApplyVolumes();
}

void TPSCamera::LateUpdate() {
  // The frame that finds the player only stores it; the view starts moving on the next one.
  if (!target) {
    if (autoTargetPlayer) {
      if (engine::SceneObject* player = engine::FindWithTag(Tags::Player)) target = &player->transform();
    }
    return;
  }

  const PlayerBehaviour* player = playerBehaviour.get();
  // Driving bypasses Rotate and Zoom, so the camera does not turn the target and the field of view
  // stays as it was.
  if (player && player->IsDrivingCar()) {
    CarView();
    WallCheck();
    return;
  }

  if (playerSitInCar) {
    // First frame after leaving a car: the on-foot view continues from the car view's angles.
    playerSitInCar = false;
    // Undoes the displacement made by CarView; otherwise the on-foot view would orbit a point away
    // from its usual place on the rig.
    if (engine::Transform* p = pivot.get()) p->SetLocalPosition(startPivotPosition);
    newX = carNewX;
    newY = carNewY;
  }

  // Follow precedes WallCheck so that the obstacle test uses this frame's position. The scoped
  // view skips WallCheck, which would pull the camera off the scope towards camPositionOffset.
  Rotate();
  if (isScopeActivated) {
    ScopeFollow();
  } else {
    Follow();
    WallCheck();
  }
  Zoom(isScopeActivated);
}

void TPSCamera::Recoil(engine::Vec2 recoilPitch, engine::Vec2 recoilYaw) {
  // Each vector holds the two ends of a random kick. Only the wanted angles change, so the next
  // Rotate clamps the pitch and eases the kick in.
  newY += engine::random::Range(recoilPitch.x, recoilPitch.y);
  newX += engine::random::Range(recoilYaw.x, recoilYaw.y);
}

bool TPSCamera::CurrentWeaponHasScope() const {
  const PlayerBehaviour* player = playerBehaviour.get();
  const PlayerWeapon* weapon = player ? player->GetCurrentWeaponBehaviour() : nullptr;
  return weapon && weapon->scopeSettings.IsScopeAvailable;
}

void TPSCamera::ScopeActive() {
  if (CurrentWeaponHasScope()) isScopeActivated = true;
}

void TPSCamera::ScopeDisactivate() {
  if (!CurrentWeaponHasScope()) return;
  isScopeActivated = false;
  // ScopeFollow placed the camera in world space. Its rotation must be cleared here because no
  // on-foot step resets it; the position is restored at once instead of drifting back through
  // WallCheck.
  if (engine::Camera* cam = mainCamera.get()) {
    cam->transform().SetLocalPosition(playerCameraSettings.camPositionOffset);
    cam->transform().SetLocalRotation(engine::Quat::Identity());
  }
}

void TPSCamera::Rotate() {
  engine::Transform* p = pivot.get();
  if (!p) return;
  if (const InputController* input = inputController.get()) {
    newX += input->HorizontalRotationVar();
    newY -= input->VerticalRotationVar();
  }
  // Clamping the stored pitch, not just the applied one, keeps excess input from piling up and
  // having to be undone before the view turns back.
  newY = engine::Clamp(newY, playerCameraSettings.minAngle, playerCameraSettings.maxAngle);

  // Component by component and without wrapping: the yaw may run past 360.
  const float dt = engine::FrameTime();
  const engine::Vec3 wanted{newY, newX, 0.0f};
  // SmoothDamp keeps its speed for each axis in rotationSmoothVelocity between frames. A yaw of
  // 350 plus 20 aims at 370, a turn of 20; wrapped to 10 it would run 340 backwards.
  for (int i = 0; i < 3; ++i) {
    currentRotation[i] = engine::SmoothDamp(currentRotation[i], wanted[i], rotationSmoothVelocity[i],
                                            kRotationSmoothTime, dt);
  }
  p->SetEulerAngles(currentRotation);

  // The player always faces the camera's smoothed yaw.
  engine::Transform& t = *target;
  const engine::Vec3 own = t.eulerAngles();
  t.SetEulerAngles({own.x, currentRotation.y, own.z});
}

void TPSCamera::Follow() {
  engine::Transform& rig = transform();
  // Covers a share of the remaining gap each frame: with a speed of 5 and a frame of 0.02 s the
  // share is 0.1, so 2 m shrinks to 1.8 m.
  rig.SetPosition(engine::Lerp(rig.position(), target->position(),
                               engine::FrameTime() * playerCameraSettings.movementLerpSpeed));
}

void TPSCamera::WallCheck() {
  engine::Transform* p = pivot.get();
  engine::Camera* cam = mainCamera.get();
  if (!p || !cam) return;
  engine::Transform& camTransform = cam->transform();
  const engine::Vec3 from = p->position();
  const engine::Vec3 direction = (camTransform.position() - from).Normalized();
  // The probe spans the full wanted distance, not the present one, so a camera already pulled in
  // still detects the wall that holds it there.
  const float length = std::fabs(playerCameraSettings.camPositionOffset.z);

  std::optional<engine::RaycastHit> hit;
  // A camera exactly on the pivot gives no direction; the cast is skipped and the branch without a
  // hit moves it out again.
  if (direction != engine::Vec3::Zero()) {
    hit = engine::Physics::SphereCast(from, kWallCheckRadius, direction, length);
  }
  // Moving in is immediate, so the camera does not linger behind an obstacle, while moving back
  // out is eased.
  if (hit) {
    // In front of the obstacle.
    camTransform.SetPosition(from + direction * hit->distance);
  } else {
    camTransform.SetLocalPosition(engine::Lerp(camTransform.localPosition(), playerCameraSettings.camPositionOffset,
                                               engine::FrameTime() * playerCameraSettings.movementLerpSpeed));
  }
}

void TPSCamera::ScopeFollow() {
  engine::Transform& rig = transform();
  rig.SetPositionAndRotation(target->position(), target->rotation());

  const PlayerBehaviour* player = playerBehaviour.get();
  const PlayerWeapon* weapon = player ? player->GetCurrentWeaponBehaviour() : nullptr;
  engine::Camera* cam = mainCamera.get();
  const engine::Transform* scope = weapon ? weapon->scopeSettings.ScopePosition.get() : nullptr;
  if (!cam || !scope) return;

  engine::Transform& camTransform = cam->transform();
  // A Lerp factor below 1 closes only part of the gap, so the last 0.05 m is bridged by a snap. At
  // 0.02 s a frame the factor is 0.24, and a gap of 0.5 m becomes 0.38 m.
  if (engine::Distance(camTransform.position(), scope->position()) > kScopeSnapDistance) {
    camTransform.SetPosition(engine::Lerp(camTransform.position(), scope->position(),
                                          engine::FrameTime() * kScopeFollowSpeed));
  } else {
    camTransform.SetPosition(scope->position());
  }
  camTransform.SetRotation(scope->rotation());
}

void TPSCamera::CarView() {
  engine::Transform* p = pivot.get();
  const engine::Transform* car = carTransform.get();
  if (!p || !car) return;
  const CarCameraSettings& s = carCameraSettings;
  const float dt = engine::FrameTime();

  if (!playerSitInCar) {
    // First driving frame: the chase view starts at once.
    playerSitInCar = true;
    carInputNotTouched = false;
    // Twice the limit counts as untouched for long enough: with a minTouchTime of 1.5 the timer
    // starts at 3, which selects the chase view below.
    lastTouchDuration = 2 * s.minTouchTime;
    carNewX = newX;
    carNewY = newY;
  }

  const InputController* input = inputController.get();
  const float h = input ? input->HorizontalRotationVar() : 0.0f;
  const float v = input ? input->VerticalRotationVar() : 0.0f;
  float untouched;
  if (h != 0 || v != 0) {
    carNewX += h;
    carNewY = engine::Clamp(carNewY - v, s.carPitchMinMax.x, s.carPitchMinMax.y);
    lastTouchDuration = 0;
    carInputNotTouched = false;
    untouched = 0;
  } else {
    untouched = lastTouchDuration;
  }

  const float carYaw = car->eulerAngles().y;
  bool fast;
  // The timer is not advanced in this branch, so it stays above the limit and the chase view lasts
  // until the next input.
  if (untouched > s.minTouchTime) {
    // Chase view: behind the car along its heading.
    carNewX = carYaw;
    carNewY = s.normalCarPitch;
    carInputNotTouched = true;
    fast = false;
  } else {
    // Manual view: turns with the car.
    carNewX += carYaw - lastCarRotation;
    lastCarRotation = carYaw;
    lastTouchDuration += dt;
    fast = !carInputNotTouched;
  }

  // The slow rate is a fifth of the fast one: a rotationDamping of 5 and a 0.02 s frame give 0.02
  // instead of 0.1.
  const float factor = fast ? dt * rotationDamping : dt * rotationDamping / 5;
  p->SetRotation(engine::Slerp(p->rotation(), engine::Quat::Euler(carNewY, carNewX, 0), factor));
  // Must come after the rotation, because the pivot is set back from the car along its new forward
  // direction.
  p->SetPosition(car->position() - p->forward() * s.distanceToTheCar);
}

void TPSCamera::Zoom(bool scoping) {
  engine::Camera* cam = mainCamera.get();
  if (!cam) return;
  const float dt = engine::FrameTime();
  // The player's field-of-view setting replaces the scene's.
  playerCameraSettings.normalFieldOfView = GameSettings::VerticalFieldOfView();
  float wanted = playerCameraSettings.normalFieldOfView;
  float speed = playerCameraSettings.zoomSpeedOut;
  if (scoping) {
    const PlayerBehaviour* player = playerBehaviour.get();
    const PlayerWeapon* weapon = player ? player->GetCurrentWeaponBehaviour() : nullptr;
    // Without a weapon the normal angle remains the goal even while scoping.
    if (weapon) wanted = weapon->scopeSettings.ScopeCameraFieldOfView;
    speed = playerCameraSettings.zoomSpeedIn;
  }
  // Each step starts from the current field of view, so scoping can be reversed midway without a
  // jump. From 60 towards 20 with a speed of 10 and a 0.02 s frame, the first step gives 52.
  cam->SetFieldOfView(engine::Lerp(cam->fieldOfView, wanted, dt * speed));
}

}  // namespace Korvath
