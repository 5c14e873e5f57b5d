#include "game/enemies/enemy_weapon.h"

#include "game/player/shot_effects.h"

#include <string>

#include "engine/audio/audio_source.h"
#include "engine/fx/particle_system.h"
#include "engine/platform/log.h"

namespace Korvath {

KORVATH_REGISTER(EnemyWeapon) {
  t.Field("bulletPrefab", &EnemyWeapon::bulletPrefab)
      .Field("bulletPosition", &EnemyWeapon::bulletPosition)
      .Field("bulletLifeTime", &EnemyWeapon::bulletLifeTime)
      .Field("shootFrequency", &EnemyWeapon::shootFrequency)
      .Field("fireSound", &EnemyWeapon::fireSound)
      .Field("fireParticleSystem", &EnemyWeapon::fireParticleSystem)
      .Op("CanShootTrue", &EnemyWeapon::CanShootTrue);
}

void EnemyWeapon::Start() {
  // A gun without a bullet or a muzzle still keeps its cadence and plays its sound; say so once.
  if (!bulletPrefab) {
    ReportErrorOnce("noBullet", "bulletPrefab: no bullet template set; shots leave no bullet");
  } else if (!bulletPosition) {
    ReportErrorOnce("noBullet", "bulletPosition: no muzzle transform set; shots leave no bullet");
  }
}

void EnemyWeapon::Fire(engine::Vec3 positionWhereToFire) {
  if (!canShoot) return;
  canShoot = false;
  ScheduleCall("CanShootTrue", shootFrequency);

  // Stopped first so that rapid shots each start the sound and the flash from the beginning.
  if (engine::AudioSource* sound = fireSound.get()) {
    sound->Stop();
    sound->Play();
  }
  if (engine::ParticleSystem* flash = fireParticleSystem.get()) {
    flash->Stop();
    flash->Play();
  }
  if (MuzzleFlash* light = object().GetComponentInChildren<MuzzleFlash>()) light->Flash();

  engine::Transform* muzzle = bulletPosition.get();
  if (!muzzle || !bulletPrefab) {
    ReportErrorOnce("noBullet", std::string(muzzle ? "bulletPrefab" : "bulletPosition") +
                                    ": not set; the shot leaves no bullet");
    return;
  }
  // The bullet takes the muzzle's pose once: its flight direction is fixed at the shot.
  muzzle->LookAt(positionWhereToFire);
  engine::SceneObject* bullet =
      engine::Instantiate(bulletPrefab, muzzle->position(), engine::Quat::Euler(muzzle->eulerAngles()));
  if (bullet) engine::Destroy(bullet, bulletLifeTime);
}

void EnemyWeapon::CanShootTrue() { canShoot = true; }

}  // namespace Korvath
