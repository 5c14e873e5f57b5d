// Every reward offer of the game driven from a committed timeline (tests/game/bridge/timelines),
// tapped as a player taps it, with the scripted host answering each rewarded video as watched to
// the end or as closed early. The cash is watched frame by frame: each answer grants its amount
// exactly once, and a video closed early grants nothing (the daily reward's smaller amount aside,
// which is that video's own answer).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/platform/host.h"
#include "engine/platform/prefs.h"
#include "engine/playback/input_timeline.h"
#include "engine/ui/ui_system.h"
#include "game/menu/preference_keys.h"
#include "game/menu/save_load.h"
#include "game/menu/save_stream.h"
#include "game/player/player_behaviour.h"
#include "game/player/player_weapon.h"
#include "tests/game/menu/menu_test_support.h"

namespace Korvath {
namespace {

namespace Keys = PreferenceKeys;

/// Each case runs once per host outcome, each run from a fresh data folder.
class RewardTimelinesTest : public korvath_test::MenuTest, public ::testing::WithParamInterface<std::string> {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    // Every video answered 1 s after the call, watched to the end or closed early.
    host_->AnswerVideosBy(engine::ParseHostScript("video * " + GetParam() + " 1", GetParam()), [] { return "UIData"; });
  }
  bool Watched() const { return GetParam() == "watched"; }
  void Play(const std::string& timeline) {
    engine::InputSystem::Get().SetBackend(std::make_unique<engine::ScriptedInputBackend>(
        engine::LoadInputTimeline(std::filesystem::path(KORVATH_SOURCE_DIR) / "tests/game/bridge/timelines" / timeline),
        false));
  }
  /// Runs frames for `seconds`, noting every change of the saved cash.
  void RunWatchingCash(double seconds) {
    const int frames = static_cast<int>(seconds * 60 + 0.5);
    for (int i = 0; i < frames; ++i) {
      Frames(1);
      const int32_t now = SaveLoad::PlayerCash();
      if (now != cash_) cashChanges_.push_back(now - cash_);
      cash_ = now;
    }
  }
  std::vector<std::string> Videos() const {
    std::vector<std::string> ids;
    for (const auto& c : host_->calls()) {
      if (c.method == "ShowViseo") ids.push_back(c.arg);
    }
    return ids;
  }
  int Calls(const std::string& method) const {
    return static_cast<int>(std::count_if(host_->calls().begin(), host_->calls().end(),
                                          [&](const auto& c) { return c.method == method; }));
  }
  bool Shown(const std::string& path) {
    engine::SceneObject* o = engine::UiSystem::FindByPath(path);
    return o && o->activeInHierarchy();
  }
  PlayerWeapon* Gun() {
    PlayerBehaviour* p = PlayerBehaviour::_Instance.get();
    return p ? p->GetCurrentWeaponBehaviour() : nullptr;
  }

  int32_t cash_ = 0;
  std::vector<int> cashChanges_;
};

TEST_P(RewardTimelinesTest, MenuOffersGrantOncePerWatchedVideoAndNothingForOneClosedEarly) {
  ASSERT_TRUE(rt().LoadScene("Menu"));
  Play("menu_rewards.txt");
  RunWatchingCash(18);

  // The first start's 400, then each grant, then the first gun bought.
  const std::vector<int> changes = Watched() ? std::vector<int>{400, 400, 200, 200, -300} : std::vector<int>{400, 200, -300};
  EXPECT_EQ(cashChanges_, changes);
  EXPECT_EQ(Videos(), (std::vector<std::string>{"1", "2", "3", "4"})) << "each offer asked once";
  EXPECT_EQ(prefs().GetInt(Keys::LoadReward), 2) << "today's reward is taken either way";
  const PlayerPreferences saved = DecodePlayerPreferences(engine::ReadFile(SaveLoad::FilePath()));
  EXPECT_EQ(SaveLoad::PlayerCash(), Watched() ? 900 : 300);
  // Every grant is saved at once; a purchase waits for the next save (the trial's start makes one).
  EXPECT_EQ(saved.cash, Watched() ? 900 : 600);
  if (Watched()) {
    // The trial's answer: a gun of the shop's first three owned and carried into the level.
    EXPECT_EQ(rt().activeSceneName(), "Play");
    EXPECT_EQ(prefs().GetInt(Keys::Try), 1);
    ASSERT_TRUE(SaveLoad::GetCurrentWeapon().has_value());
    EXPECT_TRUE(saved.boughtWeapons.Count() >= 1);
    ASSERT_NE(Gun(), nullptr);
    EXPECT_EQ(Gun()->object().tag(), *SaveLoad::GetCurrentWeapon());
  } else {
    EXPECT_EQ(rt().activeSceneName(), "Menu");
    EXPECT_TRUE(Shown("Canvas/Shop/TrialOffer")) << "the offer waits for a watched video or a decline";
    EXPECT_EQ(SaveLoad::GetCurrentWeapon(), std::nullopt) << "no trial gun";
    EXPECT_EQ(saved.boughtWeapons.Count(), 0);
  }
  EXPECT_EQ(log_->ErrorCount(), 0u);
}

TEST_P(RewardTimelinesTest, PlaySceneButtonsRefillOncePerWatchedVideoAndNothingForOneClosedEarly) {
  ASSERT_TRUE(rt().LoadScene("Play"));  // a run without a level: its soldiers are far off
  Frames(2);
  PlayerBehaviour* player = PlayerBehaviour::_Instance.get();
  ASSERT_NE(player, nullptr);
  ASSERT_NE(Gun(), nullptr);
  player->HP = 40;
  prefs().SetInt(Keys::Grenade, 0);
  Gun()->bulletsInMag = 0;
  Gun()->bulletsAmount = 0;
  cash_ = SaveLoad::PlayerCash();
  Play("play_offers.txt");
  RunWatchingCash(7);

  EXPECT_EQ(Videos(), (std::vector<std::string>{"7", "5", "6"}));
  EXPECT_FLOAT_EQ(player->HP, Watched() ? 100 : 40);
  EXPECT_EQ(prefs().GetInt(Keys::Grenade), Watched() ? 3 : 0);
  EXPECT_EQ(Gun()->bulletsAmount, Watched() ? 20 : 0) << "20 spare bullets per watched video, once";
  EXPECT_EQ(Shown("Canvas/HUD/RewardButtons/LeftBull"), !Watched()) << "shown while the gun is empty";
  EXPECT_EQ(Shown("Canvas/HUD/RewardButtons/LeftGrenade"), !Watched()) << "shown while no grenade is left";
  EXPECT_TRUE(cashChanges_.empty()) << "these offers pay no cash";
  EXPECT_EQ(log_->ErrorCount(), 0u);
}

TEST_P(RewardTimelinesTest, VictoryPaysOncePerAnswerAndNextKeepsTheRunsCash) {
  ASSERT_TRUE(rt().LoadScene("Play"));
  bridge()->TheCurrentlevel = 1;
  Frames(2);
  PlayerBehaviour* player = PlayerBehaviour::_Instance.get();
  ASSERT_NE(player, nullptr);
  ASSERT_NE(Gun(), nullptr);
  player->AddCash();
  player->AddCash();  // two kills in the run: 10
  Gun()->bulletsInMag = 0;
  Gun()->bulletsAmount = 0;
  cash_ = SaveLoad::PlayerCash();
  const int32_t start = cash_;
  Play("play_victory.txt");
  RunWatchingCash(2.5);
  EXPECT_EQ(Gun()->bulletsAmount, Watched() ? 20 : 0) << "the empty gun's video";

  engine::Transform& enemies = Find("Enemies")->transform();
  while (enemies.childCount() > 0) rt().DestroyNow(&enemies.GetChild(0)->object());
  RunWatchingCash(5);
  EXPECT_TRUE(Shown(Watched() ? "Canvas/WinPanel/Reward600" : "Canvas/WinPanel/Reward300"));
  EXPECT_FALSE(Shown("Canvas/WinPanel/Offer"));
  EXPECT_EQ(Calls("TableScreenAdA8"), 1) << "the notice asks for its advertisement when it shows";
  RunWatchingCash(3);

  EXPECT_EQ(Videos(), (std::vector<std::string>{"6", "8"}));
  // The victory's reward (the video's 600, else the decline's 300), then Next saving the run's 10.
  const std::vector<int> changes = Watched() ? std::vector<int>{600, 10} : std::vector<int>{300, 10};
  EXPECT_EQ(cashChanges_, changes);
  ASSERT_EQ(rt().activeSceneName(), "Menu");
  const int32_t expected = start + changes[0] + changes[1];
  EXPECT_EQ(SaveLoad::PlayerCash(), expected);
  EXPECT_EQ(DecodePlayerPreferences(engine::ReadFile(SaveLoad::FilePath())).cash, expected);
  EXPECT_EQ(prefs().GetInt(Keys::UnlockLeve), 2);
  Run(0.6);
  EXPECT_TRUE(Shown("Canvas/Locations")) << "Next opens the level list";
  EXPECT_EQ(log_->ErrorCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(HostAnswers, RewardTimelinesTest, ::testing::Values("watched", "skipped"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace Korvath
