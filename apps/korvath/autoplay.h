#pragma once
// The autoplay bot of `korvath sim --autoplay`: it plays the player through the same device input
// a person gives the desktop controls (walk axes, mouse movement, the fire button, the reload key).
// It reads the scene only to know what a person would see on the screen: where the soldiers are
// and which of them are in view, the crosshair's direction, the health bar and the ammunition.
//
// Each frame it turns the camera towards the nearest soldier in view (else the nearest soldier),
// walks towards it, fires while the crosshair is on it, reloads an empty magazine, and backs away
// firing when its health is low. It counts the run's kills, shots and hits for the summary line.
// In the zombie scenario it turns to the nearest awake zombie (else the sleeping one), fires,
// presses the trigger again on an empty gun to reload, and backs off when hit or crowded.
// In the menu scene the menu pilot taps the buttons (menu_autoplay.h); a run reached from the menu
// goes back to it once it is over (the player dead, a victory panel's way on, or a minute without
// a kill, when it pauses and goes home), while a play scene started on its own stays where it ended.
#include <string>
#include <vector>

#include "apps/korvath/soldier_tally.h"
#include "apps/korvath/menu_autoplay.h"
#include "engine/core/math.h"
#include "engine/input/input.h"

namespace Korvath {
class PlayerControl;
}  // namespace Korvath

namespace korvath_app {

struct AutoplayStats {
  int kills = 0;       // soldiers that died during the run
  int cashEarned = 0;  // the player's earned cash at the end
  int shots = 0;       // bullets the player's gun fired
  int hits = 0;        // player bullets that took hit points off a soldier
};

class AutoplayBot : public engine::InputBackend {
 public:
  void Poll(engine::InputSystem& input) override;
  const AutoplayStats& stats() const { return stats_; }
  /// ", kills K, cash earned C, shots S, hits H"
  std::string SummaryText() const;

 private:
  void Count();
  void Release(engine::InputSystem& input);
  void SetFire(engine::InputSystem& input, bool held);
  void SetAxes(engine::InputSystem& input, float vertical, float horizontal);
  /// The first-person zombie scenario (scenario_autoplay.cpp).
  void PollScenario(engine::InputSystem& input, Korvath::PlayerControl& control);

  AutoplayStats stats_;
  MenuPilot menu_;
  bool fromMenu_ = false;
  // Giving up a run from the menu: when the kill count last changed, and the pause key.
  double progressAt_ = -1;
  int killsAtProgress_ = 0;
  bool gaveUp_ = false;
  bool escapeDown_ = false;  // the run began in (or passed through) the menu: a finished run goes back to it
  SoldierTally tally_;
  int lastMagazine_ = -1;
  bool fireHeld_ = false;
  bool reloadDown_ = false;
  // The player's keys when they went down (the bot plays with the player's bindings).
  engine::KeyCode fireKey_ = engine::KeyCode::Mouse0;
  engine::KeyCode reloadKey_ = engine::KeyCode::R;
  engine::KeyCode pauseKey_ = engine::KeyCode::Escape;
  double lastReload_ = -10;
  float vertical_ = 0, horizontal_ = 0;
  // Unsticking: where the player stood when the last check began, and a sidestep in progress.
  engine::Vec3 checkFrom_;
  double checkAt_ = 0;
  double sidestepUntil_ = -1;
  float sidestep_ = 1;
  double frameClock_ = 0;
  // Scenario: when the player was last hit, the hit count then, and when the trigger was last
  // pressed on an empty gun.
  double hurtAt_ = -10;
  int hitsSeen_ = 0;
  double emptyClickAt_ = -10;
};

/// Makes a new bot the current runtime's input backend (the input system owns it) and returns it;
/// it lives until the runtime is reset.
AutoplayBot& InstallAutoplay();

}  // namespace korvath_app
