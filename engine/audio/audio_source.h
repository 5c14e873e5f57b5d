#pragma once
// AudioSource: a sound source on a scene object. It plays its clip (Play / Stop), and one-shot
// clips on top (PlayOneShot) that mix with it. Fields are read every frame, so changing volume or
// pitch while a clip plays takes effect in the same frame. AudioListener marks the ears (usually on
// the main camera) for the distance attenuation of spatial sources.
//
// Timing: a voice runs on real (unscaled) frame time times |pitch| and ends when its clip's length
// has played: isPlaying() turns false at the end of that frame. Pitch 0 holds a voice where it is.
// A voice started during a frame starts counting in the next frame. The global pause
// (audio::SetPaused) and the source's own Pause() hold its voices; disabling or destroying the
// source cuts them.
//
// Scene data: {"type": "AudioSource", "clip": "Beep", "volume": 0.8, "pitch": 1, "loop": false,
//              "playOnAwake": false, "spatial": true, "minDistance": 1, "maxDistance": 50,
//              "group": "Music"}
// The group ("Effects" unless set) is the volume control the source answers to besides the
// global volume: audio::SetGroupVolume.
#include <string>
#include <utility>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/core/runtime.h"

namespace engine {

/// The volume controls of the sound: every source is in one group.
enum class AudioGroup { Effects, Music };
inline constexpr int kAudioGroupCount = 2;

template <>
struct EnumNames<AudioGroup> {
  static const std::vector<std::pair<const char*, AudioGroup>>& list() {
    static const std::vector<std::pair<const char*, AudioGroup>> names{{"Effects", AudioGroup::Effects},
                                                                      {"Music", AudioGroup::Music}};
    return names;
  }
};

class AudioSource : public Component {
  KORVATH_COMPONENT(AudioSource)
 public:
  // Scene data.
  AudioClipRef clip;           // the clip Play() plays; changing it cuts the playing clip
  float volume = 1;            // 0..1
  float pitch = 1;             // playback rate, -3..3 (the sign is ignored)
  bool loop = false;
  bool mute = false;           // plays silently (time still runs)
  bool playOnAwake = true;     // plays `clip` whenever the source becomes enabled
  bool spatial = false;        // attenuated by the distance to the listener
  float minDistance = 1;       // metres: full volume up to here
  float maxDistance = 500;     // metres: silent from here; linear in between
  bool ignoreListenerPause = false;  // keeps playing through audio::SetPaused(true)
  AudioGroup group = AudioGroup::Effects;  // its volume control besides the global volume

  void OnEnable() override;

  /// Plays `clip` from its start (restarting it if it plays). No clip: one error line per source.
  void Play();
  /// Stops the clip and every one-shot of this source.
  void Stop();
  void Pause();
  void UnPause();
  /// Plays `oneShot` once at `volumeScale` x volume, mixed with whatever this source plays.
  void PlayOneShot(const AudioClipRef& oneShot, float volumeScale = 1);
  /// True while the clip or a one-shot of this source sounds (also while paused).
  bool isPlaying() const;
  /// Seconds into the clip played by Play(), 0 when it is not playing.
  float time() const;
  bool paused() const { return paused_; }

  /// Convenience for code and bindings: sets `clip` by name (unknown names log once, clip empty).
  void SetClipByName(const std::string& name);

 private:
  bool paused_ = false;
};

/// The listener: spatial sources are attenuated by their distance to the first enabled listener.
class AudioListener : public Component {
  KORVATH_COMPONENT(AudioListener)
};

}  // namespace engine
