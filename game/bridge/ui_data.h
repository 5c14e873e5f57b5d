#pragma once
// The host bridge: the one component that talks to the host activity (rewarded videos,
// advertisements, quitting) and keeps the small state that outlives scenes: the chosen level, the
// unlocked level count, the flag that reopens the menu on the level list, the daily reward reset
// and the first-run cash grant.
//
// One bridge lives for the whole run: the first one created survives every scene load and later
// copies remove themselves at the end of the frame they appear in. The host answers with
// messages, which the engine delivers to the bridge's object as calls of the operations below by
// name; a message whose target component is absent from the current scene does nothing.
#include <cstdint>
#include <string>

#include "engine/core/runtime.h"

namespace engine {
class HostActivity;
}

namespace Korvath {

class UIData : public engine::Component {
  KORVATH_COMPONENT(UIData)
 public:
  /// The surviving bridge, or null (a play scene started directly may have none).
  static engine::Ref<UIData> _Instance;
  /// The host activity, fetched once per process; null while none could be obtained.
  static engine::HostActivity* s_jo;

  /// Last value of the host message SwitchPay. Nothing reads it.
  int32_t Switch = 0;
  /// Level 1..5 chosen on the level list; 0 before one is chosen.
  int32_t TheCurrentlevel = 0;
  /// Copy of the stored "UnlockLeve", refreshed every frame.
  int32_t UnlockLeve = 0;
  /// 2: the menu opens on the level list (set by the play scene's Next; the menu sets it to 1).
  int32_t NextNum = 0;

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  // Host calls. Each writes its log lines around the call; without a host only the lines.
  /// Interstitial advertisement.
  void ShowAd();
  /// The second advertisement kind (menu screens, panels that show one).
  void ShowA8Ad();
  /// Rewarded video "1".."8"; the host answers with the id's reward message.
  void ShowVideo(const std::string& id);
  /// Asks the host to end the app.
  void QuitGame();
  /// Tells the host that the game has started.
  void VexaStar();

  // Host messages.
  /// Parses `b` as a decimal integer into Switch and logs it. Text that is not one (empty,
  /// letters, beyond 32 bits) throws std::invalid_argument: Switch keeps its value.
  void SwitchPay(const std::string& b);
  void CallLoadAwardSucceed();
  void CallLoadAwardLoser();
  void CallAddCoin();
  void CallAddCoin100();
  /// Stores 2 under "Try" and starts the level from the shop with a trial weapon; nothing at all
  /// when no shop is loaded.
  void CallTry();
  void CallGrenade();
  void CallBUll();
  void CallHP();
  void CallWin600();
  void CallWin300();
  /// With the sound setting on: global audio paused and time scale 0 while a video plays.
  void ShowVideoMusic();
  /// With the sound setting on: global audio resumed and time scale 1.
  void CloseVideoMusic();

  /// Adds `num` to the saved cash and saves the file at once. The sum is held within 0 and the
  /// largest 32-bit integer. A failed save throws SaveLoadError; the cash in memory is raised.
  void AddPlayerCash(int num);
  /// A uniform draw from 1..100 is below `id`.
  bool Probability(int id);
  /// True on the first call of a day: today's long date (the current culture's) is not yet in
  /// "AllDay"; it is appended there, after a "/".
  static bool isNewDay();

 private:
  static void FetchHostActivity();
  void DeveloperKeyA();
  void DeveloperKeyB();
};

}  // namespace Korvath
