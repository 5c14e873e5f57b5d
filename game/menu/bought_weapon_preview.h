#pragma once
// The weapon shop: pages through the weapon display objects (each tagged with its weapon's tag
// and carrying a WeaponPrice), buys weapons and ammunition with cash, offers the not-enough-cash
// and weapon-trial panels, and loads the chosen location's play scene behind the loading panel.
//
// Buying a weapon changes the save record in memory only; buying ammunition and starting a level
// save the file. Cash never goes below zero through the shop and sums that would pass the 32-bit
// limit stop at it.
#include <memory>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/core/runtime.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphics.h"

namespace Korvath {

class WeaponInf;

class BoughtWeaponPreview : public engine::Component {
  KORVATH_COMPONENT(BoughtWeaponPreview)
 public:
  int32_t bulletsPrice = 50;     // cash for one ammunition purchase
  int32_t bulletsAddCount = 30;  // spare bullets one ammunition purchase adds
  engine::Ref<engine::AudioSource> goodClick;
  engine::Ref<engine::AudioSource> badClick;
  /// The weapon display objects in shop order (the trial draws from the first three).
  std::vector<engine::Ref<engine::SceneObject>> weapons;
  engine::Ref<engine::Text> cashText;
  engine::Ref<engine::Text> weaponNameText;
  engine::Ref<engine::Text> weaponInformationText;
  engine::Ref<engine::Text> playOrBuyButtonText;
  engine::Ref<engine::SceneObject> previousButton;
  engine::Ref<engine::SceneObject> nextButton;
  int32_t currentWeaponIndex = 0;
  /// The shop of the loaded menu scene; set on creation.
  static engine::Ref<BoughtWeaponPreview> _Instance;
  engine::Ref<engine::SceneObject> downloadingPreview;
  engine::Ref<engine::Text> progressText;
  engine::Ref<engine::Slider> progressBar;  // range 0..100 in the scene data
  std::shared_ptr<engine::AsyncLoad> ao;

  void Awake() override;
  /// Opens on the current weapon (else the first), then hides the shop's object.
  void Start() override;
  /// Keeps the cash text current.
  void Update() override;
  void OnDestroy() override;

  void ShowNextWeapon();
  void ShowPreviousWeapon();
  /// Owned: the weapon-trial panel. Not owned: buys it when the cash suffices, else the
  /// not-enough-cash panel.
  void PlayOrBuy();
  /// bulletsAddCount more spare bullets for bulletsPrice, for an owned weapon; saves.
  void BuyBullets();
  /// Starts the level: with a pending trial ("Try" 2) with a random one of the first three
  /// weapons, else with the shown weapon when it is owned; otherwise nothing.
  void LoadGamePlayScene();
  /// The loading panel and the asynchronous load of the chosen play scene.
  void DownloadPlayScene();
  /// The weapon display: the shown weapon, its name, its ammunition or price, the paging buttons.
  void UpdateWeapon();

 private:
  engine::SceneObject* Shown() const;
  std::shared_ptr<WeaponInf> OwnedRecord() const;
  int32_t PriceOf(const engine::SceneObject& weapon) const;
  void UpdateCashText();
  void Page(int step);
  void Play(const engine::Ref<engine::AudioSource>& sound);
  engine::Routine LoadingRoutine();
};

}  // namespace Korvath
