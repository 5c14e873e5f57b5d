#pragma once
// The level set-up of the play scene: on its first frame it creates the chosen level's content
// (one template per level), removes the scene's free-play content and moves the player to the
// level's start, keeping its height. The victory check finds the victory panel through `_Instance`.
#include "engine/core/runtime.h"

namespace Korvath {

class GameManagers : public engine::Component {
  KORVATH_COMPONENT(GameManagers)
 public:
  static constexpr int kLevelCount = 5;

  // The content of levels 1 to 5 (enemies, props).
  engine::Template Leve1, Lvev2, Leve3, Leve4, Leve5;
  /// The victory panel.
  engine::Ref<engine::SceneObject> WinGame;
  engine::Ref<engine::SceneObject> Player;
  /// The play scene's own content for a run without a chosen level (the soldiers on patrol of
  /// `korvath sim --scene Play`); destroyed when a level's content is created, so that a level
  /// holds its own soldiers only. May be unset.
  engine::Ref<engine::SceneObject> FreePlay;

  static engine::Ref<GameManagers> _Instance;

  /// The template of `level` (1..5), null outside that range.
  const engine::Template* LevelTemplate(int level) const;
  /// The player's start (x, z) of `level`; false outside 1..5.
  static bool StartPosition(int level, float& x, float& z);

  void Awake() override;
  void Start() override;
  void OnDestroy() override;
};

}  // namespace Korvath
