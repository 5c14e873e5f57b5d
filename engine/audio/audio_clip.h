#pragma once
// Sound clips by name, from data/audio/:
//   - data/audio/NAME.wav: a RIFF WAVE file (PCM 8, 16, 24 or 32 bit, or 32-bit float; any rate,
//     mono or stereo);
//   - data/audio/clips.json: an index of generated tones and of files under other names:
//       {"clips": [
//         {"name": "Beep", "waveform": "sine", "frequency": 880, "length": 0.2, "volume": 0.5},
//         {"name": "Shot", "waveform": "noise", "length": 0.3, "decay": 12},
//         {"name": "Theme", "file": "music/theme.wav"}]}
//     waveform: "sine" (default), "square", "saw" or "noise"; frequency in Hz (default 440);
//     length in seconds (default 0.5); volume 0..1 (default 0.5); decay: exponential fade per
//     second (default 0); sampleRate in Hz (default 22050). An entry with "layers" is synthesised
//     from noise and tones with envelopes and filters (sound_synth.h). An index entry wins over a
//     file of the same name.
// Clips are immutable and shared (AudioClipRef); a scene field of that type holds the clip name.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/scene_data.h"

namespace engine {

class AudioClip {
 public:
  std::string name;
  float length = 0;      // seconds
  int frequency = 22050; // samples per second
  int channels = 1;
  std::vector<float> samples;  // interleaved, -1..1
  std::string origin;          // "audio/x.wav" or "audio/clips.json", for error lines
};

using AudioClipRef = std::shared_ptr<const AudioClip>;

/// A clip field: the clip's name in the scene data ("Beep"), or null for none. An unknown name is
/// a load error naming the file, object and field; the field stays empty.
template <>
struct FieldCodec<AudioClipRef> {
  static void Read(const SceneValue& v, AudioClipRef& out, LoadContext& ctx);
};

namespace audio {

/// Decodes a RIFF WAVE file held in `bytes`. Throws std::runtime_error saying what is wrong.
AudioClip DecodeWav(const std::string& bytes, const std::string& name);
/// Encodes 16-bit PCM (tools and tests).
std::string EncodeWav(const AudioClip& clip);

struct ToneRecipe {
  std::string waveform = "sine";
  float frequency = 440;
  float length = 0.5f;
  float volume = 0.5f;
  float decay = 0;
  int sampleRate = 22050;
};
/// Builds a generated clip (deterministic: the noise has a fixed seed).
AudioClip MakeTone(const std::string& name, const ToneRecipe& tone);

}  // namespace audio

/// The runtime's clips, loaded on first use of each name and kept.
class AudioClipLibrary {
 public:
  /// The clip of that name, or null. Reports each unknown or unreadable name once (error line).
  AudioClipRef Find(const std::string& name);
  /// Same, without the error line.
  AudioClipRef TryFind(const std::string& name);
  /// Adds or replaces a clip (tests, tools).
  void Add(AudioClip clip);

 private:
  AudioClipRef Load(const std::string& name, std::string& why);
  void LoadIndex();

  bool indexLoaded_ = false;
  std::shared_ptr<SceneDocument> index_;  // name -> entry of clips.json, made by LoadIndex
  std::vector<AudioClipRef> clips_;
  std::vector<std::string> failed_;
};

}  // namespace engine
