#include "game/bridge/ui_data.h"

namespace Korvath {

engine::Ref<UIData> UIData::_Instance;

KORVATH_REGISTER(UIData) {
  t.Field("TheCurrentlevel", &UIData::TheCurrentlevel)
      .Field("UnlockLeve", &UIData::UnlockLeve)
      .Field("NextNum", &UIData::NextNum)
      .Op("ShowAd", &UIData::ShowAd)
      .Op("ShowVideo", &UIData::ShowVideo);
}

void UIData::Awake() {
  if (!_Instance) {
    _Instance = this;
    engine::Runtime::Get().KeepAcrossLoads(&object());
  } else if (_Instance.get() != this) {
    engine::Destroy(&object());
  }
}

void UIData::OnDestroy() {
  if (_Instance.get() == this) _Instance = nullptr;
}

}  // namespace Korvath
