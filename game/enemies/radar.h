#pragma once
// The radar: a mini-map panel of the play screen's HUD with one dot per registered scene object,
// placed by distance and bearing from the player, the player's facing pointing up.
//
// Registration is one list for the whole program (`Radar::radObjects`), shared by every radar and
// every scene: an object appears on it from the first frame of its RadarableObject until that
// unregisters it (at an enemy's death, and again, harmlessly, when the object is destroyed). The
// panel hides itself while the game is paused or over.
#include <vector>

#include "engine/core/math.h"
#include "engine/core/runtime.h"
#include "engine/core/scene_data.h"
#include "game/flow/notifiers.h"

namespace engine {
class Image;
}  // namespace engine

namespace Korvath {

/// One registered object and its dot. Plain record, no logic.
class RadarObject {
 public:
  /// The dot: a copy of the object's dot template, a UI image.
  engine::Ref<engine::Image> icon() const { return icon_; }
  void SetIcon(engine::Ref<engine::Image> icon) { icon_ = icon; }
  /// The registered scene object.
  engine::Ref<engine::SceneObject> owner() const { return owner_; }
  void SetOwner(engine::Ref<engine::SceneObject> owner) { owner_ = owner; }

 private:
  engine::Ref<engine::Image> icon_;
  engine::Ref<engine::SceneObject> owner_;
};

class Radar : public engine::Component, public IGameNotifier {
  KORVATH_COMPONENT(Radar)
 public:
  // ---- scene data -------------------------------------------------------------------------------
  /// The player's transform: centre and heading of the map.
  engine::Ref<engine::Transform> playerPos;
  /// UI units per metre of distance.
  float mapScale = 2.5f;

  // ---- state ------------------------------------------------------------------------------------
  /// Every registered object, in registration order; one list for all radars and scenes. It only
  /// holds handles: entries of destroyed objects resolve to nothing.
  static inline std::vector<RadarObject> radObjects;
  /// Half the height of the panel's UI rectangle (its radius in UI units), set on the first frame.
  float height = 0;

  // ---- operations -------------------------------------------------------------------------------
  /// Creates a copy of the dot template `i` (outside the UI until the next drawing pass) and
  /// appends {owner o, icon the copy}. No duplicate test: two registrations give two dots.
  static void RegisterRadarObject(engine::SceneObject* o, const engine::Template& i);
  /// Destroys the dot of every entry whose owner is `o` and removes those entries, keeping the
  /// order of the others. A destroyed object counts as equal to null and to any destroyed
  /// object, so passing null clears the entries of objects that are gone.
  static void RemoveRadarObject(engine::SceneObject* o);

  // IGameNotifier: hide, show, hide the panel's object.
  void GameResumed() override;
  void GameStopped() override;
  void GameEnded() override;

  void Start() override;
  /// Draws the dots.
  void Update() override;

  /// Where a dot goes, relative to the radar's world position (UI units, y up): an object at
  /// `objectPos` seen by a player at `playerPos` turned `playerYaw` degrees, on a panel of radius
  /// `height`, at `mapScale` units per metre.
  static engine::Vec3 DotOffset(engine::Vec3 objectPos, engine::Vec3 playerPos, float playerYaw, float mapScale,
                                float height);

 private:
};

}  // namespace Korvath
