#pragma once
// Footsteps that match the ground. FootstepSounds sits on a walking character; each footstep of
// its walk and run animation states calls PlayFootstepSound by name. It casts a short ray down,
// finds the ground's texture (a mesh renderer's main texture, or the terrain layer that weighs
// most at the hit point) and plays one of that surface's clips with a slightly random pitch.
//
// The ground's renderer may sit on the collider's object or below it (scenes put the visible mesh
// on a child of the collider). The walk states' events also run while the locomotion blend rests
// on its idle pose, so a character that has not moved since its last step makes no sound.
//
// Scene data: {"type": "FootstepSounds", "layers": ["Ground", "Obstacle"], "audioSource": "#feet",
//              "textureTypes": [{"name": "Concrete", "textures": ["concrete"], "footstepSounds": ["Footstep_Concrete"]}]}
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/core/runtime.h"
#include "engine/physics/physics.h"

namespace engine {
class AudioSource;
class MeshRenderer;
class Terrain;
}  // namespace engine

namespace Korvath {

/// A surface: the ground textures that count as it and its footstep clips.
struct TextureType {
  std::string name;
  std::vector<std::string> textures;
  std::vector<engine::AudioClipRef> footstepSounds;
  static void Describe(engine::RecordBuilder<TextureType>& b);
};

/// The splat map of the active terrain at a world point.
class TerrainSurface {
 public:
  /// The weight of each layer at the point, in layer order (empty without an active terrain).
  static std::vector<float> GetTextureMix(engine::Vec3 worldPos);
  /// The index of the heaviest layer (ties keep the lower index; all weights 0 give 0).
  static int GetMainTexture(engine::Vec3 worldPos);
};

class FootstepSounds : public engine::Component {
  KORVATH_COMPONENT(FootstepSounds)
 public:
  engine::LayerMask layers = engine::LayerMask::All();
  std::vector<TextureType> textureTypes;
  /// The character's own sound source; the scene may name it, else the first one on the object.
  engine::Ref<engine::AudioSource> audioSource;
  /// Metres the character must have moved since its last step for the next one to sound.
  float minStride = 0.15f;
  /// For characters whose animations carry no footstep events: a step every strideLength metres
  /// walked (0: only the animation events step).
  float strideLength = 0;

  void Start() override;
  void Update() override;
  void PlayFootstepSound();
  void PlayMeshSound(const engine::MeshRenderer& renderer);
  void PlayTerrainSound(const engine::Terrain& terrain, engine::Vec3 hitPoint);
  static void PlaySound(engine::AudioSource& source, const engine::AudioClipRef& clip, bool randomizePitch,
                        float randomPitchMin, float randomPitchMax);

 private:
  void PlayMatching(const std::string& texture, float pitchMax);
  engine::Vec3 lastStep_{};
  bool stepped_ = false;
  engine::Vec3 lastPosition_{};
  float walked_ = 0;
  bool placed_ = false;
};

}  // namespace Korvath
