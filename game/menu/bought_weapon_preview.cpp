/*
 * Runs the shop around one index into the weapon list: Shown() turns currentWeaponIndex into an
 * object or null, and UpdateWeapon() draws the texts and buttons for it. Code that moves the index
 * hides the old object first, since UpdateWeapon() shows the new one but hides no other. Cash and
 * owned records live in SaveLoad and are read anew for each action. A level start goes from
 * LoadGamePlayScene() through DownloadPlayScene() to LoadingRoutine(), which waits for the load
 * and then hides the shop.
 */
#include "game/menu/bought_weapon_preview.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/platform/log.h"
#include "engine/platform/prefs.h"
#include "engine/platform/random.h"
#include "game/bridge/buy_weapon_preview_video.h"
#include "game/menu/preference_keys.h"
#include "game/menu/save_load.h"
#include "game/menu/weapon_price.h"

namespace Korvath {

engine::Ref<BoughtWeaponPreview> BoughtWeaponPreview::_Instance;

KORVATH_REGISTER(BoughtWeaponPreview) {
  t.Field("bulletsPrice", &BoughtWeaponPreview::bulletsPrice)
      .Field("bulletsAddCount", &BoughtWeaponPreview::bulletsAddCount)
      .Field("goodClick", &BoughtWeaponPreview::goodClick)
      .Field("badClick", &BoughtWeaponPreview::badClick)
      .Field("weapons", &BoughtWeaponPreview::weapons)
      .Field("cashText", &BoughtWeaponPreview::cashText)
      .Field("weaponNameText", &BoughtWeaponPreview::weaponNameText)
      .Field("weaponInformationText", &BoughtWeaponPreview::weaponInformationText)
      .Field("playOrBuyButtonText", &BoughtWeaponPreview::playOrBuyButtonText)
      .Field("previousButton", &BoughtWeaponPreview::previousButton)
      .Field("nextButton", &BoughtWeaponPreview::nextButton)
      .Field("currentWeaponIndex", &BoughtWeaponPreview::currentWeaponIndex)
      .Field("downloadingPreview", &BoughtWeaponPreview::downloadingPreview)
      .Field("progressText", &BoughtWeaponPreview::progressText)
      .Field("progressBar", &BoughtWeaponPreview::progressBar)
      .Op("ShowNextWeapon", &BoughtWeaponPreview::ShowNextWeapon)
      .Op("ShowPreviousWeapon", &BoughtWeaponPreview::ShowPreviousWeapon)
      .Op("PlayOrBuy", &BoughtWeaponPreview::PlayOrBuy)
      .Op("BuyBullets", &BoughtWeaponPreview::BuyBullets)
      .Op("LoadGamePlayScene", &BoughtWeaponPreview::LoadGamePlayScene)
      .Op("DownloadPlayScene", &BoughtWeaponPreview::DownloadPlayScene);
}

namespace {

void SetShown(const engine::Ref<engine::SceneObject>& o, bool shown) {
  if (engine::SceneObject* p = o.get()) p->SetActive(shown);
}

void SetText(const engine::Ref<engine::Text>& label, std::string text) {
  if (engine::Text* t = label.get()) t->text = std::move(text);
}

// Brings a 64-bit sum back to 32 bits by stopping at the limits: 2147483640 + 30 gives 2147483647,
// where a 32-bit addition would overflow.
int32_t Saturate(long long v) { return static_cast<int32_t>(std::clamp<long long>(v, INT32_MIN, INT32_MAX)); }

}  // namespace

void BoughtWeaponPreview::Awake() { _Instance = this; }

void BoughtWeaponPreview::OnDestroy() {
  // Another shop may have entered itself in its Awake() before this one is destroyed; that entry
  // must stay.
  if (_Instance.get() == this) _Instance = nullptr;
}

void BoughtWeaponPreview::Start() {
  if (weapons.empty()) ReportError("weapons: the list is empty.");
  for (std::size_t i = 0; i < weapons.size(); ++i) {
    engine::SceneObject* w = weapons[i].get();
    if (!w) {
      ReportError("weapons[" + std::to_string(i) + "] is no object; it cannot be shown or bought.");
    } else if (!w->GetComponent<WeaponPrice>()) {
      ReportError("weapons[" + std::to_string(i) + "] (" + w->Path() +
                  ") has no WeaponPrice; the weapon is not for sale.");
    }
  }
  for (const auto& w : weapons) SetShown(w, false);
  currentWeaponIndex = 0;
  const std::optional<std::string> current = SaveLoad::GetCurrentWeapon();
  // Without a stored current weapon, or with a tag that no object carries, the index stays at 0.
  // If a tag occurs twice, the first object wins.
  for (std::size_t i = 0; current && i < weapons.size(); ++i) {
    if (engine::SceneObject* w = weapons[i].get(); w && w->tag() == *current) {
      currentWeaponIndex = static_cast<int32_t>(i);
      break;
    }
  }
  UpdateCashText();
  UpdateWeapon();
  object().SetActive(false);
}

void BoughtWeaponPreview::Update() { UpdateCashText(); }

void BoughtWeaponPreview::UpdateCashText() { SetText(cashText, "现金: " + std::to_string(SaveLoad::PlayerCash()) + "¥"); }

// Null for an empty list, an index out of range or an entry that is no object. The index is also a
// scene field, so it is checked before the access.
engine::SceneObject* BoughtWeaponPreview::Shown() const {
  if (currentWeaponIndex < 0 || currentWeaponIndex >= static_cast<int32_t>(weapons.size())) return nullptr;
  return weapons[currentWeaponIndex].get();
}

std::shared_ptr<WeaponInf> BoughtWeaponPreview::OwnedRecord() const {
  engine::SceneObject* w = Shown();
  return w ? SaveLoad::GetBoughtWeapon(w->tag()) : nullptr;
}

// A weapon without a WeaponPrice gets the largest 32-bit price, so that any smaller cash fails the
// test in PlayOrBuy().
int32_t BoughtWeaponPreview::PriceOf(const engine::SceneObject& weapon) const {
  const WeaponPrice* p = weapon.GetComponent<WeaponPrice>();
  return p ? p->price : INT32_MAX;
}

void BoughtWeaponPreview::Play(const engine::Ref<engine::AudioSource>& sound) {
  if (engine::AudioSource* s = sound.get()) s->Play();
}

void BoughtWeaponPreview::UpdateWeapon() {
  engine::SceneObject* w = Shown();
  if (w) {
    w->SetActive(true);
    SetText(weaponNameText, w->tag());
    if (std::shared_ptr<WeaponInf> owned = SaveLoad::GetBoughtWeapon(w->tag())) {
      const long long bullets = static_cast<long long>(owned->BulletsCount) + owned->BulletsInMagazine;
      SetText(weaponInformationText, "子弹: " + std::to_string(bullets));
      SetText(playOrBuyButtonText, "开始");
    } else {
      SetText(weaponInformationText, "价格: " + std::to_string(PriceOf(*w)) + "¥");
      SetText(playOrBuyButtonText, "购买");
    }
  }
  SetShown(previousButton, true);
  SetShown(nextButton, true);
  // Of five weapons, index 0 has no previous button and index 4 no next one. Both are switched on
  // above, so that a button hidden at one end returns on the way back.
  if (currentWeaponIndex == 0) {
    SetShown(previousButton, false);
  } else if (currentWeaponIndex == static_cast<int32_t>(weapons.size()) - 1) {
    SetShown(nextButton, false);
  }
}

void BoughtWeaponPreview::ShowNextWeapon() { Page(1); }
void BoughtWeaponPreview::ShowPreviousWeapon() { Page(-1); }

void BoughtWeaponPreview::Page(int step) {
  Play(goodClick);
  const int32_t n = static_cast<int32_t>(weapons.size());
  if (engine::SceneObject* w = Shown()) w->SetActive(false);
  if (n > 0) {
    // Wraps at both ends: with five weapons 4 + 1 gives 5 and then 0, and 0 - 1 gives -1 and then
    // 4. With an empty list a step back would leave the index at -1, hence the test above.
    currentWeaponIndex += step;
    if (currentWeaponIndex >= n) currentWeaponIndex = 0;
    if (currentWeaponIndex < 0) currentWeaponIndex = n - 1;
  }
  UpdateWeapon();
  engine::log::Info("currentWeaponIndex" + std::to_string(currentWeaponIndex));
}

void BoughtWeaponPreview::PlayOrBuy() {
  engine::SceneObject* w = Shown();
  if (w && SaveLoad::GetBoughtWeapon(w->tag())) {
    Play(goodClick);
    engine::log::Info("开始游戏");
    BuyWeaponPreviewVideo* panels = BuyWeaponPreviewVideo::_Instance.get();
    if (panels && panels->RandomTry) {
      SetShown(panels->RandomTry, true);
    } else {
      ReportError("no weapon-trial panel (BuyWeaponPreviewVideo.RandomTry) to lead on to the level.");
    }
    return;
  }
  const int32_t price = w ? PriceOf(*w) : INT32_MAX;
  const int32_t cash = SaveLoad::PlayerCash();
  // A negative price must not get through: with 100 cash, a price of -50 would leave 150. A price
  // of 0 passes and gives the weapon for nothing.
  if (w && price >= 0 && cash >= price) {
    Play(goodClick);
    SaveLoad::AddNewBoughtWeapon(std::make_shared<WeaponInf>(w->tag()));
    SaveLoad::SetPlayerCash(cash - price);
    UpdateCashText();
    UpdateWeapon();
    return;
  }
  if (w && price < 0) {
    ReportError(w->Path() + ": WeaponPrice.price " + std::to_string(price) + " is negative; the weapon is not sold.");
  }
  if (SaveLoad::IsSoundOn()) Play(badClick);
  engine::log::Info("金币不足");
  if (BuyWeaponPreviewVideo* panels = BuyWeaponPreviewVideo::_Instance.get()) SetShown(panels->Addcoin100, true);
}

// Without an owned record or enough cash only the bad click sounds. With the default values, 120
// cash and 45 spare bullets become 70 and 75.
void BoughtWeaponPreview::BuyBullets() {
  std::shared_ptr<WeaponInf> owned = OwnedRecord();
  const int32_t cash = SaveLoad::PlayerCash();
  if (owned && bulletsPrice >= 0 && cash >= bulletsPrice) {
    Play(goodClick);
    owned->BulletsCount = Saturate(static_cast<long long>(owned->BulletsCount) + bulletsAddCount);
    SaveLoad::SetPlayerCash(cash - bulletsPrice);
    // The changed record goes back to SaveLoad before the redraw, because this class's own
    // UpdateWeapon() looks the weapon up there again. Saving comes last so that bullets and cash
    // are written together.
    SaveLoad::UpdateWeapon(owned);
    UpdateWeapon();
    UpdateCashText();
    SaveLoad::SavePlayerPreferences();
  } else {
    Play(badClick);
  }
}

void BoughtWeaponPreview::LoadGamePlayScene() {
  engine::PreferenceStore& prefs = engine::Prefs();
  if (prefs.GetInt(PreferenceKeys::Try, PreferenceKeys::TryWhenAbsent) == 2) {
    // The draw covers at most three entries; a list of two gives a pool of 2. With a pool of 0 the
    // method returns before Try is changed, so the trial stays pending.
    const int32_t pool = static_cast<int32_t>(std::min<std::size_t>(weapons.size(), 3));
    if (pool == 0) {
      ReportError("weapons: no weapon to grant for the trial.");
      return;
    }
    if (engine::SceneObject* w = Shown()) w->SetActive(false);
    currentWeaponIndex = engine::random::Range(0, pool);
    engine::SceneObject* w = Shown();
    if (w) {
      SaveLoad::AddNewBoughtWeapon(std::make_shared<WeaponInf>(w->tag()));
      if (SaveLoad::GetBoughtWeapon(w->tag())) {
        SaveLoad::SetCurrentWeapon(w->tag());
        SaveLoad::SavePlayerPreferences();
        DownloadPlayScene();
      }
    }
    // Ends the pending trial: the next call takes the path for an owned weapon below.
    prefs.SetInt(PreferenceKeys::Try, 1);
    engine::log::Info("currentWeaponIndex" + std::to_string(currentWeaponIndex));
    return;
  }
  if (std::shared_ptr<WeaponInf> owned = OwnedRecord()) {
    SaveLoad::SetCurrentWeapon(Shown()->tag());
    SaveLoad::SavePlayerPreferences();
    DownloadPlayScene();
  }
}

void BoughtWeaponPreview::DownloadPlayScene() {
  SetShown(downloadingPreview, true);
  StartRoutine(LoadingRoutine());
  if (engine::Slider* bar = progressBar.get()) bar->SetValue(0);
}

// Polls the load once a frame. Progress is rounded down, so 0.456 shows as 45%, and from 0.9 on
// the load counts as ready and the display jumps to 100. The handle is kept in the member ao,
// which outlives this routine.
engine::Routine BoughtWeaponPreview::LoadingRoutine() {
  co_await engine::Wait(0.1f);
  ao = engine::Runtime::Get().LoadSceneAsync(SaveLoad::CurrentScene());
  ao->SetAllowSceneActivation(false);
  while (!ao->isDone()) {
    const int p = static_cast<int>(std::floor(ao->progress() * 100));
    SetText(progressText, std::to_string(p) + "%");
    if (engine::Slider* bar = progressBar.get()) bar->SetValue(static_cast<float>(p));
    if (ao->progress() >= 0.9f) {
      if (engine::Slider* bar = progressBar.get()) bar->SetValue(100);
      SetText(progressText, "100%");
      // The scene must be released before the shop is hidden, because hiding ends the routine.
      ao->SetAllowSceneActivation(true);
      object().SetActive(false);  // ends this routine
      co_return;
    }
    co_await engine::NextFrame();
  }
  // Reached when the load is done without the branch above having run. After an error the loading
  // panel is taken away, so that the player is not left in front of it.
  if (!ao->error().empty()) {
    engine::log::Error("BoughtWeaponPreview: the play scene " + std::to_string(SaveLoad::CurrentScene()) +
                       " could not be loaded: " + ao->error());
    SetShown(downloadingPreview, false);
  }
}

}  // namespace Korvath
