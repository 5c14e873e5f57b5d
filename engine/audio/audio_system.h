#pragma once
// The sound module's system: the clip library, the voices of every source with their clocks, the
// global pause and volume, and the backend (the recording null device unless the window app
// installed another). Voices advance at the end of every frame.
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_device.h"
#include "engine/audio/audio_source.h"
#include "engine/core/runtime.h"

namespace engine {

class AudioSource;
class AudioListener;

class AudioSystem : public System {
 public:
  SystemOrder order() const override { return SystemOrder::Audio; }
  AudioSystem();
  static AudioSystem& Get();

  void EndOfFrame() override;

  AudioClipLibrary& clips() { return clips_; }
  AudioBackend& backend() { return *backend_; }
  /// The backend when it is the null device (always so headless), else nullptr.
  NullAudioDevice* recorder() { return dynamic_cast<NullAudioDevice*>(backend_.get()); }

  void SetPaused(bool paused);
  bool paused() const { return paused_; }
  /// Global volume 0..1 (clamped).
  void SetVolume(float volume);
  float volume() const { return volume_; }
  /// Volume 0..1 (clamped) of one group's sources, on top of the global volume.
  void SetGroupVolume(AudioGroup group, float volume);
  float groupVolume(AudioGroup group) const { return groupVolumes_[static_cast<int>(group)]; }

  // Used by AudioSource.
  void Start(AudioSource& source, const AudioClipRef& clip, float volumeScale, bool oneShot);
  void StopAll(const AudioSource& source, VoiceEnd how);
  /// Plays `clip` once at `volume` (0..1) times the global volume, with no source and no
  /// position: interface sounds. `label` names it in the recording. Held by the global pause.
  void PlayUnattached(const AudioClipRef& clip, float volume, const std::string& label);
  /// The id of the newest voice started (0: none yet); a change shows that a sound started.
  VoiceId lastVoiceId() const { return nextId_ - 1; }
  bool IsPlaying(const AudioSource& source) const;
  float MainTime(const AudioSource& source) const;
  std::size_t voiceCount() const { return voices_.size(); }

 private:
  struct Voice {
    VoiceInfo info;
    Ref<AudioSource> source;
    const AudioSource* sourcePtr = nullptr;  // null for an unattached voice
    bool unattached = false;
    AudioClipRef playedClip;  // the source's clip when a main voice started (a change cuts it)
    float volumeScale = 1;    // one-shot scale (1 for the main clip)
    double position = 0;      // seconds into the clip
    uint64_t startFrame = 0;
    VoiceMix mix;
    bool ended = false;
  };
  VoiceMix MixOf(const AudioSource& source, float volumeScale, const Transform* listener) const;
  const Transform* Listener(bool fresh = false);
  void End(Voice& v, VoiceEnd how);

  AudioClipLibrary clips_;
  std::unique_ptr<AudioBackend> backend_;
  std::vector<Voice> voices_;
  VoiceId nextId_ = 1;
  Ref<AudioListener> listener_;  // the ears found in frame listenerFrame_ (null: none)
  uint64_t listenerFrame_ = UINT64_MAX;
  bool paused_ = false;
  float volume_ = 1;
  float groupVolumes_[kAudioGroupCount] = {1, 1};
};

namespace audio {
/// Global pause of all sound (sources with ignoreListenerPause keep playing).
void SetPaused(bool paused);
bool IsPaused();
/// Global volume 0..1.
void SetVolume(float volume);
float Volume();
/// Volume 0..1 of a group of sources (music, effects), on top of the global volume.
void SetGroupVolume(AudioGroup group, float volume);
float GroupVolume(AudioGroup group);
/// The recording null device of the current runtime (nullptr under another backend).
NullAudioDevice* Recorder();
}  // namespace audio

}  // namespace engine
