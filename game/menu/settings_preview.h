#pragma once
// The settings screen: binds the auto-shoot and sound toggles and the two touchpad sensitivity
// sliders to the save record in memory (saved at the next save), and the sound toggle to the
// global volume. The other settings are on the settings page (settings_page.h).
#include "engine/audio/audio_source.h"
#include "engine/core/runtime.h"
#include "engine/ui/controls.h"

namespace Korvath {

class SettingsPreview : public engine::Component {
  KORVATH_COMPONENT(SettingsPreview)
 public:
  engine::Ref<engine::Toggle> autoShootToggle;
  engine::Ref<engine::Toggle> soundToggle;
  engine::Ref<engine::Slider> touchpadSensitivitySlider;
  engine::Ref<engine::Slider> touchpadAimingSensitivitySlider;
  engine::Ref<engine::AudioSource> click;
  engine::Ref<engine::AudioSource> mainSound;        // not touched here
  engine::Ref<engine::AudioListener> audioListener;  // not touched here

  /// The controls take the stored settings (a control that changes fires its change event).
  void Start() override;

  void TouchpadSensitivityChanged();
  void TouchpadAimingSensitivityChanged();
  void AutoShootToggleChanged();
  /// The sound setting, a log line "True" / "False", and the global volume: the master volume of
  /// the player's settings while on, 0 while off.
  void SoundToggleChanged();

 private:
  void Click();
};

}  // namespace Korvath
