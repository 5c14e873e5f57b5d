/*
 * Carries four settings between the screen's controls and the save record held by SaveLoad. Start
 * copies the record into the controls, and each change operation copies its control's current
 * value back. Every reference may be empty, in which case that control is skipped.
 */
#include "game/menu/settings_preview.h"

#include "engine/platform/log.h"
#include "game/menu/game_settings.h"
#include "game/menu/save_load.h"

namespace Korvath {

KORVATH_REGISTER(SettingsPreview) {
  t.Field("autoShootToggle", &SettingsPreview::autoShootToggle)
      .Field("soundToggle", &SettingsPreview::soundToggle)
      .Field("touchpadSensitivitySlider", &SettingsPreview::touchpadSensitivitySlider)
      .Field("touchpadAimingSensitivitySlider", &SettingsPreview::touchpadAimingSensitivitySlider)
      .Field("click", &SettingsPreview::click)
      .Field("mainSound", &SettingsPreview::mainSound)
      .Field("audioListener", &SettingsPreview::audioListener)
      .Op("TouchpadSensitivityChanged", &SettingsPreview::TouchpadSensitivityChanged)
      .Op("TouchpadAimingSensitivityChanged", &SettingsPreview::TouchpadAimingSensitivityChanged)
      .Op("AutoShootToggleChanged", &SettingsPreview::AutoShootToggleChanged)
      .Op("SoundToggleChanged", &SettingsPreview::SoundToggleChanged);
}

void SettingsPreview::Start() {
  // A control that changes here runs its operation, which stores the value just read and, for a
  // toggle, also plays the click.
  if (engine::Toggle* t = autoShootToggle.get()) t->SetIsOn(SaveLoad::IsAutoShoot());
  if (engine::Toggle* t = soundToggle.get()) t->SetIsOn(SaveLoad::IsSoundOn());
  if (engine::Slider* s = touchpadSensitivitySlider.get()) s->SetValue(SaveLoad::TouchpadSensitivity());
  if (engine::Slider* s = touchpadAimingSensitivitySlider.get()) s->SetValue(SaveLoad::TouchpadAimingSensitivity());
}

void SettingsPreview::Click() {
  if (engine::AudioSource* s = click.get()) s->Play();
}

void SettingsPreview::TouchpadSensitivityChanged() {
  if (engine::Slider* s = touchpadSensitivitySlider.get()) SaveLoad::SetTouchpadSensitivity(s->value());
}

void SettingsPreview::TouchpadAimingSensitivityChanged() {
  if (engine::Slider* s = touchpadAimingSensitivitySlider.get()) SaveLoad::SetTouchpadAimingSensitivity(s->value());
}

void SettingsPreview::AutoShootToggleChanged() {
  if (engine::Toggle* t = autoShootToggle.get()) SaveLoad::SetIsAutoShoot(t->isOn());
  Click();
}

void SettingsPreview::SoundToggleChanged() {
  engine::Toggle* t = soundToggle.get();
  if (!t) return;
  const bool on = t->isOn();
  // Stored before ApplyVolumes, which is passed no value and so can only find the new state in the
  // record.
  SaveLoad::SetIsSoundOn(on);
  engine::log::Info(on ? "True" : "False");
  GameSettings::ApplyVolumes();
  // Played after the volume change, so switching the sound on is heard and switching it off is
  // silent.
  Click();
}

}  // namespace Korvath
