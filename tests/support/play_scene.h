#pragma once
// The play scene's data as the tests take it apart: the whole scene, or the scene without its
// soldiers and their patrol routes (for runs that test the player on its own).
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/platform/paths.h"

namespace korvath_test {

inline nlohmann::json PlaySceneData() {
  std::ifstream file(engine::ContentPath("scenes/Play.json"));
  return nlohmann::json::parse(file);
}

/// The play scene without its free-play soldiers and their patrol routes (the group "FreePlay").
inline nlohmann::json PlaySceneWithoutSoldiers() {
  nlohmann::json scene = PlaySceneData();
  nlohmann::json kept = nlohmann::json::array();
  for (const auto& o : scene["objects"]) {
    const std::string name = o.value("name", "");
    if (name == "FreePlay") continue;
    kept.push_back(o);
    if (name == "GameManagers") {
      for (auto& c : kept.back()["components"]) c.erase("FreePlay");
    }
  }
  scene["objects"] = kept;
  return scene;
}

}  // namespace korvath_test
