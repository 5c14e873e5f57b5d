/*
 * Steers rotations in two ways. The camera pair works after the frame's updates: mouse-look writes
 * angles it accumulates itself, and a shake switches that component off while it writes jittered
 * rotations of its own. The two look-at components work in the physics step and share the helpers
 * below, which build a goal rotation and close part of the gap to it.
 */
#include "game/props/camera_effects.h"

#include <algorithm>

#include "engine/input/input.h"
#include "engine/platform/random.h"
#include "game/menu/game_settings.h"

namespace Korvath {

KORVATH_REGISTER(CameraRotation) {
  t.Field("speedH", &CameraRotation::speedH)
      .Field("speedV", &CameraRotation::speedV)
      .Field("yaw", &CameraRotation::yaw)
      .Field("pitch", &CameraRotation::pitch);
}

KORVATH_REGISTER(CameraShake) {
  t.Field("Shaking", &CameraShake::Shaking)
      .Field("ShakeDecay", &CameraShake::ShakeDecay)
      .Field("SetDecay", &CameraShake::SetDecay)
      .Field("ShakeIntensity", &CameraShake::ShakeIntensity)
      .Field("SetDensity", &CameraShake::SetDensity)
      .Op("DoShake", &CameraShake::DoShake);
}

KORVATH_REGISTER(SmoothLookAT) {
  t.Field("targetObj", &SmoothLookAT::targetObj)
      .Field("speed", &SmoothLookAT::speed)
      .Field("BigZombie", &SmoothLookAT::BigZombie)
      .Field("copter", &SmoothLookAT::copter)
      .Field("GO_Name", &SmoothLookAT::GO_Name);
}

KORVATH_REGISTER(SmoothLookAT1) {
  t.Field("targetObj", &SmoothLookAT1::targetObj).Field("speed", &SmoothLookAT1::speed).Field("Free", &SmoothLookAT1::Free);
}

namespace {

// Keeps just the turn about the vertical axis: without x and z, renormalising leaves a pure Y
// rotation. A goal that only pitches up or down becomes the identity.
engine::Quat YawOnly(engine::Quat q) {
  q.x = 0;
  q.z = 0;
  return q.Normalized();
}

// Covers a share of the remaining angle per call, so the turn slows near the goal: speed 5 with a
// 0.02 s step closes a tenth. The clamp prevents overshoot on a long step.
void TurnTowards(engine::Transform& t, engine::Quat goal, int speed) {
  t.SetRotation(engine::Slerp(t.rotation(), goal, std::clamp(speed * engine::FrameTime(), 0.f, 1.f)));
}

// Returns false and leaves goal unset when both positions coincide, since a zero direction defines
// no rotation; callers must then skip the turn.
bool LookGoal(const engine::Transform& from, const engine::SceneObject& to, engine::Quat& goal) {
  const engine::Vec3 d = to.transform().position() - from.position();
  if (d.x == 0 && d.y == 0 && d.z == 0) return false;
  goal = engine::Quat::LookRotation(d);
  return true;
}

}  // namespace

void CameraRotation::Start() { transform().SetEulerAngles({0, 0, 0}); }

void CameraRotation::LateUpdate() {
  yaw += speedH * engine::Input::GetAxis("Mouse X");
  pitch -= speedV * engine::Input::GetAxis("Mouse Y");
  // The stored pitch itself is clamped, so mouse travel beyond a limit is not saved up and moving
  // back responds at once.
  pitch = std::clamp(pitch, kMinPitch, kMaxPitch);
  transform().SetEulerAngles({pitch, yaw, 0});
}

void CameraShake::Start() {
  if (engine::SceneObject* cam = engine::FindByName("Main Camera")) Cam = &cam->transform();
  if (!Cam) ReportErrorOnce("Cam", "no object named \"Main Camera\"; shakes do nothing");
}

void CameraShake::EnableMouseLook(bool enabled) {
  if (!Cam) return;
  if (auto* look = Cam->object().GetComponent<CameraRotation>()) look->SetEnabled(enabled);
}

void CameraShake::LateUpdate() {
  if (!GameSettings::Flag(Setting::CameraShake)) {
    // The player turned shakes off: a shake that was asked for ends before it moves the camera.
    Shaking = false;
    ShakeIntensity = 0;
  }
  if (ShakeIntensity > 0) {
    EnableMouseLook(false);
    if (engine::Transform* cam = Cam.get()) {
      auto jitter = [this] { return 0.2f * engine::random::Range(-ShakeIntensity, ShakeIntensity); };
      // Each frame jitters the rotation saved by DoShake() and not the current one, so the offsets
      // cannot pile up.
      engine::Quat q = OriginalRot;
      q.x += jitter();
      q.y += jitter();
      q.z += jitter();
      q.w += jitter();
      cam->SetRotation(q.Normalized());
    }
    // The decay is taken per frame, not per second: intensity 0.5 with decay 0.25 gives two
    // jittered frames at any frame rate.
    ShakeIntensity -= ShakeDecay;
  } else if (Shaking) {
    DoShake();
    // DoShake() raises the flag again, so it has to be cleared after the call or another shake
    // would follow this one.
    Shaking = false;
  }
  if (ShakeIntensity <= 0) EnableMouseLook(true);
}

void CameraShake::DoShake() {
  if (Cam) OriginalRot = Cam->rotation();
  Shaking = true;
  ShakeIntensity = SetDensity;
  ShakeDecay = SetDecay;
}

void SmoothLookAT::Start() {
  // Unless copter is set, the name lookup replaces any target from the scene data.
  if (!copter) {
    targetObj = engine::FindByName(GO_Name);
    if (!targetObj) ReportErrorOnce("GO_Name", "no object named \"" + GO_Name + "\" to face");
  }
}

void SmoothLookAT::FixedUpdate() {
  engine::SceneObject* to = targetObj.get();
  if (!to) return;
  engine::Quat goal;
  if (!LookGoal(transform(), *to, goal)) return;
  if (BigZombie) goal = YawOnly(goal * engine::Quat::AngleAxis(kBigZombieYawOffset, engine::Vec3::Up()));
  TurnTowards(transform(), goal, speed);
}

void SmoothLookAT1::FixedUpdate() {
  engine::SceneObject* to = targetObj.get();
  if (!to) return;
  engine::Quat goal;
  if (!LookGoal(transform(), *to, goal)) return;
  TurnTowards(transform(), Free ? goal : YawOnly(goal), speed);
}

}  // namespace Korvath
