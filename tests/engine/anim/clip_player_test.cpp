// ClipPlayer: play, cross-fade, blend, stop, is-playing, wrap modes, layers and mixing bones,
// per-clip speed, events and curves, and unknown clip names.
#include <gtest/gtest.h>

#include "engine/anim/animation_system.h"
#include "engine/anim/clip_player.h"
#include "tests/engine/anim/anim_probe.h"
#include "tests/support/scene_fixture.h"

namespace anim_test {
/// A float field animated by a clip curve.
class ClipPlayerTestFlash : public engine::Component {
  KORVATH_COMPONENT(ClipPlayerTestFlash)
 public:
  float intensity = 0;
  // The start value of -1 lies outside the 0 to 1 range of the intensity curve used below, so a
  // Note that never ran cannot pass for a real reading.
  float seen = -1;
  void Note() { seen = intensity; }
};
KORVATH_REGISTER(ClipPlayerTestFlash) {
  // Clip data reaches this component through these two strings: a curve names "intensity" as its
  // property and an event names "Note" as its function. Renaming either here breaks the JSON in
  // CurvesDriveTransformsAndComponentFields.
  t.Field("intensity", &ClipPlayerTestFlash::intensity).Op("Note", &ClipPlayerTestFlash::Note);
}
}  // namespace anim_test

namespace {

using anim_test::AnimProbe;
using engine::ClipPlayer;
using engine::WrapMode;

class ClipPlayerTest : public korvath_test::SceneTest {
 protected:
  // Splices `clips`, a JSON array, and `extra` into one scene. `extra` lands right after the
  // AnimProbe object, so it must be empty or start with a comma. With playAutomatically off, no
  // clip runs until the test starts one.
  ClipPlayer* Zombie(const std::string& clips = kClips, const std::string& extra = "") {
    Load(R"({"objects": [{"name": "Zombie", "components": [
           {"type": "ClipPlayer", "playAutomatically": false, "clips": )" + clips + "}, {\"type\": \"AnimProbe\"}" +
         extra + R"(], "children": [{"name": "Hips", "children": [{"name": "Spine"}]}]}]})");
    return Get<ClipPlayer>("Zombie");
  }
  static constexpr const char* kClips = R"([
      {"name": "Walk", "length": 1, "wrap": "loop"},
      {"name": "Run", "length": 0.5, "wrap": "loop"},
      {"name": "Hit", "length": 0.4, "wrap": "once"},
      {"name": "Death", "length": 1, "wrap": "clamp"}])";
};

TEST_F(ClipPlayerTest, CrossFadeFadesTheOtherClipsOfTheLayerOutAndStopsThem) {
  ClipPlayer* p = Zombie();
  ASSERT_TRUE(p->Play("Walk"));
  Frames(3, 0.1f);
  // The fade takes 0.5 s, so each 0.1 s frame moves a weight by 0.2. After two frames Walk is at 1
  // - 0.4 = 0.6 and Run at 0.4.
  p->CrossFade("Run", 0.5f);
  EXPECT_TRUE(p->IsPlaying("Walk"));
  EXPECT_TRUE(p->IsPlaying("Run"));
  Frames(2, 0.1f);
  EXPECT_NEAR((*p)["Walk"].weight, 0.6f, 1e-5f);
  EXPECT_NEAR((*p)["Run"].weight, 0.4f, 1e-5f);
  EXPECT_NEAR((*p)["Walk"].time(), 0.5f, 1e-5f);  // still advancing while it fades out
  // These complete the five frames of the fade. Walk reaches weight 0 and is stopped, while Run
  // has also played for exactly 0.5 s, one full pass.
  Frames(3, 0.1f);
  EXPECT_FALSE(p->IsPlaying("Walk"));
  EXPECT_TRUE(p->IsPlaying("Run"));
  EXPECT_FLOAT_EQ((*p)["Run"].weight, 1.0f);
  EXPECT_FLOAT_EQ((*p)["Walk"].time(), 0.0f);  // a stopped clip is rewound
  EXPECT_NEAR((*p)["Run"].time(), 0.5f, 1e-5f);
  // Cross-fading to the clip that already plays does not rewind it.
  p->CrossFade("Run");
  Frames(1, 0.1f);
  // Run goes on from 0.5 s to 0.6 s, and 0.6 / 0.5 = 1.2. A rewind would have given 0.2.
  EXPECT_NEAR((*p)["Run"].normalizedTime(), 1.2f, 1e-5f);
}

TEST_F(ClipPlayerTest, CrossFadeOnlyTouchesItsOwnLayer) {
  ClipPlayer* p = Zombie();
  (*p)["Hit"].layer = 5;
  (*p)["Hit"].wrapMode = WrapMode::Loop;
  p->Play("Walk");
  p->Play("Hit");  // another layer: Walk keeps playing
  EXPECT_TRUE(p->IsPlaying("Walk"));
  p->CrossFade("Run", 0.2f);
  // These 0.5 s outlast both the 0.2 s fade and the 0.4 s length of Hit. Hit is set to Loop above
  // because as a "once" clip it would end by itself here and hide whether the fade had touched it.
  Frames(5, 0.1f);
  EXPECT_FALSE(p->IsPlaying("Walk"));
  EXPECT_TRUE(p->IsPlaying("Hit"));
  EXPECT_FLOAT_EQ((*p)["Hit"].weight, 1.0f);
}

TEST_F(ClipPlayerTest, WrapModesDecideWhenAClipEnds) {
  struct Case {
    const char* clip;
    float speed;
    int frames;  // of 0.1 s
    bool playing;
    // Expected time() after the frames, in seconds. It is not wrapped for loops, and it is 0 for a
    // clip that has ended, because stopping rewinds.
    float time;
  };
  const Case cases[] = {
      {"Hit", 1, 3, true, 0.3f},       // once, before its end
      {"Hit", 1, 4, false, 0},         // once: stops in the frame that reaches the end, rewound
      {"Hit", 2, 2, false, 0},         // twice as fast
      {"Walk", 1, 25, true, 2.5f},     // loop: time keeps counting
      {"Walk", -1, 3, true, -0.3f},    // loop played backwards
      {"Death", 1, 30, true, 1.0f},    // clamp: holds the last pose and keeps playing
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.clip) + " speed " + std::to_string(c.speed) + " frames " + std::to_string(c.frames));
    // Each case starts from a fresh runtime and loads its own scene, so speed and time do not
    // carry over. The player pointer has to be fetched again after this.
    engine::Runtime::Reset();
    ClipPlayer* p = Zombie();
    (*p)[c.clip].speed = c.speed;
    p->Play(c.clip);
    Frames(c.frames, 0.1f);
    EXPECT_EQ(p->IsPlaying(c.clip), c.playing);
    EXPECT_NEAR((*p)[c.clip].time(), c.time, 1e-5f);
  }
}

TEST_F(ClipPlayerTest, BlendMovesOneClipTowardsAWeightAndLeavesTheOthers) {
  ClipPlayer* p = Zombie();
  p->Play("Walk");
  // The fade time covers the way to the target weight, not to full weight: 0 to 0.5 in 0.5 s is
  // 0.1 per frame, hence 0.2 after two frames.
  p->Blend("Run", 0.5f, 0.5f);
  Frames(2, 0.1f);
  EXPECT_NEAR((*p)["Run"].weight, 0.2f, 1e-5f);
  // Seven frames in all run past the 0.5 s fade, which shows that the weight stops at its target
  // and that the clip keeps playing there.
  Frames(5, 0.1f);
  EXPECT_FLOAT_EQ((*p)["Run"].weight, 0.5f);
  EXPECT_FLOAT_EQ((*p)["Walk"].weight, 1.0f);
  p->Stop("Walk");
  EXPECT_FALSE(p->IsPlaying("Walk"));
  // Run still plays, so the player as a whole counts as playing until Stop() without a name ends
  // the rest.
  EXPECT_TRUE(p->isPlaying());
  p->Stop();
  EXPECT_FALSE(p->isPlaying());
}

TEST_F(ClipPlayerTest, NormalizedTimeCanBeSetAndCountsLoops) {
  ClipPlayer* p = Zombie();
  // A reference to the player's own state, not a copy: the checks below see what CrossFade and the
  // frame change through it.
  auto& hit = (*p)["Hit"];
  hit.SetNormalizedTime(0.5f);
  EXPECT_NEAR(hit.time(), 0.2f, 1e-6f);
  p->CrossFade("Hit");  // starting a clip keeps the time that was set
  Frames(1, 0.1f);
  // Half of 0.4 s is 0.2 s. One frame later the time is 0.3 s, and 0.3 / 0.4 = 0.75. A start from
  // zero would give 0.25.
  EXPECT_NEAR(hit.normalizedTime(), 0.75f, 1e-5f);
  EXPECT_FLOAT_EQ(p->ClipLength("Hit"), 0.4f);
}

TEST_F(ClipPlayerTest, MixingTransformsAreRecordedOncePerBone) {
  ClipPlayer* p = Zombie();
  engine::Transform* spine = Find("Zombie")->transform().Find("Hips/Spine");
  ASSERT_NE(spine, nullptr);
  for (int i = 0; i < 3; ++i) (*p)["Hit"].AddMixingTransform(*spine);  // every frame, as a script might
  (*p)["Hit"].AddMixingTransform("Hips", false);
  const auto& m = (*p)["Hit"].mixingTransforms();
  // Three calls with the same bone leave one entry, and "Hips" is the second. The ASSERT guards
  // the indexing below.
  ASSERT_EQ(m.size(), 2u);
  // The bone was passed as a Transform, yet its path is recorded relative to the object that holds
  // the player, in the same form as a path given by name.
  EXPECT_EQ(m[0].path, "Hips/Spine");
  EXPECT_TRUE(m[0].recursive);
  EXPECT_EQ(m[0].transform, spine);
  EXPECT_EQ(m[1].path, "Hips");
  EXPECT_FALSE(m[1].recursive);
  (*p)["Hit"].RemoveMixingTransform(*spine);
  EXPECT_EQ((*p)["Hit"].mixingTransforms().size(), 1u);
}

TEST_F(ClipPlayerTest, EventsFireOncePerPassWhileTheClipPlays) {
  ClipPlayer* p = Zombie(R"([{"name": "Swing", "length": 0.5, "wrap": "loop",
      "events": [{"time": 0.2, "function": "Hit"}, {"time": 1, "function": "Done"}]}])");
  p->Play("Swing");
  Frames(10, 0.1f);
  AnimProbe* probe = Get<AnimProbe>("Zombie");
  // Event times are fractions of the clip length: 0.2 of 0.5 s is 0.1 s, reached in frame 1 and
  // again in frame 6 on the second pass. Time 1 is the end of a pass, so Done comes in frames 5
  // and 10.
  EXPECT_EQ(probe->FramesOf("Hit"), (std::vector<uint64_t>{1, 6}));
  EXPECT_EQ(probe->FramesOf("Done"), (std::vector<uint64_t>{5, 10}));
  p->Stop();
  Frames(10, 0.1f);
  EXPECT_EQ(probe->Count("Hit"), 2);
}

TEST_F(ClipPlayerTest, CurvesDriveTransformsAndComponentFields) {
  ClipPlayer* p = Zombie(R"([{"name": "Open", "length": 1, "wrap": "once", "curves": [
      {"path": "Hips", "property": "localPosition.y", "keys": [[0, 0], [1, 2]]},
      {"component": "ClipPlayerTestFlash", "property": "intensity", "keys": [[0, 1], [0.5, 0]]}],
      "events": [{"time": 0.4, "function": "Note"}]}])",
                         R"(, {"type": "ClipPlayerTestFlash"})");
  p->Play("Open");
  Frames(3, 0.1f);
  engine::Transform* hips = Find("Zombie")->transform().Find("Hips");
  auto* flash = Find("Zombie")->GetComponent<anim_test::ClipPlayerTestFlash>();
  // At 0.3 s the first curve gives 2 * 0.3 = 0.6, and the second, falling from 1 to 0 in 0.5 s,
  // gives 1 - 0.3 / 0.5 = 0.4.
  EXPECT_NEAR(hips->localPosition().y, 0.6f, 1e-5f);
  EXPECT_NEAR(flash->intensity, 0.4f, 1e-5f);
  Frames(1, 0.1f);  // the event at 0.4 s sees the values of its own frame
  // At 0.4 s the intensity is 1 - 0.4 / 0.5 = 0.2. If events ran before curves, Note would still
  // read 0.4 from the frame before.
  EXPECT_NEAR(flash->seen, 0.2f, 1e-5f);
  Frames(6, 0.1f);  // the clip ends: the last values stay
  EXPECT_FALSE(p->IsPlaying("Open"));
  // Ending rewinds the clip's time but does not apply the pose at time 0, so the last key's value
  // of 2 remains.
  EXPECT_NEAR(hips->localPosition().y, 2.0f, 1e-5f);
  EXPECT_FLOAT_EQ(flash->intensity, 0.0f);
  EXPECT_EQ(log_->ErrorCount(), 0u);
}

TEST_F(ClipPlayerTest, UnknownClipNamesAreReportedOnceAndChangeNothing) {
  ClipPlayer* p = Zombie();
  for (int i = 0; i < 4; ++i) {
    EXPECT_FALSE(p->Play("Idle2"));
    p->CrossFade("Idle2");
    (*p)["Idle2"].speed = 0.2f;  // a scratch state: harmless
    Frames(1);
  }
  // Eight failed starts, two in each round, share one log line.
  EXPECT_EQ(log_->Count("there is no clip named \"Idle2\""), 1u);
  EXPECT_FALSE(p->isPlaying());
  // Indexing with an unknown name, as the loop does, must not add a state that a later lookup
  // would find.
  EXPECT_EQ(p->FindState("Idle2"), nullptr);
  EXPECT_FLOAT_EQ(p->ClipLength("Idle2"), 0.0f);
}

TEST_F(ClipPlayerTest, ClipNamesInSceneDataComeFromTheLibrary) {
  // The library is filled before the scene is loaded, because the names in "clips" are looked up
  // during the load: the error for the missing one is expected straight after it.
  engine::AnimationSystem::Get().clips().LoadText(
      R"({"clips": [{"name": "LibIdle", "length": 2, "wrap": "loop", "speed": 0.5}]})", "anim/clips/t.json");
  Load(R"({"objects": [{"name": "Prop", "components": [
         {"type": "ClipPlayer", "clip": "LibIdle", "clips": ["LibIdle", "NoSuchClip"]}]}]})");
  EXPECT_TRUE(log_->Contains("test-scene: Prop: ClipPlayer.clips[1]: there is no clip named \"NoSuchClip\"",
                             engine::log::Level::Error))
      << (log_->Entries().empty() ? "" : log_->Entries()[0].text);
  ClipPlayer* p = Get<ClipPlayer>("Prop");
  EXPECT_TRUE(p->IsPlaying("LibIdle"));  // playAutomatically
  Frames(2, 0.1f);
  // Two frames of 0.1 s at the library clip's speed of 0.5 advance it by 0.1 s.
  EXPECT_NEAR((*p)["LibIdle"].time(), 0.1f, 1e-5f);  // the clip's own speed
}

}  // namespace

