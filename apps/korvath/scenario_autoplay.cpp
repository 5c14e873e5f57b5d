// The autoplay bot in the first-person zombie scenario, and the run report's scenario fields:
// `stage` (the scenario's stage at the end), `zombiesKilled`, `bottlesThrown`, `copterSalvos`,
// `rocketBlasts` (the helicopter's salvos and the blasts of their projectiles), `hitsTaken` (hits
// the player felt) and `zombieKinds` (for each zombie kind, what its zombies did: woke, chased,
// attacked, threw).
#include <cmath>

#include <nlohmann/json.hpp>

#include "apps/korvath/autoplay.h"
#include "apps/korvath/run_report.h"
#include "engine/camera/camera.h"
#include "engine/core/runtime.h"
#include "game/props/camera_effects.h"
#include "game/zombie/player_control.h"
#include "game/zombie/shooting.h"
#include "game/zombie/zombie_logic.h"

namespace korvath_app {
namespace {

using engine::Vec3;

constexpr float kAimHeight = 1.0f;     // metres above a zombie's feet per unit of its scale
constexpr float kTurnGain = 0.4f;      // share of the aim error corrected per frame
constexpr float kMaxTurn = 12.0f;      // degrees per frame
constexpr float kBodyHalfWidth = 0.22f;  // metres off the aim point within which it fires
constexpr float kHoldFireBeyond = 4.5f;  // metres: a chasing zombie farther than this is not shot yet
constexpr double kHurtBackOff = 1.5;   // seconds of backing off after a hit
constexpr double kEmptyClickEvery = 2.5;

float Yaw(Vec3 d) { return std::atan2(d.x, d.z) * engine::kRad2Deg; }
float Pitch(Vec3 d) { return -std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z)) * engine::kRad2Deg; }

Korvath::PlayerControl* Control() { return engine::Runtime::Get().FindObjectOfType<Korvath::PlayerControl>(); }

const ReportFieldRegistrar kStage{{"stage", [] {
                                     auto* c = Control();
                                     return c ? nlohmann::json(c->ActionNum) : nlohmann::json();
                                   }}};
const ReportFieldRegistrar kZombiesKilled{{"zombiesKilled", [] {
                                             auto* c = Control();
                                             return c ? nlohmann::json(c->zombiesKilled) : nlohmann::json();
                                           }}};
const ReportFieldRegistrar kBottlesThrown{{"bottlesThrown", [] {
                                             auto* c = Control();
                                             return c ? nlohmann::json(c->bottlesThrown) : nlohmann::json();
                                           }}};

const ReportFieldRegistrar kZombieKinds{{"zombieKinds", [] {
                                           auto* c = Control();
                                           if (!c) return nlohmann::json();
                                           nlohmann::json kinds = nlohmann::json::object();
                                           for (const auto& [kind, done] : c->kindsReached) kinds[kind] = done;
                                           return kinds;
                                         }}};
const ReportFieldRegistrar kCopterSalvos{{"copterSalvos", [] {
                                            auto* c = Control();
                                            return c ? nlohmann::json(c->copterSalvos) : nlohmann::json();
                                          }}};
const ReportFieldRegistrar kRocketBlasts{{"rocketBlasts", [] {
                                            auto* c = Control();
                                            return c ? nlohmann::json(c->rocketBlasts) : nlohmann::json();
                                          }}};
const ReportFieldRegistrar kHitsTaken{{"hitsTaken", [] {
                                         auto* c = Control();
                                         return c ? nlohmann::json(c->hitsTaken) : nlohmann::json();
                                       }}};

}  // namespace

void AutoplayBot::PollScenario(engine::InputSystem& input, Korvath::PlayerControl& control) {
  auto& rt = engine::Runtime::Get();
  stats_.kills = control.zombiesKilled;
  engine::Camera* camera = engine::Camera::main();
  engine::Transform* body = control.Player.get();
  Korvath::Shooting* gun = body ? body->object().GetComponent<Korvath::Shooting>() : nullptr;
  if (!camera || !body || !gun) {
    Release(input);
    return;
  }
  stats_.shots = gun->shotsFired;
  stats_.hits = gun->zombieHits;
  if (control.hitsTaken != hitsSeen_) {
    hitsSeen_ = control.hitsTaken;
    hurtAt_ = frameClock_;
  }

  // The nearest awake zombie; else the nearest living one (the sleeper that starts the scenario).
  const Vec3 me = body->position();
  Korvath::ZombieLogic* target = nullptr;
  float best = engine::kInfinity;
  bool awake = false;
  for (Korvath::ZombieLogic* z : rt.FindObjectsOfType<Korvath::ZombieLogic>()) {
    if (z->Dead || z->life <= 0) continue;
    const bool zAwake = z->free;
    const float d = engine::Distance(me, z->transform().position());
    if ((zAwake && !awake) || (zAwake == awake && d < best)) {
      target = z;
      best = d;
      awake = zAwake;
    }
  }
  if (!target) {
    Release(input);
    return;
  }

  const engine::Transform& cam = camera->transform();
  const Vec3 aimPoint =
      target->transform().position() + Vec3{0, kAimHeight * target->transform().lossyScale().y, 0};
  const Vec3 want = aimPoint - cam.position();
  const Vec3 look = cam.forward();
  const float yawError = engine::DeltaAngle(Yaw(look), Yaw(want));
  const float pitchError = Pitch(want) - Pitch(look);
  float degreesPerPixel = 0.2f;  // mouse axis 0.1 per pixel times the mouse-look's 2 degrees
  if (auto* look = cam.object().GetComponent<Korvath::CameraRotation>()) degreesPerPixel = 0.1f * std::max(look->speedH, 1e-3f);
  const float turnYaw = engine::Clamp(yawError * kTurnGain, -kMaxTurn, kMaxTurn);
  const float turnPitch = engine::Clamp(pitchError * kTurnGain, -kMaxTurn, kMaxTurn);
  if (std::fabs(turnYaw) > 1e-3f || std::fabs(turnPitch) > 1e-3f)
    input.MouseDelta({turnYaw / degreesPerPixel, -turnPitch / degreesPerPixel});

  // Fire on target; an empty gun gets a fresh press of the trigger, which asks for the reload.
  const float offBy = std::sqrt(yawError * yawError + pitchError * pitchError) * engine::kDeg2Rad * want.Length();
  const bool onTarget = offBy < kBodyHalfWidth * target->transform().lossyScale().x;
  if (gun->BulletsCount <= 0) {
    if (fireHeld_) {
      SetFire(input, false);
    } else if (frameClock_ - emptyClickAt_ > kEmptyClickEvery && !control.DontMove) {
      SetFire(input, true);
      emptyClickAt_ = frameClock_;
    }
  } else {
    // A chaser is let in to close range before the bot opens fire, as a player saving bullets
    // would; sleepers, throwers and a big zombie are shot wherever they stand.
    const bool chaser = awake && !target->Stopped && !target->BottleStanding && !target->BigZombie;
    SetFire(input, onTarget && !(chaser && best > kHoldFireBeyond));
  }

  // Back off when hit, else hold the ground.
  const bool hurt = frameClock_ - hurtAt_ < kHurtBackOff;
  const float vertical = hurt ? -1.0f : 0.0f;
  SetAxes(input, vertical, 0);
}

}  // namespace korvath_app
