#include "game/enemies/radar.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/services.h"
#include "engine/platform/log.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect_transform.h"
#include "game/flow/game_manager.h"
#include "game/flow/tags.h"

namespace Korvath {

KORVATH_REGISTER(Radar) {
  t.Field("playerPos", &Radar::playerPos)
      .Field("mapScale", &Radar::mapScale)
      .Op("GameResumed", &Radar::GameResumed)
      .Op("GameStopped", &Radar::GameStopped)
      .Op("GameEnded", &Radar::GameEnded);
}

namespace {

// The list is shared by every scene of the process; a reset of the services empties it.
const engine::ServiceReset kResetRadarList([] { Radar::radObjects.clear(); });

/// Scene-object equality as the engine sees it: a destroyed object equals null and any other
/// destroyed object.
bool SameObject(const engine::Ref<engine::SceneObject>& owner, engine::SceneObject* o) {
  engine::SceneObject* live = (o && o->alive()) ? o : nullptr;
  return owner.get() == live;
}

}  // namespace

// ---- registration ---------------------------------------------------------------------------------

void Radar::RegisterRadarObject(engine::SceneObject* o, const engine::Template& i) {
  RadarObject entry;
  entry.SetOwner(o);
  if (!i) {
    engine::log::Error("Radar: " + (o ? o->Path() : std::string("(no object)")) +
                       ": no dot template; it is registered without a dot.");
  } else if (engine::SceneObject* dot = engine::RT().Instantiate(i)) {
    engine::Image* image = dot->GetComponent<engine::Image>();
    if (image) {
      entry.SetIcon(image);
    } else {
      engine::log::Error("Radar: the dot template \"" + i.name() + "\" has no Image on its root; " +
                         (o ? o->Path() : std::string("(no object)")) + " is registered without a dot.");
      engine::Destroy(dot);
    }
  }
  radObjects.push_back(entry);
}

void Radar::RemoveRadarObject(engine::SceneObject* o) {
  std::vector<RadarObject> kept;
  kept.reserve(radObjects.size());
  for (const RadarObject& entry : radObjects) {
    if (SameObject(entry.owner(), o)) {
      if (engine::Image* icon = entry.icon().get()) engine::Destroy(&icon->object());
    } else {
      kept.push_back(entry);
    }
  }
  // The same list object, refilled: holders of a reference to it see the change.
  radObjects.clear();
  radObjects.insert(radObjects.end(), kept.begin(), kept.end());
}

// ---- the panel ------------------------------------------------------------------------------------

void Radar::Start() {
  engine::SceneObject* gm = engine::FindWithTag(Tags::GameManager);
  GameManager* manager = gm ? gm->GetComponent<GameManager>() : nullptr;
  if (!manager) {
    // Without a game manager the radar still draws; it only cannot hide for pause and game over.
    engine::log::Error("Radar: no GameManager found in the game.");
  } else {
    manager->AddGameNotifier(this);
  }
  if (engine::RectTransform* rect = GetComponent<engine::RectTransform>()) {
    height = rect->rect().height * 0.5f;
  } else {
    ReportError("no RectTransform on the radar panel; every dot sits at its centre.");
  }
}

engine::Vec3 Radar::DotOffset(engine::Vec3 objectPos, engine::Vec3 playerPos, float playerYaw, float mapScale,
                              float height) {
  const engine::Vec3 d = objectPos - playerPos;
  const float dist = engine::Distance(objectPos, playerPos);
  // Farther than 1.6 x height metres: held at that radius.
  const float r = std::min(dist * mapScale, mapScale * 1.6f * height);
  // Straight ahead gives -270 degrees, drawn above the centre; the map turns with the player.
  const float theta = (std::atan2(d.x, d.z) * engine::kRad2Deg - 270.0f - playerYaw) * engine::kDeg2Rad;
  return {-r * std::cos(theta), r * std::sin(theta), 0.0f};
}

void Radar::Update() {
  engine::Transform* player = playerPos.get();
  if (!player) {
    ReportErrorOnce("noPlayer", "playerPos is not set; no dots are drawn.");
    return;
  }
  const engine::Vec3 centre = player->position();
  const float yaw = player->eulerAngles().y;
  const engine::Vec3 origin = transform().position();
  // Offsets are in canvas units; the dots are placed in screen units, which the canvas scales
  // with the window. Dots also stay on the panel: a scene's mapScale may reach past its edge.
  engine::RectTransform* rect = GetComponent<engine::RectTransform>();
  engine::Canvas* canvas = rect ? rect->canvas() : nullptr;
  const float scale = canvas ? canvas->ScaleFactor() : 1.0f;
  for (const RadarObject& entry : radObjects) {
    engine::SceneObject* owner = entry.owner().get();
    engine::Image* icon = entry.icon().get();
    // An owner destroyed without unregistering (no RadarableObject) has nothing to show.
    if (!owner || !icon) continue;
    engine::Transform& dot = icon->transform();
    dot.SetParent(&transform(), true);
    engine::Vec3 offset = DotOffset(owner->transform().position(), centre, yaw, mapScale, height);
    const float r = offset.Length();
    if (height > 0 && r > height) offset = offset * (height / r);
    dot.SetPosition(origin + offset * scale);
  }
}

void Radar::GameResumed() { object().SetActive(true); }
void Radar::GameStopped() { object().SetActive(false); }
void Radar::GameEnded() { object().SetActive(false); }

}  // namespace Korvath
