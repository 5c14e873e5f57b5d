/*
 * Turns the level number held by UIData into scene content. Start picks that level's template,
 * instantiates it, destroys the free-play object and places the player from a fixed table. Awake
 * publishes the instance through which other components reach this one, and OnDestroy withdraws
 * it. Without UIData, or with level 0, the scene stays as it is.
 */
#include "game/flow/game_managers.h"

#include <string>

#include "game/bridge/ui_data.h"

namespace Korvath {

engine::Ref<GameManagers> GameManagers::_Instance;

KORVATH_REGISTER(GameManagers) {
  t.Field("Leve1", &GameManagers::Leve1)
      .Field("Lvev2", &GameManagers::Lvev2)
      .Field("Leve3", &GameManagers::Leve3)
      .Field("Leve4", &GameManagers::Leve4)
      .Field("Leve5", &GameManagers::Leve5)
      .Field("WinGame", &GameManagers::WinGame)
      .Field("Player", &GameManagers::Player)
      .Field("FreePlay", &GameManagers::FreePlay);
}

namespace {
struct Start2D {
  float x, z;
};
// Entry i belongs to level i + 1: level 3 reads entry 2 and starts at x 10, z 140.
constexpr Start2D kStarts[GameManagers::kLevelCount] = {{65, 85}, {-15, 100}, {10, 140}, {20, 160}, {17, 130}};
}  // namespace

bool GameManagers::StartPosition(int level, float& x, float& z) {
  if (level < 1 || level > kLevelCount) return false;
  x = kStarts[level - 1].x;
  z = kStarts[level - 1].z;
  return true;
}

const engine::Template* GameManagers::LevelTemplate(int level) const {
  switch (level) {
    case 1: return &Leve1;
    case 2: return &Lvev2;
    case 3: return &Leve3;
    case 4: return &Leve4;
    case 5: return &Leve5;
    default: return nullptr;
  }
}

void GameManagers::Awake() { _Instance = this; }

void GameManagers::OnDestroy() {
  // Clears only its own registration, so an instance that has since taken over stays published.
  if (_Instance.get() == this) _Instance = nullptr;
}

void GameManagers::Start() {
  const UIData* bridge = UIData::_Instance.get();
  const int level = bridge ? bridge->TheCurrentlevel : 0;
  const engine::Template* content = LevelTemplate(level);
  if (!content) {
    // Level 0 is the normal run without a chosen level and returns silently; a value such as 7 is
    // reported. Both keep FreePlay.
    if (level != 0) ReportError("TheCurrentlevel " + std::to_string(level) + " is not one of 1 to 5; no level content is created");
    return;
  }
  if (content->valid()) {
    engine::RT().Instantiate(*content);
  } else {
    ReportError("the template of level " + std::to_string(level) + " is not set; the level has no content");
  }
  if (FreePlay) engine::Destroy(FreePlay.get());
  float x = 0, z = 0;
  // The result needs no check: a non-null template already proves the level is 1 to 5.
  StartPosition(level, x, z);
  if (engine::SceneObject* player = Player.get()) {
    const engine::Vec3 p = player->transform().position();
    player->transform().SetPosition({x, p.y, z});
  } else {
    ReportError("Player is not set; the player stays where it is");
  }
}

}  // namespace Korvath
