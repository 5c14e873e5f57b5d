// Report fields of the menu and the shop: the scenes loaded in order, the weapons bought and the
// cash spent in the shop. They follow the save record in memory from frame to frame while a menu
// is loaded: a weapon more together with less cash is a purchase; less cash alone is ammunition.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "apps/korvath/run_report.h"
#include "engine/camera/camera.h"
#include "engine/core/runtime.h"
#include "game/menu/menu_preview.h"
#include "game/menu/save_load.h"

namespace korvath_app {
namespace {

struct ShopTally {
  std::vector<std::string> scenes;
  engine::Ref<engine::SceneObject> sceneMark;  // an object of the loaded scene: null once it is gone
  std::string sceneName;
  int weaponsBought = 0;
  long long cashSpent = 0;
  bool inMenu = false;
  int32_t lastCash = 0;
  int32_t lastWeapons = 0;

  void Start() { *this = ShopTally(); }

  void Frame() {
    auto& rt = engine::Runtime::Get();
    engine::Camera* camera = engine::Camera::main();
    engine::SceneObject* mark = camera ? &camera->object() : nullptr;
    const bool newScene = rt.activeSceneName() != sceneName || (mark && sceneMark.get() != mark) || (!mark && sceneMark);
    const int32_t cash = Korvath::SaveLoad::PlayerCash();
    const int32_t weapons = Korvath::SaveLoad::Record().boughtWeapons.Count();
    if (newScene) {
      sceneName = rt.activeSceneName();
      sceneMark = mark;
      if (!sceneName.empty()) scenes.push_back(sceneName);
      inMenu = rt.FindObjectOfType<Korvath::MenuPreview>(true) != nullptr;
    } else if (inMenu && cash < lastCash) {
      cashSpent += static_cast<long long>(lastCash) - cash;
      if (weapons > lastWeapons) weaponsBought += weapons - lastWeapons;
    }
    lastCash = cash;
    lastWeapons = weapons;
  }
};

ShopTally& Tally() {
  static ShopTally tally;
  return tally;
}

const ReportFieldRegistrar kScenesLoaded{{"scenesLoaded", [] { return nlohmann::json(Tally().scenes); },
                                          [] { Tally().Frame(); }, [] { Tally().Start(); }}};
const ReportFieldRegistrar kWeaponsBought{{"weaponsBought", [] { return nlohmann::json(Tally().weaponsBought); }}};
const ReportFieldRegistrar kCashSpent{{"cashSpent", [] { return nlohmann::json(Tally().cashSpent); }}};

}  // namespace
}  // namespace korvath_app
