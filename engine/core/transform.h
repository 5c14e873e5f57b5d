#pragma once
// Position, rotation and scale of a scene object, local to its parent, and the hierarchy.
// World values are computed from the parent chain on demand.
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"

namespace engine {

class SceneObject;

enum class Space { World, Self };

class Transform : public Object {
 public:
  explicit Transform(SceneObject& owner) : owner_(&owner) {}

  SceneObject& object() const { return *owner_; }
  std::string DebugName() const override;

  // Local values (relative to the parent).
  Vec3 localPosition() const { return localPosition_; }
  Quat localRotation() const { return localRotation_; }
  Vec3 localScale() const { return localScale_; }
  Vec3 localEulerAngles() const { return localRotation_.EulerAngles(); }
  void SetLocalPosition(Vec3 p) { localPosition_ = p; ++version_; }
  void SetLocalRotation(Quat r) { localRotation_ = r.Normalized(); ++version_; }
  void SetLocalScale(Vec3 s) {
    // A scale below this one changes; one at a leaf changes nobody's ancestors.
    if (!children_.empty() && !(s == localScale_)) ++scaleEpoch_;
    localScale_ = s;
    ++version_;
  }
  void SetLocalEulerAngles(Vec3 e) { SetLocalRotation(Quat::Euler(e)); }

  // World values.
  Vec3 position() const;
  Quat rotation() const;
  Vec3 eulerAngles() const { return rotation().EulerAngles(); }
  Vec3 lossyScale() const;
  void SetPosition(Vec3 p);
  void SetRotation(Quat r);
  void SetEulerAngles(Vec3 e) { SetRotation(Quat::Euler(e)); }
  void SetPositionAndRotation(Vec3 p, Quat r) { SetPosition(p); SetRotation(r); }

  Vec3 forward() const { return rotation() * Vec3::Forward(); }
  Vec3 right() const { return rotation() * Vec3::Right(); }
  Vec3 up() const { return rotation() * Vec3::Up(); }
  /// Turns the object so that forward points along `direction` (world).
  void SetForward(Vec3 direction) { SetRotation(Quat::LookRotation(direction)); }

  /// Turns forward towards a world point, with `worldUp` as the up hint.
  void LookAt(Vec3 target, Vec3 worldUp = Vec3::Up());
  void LookAt(const Transform& target, Vec3 worldUp = Vec3::Up()) { LookAt(target.position(), worldUp); }
  /// Rotates by Euler degrees about the object's own axes (Space::Self) or the world axes.
  void Rotate(Vec3 eulerDegrees, Space space = Space::Self);
  void Rotate(Vec3 axis, float degrees, Space space = Space::Self);
  /// Rotates position and rotation about a world point and axis.
  void RotateAround(Vec3 point, Vec3 axis, float degrees);
  /// Moves by a translation in the object's own axes (Space::Self) or world axes.
  void Translate(Vec3 translation, Space space = Space::Self);

  /// Local direction -> world direction (rotation only), and back.
  Vec3 TransformDirection(Vec3 d) const { return rotation() * d; }
  Vec3 InverseTransformDirection(Vec3 d) const { return rotation().Inverse() * d; }
  /// Local point -> world point (position, rotation and scale), and back.
  Vec3 TransformPoint(Vec3 p) const;
  Vec3 InverseTransformPoint(Vec3 p) const;
  /// Local vector -> world vector (rotation and scale, no position).
  Vec3 TransformVector(Vec3 v) const;

  // Hierarchy.
  Transform* parent() const { return parent_; }
  /// Re-parents. With keepWorld the world pose stays the same, otherwise the local one does.
  /// Refuses (returns false) to make an object its own ancestor.
  bool SetParent(Transform* parent, bool keepWorld = true);
  const std::vector<Transform*>& children() const { return children_; }
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* GetChild(int index) const;
  /// Direct child by name, or a path "a/b/c" below this one; nullptr when absent.
  Transform* Find(std::string_view path) const;
  Transform* root();
  bool IsChildOf(const Transform& ancestor) const;

  /// Asks the memory system for the local values' cache line, to be written soon (a walk over
  /// many transforms calls it a few places ahead, so that the waits overlap).
  void PrefetchForWrite() const { __builtin_prefetch(&parent_, 1); }

  /// Grows whenever this transform's local values change (physics uses it to notice teleports).
  uint64_t version() const { return version_; }
  /// Counts the changes of parent anywhere (of objects with components or children: a bare
  /// object changes nobody's owner), so that systems caching who owns what can tell when to look
  /// again.
  static uint64_t hierarchyVersion() { return hierarchyVersion_; }

 private:
  friend class SceneObject;
  friend class Runtime;
  void DetachFromParent();
  /// This transform's ancestors changed: what it and those below it knew of their ancestors'
  /// scale no longer holds.
  void AncestorsChanged();

  SceneObject* owner_;
  std::vector<Transform*> children_;
  // What a walk up the parent chain reads at each level, and what a pose writes, share one cache
  // line: with thousands of bones in the scene a transform is rarely in the cache, and each line
  // it spans is one more wait.
  alignas(64) Transform* parent_ = nullptr;
  Vec3 localPosition_;
  Quat localRotation_;
  Vec3 localScale_{1, 1, 1};
  uint64_t version_ = 0;
  // The scale epoch at which every ancestor was found to have a world scale of exactly one, so
  // that lossyScale() is the local scale without a walk up the chain (a bone deep in a figure
  // is asked every physics step). The epoch grows whenever a scale above some transform, or a
  // subtree's place in the hierarchy, changes.
  mutable uint64_t unitAncestorsAt_ = 0;
  static inline uint64_t scaleEpoch_ = 1;
  static inline uint64_t hierarchyVersion_ = 0;
};

}  // namespace engine
