#pragma once
// The output side of the sound module. The audio system keeps the clock of every voice (so that
// isPlaying and the recording are the same with or without a sound card) and tells a backend what
// to sound. Backends: NullAudioDevice here, which plays nothing and records every call, and the
// window app's SDL audio device, installed with audio::SetBackendFactory before the runtime starts.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"

namespace engine {

using VoiceId = uint64_t;

/// What a voice is: set when it starts, unchanged afterwards.
struct VoiceInfo {
  VoiceId id = 0;
  AudioClipRef clip;
  std::string source;  // path of the source's object
  float volume = 1;    // requested: source volume x one-shot scale
  bool loop = false;
  bool oneShot = false;
};

/// What a voice sounds like now; sent at the start and whenever it changes.
struct VoiceMix {
  float gain = 1;   // volume x global volume x distance attenuation (0 while muted)
  float pitch = 1;  // playback rate
  float pan = 0;    // -1 left .. 1 right, from the listener
};

enum class VoiceEnd {
  Stopped,   // Stop() on the source
  Finished,  // the clip has played to its end
  Cut,       // Play() again, clip changed, source disabled or destroyed
};

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  virtual void Start(const VoiceInfo& voice, const VoiceMix& mix, double gameTime) = 0;
  virtual void Update(const VoiceInfo& voice, const VoiceMix& mix) { (void)voice; (void)mix; }
  virtual void Stop(const VoiceInfo& voice, VoiceEnd how, double gameTime) = 0;
  /// Global pause (every voice, except those of sources that ignore it).
  virtual void SetPaused(bool paused, double gameTime) { (void)paused; (void)gameTime; }
};

/// One recorded call of the null device.
struct AudioEvent {
  enum class Kind { Play, OneShot, Stop, End, Cut, Pause, Resume };
  Kind kind = Kind::Play;
  double time = 0;  // game time, seconds
  std::string source;
  std::string clip;
  float volume = 1;  // requested volume
  float gain = 1;    // effective gain at the start
  float pitch = 1;
  float pan = 0;     // -1 left .. 1 right at the start
  bool loop = false;
};

const char* AudioEventKindName(AudioEvent::Kind kind);

/// Plays nothing; records every start, stop, end and pause in order.
class NullAudioDevice : public AudioBackend {
 public:
  void Start(const VoiceInfo& voice, const VoiceMix& mix, double gameTime) override;
  void Update(const VoiceInfo& voice, const VoiceMix& mix) override;
  void Stop(const VoiceInfo& voice, VoiceEnd how, double gameTime) override;
  void SetPaused(bool paused, double gameTime) override;

  /// The highest gain any voice that still sounds has now (0 when none sounds or all are muted).
  float LoudestLiveGain() const;
  /// Voices that still sound.
  std::size_t liveCount() const { return live_.size(); }

  const std::vector<AudioEvent>& events() const { return events_; }
  /// Number of events of a kind, optionally only of one clip.
  std::size_t Count(AudioEvent::Kind kind, const std::string& clip = "") const;
  void Clear() { events_.clear(); }

 private:
  std::vector<AudioEvent> events_;
  struct Live {
    std::string clip;
    VoiceMix mix;
  };
  std::map<VoiceId, Live> live_;
};

namespace audio {
using BackendFactory = std::function<std::unique_ptr<AudioBackend>()>;
/// The factory used for the audio system of every runtime created afterwards; an empty one brings
/// back the null device.
void SetBackendFactory(BackendFactory factory);
std::unique_ptr<AudioBackend> MakeBackend();
}  // namespace audio

}  // namespace engine
