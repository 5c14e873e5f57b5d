// Report fields of the levels: the levels won in order, the unlocked count at the end, and the
// cash rewards granted (the amount of each rise of the saved cash while a reward panel is loaded,
// the first frame of each scene aside, when the first-run grant is made).
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "apps/korvath/run_report.h"
#include "engine/core/runtime.h"
#include "engine/platform/prefs.h"
#include "game/bridge/buy_weapon_preview_video.h"
#include "game/bridge/load_reward.h"
#include "game/bridge/ui_data.h"
#include "game/bridge/video_ui_manager.h"
#include "game/bridge/win_reward.h"
#include "game/flow/enemies_num.h"
#include "game/menu/preference_keys.h"
#include "game/menu/save_load.h"

namespace korvath_app {
namespace {

struct LevelTally {
  std::vector<int> levelsWon;
  std::vector<int> rewards;
  std::vector<engine::Ref<Korvath::EnemiesNum>> counted;  // victories already taken in
  std::string sceneName;
  const engine::SceneObject* sceneMark = nullptr;
  int32_t lastCash = 0;

  void Start() { *this = LevelTally(); }

  void Frame() {
    auto& rt = engine::Runtime::Get();
    const int32_t cash = Korvath::SaveLoad::PlayerCash();
    const engine::SceneObject* mark = rt.objects().empty() ? nullptr : rt.objects().front();
    const bool newScene = rt.activeSceneName() != sceneName || mark != sceneMark;
    sceneName = rt.activeSceneName();
    sceneMark = mark;
    const bool rewardPanels = Korvath::WinReward::_Instance || Korvath::VideoUIManager::_Instance ||
                              Korvath::BuyWeaponPreviewVideo::_Instance || Korvath::LoadReward::_Inastance;
    if (!newScene && rewardPanels && cash > lastCash) rewards.push_back(cash - lastCash);
    lastCash = cash;
    for (Korvath::EnemiesNum* check : rt.FindObjectsOfType<Korvath::EnemiesNum>(true)) {
      if (check->isbool) continue;
      bool seen = false;
      for (const auto& c : counted) seen = seen || c.get() == check;
      if (seen) continue;
      counted.emplace_back(check);
      const Korvath::UIData* bridge = Korvath::UIData::_Instance.get();
      levelsWon.push_back(bridge ? bridge->TheCurrentlevel : 0);
    }
  }
};

LevelTally& Tally() {
  static LevelTally tally;
  return tally;
}

const ReportFieldRegistrar kLevelsWon{{"levelsWon", [] { return nlohmann::json(Tally().levelsWon); },
                                       [] { Tally().Frame(); }, [] { Tally().Start(); }}};
const ReportFieldRegistrar kUnlocked{{"unlocked", [] {
                                        return nlohmann::json(engine::Prefs().GetInt(Korvath::PreferenceKeys::UnlockLeve,
                                                                                     Korvath::PreferenceKeys::UnlockLeveWhenAbsent));
                                      }}};
const ReportFieldRegistrar kRewardsGranted{{"rewardsGranted", [] { return nlohmann::json(Tally().rewards); }}};

}  // namespace
}  // namespace korvath_app
