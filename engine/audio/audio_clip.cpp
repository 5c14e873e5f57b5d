/*
 * Turns a clip name into sample data, from WAV files or from recipes in audio/clips.json, and
 * encodes clips as WAV. A lookup goes from TryFind to Load, which reads the index on first use and
 * then decodes a file, calls the synthesiser or makes a tone. Both outcomes are remembered, loaded
 * clips in clips_ and failed names in failed_, so repeated lookups do not touch the disk.
 * DecodeWav and MakeTone give floats from -1 to 1, interleaved by channel. Decoding reports errors
 * by exception, which Load turns into a text for its caller.
 */
#include "engine/audio/audio_clip.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "engine/audio/audio_system.h"
#include "engine/audio/sound_synth.h"
#include "engine/core/math.h"
#include "engine/core/scene_json.h"
#include "engine/platform/log.h"
#include "engine/platform/paths.h"

namespace engine {

using json = nlohmann::json;

// Null and the empty name mean "no clip" and are no error. TryFind is used so that a missing name
// is reported through ctx instead of by Find's own log line.
void FieldCodec<AudioClipRef>::Read(const SceneValue& value, AudioClipRef& out, LoadContext& ctx) {
  const nlohmann::json& v = Json(value);
  out = nullptr;
  if (v.is_null()) return;
  if (!v.is_string()) detail::TypeMismatch(v, "a sound clip name");
  std::string name = v.get<std::string>();
  if (name.empty()) return;
  out = AudioSystem::Get().clips().TryFind(name);
  if (!out) ctx.Error("there is no sound clip named \"" + name + "\" in data/audio");
}

namespace audio {
namespace {

// Little-endian, without a bounds check: the caller must know that four bytes are there. The casts
// to unsigned char keep bytes from 0x80 up from being sign-extended. The bytes 44 AC 00 00 give
// 0x44 + 0xAC * 256 = 44100.
uint32_t U32(const std::string& b, std::size_t at) {
  return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}
uint16_t U16(const std::string& b, std::size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}

void Put32(std::string& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
void Put16(std::string& b, uint16_t v) {
  b.push_back(static_cast<char>(v & 0xff));
  b.push_back(static_cast<char>(v >> 8));
}

}  // namespace

// Walks the chunks first and converts afterwards, so "fmt " and "data" may come in either order.
// Throws std::runtime_error for input it cannot use.
AudioClip DecodeWav(const std::string& b, const std::string& name) {
  auto fail = [&](const std::string& why) { throw std::runtime_error(name + ": not a usable WAVE file: " + why); };
  if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) fail("no RIFF/WAVE header");
  uint16_t format = 0, channels = 0, bits = 0, blockAlign = 0;
  uint32_t rate = 0;
  bool haveFmt = false;
  std::size_t dataAt = 0, dataSize = 0;
  std::size_t at = 12;
  while (at + 8 <= b.size()) {
    std::string id = b.substr(at, 4);
    std::size_t size = U32(b, at + 4);
    std::size_t body = at + 8;
    // The loop condition ensures body <= b.size(), so the subtraction cannot wrap; body + size
    // could overflow where size_t has 32 bits.
    if (size > b.size() - body) {
      if (id == "data") size = b.size() - body;  // a truncated last chunk: keep what is there
      else fail("chunk \"" + id + "\" runs past the end of the file");
    }
    if (id == "fmt ") {
      if (size < 16) fail("the fmt chunk is too short");
      format = U16(b, body);
      channels = U16(b, body + 2);
      rate = U32(b, body + 4);
      blockAlign = U16(b, body + 12);
      bits = U16(b, body + 14);
      // The real format code is the first two bytes of the sub-format at byte 24, hence the
      // minimum of 26. A shorter chunk keeps 0xFFFE and is refused below.
      if (format == 0xFFFE && size >= 26) format = U16(b, body + 24);  // extensible: the sub-format
      haveFmt = true;
    } else if (id == "data") {
      dataAt = body;
      dataSize = size;
    }
    // Chunks are padded to an even length that their size leaves out: after a body of 5 bytes the
    // next chunk starts at body + 6.
    at = body + size + (size & 1);
  }
  if (!haveFmt) fail("no fmt chunk");
  // 0 can stand for "none" because the first chunk body starts at byte 20.
  if (dataAt == 0) fail("no data chunk");
  if (format != 1 && format != 3) fail("format " + std::to_string(format) + " is neither PCM (1) nor float (3)");
  if (channels < 1 || channels > 8) fail(std::to_string(channels) + " channels");
  if (rate < 1000 || rate > 384000) fail("sample rate " + std::to_string(rate));
  if (format == 1 && bits != 8 && bits != 16 && bits != 24 && bits != 32) fail(std::to_string(bits) + "-bit PCM");
  if (format == 3 && bits != 32) fail(std::to_string(bits) + "-bit float");
  std::size_t bytesPer = bits / 8;
  // The loop below steps by bytesPer alone, so samples must be packed without gaps: 16-bit stereo
  // needs blocks of 2 * 2 = 4 bytes.
  if (blockAlign != bytesPer * channels) fail("block size " + std::to_string(blockAlign) + " does not match");

  AudioClip clip;
  clip.name = name;
  clip.channels = channels;
  clip.frequency = static_cast<int>(rate);
  std::size_t count = dataSize / bytesPer;
  // Drops an incomplete last frame, such as a truncated file can leave: 7 stereo samples become 6.
  count -= count % channels;
  clip.samples.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    std::size_t p = dataAt + i * bytesPer;
    float v = 0;
    if (format == 3) {
      uint32_t raw = U32(b, p);
      std::memcpy(&v, &raw, 4);
      // NaN would pass through the clamp below unchanged.
      if (!std::isfinite(v)) v = 0;
    } else if (bits == 8) {
      // 8-bit WAVE samples are unsigned around 128: 0 gives -1, 128 gives 0 and 255 gives about
      // 0.992.
      v = (static_cast<unsigned char>(b[p]) - 128) / 128.0f;
    } else if (bits == 16) {
      v = static_cast<int16_t>(U16(b, p)) / 32768.0f;
    } else if (bits == 24) {
      // The three bytes go to the top of the 32-bit value so that their sign bit becomes its sign
      // bit: 00 00 80 is 0x80000000, which gives -1.
      int32_t s = static_cast<int32_t>(static_cast<uint32_t>(static_cast<unsigned char>(b[p])) << 8 |
                                       static_cast<uint32_t>(static_cast<unsigned char>(b[p + 1])) << 16 |
                                       static_cast<uint32_t>(static_cast<unsigned char>(b[p + 2])) << 24);
      v = static_cast<float>(s / 2147483648.0);
    } else {
      v = static_cast<float>(static_cast<int32_t>(U32(b, p)) / 2147483648.0);
    }
    clip.samples[i] = std::clamp(v, -1.0f, 1.0f);
  }
  // count covers all channels, so it is first divided into frames: 88200 stereo samples at 44100
  // Hz last 1 second.
  clip.length = static_cast<float>(static_cast<double>(count / channels) / rate);
  return clip;
}

// Writes 16-bit PCM whatever the clip was decoded from. The sizes are 32-bit fields, so the sample
// bytes plus 36 must stay below 4 GiB.
std::string EncodeWav(const AudioClip& clip) {
  std::string b = "RIFF";
  uint32_t dataBytes = static_cast<uint32_t>(clip.samples.size() * 2);
  // The 36 bytes are what follows this field ahead of the samples: 4 for "WAVE", 8 + 16 for the
  // fmt chunk and 8 for the data header.
  Put32(b, 36 + dataBytes);
  b += "WAVEfmt ";
  Put32(b, 16);
  Put16(b, 1);
  Put16(b, static_cast<uint16_t>(clip.channels));
  Put32(b, static_cast<uint32_t>(clip.frequency));
  Put32(b, static_cast<uint32_t>(clip.frequency * clip.channels * 2));
  Put16(b, static_cast<uint16_t>(clip.channels * 2));
  Put16(b, 16);
  b += "data";
  Put32(b, dataBytes);
  for (float s : clip.samples) {
    // Scaling by 32767 lets +1 fit into int16_t. DecodeWav divides by 32768, so a full-scale
    // sample comes back as about 0.99997.
    auto v = static_cast<int16_t>(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f));
    Put16(b, static_cast<uint16_t>(v));
  }
  return b;
}

AudioClip MakeTone(const std::string& name, const ToneRecipe& tone) {
  AudioClip clip;
  clip.name = name;
  // Clamped before use, since the rate is a divisor below.
  clip.frequency = std::clamp(tone.sampleRate, 1000, 192000);
  clip.channels = 1;
  auto n = static_cast<std::size_t>(std::max(0.0f, tone.length) * clip.frequency);
  clip.samples.resize(n);
  // A fixed start value makes the same noise recipe give the same samples on each call. It must
  // not be 0, because the shifts and xors below would then stay at 0.
  uint32_t noise = 0x9E3779B9u;
  for (std::size_t i = 0; i < n; ++i) {
    double t = static_cast<double>(i) / clip.frequency;
    // The position within the current cycle, from 0 up to 1: at 440 Hz, t = 0.01 is 4.4 cycles and
    // gives 0.4.
    double phase = std::fmod(t * tone.frequency, 1.0);
    double v = 0;
    if (tone.waveform == "square") {
      v = phase < 0.5 ? 1 : -1;
    } else if (tone.waveform == "saw") {
      v = 2 * phase - 1;
    } else if (tone.waveform == "noise") {
      noise ^= noise << 13;
      noise ^= noise >> 17;
      noise ^= noise << 5;
      v = (noise / 4294967295.0) * 2 - 1;
    } else {
      v = std::sin(2 * kPi * phase);
    }
    // Exponential fade per second: a decay of 2 leaves exp(-1), about 0.37, after half a second.
    // Zero or a negative decay means no fade.
    double env = tone.decay > 0 ? std::exp(-tone.decay * t) : 1;
    clip.samples[i] = static_cast<float>(v * env * std::clamp(tone.volume, 0.0f, 1.0f));
  }
  // Taken from the whole number of samples, so it can be slightly below the recipe's length.
  clip.length = static_cast<float>(static_cast<double>(n) / clip.frequency);
  return clip;
}

}  // namespace audio

// ---- library ------------------------------------------------------------------------------------

namespace {

// Subfolders such as "ui/click" pass. Any ".." is refused, even inside a name like "ui..click".
bool SafeName(const std::string& n) {
  return !n.empty() && n.front() != '/' && n.find("..") == std::string::npos && n.find('\\') == std::string::npos;
}

}  // namespace

void AudioClipLibrary::LoadIndex() {
  // Set before reading, so a missing or broken index is not tried again; index_ then stays without
  // entries and lookups go on to the WAV files.
  indexLoaded_ = true;
  index_ = std::make_shared<SceneDocument>();
  json& index = index_->json;
  auto path = ContentPath("audio/clips.json");
  std::error_code ec;
  // The index is optional, so its absence is not logged.
  if (!std::filesystem::exists(path, ec)) return;
  json doc;
  try {
    doc = json::parse(ReadFile(path));
  } catch (const std::exception& e) {
    log::Error(std::string("audio/clips.json: cannot be read (") + e.what() + "); only WAV files are used.");
    return;
  }
  if (!doc.is_object() || !doc.contains("clips") || !doc["clips"].is_array()) {
    log::Error("audio/clips.json: must be {\"clips\": [...]}; only WAV files are used.");
    return;
  }
  const json& list = doc["clips"];
  for (std::size_t i = 0; i < list.size(); ++i) {
    const json& e = list[i];
    std::string at = "audio/clips.json: clips[" + std::to_string(i) + "]";
    if (!e.is_object() || !e.contains("name") || !e["name"].is_string() || e["name"].get<std::string>().empty()) {
      log::Error(at + ": a clip needs a \"name\" text; it is skipped.");
      continue;
    }
    std::string name = e["name"].get<std::string>();
    if (index.contains(name)) {
      log::Error(at + ": \"" + name + "\" is listed twice; the first entry is kept.");
      continue;
    }
    // Unknown keys are only reported; the entry is still stored whole below.
    for (auto it = e.begin(); it != e.end(); ++it) {
      static const char* kKeys[] = {"name",  "file",       "waveform", "frequency", "length",
                                    "volume", "decay",     "sampleRate", "layers",  "seed"};
      if (std::none_of(std::begin(kKeys), std::end(kKeys), [&](const char* k) { return it.key() == k; })) {
        log::Error(at + " \"" + name + "\": unknown key \"" + it.key() + "\" is ignored.");
      }
    }
    index[name] = e;
  }
}

// An index entry wins over a WAV file of the same name, and if it fails there is no fallback to
// that file. Within an entry "file" comes before "layers", and "layers" before the tone keys. When
// null is returned, `why` holds the reason.
AudioClipRef AudioClipLibrary::Load(const std::string& name, std::string& why) {
  if (!indexLoaded_) LoadIndex();
  const json& index = index_->json;
  if (index.contains(name)) {
    const json& e = index[name];
    std::string at = "audio/clips.json: \"" + name + "\"";
    if (e.contains("file")) {
      std::string file = e["file"].is_string() ? e["file"].get<std::string>() : "";
      if (!SafeName(file)) {
        why = at + ": \"file\" must be a file name under data/audio";
        return nullptr;
      }
      try {
        auto clip = audio::DecodeWav(ReadFile(ContentPath("audio/" + file)), name);
        clip.origin = "audio/" + file;
        return std::make_shared<const AudioClip>(std::move(clip));
      } catch (const std::exception& ex) {
        why = at + ": " + ex.what();
        return nullptr;
      }
    }
    if (e.contains("layers")) {
      auto clip = audio::Synthesise(name, audio::ReadSynthRecipe(e, at));
      clip.origin = "audio/clips.json";
      return std::make_shared<const AudioClip>(std::move(clip));
    }
    audio::ToneRecipe tone;
    auto num = [&](const char* key, float& out) {
      if (!e.contains(key)) return;
      if (e[key].is_number()) out = e[key].get<float>();
      else log::Error(at + ": \"" + key + "\" must be a number; the default is used.");
    };
    num("frequency", tone.frequency);
    num("length", tone.length);
    num("volume", tone.volume);
    num("decay", tone.decay);
    // Goes through a float so that num can read it; MakeTone clamps the result to its range.
    float rate = static_cast<float>(tone.sampleRate);
    num("sampleRate", rate);
    tone.sampleRate = static_cast<int>(rate);
    if (e.contains("waveform")) {
      std::string w = e["waveform"].is_string() ? e["waveform"].get<std::string>() : "";
      if (w == "sine" || w == "square" || w == "saw" || w == "noise") tone.waveform = w;
      else log::Error(at + ": \"waveform\" must be sine, square, saw or noise; sine is used.");
    }
    // Written as !(length > 0) so that NaN is caught too. An excessive length is replaced, not
    // cut: 700 becomes 0.5, not 600.
    if (!(tone.length > 0) || tone.length > 600) {
      log::Error(at + ": \"length\" must be above 0 and at most 600 seconds; 0.5 is used.");
      tone.length = 0.5f;
    }
    auto clip = audio::MakeTone(name, tone);
    clip.origin = "audio/clips.json";
    return std::make_shared<const AudioClip>(std::move(clip));
  }
  // Checked just here because an indexed name is not used as a path; its "file" is.
  if (!SafeName(name)) {
    why = "\"" + name + "\" is not a clip name";
    return nullptr;
  }
  auto path = ContentPath("audio/" + name + ".wav");
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) {
    // TryFind recognises the words "there is no sound clip" and stays quiet for them, so the two
    // texts must change together.
    why = "there is no sound clip named \"" + name + "\" (neither in audio/clips.json nor audio/" + name + ".wav)";
    return nullptr;
  }
  try {
    auto clip = audio::DecodeWav(ReadFile(path), name);
    clip.origin = "audio/" + name + ".wav";
    return std::make_shared<const AudioClip>(std::move(clip));
  } catch (const std::exception& ex) {
    why = std::string("audio/") + name + ".wav: " + ex.what();
    return nullptr;
  }
}

AudioClipRef AudioClipLibrary::TryFind(const std::string& name) {
  for (const auto& c : clips_) {
    if (c->name == name) return c;
  }
  // A failed name is not retried, even if its file appears later; Add clears it from the list.
  if (std::find(failed_.begin(), failed_.end(), name) != failed_.end()) return nullptr;
  std::string why;
  AudioClipRef clip = Load(name, why);
  if (!clip) {
    failed_.push_back(name);
    if (!why.empty() && why.find("there is no sound clip") == std::string::npos) log::Error("AudioClip: " + why);
    return nullptr;
  }
  clips_.push_back(clip);
  return clip;
}

AudioClipRef AudioClipLibrary::Find(const std::string& name) {
  // Must be read before TryFind, which itself adds a failing name to failed_. The line is
  // therefore logged only when this call is the first to fail for the name.
  bool known = std::find(failed_.begin(), failed_.end(), name) != failed_.end();
  AudioClipRef clip = TryFind(name);
  if (!clip && !known) log::Error("AudioClip: there is no sound clip named \"" + name + "\" in data/audio.");
  return clip;
}

// The old clip leaves the list, but holders of a reference keep it alive and go on using its
// samples. Clearing failed_ as well keeps a name from standing in both lists.
void AudioClipLibrary::Add(AudioClip clip) {
  std::string name = clip.name;
  clips_.erase(std::remove_if(clips_.begin(), clips_.end(), [&](const AudioClipRef& c) { return c->name == name; }),
               clips_.end());
  failed_.erase(std::remove(failed_.begin(), failed_.end(), name), failed_.end());
  clips_.push_back(std::make_shared<const AudioClip>(std::move(clip)));
}

}  // namespace engine
