/*
 * Plays the voices of several runtimes through one SDL output. Each runtime's backend takes the
 * device lock and passes its calls, tagged with its owner number, to the one shared mixer. SDL's
 * audio thread pulls sound the other way: its callback asks the mixer to resample, pan and sum the
 * voices into the stream. The lock keeps the two threads from touching the voice list at once.
 */
#include "engine/platform/sdl/sdl_audio.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/core/math.h"

namespace engine::sdl {

// ---- mixer --------------------------------------------------------------------------------------

VoiceMixer::Voice* VoiceMixer::Find(uint64_t owner, VoiceId id) {
  for (Voice& v : voices_) {
    if (v.owner == owner && v.id == id) return &v;
  }
  return nullptr;
}

void VoiceMixer::Start(uint64_t owner, const VoiceInfo& voice, const VoiceMix& mix) {
  // Mix divides by the channel count and indexes the samples, so a clip lacking either never
  // becomes a voice.
  if (!voice.clip || voice.clip->samples.empty() || voice.clip->channels < 1) return;
  // Starting an id that is still held replaces that voice in place, and its position returns to 0.
  if (Voice* v = Find(owner, voice.id)) {
    *v = Voice{owner, voice.id, voice.clip, mix, voice.loop};
    return;
  }
  voices_.push_back(Voice{owner, voice.id, voice.clip, mix, voice.loop});
}

void VoiceMixer::Update(uint64_t owner, const VoiceInfo& voice, const VoiceMix& mix) {
  // A voice that Mix has already dropped at its end is not found, and the update does nothing.
  if (Voice* v = Find(owner, voice.id)) v->mix = mix;
}

void VoiceMixer::Stop(uint64_t owner, VoiceId id) {
  voices_.erase(std::remove_if(voices_.begin(), voices_.end(),
                               [&](const Voice& v) { return v.owner == owner && v.id == id; }),
                voices_.end());
}

void VoiceMixer::StopAll(uint64_t owner) {
  voices_.erase(std::remove_if(voices_.begin(), voices_.end(), [&](const Voice& v) { return v.owner == owner; }),
                voices_.end());
  // Forgetting the pause mark too keeps numbers of departed owners from piling up in the list.
  pausedOwners_.erase(std::remove(pausedOwners_.begin(), pausedOwners_.end(), owner), pausedOwners_.end());
}

void VoiceMixer::SetPaused(uint64_t owner, bool paused) {
  auto it = std::find(pausedOwners_.begin(), pausedOwners_.end(), owner);
  // An owner is listed at most once, so a single erase is enough to resume it.
  if (paused && it == pausedOwners_.end()) pausedOwners_.push_back(owner);
  if (!paused && it != pausedOwners_.end()) pausedOwners_.erase(it);
}

void VoiceMixer::Mix(float* out, int frames) {
  // Voices are added onto the buffer below, so it has to begin as silence.
  std::fill(out, out + 2 * static_cast<std::ptrdiff_t>(std::max(0, frames)), 0.0f);
  for (Voice& v : voices_) {
    if (std::find(pausedOwners_.begin(), pausedOwners_.end(), v.owner) != pausedOwners_.end()) continue;
    const AudioClip& clip = *v.clip;
    const int channels = clip.channels;
    const std::size_t length = clip.samples.size() / static_cast<std::size_t>(channels);
    // Fewer samples than channels make no whole frame (1 sample / 2 channels = 0); a negative
    // position marks the voice for removal.
    if (length == 0) {
      v.position = -1;
      continue;
    }
    // Clip frames advanced per output frame: a 24000 Hz clip at pitch 1 into 48000 Hz steps 0.5.
    // The sign of the pitch is dropped, so playback only runs forward.
    const double step = static_cast<double>(clip.frequency) * std::fabs(v.mix.pitch) / outputRate_;
    // Linear panning: the far side fades out, the near side stays at full gain.
    const float gain = std::max(0.0f, v.mix.gain);
    // A pan of 0.5 gives left 0.5 and right 1.0 times the gain.
    const float pan = Clamp(v.mix.pan, -1.0f, 1.0f);
    const float left = gain * std::min(1.0f, 1.0f - pan);
    const float right = gain * std::min(1.0f, 1.0f + pan);
    for (int f = 0; f < frames; ++f) {
      if (v.position >= static_cast<double>(length)) {
        if (!v.loop) break;
        // The remainder keeps the fraction, so the loop stays in time: with length 100, position
        // 100.5 becomes 0.5.
        v.position = std::fmod(v.position, static_cast<double>(length));
      }
      const std::size_t i0 = static_cast<std::size_t>(v.position);
      std::size_t i1 = i0 + 1;
      // The last frame blends into the first when looping, and otherwise holds its own value.
      if (i1 >= length) i1 = v.loop ? 0 : i0;
      const float t = static_cast<float>(v.position - static_cast<double>(i0));
      auto sample = [&](std::size_t frame, int channel) {
        return clip.samples[frame * static_cast<std::size_t>(channels) + static_cast<std::size_t>(channel)];
      };
      // A mono clip feeds both sides; channels beyond the second are not heard.
      const int rightChannel = channels > 1 ? 1 : 0;
      const float l = sample(i0, 0) + (sample(i1, 0) - sample(i0, 0)) * t;
      const float r = sample(i0, rightChannel) + (sample(i1, rightChannel) - sample(i0, rightChannel)) * t;
      out[2 * f] += l * left;
      out[2 * f + 1] += r * right;
      v.position += step;
    }
    // Finished voices are only marked here, because erasing inside the loop would invalidate the
    // iteration.
    if (!v.loop && v.position >= static_cast<double>(length)) v.position = -1;  // done
  }
  voices_.erase(std::remove_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.position < 0; }),
                voices_.end());
  // Clamping waits until all voices are summed: two at 0.8 make 1.6, which becomes 1.
  for (int i = 0; i < 2 * frames; ++i) out[i] = Clamp(out[i], -1.0f, 1.0f);
}

// ---- device -------------------------------------------------------------------------------------

/// One runtime's view of the device.
class SdlBackend : public AudioBackend {
 public:
  SdlBackend(AudioDevice& device, uint64_t owner) : device_(device), owner_(owner) {}
  ~SdlBackend() override {
    device_.Lock();
    device_.mixer_->StopAll(owner_);
    device_.Unlock();
  }
  void Start(const VoiceInfo& voice, const VoiceMix& mix, double) override {
    device_.Lock();
    device_.mixer_->Start(owner_, voice, mix);
    device_.Unlock();
  }
  void Update(const VoiceInfo& voice, const VoiceMix& mix) override {
    device_.Lock();
    device_.mixer_->Update(owner_, voice, mix);
    device_.Unlock();
  }
  void Stop(const VoiceInfo& voice, VoiceEnd, double) override {
    device_.Lock();
    device_.mixer_->Stop(owner_, voice.id);
    device_.Unlock();
  }
  void SetPaused(bool paused, double) override {
    device_.Lock();
    device_.mixer_->SetPaused(owner_, paused);
    device_.Unlock();
  }

 private:
  AudioDevice& device_;
  uint64_t owner_;
};

namespace {

/// Sends stderr to /dev/null while it lives. The sound libraries under SDL write their own lines
/// to stderr when no card answers; the one line the game logs about it is enough.
class QuietStderr {
 public:
  QuietStderr() {
    // Text buffered before the switch still belongs on the real stderr, so it is flushed first.
    std::fflush(stderr);
    saved_ = ::dup(2);
    const int null = ::open("/dev/null", O_WRONLY);
    // Without a saved copy stderr could not be restored, so it is then left alone.
    if (saved_ >= 0 && null >= 0) ::dup2(null, 2);
    if (null >= 0) ::close(null);
  }
  ~QuietStderr() {
    // Flushed while still redirected, so that leftover library text does not appear after the
    // restore.
    std::fflush(stderr);
    if (saved_ >= 0) {
      ::dup2(saved_, 2);
      ::close(saved_);
    }
  }

 private:
  int saved_ = -1;
};

}  // namespace

std::unique_ptr<AudioDevice> AudioDevice::Open(std::string& error) {
  QuietStderr quiet;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = SDL_GetError();
    return nullptr;
  }
  std::unique_ptr<AudioDevice> d(new AudioDevice());
  SDL_AudioSpec want{};
  want.freq = 48000;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = &AudioDevice::Callback;
  want.userdata = d.get();
  SDL_AudioSpec have{};
  // Only the rate may differ from the request; SDL converts format and channels itself, so
  // Callback can count on stereo floats.
  d->device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (d->device_ == 0) {
    error = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  d->rate_ = have.freq;
  d->mixer_ = std::make_unique<VoiceMixer>(have.freq);
  // SDL opens a device paused; the callback uses mixer_, so playback starts only once that exists.
  SDL_PauseAudioDevice(d->device_, 0);
  return d;
}

AudioDevice::~AudioDevice() {
  // Closing the device ends the callbacks before mixer_ is destroyed with the members.
  if (device_) SDL_CloseAudioDevice(device_);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::unique_ptr<AudioBackend> AudioDevice::MakeBackend() { return std::make_unique<SdlBackend>(*this, nextOwner_++); }

std::string AudioDevice::Describe() const {
  const char* driver = SDL_GetCurrentAudioDriver();
  return std::string("sound through ") + (driver ? driver : "?") + " at " + std::to_string(rate_) + " Hz, stereo";
}

void AudioDevice::Callback(void* self, uint8_t* stream, int bytes) {
  auto* d = static_cast<AudioDevice*>(self);
  // A stereo frame is 8 bytes, so 8192 bytes ask for 1024 frames.
  d->mixer_->Mix(reinterpret_cast<float*>(stream), bytes / static_cast<int>(2 * sizeof(float)));
}

// SDL does not run the callback while this lock is held, so long holds can delay the sound.
void AudioDevice::Lock() { SDL_LockAudioDevice(device_); }
void AudioDevice::Unlock() { SDL_UnlockAudioDevice(device_); }

}  // namespace engine::sdl
