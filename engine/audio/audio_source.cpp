/*
 * Gives scene objects their sound controls, while the voices and clocks live in AudioSystem. Play,
 * Stop and PlayOneShot turn into calls on that system, and isPlaying and time ask it. The source
 * itself keeps its fields and a pause flag, which the system reads at the end of each frame.
 */
#include "engine/audio/audio_source.h"

#include <algorithm>

#include "engine/audio/audio_system.h"

namespace engine {

KORVATH_REGISTER(AudioSource) {
  t.Field("clip", &AudioSource::clip)
      .Field("volume", &AudioSource::volume)
      .Field("pitch", &AudioSource::pitch)
      .Field("loop", &AudioSource::loop)
      .Field("mute", &AudioSource::mute)
      .Field("playOnAwake", &AudioSource::playOnAwake)
      .Field("spatial", &AudioSource::spatial)
      .Field("minDistance", &AudioSource::minDistance)
      .Field("maxDistance", &AudioSource::maxDistance)
      .Field("ignoreListenerPause", &AudioSource::ignoreListenerPause)
      .Field("group", &AudioSource::group)
      .Op("Play", &AudioSource::Play)
      .Op("Stop", &AudioSource::Stop)
      .Op("Pause", &AudioSource::Pause)
      .Op("UnPause", &AudioSource::UnPause)
      .Op("SetClipByName", &AudioSource::SetClipByName);
}

KORVATH_REGISTER(AudioListener) {}

void AudioSource::OnEnable() {
  // Testing the clip here lets a source without one be enabled without the error line Play would
  // report.
  if (playOnAwake && clip) Play();
}

void AudioSource::Play() {
  if (!clip) {
    ReportErrorOnce("noClip", "no clip to play.");
    return;
  }
  AudioSystem& sys = AudioSystem::Get();
  // The old main voice is cut before the new one starts, so the clip never overlaps itself;
  // one-shots play on.
  sys.StopAll(*this, VoiceEnd::Cut);
  paused_ = false;
  sys.Start(*this, clip, 1, false);
}

void AudioSource::Stop() {
  paused_ = false;
  AudioSystem::Get().StopAll(*this, VoiceEnd::Stopped);
}

// Sets a flag and leaves the voices in place, so their positions are kept and isPlaying stays
// true.
void AudioSource::Pause() { paused_ = true; }
void AudioSource::UnPause() { paused_ = false; }

void AudioSource::PlayOneShot(const AudioClipRef& oneShot, float volumeScale) {
  if (!oneShot) {
    ReportErrorOnce("noClip", "PlayOneShot was given no clip.");
    return;
  }
  // The pause flag is left alone, so a one-shot started on a paused source is held until UnPause,
  // Play or Stop clears it.
  AudioSystem::Get().Start(*this, oneShot, volumeScale, true);
}

bool AudioSource::isPlaying() const { return AudioSystem::Get().IsPlaying(*this); }

float AudioSource::time() const { return AudioSystem::Get().MainTime(*this); }

void AudioSource::SetClipByName(const std::string& name) { clip = AudioSystem::Get().clips().Find(name); }

}  // namespace engine
