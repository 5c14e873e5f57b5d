#pragma once
// The host bridge: the one component that talks to the phone host (videos, advertisements) and
// keeps the state that outlives scenes. Only the part the play scene calls is here so far: the
// advertisement and video requests do nothing yet and the host messages are not handled; the
// bridge itself comes with the host issue and fills these in.
#include <string>

#include "engine/core/runtime.h"

namespace Korvath {

class UIData : public engine::Component {
  KORVATH_COMPONENT(UIData)
 public:
  /// The surviving bridge, or null (a play scene started directly may have none).
  static engine::Ref<UIData> _Instance;

  int32_t Switch = 0;
  int32_t TheCurrentlevel = 0;
  int32_t UnlockLeve = 0;
  int32_t NextNum = 0;

  void Awake() override;
  void OnDestroy() override;

  /// Interstitial advertisement (not shown yet).
  void ShowAd() {}
  /// Rewarded video with an id "1".."8" (not shown yet).
  void ShowVideo(const std::string& /*id*/) {}
};

}  // namespace Korvath
