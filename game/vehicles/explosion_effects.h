#pragma once
// An explosion, shared by grenades and cars: the push of its blast, a copy of an effect template
// that lives as long as one cycle of its particle effect, and a copy of a sound template that plays
// at once and lives a fixed time.
#include <functional>
#include <string>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/scene_data.h"

namespace engine {
class SceneObject;
}

namespace Korvath {

/// Every collider within `radius` metres of `position`, triggers included: its rigid body (if any)
/// is pushed with `force`, then `reached` is called with its object.
void Blast(engine::Vec3 position, float radius, float force, const std::function<void(engine::SceneObject&)>& reached);

/// Copies `effect` at the pose and destroys the copy after its ParticleSystem's main duration.
/// A template without a ParticleSystem cannot say how long it lasts: its copy is removed at the
/// end of the frame. An unset or particle-less template is an error of `owner`'s `field`.
void SpawnTimedEffect(const engine::Template& effect, engine::Vec3 position, engine::Quat rotation,
                      const engine::Component& owner, const std::string& field);

/// Copies `sound` at the pose, plays its AudioSource and destroys the copy after `seconds`.
/// An unset template, or one without an AudioSource, is an error of `owner`'s `field`.
void SpawnTimedSound(const engine::Template& sound, engine::Vec3 position, engine::Quat rotation, float seconds,
                     const engine::Component& owner, const std::string& field);

}  // namespace Korvath
