#pragma once
// The menu part of `korvath sim --autoplay`: it plays the menu scene as a person would, by
// tapping the real buttons (found by the operation they are bound to, clicked at their centre
// by their scene path). It reads the screen: which panel is shown, the cash, the shop's weapons
// with their prices and the ammunition of the owned ones.
//
// Home: play. Settings: back. Locations: the newest unlocked level (the highest level button
// that takes a click). Shop: the most expensive weapon the cash buys, else the most expensive
// owned one, with ammunition bought while it is low; then start, declining the weapon-trial offer
// once its decline control shows. With no weapon owned and none affordable it watches the
// shop's video for cash. Notices are closed, the not-enough-cash offer declined. On the home screen it opens
// the daily reward once and takes it by its video (the plain claim when no answer comes).
//
// In a play scene it taps the health video when hurt and the bullets video when the gun is empty
// (the bot decides when); once the run is over (the player dead, or the victory panel shown) it
// takes the victory reward the same way and taps the control that leads back to the menu.
#include <string>

#include "engine/core/math.h"
#include "engine/input/input.h"

#include "engine/core/object.h"

namespace engine {
class SceneObject;
}
namespace Korvath {
class MenuPreview;
}

namespace korvath_app {

class MenuPilot {
 public:
  /// One frame in the menu scene.
  void PollMenu(engine::InputSystem& input);
  /// One frame in a play scene whose run is over: back to the menu.
  void PollRunOver(engine::InputSystem& input, bool playerDead);
  /// Lifts a finger that went down in the previous frame; true when it did (nothing else this frame).
  bool FinishClick(engine::InputSystem& input);
  /// In a play scene: taps the shown play-scene reward button bound to `op` (the health video
  /// "AddHPVideo", the bullets video "AddBullVideo"), at most once per kRewardButtonWait seconds.
  /// True when it tapped.
  bool TapRewardButton(engine::InputSystem& input, const std::string& op);

  int clicks() const { return clicks_; }

 private:
  /// Taps the object now (up in the next frame) and waits a moment before the next action.
  bool Click(engine::InputSystem& input, const engine::SceneObject& target);
  void Shop(engine::InputSystem& input);
  /// A reward offer: its video control first; when the answer is slow in coming, the plain reward
  /// (`plain`, bound to `plainOp`) once it shows.
  bool TakeReward(engine::InputSystem& input, const engine::SceneObject& offer, const std::string& videoOp,
                  const engine::Ref<engine::SceneObject>& plain, const std::string& plainOp);

  engine::Ref<Korvath::MenuPreview> menu_;  // the menu last seen
  bool fingerDown_ = false;
  engine::Vec2 fingerAt_;
  double nextActionAt_ = 0;
  int clicks_ = 0;
  int ammoBoughtInVisit_ = 0;
  bool dailyTried_ = false;   // the daily reward panel was opened once
  double videoAskedAt_ = -1;  // when the reward video of the offer on screen was asked for; -1 before
  double rewardButtonAt_ = -1e9;  // when a play-scene reward button was last tapped
};

}  // namespace korvath_app
