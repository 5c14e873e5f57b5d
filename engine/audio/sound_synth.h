#pragma once
// Sounds synthesised from a description instead of recorded: a clip is a sum of layers, each a
// source (noise or a tone that may sweep in pitch) shaped by an envelope and an optional filter
// that may sweep too. In data/audio/clips.json:
//   {"name": "Shot_Ak", "length": 0.45, "volume": 0.9, "seed": 3, "layers": [
//     {"source": "noise", "attack": 0.001, "decay": 18, "filter": {"type": "lowpass", "cutoff": 5000, "cutoffEnd": 600}},
//     {"source": "sine", "frequency": 150, "frequencyEnd": 45, "decay": 25, "volume": 0.8}]}
// Layer keys: source "noise" | "sine" | "square" | "saw" | "triangle"; frequency and frequencyEnd
// in Hz (an exponential sweep over the layer's length); volume 0..1; start and length in seconds
// (default: from 0 to the clip's end); attack (seconds of linear rise), decay (exponential fall per
// second after the attack), release (seconds of linear fade at the layer's end); wobble and
// wobbleRate: slow random swell of the loudness (0..1, per second, for wind); filter type
// "lowpass" | "highpass" | "bandpass" with cutoff, cutoffEnd (Hz) and q. The result is scaled by the
// clip's volume and kept within -1..1. The same description and seed always give the same samples.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"

namespace engine::audio {

struct SynthFilter {
  std::string type;  // "" none, "lowpass", "highpass", "bandpass"
  float cutoff = 1000;
  float cutoffEnd = -1;  // < 0: no sweep
  float q = 0.707f;
};

struct SynthLayer {
  std::string source = "noise";
  float frequency = 440;
  float frequencyEnd = -1;  // < 0: no sweep
  float volume = 1;
  float start = 0;
  float length = -1;  // < 0: to the clip's end
  float attack = 0.002f;
  float decay = 0;
  float release = 0.01f;
  float wobble = 0;
  float wobbleRate = 0.5f;
  SynthFilter filter;
};

struct SynthRecipe {
  float length = 0.5f;  // seconds
  float volume = 0.8f;
  int sampleRate = 22050;
  uint32_t seed = 1;
  std::vector<SynthLayer> layers;
};

/// The samples of a description (mono).
AudioClip Synthesise(const std::string& name, const SynthRecipe& recipe);

/// Reads a description from a clips.json entry; each bad value is one error line that names `at`
/// and the key, and its default is used.
SynthRecipe ReadSynthRecipe(const SceneValue& entry, const std::string& at);

}  // namespace engine::audio
