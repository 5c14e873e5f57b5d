#pragma once
// PlayerControl: the zombie scenario's hub on the object named "Main Camera". It walks and runs
// the first-person body with the keyboard, plays the arms' clips and footsteps by floor zone,
// toggles the flashlight (F), switches music tracks, plays the hit flash, runs reloads asked for by
// the gun, and plays the scripted stages that reveal zombie groups, props and the helicopter.
// Other scenario components talk to it only by setting its public flags and counters.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/core/routine.h"
#include "engine/core/runtime.h"

namespace Korvath {

class PlayerControl : public engine::Component {
  KORVATH_COMPONENT(PlayerControl)
 public:
  /// Name of the object that carries this controller; zombies, sensors and floor zones find it by it.
  static constexpr const char* kObjectName = "Main Camera";

  float speed = 50;
  engine::Ref<engine::Transform> Player;
  engine::Ref<engine::SceneObject> FlashLight;
  std::vector<engine::AudioClipRef> Footsteps;
  float audioTime = 0;
  int FloorZoneType = 0;
  engine::Ref<engine::Transform> AnimatedObject;
  bool run = false;
  bool fl = false;
  bool changeMusic = false;
  bool reload = false;
  bool DontMove = false;
  bool PlayerKick = false;
  bool nextAction = false;
  std::vector<engine::AudioClipRef> MusicBackgrounds;
  engine::AudioClipRef PlayerKickSound;
  engine::Ref<engine::SceneObject> MainBackgroundAudio;
  engine::Ref<engine::SceneObject> HitEffectObject;
  engine::Ref<engine::SceneObject> DoorHolder;
  engine::Ref<engine::SceneObject> CapBoardHolder;
  engine::Ref<engine::SceneObject> Copter;
  int idx_mus = 0;
  int ActionNum = 0;
  int Kills = 0;
  int stateAnim = 0;
  std::vector<engine::Ref<engine::SceneObject>> ZombieGroupSelection;
  std::vector<engine::Ref<engine::SceneObject>> ActionBottles;

  /// Run totals that the report and the autoplay bot read: hits taken, zombies killed, bottles
  /// thrown (bottle spawners add to it), the helicopter's salvos, projectiles and their blasts.
  int hitsTaken = 0;
  int zombiesKilled = 0;
  int bottlesThrown = 0;
  int copterSalvos = 0;
  int copterRockets = 0;
  int rocketBlasts = 0;
  /// What the zombies of each kind have done in this run ("woke", "chased", "attacked", "threw"),
  /// by kind (ZombieLogic::Kind); kept here because zombies are removed after they die.
  std::map<std::string, std::set<std::string>> kindsReached;

  void Update() override;

  engine::Routine ReloadRoutine();
  engine::Routine PlayAction(int n);

 private:
  void PlayArmsClip(const char* clip, float axis);
  void Footstep(float interval);
  void ShowGroup(size_t index);
};

}  // namespace Korvath
