#pragma once
// The location and level list: pages through the locations (wrapping at both ends), shows the
// current one's picture and description, and hands the chosen location's play scene and the
// chosen level to the weapon shop.
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/core/runtime.h"
#include "engine/ui/graphics.h"

namespace Korvath {

class MenuPreview;

class LocationPreview : public engine::Component {
  KORVATH_COMPONENT(LocationPreview)
 public:
  std::vector<engine::Ref<engine::SceneObject>> locations;  // each carries a LocationInformation
  engine::Ref<engine::Text> locationInformationText;
  engine::Ref<engine::Text> playButtonText;
  engine::Ref<engine::SceneObject> previousButton;
  engine::Ref<engine::SceneObject> nextButton;
  engine::Ref<engine::AudioSource> clickSound;
  engine::Ref<MenuPreview> menuScript;
  /// Index into `locations`.
  int32_t currentLocation = 0;

  /// Location 0, drawn, then the panel hides itself.
  void Start() override;

  void NextLocation();
  void PreviousLocation();
  /// Chooses the current location and level `id` (1..5) and opens the shop.
  void ShowBuyWeaponPreview(int id);

 private:
  void Redraw();
  void Click();
};

}  // namespace Korvath
