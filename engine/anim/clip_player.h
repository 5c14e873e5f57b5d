#pragma once
// ClipPlayer: plays named clips directly, without a state machine: play, cross-fade, blend and
// stop by name, with a time, speed, weight, layer and mixing bones per clip. Headless: the state
// of each clip (time, weight, layer, mixing bones) is what the renderer reads to pose the model.
//
// Scene data:
//   {"type": "ClipPlayer", "clip": "Idle", "playAutomatically": true,
//    "clips": ["Idle", "Walk", {"name": "Hit", "length": 0.8, "wrap": "once",
//                               "events": [{"time": 1, "function": "HitOver"}]}]}
// "clips" lists clip names of data/anim/clips/*.json, or whole clip definitions in the format of
// engine/anim/clip.h. "clip" is the default clip (the first listed when empty); with
// "playAutomatically" it starts when the component is enabled.
//
// Playback, per clip: time advances by frame time x the clip's speed while it plays.
//   once     stops at the end (or below 0 when playing backwards), rewinds to 0, weight 0.
//   loop     keeps going; time() is unwrapped (normalizedTime() counts the loops).
//   pingpong like loop; the pose runs back and forth.
//   clamp    time holds at the end and the clip keeps playing.
// Curves of playing clips are blended by weight and written every frame; then the events fire, once
// per pass as in the Animator (engine/anim/animator.h), while the clip plays (a once clip raises
// its end event in its last frame, then stops).
// Weights: Play sets weight 1 and stops the other clips of the same layer; CrossFade fades the clip
// in to 1 and the other playing clips of its layer out to 0 (they stop when they reach 0); Blend
// fades only this clip towards a weight. A fade takes `fadeLength` seconds of game time. Starting
// a clip never rewinds it: Stop and the end of a once clip do.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/clip.h"
#include "engine/core/runtime.h"

namespace engine {

/// A clip entry of the "clips" field: a definition from the library or inline.
struct ClipEntry {
  std::shared_ptr<const ClipDef> def;
};

template <>
struct FieldCodec<ClipEntry> {
  static void Read(const SceneValue& v, ClipEntry& out, LoadContext& ctx);
};

/// The playback state of one clip of a ClipPlayer.
class ClipState {
 public:
  struct MixingBone {
    std::string path;          // below the player's object ("Hips/Spine"), or the bone's name
    Ref<Transform> transform;  // null when only the name is known
    bool recursive = true;
  };

  const std::string& name() const { return def_->name; }
  float length() const { return def_->length; }
  const ClipDef& definition() const { return *def_; }

  /// Seconds; unwrapped for looping clips.
  float time() const { return static_cast<float>(time_); }
  void SetTime(float seconds) { time_ = seconds; }
  float normalizedTime() const { return static_cast<float>(time_ / def_->length); }
  void SetNormalizedTime(float t) { time_ = static_cast<double>(t) * def_->length; }
  /// Seconds within the clip for posing: wrapped, ping-ponged or clamped by the wrap mode.
  float sampleTime() const;

  bool enabled = false;  // playing
  float speed = 1;
  float weight = 0;
  int layer = 0;
  WrapMode wrapMode = WrapMode::Once;

  /// Restricts the clip to a bone (and, when `recursive`, the bones below it). Adding the same
  /// bone again changes nothing.
  void AddMixingTransform(Transform& bone, bool recursive = true);
  void AddMixingTransform(const std::string& bonePath, bool recursive = true);
  void RemoveMixingTransform(Transform& bone);
  const std::vector<MixingBone>& mixingTransforms() const { return mixing_; }

  /// Target of the running fade (equal to weight when none).
  float targetWeight() const { return target_; }

 private:
  friend class ClipPlayer;
  std::shared_ptr<const ClipDef> def_;
  double time_ = 0;
  bool fresh_ = true;
  float target_ = 0;
  float fadeLeft_ = 0;    // seconds left of the running fade, 0: none
  bool stopAtZero_ = false;
  uint32_t serial_ = 0;   // grows whenever a call starts, stops, fades or rewinds the clip
  Transform* owner_ = nullptr;
  std::vector<MixingBone> mixing_;
};

class ClipPlayer : public Component {
  KORVATH_COMPONENT(ClipPlayer)
 public:
  static constexpr float kDefaultFade = 0.3f;

  // Scene data.
  std::vector<ClipEntry> clips;
  std::string clip;              // default clip; empty: the first of `clips`
  bool playAutomatically = true;

  void Awake() override;
  void OnEnable() override;

  /// Plays the default clip; false when there is none.
  bool Play();
  /// Plays a clip at full weight and stops the others of its layer; false for an unknown name.
  bool Play(const std::string& name);
  void CrossFade(const std::string& name, float fadeLength = kDefaultFade);
  void Blend(const std::string& name, float targetWeight = 1, float fadeLength = kDefaultFade);
  void Stop();
  void Stop(const std::string& name);
  void Rewind();
  void Rewind(const std::string& name);
  bool IsPlaying(const std::string& name) const;
  /// True while any clip plays.
  bool isPlaying() const;

  /// The clip's state, or nullptr (no log) when there is none.
  ClipState* FindState(const std::string& name);
  const ClipState* FindState(const std::string& name) const;
  /// The clip's state; for an unknown name one error line and a scratch state that plays nothing.
  ClipState& operator[](const std::string& name);
  /// Length in seconds, 0 for an unknown name (logged).
  float ClipLength(const std::string& name);
  const std::vector<std::unique_ptr<ClipState>>& states() const { return states_; }
  int GetClipCount() const { return static_cast<int>(states_.size()); }
  /// Adds a clip at run time (replaces one of the same name).
  void AddClip(const ClipDef& def);

  /// One animation step; the animation system calls it once per frame.
  void Step(float frameTime);
  /// Ask for the memory a Step reads: of the player itself, then (once that has come) of its list
  /// of clips. Hints for the animation system's walk.
  void PrefetchForStep() const {
    for (std::size_t at = 0; at < sizeof *this; at += 64) __builtin_prefetch(reinterpret_cast<const char*>(this) + at);
  }
  void PrefetchListsForStep() const { __builtin_prefetch(states_.data()); }

  // The named operations "Play" (default clip), "PlayClip", "CrossFade" and "Stop" (all clips),
  // for scheduled calls, UI bindings and animation events.
  void PlayDefaultOp() { Play(); }
  void PlayClipOp(std::string name) { Play(name); }
  void CrossFadeOp(std::string name) { CrossFade(name); }
  void StopOp() { Stop(); }

 private:
  ClipState* Lookup(const std::string& name, const char* call);
  void StopState(ClipState& s);
  void Fade(ClipState& s, float target, float fadeLength, bool stopAtZero);
  void Build();
  std::string Who() const { return DebugName(); }
  bool FireEvents(ClipState& s, double from, double to, bool fresh);

  std::vector<std::unique_ptr<ClipState>> states_;
  std::unique_ptr<ClipState> scratch_;
  bool built_ = false;
  anim_detail::CurveWriter curves_;
};

}  // namespace engine
