#include "game/props/footstep_sounds.h"

#include "engine/audio/audio_source.h"
#include "engine/fx/renderer.h"
#include "engine/fx/terrain.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/platform/random.h"
#include "game/zombie/player_control.h"

namespace Korvath {

void TextureType::Describe(engine::RecordBuilder<TextureType>& b) {
  b.Field("name", &TextureType::name).Field("textures", &TextureType::textures).Field("footstepSounds", &TextureType::footstepSounds);
}

KORVATH_REGISTER(FootstepSounds) {
  t.Field("layers", &FootstepSounds::layers)
      .Field("textureTypes", &FootstepSounds::textureTypes)
      .Op("PlayFootstepSound", &FootstepSounds::PlayFootstepSound);
}

KORVATH_REGISTER(FootStepControls) { t.Field("FloorZoneType", &FootStepControls::FloorZoneType); }

void FootstepSounds::Start() {
  audioSource = object().GetComponent<engine::AudioSource>();
  if (!audioSource) ReportErrorOnce("audioSource", "no AudioSource on the character; footsteps are silent");
}

void FootstepSounds::PlayFootstepSound() {
  const engine::Vec3 origin = transform().position() + transform().up();
  auto hit = engine::Physics::Raycast(origin, engine::Vec3{0, -1, 0}, kRayLength, layers);
  if (!hit || !hit->object) return;
  if (auto* renderer = hit->object->GetComponent<engine::Renderer>()) {
    PlayMeshSound(*renderer);
  } else if (auto* terrain = hit->object->GetComponent<engine::Terrain>()) {
    PlayTerrainSound(*terrain, hit->point);
  }
}

void FootstepSounds::PlayMatches(const std::string& texture, float pitchMax) {
  for (const TextureType& type : textureTypes) {
    if (type.footstepSounds.empty()) return;
    for (const std::string& t : type.textures) {
      if (t != texture) continue;
      const auto& clip = type.footstepSounds[engine::random::Range(0, static_cast<int>(type.footstepSounds.size()))];
      PlaySound(audioSource.get(), clip, true, 1, pitchMax);
    }
  }
}

void FootstepSounds::PlayMeshSound(engine::Renderer& renderer) {
  if (textureTypes.empty()) return;
  const engine::MaterialRef m = renderer.sharedMaterial();
  PlayMatches(m ? m->mainTexture() : std::string(), 1.05f);
}

void FootstepSounds::PlayTerrainSound(engine::Terrain& terrain, engine::Vec3 hitPoint) {
  if (textureTypes.empty()) return;
  const int main = TerrainSurface::GetMainTexture(hitPoint);
  const auto& layersOfTerrain = terrain.terrainData.terrainLayers;
  if (main < 0 || main >= static_cast<int>(layersOfTerrain.size())) {
    ReportErrorOnce("terrain", "terrain " + terrain.object().Path() + " has no texture layers; footsteps on it are silent");
    return;
  }
  PlayMatches(layersOfTerrain[main].diffuseTexture, 1.2f);
}

void FootstepSounds::PlaySound(engine::AudioSource* source, const engine::AudioClipRef& clip, bool randomizePitch,
                               float randomPitchMin, float randomPitchMax) {
  if (!source || !clip) return;
  source->clip = clip;
  if (randomizePitch) source->pitch = engine::random::Range(randomPitchMin, randomPitchMax);
  source->Play();
}

std::vector<float> TerrainSurface::GetTextureMix(engine::Vec3 worldPos) {
  engine::Terrain* terrain = engine::Terrain::activeTerrain();
  if (!terrain) return {};
  return terrain->WeightsAt(worldPos);
}

int TerrainSurface::GetMainTexture(engine::Vec3 worldPos) {
  const std::vector<float> mix = GetTextureMix(worldPos);
  int best = 0;
  float bestWeight = 0;
  for (int i = 0; i < static_cast<int>(mix.size()); ++i) {
    if (mix[i] > bestWeight) {
      best = i;
      bestWeight = mix[i];
    }
  }
  return best;
}

void FootStepControls::Start() {
  MainCam = engine::FindByName(PlayerControl::kObjectName);
  if (!MainCam) ReportErrorOnce("MainCam", "no object named \"Main Camera\"; the floor zone tells nobody");
}

void FootStepControls::Tell(engine::Collider& other) {
  if (other.object().tag() != "Player") return;
  if (auto* control = MainCam ? MainCam->GetComponent<PlayerControl>() : nullptr) control->FloorZoneType = FloorZoneType;
}

void FootStepControls::OnTriggerEnter(engine::Collider& other) { Tell(other); }
void FootStepControls::OnTriggerStay(engine::Collider& other) { Tell(other); }

}  // namespace Korvath
