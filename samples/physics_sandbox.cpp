/*
 * Scripted actors for a physics scene that log what the simulation does with them. The car
 * collects the wheels below it, sets drive, steering and brakes in the fixed step from a phase
 * derived from elapsed time, and reads its body back every frame to log the motion and the final
 * stop. The walker works out its own fall speed and moves through a character controller. The
 * contact logger only reacts to trigger and collision callbacks.
 */
#include "samples/physics_sandbox.h"

#include <cmath>
#include <cstdio>

#include "engine/platform/log.h"

namespace Korvath {
namespace {

std::string Vec(engine::Vec3 v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "(%.2f, %.2f, %.2f)", v.x, v.y, v.z);
  return buf;
}

std::string Num(float v, const char* format = "%.2f") {
  char buf[32];
  std::snprintf(buf, sizeof buf, format, v);
  return buf;
}

}  // namespace

// ---- SandboxCarDriver ---------------------------------------------------------------------------

KORVATH_REGISTER(SandboxCarDriver) {
  t.Field("motorTorque", &SandboxCarDriver::motorTorque)
      .Field("brakeTorque", &SandboxCarDriver::brakeTorque)
      .Field("steerAngle", &SandboxCarDriver::steerAngle)
      .Field("straightTime", &SandboxCarDriver::straightTime)
      .Field("turnTime", &SandboxCarDriver::turnTime)
      .Field("runOutTime", &SandboxCarDriver::runOutTime)
      .Field("logInterval", &SandboxCarDriver::logInterval);
}

void SandboxCarDriver::Start() {
  body_ = GetComponent<engine::Rigidbody>();
  if (!body_) ReportError("no Rigidbody to drive.");
  for (auto* w : object().GetComponentsInChildren<engine::WheelCollider>()) wheels_.emplace_back(w);
  if (wheels_.empty()) ReportError("no WheelCollider below it.");
  if (!wheels_.empty()) wheels_.front()->ConfigureVehicleSubsteps(5, 5, 1);
  started_ = engine::GameTime();
  nextLog_ = started_;
}

// The durations add up. With 3, 2 and 1 seconds, the turn runs from 3 to 5, the run-out ends at 6,
// and braking lasts from then on.
std::string SandboxCarDriver::Phase(double t) const {
  if (t < straightTime) return "straight";
  if (t < straightTime + turnTime) return "turn";
  if (t < straightTime + turnTime + runOutTime) return "run-out";
  return "brake";
}

void SandboxCarDriver::FixedUpdate() {
  std::string phase = Phase(engine::GameTime() - started_);
  for (auto& w : wheels_) {
    if (!w) continue;
    // Wheels with a positive local z count as front: they steer, the others drive, and all of them
    // brake. The position is relative to the wheel's direct parent, so regrouping wheels under
    // offset parents can change their role.
    bool front = w->transform().localPosition().z > 0;
    bool braking = phase == "brake";
    // All three values are written on every step, zeros included, so nothing carries over from the
    // phase before.
    w->motorTorque = !front && !braking ? motorTorque : 0;
    w->steerAngle = front && phase == "turn" ? steerAngle : 0;
    w->brakeTorque = braking ? brakeTorque : 0;
  }
}

void SandboxCarDriver::Update() {
  if (!body_) return;
  double now = engine::GameTime();
  engine::Vec3 v = body_->velocity();
  engine::Vec3 f = transform().forward();
  // Measured from +z towards +x: facing +z gives 0, +x gives 90 and -x gives -90.
  float heading = std::atan2(f.x, f.z) * engine::kRad2Deg;
  if (now + 1e-6 >= nextLog_) {
    // Advances the due time by whole intervals, so a report that comes a little late doesn't delay
    // the ones after it.
    nextLog_ += logInterval;
    engine::log::Info("SandboxCarDriver: " + object().name() + " at " + Vec(transform().position()) + ", " +
                      Num(v.Length()) + " m/s, heading " + Num(heading, "%.1f") + " degrees (" +
                      Phase(now - started_) + ")");
  }
  // Stopped: slower than 5 cm/s for half a second (a braking car rocks on its springs first).
  if (Phase(now - started_) != "brake" || v.Length() >= 0.05f) slowSince_ = now;
  // slowSince_ moves up to now on each frame that is fast or not braking, so this gap grows only
  // during an unbroken slow spell. A single rock at 0.06 m/s starts the half second again.
  if (now - slowSince_ >= 0.5 && FirstReport("stopped")) {
    engine::log::Info("SandboxCarDriver: " + object().name() + " stopped at " + Vec(transform().position()) + " after " +
                      Num(static_cast<float>(now - started_), "%.1f") + " s");
  }
}

// ---- SandboxContactLogger -----------------------------------------------------------------------

KORVATH_REGISTER(SandboxContactLogger) {}

namespace {
/// "Shell (Car)" for a collider on a part of a body, else the collider's object name.
std::string Who(engine::Collider& c) {
  std::string name = c.object().name();
  if (auto* rb = c.attachedRigidbody(); rb && &rb->object() != &c.object()) name += " (" + rb->object().name() + ")";
  return name;
}
}  // namespace

void SandboxContactLogger::OnTriggerEnter(engine::Collider& other) {
  engine::log::Info("SandboxContactLogger: " + Who(other) + " entered " + object().name() + " at " +
                    Num(static_cast<float>(engine::GameTime())) + " s");
}

void SandboxContactLogger::OnTriggerExit(engine::Collider& other) {
  engine::log::Info("SandboxContactLogger: " + Who(other) + " left " + object().name() + " at " +
                    Num(static_cast<float>(engine::GameTime())) + " s");
}

void SandboxContactLogger::OnCollisionEnter(const engine::Collision& collision) {
  std::string other = collision.object ? collision.object->name() : std::string("?");
  // Only the first contact point is given, and a collision without contacts leaves the place out.
  std::string where = collision.contacts.empty() ? std::string() : " at " + Vec(collision.contacts.front().point);
  engine::log::Info("SandboxContactLogger: " + object().name() + " hit " + other + where + ", " +
                    Num(collision.relativeVelocity.Length()) + " m/s");
}

// ---- SandboxWalker ------------------------------------------------------------------------------

KORVATH_REGISTER(SandboxWalker) {
  t.Field("direction", &SandboxWalker::direction)
      .Field("speed", &SandboxWalker::speed)
      .Field("walkTime", &SandboxWalker::walkTime)
      .Field("logInterval", &SandboxWalker::logInterval);
}

void SandboxWalker::Start() {
  mover_ = GetComponent<engine::CharacterController>();
  if (!mover_) ReportError("no CharacterController.");
  started_ = engine::GameTime();
  nextLog_ = started_;
}

void SandboxWalker::Update() {
  if (!mover_) return;
  float dt = engine::FrameTime();
  double now = engine::GameTime();
  // On the ground the speed is held at 2 m/s rather than 0, which keeps pressing the controller
  // onto the floor so that it still finds ground on slopes and small steps. In the air it grows
  // with gravity: a 0.1 s frame takes 2.0 to 2.98.
  fallSpeed_ = mover_->isGrounded() ? 2.0f : fallSpeed_ + 9.81f * dt;
  // Normalised, so the length of direction doesn't affect the pace. After walkTime only the
  // horizontal part ends; the fall goes on.
  engine::Vec3 walk = now - started_ < walkTime ? direction.Normalized() * speed : engine::Vec3{};
  mover_->Move((walk + engine::Vec3{0, -fallSpeed_, 0}) * dt);
  if (now + 1e-6 >= nextLog_) {
    nextLog_ += logInterval;
    engine::log::Info("SandboxWalker: " + object().name() + " at " + Vec(transform().position()) +
                      (mover_->isGrounded() ? ", grounded" : ", in the air"));
  }
}

}  // namespace Korvath
