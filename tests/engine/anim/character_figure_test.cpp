// Skeleton poses: bone channels sampled at and between keys, clips blended by weight and mask,
// a soldier's pose for known parameters, the chest following the aim and the death clip ending on
// the ground. The figures use the game's own skeleton, clips and controllers from data/.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/anim/animation_system.h"
#include "engine/anim/animator.h"
#include "engine/anim/character_figure.h"
#include "engine/anim/skeleton.h"
#include "engine/core/runtime.h"
#include "engine/platform/log.h"
#include "tests/support/scene_fixture.h"

namespace {

using engine::Vec3;

class FigureTest : public korvath_test::SceneTest {
 protected:
  engine::Runtime& rt() { return engine::Runtime::Get(); }
  /// A character on the ground: the animator on the root, the figure on a child.
  engine::CharacterFigure* Character(const std::string& controller, engine::Animator** animator = nullptr) {
    engine::SceneObject* root = rt().CreateObject("Character");
    auto* a = root->AddComponent<engine::Animator>();
    a->SetController(controller);
    // The character has to stay where it was created, because the tests compare bone heights and
    // aim directions in world space.
    a->applyRootMotion = false;
    engine::SceneObject* skin = rt().CreateObject("Skin", &root->transform());
    auto* figure = skin->AddComponent<engine::CharacterFigure>();
    if (animator) *animator = a;
    return figure;
  }
  // The step is fixed at 1/60 s, so the frame counts in these tests can be read as time: 60 frames
  // are one second.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) rt().Step(1.0f / 60.0f);
  }
};

TEST_F(FigureTest, BoneChannelsEaseBetweenKeysAndBlendByWeightAndMask) {
  engine::ClipDef a, b;
  engine::log::ScopedCapture log;
  ASSERT_TRUE(engine::ReadClipDef(nlohmann::json::parse(R"({"name": "A", "length": 1, "wrap": "loop",
      "bones": {"Hips": {"rx": [[0, 0], [1, 40]], "py": [[0, -0.2], [1, -0.2]]}, "LeftArm": {"rz": [[0, 10], [1, 10]]}}})"),
                                  "test", a));
  ASSERT_TRUE(engine::ReadClipDef(nlohmann::json::parse(R"({"name": "B", "length": 1,
      "bones": {"Hips": {"rx": [[0, 80], [1, 80]], "bad": [[0, 1]]}, "Spine": {"ry": "x"}}})"), "test", b));
  // A bad channel costs only itself. ReadClipDef logs it and still succeeds, and the good rx curve
  // of the same bone stays in use below.
  EXPECT_EQ(log->Count("unknown channel \"bad\""), 1u);
  EXPECT_EQ(log->Count("bones \"Spine\": \"ry\" must be a list"), 1u);
  const engine::BoneCurve* found = nullptr;
  for (const engine::BoneCurve& c : a.boneCurves) {
    if (c.bone == "Hips" && c.channel == 0) found = &c;
  }
  ASSERT_NE(found, nullptr);
  const engine::BoneCurve& rx = *found;
  // Between keys the curve follows 3t² - 2t³: at 0.25 that is 0.15625, or 6.25 degrees of the 40,
  // where a straight line would give 10. Times before the first key or after the last hold the
  // value of that key.
  struct Case { float t, want; } cases[] = {{-1, 0}, {0, 0}, {0.25f, 40 * 0.15625f}, {0.5f, 20}, {1, 40}, {3, 40}};
  for (const Case& c : cases) EXPECT_NEAR(rx.Evaluate(c.t), c.want, 1e-4f) << "at " << c.t;

  auto skeleton = engine::LoadSkeleton("human");
  ASSERT_GE(skeleton->Find("Hips"), 0);
  const auto hips = static_cast<std::size_t>(skeleton->Find("Hips"));
  const auto arm = static_cast<std::size_t>(skeleton->Find("LeftArm"));
  const auto spine = static_cast<std::size_t>(skeleton->Find("Spine"));
  engine::PoseMixer mixer;
  engine::Pose pose;
  mixer.Begin(*skeleton);
  mixer.Add(a, 1.5f, 0.75f);  // loops: 1.5 s samples 0.5 s
  mixer.Add(b, 0.5f, 0.25f);
  mixer.Finish(pose);
  // The hips come to 0.75 * 20 + 0.25 * 80 = 35 degrees. Weights are shared out per bone, among
  // the clips that animate it: the arm gets its full 10 degrees from A alone, not 7.5, while B has
  // a share in the hips' offset although it has no curve for it.
  EXPECT_NEAR(pose.euler[hips].x, 0.75f * 20 + 0.25f * 80, 1e-3f);
  EXPECT_NEAR(pose.offset[hips].y, 0.75f * -0.2f, 1e-4f)
      << "B animates the hips without moving them down: its rest offset takes its share";
  EXPECT_NEAR(pose.euler[arm].z, 10, 1e-4f) << "a bone only one clip animates takes that clip's pose";
  EXPECT_EQ(pose.euler[spine].y, 0) << "a bone no clip animates keeps its rest pose";

  // The mask holds one entry per bone, in the skeleton's order. Begin drops the sums of the mix
  // before, so hips at 0 mean the rest pose and not a leftover of the 35 degrees.
  std::vector<bool> mask(skeleton->bones.size(), false);
  mask[arm] = true;
  mixer.Begin(*skeleton);
  mixer.Add(a, 0.5f, 1, &mask);
  mixer.Finish(pose);
  EXPECT_EQ(pose.euler[hips].x, 0) << "bones outside the mask are left alone";
  EXPECT_NEAR(pose.euler[arm].z, 10, 1e-4f);
}

TEST_F(FigureTest, TheSkeletonBuildsABodyAndBadBonesAreDropped) {
  engine::log::ScopedCapture log;
  auto bad = engine::ParseSkeleton(R"({"bones": [{"name": "Hips"}, {"name": "Arm", "parent": "Nope"},
      {"name": "Hips"}, {"name": "Leg", "parent": "Hips", "part": {"mesh": "cone"}}]})", "anim/skeletons/bad.json");
  // Two of the four bones are dropped, the one with an unknown parent and the second Hips. Leg is
  // kept although its mesh is refused, since a bone without a body part can still be posed.
  ASSERT_EQ(bad->bones.size(), 2u);
  EXPECT_EQ(bad->bones[1].name, "Leg");
  EXPECT_EQ(log->Count("\"parent\" must name an earlier bone"), 1u);
  EXPECT_EQ(log->Count("a bone of that name comes earlier"), 1u);
  EXPECT_EQ(log->Count("\"mesh\" must be cube"), 1u);

  engine::CharacterFigure* figure = Character("soldier");
  Frames(1);
  for (const char* bone : {"Hips", "Spine", "Spine1", "Neck", "Head", "LeftArm", "LeftForeArm", "LeftHand", "RightArm",
                           "RightForeArm", "RightHand", "LeftUpLeg", "LeftLeg", "LeftFoot", "RightUpLeg", "RightLeg",
                           "RightFoot"}) {
    EXPECT_NE(figure->Bone(bone), nullptr) << bone;
  }
  EXPECT_GE(figure->partCount(), 17);
  // Standing: the head on top, the feet on the ground.
  EXPECT_GT(figure->Bone("Head")->position().y, 1.5f);
  EXPECT_LT(figure->Bone("LeftFoot")->position().y, 0.12f);
}

TEST_F(FigureTest, ASoldierWalksWithSwingingLegsAndStandsStillWhenIdle) {
  engine::Animator* animator = nullptr;
  engine::CharacterFigure* figure = Character("soldier", &animator);
  float idleSwing = 0, walkSwing = 0;
  for (int i = 0; i < 60; ++i) {
    Frames(1);
    // The largest angle to either side over one second, so a single quiet frame cannot hide a
    // swing.
    idleSwing = std::max(idleSwing, std::fabs(figure->pose().euler[static_cast<std::size_t>(figure->skeletonDef()->Find("LeftUpLeg"))].x));
  }
  animator->SetFloat("Forward", 1);  // 1.6 m/s: between the walk (1.4) and the run (3.5), nearer the walk
  float lowest = 1e9f, highest = -1e9f;
  for (int i = 0; i < 90; ++i) {
    Frames(1);
    const float rx = figure->pose().euler[static_cast<std::size_t>(figure->skeletonDef()->Find("LeftUpLeg"))].x;
    walkSwing = std::max(walkSwing, std::fabs(rx));
    // Both ends are tracked because a large absolute angle alone would also fit a leg that is held
    // out to one side.
    lowest = std::min(lowest, rx);
    highest = std::max(highest, rx);
  }
  EXPECT_LT(idleSwing, 5) << "idle: the legs stand";
  EXPECT_GT(walkSwing, 20) << "walking: the thigh swings";
  EXPECT_LT(lowest, -15) << "forwards";
  EXPECT_GT(highest, 15) << "and backwards";
  // The step is smooth: no frame jumps by more than a few degrees.
  float previous = figure->pose().euler[static_cast<std::size_t>(figure->skeletonDef()->Find("LeftUpLeg"))].x;
  animator->SetFloat("Forward", 0);
  float biggest = 0;
  for (int i = 0; i < 30; ++i) {
    Frames(1);
    const float rx = figure->pose().euler[static_cast<std::size_t>(figure->skeletonDef()->Find("LeftUpLeg"))].x;
    biggest = std::max(biggest, std::fabs(rx - previous));
    previous = rx;
  }
  EXPECT_LT(biggest, 8) << "stopping blends into the idle pose";
}

TEST_F(FigureTest, TheChestFollowsTheAimAndTheHandsReachTheirGrips) {
  engine::CharacterFigure* figure = Character("soldier");
  engine::SceneObject* aim = rt().CreateObject("Aim", figure->transform().parent());
  aim->transform().SetLocalPosition({0, 1.3f, 0});
  // The grip hangs on the aim object, so each LookAt below moves the hand's target along with the
  // direction the chest has to follow.
  engine::SceneObject* grip = rt().CreateObject("Grip", &aim->transform());
  grip->transform().SetLocalPosition({0.12f, 0.05f, 0.3f});
  figure->aimSpine = &aim->transform();
  figure->rightHandGrip = &grip->transform();
  // One point is level and to the right, one up and to the left, and one ahead and below, so the
  // chest has to both turn and tilt.
  struct Case { Vec3 point; } cases[] = {{{5, 1.3f, 5}}, {{-4, 3, 6}}, {{0, -1, 8}}};
  for (const Case& c : cases) {
    aim->transform().LookAt(c.point);
    Frames(2);
    const Vec3 want = (c.point - aim->transform().position()).Normalized();
    // Both vectors have length 1, so a product above 0.99 means the chest is within about 8
    // degrees of the aim.
    EXPECT_GT(engine::Dot(figure->Bone("Spine1")->forward(), want), 0.99f) << c.point.x << ", " << c.point.z;
    const Vec3 palm = figure->Bone("RightHand")->position();
    EXPECT_LT(engine::Distance(palm, grip->transform().position()), 0.08f) << "the right hand holds the grip";
  }
}

TEST_F(FigureTest, TheDeathClipEndsLyingOnTheGround) {
  engine::Animator* animator = nullptr;
  engine::CharacterFigure* figure = Character("soldier", &animator);
  Frames(10);
  animator->SetTrigger("Die");
  float hipsY = 0;
  for (int i = 0; i < 30; ++i) {
    Frames(1);
    hipsY = figure->Bone("Hips")->position().y;
  }
  EXPECT_GT(hipsY, 0.3f) << "a third into the fall it is still going down";
  // Together with the 30 frames above this is 2.5 s after the trigger, by which time the fall has
  // to be over.
  Frames(120);
  EXPECT_EQ(animator->GetCurrentStateInfo().name, "Death");
  EXPECT_LT(figure->Bone("Hips")->position().y, 0.25f);
  // For an upright body this value is near 1. Below 0.35 the spine is within about 20 degrees of
  // level, tilted either way.
  EXPECT_LT(std::fabs(figure->Bone("Spine1")->up().y), 0.35f) << "the body lies flat";
  EXPECT_LT(figure->Bone("Head")->position().y, 0.4f);
  Frames(60);
  EXPECT_LT(figure->Bone("Hips")->position().y, 0.25f) << "and stays down";
}

}  // namespace
