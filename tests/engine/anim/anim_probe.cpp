/*
 * Records what an animated object is told, so that tests can check which frame each call came in.
 * Event operations and the IK callback all go through Note, which stamps the current frame count
 * and appends to one list that the counting methods then filter by name. The IK callback also sets
 * fixed targets and weights on the animator, which the IK test reads back afterwards.
 */
#include "tests/engine/anim/anim_probe.h"

#include <algorithm>

namespace anim_test {

KORVATH_REGISTER(AnimProbe) {
  t.Op("Hit", &AnimProbe::Hit).Op("Step", &AnimProbe::Step).Op("Say", &AnimProbe::Say).Op("Done", &AnimProbe::Done);
}

KORVATH_REGISTER(AnimProbeMover) { t.Op("OnAnimatorMove", &AnimProbeMover::OnAnimatorMove); }

void AnimProbe::Note(const std::string& what, std::string arg) {
  calls.push_back({what, engine::Runtime::Get().frameCount(), std::move(arg)});
}

// The pass is noted before the animator is looked up, so a probe without one still counts it.
void AnimProbe::OnAnimatorIK(int layer) {
  Note("IK" + std::to_string(layer));
  if (auto* a = GetComponent<engine::Animator>()) {
    a->SetIKPosition(engine::AvatarIKGoal::LeftHand, lookAt + engine::Vec3(-0.3f, 0, 0));
    a->SetIKPositionWeight(engine::AvatarIKGoal::LeftHand, 2.5f);  // clamped to 1
    a->SetIKRotation(engine::AvatarIKGoal::RightHand, engine::Quat::Euler(0, 90, 0));
    a->SetIKRotationWeight(engine::AvatarIKGoal::RightHand, 0.25f);
    a->SetLookAtPosition(lookAt);
    a->SetLookAtWeight(0.7f, 0.1f);
  }
}

int AnimProbe::CountIn(const std::string& what, uint64_t frame) const {
  return static_cast<int>(std::count_if(calls.begin(), calls.end(),
                                        [&](const Received& r) { return r.what == what && r.frame == frame; }));
}

int AnimProbe::Count(const std::string& what) const {
  return static_cast<int>(std::count_if(calls.begin(), calls.end(), [&](const Received& r) { return r.what == what; }));
}

std::vector<uint64_t> AnimProbe::FramesOf(const std::string& what) const {
  std::vector<uint64_t> out;
  for (const auto& r : calls) {
    if (r.what == what) out.push_back(r.frame);
  }
  return out;
}

void AnimProbeMover::OnAnimatorMove() {
  if (auto* a = GetComponent<engine::Animator>()) deltas.push_back(a->deltaPosition());
}

}  // namespace anim_test
