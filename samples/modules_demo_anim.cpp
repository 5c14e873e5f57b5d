/*
 * Drives and observes an animated demo scene, with the log as its output. The walker steps through
 * a timed sequence by setting animator parameters, while clip events and the IK pass call back
 * into it to play sounds, switch on effects and aim its look. The door schedules its own opening
 * and reports when its clip's event arrives. The other components only watch: they poll the sound
 * recorder, camera, particle system and terrain, and keep a little state between frames so that
 * they don't repeat themselves on every one.
 */
#include "samples/modules_demo_anim.h"

#include <algorithm>
#include <cstdio>

#include "engine/audio/audio_system.h"
#include "engine/camera/camera.h"
#include "engine/fx/terrain.h"
#include "engine/platform/log.h"
#include "engine/platform/screen.h"

namespace Korvath {
namespace {

std::string Fixed(double v, int decimals = 2) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

std::string Vec(engine::Vec3 v) { return "(" + Fixed(v.x) + ", " + Fixed(v.y) + ", " + Fixed(v.z) + ")"; }

}  // namespace

// ---- DemoWalker ---------------------------------------------------------------------------------

KORVATH_REGISTER(DemoWalker) {
  t.Field("walkAt", &DemoWalker::walkAt)
      .Field("runAt", &DemoWalker::runAt)
      .Field("stopAt", &DemoWalker::stopAt)
      .Field("waveAt", &DemoWalker::waveAt)
      .Field("footstepClip", &DemoWalker::footstepClip)
      .Field("sparks", &DemoWalker::sparks)
      .Field("lamp", &DemoWalker::lamp)
      .Field("lookTarget", &DemoWalker::lookTarget)
      .Op("Footstep", &DemoWalker::Footstep)
      .Op("WaveHello", &DemoWalker::WaveHello)
      .Op("WaveDone", &DemoWalker::WaveDone);
}

void DemoWalker::Start() {
  animator_ = GetComponent<engine::Animator>();
  voice_ = GetComponent<engine::AudioSource>();
  // A missing animator is reported once here; Update and OnAnimatorIK then return without a word.
  if (!animator_) ReportError("no Animator.");
  start_ = engine::GameTime();
}

void DemoWalker::Update() {
  engine::Animator* a = animator_.get();
  if (!a) return;
  double t = engine::GameTime() - start_;
  // Each branch needs the phase before it, so the steps run in order and at most one runs per
  // frame. With the default times, a long first frame that reaches t = 1.6 starts only the walk,
  // and the run follows on the next update. Nothing matches after phase 4.
  if (phase_ == 0 && t >= walkAt) {
    phase_ = 1;
    a->SetFloat("Forward", 1);
    engine::log::Info("DemoWalker: walk (Forward 1) at " + Vec(transform().position()));
  } else if (phase_ == 1 && t >= runAt) {
    phase_ = 2;
    a->SetBool("IsRun", true);
    engine::log::Info("DemoWalker: run (IsRun) at " + Vec(transform().position()));
  } else if (phase_ == 2 && t >= stopAt) {
    phase_ = 3;
    a->SetFloat("Forward", 0);
    a->SetBool("IsRun", false);
    engine::log::Info("DemoWalker: stop at " + Vec(transform().position()) + " after " + std::to_string(steps_) +
                      " footsteps");
  } else if (phase_ == 3 && t >= waveAt) {
    phase_ = 4;
    a->SetTrigger("Wave");
    engine::log::Info("DemoWalker: wave (trigger) in state " + a->GetCurrentStateInfo().name);
  }
}

void DemoWalker::OnAnimatorIK(int layer) {
  engine::Animator* a = animator_.get();
  engine::Transform* look = lookTarget.get();
  if (!a || !look) return;
  a->SetLookAtPosition(look->position());
  a->SetLookAtWeight(1, 0.2f, 1);
  // The look target is set again on each pass so that it follows a moving object; the key keeps
  // the log to a single line.
  if (FirstReport("ikPass")) {
    engine::log::Info("DemoWalker: IK pass of layer " + std::to_string(layer) + " looks at " + Vec(look->position()) +
                      " with weight " + Fixed(a->lookAtWeight()));
  }
}

void DemoWalker::Footstep() {
  // Counted even without an AudioSource, so the total logged at the stop doesn't depend on sound.
  ++steps_;
  if (engine::AudioSource* s = voice_.get()) s->PlayOneShot(footstepClip, 0.6f);
}

void DemoWalker::WaveHello(std::string word) {
  engine::log::Info("DemoWalker: event WaveHello(\"" + word + "\") at normalised time " +
                    Fixed(animator_ ? animator_->GetCurrentStateInfo().normalizedTime : 0));
  // Plays the source's own clip, whereas Footstep hands its clip over as a one-shot.
  if (engine::AudioSource* s = voice_.get()) s->Play();
}

void DemoWalker::WaveDone() {
  engine::log::Info("DemoWalker: event WaveDone; sparks and lamp on");
  if (engine::ParticleSystem* p = sparks.get()) p->Play();
  if (engine::Light* l = lamp.get()) l->intensity = 3;
}

// ---- DemoAudioLog -------------------------------------------------------------------------------

KORVATH_REGISTER(DemoAudioLog) {}

void DemoAudioLog::LateUpdate() {
  engine::NullAudioDevice* rec = engine::audio::Recorder();
  if (!rec) return;
  const auto& events = rec->events();
  // seen_ carries over between frames, so each event is written once and in order: with 5 seen and
  // 7 held, events 5 and 6 are logged. This relies on the recorder only appending; after a cleared
  // list, nothing would be logged until it grew past seen_ again.
  for (; seen_ < events.size(); ++seen_) {
    const engine::AudioEvent& e = events[seen_];
    engine::log::Info("Audio: " + Fixed(e.time) + " s " + engine::AudioEventKindName(e.kind) +
                      (e.clip.empty() ? "" : " \"" + e.clip + "\"") + (e.source.empty() ? "" : " on " + e.source) +
                      (e.kind == engine::AudioEvent::Kind::Play || e.kind == engine::AudioEvent::Kind::OneShot
                           ? " volume " + Fixed(e.volume)
                           : ""));
  }
}

// ---- DemoCameraProbe ----------------------------------------------------------------------------

KORVATH_REGISTER(DemoCameraProbe) { t.Field("target", &DemoCameraProbe::target).Field("interval", &DemoCameraProbe::interval); }

void DemoCameraProbe::Start() {
  engine::Camera* cam = engine::Camera::main();
  if (!cam) {
    engine::log::Error("DemoCameraProbe: the scene has no main camera (a Camera on an object tagged MainCamera).");
    return;
  }
  int w = engine::ScreenWidth(), h = engine::ScreenHeight();
  // The centre in pixels: a 1280 x 720 screen gives (640, 360).
  engine::Ray ray = cam->ScreenPointToRay({w / 2.0f, h / 2.0f, 0});
  engine::log::Info("DemoCameraProbe: main camera " + cam->object().Path() + ", field of view " +
                    Fixed(cam->fieldOfView, 0) + ", screen " + std::to_string(w) + " x " + std::to_string(h) +
                    ", centre ray " + Vec(ray.direction));
  // Due at once, so the first update already logs the target.
  next_ = engine::GameTime();
}

void DemoCameraProbe::Update() {
  engine::Camera* cam = engine::Camera::main();
  engine::Transform* t = target.get();
  // The small slack keeps rounding in the summed times from putting a report off by a frame.
  if (!cam || !t || engine::GameTime() + 1e-6 < next_) return;
  // Added to the due time, not to the present time, so late frames don't shift the schedule. After
  // a spell without a target, overdue reports come one per frame until the schedule has caught up.
  next_ += interval;
  engine::Vec3 s = cam->WorldToScreenPoint(t->position());
  engine::log::Info("DemoCameraProbe: " + t->object().name() + " at screen (" + Fixed(s.x, 0) + ", " + Fixed(s.y, 0) +
                    "), " + Fixed(s.z) + " m ahead");
}

// ---- DemoEffectWatch ----------------------------------------------------------------------------

KORVATH_REGISTER(DemoEffectWatch) {}

void DemoEffectWatch::LateUpdate() {
  auto* p = GetComponent<engine::ParticleSystem>();
  if (!p) return;
  peak_ = std::max(peak_, p->particleCount());
  // Only a change is logged: a start gives the present count, a stop the highest count since the
  // start. playing_ begins false, so a system that never plays logs nothing.
  if (p->isPlaying() != playing_) {
    playing_ = p->isPlaying();
    engine::log::Info("DemoEffectWatch: " + object().Path() + (playing_ ? " plays" : " stopped") + " at " +
                      Fixed(engine::GameTime()) + " s (" + std::to_string(playing_ ? p->particleCount() : peak_) +
                      (playing_ ? " particles)" : " particles at most)"));
    // Begins a new peak for this run, so that an earlier, larger burst doesn't show up in its stop
    // line.
    if (playing_) peak_ = p->particleCount();
  }
}

// ---- DemoGroundProbe ----------------------------------------------------------------------------

KORVATH_REGISTER(DemoGroundProbe) { t.Field("target", &DemoGroundProbe::target); }

void DemoGroundProbe::LateUpdate() {
  engine::Terrain* terrain = engine::Terrain::activeTerrain();
  engine::Transform* t = target.get();
  if (!terrain || !t) return;
  int layer = terrain->DominantLayerAt(t->position());
  // layer_ starts at -1, so layer 0 also counts as a change and the ground at the start gets
  // logged.
  if (layer == layer_) return;
  layer_ = layer;
  const auto& layers = terrain->terrainData.terrainLayers;
  // An index past the end of the layer list is named "?" instead of being read out of range.
  std::string name = layer < static_cast<int>(layers.size()) ? layers[layer].name : "?";
  engine::log::Info("DemoGroundProbe: " + t->object().name() + " walks on " + name + " at " + Vec(t->position()));
}

// ---- DemoDoor -----------------------------------------------------------------------------------

KORVATH_REGISTER(DemoDoor) {
  t.Field("openAt", &DemoDoor::openAt).Field("clip", &DemoDoor::clip).Op("Open", &DemoDoor::Open).Op("DoorOpened", &DemoDoor::DoorOpened);
}

// The string has to match the Op registered above. From there Open starts the clip, and the clip's
// event calls DoorOpened.
void DemoDoor::Start() { ScheduleCall("Open", openAt); }

void DemoDoor::Open() {
  auto* player = GetComponent<engine::ClipPlayer>();
  if (!player) {
    ReportError("no ClipPlayer.");
    return;
  }
  player->CrossFade(clip, 0.2f);
  engine::log::Info("DemoDoor: opening with clip " + clip);
}

void DemoDoor::DoorOpened() {
  engine::Transform* panel = transform().Find("Panel");
  // The height is relative to the panel's parent, and is logged as 0 when there is no child named
  // "Panel".
  engine::log::Info("DemoDoor: open, panel at height " + Fixed(panel ? panel->localPosition().y : 0));
}

}  // namespace Korvath
