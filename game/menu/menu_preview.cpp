/*
 * Switches the menu between its panels by setting the panel objects active or inactive. Awake
 * loads the save record, applies the volumes and sets the first state of the panels; Start then
 * schedules LastStar, which may replace home with the location list. After that each button
 * operation plays the click and shows its own panel, hiding those it replaces. No current panel is
 * stored: the active flags of the objects are the only state, so an operation has to hide what it
 * replaces itself.
 */
#include "game/menu/menu_preview.h"

#include "engine/audio/audio_system.h"
#include "engine/platform/log.h"
#include "game/bridge/ui_data.h"
#include "game/menu/game_settings.h"
#include "game/menu/save_load.h"

namespace Korvath {

// LastStar is registered although no button needs it: Start schedules it by this name, so the two
// strings must stay the same.
KORVATH_REGISTER(MenuPreview) {
  t.Field("homePreview", &MenuPreview::homePreview)
      .Field("settingsPreview", &MenuPreview::settingsPreview)
      .Field("locationPreview", &MenuPreview::locationPreview)
      .Field("buyWeaponPreview", &MenuPreview::buyWeaponPreview)
      .Field("downloadingPreview", &MenuPreview::downloadingPreview)
      .Field("click", &MenuPreview::click)
      .Field("mainSound", &MenuPreview::mainSound)
      .Field("audioListener", &MenuPreview::audioListener)
      .Op("LocationPreviewOn", &MenuPreview::LocationPreviewOn)
      .Op("SettingsPreviewOn", &MenuPreview::SettingsPreviewOn)
      .Op("BuyWeaponPreviewOn", &MenuPreview::BuyWeaponPreviewOn)
      .Op("HomePreviewOn", &MenuPreview::HomePreviewOn)
      .Op("Exit", &MenuPreview::Exit)
      .Op("LastStar", &MenuPreview::LastStar);
}

namespace {
void SetShown(const engine::Ref<engine::SceneObject>& panel, bool shown) {
  // An unset panel reference is skipped, so the other panels still switch.
  if (engine::SceneObject* p = panel.get()) p->SetActive(shown);
}
}  // namespace

void MenuPreview::Awake() {
  // A save file that cannot be read leaves the record in memory as it was; the menu goes on.
  try {
    SaveLoad::LoadPlayerPreferences();
  } catch (const std::exception& e) {
    engine::log::Error(std::string("MenuPreview: the save data could not be loaded, going on with the values in "
                                   "memory: ") +
                       e.what());
  }
  // Has to follow the load, because the master volume depends on the record's sound setting. After
  // a failed load it uses the values in memory.
  GameSettings::ApplyVolumes();
  SetShown(homePreview, true);
  SetShown(settingsPreview, false);
  SetShown(buyWeaponPreview, true);
  SetShown(locationPreview, true);
  SetShown(downloadingPreview, false);
}

void MenuPreview::Start() {
  engine::SetTimeScale(1);
  // The delay lets the location panel's own Start run first; that Start hides the panel and would
  // undo an earlier LastStar.
  ScheduleCall("LastStar", 0.5f);
}

void MenuPreview::LastStar() {
  UIData* bridge = UIData::_Instance.get();
  // A NextNum of 2 is the request to open the level list; with another value, or without a bridge,
  // home stays as it is.
  if (!bridge || bridge->NextNum != 2) return;
  SetShown(homePreview, false);
  SetShown(locationPreview, true);
  // Uses the request up, so that the next visit to the menu does not open the list again by
  // itself.
  bridge->NextNum = 1;
  engine::log::Info("222222222");
}

void MenuPreview::Click() {
  if (engine::AudioSource* s = click.get()) s->Play();
}

void MenuPreview::LocationPreviewOn() {
  Click();
  SetShown(locationPreview, true);
  SetShown(homePreview, false);
  SetShown(buyWeaponPreview, false);
  if (UIData* bridge = UIData::_Instance.get()) bridge->ShowA8Ad();
}

void MenuPreview::SettingsPreviewOn() {
  Click();
  SetShown(homePreview, false);
  SetShown(settingsPreview, true);
  if (UIData* bridge = UIData::_Instance.get()) bridge->ShowA8Ad();
}

// Also called by LocationPreview once a level is chosen, which is why the location panel is hidden
// here.
void MenuPreview::BuyWeaponPreviewOn() {
  Click();
  SetShown(locationPreview, false);
  SetShown(buyWeaponPreview, true);
  SetShown(homePreview, false);
  SetShown(downloadingPreview, false);
}

void MenuPreview::HomePreviewOn() {
  Click();
  SetShown(homePreview, true);
  SetShown(locationPreview, false);
  SetShown(settingsPreview, false);
  SetShown(buyWeaponPreview, false);
}

void MenuPreview::Exit() {
  Click();
  // Saving comes before quitting, as the other operations here change no file and the record would
  // otherwise stay in memory.
  SaveLoad::SavePlayerPreferences();
  engine::Runtime::Get().Quit();
}

}  // namespace Korvath
