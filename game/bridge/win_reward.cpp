/*
 * Pays the victory reward by one of two routes that meet in Grant. Start holds back the decline
 * control for a moment. WinRewardUIShiBtn only requests the video, and its cash arrives when the
 * host's answer comes back through UIData, while declining pays at once.
 */
#include "game/bridge/win_reward.h"

#include "game/bridge/ui_data.h"

namespace Korvath {

engine::Ref<WinReward> WinReward::_Instance;

KORVATH_REGISTER(WinReward) {
  t.Field("WinRewardUI", &WinReward::WinRewardUI)
      .Field("WinRewardUIFO", &WinReward::WinRewardUIFO)
      .Field("Reward300", &WinReward::Reward300)
      .Field("Reward600", &WinReward::Reward600)
      .Op("WinRewardUIShiBtn", &WinReward::WinRewardUIShiBtn)
      .Op("CallWinRewardUIShi", &WinReward::CallWinRewardUIShi)
      .Op("WinRewardUIFoBtn", &WinReward::WinRewardUIFoBtn);
}

void WinReward::Awake() { _Instance = this; }

void WinReward::OnDestroy() {
  if (_Instance.get() == this) _Instance = nullptr;
}

void WinReward::Start() {
  if (engine::SceneObject* fo = WinRewardUIFO.get()) fo->SetActive(false);
  StartRoutine(ShowDeclineLater());
}

engine::Routine WinReward::ShowDeclineLater() {
  co_await engine::Wait(1.0f);
  if (engine::SceneObject* fo = WinRewardUIFO.get()) fo->SetActive(true);
}

void WinReward::WinRewardUIShiBtn() {
  if (UIData* bridge = UIData::_Instance.get()) bridge->ShowVideo("8");
}

void WinReward::CallWinRewardUIShi() { Grant(600, Reward600); }
void WinReward::WinRewardUIFoBtn() { Grant(300, Reward300); }

void WinReward::Grant(int cash, const engine::Ref<engine::SceneObject>& notice) {
  // Cash comes first: if the save throws, the notice stays hidden and the offer stays open. After
  // a normal grant the notice replaces the offer.
  if (UIData* bridge = UIData::_Instance.get()) bridge->AddPlayerCash(cash);
  if (engine::SceneObject* n = notice.get()) n->SetActive(true);
  if (engine::SceneObject* ui = WinRewardUI.get()) ui->SetActive(false);
}

}  // namespace Korvath
