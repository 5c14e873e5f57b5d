/*
 * Start does all the work in one pass: it draws the sound index, leaves the fire if asked,
 * schedules the object's removal and plays the sound last. The returns for a missing sound or
 * source come after the fire and the removal, so those happen either way.
 */
#include "game/props/leak_fire_after_explosion.h"

#include "engine/audio/audio_source.h"
#include "engine/platform/random.h"

namespace Korvath {

KORVATH_REGISTER(LeakFireAfterExplosion) {
  t.Field("FirePref", &LeakFireAfterExplosion::FirePref)
      .Field("ExploSounds", &LeakFireAfterExplosion::ExploSounds)
      .Field("idSound", &LeakFireAfterExplosion::idSound)
      .Field("SpawnLeakFire", &LeakFireAfterExplosion::SpawnLeakFire);
}

void LeakFireAfterExplosion::Start() {
  // Drawn before the list is checked; with an empty list Start returns before idSound is used as
  // an index.
  idSound = engine::random::Range(0, static_cast<int>(ExploSounds.size()));
  if (SpawnLeakFire) {
    if (FirePref) {
      engine::Instantiate(FirePref, transform().position(), transform().rotation());
    } else {
      ReportError("FirePref: no template set; no fire is left.");
    }
  }
  // The object goes whatever happens to the sound, so a faulty explosion does not linger.
  engine::Destroy(&object(), kLifetime);

  if (ExploSounds.empty()) {
    ReportError("ExploSounds: the list is empty; the explosion is silent.");
    return;
  }
  auto* source = GetComponent<engine::AudioSource>();
  if (!source) {
    ReportError("the object has no AudioSource; the explosion is silent.");
    return;
  }
  source->PlayOneShot(ExploSounds[static_cast<std::size_t>(idSound)], 1);
}

}  // namespace Korvath
