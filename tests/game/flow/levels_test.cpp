// The levels: the set-up of the chosen level, the victory check and the unlocking, the level
// list, the pictures, the start-up cover, and the reward panels of the menu and the play scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "engine/input/input.h"
#include "engine/platform/culture.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"
#include "game/bridge/game_player.h"
#include "game/bridge/load_reward.h"
#include "game/bridge/win_reward.h"
#include "game/enemies/dynamic_enemy_generator.h"
#include "game/enemies/enemy_behaviour.h"
#include "game/enemies/static_enemy_generator.h"
#include "game/flow/enemies_num.h"
#include "game/flow/game_managers.h"
#include "game/menu/preference_keys.h"
#include "game/menu/save_stream.h"
#include "game/player/player_behaviour.h"
#include "tests/game/menu/menu_test_support.h"

namespace Korvath {
namespace {

namespace Keys = PreferenceKeys;

class LevelsTest : public korvath_test::MenuTest {
 protected:
  int HostCalls(const std::string& method, const std::string& arg = "") {
    return static_cast<int>(std::count_if(host_->calls().begin(), host_->calls().end(), [&](const auto& c) {
      return c.method == method && (arg.empty() || c.arg == arg);
    }));
  }
  bool Shown(const std::string& path) {
    engine::SceneObject* o = engine::UiSystem::FindByPath(path);
    return o && o->activeInHierarchy();
  }
  /// A finger's tap on the object's centre, down in one frame and up in the next: the way a
  /// button is pressed in a frame, where a scene load it asks for waits for the frame's end.
  void Tap(const std::string& path) {
    engine::Vec2 point;
    std::string problem;
    ASSERT_TRUE(engine::UiSystem::ClickPoint(path, point, problem)) << problem;
    engine::InputSystem::Get().TouchDown(10, point);
    Frames(1);
    engine::InputSystem::Get().TouchUp(10, point);
    Frames(1);
  }
  void Press(const std::string& path) {
    engine::SceneObject* o = engine::UiSystem::FindByPath(path);
    ASSERT_NE(o, nullptr) << path;
    o->GetComponent<engine::Button>()->Press();
    Frames(1);
  }
};

// The victory check on its own: a bridge, the level set-up with its panel, an empty enemy parent.
constexpr const char* kVictory = R"({"objects": [
  {"name": "UIData", "components": [{"type": "UIData"}]},
  {"name": "Levels", "components": [{"type": "GameManagers", "WinGame": "#win"}]},
  {"name": "Win", "id": "win", "active": false},
  {"name": "Enemies", "components": [{"type": "EnemiesNum"}], "children": [{"name": "Soldier"}]}
]})";

TEST_F(LevelsTest, VictoryUnlocksTheNextLevelOnlyWhenTheHighestWasWon) {
  struct Case {
    int level, unlocked, stored;
  };
  for (const Case& c : {Case{2, 2, 3}, Case{1, 3, 3}, Case{5, 5, 6}, Case{0, 1, 1}}) {
    SCOPED_TRACE(c.level);
    rt().Reset();
    prefs().SetInt(Keys::UnlockLeve, c.unlocked);
    Load(kVictory);
    Frames(2);
    bridge()->TheCurrentlevel = c.level;
    const engine::Ref<engine::SceneObject> win = Get<GameManagers>("Levels")->WinGame;
    ASSERT_TRUE(win);
    EXPECT_FALSE(win->activeSelf()) << "an enemy is left";
    rt().DestroyNow(Find("Soldier"));
    Frames(1);
    EXPECT_TRUE(win->activeSelf());
    EXPECT_EQ(prefs().GetInt(Keys::UnlockLeve), c.stored);
    EXPECT_FALSE(Get<EnemiesNum>("Enemies")->isbool);
    // Declared once: a new child and its removal change nothing.
    rt().CreateObject("Late", &Find("Enemies")->transform());
    Frames(1);
    rt().DestroyNow(Find("Late"));
    Frames(2);
    EXPECT_EQ(prefs().GetInt(Keys::UnlockLeve), c.stored);
  }
  EXPECT_EQ(log_->Count("胜利"), 4u);
  EXPECT_EQ(HostCalls("TableScreenAd"), 4);
}

// The victory check beside both generators: a location around x 0..20 and waves around the player.
constexpr const char* kVictoryWithGenerators = R"({
  "templates": {"Dummy": {"name": "Dummy", "tag": "Enemy"}},
  "objects": [
  {"name": "UIData", "components": [{"type": "UIData"}]},
  {"name": "Manager", "tag": "GameManager"},
  {"name": "Player", "tag": "Player", "position": [-50, 0, 0]},
  {"name": "Levels", "components": [{"type": "GameManagers", "WinGame": "#win"}]},
  {"name": "Win", "id": "win", "active": false},
  {"name": "Enemies", "components": [{"type": "EnemiesNum"}], "children": [{"name": "Soldier"}]},
  {"name": "Locations", "components": [{"type": "StaticEnemyGenerator", "enemies": ["@Dummy"]}], "children": [
    {"name": "Post", "tag": "Location", "position": [10, 0, 0], "scale": [20, 1, 10], "children": [
      {"name": "S1", "tag": "Enemy"}, {"name": "S2", "tag": "Enemy", "position": [0.2, 0, 0]}]}]},
  {"name": "Waves", "components": [{"type": "DynamicEnemyGenerator", "enemiesPrefabs": ["@Dummy"],
    "minTimeGeneration": 1, "maxTimeGeneration": 1, "maxNpcCount": 3}]}
]})";

TEST_F(LevelsTest, VictoryComesOnceWhileTheGeneratorsAreStillCreatingEnemies) {
  prefs().SetInt(Keys::UnlockLeve, 1);
  Load(kVictoryWithGenerators);
  Frames(2);
  bridge()->TheCurrentlevel = 1;
  // In one frame: the last placed soldier goes, the player steps into a location, a wave is made.
  rt().DestroyNow(Find("Soldier"));
  Find("Player")->transform().SetPosition({10, 0, 0});
  Get<DynamicEnemyGenerator>("Waves")->GenerateEnemies();
  Frames(1);
  EXPECT_TRUE(Find("Win") && Get<GameManagers>("Levels")->WinGame->activeSelf());
  EXPECT_EQ(prefs().GetInt(Keys::UnlockLeve), 2);
  int created = 0;
  for (engine::SceneObject* o : rt().objects()) {
    if (!o->alive() || o->name() != "Dummy") continue;
    ++created;
    EXPECT_EQ(o->transform().parent(), nullptr) << "created enemies are roots, never the level's own";
  }
  EXPECT_GE(created, 3) << "the location's two and at least one of the wave";

  // The generators go on behind the panel; their enemies coming and going declare nothing again.
  for (engine::SceneObject* o : rt().objects()) {
    if (o->alive() && o->name() == "Dummy") engine::Destroy(o);
  }
  Run(4);
  rt().CreateObject("Late", &Find("Enemies")->transform());
  Frames(1);
  rt().DestroyNow(Find("Late"));
  Run(1);
  EXPECT_EQ(log_->Count("胜利"), 1u);
  EXPECT_EQ(prefs().GetInt(Keys::UnlockLeve), 2);
  EXPECT_EQ(HostCalls("TableScreenAd"), 1);
  EXPECT_EQ(log_->ErrorCount(), 0u);
}

constexpr const char* kList = R"({"objects": [
  {"name": "UIData", "components": [{"type": "UIData"}]},
  {"name": "Canvas", "components": [{"type": "Canvas"}, {"type": "RectTransform"}], "children": [
    {"name": "Content", "components": [{"type": "RectTransform", "id": "content", "anchoredPosition": [418, -1.2]}], "children": [
      {"name": "L2", "id": "l2", "components": [{"type": "RectTransform"}, {"type": "Image"}, {"type": "Button", "enabled": false}], "children": [{"name": "Lock", "components": [{"type": "RectTransform"}]}]},
      {"name": "L3", "id": "l3", "components": [{"type": "RectTransform"}, {"type": "Image"}, {"type": "Button", "enabled": false}], "children": [{"name": "Lock", "components": [{"type": "RectTransform"}]}]},
      {"name": "L4", "id": "l4", "components": [{"type": "RectTransform"}, {"type": "Image"}, {"type": "Button", "enabled": false}], "children": [{"name": "Lock", "components": [{"type": "RectTransform"}]}]},
      {"name": "L5", "id": "l5", "components": [{"type": "RectTransform"}, {"type": "Image"}, {"type": "Button", "enabled": false}], "children": [{"name": "Lock", "components": [{"type": "RectTransform"}]}]}
    ]},
    {"name": "List", "components": [{"type": "Leve", "Leve2": "#l2", "Leve3": "#l3", "Leve4": "#l4", "Leve5": "#l5", "Bgtransform": "#content"}]}
  ]}
]})";

TEST_F(LevelsTest, TheLevelListUnlocksUpToTheStoredCount) {
  struct Case {
    int unlocked;
    int open;  // levels 2..open take a tap
    float x;
  };
  for (const Case& c : {Case{1, 1, 418}, Case{2, 2, 418}, Case{3, 3, 42}, Case{4, 4, -318}, Case{6, 5, -694}, Case{-7, 1, 418}}) {
    SCOPED_TRACE(c.unlocked);
    rt().Reset();
    prefs().SetInt(Keys::UnlockLeve, c.unlocked);
    prefs().SetInt(Keys::First1, 5);
    Load(kList);
    Frames(3);  // the bridge reads the store; the list's second pass runs 0.01 s after activation
    engine::SceneObject* list = Find("List");
    list->SetActive(false);
    list->SetActive(true);
    Frames(2);
    for (int level = 2; level <= 5; ++level) {
      engine::SceneObject* b = Find("L" + std::to_string(level));
      EXPECT_EQ(b->GetComponent<engine::Button>()->enabled(), level <= c.open) << level;
      EXPECT_EQ(b->transform().GetChild(0)->object().activeSelf(), level > c.open) << level;
    }
    EXPECT_FLOAT_EQ(Get<engine::RectTransform>("Content")->anchoredPosition.x, c.x);
  }
}

TEST_F(LevelsTest, TheStartCoverTellsTheHostAfterTwoSecondsAndHidesAfterThree) {
  Load(R"({"objects": [{"name": "UIData", "components": [{"type": "UIData"}]},
    {"name": "Cover", "id": "cover"}, {"name": "Start", "components": [{"type": "LoadingBG", "BG": "#cover"}]}]})");
  const engine::Ref<engine::SceneObject> cover = Find("Cover");
  Run(1.95);
  EXPECT_EQ(HostCalls("JavaStar"), 0);
  Run(0.1);
  EXPECT_EQ(HostCalls("JavaStar"), 1);
  EXPECT_TRUE(cover->activeSelf());
  Run(1.0);
  EXPECT_FALSE(cover->activeSelf());
}

TEST_F(LevelsTest, LevelTwoPlacesThePlayerShowsItsPictureAndTheVictoryPanelPays) {
  ASSERT_TRUE(rt().LoadScene("Play"));
  bridge()->TheCurrentlevel = 2;
  engine::SceneObject* player = Find("Player");
  const float height = player->transform().position().y;
  Frames(2);
  const engine::Vec3 at = player->transform().position();
  EXPECT_NEAR(at.x, -15, 0.05);
  EXPECT_NEAR(at.z, 100, 0.05);
  EXPECT_NEAR(at.y, height, 0.05);
  engine::SceneObject* content = Find("Level2");
  ASSERT_NE(content, nullptr);
  EXPECT_EQ(Find("Level1"), nullptr);
  // The level holds its own soldiers only: the free-play patrol is gone.
  EXPECT_EQ(Find("FreePlay"), nullptr);
  const engine::Transform& levelRoot = *Find("Enemies")->transform().parent();
  EXPECT_EQ(levelRoot.object().name(), "Level2");
  for (EnemyBehaviour* soldier : rt().FindObjectsOfType<EnemyBehaviour>()) {
    EXPECT_TRUE(soldier->transform().IsChildOf(levelRoot)) << soldier->object().Path();
  }
  EXPECT_EQ(rt().FindObjectsOfType<EnemyBehaviour>().size(), static_cast<std::size_t>(Find("Enemies")->transform().childCount()));
  EXPECT_TRUE(Shown("Canvas/HUD/LevelPicture/Level2"));
  EXPECT_FALSE(Shown("Canvas/HUD/LevelPicture/Level1"));
  EXPECT_EQ(engine::UiSystem::FindByPath("Canvas/HUD/GrenadeCount")->GetComponent<engine::Text>()->text, "1");

  // Out of grenades: both grenade buttons; the host's grenades hide them on the next frame.
  prefs().SetInt(Keys::Grenade, 0);
  Frames(1);
  EXPECT_TRUE(Shown("Canvas/HUD/RewardButtons/LeftGrenade"));
  EXPECT_TRUE(Shown("Canvas/HUD/RewardButtons/RightGrenade"));
  Press("Canvas/HUD/RewardButtons/LeftGrenade");
  EXPECT_EQ(HostCalls("ShowViseo", "5"), 1);
  bridge()->CallGrenade();
  Frames(1);
  EXPECT_FALSE(Shown("Canvas/HUD/RewardButtons/LeftGrenade"));
  EXPECT_EQ(engine::UiSystem::FindByPath("Canvas/HUD/GrenadeCount")->GetComponent<engine::Text>()->text, "3");
  Press("Canvas/HUD/RewardButtons/HealthVideo");
  EXPECT_EQ(HostCalls("ShowViseo", "7"), 1);

  // The level's soldiers gone: the victory panel, its decline control one second later.
  engine::Transform& enemies = Find("Enemies")->transform();
  while (enemies.childCount() > 0) rt().DestroyNow(&enemies.GetChild(0)->object());
  Frames(2);
  ASSERT_TRUE(Shown("Canvas/WinPanel/Offer"));
  EXPECT_FALSE(Shown("Canvas/WinPanel/Offer/Decline"));
  Run(1.1);
  EXPECT_TRUE(Shown("Canvas/WinPanel/Offer/Decline"));
  const int32_t cash = SaveLoad::PlayerCash();
  Press("Canvas/WinPanel/Offer/Video");
  EXPECT_EQ(HostCalls("ShowViseo", "8"), 1);
  bridge()->CallWin600();
  EXPECT_EQ(SaveLoad::PlayerCash(), cash + 600);
  EXPECT_TRUE(Shown("Canvas/WinPanel/Reward600"));
  EXPECT_FALSE(Shown("Canvas/WinPanel/Offer"));
  bridge()->CallWin300();  // a second answer grants again, once
  EXPECT_EQ(SaveLoad::PlayerCash(), cash + 900);
  EXPECT_EQ(log_->ErrorCount(), 0u);
}

TEST_F(LevelsTest, EachLevelIsHarderThanTheOneBefore) {
  // Each level at its peak: its placed soldiers, every location's (visited without a frame in open
  // ground) and one wave of the largest size; every soldier as tough and as quick as the level's own.
  struct Peak {
    std::size_t soldiers = 0;
    float health = 0, reaction = 0, reach = 0;
  };
  std::vector<Peak> peaks;
  for (int level = 1; level <= GameManagers::kLevelCount; ++level) {
    SCOPED_TRACE(level);
    rt().Reset();
    ASSERT_TRUE(rt().LoadScene("Play"));
    bridge()->TheCurrentlevel = level;
    Frames(2);
    engine::Transform& player = Find("Player")->transform();
    const float height = player.position().y;
    for (StaticEnemyGenerator* g : rt().FindObjectsOfType<StaticEnemyGenerator>()) {
      EXPECT_FALSE(g->locationList.empty());
      for (const Location& l : g->locationList) {
        const engine::Vec2 c = (l.minCoordinates() + l.maxCoordinates()) * 0.5f;
        player.SetPosition({c.x, height, c.y});
        Frames(1);
      }
    }
    for (DynamicEnemyGenerator* g : rt().FindObjectsOfType<DynamicEnemyGenerator>()) {
      g->maxNpcCount = std::max(g->maxNpcCount, 1);
      for (int tries = 0; tries < 20 && static_cast<int>(g->enemiesList.size()) < g->maxNpcCount; ++tries) g->GenerateEnemies();
    }
    Frames(1);
    Peak peak;
    std::vector<EnemyBehaviour*> soldiers = rt().FindObjectsOfType<EnemyBehaviour>();
    peak.soldiers = soldiers.size();
    ASSERT_FALSE(soldiers.empty());
    peak.health = soldiers[0]->HP;
    peak.reaction = soldiers[0]->weaponSettings.timeBeforeShot;
    peak.reach = soldiers[0]->shootRadius;
    for (EnemyBehaviour* s : soldiers) {
      EXPECT_EQ(s->HP, peak.health) << s->object().Path();
      EXPECT_EQ(s->weaponSettings.timeBeforeShot, peak.reaction) << s->object().Path();
      EXPECT_EQ(s->shootRadius, peak.reach) << s->object().Path();
    }
    if (!peaks.empty()) {
      EXPECT_GT(peak.soldiers, peaks.back().soldiers) << "more soldiers";
      EXPECT_GT(peak.health, peaks.back().health) << "tougher";
      EXPECT_LT(peak.reaction, peaks.back().reaction) << "quicker to fire";
      EXPECT_GE(peak.reach, peaks.back().reach) << "firing from as far or farther";
    }
    EXPECT_EQ(rt().FindObjectsOfType<DynamicEnemyGenerator>().empty(), level < 3) << "waves from level 3 on";
    peaks.push_back(peak);
    EXPECT_EQ(log_->ErrorCount(), 0u);
  }
}

TEST_F(LevelsTest, NextAfterTheVictoryKeepsTheRunsCashOnceAndOpensTheLevelList) {
  ASSERT_TRUE(rt().LoadScene("Play"));
  bridge()->TheCurrentlevel = 1;
  Frames(2);
  PlayerBehaviour* player = PlayerBehaviour::_Instance.get();
  ASSERT_NE(player, nullptr);
  const int32_t cash = SaveLoad::PlayerCash();
  player->AddCash();
  player->AddCash();  // two kills in the run: 10
  engine::Transform& enemies = Find("Enemies")->transform();
  while (enemies.childCount() > 0) rt().DestroyNow(&enemies.GetChild(0)->object());
  Frames(2);
  Run(1.1);
  Press("Canvas/WinPanel/Offer/Decline");
  EXPECT_EQ(SaveLoad::PlayerCash(), cash + 300);
  Tap("Canvas/WinPanel/Reward300/Ok");  // Next
  Frames(1);
  ASSERT_EQ(rt().activeSceneName(), "Menu");
  EXPECT_EQ(SaveLoad::PlayerCash(), cash + 310) << "the victory's 300 and the run's kills, each once";
  EXPECT_EQ(DecodePlayerPreferences(engine::ReadFile(SaveLoad::FilePath())).cash, cash + 310);
  Run(0.6);  // the menu turns to the level list half a second after it opens
  EXPECT_TRUE(Shown("Canvas/Locations")) << "Next opens the menu on the level list";
  EXPECT_EQ(log_->ErrorCount(), 0u);
}

TEST_F(LevelsTest, WithoutAChosenLevelThePlaySceneKeepsItsFreePlayPatrol) {
  ASSERT_TRUE(rt().LoadScene("Play"));
  Frames(2);
  engine::SceneObject* patrol = Find("FreePlay");
  ASSERT_NE(patrol, nullptr);
  EXPECT_EQ(Find("Level1"), nullptr);
  EXPECT_FALSE(rt().FindObjectsOfType<EnemyBehaviour>().empty());
  for (EnemyBehaviour* soldier : rt().FindObjectsOfType<EnemyBehaviour>()) {
    EXPECT_TRUE(soldier->transform().IsChildOf(patrol->transform())) << soldier->object().Path();
  }
  EXPECT_EQ(log_->ErrorCount(), 0u);
}

TEST_F(LevelsTest, TheDailyRewardAcrossMidnightComesBackWithTheNextMenuLoadOnly) {
  using std::chrono::day;
  using std::chrono::month;
  using std::chrono::year;
  for (const char* culture : {"en-US", "de-DE"}) {
    SCOPED_TRACE(culture);
    Restart();
    auto host = std::make_unique<engine::ScriptedHost>();
    host->quitEndsRun = false;
    host_ = host.get();
    engine::HostActivity::Install(std::move(host));
    ASSERT_TRUE(engine::SetCurrentCulture(culture));
    prefs().DeleteAll();
    engine::SetTodayForTests(std::chrono::year_month_day{year{2026}, month{12}, day{31}});
    LoadMenu();
    const int32_t cash = SaveLoad::PlayerCash();
    Press("Canvas/Home/DailyReward");
    Run(4.6);
    Press("Canvas/DailyReward/Claim");  // late on the last day of the year
    EXPECT_EQ(SaveLoad::PlayerCash(), cash + 200);

    // Midnight passes with the menu open: the day's reward stays taken until the menu loads again.
    engine::SetTodayForTests(std::chrono::year_month_day{year{2027}, month{1}, day{1}});
    Run(1);
    Press("Canvas/Home/DailyReward");
    EXPECT_FALSE(Shown("Canvas/DailyReward"));
    ASSERT_TRUE(rt().LoadScene("Menu"));  // back from a level, say: a new day is noticed
    Frames(1);
    EXPECT_EQ(prefs().GetInt(Keys::LoadReward), 1);
    Press("Canvas/Home/DailyReward");
    ASSERT_TRUE(Shown("Canvas/DailyReward"));
    Run(4.6);
    Press("Canvas/DailyReward/Claim");
    EXPECT_EQ(SaveLoad::PlayerCash(), cash + 400) << "the new day's reward, once";
    ASSERT_TRUE(rt().LoadScene("Menu"));  // a later load the same day offers nothing
    Frames(1);
    EXPECT_EQ(prefs().GetInt(Keys::LoadReward), 2);
    const std::string days = prefs().GetString(Keys::AllDay);
    EXPECT_EQ(std::count(days.begin(), days.end(), '/'), 2) << days;
    EXPECT_EQ(log_->ErrorCount(), 0u);
  }
}

TEST_F(LevelsTest, TheDailyRewardIsTakenOncePerDayAndPaysOncePerAnswer) {
  LoadMenu();
  const int32_t cash = SaveLoad::PlayerCash();
  Press("Canvas/Home/DailyReward");
  ASSERT_TRUE(Shown("Canvas/DailyReward"));
  EXPECT_FALSE(Shown("Canvas/DailyReward/Claim"));
  Run(4.4);
  EXPECT_FALSE(Shown("Canvas/DailyReward/Claim")) << "the plain claim waits 4.5 s";
  Run(0.2);
  ASSERT_TRUE(Shown("Canvas/DailyReward/Claim"));
  Press("Canvas/DailyReward/Claim");
  EXPECT_EQ(SaveLoad::PlayerCash(), cash + 200);
  EXPECT_FALSE(Shown("Canvas/DailyReward"));
  EXPECT_TRUE(Shown("Canvas/Daily200"));
  EXPECT_EQ(prefs().GetInt(Keys::LoadReward), 2);

  Press("Canvas/Home/DailyReward");  // the same day again: it hides at once
  EXPECT_FALSE(Shown("Canvas/DailyReward"));

  // A late answer of the video still pays, once per answer.
  bridge()->CallLoadAwardSucceed();
  EXPECT_EQ(SaveLoad::PlayerCash(), cash + 600);
  EXPECT_TRUE(Shown("Canvas/Daily400"));
  bridge()->CallLoadAwardLoser();
  EXPECT_EQ(SaveLoad::PlayerCash(), cash + 800);

  // The next day the panel is offered again; its video is asked for and the day counts as taken.
  engine::SetTodayForTests(std::chrono::year_month_day{std::chrono::year{2026}, std::chrono::month{12}, std::chrono::day{25}});
  rt().Reset();
  LoadMenu();
  EXPECT_EQ(prefs().GetInt(Keys::LoadReward), 1);
  Press("Canvas/Home/DailyReward");
  ASSERT_TRUE(Shown("Canvas/DailyReward"));
  Press("Canvas/DailyReward/Video");
  EXPECT_EQ(prefs().GetInt(Keys::LoadReward), 2);
  EXPECT_TRUE(Shown("Canvas/DailyReward")) << "the panel waits for the answer";
  EXPECT_EQ(log_->ErrorCount(), 0u);
}

}  // namespace
}  // namespace Korvath
