/*
 * Keeps the list of sounding voices, advances their clocks and tells the backend what changed.
 * Start and PlayUnattached compute a first mix, announce the voice and append it; EndOfFrame then
 * remixes each voice, moves its position and ends those that are done. Ending goes through End,
 * which marks a voice and informs the backend, and the marked voices are erased afterwards in one
 * sweep. Sources are matched to voices by address, with a Ref beside it that tells whether the
 * source still exists.
 */
#include "engine/audio/audio_system.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_source.h"
#include "engine/platform/log.h"

namespace engine {
namespace {
const SystemRegistrar kRegistrar([] { return std::make_unique<AudioSystem>(); });
}

AudioSystem::AudioSystem() : backend_(audio::MakeBackend()) {}

AudioSystem& AudioSystem::Get() { return *Runtime::Get().GetSystem<AudioSystem>(); }

void AudioSystem::SetPaused(bool paused) {
  // Repeating the current state returns early, so the backend sees one call per real change.
  if (paused == paused_) return;
  paused_ = paused;
  backend_->SetPaused(paused, Runtime::Get().gameTime());
}

// A NaN or infinite volume keeps the previous value, because it would otherwise spread into every
// gain.
void AudioSystem::SetVolume(float volume) { volume_ = std::isfinite(volume) ? Clamp01(volume) : volume_; }

void AudioSystem::SetGroupVolume(AudioGroup group, float volume) {
  const int g = static_cast<int>(group);
  // The range check guards the array write against an enum value made by a cast.
  if (g >= 0 && g < kAudioGroupCount && std::isfinite(volume)) groupVolumes_[g] = Clamp01(volume);
}

const Transform* AudioSystem::Listener(bool fresh) {
  // Every sound started in a frame asks for the ears; looking them up once per frame keeps a crowd
  // of shooters from scanning the scene per shot. The end-of-frame mix always looks again.
  const uint64_t frame = Runtime::Get().frameCount();
  AudioListener* cached = listener_.get();
  // The cached answer holds within one frame if the listener is still active, or if none was found
  // at all. A listener destroyed since then reads as null but was set, which forces a new search.
  if (!fresh && listenerFrame_ == frame && (cached ? cached->isActiveAndEnabled() : !listener_.WasSet())) {
    return cached ? &cached->transform() : nullptr;
  }
  // The first enabled listener on an active object, in the order of the scene's objects (the
  // runtime keeps the listeners apart: this reads them, not every object).
  AudioListener* first = nullptr;
  for (AudioListener* l : Runtime::Get().FindObjectsOfType<AudioListener>()) {
    if (l->enabled()) {
      first = l;
      break;
    }
  }
  listener_ = first ? Ref<AudioListener>(first) : Ref<AudioListener>();
  listenerFrame_ = frame;
  AudioListener* found = listener_.get();
  return found ? &found->transform() : nullptr;
}

VoiceMix AudioSystem::MixOf(const AudioSource& s, float volumeScale, const Transform* listener) const {
  VoiceMix m;
  float gain = Clamp01(s.volume) * std::max(0.0f, volumeScale) * volume_ * groupVolume(s.group);
  if (s.mute) gain = 0;
  if (s.spatial) {
    if (listener) {
      const Transform& lt = *listener;
      Vec3 d = s.transform().position() - lt.position();
      float dist = d.Length();
      // Raising hi to at least lo keeps the range ordered. When both are equal, one of the two
      // outer cases applies and the division by zero is never reached. With distances 1 and 50, a
      // source 10.8 away gets 1 - 9.8 / 49 = 0.8.
      float lo = std::max(0.0f, s.minDistance), hi = std::max(lo, s.maxDistance);
      float att = dist <= lo ? 1.0f : (dist >= hi ? 0.0f : 1.0f - (dist - lo) / (hi - lo));
      gain *= att;
      // Pan is the sideways share of the direction: 3 to the right at distance 5 gives 0.6. A
      // source practically on the listener has no direction and stays centred.
      if (dist > 1e-4f) m.pan = Clamp(Dot(d / dist, lt.right()), -1.0f, 1.0f);
    }
  }
  m.gain = gain;
  m.pitch = Clamp(std::fabs(s.pitch), 0.0f, 3.0f);
  return m;
}

void AudioSystem::Start(AudioSource& source, const AudioClipRef& clip, float volumeScale, bool oneShot) {
  Voice v;
  v.info.id = nextId_++;
  v.info.clip = clip;
  v.info.source = source.object().Path();
  // This is the requested volume for the recording, without global volume, group volume, mute or
  // distance; those go into the mix.
  v.info.volume = Clamp01(source.volume) * std::max(0.0f, volumeScale);
  v.info.loop = !oneShot && source.loop;
  v.info.oneShot = oneShot;
  v.source = Ref<AudioSource>(&source);
  v.sourcePtr = &source;
  // Remembered so that EndOfFrame can notice a changed clip field; one-shots do not follow that
  // field.
  v.playedClip = oneShot ? nullptr : source.clip;
  v.volumeScale = oneShot ? std::max(0.0f, volumeScale) : 1.0f;
  v.startFrame = Runtime::Get().frameCount();
  v.mix = MixOf(source, v.volumeScale, Listener());
  backend_->Start(v.info, v.mix, Runtime::Get().gameTime());
  voices_.push_back(std::move(v));
}

void AudioSystem::PlayUnattached(const AudioClipRef& clip, float volume, const std::string& label) {
  if (!clip) return;
  Voice v;
  v.info.id = nextId_++;
  v.info.clip = clip;
  v.info.source = label;
  v.info.volume = std::isfinite(volume) ? Clamp01(volume) : 0.0f;
  v.info.oneShot = true;
  v.unattached = true;
  v.volumeScale = v.info.volume;
  v.startFrame = Runtime::Get().frameCount();
  // Pitch and pan keep their defaults of 1 and 0, since there is no source to take them from.
  v.mix.gain = v.info.volume * volume_;
  backend_->Start(v.info, v.mix, Runtime::Get().gameTime());
  voices_.push_back(std::move(v));
}

void AudioSystem::End(Voice& v, VoiceEnd how) {
  // The guard gives the backend a single Stop per voice. The voice stays in the list until the
  // caller's sweep, so references and indexes remain valid.
  if (v.ended) return;
  v.ended = true;
  backend_->Stop(v.info, how, Runtime::Get().gameTime());
}

void AudioSystem::StopAll(const AudioSource& source, VoiceEnd how) {
  for (auto& v : voices_) {
    if (v.sourcePtr == &source && !v.ended) {
      if (how == VoiceEnd::Cut && v.info.oneShot) continue;  // a restart cuts only the main clip
      End(v, how);
    }
  }
  voices_.erase(std::remove_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.ended; }), voices_.end());
}

bool AudioSystem::IsPlaying(const AudioSource& source) const {
  for (const auto& v : voices_) {
    if (v.sourcePtr == &source && !v.ended && v.source && source.isActiveAndEnabled()) return true;
  }
  return false;
}

float AudioSystem::MainTime(const AudioSource& source) const {
  for (const auto& v : voices_) {
    // One-shots are skipped, so the time reported belongs to the clip begun by Play.
    if (v.sourcePtr == &source && !v.ended && !v.info.oneShot && v.source) return static_cast<float>(v.position);
  }
  return 0;
}

void AudioSystem::EndOfFrame() {
  Runtime& rt = Runtime::Get();
  const double dt = rt.unscaledFrameTime();
  const uint64_t frame = rt.frameCount();
  if (voices_.empty()) return;
  const Transform* listener = Listener(/*fresh=*/true);
  // The sources lie scattered over the heap: the walk asks for a source's memory some voices
  // ahead, and for its object's transform once that memory has come.
  constexpr std::size_t kAhead = 4;
  const std::size_t n = voices_.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (i + 2 * kAhead < n && !voices_[i + 2 * kAhead].unattached) {
      if (const AudioSource* ahead = voices_[i + 2 * kAhead].source.get()) __builtin_prefetch(ahead);
    }
    if (i + kAhead < n && !voices_[i + kAhead].unattached) {
      if (const AudioSource* ahead = voices_[i + kAhead].source.get()) __builtin_prefetch(&ahead->transform());
    }
    Voice& v = voices_[i];
    if (v.unattached) {
      const float gain = v.volumeScale * volume_;
      // Comparing with the last mix sent keeps unchanged voices from calling the backend every
      // frame.
      if (gain != v.mix.gain) {
        v.mix.gain = gain;
        backend_->Update(v.info, v.mix);
      }
      if (paused_ || v.startFrame == frame) continue;
      v.position += dt;
      // The small tolerance absorbs rounding: ten steps of 0.1 add up to just under 1.0, and
      // without it a one-second clip would last an extra frame.
      if (v.position + 1e-6 >= v.info.clip->length) End(v, VoiceEnd::Finished);
      continue;
    }
    AudioSource* s = v.source.get();
    if (!s || !s->isActiveAndEnabled()) {
      End(v, VoiceEnd::Cut);
      continue;
    }
    // Comes before the mix, so a voice whose clip was replaced gets no further update.
    if (!v.info.oneShot && v.playedClip != s->clip) {
      End(v, VoiceEnd::Cut);
      continue;
    }
    // The mix is refreshed before the pause test, so volume or position changes reach held voices
    // as well.
    VoiceMix mix = MixOf(*s, v.volumeScale, listener);
    if (mix.gain != v.mix.gain || mix.pitch != v.mix.pitch || mix.pan != v.mix.pan) {
      v.mix = mix;
      backend_->Update(v.info, v.mix);
    }
    bool held = s->paused() || (paused_ && !s->ignoreListenerPause);
    // A voice begun in this frame waits, as it has not yet sounded for the frame time being added.
    if (held || v.startFrame == frame) continue;
    v.position += dt * v.mix.pitch;
    double length = v.info.clip ? v.info.clip->length : 0;
    if (v.position + 1e-6 >= length) {
      if (v.info.loop && length > 0) {
        // The remainder carries the overshoot into the next round: position 0.53 in a 0.5 second
        // clip becomes 0.03, so loops do not drift. A zero length never gets here and ends the
        // voice instead.
        v.position = std::fmod(v.position, length);
      } else {
        End(v, VoiceEnd::Finished);
      }
    }
  }
  // Erasing waits until the walk is over because it would shift the indexes the loop and its
  // look-ahead rely on.
  voices_.erase(std::remove_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.ended; }), voices_.end());
}

namespace audio {
// These functions forward to the current runtime's system and hold no state themselves.
void SetPaused(bool paused) { AudioSystem::Get().SetPaused(paused); }
bool IsPaused() { return AudioSystem::Get().paused(); }
void SetVolume(float volume) { AudioSystem::Get().SetVolume(volume); }
float Volume() { return AudioSystem::Get().volume(); }
void SetGroupVolume(AudioGroup group, float volume) { AudioSystem::Get().SetGroupVolume(group, volume); }
float GroupVolume(AudioGroup group) { return AudioSystem::Get().groupVolume(group); }
NullAudioDevice* Recorder() { return AudioSystem::Get().recorder(); }
}  // namespace audio

}  // namespace engine
