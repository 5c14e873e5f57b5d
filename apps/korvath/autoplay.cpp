#include "apps/korvath/autoplay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "engine/camera/camera.h"
#include "engine/core/runtime.h"
#include "engine/platform/log.h"
#include "engine/physics/physics.h"
#include "game/enemies/enemy_behaviour.h"
#include "game/flow/game_manager.h"
#include "game/flow/game_managers.h"
#include "game/input/desktop_input_controller.h"
#include "game/menu/game_settings.h"
#include "game/menu/menu_preview.h"
#include "game/player/player_behaviour.h"
#include "game/player/player_weapon.h"
#include "game/zombie/player_control.h"

namespace korvath_app {
namespace {

using engine::Vec3;

constexpr float kAimHeight = 1.45f;      // metres above a soldier's feet: the upper chest
constexpr float kEyeHeight = 1.5f;       // metres above the player's feet, for the view test
constexpr float kTurnGain = 0.35f;       // share of the aim error corrected per frame
constexpr float kMaxTurn = 9.0f;         // degrees per frame, a quick flick of the mouse
constexpr float kFireRange = 90.0f;      // metres: farther soldiers are walked towards, not shot
constexpr float kCloseRange = 14.0f;     // metres: nearer than this the bot stops walking in
constexpr float kLowHealth = 35.0f;      // health at which it backs away
constexpr float kHealthVideoBelow = 50.0f;  // health below which a run from the menu asks for the health video
constexpr float kBodyHalfWidth = 0.28f;  // metres: how far off the aim point may be and still hit
constexpr double kStuckCheck = 2.0;      // seconds between unsticking checks
constexpr float kStuckDistance = 0.6f;
constexpr double kGiveUpAfter = 60.0;    // seconds without a kill after which a run from the menu is left   // metres moved in that time below which it is stuck

float Yaw(Vec3 d) { return std::atan2(d.x, d.z) * engine::kRad2Deg; }
/// Positive looks down, as the camera's pitch.
float Pitch(Vec3 d) { return -std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z)) * engine::kRad2Deg; }

/// The layers that block a person's view of a soldier.
engine::LayerMask ViewBlockers() {
  return engine::LayerMask::Of({"Default", "Ground", "Obstacle", "Props", "Vehicle", "Enemy"});
}

/// True when nothing solid stands between `from` and the soldier's upper body.
bool InView(Vec3 from, const Korvath::EnemyBehaviour& soldier) {
  const Vec3 to = soldier.transform().position() + Vec3{0, kAimHeight, 0};
  const Vec3 d = to - from;
  const float length = d.Length();
  if (length < 1e-3f) return true;
  const auto hit = engine::Physics::Raycast(from, d, length, ViewBlockers());
  if (!hit) return true;
  const engine::SceneObject* o = hit->object.get();
  return o && (o == &soldier.object() || o->transform().IsChildOf(soldier.transform()));
}

}  // namespace

AutoplayBot& InstallAutoplay() {
  auto bot = std::make_unique<AutoplayBot>();
  AutoplayBot& ref = *bot;
  engine::InputSystem::Get().SetBackend(std::move(bot));
  return ref;
}

std::string AutoplayBot::SummaryText() const {
  char text[160];
  std::snprintf(text, sizeof text, ", kills %d, cash earned %d, shots %d, hits %d", stats_.kills, stats_.cashEarned,
                stats_.shots, stats_.hits);
  return text;
}

void AutoplayBot::SetFire(engine::InputSystem& input, bool held) {
  if (held == fireHeld_) return;
  fireHeld_ = held;
  if (held) fireKey_ = Korvath::GameSettings::Key(Korvath::Action::Fire);
  const int button = static_cast<int>(fireKey_) - static_cast<int>(engine::KeyCode::Mouse0);
  const bool mouse = button >= 0 && button < 3;
  if (held) {
    if (mouse) input.MouseButtonDown(button);
    else input.KeyDown(fireKey_);
  } else {
    if (mouse) input.MouseButtonUp(button);
    else input.KeyUp(fireKey_);
  }
}

void AutoplayBot::SetAxes(engine::InputSystem& input, float vertical, float horizontal) {
  if (vertical != vertical_) input.SetAxisInput("Vertical", vertical);
  if (horizontal != horizontal_) input.SetAxisInput("Horizontal", horizontal);
  vertical_ = vertical;
  horizontal_ = horizontal;
}

void AutoplayBot::Release(engine::InputSystem& input) {
  SetFire(input, false);
  SetAxes(input, 0, 0);
  if (reloadDown_) {
    input.KeyUp(reloadKey_);
    reloadDown_ = false;
  }
}

void AutoplayBot::Count() {
  auto& rt = engine::Runtime::Get();
  tally_.Observe();
  stats_.kills = tally_.kills();
  stats_.hits = tally_.hits();

  engine::SceneObject* p = rt.FindWithTag("Player");
  Korvath::PlayerBehaviour* player = p ? p->GetComponent<Korvath::PlayerBehaviour>() : nullptr;
  if (!player) return;
  stats_.cashEarned = player->EarnedCash();
  if (Korvath::PlayerWeapon* gun = player->GetCurrentWeaponBehaviour()) {
    if (lastMagazine_ >= 0 && gun->bulletsInMag < lastMagazine_) stats_.shots += lastMagazine_ - gun->bulletsInMag;
    lastMagazine_ = gun->bulletsInMag;
  }
}

void AutoplayBot::Poll(engine::InputSystem& input) {
  auto& rt = engine::Runtime::Get();
  frameClock_ = rt.realTime();
  Count();
  if (reloadDown_) {
    input.KeyUp(reloadKey_);
    reloadDown_ = false;
  }

  // The menu is played by tapping its buttons.
  if (rt.FindObjectOfType<Korvath::MenuPreview>(true)) {
    Release(input);
    menu_.PollMenu(input);
    fromMenu_ = true;
    progressAt_ = -1;
    gaveUp_ = false;
    return;
  }
  menu_.FinishClick(input);
  if (escapeDown_) {
    input.KeyUp(pauseKey_);
    escapeDown_ = false;
  }

  if (auto* control = rt.FindObjectOfType<Korvath::PlayerControl>()) {
    PollScenario(input, *control);
    return;
  }

  engine::SceneObject* p = rt.FindWithTag("Player");
  Korvath::PlayerBehaviour* player = p ? p->GetComponent<Korvath::PlayerBehaviour>() : nullptr;
  engine::Camera* camera = engine::Camera::main();
  Korvath::GameManager* manager = Korvath::GameManager::_Instance.get();
  const Korvath::GameManagers* levels = Korvath::GameManagers::_Instance.get();
  const bool won = levels && levels->WinGame && levels->WinGame->activeInHierarchy();
  if (!player || !camera || !player->IsAlive() || won || (manager && (manager->IsGameStopped() || manager->IsGameEnded()))) {
    Release(input);
    if (fromMenu_) menu_.PollRunOver(input, (player && !player->IsAlive()) || gaveUp_);
    return;
  }
  // A run reached from the menu that makes no progress (no kill for a while: the soldiers left are
  // out of reach) is given up as a person would: pause, then home.
  if (fromMenu_) {
    if (progressAt_ < 0 || stats_.kills != killsAtProgress_) {
      progressAt_ = frameClock_;
      killsAtProgress_ = stats_.kills;
    }
    if (!gaveUp_ && frameClock_ - progressAt_ > kGiveUpAfter) {
      Release(input);
      engine::log::Info("Autoplay: no kill for " + std::to_string(static_cast<int>(kGiveUpAfter)) +
                        " s; pauses and goes home");
      pauseKey_ = Korvath::GameSettings::Key(Korvath::Action::Pause);
      input.KeyDown(pauseKey_);
      escapeDown_ = true;
      gaveUp_ = true;
      return;
    }
  }

  // A run from the menu takes the play scene's reward videos as a person would: health when hurt,
  // bullets when the gun is empty (the host answers; the game waits while a video plays).
  if (fromMenu_) {
    const Korvath::PlayerWeapon* gun = player->GetCurrentWeaponBehaviour();
    const bool empty = gun && gun->bulletsInMag <= 0 && gun->bulletsAmount <= 0;
    if ((player->HP < kHealthVideoBelow && menu_.TapRewardButton(input, "AddHPVideo")) ||
        (empty && menu_.TapRewardButton(input, "AddBullVideo"))) {
      Release(input);
      return;
    }
  }

  // Which soldier: the nearest in view, else the nearest of all.
  const Vec3 me = p->transform().position();
  const Vec3 eye = me + Vec3{0, kEyeHeight, 0};
  Korvath::EnemyBehaviour* target = nullptr;
  Korvath::EnemyBehaviour* nearest = nullptr;
  float targetDistance = engine::kInfinity;
  float nearestDistance = engine::kInfinity;
  for (Korvath::EnemyBehaviour* s : rt.FindObjectsOfType<Korvath::EnemyBehaviour>()) {
    if (!s->isAlive) continue;
    const float d = engine::Distance(me, s->transform().position());
    if (d < nearestDistance) {
      nearestDistance = d;
      nearest = s;
    }
    if (d < targetDistance && InView(eye, *s)) {
      targetDistance = d;
      target = s;
    }
  }
  const bool inView = target != nullptr;
  if (!target) {
    target = nearest;
    targetDistance = nearestDistance;
  }
  if (!target) {
    Release(input);
    if (fromMenu_) menu_.PollRunOver(input, false);  // no soldier left: a victory panel may lead on
    return;
  }

  // Turn the camera: mouse movement in proportion to the error, as a steady hand would.
  const engine::Transform& cam = camera->transform();
  const Vec3 aimPoint = target->transform().position() + Vec3{0, kAimHeight, 0};
  const Vec3 want = aimPoint - cam.position();
  const Vec3 look = cam.forward();
  const float yawError = engine::DeltaAngle(Yaw(look), Yaw(want));
  const float pitchError = Pitch(want) - Pitch(look);
  // Mouse axis 0.1 per pixel times the controller's sensitivity and the player's; the bot moves
  // the mouse the other way up when the player inverted it, as the player would.
  float degreesPerPixel = 1.0f;
  if (engine::SceneObject* io = rt.FindWithTag("InputController")) {
    if (auto* desktop = io->GetComponent<Korvath::DesktopInputController>()) {
      degreesPerPixel = 0.1f * std::max(desktop->mouseSensitivity, 1e-3f) *
                        Korvath::GameSettings::Value(Korvath::Setting::MouseSensitivity);
    }
  }
  const float up = Korvath::GameSettings::Flag(Korvath::Setting::InvertYMouse) ? -1.0f : 1.0f;
  const float turnYaw = engine::Clamp(yawError * kTurnGain, -kMaxTurn, kMaxTurn);
  const float turnPitch = engine::Clamp(pitchError * kTurnGain, -kMaxTurn, kMaxTurn);
  if (std::fabs(turnYaw) > 1e-3f || std::fabs(turnPitch) > 1e-3f) {
    input.MouseDelta({turnYaw / degreesPerPixel, -turnPitch * up / degreesPerPixel});
  }

  // Fire while the crosshair is on the soldier's body.
  Korvath::PlayerWeapon* gun = player->GetCurrentWeaponBehaviour();
  const float offBy = std::sqrt(yawError * yawError + pitchError * pitchError) * engine::kDeg2Rad * want.Length();
  const bool onTarget = inView && targetDistance < kFireRange && offBy < kBodyHalfWidth;
  const bool canFire = gun && gun->bulletsInMag > 0 && !player->isReloading;
  SetFire(input, onTarget && canFire);

  // Reload an empty magazine (once a second at most, as the key is pressed and let go).
  if (gun && gun->bulletsInMag <= 0 && gun->bulletsAmount > 0 && !player->isReloading &&
      frameClock_ - lastReload_ > 1.0) {
    reloadKey_ = Korvath::GameSettings::Key(Korvath::Action::Reload);
    input.KeyDown(reloadKey_);
    reloadDown_ = true;
    lastReload_ = frameClock_;
  }

  // Walk: in towards the soldier, hold and sidestep when close, back away when hurt.
  float vertical = 0;
  float horizontal = 0;
  const bool facing = std::fabs(yawError) < 30.0f;
  if (player->HP < kLowHealth) {
    vertical = inView ? -1.0f : 0.0f;
  } else if (!inView || targetDistance > kCloseRange) {
    vertical = facing ? 1.0f : 0.0f;
  }
  if (vertical != 0 || sidestepUntil_ > frameClock_) {
    if (frameClock_ - checkAt_ > kStuckCheck) {
      if (engine::Distance(me, checkFrom_) < kStuckDistance && vertical != 0) {
        sidestepUntil_ = frameClock_ + 1.2;
        sidestep_ = -sidestep_;
      }
      checkFrom_ = me;
      checkAt_ = frameClock_;
    }
  } else {
    checkFrom_ = me;
    checkAt_ = frameClock_;
  }
  if (sidestepUntil_ > frameClock_) horizontal = sidestep_;
  SetAxes(input, vertical, horizontal);
}

}  // namespace korvath_app
