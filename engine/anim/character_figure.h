#pragma once
// CharacterFigure: a human figure built in code from a skeleton (data/anim/skeletons/NAME.json):
// one child object per bone, holding the rigid body parts of that bone as mesh renderers in the
// figure's colours. Every frame (LateUpdate) it poses the bones from the Animator above it:
//  - each layer's current state (and the state it cross-fades to) plays its pose clip: the state's
//    "clip", or its "motions" blended by the animator's velocity in the object's own axes (idle,
//    walk, run, strafe placed at the speeds at which they are the whole pose), on a shared phase
//    so that cycles of different lengths blend without stumbling;
//  - layers after the first override the bones of their "mask" (and the bones below them) that
//    their clips animate, by the layer's weight;
//  - a one-shot additive clip ("FireKick" by default) plays on top when Kick() is called;
//  - the chest turns to face `aimSpine`'s forward (the aim), and the arms bend to reach the hand
//    goals: the animator's IK goals when their weight is above 0, else `rightHandGrip` /
//    `leftHandGrip`. While the base state is tagged "Dead" the hands let go, the right-hand grip
//    object (the gun) moves into the right hand and falls with it.
// Headless runs pose the bones too: game code and tests read them like any transform.
//
// Scene data: {"type": "CharacterFigure", "skeleton": "human", "uniform": [0.2, 0.3, 0.6, 1],
//   "trousers": [...], "skin": [...], "boots": [...], "helmetColor": [...], "helmet": true,
//   "aimSpine": "#spine", "rightHandGrip": "#rightHand", "leftHandGrip": "#grip",
//   "headItems": ["#helmet"]}
// headItems are moved under the head bone (keeping where they are) so that they follow the head.
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/anim/skeleton.h"
#include "engine/core/runtime.h"

namespace engine {

class Animator;

class CharacterFigure : public Component {
  KORVATH_COMPONENT(CharacterFigure)
 public:
  // Scene data.
  std::string skeleton = "human";
  Color uniform{0.25f, 0.3f, 0.55f, 1};
  Color trousers{0.2f, 0.22f, 0.3f, 1};
  Color skin{0.85f, 0.66f, 0.52f, 1};
  Color boots{0.12f, 0.1f, 0.09f, 1};
  Color helmetColor{0.2f, 0.25f, 0.15f, 1};
  bool helmet = false;
  std::string kickClip = "FireKick";
  Ref<Transform> aimSpine;
  Ref<Transform> rightHandGrip;
  Ref<Transform> leftHandGrip;
  std::vector<Ref<Transform>> headItems;

  void Awake() override;
  void LateUpdate() override;

  /// Plays the kick clip once on top of the pose (a shot's recoil).
  void Kick();
  /// Poses the bones now for the animator's state (LateUpdate calls it every frame).
  void PoseNow(float frameTime);

  /// The bone object of that name, or nullptr.
  Transform* Bone(const std::string& name) const;
  const SkeletonDef* skeletonDef() const { return def_.get(); }
  const Pose& pose() const { return pose_; }
  /// Number of body parts built (mesh renderers).
  int partCount() const { return parts_; }

 private:
  void Build();
  /// Adds the pose clip(s) of one state to the mixer.
  void AddState(PoseMixer& mixer, const ClipLibrary& clips, int layer, const std::string& state, float normalizedTime,
                float weight, const std::vector<bool>* mask);
  void ApplyPose();
  void AimChest();
  void ReachArm(int upper, int lower, int hand, Vec3 goal, float weight, float side);
  std::vector<bool> MaskOf(int layer);

  struct LayerPose {
    std::vector<bool> mask;  // bones the layer overrides; empty: all
    float phase = 0;         // the shared phase (0..1) of blended motions
    float phaseRate = 0;     // cycles per second of this frame's blend
  };

  // What every frame's pose reads and writes comes first, together: with hundreds of figures the
  // figure is rarely in the cache, and each line it spans is one more wait.
  std::shared_ptr<const SkeletonDef> def_;
  std::vector<Transform*> bones_;
  Animator* animator_ = nullptr;
  Pose pose_;
  std::vector<LayerPose> layers_;
  Vec3 blendVelocity_;  // the animator's velocity in the object's axes, smoothed
  float kickTime_ = -1;
  bool holdsGun_ = true;
  int hips_ = -1, spine_ = -1, chest_ = -1;
  int arm_[2][3] = {{-1, -1, -1}, {-1, -1, -1}};  // left, right: upper arm, forearm, hand
  int parts_ = 0;
};

}  // namespace engine
