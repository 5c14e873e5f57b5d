#include "apps/korvath/menu_autoplay.h"

#include <climits>
#include <optional>
#include <vector>

#include "engine/core/runtime.h"
#include "engine/platform/log.h"
#include "engine/platform/prefs.h"
#include "engine/ui/controls.h"
#include "engine/ui/ui_system.h"
#include "game/bridge/add_coinyb.h"
#include "game/bridge/buy_weapon_preview_video.h"
#include "game/bridge/load_reward.h"
#include "game/bridge/video_ui_manager.h"
#include "game/bridge/win_reward.h"
#include "game/menu/bought_weapon_preview.h"
#include "game/menu/menu_preview.h"
#include "game/menu/preference_keys.h"
#include "game/menu/save_load.h"
#include "game/menu/weapon_price.h"

namespace korvath_app {
namespace {

constexpr double kPause = 0.35;   // seconds between two taps, as a quick hand
constexpr double kSettle = 0.75;  // seconds a new menu scene is looked at before the first tap
constexpr int kFinger = 20;      // the pilot's finger id
constexpr long long kLowAmmo = 60;  // bullets (magazine and spare) below which it buys more
constexpr int kAmmoPerVisit = 3;    // at most this many ammunition purchases per shop visit
constexpr double kVideoPatience = 4;  // seconds a reward video is waited for before the plain reward is taken
constexpr double kRewardButtonWait = 6;  // seconds between two taps of the play scene's reward buttons

bool Shown(const engine::Ref<engine::SceneObject>& o) { return o && o->activeInHierarchy(); }

/// The first shown button under `root` (or anywhere when root is null) that takes a click and is
/// bound to `op` (with the fixed argument `arg` when given).
engine::Button* FindButton(const engine::SceneObject* root, const std::string& op, std::optional<int> arg = {}) {
  engine::Button* best = nullptr;
  for (engine::Button* b : engine::Runtime::Get().FindObjectsOfType<engine::Button>()) {
    if (!b->IsInteractable()) continue;
    if (root && !(&b->object() == root || b->transform().IsChildOf(root->transform()))) continue;
    for (const engine::UiCall& call : b->onClick.calls) {
      if (call.op != op) continue;
      if (arg && !(call.hasArg && std::holds_alternative<int>(call.arg) && std::get<int>(call.arg) == *arg)) continue;
      best = b;
      break;
    }
    if (best) break;
  }
  return best;
}

/// The highest level whose button takes a click.
engine::Button* NewestLevelButton(const engine::SceneObject* panel) {
  for (int level = 5; level >= 1; --level) {
    if (engine::Button* b = FindButton(panel, "ShowBuyWeaponPreview", level)) return b;
  }
  return nullptr;
}

}  // namespace

bool MenuPilot::FinishClick(engine::InputSystem& input) {
  if (!fingerDown_) return false;
  input.TouchUp(kFinger, fingerAt_);
  fingerDown_ = false;
  return true;
}

bool MenuPilot::Click(engine::InputSystem& input, const engine::SceneObject& target) {
  engine::Vec2 point;
  std::string problem;
  const std::string path = target.Path();
  if (!engine::UiSystem::ClickPoint(path, point, problem)) {
    engine::log::Error("Autoplay: cannot tap " + path + ": " + problem);
    return false;
  }
  engine::log::Info("Autoplay: taps " + path);
  input.TouchDown(kFinger, point);
  fingerDown_ = true;
  fingerAt_ = point;
  nextActionAt_ = engine::Runtime::Get().realTime() + kPause;
  ++clicks_;
  return true;
}

bool MenuPilot::TakeReward(engine::InputSystem& input, const engine::SceneObject& offer, const std::string& videoOp,
                           const engine::Ref<engine::SceneObject>& plain, const std::string& plainOp) {
  const double now = engine::Runtime::Get().realTime();
  if (videoAskedAt_ < 0) {
    if (engine::Button* video = FindButton(&offer, videoOp)) {
      videoAskedAt_ = now;
      return Click(input, video->object());
    }
  }
  // The video was asked for and has not been answered: the plain reward once its control shows.
  if ((videoAskedAt_ < 0 || now - videoAskedAt_ > kVideoPatience) && Shown(plain)) {
    if (engine::Button* take = FindButton(plain.get(), plainOp)) return Click(input, take->object());
  }
  return true;
}

bool MenuPilot::TapRewardButton(engine::InputSystem& input, const std::string& op) {
  const double now = engine::Runtime::Get().realTime();
  if (fingerDown_ || now - rewardButtonAt_ < kRewardButtonWait) return false;
  engine::Button* button = FindButton(nullptr, op);
  if (!button || !Shown(&button->object())) return false;
  rewardButtonAt_ = now;
  return Click(input, button->object());
}

void MenuPilot::PollRunOver(engine::InputSystem& input, bool playerDead) {
  if (FinishClick(input) || engine::Runtime::Get().realTime() < nextActionAt_) return;
  if (Korvath::WinReward* win = Korvath::WinReward::_Instance.get()) {
    if (Shown(win->WinRewardUI)) {
      TakeReward(input, *win->WinRewardUI, "WinRewardUIShiBtn", win->WinRewardUIFO, "WinRewardUIFoBtn");
      return;
    }
  }
  videoAskedAt_ = -1;
  engine::Button* way = FindButton(nullptr, "Next");
  if (!way && playerDead) way = FindButton(nullptr, "GoHomeByButton");
  if (way) Click(input, way->object());
}

void MenuPilot::PollMenu(engine::InputSystem& input) {
  auto& rt = engine::Runtime::Get();
  if (FinishClick(input) || rt.realTime() < nextActionAt_) return;
  Korvath::MenuPreview* menu = rt.FindObjectOfType<Korvath::MenuPreview>(true);
  if (!menu || Shown(menu->downloadingPreview)) return;
  if (menu_ != menu) {
    // A menu just loaded: its panels set themselves up in the first frames.
    menu_ = menu;
    nextActionAt_ = rt.realTime() + kSettle;
    return;
  }

  // The daily reward lies over the home screen: the video, else the plain claim; then its notice.
  if (Korvath::VideoUIManager* daily = Korvath::VideoUIManager::_Instance.get()) {
    for (const auto* notice : {&daily->CallReceives400, &daily->CallReceives200}) {
      if (Shown(*notice)) {
        if (engine::Button* ok = FindButton(notice->get(), "Hide")) Click(input, ok->object());
        return;
      }
    }
    if (Shown(daily->LoadRewardGame)) {
      const Korvath::LoadReward* panel = daily->LoadRewardGame->GetComponent<Korvath::LoadReward>();
      TakeReward(input, *daily->LoadRewardGame, "Shi", panel ? panel->LingQu : engine::Ref<engine::SceneObject>(), "Fo");
      return;
    }
  }
  videoAskedAt_ = -1;

  // Offers and notices of the shop lie over the panels: deal with them first.
  if (Korvath::BuyWeaponPreviewVideo* panels = Korvath::BuyWeaponPreviewVideo::_Instance.get()) {
    for (const auto* notice : {&panels->AddCionUI, &panels->AddCionUI100}) {
      if (Shown(*notice)) {
        if (engine::Button* ok = FindButton(notice->get(), "Hide")) Click(input, ok->object());
        return;
      }
    }
    for (const auto* offer : {&panels->Addcoin100, &panels->RandomTry}) {
      if (!Shown(*offer)) continue;
      // The decline control shows after a moment; until then there is nothing to tap.
      const Korvath::AddCoinyb* panel = (*offer)->GetComponent<Korvath::AddCoinyb>();
      if (panel && Shown(panel->Fo)) Click(input, *panel->Fo);
      return;
    }
  }

  if (Shown(menu->settingsPreview)) {
    if (engine::Button* back = FindButton(menu->settingsPreview.get(), "HomePreviewOn")) Click(input, back->object());
    return;
  }
  if (Shown(menu->buyWeaponPreview)) {
    Shop(input);
    return;
  }
  ammoBoughtInVisit_ = 0;
  if (Shown(menu->locationPreview)) {
    if (engine::Button* level = NewestLevelButton(menu->locationPreview.get())) Click(input, level->object());
    return;
  }
  if (Shown(menu->homePreview)) {
    // Today's daily reward, once per run.
    if (!dailyTried_ && engine::Prefs().GetInt(Korvath::PreferenceKeys::LoadReward, Korvath::PreferenceKeys::LoadRewardWhenAbsent) == 1) {
      dailyTried_ = true;
      if (engine::Button* open = FindButton(menu->homePreview.get(), "Show")) {
        Click(input, open->object());
        return;
      }
    }
    if (engine::Button* play = FindButton(menu->homePreview.get(), "LocationPreviewOn")) Click(input, play->object());
  }
}

void MenuPilot::Shop(engine::InputSystem& input) {
  Korvath::BoughtWeaponPreview* shop = Korvath::BoughtWeaponPreview::_Instance.get();
  if (!shop) return;
  const engine::SceneObject* panel = &shop->object();
  const int32_t cash = Korvath::SaveLoad::PlayerCash();
  const int count = static_cast<int>(shop->weapons.size());

  // The most expensive weapon the cash buys, else the most expensive owned one.
  int buy = -1, owned = -1;
  int32_t buyPrice = -1, ownedPrice = -1;
  for (int i = 0; i < count; ++i) {
    engine::SceneObject* w = shop->weapons[i].get();
    const auto* price = w ? w->GetComponent<Korvath::WeaponPrice>() : nullptr;
    if (!price) continue;
    if (Korvath::SaveLoad::GetBoughtWeapon(w->tag())) {
      if (price->price > ownedPrice) owned = i, ownedPrice = price->price;
    } else if (price->price >= 0 && price->price <= cash && price->price > buyPrice) {
      buy = i, buyPrice = price->price;
    }
  }
  const int target = buy >= 0 ? buy : owned;
  if (target < 0) {
    // Nothing owned and nothing affordable: the video for cash.
    if (engine::Button* video = FindButton(panel, "AddBth")) Click(input, video->object());
    return;
  }
  if (shop->currentWeaponIndex != target) {
    const int forward = (target - shop->currentWeaponIndex + count) % count;
    engine::Button* page = forward <= count / 2 ? FindButton(panel, "ShowNextWeapon") : FindButton(panel, "ShowPreviousWeapon");
    if (!page) page = FindButton(panel, forward <= count / 2 ? "ShowPreviousWeapon" : "ShowNextWeapon");
    if (page) Click(input, page->object());
    return;
  }
  if (buy < 0) {
    auto record = Korvath::SaveLoad::GetBoughtWeapon(shop->weapons[target]->tag());
    const long long bullets = record ? static_cast<long long>(record->BulletsCount) + record->BulletsInMagazine : LLONG_MAX;
    if (bullets < kLowAmmo && cash >= shop->bulletsPrice && ammoBoughtInVisit_ < kAmmoPerVisit) {
      if (engine::Button* ammo = FindButton(panel, "BuyBullets")) {
        ++ammoBoughtInVisit_;
        Click(input, ammo->object());
        return;
      }
    }
  }
  if (engine::Button* playOrBuy = FindButton(panel, "PlayOrBuy")) Click(input, playOrBuy->object());
}

}  // namespace korvath_app
