// ParticleSystem: duration and isPlaying, stop and clear, bursts and rates, children, time scale,
// and determinism of the particle list.
#include <gtest/gtest.h>

#include "engine/fx/particle_system.h"
#include "tests/support/scene_fixture.h"

namespace {

using engine::ParticleSystem;

class ParticleTest : public korvath_test::SceneTest {
 protected:
  ParticleSystem* Effect(const std::string& main, const std::string& emission = R"({"rateOverTime": 0,
      "bursts": [{"time": 0, "count": 10}]})") {
    Load(R"({"objects": [{"name": "Impact", "components": [{"type": "ParticleSystem", "randomSeed": 3,
           "main": )" + main + R"(, "emission": )" + emission + R"(}],
           "children": [{"name": "Smoke", "components": [{"type": "ParticleSystem",
             "main": {"duration": 5, "loop": true, "playOnAwake": false, "startLifetime": 1}}]}]}]})");
    return Get<ParticleSystem>("Impact");
  }
};

TEST_F(ParticleTest, NonLoopingEffectPlaysForItsDurationAndUntilItsParticlesDie) {
  // Duration 1 s, lifetime 0.5 s: emission until 1.0, the last particles die at 1.5.
  struct Case {
    int frames;  // of 0.1 s
    bool playing, emitting;
  };
  ParticleSystem* p = Effect(R"({"duration": 1, "loop": false, "startLifetime": 0.5})",
                             R"({"rateOverTime": 20, "bursts": [{"time": 0, "count": 5}]})");
  EXPECT_TRUE(p->isPlaying());  // playOnAwake
  int done = 0;
  for (const Case c : {Case{1, true, true}, Case{9, true, true}, Case{11, true, false}, Case{14, true, false},
                       Case{15, false, false}}) {
    Frames(c.frames - done, 0.1f);
    done = c.frames;
    SCOPED_TRACE(c.frames);
    EXPECT_EQ(p->isPlaying(), c.playing);
    EXPECT_EQ(p->isEmitting(), c.emitting);
  }
  EXPECT_TRUE(p->isStopped());
  EXPECT_EQ(p->particleCount(), 0);
}

TEST_F(ParticleTest, BurstsAndRatesEmitTheRightCounts) {
  ParticleSystem* p = Effect(R"({"duration": 1, "loop": true, "startLifetime": 10, "maxParticles": 1000})",
                             R"({"rateOverTime": 10, "bursts": [{"time": 0, "count": 5}, {"time": 0.5, "count": 3}]})");
  Frames(1, 0.1f);
  EXPECT_EQ(p->particleCount(), 5 + 1);
  Frames(4, 0.1f);  // t = 0.5: the second burst
  EXPECT_EQ(p->particleCount(), 5 + 5 + 3);
  Frames(10, 0.1f);  // t = 1.5: the loop repeats both bursts once
  EXPECT_EQ(p->particleCount(), 15 + 2 * 5 + 2 * 3);
}

TEST_F(ParticleTest, MaxParticlesCapsTheList) {
  ParticleSystem* p = Effect(R"({"duration": 1, "loop": true, "startLifetime": 10, "maxParticles": 7})",
                             R"({"rateOverTime": 100})");
  Frames(10, 0.1f);
  EXPECT_EQ(p->particleCount(), 7);
}

TEST_F(ParticleTest, HugeRatesBurstsAndCapsAreBounded) {
  ParticleSystem* p = Effect(R"({"duration": 1, "loop": true, "startLifetime": 10, "maxParticles": 2000000000})",
                             R"({"rateOverTime": 1e30, "bursts": [{"time": 0, "count": 2147483647}]})");
  EXPECT_TRUE(log_->Contains("ParticleSystem: Impact: main.maxParticles: 2000000000 is more than 100000",
                             engine::log::Level::Error));
  Frames(3, 0.1f);
  EXPECT_EQ(p->particleCount(), engine::kMaxParticles);
}

TEST_F(ParticleTest, StopEndsPlayingAtOnceAndLetsParticlesDieUnlessCleared) {
  ParticleSystem* p = Effect(R"({"duration": 5, "loop": true, "startLifetime": 0.3})");
  Frames(1, 0.1f);
  ASSERT_EQ(p->particleCount(), 10);
  p->Stop();
  EXPECT_FALSE(p->isPlaying());
  EXPECT_TRUE(p->IsAlive());
  Frames(1, 0.1f);
  EXPECT_EQ(p->particleCount(), 10);
  Frames(2, 0.1f);  // they reach their 0.3 s lifetime
  EXPECT_EQ(p->particleCount(), 0);
  // Stop and play again restarts the cycle (a restart of a muzzle flash).
  p->Play();
  Frames(1, 0.1f);
  EXPECT_EQ(p->particleCount(), 10);
  p->Stop(true, true);
  EXPECT_EQ(p->particleCount(), 0);
  EXPECT_TRUE(p->isStopped());
}

TEST_F(ParticleTest, IdleAndPausedSystemsStepAgainOnceWokenAndOncePerFrame) {
  // The effects system leaves out what has nothing to step; whatever wakes a system must bring it
  // back, and never twice (a system stepped twice a frame ages its particles twice as fast).
  ParticleSystem* p = Effect(R"({"duration": 5, "loop": true, "playOnAwake": false, "startLifetime": 10})");
  Frames(3, 0.1f);
  ASSERT_TRUE(p->isStopped());
  p->Emit(1);  // emitting while stopped
  Frames(2, 0.1f);
  ASSERT_EQ(p->particleCount(), 1);
  EXPECT_NEAR(p->particles()[0].age, 0.2f, 1e-5f);
  p->Clear();
  Frames(2, 0.1f);
  p->Play();
  p->Stop();
  p->Play();  // woken twice within one frame
  Frames(2, 0.1f);  // the burst comes at the end of the first step
  ASSERT_EQ(p->particleCount(), 10);
  EXPECT_NEAR(p->particles()[0].age, 0.1f, 1e-5f);
  p->Pause();
  Frames(3, 0.1f);
  EXPECT_NEAR(p->particles()[0].age, 0.1f, 1e-5f);  // paused: frozen
  EXPECT_NEAR(p->time(), 0.2f, 1e-5f);
  p->Play();  // resumes
  Frames(2, 0.1f);
  EXPECT_NEAR(p->particles()[0].age, 0.3f, 1e-5f);
  EXPECT_NEAR(p->time(), 0.4f, 1e-5f);
  p->Pause();
  Frames(2, 0.1f);
  p->Stop();  // stopped from a pause, the particles kept: they age again and die out
  Frames(2, 0.1f);
  ASSERT_EQ(p->particleCount(), 10);
  EXPECT_NEAR(p->particles()[0].age, 0.5f, 1e-5f);
}

TEST_F(ParticleTest, PlayAndStopReachChildSystems) {
  ParticleSystem* p = Effect(R"({"duration": 1, "loop": false, "playOnAwake": false})");
  auto* smoke = Find("Impact")->transform().Find("Smoke")->object().GetComponent<ParticleSystem>();
  EXPECT_FALSE(smoke->isPlaying());
  p->Play();
  EXPECT_TRUE(smoke->isPlaying());
  p->Stop(false);
  EXPECT_TRUE(smoke->isPlaying());
  p->Stop();
  EXPECT_FALSE(smoke->isPlaying());
}

TEST_F(ParticleTest, ParticlesFlyFromTheEmitterAndFreezeAtTimeScaleZero) {
  Load(R"({"objects": [{"name": "Fountain", "position": [0, 1, 0], "rotation": [-90, 0, 0], "components": [
         {"type": "ParticleSystem", "main": {"startSpeed": 2, "startLifetime": 5, "gravityModifier": 0},
          "shape": {"kind": "point"}, "emission": {"rateOverTime": 0, "bursts": [{"time": 0, "count": 1}]}}]}]})");
  auto* p = Get<ParticleSystem>("Fountain");
  Frames(1, 0.1f);  // emitted at the end of this step
  Frames(5, 0.1f);
  ASSERT_EQ(p->particleCount(), 1);
  EXPECT_NEAR(p->particles()[0].position.y, 2.0f, 1e-4f);  // straight up at 2 m/s for 0.5 s
  engine::SetTimeScale(0);
  Frames(5, 0.1f);
  EXPECT_NEAR(p->particles()[0].position.y, 2.0f, 1e-4f);
  EXPECT_NEAR(p->particles()[0].age, 0.5f, 1e-5f);
}

TEST_F(ParticleTest, SameSeedGivesTheSameParticles) {
  auto run = [this](int seed) {
    engine::Runtime::Reset();
    Load(R"({"objects": [{"name": "Sparks", "components": [{"type": "ParticleSystem", "randomSeed": )" +
         std::to_string(seed) + R"(, "main": {"startLifetime": 5}, "shape": {"kind": "cone", "angle": 40, "radius": 0.5},
         "emission": {"rateOverTime": 30}}]}]})");
    Frames(20, 0.05f);
    std::vector<float> xs;
    for (const auto& q : Get<ParticleSystem>("Sparks")->particles()) xs.push_back(q.position.x);
    return xs;
  };
  auto a = run(5), b = run(5), c = run(6);
  ASSERT_EQ(a.size(), 30u);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
}

TEST_F(ParticleTest, BadModuleValuesAreLoadErrors) {
  Load(R"({"objects": [{"name": "Fx", "components": [{"type": "ParticleSystem",
         "main": {"duration": "long"}, "shape": {"kind": "donut"}}]}]})");
  EXPECT_TRUE(log_->Contains("test-scene: Fx: ParticleSystem.main.duration:", engine::log::Level::Error));
  EXPECT_TRUE(log_->Contains("ParticleSystem.shape.kind: must be one of \"cone\", \"sphere\", \"point\"",
                             engine::log::Level::Error));
  auto* p = Get<ParticleSystem>("Fx");
  ASSERT_NE(p, nullptr);
  EXPECT_FLOAT_EQ(p->main.duration, 5);
}

}  // namespace
