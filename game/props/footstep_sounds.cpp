/*
 * Steps arrive in two ways: an outside call to PlayFootstepSound by name, or Update counting
 * walked distance when strideLength is positive. Both go through the same minStride gate and
 * downward ray. The object hit then leads to PlayMeshSound or PlayTerrainSound, which reduce it to
 * a texture name for PlayMatching to look up in textureTypes. Start settles audioSource
 * beforehand, because PlayMatching does nothing without one.
 */
#include "game/props/footstep_sounds.h"

#include "engine/audio/audio_source.h"
#include "engine/fx/renderer.h"
#include "engine/fx/terrain.h"
#include "engine/platform/random.h"

namespace Korvath {

void TextureType::Describe(engine::RecordBuilder<TextureType>& b) {
  b.Field("name", &TextureType::name).Field("textures", &TextureType::textures).Field("footstepSounds", &TextureType::footstepSounds);
}

KORVATH_REGISTER(FootstepSounds) {
  t.Field("layers", &FootstepSounds::layers)
      .Field("textureTypes", &FootstepSounds::textureTypes)
      .Field("audioSource", &FootstepSounds::audioSource)
      .Field("minStride", &FootstepSounds::minStride)
      .Field("strideLength", &FootstepSounds::strideLength)
      .Op("PlayFootstepSound", &FootstepSounds::PlayFootstepSound);
}

std::vector<float> TerrainSurface::GetTextureMix(engine::Vec3 worldPos) {
  engine::Terrain* terrain = engine::Terrain::activeTerrain();
  return terrain ? terrain->WeightsAt(worldPos) : std::vector<float>{};
}

// A layer wins only with a weight strictly above the best so far, so {0.2, 0.4, 0.4} gives 1. An
// empty mix also gives 0, so a caller must check the index against its own layer list.
int TerrainSurface::GetMainTexture(engine::Vec3 worldPos) {
  int best = 0;
  float weight = 0;
  const std::vector<float> mix = GetTextureMix(worldPos);
  for (std::size_t i = 0; i < mix.size(); ++i) {
    if (mix[i] > weight) {
      weight = mix[i];
      best = static_cast<int>(i);
    }
  }
  return best;
}

void FootstepSounds::Start() {
  if (!audioSource) {
    if (engine::AudioSource* own = GetComponent<engine::AudioSource>()) audioSource = engine::Ref<engine::AudioSource>(own);
  }
  if (!audioSource) ReportErrorOnce("audioSource", "no AudioSource on the character; footsteps are silent.");
}

void FootstepSounds::Update() {
  if (strideLength <= 0) return;
  const engine::Vec3 p = transform().position();
  if (placed_) {
    // Level distance only: climbing and falling are not steps.
    walked_ += engine::Vec3{p.x - lastPosition_.x, 0, p.z - lastPosition_.z}.Length();
  }
  // The first frame only records the position; otherwise the way from the default lastPosition_ to
  // the spawn point would count as walking.
  placed_ = true;
  lastPosition_ = p;
  if (walked_ >= strideLength) {
    // Any excess is dropped, not carried over: with a stride of 2, reaching 2.3 restarts at 0. One
    // frame therefore gives at most one step.
    walked_ = 0;
    PlayFootstepSound();
  }
}

void FootstepSounds::PlayFootstepSound() {
  const engine::Vec3 position = transform().position();
  // stepped_ lets the first step through, since lastStep_ holds no real position until then.
  if (stepped_ && engine::Distance(position, lastStep_) < minStride) return;
  const engine::Vec3 origin = position + transform().up();
  auto hit = engine::Physics::Raycast(origin, engine::Vec3::Down(), 1.3f, layers);
  if (!hit) return;
  // Recorded only after a hit, so a step in the air leaves the stride unused; ground without a
  // matching clip still uses it up.
  stepped_ = true;
  lastStep_ = position;
  engine::SceneObject* ground = hit->object.get();
  if (!ground) return;
  const engine::MeshRenderer* renderer = ground->GetComponent<engine::MeshRenderer>();
  if (!renderer) renderer = ground->GetComponentInChildren<engine::MeshRenderer>();
  if (renderer) {
    PlayMeshSound(*renderer);
  } else if (const engine::Terrain* terrain = ground->GetComponent<engine::Terrain>()) {
    PlayTerrainSound(*terrain, hit->point);
  }
}

void FootstepSounds::PlayMatching(const std::string& texture, float pitchMax) {
  engine::AudioSource* source = audioSource.get();
  if (!source || textureTypes.empty()) return;
  for (const TextureType& type : textureTypes) {
    // A surface without clips ends the search: later surfaces are not looked at.
    if (type.footstepSounds.empty()) return;
    for (const std::string& t : type.textures) {
      if (t != texture) continue;
      // Range leaves out its upper bound and the clip list is not empty here, so pick is a valid
      // index.
      const int pick = engine::random::Range(0, static_cast<int>(type.footstepSounds.size()));
      PlaySound(*source, type.footstepSounds[static_cast<std::size_t>(pick)], true, 1, pitchMax);
    }
  }
}

void FootstepSounds::PlayMeshSound(const engine::MeshRenderer& renderer) {
  const engine::Material* material = renderer.sharedMaterial().get();
  PlayMatching(material ? material->mainTexture() : std::string(), 1.05f);
}

void FootstepSounds::PlayTerrainSound(const engine::Terrain& terrain, engine::Vec3 hitPoint) {
  const auto& layersOfTerrain = terrain.terrainData.terrainLayers;
  if (layersOfTerrain.empty()) {
    ReportErrorOnce("terrain " + terrain.object().Path(),
                    "the terrain " + terrain.object().Path() + " has no texture layers; steps on it are silent.");
    return;
  }
  const int main = TerrainSurface::GetMainTexture(hitPoint);
  // The index comes from the active terrain's weights, so it is checked against this terrain's own
  // layer list before use.
  if (main < 0 || main >= static_cast<int>(layersOfTerrain.size())) return;
  PlayMatching(layersOfTerrain[static_cast<std::size_t>(main)].diffuseTexture, 1.2f);
}

void FootstepSounds::PlaySound(engine::AudioSource& source, const engine::AudioClipRef& clip, bool randomizePitch,
                               float randomPitchMin, float randomPitchMax) {
  source.clip = clip;
  if (randomizePitch) source.pitch = engine::random::Range(randomPitchMin, randomPitchMax);
  source.Play();
}

}  // namespace Korvath
