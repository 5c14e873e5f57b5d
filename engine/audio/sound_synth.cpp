/*
 * Turns JSON descriptions into mono sample buffers. ReadSynthRecipe checks an entry and fills a
 * SynthRecipe, logging bad values; Synthesise then renders it without logging. Each layer is
 * generated sample by sample (source, then filter, then envelope and wobble) and added to one
 * buffer of doubles, which is scaled and limited only after the last layer. Filter memory,
 * oscillator phase and noise state are local to a layer, so layers affect each other only through
 * the sum and the running seed.
 */
#include "engine/audio/sound_synth.h"

#include <algorithm>
#include <cmath>

#include "engine/core/math.h"
#include "engine/core/scene_json.h"
#include "engine/platform/log.h"

namespace engine::audio {
namespace {

using json = nlohmann::json;

/// A two-pole filter (the usual audio-cookbook biquad), coefficients refreshed as its cutoff moves.
class Biquad {
 public:
  // Recomputes the coefficients but leaves the sample history alone, so the cutoff can move in
  // mid-sound without restarting the filter. The cutoff is held between 10 Hz and 0.45 of the
  // sample rate (9922.5 Hz at 22050), which stays below half the rate, where the design breaks
  // down. An unrecognised type gives a lowpass.
  void Set(const std::string& type, double cutoff, double q, double rate) {
    const double f = std::clamp(cutoff, 10.0, rate * 0.45);
    const double w = 2 * kPi * f / rate;
    const double cw = std::cos(w), sw = std::sin(w);
    const double alpha = sw / (2 * std::max(0.05, q));
    double b0, b1, b2;
    if (type == "highpass") {
      b0 = (1 + cw) / 2;
      b1 = -(1 + cw);
      b2 = (1 + cw) / 2;
    } else if (type == "bandpass") {
      b0 = alpha;
      b1 = 0;
      b2 = -alpha;
    } else {
      b0 = (1 - cw) / 2;
      b1 = 1 - cw;
      b2 = (1 - cw) / 2;
    }
    // Dividing everything by a0 here saves Step a division on each sample.
    const double a0 = 1 + alpha;
    b0_ = b0 / a0;
    b1_ = b1 / a0;
    b2_ = b2 / a0;
    a1_ = -2 * cw / a0;
    a2_ = (1 - alpha) / a0;
  }
  // Each output depends on the last two inputs and outputs, so samples must be passed in order,
  // once each. The older value is shifted before the newer one overwrites it.
  double Step(double x) {
    const double y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
    x2_ = x1_;
    x1_ = x;
    y2_ = y1_;
    y1_ = y;
    return y;
  }

 private:
  // These starting coefficients pass the input through unchanged until Set is called.
  double b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
  double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

// A xorshift generator. A state of 0 would stay 0 for good, so it has to be seeded with a non-zero
// value; Synthesise ensures this by setting the lowest bit.
struct Noise {
  uint32_t state;
  double Next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return (state / 4294967295.0) * 2 - 1;
  }
};

// Moves by equal ratios rather than equal steps: from 150 to 45, the halfway value is 150 *
// sqrt(0.3), about 82, not 97.5. An end of 0 or below means no sweep, which is how the -1 defaults
// work.
double Sweep(double from, double to, double t) {
  if (to <= 0 || from <= 0) return from;
  return from * std::pow(to / from, std::clamp(t, 0.0, 1.0));
}

}  // namespace

AudioClip Synthesise(const std::string& name, const SynthRecipe& recipe) {
  AudioClip clip;
  clip.name = name;
  clip.channels = 1;
  clip.frequency = std::clamp(recipe.sampleRate, 8000, 96000);
  const double rate = clip.frequency;
  const auto n = static_cast<std::size_t>(std::clamp(recipe.length, 0.01f, 600.0f) * rate);
  std::vector<double> mix(n, 0.0);
  uint32_t layerSeed = recipe.seed * 2654435761u + 1u;
  for (const SynthLayer& layer : recipe.layers) {
    // Steps the seed once per layer, so two identical layers still get different noise. The seed
    // depends on a layer's place in the list: inserting one changes the noise of those after it.
    // Unsigned overflow wraps and is relied on.
    layerSeed = layerSeed * 1664525u + 1013904223u;
    Noise noise{layerSeed | 1u};
    Noise wobbleNoise{(layerSeed ^ 0x5bd1e995u) | 1u};
    const auto first = static_cast<std::size_t>(std::max(0.0f, layer.start) * rate);
    const double length = layer.length > 0 ? layer.length : std::max(0.0, n / rate - layer.start);
    // Cuts the layer to the samples left in the clip, which keeps first + i inside mix. The
    // comparison comes before the subtraction because the sizes are unsigned. With 11025 samples
    // at 22050 Hz, a start of 0.4 s gives first = 8820 and at most 2205 samples.
    const auto count = std::min(n > first ? n - first : 0, static_cast<std::size_t>(length * rate));
    Biquad filter;
    const bool filtered = !layer.filter.type.empty();
    double phase = 0;
    double wobbleFrom = 0, wobbleTo = wobbleNoise.Next();
    const double wobbleStep = std::max(0.01, static_cast<double>(layer.wobbleRate));
    for (std::size_t i = 0; i < count; ++i) {
      const double t = i / rate;
      const double along = length > 0 ? t / length : 0;
      const double freq = Sweep(layer.frequency, layer.frequencyEnd, along);
      // Phase is accumulated in cycles instead of computed from t * freq, so the waveform stays
      // continuous while the frequency sweeps.
      phase = std::fmod(phase + freq / rate, 1.0);
      double v;
      if (layer.source == "noise") v = noise.Next();
      else if (layer.source == "square") v = phase < 0.5 ? 1 : -1;
      else if (layer.source == "saw") v = 2 * phase - 1;
      else if (layer.source == "triangle") v = 1 - 4 * std::fabs(phase - 0.5);
      else v = std::sin(2 * kPi * phase);
      if (filtered) {
        // Refreshing the coefficients every 32 samples (about 1.5 ms at 22050 Hz) avoids
        // trigonometry on each one. Sample 0 is included, so the filter is set before its first
        // Step.
        if (i % 32 == 0) {
          const double cutoff = Sweep(layer.filter.cutoff, layer.filter.cutoffEnd, along);
          filter.Set(layer.filter.type, cutoff, layer.filter.q, rate);
        }
        v = filter.Step(v);
      }
      double env = 1;
      // The decay is timed from the end of the attack, so it starts at full level where the rise
      // stops. A decay of 18 leaves exp(-1.8), about 0.17, after 0.1 s.
      if (layer.attack > 0 && t < layer.attack) env = t / layer.attack;
      else if (layer.decay > 0) env = std::exp(-layer.decay * (t - std::max(0.0f, layer.attack)));
      const double left = length - t;
      if (layer.release > 0 && left < layer.release) env *= std::max(0.0, left / layer.release);
      if (layer.wobble > 0) {
        // A random swell: smooth steps between random levels, wobbleRate of them a second.
        const double u = t * wobbleStep;
        const double k = u - std::floor(u);
        // True on the first sample after u passes a whole number, when the old target becomes the
        // new start and the level stays continuous. Sample 0 also has k = 0 but must not use up
        // the first target. A wobbleRate of 0.5 draws a level every 2 s.
        if (i > 0 && k < wobbleStep / rate) {
          wobbleFrom = wobbleTo;
          wobbleTo = wobbleNoise.Next();
        }
        const double s = wobbleFrom + (wobbleTo - wobbleFrom) * (k * k * (3 - 2 * k));
        // s lies in -1..1, so wobble only lowers the loudness: at 0.4 the factor runs from 0.6 to
        // 1.
        env *= 1 - Clamp01(layer.wobble) * 0.5 * (1 - s);
      }
      mix[first + i] += v * env * Clamp01(layer.volume);
    }
  }
  clip.samples.resize(n);
  const double gain = Clamp01(recipe.volume);
  // Dividing by tanh(1.2) maps a scaled sum of 1 to exactly 1, while 0.5 is lifted to about 0.64.
  // Sums beyond 1 are held at the limit by the clamp.
  for (std::size_t i = 0; i < n; ++i) {
    // A soft limit keeps loud layered sounds within range without a hard clip.
    clip.samples[i] = static_cast<float>(std::clamp(std::tanh(mix[i] * gain * 1.2) / std::tanh(1.2), -1.0, 1.0));
  }
  clip.length = static_cast<float>(n / rate);
  return clip;
}

SynthRecipe ReadSynthRecipe(const SceneValue& entry, const std::string& at) {
  const json& e = Json(entry);
  SynthRecipe recipe;
  // A missing key silently keeps the value already in out, so callers pass fields that hold their
  // defaults.
  auto number = [&](const json& obj, const char* key, float& out, const std::string& where) {
    if (!obj.contains(key)) return;
    if (obj[key].is_number()) out = obj[key].get<float>();
    else log::Error(where + ": \"" + key + "\" must be a number; the default is used.");
  };
  number(e, "length", recipe.length, at);
  number(e, "volume", recipe.volume, at);
  // The helper reads only floats, so these two integers pass through float copies that start at
  // the recipe's defaults. The sample rate's range is left to Synthesise, which clamps it.
  float rate = static_cast<float>(recipe.sampleRate), seed = static_cast<float>(recipe.seed);
  number(e, "sampleRate", rate, at);
  number(e, "seed", seed, at);
  recipe.sampleRate = static_cast<int>(rate);
  recipe.seed = static_cast<uint32_t>(std::max(0.0f, seed));
  // The negated comparison also rejects NaN, which a plain length <= 0 would let through.
  if (!(recipe.length > 0) || recipe.length > 600) {
    log::Error(at + ": \"length\" must be above 0 and at most 600 seconds; 0.5 is used.");
    recipe.length = 0.5f;
  }
  const json& layers = e["layers"];
  if (!layers.is_array()) {
    log::Error(at + ": \"layers\" must be a list; the clip is silent.");
    return recipe;
  }
  // Both lists must match the branches in Synthesise and Biquad::Set. A name added only here would
  // be accepted and then rendered as a sine or a lowpass, the fallbacks there.
  static const char* kSources[] = {"noise", "sine", "square", "saw", "triangle"};
  static const char* kFilters[] = {"lowpass", "highpass", "bandpass"};
  for (std::size_t i = 0; i < layers.size(); ++i) {
    const json& l = layers[i];
    const std::string where = at + " layers[" + std::to_string(i) + "]";
    if (!l.is_object()) {
      log::Error(where + ": a layer must be an object; it is skipped.");
      continue;
    }
    SynthLayer layer;
    if (l.contains("source")) {
      const std::string s = l["source"].is_string() ? l["source"].get<std::string>() : "";
      if (std::find(std::begin(kSources), std::end(kSources), s) == std::end(kSources)) {
        log::Error(where + ": \"source\" must be noise, sine, square, saw or triangle; noise is used.");
      } else {
        layer.source = s;
      }
    }
    // Binds each key to its field. Values are stored as given; Synthesise limits volume and wobble
    // to 0..1 when it uses them.
    for (auto [key, out] : {std::pair{"frequency", &layer.frequency}, {"frequencyEnd", &layer.frequencyEnd},
                            {"volume", &layer.volume}, {"start", &layer.start}, {"length", &layer.length},
                            {"attack", &layer.attack}, {"decay", &layer.decay}, {"release", &layer.release},
                            {"wobble", &layer.wobble}, {"wobbleRate", &layer.wobbleRate}}) {
      number(l, key, *out, where);
    }
    if (l.contains("filter")) {
      const json& f = l["filter"];
      // The tests run left to right, so f["type"] is read only once f is known to be an object
      // holding that key.
      const std::string type = f.is_object() && f.contains("type") && f["type"].is_string() ? f["type"].get<std::string>() : "";
      if (std::find(std::begin(kFilters), std::end(kFilters), type) == std::end(kFilters)) {
        log::Error(where + ": \"filter\" needs a type lowpass, highpass or bandpass; it is left out.");
      } else {
        layer.filter.type = type;
        number(f, "cutoff", layer.filter.cutoff, where + " filter");
        number(f, "cutoffEnd", layer.filter.cutoffEnd, where + " filter");
        number(f, "q", layer.filter.q, where + " filter");
      }
    }
    recipe.layers.push_back(layer);
  }
  return recipe;
}

}  // namespace engine::audio
