/*
 * Pages through a list of location objects by one index, currentLocation, and passes the player's
 * choice on to the shop. Start draws location 0 and hides the panel; the paging operations move
 * the index and then call Redraw, which brings the objects, the description and the buttons in
 * line with it. Choosing a level puts the location's play scene in the save record, opens the shop
 * through MenuPreview and leaves the level number in UIData.
 */
#include "game/menu/location_preview.h"

#include "engine/platform/log.h"
#include "game/bridge/ui_data.h"
#include "game/menu/location_information.h"
#include "game/menu/menu_preview.h"
#include "game/menu/save_load.h"

namespace Korvath {

KORVATH_REGISTER(LocationPreview) {
  t.Field("locations", &LocationPreview::locations)
      .Field("locationInformationText", &LocationPreview::locationInformationText)
      .Field("playButtonText", &LocationPreview::playButtonText)
      .Field("previousButton", &LocationPreview::previousButton)
      .Field("nextButton", &LocationPreview::nextButton)
      .Field("clickSound", &LocationPreview::clickSound)
      .Field("menuScript", &LocationPreview::menuScript)
      .Field("currentLocation", &LocationPreview::currentLocation)
      .Op("NextLocation", &LocationPreview::NextLocation)
      .Op("PreviousLocation", &LocationPreview::PreviousLocation)
      .Op("ShowBuyWeaponPreview", &LocationPreview::ShowBuyWeaponPreview);
}

namespace {
void SetShown(const engine::Ref<engine::SceneObject>& o, bool shown) {
  if (engine::SceneObject* p = o.get()) p->SetActive(shown);
}
}  // namespace

void LocationPreview::Start() {
  if (locations.empty()) ReportError("locations: the list is empty.");
  // Replaces whatever index the registered field was given before.
  currentLocation = 0;
  Redraw();
  object().SetActive(false);
}

void LocationPreview::Click() {
  if (engine::AudioSource* s = clickSound.get()) s->Play();
}

void LocationPreview::NextLocation() {
  const int n = static_cast<int>(locations.size());
  // Wraps past the end: with 3 locations, 2 goes to 0. An empty list leaves the index alone.
  if (n > 0) currentLocation = currentLocation + 1 >= n ? 0 : currentLocation + 1;
  Redraw();
  Click();
}

void LocationPreview::PreviousLocation() {
  const int n = static_cast<int>(locations.size());
  // Wraps the other way: with 3 locations, 0 goes to 2.
  if (n > 0) currentLocation = currentLocation - 1 < 0 ? n - 1 : currentLocation - 1;
  Redraw();
  Click();
}

void LocationPreview::ShowBuyWeaponPreview(int id) {
  Click();
  const int n = static_cast<int>(locations.size());
  // An index outside the list or an empty reference gives null, which ends in the error branch
  // below; the shop is still opened after it.
  engine::SceneObject* location = currentLocation >= 0 && currentLocation < n ? locations[currentLocation].get() : nullptr;
  LocationInformation* info = location ? location->GetComponent<LocationInformation>() : nullptr;
  if (info) {
    // Changes the record in memory only; the save file is not written here.
    SaveLoad::SetCurrentScene(info->SceneIndex);
  } else {
    ReportError("locations[" + std::to_string(currentLocation) + "] has no LocationInformation; the play scene stays " +
                std::to_string(SaveLoad::CurrentScene()) + ".");
  }
  if (MenuPreview* menu = menuScript.get()) {
    menu->BuyWeaponPreviewOn();
  } else {
    ReportError("menuScript: no MenuPreview; the shop does not open.");
  }
  if (UIData* bridge = UIData::_Instance.get()) bridge->TheCurrentlevel = id;
  engine::log::Info(std::to_string(id));
}

void LocationPreview::Redraw() {
  // Hiding every location first means that at most one is left showing, whichever was shown
  // before.
  for (const auto& l : locations) SetShown(l, false);
  const int n = static_cast<int>(locations.size());
  if (currentLocation >= 0 && currentLocation < n) {
    if (engine::SceneObject* location = locations[currentLocation].get()) {
      location->SetActive(true);
      if (auto* info = location->GetComponent<LocationInformation>()) {
        SetShown(info->availableSceneImage, true);
        if (engine::Text* t = locationInformationText.get()) t->text = info->information;
      }
    }
  }
  if (engine::Text* t = playButtonText.get()) t->text = "选择";
  SetShown(previousButton, true);
  SetShown(nextButton, true);
  // Both buttons were shown again just above, so one hidden at an end comes back in between: with
  // 3 locations, index 0 hides Previous, 2 hides Next and 1 keeps both.
  if (currentLocation == 0) {
    SetShown(previousButton, false);
  } else if (currentLocation == n - 1) {
    SetShown(nextButton, false);
  }
}

}  // namespace Korvath
