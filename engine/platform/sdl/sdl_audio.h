#pragma once
// Sound through SDL audio: the engine's voices (engine/audio/audio_device.h) mixed into one
// stereo stream.
//
// AudioDevice opens the sound card once for the process; MakeBackend gives each runtime its own
// backend over it (install it with audio::SetBackendFactory). The audio system keeps every voice's
// clock and says when a voice starts, changes, stops or ends; the mixer here only sounds it.
// Mixing runs on SDL's audio thread, so every call from the game locks the device.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_device.h"

namespace engine::sdl {

/// Mixes voices into interleaved stereo float frames. Not thread-safe by itself.
class VoiceMixer {
 public:
  /// `outputRate`: frames per second of the mixed stream.
  explicit VoiceMixer(int outputRate) : outputRate_(outputRate > 0 ? outputRate : 48000) {}

  /// `owner` keeps the voices of different runtimes apart (their voice ids start again at 1).
  void Start(uint64_t owner, const VoiceInfo& voice, const VoiceMix& mix);
  void Update(uint64_t owner, const VoiceInfo& voice, const VoiceMix& mix);
  void Stop(uint64_t owner, VoiceId id);
  void StopAll(uint64_t owner);
  /// Holds (or lets go) every voice of the owner where it is.
  void SetPaused(uint64_t owner, bool paused);

  /// Writes `frames` stereo frames (2 x frames floats) of the sum of all voices, each -1..1.
  /// A voice that is not looping goes when its clip has played to its end.
  void Mix(float* out, int frames);
  std::size_t voiceCount() const { return voices_.size(); }
  int outputRate() const { return outputRate_; }

 private:
  struct Voice {
    uint64_t owner;
    VoiceId id;
    AudioClipRef clip;
    VoiceMix mix;
    bool loop;
    double position = 0;  // in the clip's frames
  };
  Voice* Find(uint64_t owner, VoiceId id);

  int outputRate_;
  std::vector<Voice> voices_;
  std::vector<uint64_t> pausedOwners_;
};

/// The opened sound card.
class AudioDevice {
 public:
  /// Opens the default output. On failure returns null and says why in `error`.
  static std::unique_ptr<AudioDevice> Open(std::string& error);
  ~AudioDevice();
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  /// A backend for one runtime; its voices go when it does. The device must outlive it.
  std::unique_ptr<AudioBackend> MakeBackend();
  /// The driver's name and the stream's rate, for the log.
  std::string Describe() const;

 private:
  friend class SdlBackend;
  AudioDevice() = default;
  static void Callback(void* self, uint8_t* stream, int bytes);
  void Lock();
  void Unlock();

  uint32_t device_ = 0;
  int rate_ = 48000;
  std::unique_ptr<VoiceMixer> mixer_;
  uint64_t nextOwner_ = 1;
};

}  // namespace engine::sdl
