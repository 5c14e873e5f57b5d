/*
 * Records what an audio backend is told and chooses the backend for a new audio system. Start,
 * Stop and SetPaused append to one event list in call order, while Start and Stop also keep a map
 * of live voices keyed by voice id. Update touches only that map, so an event keeps the gain,
 * pitch and pan its voice started with.
 */
#include "engine/audio/audio_device.h"

#include <algorithm>

namespace engine {

const char* AudioEventKindName(AudioEvent::Kind kind) {
  switch (kind) {
    case AudioEvent::Kind::Play: return "play";
    case AudioEvent::Kind::OneShot: return "oneshot";
    case AudioEvent::Kind::Stop: return "stop";
    case AudioEvent::Kind::End: return "end";
    case AudioEvent::Kind::Cut: return "cut";
    case AudioEvent::Kind::Pause: return "pause";
    case AudioEvent::Kind::Resume: return "resume";
  }
  return "play";
}

void NullAudioDevice::Start(const VoiceInfo& voice, const VoiceMix& mix, double gameTime) {
  AudioEvent e;
  e.kind = voice.oneShot ? AudioEvent::Kind::OneShot : AudioEvent::Kind::Play;
  e.time = gameTime;
  e.source = voice.source;
  e.clip = voice.clip ? voice.clip->name : std::string();
  e.volume = voice.volume;
  e.gain = mix.gain;
  e.pitch = mix.pitch;
  e.pan = mix.pan;
  e.loop = voice.loop;
  events_.push_back(std::move(e));
  live_[voice.id] = {e.clip, mix};
}

void NullAudioDevice::Update(const VoiceInfo& voice, const VoiceMix& mix) {
  // An update for an id that is not live is dropped rather than inserted, so a stopped voice
  // cannot count again in LoudestLiveGain.
  auto it = live_.find(voice.id);
  if (it != live_.end()) it->second.mix = mix;
}

float NullAudioDevice::LoudestLiveGain() const {
  float loudest = 0;
  for (const auto& [id, v] : live_) loudest = std::max(loudest, v.mix.gain);
  return loudest;
}

void NullAudioDevice::Stop(const VoiceInfo& voice, VoiceEnd how, double gameTime) {
  AudioEvent e;
  e.kind = how == VoiceEnd::Stopped ? AudioEvent::Kind::Stop
           : how == VoiceEnd::Finished ? AudioEvent::Kind::End
                                       : AudioEvent::Kind::Cut;
  e.time = gameTime;
  e.source = voice.source;
  e.clip = voice.clip ? voice.clip->name : std::string();
  e.volume = voice.volume;
  e.loop = voice.loop;
  events_.push_back(std::move(e));
  live_.erase(voice.id);
}

void NullAudioDevice::SetPaused(bool paused, double gameTime) {
  AudioEvent e;
  e.kind = paused ? AudioEvent::Kind::Pause : AudioEvent::Kind::Resume;
  e.time = gameTime;
  events_.push_back(std::move(e));
}

std::size_t NullAudioDevice::Count(AudioEvent::Kind kind, const std::string& clip) const {
  std::size_t n = 0;
  for (const auto& e : events_) {
    // An empty clip name matches every event of the kind, including pause and resume events, which
    // carry no clip.
    if (e.kind == kind && (clip.empty() || e.clip == clip)) ++n;
  }
  return n;
}

namespace audio {
namespace {
// The function-local static is built on first use, so setting a factory during static
// initialisation works too.
BackendFactory& Factory() {
  static BackendFactory factory;
  return factory;
}
}  // namespace

void SetBackendFactory(BackendFactory factory) { Factory() = std::move(factory); }

std::unique_ptr<AudioBackend> MakeBackend() {
  // No factory and a factory that returns null both end at the null device, so the caller gets a
  // backend either way.
  if (Factory()) {
    if (auto b = Factory()()) return b;
  }
  return std::make_unique<NullAudioDevice>();
}
}  // namespace audio

}  // namespace engine
