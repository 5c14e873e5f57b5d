/*
 * Flies a helicopter in straight legs joined by turns on the spot, spins its rotor and switches
 * its sound with the game's state. `Start` records the starting point and heading and registers
 * with the GameManager. `FixedUpdate` then alternates between the two phases through
 * `canGoForward`, with `startPoint` and `rotationY` marking where the current phase began.
 */
#include "game/vehicles/helicopter.h"

#include <cmath>

#include "engine/audio/audio_source.h"
#include "engine/platform/log.h"
#include "game/flow/game_manager.h"
#include "game/flow/tags.h"

namespace Korvath {

KORVATH_REGISTER(Helicopter) {
  t.Field("rotor", &Helicopter::rotor)
      .Field("heliDistance", &Helicopter::heliDistance)
      .Field("rotorSpeed", &Helicopter::rotorSpeed)
      .Field("heliSpeed", &Helicopter::heliSpeed)
      .Field("heliSound", &Helicopter::heliSound)
      .Op("GameResumed", &Helicopter::GameResumed)
      .Op("GameStopped", &Helicopter::GameStopped)
      .Op("GameEnded", &Helicopter::GameEnded);
}

void Helicopter::Start() {
  startPoint = transform().position();
  rotationY = transform().eulerAngles().y;

  engine::SceneObject* gm = engine::FindWithTag(Tags::GameManager);
  if (!gm) engine::log::Error("HelicopterBehaviour: no GameManager found in the game.");
  gameManager = gm ? gm->GetComponent<GameManager>() : nullptr;
  if (GameManager* manager = gameManager.get()) manager->AddGameNotifier(this);
}

void Helicopter::FixedUpdate() {
  const float dt = engine::FrameTime();
  engine::Transform& t = transform();

  if (engine::SceneObject* r = rotor.get()) {
    engine::Transform& rt = r->transform();
    // Spins the rotor in place about the helicopter's up axis, so the spin follows the body's
    // tilt.
    rt.RotateAround(rt.position(), t.up(), rotorSpeed * dt);
  }

  if (canGoForward) {
    if (engine::Distance(startPoint, t.position()) > heliDistance) {
      // Stores the heading at the end of the leg, which the turning phase measures against. The
      // move below still runs in this step, so turning begins with the next one.
      rotationY = t.eulerAngles().y;
      canGoForward = false;
    }
    t.SetPosition(t.position() + t.forward() * (heliSpeed * dt));
  } else {
    // Compares the plain yaw readings: with 90 stored, a reading just above 270 ends the turn.
    if (std::fabs(t.eulerAngles().y - rotationY) > 180) {
      // The next leg's distance counts from here; with the old point kept, the range check could
      // end the new leg at once.
      startPoint = t.position();
      canGoForward = true;
    }
    // `heliSpeed` serves twice: as distance per second on a leg and as degrees per second here.
    t.Rotate(engine::Vec3::Up(), heliSpeed * dt, engine::Space::Self);
  }
}

void Helicopter::GameStopped() {
  if (engine::AudioSource* s = heliSound.get()) s->Stop();
}

void Helicopter::GameResumed() {
  if (engine::AudioSource* s = heliSound.get()) s->Play();
}

}  // namespace Korvath
