/*
 * Turns keys and request flags into the player's movement, arm clips, sounds and staged events.
 * The flags reload, nextAction, PlayerKick and changeMusic are requests: Update acts on each one
 * and clears it, so a request set several times between two updates is served once. Reloading and
 * stages run on as routines over many frames. PlayAction asks for music through the same flags,
 * and ReloadRoutine gives back the movement that Update locked.
 */
#include "game/zombie/player_control.h"

#include "engine/anim/clip_player.h"
#include "engine/anim/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/input/input.h"
#include "engine/platform/log.h"
#include "game/zombie/shooting.h"

namespace Korvath {

KORVATH_REGISTER(PlayerControl) {
  t.Field("speed", &PlayerControl::speed)
      .Field("Player", &PlayerControl::Player)
      .Field("FlashLight", &PlayerControl::FlashLight)
      .Field("Footsteps", &PlayerControl::Footsteps)
      .Field("audioTime", &PlayerControl::audioTime)
      .Field("FloorZoneType", &PlayerControl::FloorZoneType)
      .Field("AnimatedObject", &PlayerControl::AnimatedObject)
      .Field("run", &PlayerControl::run)
      .Field("fl", &PlayerControl::fl)
      .Field("changeMusic", &PlayerControl::changeMusic)
      .Field("reload", &PlayerControl::reload)
      .Field("DontMove", &PlayerControl::DontMove)
      .Field("PlayerKick", &PlayerControl::PlayerKick)
      .Field("nextAction", &PlayerControl::nextAction)
      .Field("MusicBackgrounds", &PlayerControl::MusicBackgrounds)
      .Field("PlayerKickSound", &PlayerControl::PlayerKickSound)
      .Field("MainBackgroundAudio", &PlayerControl::MainBackgroundAudio)
      .Field("HitEffectObject", &PlayerControl::HitEffectObject)
      .Field("DoorHolder", &PlayerControl::DoorHolder)
      .Field("CapBoardHolder", &PlayerControl::CapBoardHolder)
      .Field("Copter", &PlayerControl::Copter)
      .Field("idx_mus", &PlayerControl::idx_mus)
      .Field("ActionNum", &PlayerControl::ActionNum)
      .Field("Kills", &PlayerControl::Kills)
      .Field("stateAnim", &PlayerControl::stateAnim)
      .Field("ZombieGroupSelection", &PlayerControl::ZombieGroupSelection)
      .Field("ActionBottles", &PlayerControl::ActionBottles);
}

namespace {

engine::ClipPlayer* ClipsOf(engine::SceneObject* o) { return o ? o->GetComponent<engine::ClipPlayer>() : nullptr; }

/// The direction's part along the ground, at its full length (zero when it points straight up).
engine::Vec3 Flat(engine::Vec3 d) {
  // For a view direction of (0, 0.8, 0.6) the length is 1 and the flat part 0.6, so the result is
  // (0, 0, 1): looking up does not slow the walk. The small limit avoids dividing by almost
  // nothing.
  const float length = d.Length();
  d.y = 0;
  const float flat = d.Length();
  return flat > 1e-5f ? d * (length / flat) : engine::Vec3{};
}

void PlayClipPlayer(engine::SceneObject* o) {
  if (engine::ClipPlayer* c = ClipsOf(o)) c->Play();
}

}  // namespace

void PlayerControl::Update() {
  // Fetched anew each frame, and either may be null, so every use below is guarded.
  engine::ClipPlayer* arms = AnimatedObject ? AnimatedObject->object().GetComponent<engine::ClipPlayer>() : nullptr;
  engine::AudioSource* music =
      MainBackgroundAudio ? MainBackgroundAudio->GetComponent<engine::AudioSource>() : nullptr;

  if (reload) {
    // Locks walking until ReloadRoutine clears the flag. It also keeps the walk and idle clips
    // further down from replacing the reload clip.
    DontMove = true;
    if (arms) {
      arms->Stop();
      arms->CrossFade("ReloadingM4");
    }
    StartRoutine(ReloadRoutine());
    reload = false;
  }
  if (nextAction) {
    // The stage number is passed by value, so a later change of ActionNum does not affect a stage
    // already running.
    StartRoutine(PlayAction(ActionNum));
    nextAction = false;
  }
  if (PlayerKick) {
    ++hitsTaken;
    if (music && PlayerKickSound) music->PlayOneShot(PlayerKickSound, 0.5f);
    PlayClipPlayer(HitEffectObject.get());
    PlayerKick = false;
  }
  if (changeMusic) {
    if (music) {
      // The old track stops before the index is checked, so a bad index leaves silence and one
      // report.
      music->Stop();
      if (idx_mus >= 0 && idx_mus < static_cast<int>(MusicBackgrounds.size())) {
        music->clip = MusicBackgrounds[idx_mus];
        music->Play();
      } else {
        ReportErrorOnce("MusicBackgrounds", "no music track " + std::to_string(idx_mus));
      }
    }
    changeMusic = false;
  }
  if (engine::Input::GetKeyDown(engine::KeyCode::F)) {
    fl = !fl;
    if (engine::SceneObject* light = FlashLight.get()) light->SetActive(fl);
  }
  // Placed after the requests and the flashlight key, which therefore still work while the player
  // cannot walk.
  if (DontMove) return;

  const float h = engine::Input::GetAxis("Horizontal");
  const float v = engine::Input::GetAxis("Vertical");
  if (engine::Transform* body = Player.get(); body && AnimatedObject) {
    // The arms pitch with the view; walking keeps to the ground plane so that looking up or down
    // never lifts the body off the floor or sinks it.
    const engine::Transform& axes = *AnimatedObject;
    // The speed used here was chosen by an earlier walking frame, because walk or run is decided
    // only below.
    body->SetPosition(body->position() + Flat(axes.right()) * (h * speed * engine::FrameTime()));
    body->SetPosition(body->position() + Flat(axes.forward()) * (v * speed * engine::FrameTime()));
  }
  if (h != 0 || v != 0) {
    const bool shiftReleased = engine::Input::GetKeyUp(engine::KeyCode::LeftShift);
    if (engine::Input::GetKey(engine::KeyCode::LeftShift)) run = true;
    if (shiftReleased) run = false;
    if (!run || shiftReleased) {
      speed = 1;
      stateAnim = 1;
      // Both calls set the same clip's speed and a zero axis is skipped, so the forward axis has
      // the last word: h = 1 with v = -1 ends at speed -1.
      PlayArmsClip("Walk", h);
      PlayArmsClip("Walk", v);
      // Seconds between steps: 0.65 walking and 0.29 running. Standing still does not advance the
      // timer, so a started interval carries over.
      Footstep(0.65f);
    } else {
      speed = 5;
      stateAnim = 2;
      PlayArmsClip("Run", h);
      PlayArmsClip("Run", v);
      Footstep(0.29f);
    }
  } else {
    stateAnim = 0;
    if (arms) arms->CrossFade("Idle");
  }
}

void PlayerControl::PlayArmsClip(const char* clip, float axis) {
  // A zero axis must return here, or it would count as negative and reverse the clip set by the
  // other axis.
  if (axis == 0 || !AnimatedObject) return;
  engine::ClipPlayer* arms = AnimatedObject->object().GetComponent<engine::ClipPlayer>();
  if (!arms) return;
  if (engine::ClipState* s = arms->FindState(clip)) s->speed = axis > 0 ? 1.f : -1.f;
  arms->CrossFade(clip);
}

void PlayerControl::Footstep(float interval) {
  audioTime += engine::FrameTime();
  if (audioTime < interval) return;
  // The timer restarts before the floor is checked, so a zone without a sound skips this step and
  // the next one comes a full interval later.
  audioTime = 0;
  // The zone is the index into Footsteps. Only 0 to 3 are accepted, and the list may be shorter
  // than that.
  if (FloorZoneType < 0 || FloorZoneType > 3 || FloorZoneType >= static_cast<int>(Footsteps.size())) return;
  if (engine::AudioSource* s = object().GetComponent<engine::AudioSource>()) {
    if (Footsteps[FloorZoneType]) s->PlayOneShot(Footsteps[FloorZoneType], 0.7f);
  }
}

engine::Routine PlayerControl::ReloadRoutine() {
  co_await engine::Wait(1.8f);
  if (Player) {
    if (Shooting* gun = Player->object().GetComponent<Shooting>()) {
      gun->BulletsCount += 100;
      gun->capacity -= gun->BulletsCount;
    }
  }
  // Outside the checks above, so that a missing player or gun cannot leave movement locked.
  DontMove = false;
}

// Handles both a short list and an empty entry, so PlayAction can ask for fixed indices without
// checking them first.
void PlayerControl::ShowGroup(size_t index) {
  if (index >= ZombieGroupSelection.size() || !ZombieGroupSelection[index]) {
    ReportErrorOnce("ZombieGroupSelection", "ZombieGroupSelection has no zombie group " + std::to_string(index) +
                                                "; the stage goes on without it");
    return;
  }
  ZombieGroupSelection[index]->SetActive(true);
}

// Each wait adds to the ones before it, counted from the request. Stage 1 shows its group at 5 + 2
// = 7 s. Stage 2 shows group 1 at 5 + 4 + 3 + 3 = 15 s and groups 2 to 6 at 20 s. Stage 3 shows
// group 7 at 7 s, the rest at 19 s and the copter at 26 s. Any other number only logs.
engine::Routine PlayerControl::PlayAction(int n) {
  co_await engine::Wait(5);
  engine::log::Info("PlayerControl: stage " + std::to_string(n));
  if (n == 1) {
    co_await engine::Wait(2);
    ShowGroup(0);
    PlayClipPlayer(DoorHolder.get());
  } else if (n == 2) {
    // The position in ActionBottles decides the treatment: entry 1 has its animator enabled,
    // entries from 2 on are activated now, and entry 0 follows 4 s later.
    if (ActionBottles.size() > 1 && ActionBottles[1]) {
      if (auto* a = ActionBottles[1]->GetComponent<engine::Animator>()) a->SetEnabled(true);
    }
    for (size_t i = 2; i < ActionBottles.size(); ++i)
      if (ActionBottles[i]) ActionBottles[i]->SetActive(true);
    co_await engine::Wait(4);
    if (!ActionBottles.empty() && ActionBottles[0]) {
      ActionBottles[0]->SetActive(true);
      // Removed 9 s after it appears, while the routine carries on with the stage.
      engine::Destroy(ActionBottles[0], 9);
    }
    // Update does the actual switch when it next sees the flag, and then reads the index set here.
    idx_mus = 1;
    changeMusic = true;
    co_await engine::Wait(3);
    PlayClipPlayer(CapBoardHolder.get());
    co_await engine::Wait(3);
    ShowGroup(1);
    co_await engine::Wait(5);
    for (size_t i = 2; i <= 6; ++i) ShowGroup(i);
  } else if (n == 3) {
    co_await engine::Wait(2);
    ShowGroup(7);
    co_await engine::Wait(5);
    idx_mus = 1;
    changeMusic = true;
    co_await engine::Wait(7);
    // Runs to the end of the list, so groups appended to ZombieGroupSelection appear in this
    // stage. With eight or fewer entries it shows nothing.
    for (size_t i = 8; i < ZombieGroupSelection.size(); ++i) ShowGroup(i);
    co_await engine::Wait(7);
    if (engine::SceneObject* c = Copter.get()) c->SetActive(true);
  }
}

}  // namespace Korvath
