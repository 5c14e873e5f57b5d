#include "game/player/player_weapon.h"

#include "engine/anim/character_figure.h"
#include "game/player/shot_effects.h"

#include <algorithm>
#include <string>

#include "engine/audio/audio_source.h"
#include "engine/fx/particle_system.h"
#include "engine/platform/log.h"
#include "game/bridge/game_player.h"
#include "game/flow/tags.h"
#include "game/input/input_controller.h"

namespace Korvath {

void IkSettings::Describe(engine::RecordBuilder<IkSettings>& b) { b.Field("leftHandIk", &IkSettings::leftHandIk); }

void ScopeSettings::Describe(engine::RecordBuilder<ScopeSettings>& b) {
  b.Field("IsScopeAvailable", &ScopeSettings::IsScopeAvailable)
      .Field("ScopePosition", &ScopeSettings::ScopePosition)
      .Field("ScopeCameraFieldOfView", &ScopeSettings::ScopeCameraFieldOfView);
}

KORVATH_REGISTER(PlayerWeapon) {
  t.Field("bulletPrefab", &PlayerWeapon::bulletPrefab)
      .Field("bulletPosition", &PlayerWeapon::bulletPosition)
      .Field("bulletLifeTime", &PlayerWeapon::bulletLifeTime)
      .Field("bulletsInMag", &PlayerWeapon::bulletsInMag)
      .Field("bulletsAmount", &PlayerWeapon::bulletsAmount)
      .Field("shootFrequency", &PlayerWeapon::shootFrequency)
      .Field("recoilY", &PlayerWeapon::recoilY)
      .Field("recoilX", &PlayerWeapon::recoilX)
      .Field("availableBulletsCount", &PlayerWeapon::availableBulletsCount)
      .Field("fireSound", &PlayerWeapon::fireSound)
      .Field("idleSound", &PlayerWeapon::idleSound)
      .Field("fireParticleSystem", &PlayerWeapon::fireParticleSystem)
      .Field("ikSettings", &PlayerWeapon::ikSettings)
      .Field("scopeSettings", &PlayerWeapon::scopeSettings)
      .Op("CanShootNow", &PlayerWeapon::CanShootNow)
      .Op("Reload", &PlayerWeapon::Reload)
      .Op("ReloadFinished", &PlayerWeapon::ReloadFinished);
}

void PlayerWeapon::Start() {
  canShoot = bulletsInMag > 0;
  canReload = true;

  engine::SceneObject* input = engine::FindWithTag(Tags::InputController);
  InputController* controller = input ? input->GetComponent<InputController>() : nullptr;
  if (!controller) engine::log::Error("WeaponBehaviour: no InputController found in the game.");
  inputController = controller;

  // A gun without a bullet or a muzzle still counts its shots and plays its sounds; say so once.
  if (!bulletPrefab) ReportError("bulletPrefab: no bullet template set; shots leave no bullet");
  if (!bulletPosition) ReportError("bulletPosition: no muzzle transform set; shots leave no bullet");
}

void PlayerWeapon::Fire(engine::Vec3 positionWhereToFire) {
  if (!canShoot) return;

  // Every accepted trigger pull starts the cadence wait, also on an empty magazine.
  canShoot = false;
  ScheduleCall("CanShootNow", shootFrequency);

  if (bulletsInMag <= 0) {
    if (idleSound) idleSound->Play();
    return;
  }
  --bulletsInMag;

  // Restarted so that rapid shots each start from the beginning.
  if (fireSound) {
    fireSound->Stop();
    fireSound->Play();
  }
  if (fireParticleSystem) {
    fireParticleSystem->Stop();
    fireParticleSystem->Play();
  }
  if (MuzzleFlash* flash = object().GetComponentInChildren<MuzzleFlash>()) flash->Flash();
  // The shooter's body takes the kick of the shot.
  if (engine::CharacterFigure* figure = transform().root()->object().GetComponentInChildren<engine::CharacterFigure>()) {
    figure->Kick();
  }

  engine::Transform* muzzle = bulletPosition.get();
  if (!muzzle) return;
  if (positionWhereToFire != engine::Vec3::Zero()) {
    muzzle->LookAt(positionWhereToFire);
  } else {
    // The aim ray hit nothing: the shot goes straight up.
    muzzle->SetEulerAngles(emptyFireVector);
  }

  if (!bulletPrefab) return;
  engine::SceneObject* bullet = engine::Instantiate(bulletPrefab, muzzle->position(), muzzle->rotation());
  if (bullet) engine::Destroy(bullet, bulletLifeTime);
}

void PlayerWeapon::CanShootNow() {
  // During a reload the end of the reload re-enables shooting.
  if (canReload) canShoot = true;
}

void PlayerWeapon::Reload() {
  canShoot = false;
  canReload = false;
  isReloading = true;
}

void PlayerWeapon::ReloadFinished() {
  // Counts below zero can only come from bad save or scene data; they are read as empty so that
  // the magazine ends within 0..capacity and the reserve never goes negative.
  if (bulletsInMag < 0) {
    ReportError("bulletsInMag: negative count " + std::to_string(bulletsInMag) + " read as 0");
    bulletsInMag = 0;
  }
  if (bulletsAmount < 0) {
    ReportError("bulletsAmount: negative count " + std::to_string(bulletsAmount) + " read as 0");
    bulletsAmount = 0;
  }
  const int capacity = std::max(availableBulletsCount, 0);

  addBulletsCount = std::min(capacity - bulletsInMag, bulletsAmount);
  canShoot = true;
  canReload = true;
  bulletsInMag += addBulletsCount;
  bulletsAmount -= addBulletsCount;
  isReloading = false;
}

engine::Vec3 PlayerWeapon::GetCollisionPoint() const {
  const InputController* controller = inputController.get();
  return controller ? controller->PositionWhereToFire() : engine::Vec3::Zero();
}

void PlayerWeapon::Update() {
  if (bulletsAmount == 0 && bulletsInMag == 0) {
    engine::log::Info("没子弹啦");
    SetGetBulletsButtonsShown(true);
  } else {
    SetGetBulletsButtonsShown(false);
  }
}

void PlayerWeapon::SetGetBulletsButtonsShown(bool shown) {
  if (GamePlayer* buttons = GamePlayer::_Instance.get()) buttons->SetBulletButtonsShown(shown);
}

}  // namespace Korvath
