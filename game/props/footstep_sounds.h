#pragma once
// Footsteps that match the ground.
//  - FootstepSounds (on a walking character): PlayFootstepSound, called by animation events, casts
//    a short ray down, takes the ground's texture (a mesh's main texture, or the terrain layer that
//    dominates the splat cell) and plays one of that surface's clips at a slightly random pitch.
//  - TerrainSurface: the layer weights and the heaviest layer of the active terrain at a point.
//  - FootStepControls (on a floor-zone trigger of the zombie scenario): tells PlayerControl which
//    floor type the player stands on, every physics step the player stays inside.
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/core/runtime.h"

namespace engine {
class AudioSource;
class Renderer;
class Terrain;
}  // namespace engine

namespace Korvath {

struct TextureType {
  std::string name;
  std::vector<std::string> textures;
  std::vector<engine::AudioClipRef> footstepSounds;
  static void Describe(engine::RecordBuilder<TextureType>& b);
};

class FootstepSounds : public engine::Component {
  KORVATH_COMPONENT(FootstepSounds)
 public:
  /// Ray length from one metre above the origin, metres.
  static constexpr float kRayLength = 1.3f;

  engine::LayerMask layers = engine::LayerMask::All();
  std::vector<TextureType> textureTypes;
  engine::Ref<engine::AudioSource> audioSource;

  void Start() override;
  void PlayFootstepSound();
  void PlayMeshSound(engine::Renderer& renderer);
  void PlayTerrainSound(engine::Terrain& terrain, engine::Vec3 hitPoint);
  static void PlaySound(engine::AudioSource* source, const engine::AudioClipRef& clip, bool randomizePitch,
                        float randomPitchMin, float randomPitchMax);

 private:
  void PlayMatches(const std::string& texture, float pitchMax);
};

class TerrainSurface {
 public:
  static std::vector<float> GetTextureMix(engine::Vec3 worldPos);
  static int GetMainTexture(engine::Vec3 worldPos);
};

class FootStepControls : public engine::Component {
  KORVATH_COMPONENT(FootStepControls)
 public:
  int FloorZoneType = 0;
  engine::Ref<engine::SceneObject> MainCam;

  void Start() override;
  void OnTriggerEnter(engine::Collider& other) override;
  void OnTriggerStay(engine::Collider& other) override;

 private:
  void Tell(engine::Collider& other);
};

}  // namespace Korvath
