// Synthesised sounds: every described clip of the data is the same on every run, audible and
// within range; filters and sweeps do what their names say; spatial sources are louder near the
// listener and sit on the side they are on.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/sound_synth.h"
#include "engine/platform/log.h"
#include "engine/platform/paths.h"
#include "tests/support/scene_fixture.h"

namespace {

using engine::AudioClip;
using engine::audio::SynthLayer;
using engine::audio::SynthRecipe;

double Rms(const AudioClip& c) {
  double sum = 0;
  for (float s : c.samples) sum += double(s) * s;
  return c.samples.empty() ? 0 : std::sqrt(sum / c.samples.size());
}

/// How much of the signal is fast change: the energy of the first difference over the energy.
double Brightness(const std::vector<float>& s, std::size_t from, std::size_t to) {
  double diff = 0, energy = 1e-12;
  for (std::size_t i = from + 1; i < to; ++i) {
    diff += double(s[i] - s[i - 1]) * (s[i] - s[i - 1]);
    energy += double(s[i]) * s[i];
  }
  return diff / energy;
}

int ZeroCrossings(const std::vector<float>& s, std::size_t from, std::size_t to) {
  int n = 0;
  for (std::size_t i = from + 1; i < to; ++i) n += (s[i - 1] < 0) != (s[i] < 0);
  return n;
}

TEST(SoundSynth, EveryDescribedClipOfTheDataIsDeterministicAudibleAndInRange) {
  const auto file = std::filesystem::path(KORVATH_SOURCE_DIR) / "data/audio/clips.json";
  const auto doc = nlohmann::json::parse(std::ifstream(file));
  engine::log::ScopedCapture log;
  int described = 0;
  for (const auto& e : doc["clips"]) {
    if (!e.contains("layers")) continue;
    const std::string name = e["name"].get<std::string>();
    const SynthRecipe recipe = engine::audio::ReadSynthRecipe(e, name);
    const AudioClip a = engine::audio::Synthesise(name, recipe);
    EXPECT_EQ(a.samples, engine::audio::Synthesise(name, recipe).samples) << name;
    EXPECT_GT(Rms(a), 0.01) << name << " is (nearly) silent";
    float peak = 0;
    for (float s : a.samples) peak = std::max(peak, std::fabs(s));
    EXPECT_LE(peak, 1.0f) << name;
    EXPECT_GT(peak, 0.1f) << name;
    EXPECT_NEAR(a.length, e["length"].get<float>(), 1e-3f) << name;
    ++described;
  }
  EXPECT_GE(described, 20);
  EXPECT_EQ(log->ErrorCount(), 0u);
  // The guns do not share one sound.
  auto clip = [&](const char* name) {
    for (const auto& e : doc["clips"]) {
      if (e["name"] == name) return engine::audio::Synthesise(name, engine::audio::ReadSynthRecipe(e, name));
    }
    return AudioClip{};
  };
  EXPECT_NE(clip("Shot_Ak").samples, clip("Shot_Val").samples);
}

TEST(SoundSynth, FiltersAndSweepsShapeTheSound) {
  SynthRecipe recipe;
  recipe.length = 0.5f;
  SynthLayer noise;
  noise.source = "noise";
  noise.filter.type = "lowpass";
  noise.filter.cutoff = 500;
  recipe.layers = {noise};
  const AudioClip low = engine::audio::Synthesise("low", recipe);
  recipe.layers[0].filter.type = "highpass";
  recipe.layers[0].filter.cutoff = 5000;
  const AudioClip high = engine::audio::Synthesise("high", recipe);
  const std::size_t n = low.samples.size();
  EXPECT_GT(Brightness(high.samples, 0, n), 10 * Brightness(low.samples, 0, n));

  // A tone swept from 2000 Hz down to 200 Hz crosses zero far more often at its start.
  SynthLayer tone;
  tone.source = "sine";
  tone.frequency = 2000;
  tone.frequencyEnd = 200;
  recipe.layers = {tone};
  const AudioClip sweep = engine::audio::Synthesise("sweep", recipe);
  const std::size_t tenth = sweep.samples.size() / 10;
  EXPECT_GT(ZeroCrossings(sweep.samples, 0, tenth), 4 * ZeroCrossings(sweep.samples, 9 * tenth, 10 * tenth));

  // The envelope: a decaying layer is quieter at its end than at its start; a layer that starts
  // later is silent before its start.
  SynthLayer late = tone;
  late.frequencyEnd = -1;
  late.start = 0.25f;
  late.decay = 10;
  recipe.layers = {late};
  const AudioClip delayed = engine::audio::Synthesise("late", recipe);
  const std::size_t half = delayed.samples.size() / 2;
  for (std::size_t i = 0; i + 2 < half; ++i) ASSERT_EQ(delayed.samples[i], 0.0f) << i;
  auto peakIn = [&](std::size_t a, std::size_t b) {
    float p = 0;
    for (std::size_t i = a; i < b; ++i) p = std::max(p, std::fabs(delayed.samples[i]));
    return p;
  };
  EXPECT_GT(peakIn(half, half + tenth), 3 * peakIn(delayed.samples.size() - tenth, delayed.samples.size()));
}

class SpatialSoundTest : public korvath_test::SceneTest {};

TEST_F(SpatialSoundTest, LoudnessFallsWithDistanceAndPanFollowsTheListenersRight) {
  struct Case {
    const char* name;
    float listenerYaw;  // degrees
    float x, z;         // the source, metres
    float pan;          // sign expected: -1 left, 0 centre, 1 right
  };
  const Case cases[] = {
      {"ahead", 0, 0, 10, 0},      {"right", 0, 10, 0, 1},        {"left", 0, -10, 0, -1},
      {"turned round: right is left", 180, 10, 0, -1}, {"turned right: ahead is left", 90, 0, 10, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::Runtime::Reset();
    engine::audio::ToneRecipe tone;
    tone.length = 1;
    engine::AudioSystem::Get().clips().Add(engine::audio::MakeTone("Beep", tone));
    Load(R"({"objects": [
      {"name": "Ears", "rotation": [0, )" + std::to_string(c.listenerYaw) + R"(, 0], "components": [{"type": "AudioListener"}]},
      {"name": "Near", "position": [)" + std::to_string(c.x / 5) + ", 0, " + std::to_string(c.z / 5) + R"(], "components": [
        {"type": "AudioSource", "clip": "Beep", "playOnAwake": false, "spatial": true, "minDistance": 1, "maxDistance": 40}]},
      {"name": "Far", "position": [)" + std::to_string(c.x * 3) + ", 0, " + std::to_string(c.z * 3) + R"(], "components": [
        {"type": "AudioSource", "clip": "Beep", "playOnAwake": false, "spatial": true, "minDistance": 1, "maxDistance": 40}]}]})");
    Get<engine::AudioSource>("Near")->Play();
    Get<engine::AudioSource>("Far")->Play();
    const auto& events = engine::audio::Recorder()->events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_GT(events[0].gain, events[1].gain);
    EXPECT_GT(events[1].gain, 0);
    if (c.pan == 0) EXPECT_NEAR(events[0].pan, 0, 1e-4f);
    else EXPECT_GT(events[0].pan * c.pan, 0.9f);
  }
}

}  // namespace
