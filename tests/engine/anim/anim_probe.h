#pragma once
// A component for the animation tests: records the animation events, root-motion callbacks and IK
// passes it receives, with the frame number of each.
#include <string>
#include <vector>

#include "engine/anim/animator.h"

namespace anim_test {

struct Received {
  std::string what;  // operation name, "IK0", "Move"
  uint64_t frame;
  std::string arg;
};

class AnimProbe : public engine::Component {
  KORVATH_COMPONENT(AnimProbe)
 public:
  std::vector<Received> calls;
  engine::Vec3 lookAt{0, 1, 5};

  void Hit() { Note("Hit"); }
  void Step(int n) { Note("Step", std::to_string(n)); }
  void Say(std::string s) { Note("Say", s); }
  void Done() { Note("Done"); }
  void OnAnimatorIK(int layer) override;

  /// Calls named `what` received in the given frame.
  int CountIn(const std::string& what, uint64_t frame) const;
  int Count(const std::string& what) const;
  /// Frames in which `what` arrived, in order (repeated when it arrived several times).
  std::vector<uint64_t> FramesOf(const std::string& what) const;

 private:
  void Note(const std::string& what, std::string arg = {});
};

/// Takes root motion over by having an "OnAnimatorMove" operation; records each delta.
class AnimProbeMover : public engine::Component {
  KORVATH_COMPONENT(AnimProbeMover)
 public:
  std::vector<engine::Vec3> deltas;
  void OnAnimatorMove();
};

}  // namespace anim_test
