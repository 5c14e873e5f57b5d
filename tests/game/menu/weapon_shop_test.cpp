// The weapon shop on the game's menu scene: opening on the current weapon, paging, buying weapons
// and ammunition at the limits, the offers, the trial and the play-scene load.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "engine/platform/prefs.h"
#include "engine/ui/ui_system.h"
#include "game/bridge/buy_weapon_preview_video.h"
#include "game/menu/bought_weapon_preview.h"
#include "game/menu/location_preview.h"
#include "game/menu/preference_keys.h"
#include "game/menu/save_load.h"
#include "game/menu/weapon_price.h"
#include "game/player/player_behaviour.h"
#include "game/player/player_weapon.h"
#include "tests/game/menu/menu_test_support.h"

namespace Korvath {
namespace {

// Each test opens the shop through the location preview and then calls its button handlers
// directly. That also reaches states whose button is hidden, such as paging back from the first
// weapon. Results are read from three places: the shop's texts, the saved record in SaveLoad and
// the log.
class WeaponShopTest : public korvath_test::MenuTest {
 protected:
  /// The menu with the shop open on level 1 of the first location.
  BoughtWeaponPreview& OpenShop() {
    // The menu gets a frame before the preview is asked to open the shop, and the shop gets one
    // before a test reads it. The returned reference belongs to the menu scene, so it must not be
    // used once another scene has replaced it.
    LoadMenu();
    Frames(1);
    rt().FindObjectOfType<LocationPreview>(true)->ShowBuyWeaponPreview(1);
    Frames(1);
    return *BoughtWeaponPreview::_Instance;
  }
  std::string Info(BoughtWeaponPreview& shop) { return shop.weaponInformationText->text; }
  // Prices come from the scene, so the tests hold when a price changes. The weapon at this index
  // must carry a WeaponPrice.
  int32_t Price(BoughtWeaponPreview& shop, int i) { return shop.weapons[i]->GetComponent<WeaponPrice>()->price; }
  // True only if the object and all its parents are active. A path that finds nothing counts as
  // not shown.
  bool Shown(const char* path) {
    engine::SceneObject* o = engine::UiSystem::FindByPath(path);
    return o && o->activeInHierarchy();
  }
};

TEST_F(WeaponShopTest, OpensOnTheCurrentWeaponOrElseTheFirst) {
  struct Case {
    const char* current;
    int index;
  };
  // "Aug" is the third weapon, hence index 2; "Rocket" matches none of the shop's tags and falls
  // back to 0.
  for (const Case& c : {Case{"Aug", 2}, Case{"Rocket", 0}}) {
    SCOPED_TRACE(c.current);
    // Each case starts from a clean runtime and save state. The choice must be stored before the
    // shop opens, because opening picks the index from it.
    rt().Reset();
    SaveLoad::ResetForTests();
    SaveLoad::SetCurrentWeapon(std::string(c.current));
    SaveLoad::SavePlayerPreferences();
    BoughtWeaponPreview& shop = OpenShop();
    EXPECT_EQ(shop.currentWeaponIndex, c.index);
    EXPECT_EQ(shop.weaponNameText->text, shop.weapons[c.index]->tag());
    EXPECT_TRUE(shop.weapons[c.index]->activeSelf());
  }
}

TEST_F(WeaponShopTest, PagingWrapsAtBothEndsAndHidesTheButtonAtEachEnd) {
  BoughtWeaponPreview& shop = OpenShop();
  ASSERT_EQ(shop.weapons.size(), 5u);
  EXPECT_FALSE(shop.previousButton->activeSelf());
  // With five weapons, one step back from index 0 lands on 4, and one step forward from 4 returns
  // to 0.
  shop.ShowPreviousWeapon();
  EXPECT_EQ(shop.currentWeaponIndex, 4);
  EXPECT_FALSE(shop.weapons[0]->activeSelf());
  EXPECT_TRUE(shop.weapons[4]->activeSelf());
  EXPECT_FALSE(shop.nextButton->activeSelf());
  EXPECT_TRUE(shop.previousButton->activeSelf());
  shop.ShowNextWeapon();
  EXPECT_EQ(shop.currentWeaponIndex, 0);
  EXPECT_TRUE(log_->Contains("currentWeaponIndex0"));
}

TEST_F(WeaponShopTest, BuyingAtExactlyThePriceLeavesZeroAndIsNotSavedOneLessOpensTheOffer) {
  BoughtWeaponPreview& shop = OpenShop();
  const int32_t price = Price(shop, 0);
  // One short of the price: the balance and the bought list must stay as they were.
  SaveLoad::SetPlayerCash(price - 1);
  shop.PlayOrBuy();
  EXPECT_EQ(SaveLoad::PlayerCash(), price - 1);
  EXPECT_EQ(SaveLoad::Record().boughtWeapons.Count(), 0);
  EXPECT_TRUE(log_->Contains("金币不足"));
  EXPECT_TRUE(Shown("Canvas/Shop/NotEnoughCash"));
  Run(1.1);
  EXPECT_TRUE(Shown("Canvas/Shop/NotEnoughCash/Decline")) << "the decline control shows after a second";

  SaveLoad::SetPlayerCash(price);
  shop.PlayOrBuy();
  EXPECT_EQ(SaveLoad::PlayerCash(), 0);
  ASSERT_NE(SaveLoad::GetBoughtWeapon(shop.weapons[0]->tag()), nullptr);
  // A new record holds 60 spare and 15 loaded rounds, and the label shows their sum.
  EXPECT_EQ(Info(shop), "子弹: 75");
  EXPECT_EQ(shop.playOrBuyButtonText->text, "开始");
  EXPECT_EQ(SaveLoad::GetCurrentWeapon(), std::nullopt) << "buying does not choose the weapon";
  // The cash text is read after another frame, while the information and button texts are already
  // right when PlayOrBuy returns.
  Frames(1);
  EXPECT_EQ(shop.cashText->text, "现金: 0¥");
  // Loading replaces the record in memory with what is on disk, so a purchase that was never
  // written disappears.
  SaveLoad::LoadPlayerPreferences();
  EXPECT_EQ(SaveLoad::GetBoughtWeapon(shop.weapons[0]->tag()), nullptr) << "the purchase is in memory only";
}

TEST_F(WeaponShopTest, AmmunitionAtItsPriceAndAtTheLimits) {
  BoughtWeaponPreview& shop = OpenShop();
  const std::string tag = shop.weapons[0]->tag();
  SaveLoad::AddNewBoughtWeapon(WeaponInf(tag));
  struct Case {
    int32_t cash;
    int32_t spare;
    int32_t magazine;
    bool bought;
    int32_t spareAfter;
    const char* shown;
  };
  // A purchase costs 50 and adds 30 spare rounds: 60 becomes 90, and with 15 loaded the label
  // shows 105. In the third case 30 more would pass INT32_MAX, so the spare count stops at
  // 2147483647. The label's sum, 2147483662, no longer fits 32 bits and has to be computed in a
  // wider type.
  const Case cases[] = {
      {49, 60, 15, false, 60, "子弹: 75"},
      {50, 60, 15, true, 90, "子弹: 105"},
      {INT32_MAX, INT32_MAX - 10, 15, true, INT32_MAX, "子弹: 2147483662"},  // the count stops at the limit
      {-5, 60, 15, false, 60, "子弹: 75"},                                    // a negative balance buys nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cash);
    // This is the stored record itself, not a copy, so the assignments below set up the case
    // directly.
    auto record = SaveLoad::GetBoughtWeapon(tag);
    record->BulletsCount = c.spare;
    record->BulletsInMagazine = c.magazine;
    SaveLoad::SetPlayerCash(c.cash);
    // Removed so that a file found after the call can only come from this purchase.
    std::filesystem::remove(SaveLoad::FilePath());
    shop.BuyBullets();
    EXPECT_EQ(SaveLoad::GetBoughtWeapon(tag)->BulletsCount, c.spareAfter);
    EXPECT_EQ(SaveLoad::PlayerCash(), c.bought ? c.cash - 50 : c.cash);
    EXPECT_EQ(std::filesystem::exists(SaveLoad::FilePath()), c.bought) << "a purchase is saved at once";
    if (c.bought) {
      EXPECT_EQ(Info(shop), c.shown);
    }
  }
}

TEST_F(WeaponShopTest, AnOwnedWeaponLeadsToTheTrialOfferAndStartsTheLevelWithIt) {
  BoughtWeaponPreview& shop = OpenShop();
  shop.ShowNextWeapon();  // Val
  const std::string tag = shop.weapons[1]->tag();
  SaveLoad::AddNewBoughtWeapon(WeaponInf(tag, 100, 20));
  // The weapon was added to the save without going through the shop, so the shop has to refresh
  // its view before the button is pressed.
  shop.UpdateWeapon();
  shop.PlayOrBuy();
  EXPECT_TRUE(log_->Contains("开始游戏"));
  EXPECT_TRUE(Shown("Canvas/Shop/TrialOffer"));
  EXPECT_EQ(rt().activeSceneName(), "Menu") << "the offer leads on, not the button";

  shop.LoadGamePlayScene();  // the offer's decline control
  EXPECT_EQ(SaveLoad::GetCurrentWeapon(), tag);
  EXPECT_TRUE(Shown("Canvas/Loading"));
  // The percentages climb with the bar; the frame that reaches the ready mark lets the play scene
  // replace the menu.
  std::vector<std::string> shown;
  // These references turn false when the menu scene is destroyed, so the loop can test them after
  // each frame without going through the shop.
  engine::Ref<engine::Text> text = shop.progressText;
  engine::Ref<engine::Slider> bar = shop.progressBar;
  // Starts below the slider's first value so that the first comparison passes.
  float lastBar = -1;
  for (int i = 0; i < 120 && rt().activeSceneName() == "Menu"; ++i) {
    Frames(1);
    // Only changed texts are kept, so the check below can demand a strict rise. The loop ends when
    // the scene changes, or after 120 frames if it never does.
    if (text && (shown.empty() || shown.back() != text->text)) shown.push_back(text->text);
    if (bar) {
      EXPECT_GE(bar->value(), lastBar);
      lastBar = bar->value();
    }
  }
  // With fewer than two texts the comparison of neighbours would pass without checking anything.
  ASSERT_GE(shown.size(), 2u);
  EXPECT_GT(lastBar, 0);
  for (std::size_t i = 1; i < shown.size(); ++i) EXPECT_LT(std::stoi(shown[i - 1]), std::stoi(shown[i]));
  Run(0.5);
  ASSERT_EQ(rt().activeSceneName(), "Play");
  PlayerBehaviour* player = PlayerBehaviour::_Instance.get();
  ASSERT_NE(player, nullptr);
  ASSERT_NE(player->GetCurrentWeaponBehaviour(), nullptr);
  EXPECT_EQ(player->GetCurrentWeaponBehaviour()->object().tag(), tag);
  // The 100 and 20 differ from a new record's 60 and 15, which shows that the ammunition came from
  // the saved record.
  EXPECT_EQ(player->GetCurrentWeaponBehaviour()->bulletsAmount, 100);
  EXPECT_EQ(player->GetCurrentWeaponBehaviour()->bulletsInMag, 20);
}

TEST_F(WeaponShopTest, AHostTrialOfAnOwnedWeaponAddsASecondRecordAndTheEarlierStaysInUse) {
  BoughtWeaponPreview& shop = OpenShop();
  // The first three weapons are owned, so whichever of them the trial picks already has a record.
  // The trial's own record makes four.
  for (int i = 0; i < 3; ++i) SaveLoad::AddNewBoughtWeapon(WeaponInf(shop.weapons[i]->tag(), 10, 5));
  engine::Prefs().SetInt(PreferenceKeys::Try, 2);
  shop.LoadGamePlayScene();
  // The default of -1 keeps a missing key from passing as 1.
  EXPECT_EQ(engine::Prefs().GetInt(PreferenceKeys::Try, -1), 1);
  // Read after the call, since the trial may have changed the index.
  const std::string tag = shop.weapons[shop.currentWeaponIndex]->tag();
  EXPECT_LT(shop.currentWeaponIndex, 3);
  EXPECT_EQ(SaveLoad::Record().boughtWeapons.Count(), 4);
  EXPECT_EQ(SaveLoad::GetCurrentWeapon(), tag);
  EXPECT_EQ(SaveLoad::GetBoughtWeapon(tag)->BulletsCount, 10) << "the earlier record is the one found";
  EXPECT_TRUE(log_->Contains("currentWeaponIndex" + std::to_string(shop.currentWeaponIndex)));
}

TEST_F(WeaponShopTest, StartingWithAWeaponNotOwnedDoesNothing) {
  BoughtWeaponPreview& shop = OpenShop();
  shop.LoadGamePlayScene();
  EXPECT_FALSE(Shown("Canvas/Loading"));
  // Gives a delayed scene load time to show itself before the scene is checked.
  Run(1);
  EXPECT_EQ(rt().activeSceneName(), "Menu");
  EXPECT_EQ(SaveLoad::GetCurrentWeapon(), std::nullopt);
}

}  // namespace
}  // namespace Korvath
