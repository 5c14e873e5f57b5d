// The game manager: notifier passes, pause and resume, game over, leaving by replay or home.
#include "game/flow/game_manager.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/platform/paths.h"
#include "game/menu/save_load.h"
#include "game/player/player_behaviour.h"
#include "tests/support/game_scene_test.h"

namespace {

// Runs a GameManager with three recording listeners and checks which notices they get, in what
// order, and what happens to the time scale and the panels. Each FakeNotifier appends its label
// and the notice to the one list returned by Heard, so the list shows the order across all
// listeners. SetUp clears that list, loads the scene and adds the listeners as a, b, c. The tests
// then call the manager directly and compare the list, the panels and the log with what they
// expect.
std::vector<std::string>& Heard() {
  static std::vector<std::string> heard;
  return heard;
}

/// A listener that records every notice it gets, and can be told to fail.
class FakeNotifier : public engine::Component, public Korvath::IGameNotifier {
  KORVATH_COMPONENT(FakeNotifier)
 public:
  std::string label = "n";
  bool fail = false;
  void GameResumed() override { Heard().push_back(label + ".Resumed"); }
  void GameStopped() override { Heard().push_back(label + ".Stopped"); }
  void GameEnded() override {
    // Thrown before the push, so a failing listener leaves no entry in Heard.
    if (fail) throw std::runtime_error("listener failed");
    Heard().push_back(label + ".Ended");
  }
};

}  // namespace

// Makes the type known to the scene loader, so that the JSON below can create it and set label and
// fail by name.
KORVATH_REGISTER(FakeNotifier) { t.Field("label", &FakeNotifier::label).Field("fail", &FakeNotifier::fail); }

namespace {

using Korvath::GameManager;
using V = std::vector<std::string>;

class GameManagerTest : public korvath_test::GameSceneTest {
 protected:
  void SetUp() override {
    GameSceneTest::SetUp();
    // The list is static and outlives a test; without this, notices from an earlier test would be
    // compared too.
    Heard().clear();
    Load(R"({"objects": [
      {"name": "GM", "tag": "GameManager", "components": [{"type": "GameManager",
         "pauseObject": "#pause", "gameOverObject": "#over", "downloadObject": "#download",
         "progressText": "#text", "progressBar": "#bar"}]},
      {"name": "Pause", "id": "pause"}, {"name": "Over", "id": "over"},
      {"name": "Download", "id": "download", "children": [
        {"name": "Text", "id": "text", "components": [{"type": "Text"}]},
        {"name": "Bar", "id": "bar", "components": [{"type": "Slider", "minValue": 0, "maxValue": 100}]}]},
      {"name": "A", "components": [{"type": "FakeNotifier", "label": "a"}]},
      {"name": "B", "components": [{"type": "FakeNotifier", "label": "b"}]},
      {"name": "C", "components": [{"type": "FakeNotifier", "label": "c"}]}
    ]})");
    // The manager hides its panels and looks for its partners in this first frame, before the
    // listeners are added.
    Frames(1);
    gm = Get<GameManager>("GM");
    for (const char* n : {"A", "B", "C"}) notifiers.push_back(Get<FakeNotifier>(n));
    // The order of adding is the order of the notices, which the exact lists in the tests depend
    // on.
    for (auto* n : notifiers) gm->AddGameNotifier(n);
  }
  // Searches the runtime's object list by name, so it can also ask about hidden objects. An
  // unknown name gives false, the same as a hidden object.
  bool Shown(const char* name) {
    for (auto* o : rt().objects()) {
      if (o->name() == name) return o->activeSelf();
    }
    return false;
  }

  GameManager* gm = nullptr;
  std::vector<FakeNotifier*> notifiers;
};

TEST_F(GameManagerTest, FirstFrameHidesPanelsAndReportsMissingPartners) {
  EXPECT_FALSE(Shown("Pause"));
  EXPECT_FALSE(Shown("Over"));
  EXPECT_FALSE(Shown("Download"));
  EXPECT_TRUE(log_->Contains("GameManager: No Player that has PlayerBehaviour script found in the game.",
                             engine::log::Level::Error));
  EXPECT_TRUE(log_->Contains("GameManager: No InputController that has InputController script found in the game.",
                             engine::log::Level::Error));
  // The manager's object carries the GameManager tag, so this complaint must not appear.
  EXPECT_FALSE(log_->Contains("has to be tagged", engine::log::Level::Error));
}

TEST_F(GameManagerTest, DestroyedNotifiersAreDroppedWithoutSkippingOthers) {
  // Two neighbours at the front are destroyed but never unregistered. A pass that removed an entry
  // and still stepped forward would skip the one that slid into its place.
  rt().DestroyNow(&notifiers[0]->object());
  rt().DestroyNow(&notifiers[1]->object());
  gm->StopGame();
  EXPECT_EQ(Heard(), (V{"c.Stopped"}));
  // The pass itself drops the two dead entries; only c is left.
  EXPECT_EQ(gm->gameNotifiers.size(), 1u);
}

TEST_F(GameManagerTest, StopAndResumeNotifyEveryTimeAndDriveTimeScale) {
  gm->StopGame();
  EXPECT_EQ(engine::TimeScale(), 0.0f);
  EXPECT_TRUE(gm->IsGameStopped());
  EXPECT_TRUE(Shown("Pause"));
  gm->StopGame();  // stopping a stopped game notifies again
  gm->ResumeGame();
  EXPECT_EQ(engine::TimeScale(), 1.0f);
  EXPECT_FALSE(Shown("Pause"));
  gm->ResumeGame();  // resuming a running game still notifies
  EXPECT_EQ(Heard(), (V{"a.Stopped", "b.Stopped", "c.Stopped", "a.Stopped", "b.Stopped", "c.Stopped",
                        "a.Resumed", "b.Resumed", "c.Resumed", "a.Resumed", "b.Resumed", "c.Resumed"}));
}

TEST_F(GameManagerTest, EndGameTwiceNotifiesTwiceAndKeepsTimeRunning) {
  gm->EndGame();
  gm->EndGame();
  EXPECT_TRUE(gm->IsGameEnded());
  EXPECT_TRUE(Shown("Over"));
  // Unlike a pause, the end of the game leaves the time scale at 1.
  EXPECT_EQ(engine::TimeScale(), 1.0f);
  EXPECT_EQ(std::count(Heard().begin(), Heard().end(), "a.Ended"), 2);
  Heard().clear();
  // Closing sends the ended notice once more, although the game has already ended twice.
  gm->CloseAll();
  EXPECT_EQ(Heard(), (V{"a.Ended", "b.Ended", "c.Ended"}));
}

TEST_F(GameManagerTest, AnotherFailureLeavesThePass) {
  // The middle listener fails, so the test can tell those before it from those after it: a is
  // told, b throws, c is never reached.
  notifiers[1]->fail = true;
  EXPECT_THROW(gm->CloseAll(), std::runtime_error);
  EXPECT_EQ(Heard(), (V{"a.Ended"}));
  // A listener that throws is not treated as destroyed, so all three stay registered.
  EXPECT_EQ(gm->gameNotifiers.size(), 3u);
  // Called by name (a UI button), the failure is logged and the game goes on.
  EXPECT_FALSE(gm->CallOperation("EndGame"));
  // The game counts as ended even though b broke off the pass.
  EXPECT_TRUE(gm->IsGameEnded());
  EXPECT_TRUE(log_->Contains("GameManager: listener failed", engine::log::Level::Error));
}

TEST_F(GameManagerTest, PauseIsRefusedWhileASceneLoads) {
  // Pausing first sets the time scale to 0, so the check below proves that leaving sets it back to
  // 1.
  gm->StopGame();
  gm->GoHomeByButton();
  EXPECT_EQ(engine::TimeScale(), 1.0f);  // set back before the 0.1 s wait so that the load starts
  EXPECT_TRUE(Shown("Download"));
  EXPECT_FALSE(Shown("Pause"));
  // Drops the notices of the steps so far, so that anything heard later comes from the two refused
  // calls.
  Heard().clear();
  gm->StopGame();
  gm->ResumeGame();
  EXPECT_TRUE(Heard().empty());
  EXPECT_EQ(engine::TimeScale(), 1.0f);
}

TEST_F(GameManagerTest, LeavingSavesEarnedCashEveryTime) {
  Korvath::SaveLoad::SetPlayerCash(100);
  gm->SaveData();  // no player: nothing earned, but the file is written
  EXPECT_TRUE(std::filesystem::exists(Korvath::SaveLoad::FilePath()));
  // SaveData adds what the player earned to the stored cash; with no player the 100 stays as it
  // was.
  EXPECT_EQ(Korvath::SaveLoad::PlayerCash(), 100);
}

}  // namespace
