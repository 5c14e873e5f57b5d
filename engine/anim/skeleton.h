#pragma once
// Skeletons and bone poses. A skeleton is a tree of named bones, each with its rest offset from its
// parent and the rigid body part that moves with it (the figure is built from these parts, see
// engine/anim/character_figure.h). A pose is one local rotation and one extra offset per bone;
// clips move bones with "bones" channels (engine/anim/clip.h) and poses blend by weight.
//
// Skeleton files, data/anim/skeletons/NAME.json:
//   {"bones": [
//     {"name": "Hips", "offset": [0, 0.95, 0],
//      "part": {"mesh": "cube", "size": [0.34, 0.2, 0.2], "at": [0, 0, 0], "paint": "trousers"}},
//     {"name": "Spine", "parent": "Hips", "offset": [0, 0.1, 0], "parts": [...]}]}
// - bones come parent first; "parent" names an earlier bone (none: the root).
// - "offset": metres from the parent bone in its rest frame (x right, y up, z forward).
// - "part" or "parts": a primitive ("cube", "sphere", "capsule", "cylinder") of "size" metres
//   (the full extent on each axis) centred "at" metres from the bone, painted with one of the
//   figure's colours: "uniform", "trousers", "skin", "boots", "helmet" or "dark"; "only": "helmet"
//   keeps a part for figures that wear a helmet.
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/clip.h"
#include "engine/core/math.h"
#include "engine/fx/renderer.h"

namespace engine {

enum class BodyPaint { Uniform, Trousers, Skin, Boots, Helmet, Dark };

struct BodyPartDef {
  PrimitiveMesh mesh = PrimitiveMesh::Cube;
  Vec3 size{0.1f, 0.1f, 0.1f};
  Vec3 at;
  BodyPaint paint = BodyPaint::Uniform;
  bool helmetOnly = false;
};

struct BoneDef {
  std::string name;
  int parent = -1;
  Vec3 offset;
  std::vector<BodyPartDef> parts;
};

struct SkeletonDef {
  std::string file;
  std::vector<BoneDef> bones;
  /// -1 when there is no such bone.
  int Find(const std::string& name) const;
};

/// Reads a skeleton file's text; bad bones and parts are logged (naming `file`) and dropped.
std::shared_ptr<const SkeletonDef> ParseSkeleton(const std::string& text, const std::string& file);
/// data/anim/skeletons/<name>.json, read once per process; an unreadable file gives an empty
/// skeleton (logged once).
std::shared_ptr<const SkeletonDef> LoadSkeleton(const std::string& name);

/// Local pose of every bone: Euler degrees on top of the rest frame, and metres added to the
/// rest offset.
struct Pose {
  std::vector<Vec3> euler;
  std::vector<Vec3> offset;
  void Reset(std::size_t bones) {
    euler.assign(bones, Vec3{});
    offset.assign(bones, Vec3{});
  }
};

/// Accumulates weighted clip samples into a pose. Per bone, only the clips that animate the bone
/// take part; a bone no clip animates keeps its rest pose.
class PoseMixer {
 public:
  void Begin(const SkeletonDef& skeleton);
  /// Adds `clip` sampled at `seconds` (wrapped by the clip's wrap mode) with `weight`; bones
  /// outside `mask` (a list of bone flags, empty: all) are left alone.
  void Add(const ClipDef& clip, float seconds, float weight, const std::vector<bool>* mask = nullptr);
  /// The weighted mean of what was added, into `out`.
  void Finish(Pose& out) const;
  /// Lays `top` over `base` per bone by `weight` where `top` animates the bone (override layers).
  static void Override(Pose& base, const Pose& top, const std::vector<bool>& animated, float weight);
  /// Bones some added clip animated.
  const std::vector<bool>& animated() const { return animated_; }

 private:
  /// A bone's weighted sums, kept together: a pose touches each bone's sums at once.
  struct Sum {
    Vec3 euler, offset;
    float weight = 0;
  };
  const SkeletonDef* skeleton_ = nullptr;
  std::vector<Sum> sums_;
  std::vector<bool> animated_;
};

/// Seconds within the clip for a playback time, by its wrap mode.
float WrappedClipTime(const ClipDef& clip, float seconds);

/// Bends a two-bone limb towards `target`: returns the world direction of the upper bone and of
/// the lower bone, keeping the lengths; `pole` is the side the middle joint points to.
void SolveTwoBone(Vec3 root, Vec3 target, float upper, float lower, Vec3 pole, Vec3& upperDir, Vec3& lowerDir);

}  // namespace engine
