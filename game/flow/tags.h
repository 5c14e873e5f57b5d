#pragma once
// The tag and layer texts that the play scene's components use to find and recognise each other.
// A tag test is either exact (CompareTag) or by containment (TagContains): "Enemy" matches every
// tag that contains it, "EnemyBullet" included.
namespace Korvath {

struct Tags {
  Tags() = delete;
  static constexpr const char* Player = "Player";
  static constexpr const char* InputController = "InputController";
  static constexpr const char* SoundController = "SoundController";
  static constexpr const char* Ladder = "Ladder";
  static constexpr const char* Location = "Location";
  static constexpr const char* PlayerBullet = "PlayerBullet";
  static constexpr const char* EnemyBullet = "EnemyBullet";
  static constexpr const char* Enemy = "Enemy";
  static constexpr const char* GameManager = "GameManager";
  static constexpr const char* Car = "Car";
  static constexpr const char* Ground = "Ground";
  static constexpr const char* Metal = "Metal";
  static constexpr const char* Concrete = "Concrete";
};

/// Layer names; compared with the name of an object's layer.
struct Layers {
  static constexpr const char* Player = "Player";
  static constexpr const char* Enemy = "Enemy";
  static constexpr const char* Vehicle = "Vehicle";
};

}  // namespace Korvath
