/*
 * Requests the video-for-cash reward through the bridge and, in the two Show operations, adds 200
 * cash and brings up the matching notice. The current instance is published in `_Instance` from
 * Awake until OnDestroy, so users of it must expect an empty reference.
 */
#include "game/bridge/buy_weapon_preview_video.h"

#include "game/bridge/ui_data.h"

namespace Korvath {

engine::Ref<BuyWeaponPreviewVideo> BuyWeaponPreviewVideo::_Instance;

KORVATH_REGISTER(BuyWeaponPreviewVideo) {
  t.Field("AddCionUI", &BuyWeaponPreviewVideo::AddCionUI)
      .Field("AddCionUI100", &BuyWeaponPreviewVideo::AddCionUI100)
      .Field("Addcoin100", &BuyWeaponPreviewVideo::Addcoin100)
      .Field("RandomTry", &BuyWeaponPreviewVideo::RandomTry)
      .Op("AddBth", &BuyWeaponPreviewVideo::AddBth)
      .Op("ShowAddCionUI", &BuyWeaponPreviewVideo::ShowAddCionUI)
      .Op("ShowAddCionUI100", &BuyWeaponPreviewVideo::ShowAddCionUI100);
}

namespace {
void SetShown(const engine::Ref<engine::SceneObject>& o, bool shown) {
  if (engine::SceneObject* p = o.get()) p->SetActive(shown);
}
}  // namespace

void BuyWeaponPreviewVideo::Awake() { _Instance = this; }

void BuyWeaponPreviewVideo::OnDestroy() {
  // If another instance woke before this one is destroyed, `_Instance` already refers to the newer
  // one and must not be cleared.
  if (_Instance.get() == this) _Instance = nullptr;
}

void BuyWeaponPreviewVideo::AddBth() {
  if (UIData* bridge = UIData::_Instance.get()) bridge->ShowVideo("2");
}

void BuyWeaponPreviewVideo::ShowAddCionUI() {
  if (UIData* bridge = UIData::_Instance.get()) bridge->AddPlayerCash(200);
  SetShown(AddCionUI, true);
}

void BuyWeaponPreviewVideo::ShowAddCionUI100() {
  if (UIData* bridge = UIData::_Instance.get()) bridge->AddPlayerCash(200);
  SetShown(Addcoin100, false);
  SetShown(AddCionUI100, true);
}

}  // namespace Korvath
