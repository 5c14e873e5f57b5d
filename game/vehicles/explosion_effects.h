#pragma once
// The look and sound of an explosion, shared by grenades and cars: a copy of an effect template
// that lives as long as one cycle of its particle effect, and a copy of a sound template that plays
// at once and lives a fixed time.
#include <string>

#include "engine/core/math.h"
#include "engine/core/scene_data.h"

namespace Korvath {

/// Copies `effect` at the pose and destroys the copy after its ParticleSystem's main duration.
/// A template without a ParticleSystem cannot say how long it lasts: its copy is removed at the
/// end of the frame. `who` ("Grenade: Path: field") starts the error line of an unset or
/// particle-less template.
void SpawnTimedEffect(const engine::Template& effect, engine::Vec3 position, engine::Quat rotation,
                      const std::string& who);

/// Copies `sound` at the pose, plays its AudioSource and destroys the copy after `seconds`.
void SpawnTimedSound(const engine::Template& sound, engine::Vec3 position, engine::Quat rotation, float seconds,
                     const std::string& who);

}  // namespace Korvath
