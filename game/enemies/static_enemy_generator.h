#pragma once
// Enemies that exist only while the player is inside their location. The generator's direct
// children tagged "Location" are the locations (unit boxes scaled to the area); their children
// are the spawn points, each creating the templates whose tag equals its own. Entering a location
// creates its enemies; standing in no location destroys those of the last location entered.
#include <string>
#include <vector>

#include "engine/core/runtime.h"
#include "game/enemies/location.h"

namespace Korvath {

class StaticEnemyGenerator : public engine::Component {
  KORVATH_COMPONENT(StaticEnemyGenerator)
 public:
  /// The enemy templates.
  std::vector<engine::Template> enemies;
  /// The tag of each template, filled on the first frame.
  std::vector<std::string> enemiesTags;
  std::vector<Location> locationList;
  engine::Ref<engine::SceneObject> player;
  /// Index into locationList of the last location the player was found in; -1 for none.
  int currentLocation = -1;

  void Start() override;
  void Update() override;

 private:
  static void Create(Location& location);
  static void DestroyEnemies(Location& location);
};

}  // namespace Korvath
