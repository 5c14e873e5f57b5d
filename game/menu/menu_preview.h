#pragma once
// The menu scene's panel switcher: home, settings, the location and level list, the weapon shop
// and the loading panel. On creation it loads the save file; the buttons of the scene data call
// its operations to move between the panels.
#include "engine/audio/audio_source.h"
#include "engine/core/runtime.h"

namespace Korvath {

class MenuPreview : public engine::Component {
  KORVATH_COMPONENT(MenuPreview)
 public:
  engine::Ref<engine::SceneObject> homePreview;
  engine::Ref<engine::SceneObject> settingsPreview;
  engine::Ref<engine::SceneObject> locationPreview;
  engine::Ref<engine::SceneObject> buyWeaponPreview;
  engine::Ref<engine::SceneObject> downloadingPreview;
  engine::Ref<engine::AudioSource> click;      // click sound of the panel buttons
  engine::Ref<engine::AudioSource> mainSound;  // the music; not touched here
  engine::Ref<engine::AudioListener> audioListener;  // not touched here

  /// Loads the save file, silences the sound when the setting is off, and shows home with the
  /// shop and the location panel shown once so that their first frames run (they hide themselves).
  void Awake() override;
  /// Time scale 1 (a play scene may have left it at 0) and LastStar half a second later.
  void Start() override;

  void LocationPreviewOn();
  void SettingsPreviewOn();
  void BuyWeaponPreviewOn();
  void HomePreviewOn();
  /// Saves and quits the app (through the engine, not the host).
  void Exit();
  /// Opens the level list when the play scene's Next asked for it.
  void LastStar();

 private:
  void Click();
};

}  // namespace Korvath
