// The SDL backend's mixer, without a sound card: gain and pan, resampling by clip rate and pitch,
// the end of a clip and looping, the global pause, and voices of separate runtimes kept apart.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/platform/sdl/sdl_audio.h"

namespace {

using engine::AudioClip;
using engine::VoiceInfo;
using engine::VoiceMix;
using engine::sdl::VoiceMixer;

std::shared_ptr<const AudioClip> Clip(std::vector<float> samples, int rate, int channels = 1) {
  auto c = std::make_shared<AudioClip>();
  c->name = "test";
  c->frequency = rate;
  c->channels = channels;
  c->samples = std::move(samples);
  c->length = static_cast<float>(c->samples.size() / channels) / static_cast<float>(rate);
  return c;
}

VoiceInfo Voice(engine::VoiceId id, std::shared_ptr<const AudioClip> clip, bool loop = false) {
  VoiceInfo v;
  v.id = id;
  v.clip = std::move(clip);
  v.loop = loop;
  return v;
}

std::vector<float> Mix(VoiceMixer& m, int frames) {
  std::vector<float> out(static_cast<std::size_t>(frames) * 2, 99.0f);
  m.Mix(out.data(), frames);
  return out;
}

TEST(VoiceMixer, GainAndPanShareTheVoiceBetweenTheSides) {
  VoiceMixer m(100);
  m.Start(1, Voice(1, Clip(std::vector<float>(100, 0.5f), 100)), VoiceMix{0.8f, 1, 0});
  auto out = Mix(m, 4);
  EXPECT_FLOAT_EQ(out[0], 0.4f);
  EXPECT_FLOAT_EQ(out[1], 0.4f);
  m.Update(1, Voice(1, nullptr), VoiceMix{0.8f, 1, 0.5f});  // to the right: the left side fades
  out = Mix(m, 1);
  EXPECT_FLOAT_EQ(out[0], 0.2f);
  EXPECT_FLOAT_EQ(out[1], 0.4f);
  m.Update(1, Voice(1, nullptr), VoiceMix{0.8f, 1, -1});
  out = Mix(m, 1);
  EXPECT_FLOAT_EQ(out[0], 0.4f);
  EXPECT_FLOAT_EQ(out[1], 0.0f);
}

TEST(VoiceMixer, StereoClipsKeepTheirSides) {
  VoiceMixer m(100);
  m.Start(1, Voice(1, Clip({0.25f, -0.5f, 0.25f, -0.5f}, 100, 2)), VoiceMix{1, 1, 0});
  auto out = Mix(m, 1);
  EXPECT_FLOAT_EQ(out[0], 0.25f);
  EXPECT_FLOAT_EQ(out[1], -0.5f);
}

TEST(VoiceMixer, ClipRateAndPitchSetThePace) {
  // A ramp 0, 1, 2, ... (scaled) at 50 Hz played into a 100 Hz stream: two frames per sample,
  // the one between interpolated.
  std::vector<float> ramp;
  for (int i = 0; i < 10; ++i) ramp.push_back(0.01f * static_cast<float>(i));
  VoiceMixer m(100);
  m.Start(1, Voice(1, Clip(ramp, 50)), VoiceMix{1, 1, 0});
  auto out = Mix(m, 4);
  EXPECT_NEAR(out[0], 0.000f, 1e-6f);
  EXPECT_NEAR(out[2], 0.005f, 1e-6f);
  EXPECT_NEAR(out[4], 0.010f, 1e-6f);
  EXPECT_NEAR(out[6], 0.015f, 1e-6f);
  // Pitch 2 doubles the pace.
  VoiceMixer fast(100);
  fast.Start(1, Voice(1, Clip(ramp, 50)), VoiceMix{1, 2, 0});
  out = Mix(fast, 3);
  EXPECT_NEAR(out[2], 0.01f, 1e-6f);
  EXPECT_NEAR(out[4], 0.02f, 1e-6f);
}

TEST(VoiceMixer, AClipEndsUnlessItLoops) {
  VoiceMixer m(100);
  m.Start(1, Voice(1, Clip({0.5f, 0.5f, 0.5f}, 100)), VoiceMix{1, 1, 0});
  m.Start(1, Voice(2, Clip({0.25f, 0.25f}, 100), /*loop=*/true), VoiceMix{1, 1, 0});
  auto out = Mix(m, 5);
  EXPECT_FLOAT_EQ(out[2 * 2], 0.75f);  // both
  EXPECT_FLOAT_EQ(out[2 * 3], 0.25f);  // the short one has ended, the loop goes round
  EXPECT_FLOAT_EQ(out[2 * 4], 0.25f);
  EXPECT_EQ(m.voiceCount(), 1u);
}

TEST(VoiceMixer, ThePauseHoldsTheVoicesWhereTheyAre) {
  VoiceMixer m(100);
  m.Start(1, Voice(1, Clip({0.1f, 0.2f, 0.3f}, 100)), VoiceMix{1, 1, 0});
  Mix(m, 1);
  m.SetPaused(1, true);
  auto out = Mix(m, 2);
  EXPECT_EQ(out[0], 0.0f);
  EXPECT_EQ(out[2], 0.0f);
  m.SetPaused(1, false);
  out = Mix(m, 1);
  EXPECT_FLOAT_EQ(out[0], 0.2f);
}

TEST(VoiceMixer, RuntimesKeepTheirOwnVoices) {
  VoiceMixer m(100);
  auto clip = Clip(std::vector<float>(10, 0.1f), 100);
  m.Start(1, Voice(1, clip), VoiceMix{1, 1, 0});
  m.Start(2, Voice(1, clip), VoiceMix{1, 1, 0});  // the same id in another runtime
  EXPECT_EQ(m.voiceCount(), 2u);
  m.Stop(1, 1);
  EXPECT_EQ(m.voiceCount(), 1u);
  m.SetPaused(1, true);  // pausing one runtime leaves the other alone
  EXPECT_FLOAT_EQ(Mix(m, 1)[0], 0.1f);
  m.StopAll(2);
  EXPECT_EQ(m.voiceCount(), 0u);
}

TEST(VoiceMixer, TheSumIsClampedAndEmptyClipsAreIgnored) {
  VoiceMixer m(100);
  auto loud = Clip(std::vector<float>(10, 0.9f), 100);
  m.Start(1, Voice(1, loud), VoiceMix{1, 1, 0});
  m.Start(1, Voice(2, loud), VoiceMix{1, 1, 0});
  m.Start(1, Voice(3, Clip({}, 100)), VoiceMix{1, 1, 0});
  m.Start(1, Voice(4, nullptr), VoiceMix{1, 1, 0});
  EXPECT_EQ(m.voiceCount(), 2u);
  auto out = Mix(m, 1);
  EXPECT_EQ(out[0], 1.0f);
  EXPECT_EQ(out[1], 1.0f);
}

}  // namespace
