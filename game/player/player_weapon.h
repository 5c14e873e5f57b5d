#pragma once
// One gun the player can carry. The player's object holds one gun object per weapon model, each
// tagged with the model's name ("MiniGun", "Ak", "Val", "Aug", "MachineGun"; the tag is the key of
// the weapon's record in the save data). The gun keeps the magazine and reserve counts, enforces
// the fire cadence, spawns the bullets, plays the shot and dry-fire sounds and the muzzle flash,
// refills the magazine when a reload finishes and shows the get-bullets buttons when it is
// completely out of ammunition. The player decides when to fire and reload; the gun carries out.
#include "engine/core/math.h"
#include "engine/core/runtime.h"
#include "engine/core/scene_data.h"

namespace engine {
class AudioSource;
class ParticleSystem;
}  // namespace engine

namespace Korvath {

class InputController;

/// Where the player's left hand holds the gun.
struct IkSettings {
  engine::Ref<engine::Transform> leftHandIk;
  static void Describe(engine::RecordBuilder<IkSettings>& b);
};

/// The gun's scope, if it has one.
struct ScopeSettings {
  /// The gun has a scope.
  bool IsScopeAvailable = false;
  /// Where the camera sits, and which way it looks, while scoping.
  engine::Ref<engine::Transform> ScopePosition;
  /// The camera's field of view while scoping, degrees.
  float ScopeCameraFieldOfView = 50;
  static void Describe(engine::RecordBuilder<ScopeSettings>& b);
};

class PlayerWeapon : public engine::Component {
  KORVATH_COMPONENT(PlayerWeapon)
 public:
  // ---- scene data -------------------------------------------------------------------------------
  /// The bullet: a template with a Bullet component, a rigid body and a capsule collider.
  engine::Template bulletPrefab;
  /// The muzzle: where bullets appear and which way they face.
  engine::Ref<engine::Transform> bulletPosition;
  /// Seconds after which a fired bullet object is destroyed.
  float bulletLifeTime = 1;
  /// Bullets in the magazine; overwritten from the save data when the player is created.
  int bulletsInMag = 30;
  /// Reserve bullets outside the magazine; overwritten from the save data likewise.
  int bulletsAmount = 30;
  /// Seconds between two shots (the fire cadence).
  float shootFrequency = 0.5f;
  /// Range [x, y] of the camera pitch kick per shot, degrees (negative looks up).
  engine::Vec2 recoilY{-1.5f, -0.5f};
  /// Range [x, y] of the camera yaw kick per shot, degrees.
  engine::Vec2 recoilX{-0.5f, 0.5f};
  /// Magazine capacity.
  int availableBulletsCount = 30;
  /// Shot sound.
  engine::Ref<engine::AudioSource> fireSound;
  /// Dry-fire sound (trigger pulled on an empty magazine).
  engine::Ref<engine::AudioSource> idleSound;
  /// Muzzle flash.
  engine::Ref<engine::ParticleSystem> fireParticleSystem;
  IkSettings ikSettings;
  ScopeSettings scopeSettings;

  // ---- runtime state ----------------------------------------------------------------------------
  /// Found on the first frame by tag "InputController".
  engine::Ref<InputController> inputController;
  /// A shot may be fired now.
  bool canShoot = true;
  /// No reload is under way.
  bool canReload = true;
  /// A reload is under way.
  bool isReloading = false;
  /// World Euler angles given to the muzzle when there is no aim point (straight up).
  engine::Vec3 emptyFireVector{-90.0f, 0.0f, 0.0f};
  /// Bullets moved into the magazine by the last reload.
  int addBulletsCount = 0;

  // ---- properties -------------------------------------------------------------------------------
  bool CanShoot() const { return canShoot; }
  bool CanReload() const { return canReload; }
  bool IsReloading() const { return isReloading; }

  // ---- operations -------------------------------------------------------------------------------
  /// Fires one shot at a world point if the cadence allows; the zero vector means "no aim point"
  /// and sends the shot straight up. An empty magazine plays the dry-fire sound instead.
  void Fire(engine::Vec3 positionWhereToFire);
  /// Ends the cadence wait (scheduled by Fire); does nothing while a reload is under way.
  void CanShootNow();
  /// Marks a reload as under way (the player sets the same flags itself).
  void Reload();
  /// Refills the magazine from the reserve and makes the gun ready again.
  void ReloadFinished();
  /// The input controller's current aim point; zero when there is no input controller.
  engine::Vec3 GetCollisionPoint() const;

  // ---- lifecycle --------------------------------------------------------------------------------
  void Start() override;
  void Update() override;

 private:
  /// Shows or hides the in-game reward panel's two get-bullets buttons; nothing happens in a
  /// scene without that panel.
  void SetGetBulletsButtonsShown(bool shown);
};

}  // namespace Korvath
