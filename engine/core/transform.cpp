/*
 * Computes world poses from the parent chain whenever they are asked for, and turns world values
 * back into local ones through the inverse of the parent's. The world setters, turns and moves all
 * end in SetLocalPosition() or SetLocalRotation(), which store the value and raise version_. Only
 * lossyScale() keeps a cached fact, valid while the static scaleEpoch_ stands still. SetParent()
 * and DetachFromParent() keep parent_ and children_ in step and drop that fact through
 * AncestorsChanged().
 */
#include "engine/core/transform.h"

#include <algorithm>

#include "engine/core/scene_object.h"

namespace engine {

std::string Transform::DebugName() const { return "Transform of " + owner_->Path(); }

Vec3 Transform::position() const {
  return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_;
}

Quat Transform::rotation() const { return parent_ ? parent_->rotation() * localRotation_ : localRotation_; }

// Multiplies the scales axis by axis and ignores rotations between them: (1, 2, 1) under a parent
// of (2, 1, 1) gives (2, 2, 1). Only a result of exactly one above is remembered; under other
// scales each call walks the chain again.
Vec3 Transform::lossyScale() const {
  if (!parent_ || unitAncestorsAt_ == scaleEpoch_) return localScale_;  // one times the scale is the scale
  const Vec3 above = parent_->lossyScale();
  if (above.x == 1 && above.y == 1 && above.z == 1) unitAncestorsAt_ = scaleEpoch_;
  return Scale(above, localScale_);
}

void Transform::SetPosition(Vec3 p) {
  SetLocalPosition(parent_ ? parent_->InverseTransformPoint(p) : p);
}

void Transform::SetRotation(Quat r) {
  SetLocalRotation(parent_ ? parent_->rotation().Inverse() * r : r);
}

// Scale, then rotation, then position, repeated up to the root; InverseTransformPoint() must undo
// them in the opposite order, from the root down.
Vec3 Transform::TransformPoint(Vec3 p) const {
  Vec3 local = localRotation_ * Scale(localScale_, p) + localPosition_;
  return parent_ ? parent_->TransformPoint(local) : local;
}

Vec3 Transform::InverseTransformPoint(Vec3 p) const {
  Vec3 local = parent_ ? parent_->InverseTransformPoint(p) : p;
  Vec3 v = localRotation_.Inverse() * (local - localPosition_);
  // An axis of zero scale has no inverse and gives 0 instead of infinity: v = (4, 3, 5) with scale
  // (2, 0, 1) becomes (2, 0, 5).
  auto inv = [](float s) { return std::fabs(s) > 1e-12f ? 1.0f / s : 0.0f; };
  return Scale(v, {inv(localScale_.x), inv(localScale_.y), inv(localScale_.z)});
}

Vec3 Transform::TransformVector(Vec3 v) const { return rotation() * Scale(lossyScale(), v); }

void Transform::LookAt(Vec3 target, Vec3 worldUp) {
  Vec3 d = target - position();
  // A target closer than about 1e-6 gives no usable direction, so the rotation stays as it is.
  if (d.SqrLength() < 1e-12f) return;
  SetRotation(Quat::LookRotation(d, worldUp));
}

void Transform::Rotate(Vec3 eulerDegrees, Space space) {
  Quat q = Quat::Euler(eulerDegrees);
  if (space == Space::Self) {
    // Multiplying on the right turns about the object's own axes, on the left about the world's.
    SetLocalRotation(localRotation_ * q);
  } else {
    SetRotation(q * rotation());
  }
}

void Transform::Rotate(Vec3 axis, float degrees, Space space) {
  if (space == Space::Self) {
    SetLocalRotation(localRotation_ * Quat::AngleAxis(degrees, axis));
  } else {
    SetRotation(Quat::AngleAxis(degrees, axis) * rotation());
  }
}

void Transform::RotateAround(Vec3 point, Vec3 axis, float degrees) {
  Quat q = Quat::AngleAxis(degrees, axis);
  // A half turn about the up axis through (1, 0, 0) takes a position of (3, 0, 0) to (-1, 0, 0).
  SetPosition(point + q * (position() - point));
  SetRotation(q * rotation());
}

void Transform::Translate(Vec3 t, Space space) {
  // TransformDirection() leaves out scale, so a step of 1 is one world unit even for a scaled
  // object.
  SetPosition(position() + (space == Space::Self ? TransformDirection(t) : t));
}

// A transform counts as a child of itself, which is how SetParent() also refuses an object as its
// own parent.
bool Transform::IsChildOf(const Transform& ancestor) const {
  for (const Transform* t = this; t; t = t->parent_) {
    if (t == &ancestor) return true;
  }
  return false;
}

bool Transform::SetParent(Transform* parent, bool keepWorld) {
  if (parent == parent_) return true;
  if (parent && parent->IsChildOf(*this)) return false;
  // The world values must be read before detaching, which clears the parent they are computed
  // from.
  Vec3 p = position();
  Quat r = rotation();
  Vec3 s = lossyScale();
  DetachFromParent();
  parent_ = parent;
  // DetachFromParent() returns early for a root, so this call is the one that drops the cached
  // scale when a root gains a parent.
  AncestorsChanged();
  if (parent_) parent_->children_.push_back(this);
  if (keepWorld) {
    SetPosition(p);
    SetRotation(r);
    Vec3 ps = parent_ ? parent_->lossyScale() : Vec3::One();
    auto div = [](float a, float b) { return std::fabs(b) > 1e-12f ? a / b : a; };
    // A world scale of 3 under a parent of 2 becomes 1.5 locally; where the parent's scale is
    // almost zero, the world value is stored undivided.
    SetLocalScale({div(s.x, ps.x), div(s.y, ps.y), div(s.z, ps.z)});
  }
  ++version_;
  // A bare new object (no components, no children) joining its parent changes nobody's owner.
  if (!children_.empty() || !owner_->components().empty()) ++hierarchyVersion_;
  owner_->OnParentChanged();
  return true;
}

void Transform::DetachFromParent() {
  if (!parent_) return;
  auto& siblings = parent_->children_;
  // Keeps the order of the remaining siblings, but those after the removed one move down an index
  // in GetChild().
  siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  parent_ = nullptr;
  AncestorsChanged();
}

void Transform::AncestorsChanged() {
  // Epochs start at 1, so 0 matches none. A leaf needs only this; with children the shared epoch
  // must grow too, which makes every transform check its ancestors again.
  unitAncestorsAt_ = 0;
  if (!children_.empty()) ++scaleEpoch_;
}

Transform* Transform::GetChild(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  return children_[index];
}

// Takes the first child of a matching name at each level and never goes back: if only the second
// of two children "a" has a "b", "a/b" gives nullptr. An empty path gives this transform.
Transform* Transform::Find(std::string_view path) const {
  const Transform* current = this;
  while (!path.empty() && current) {
    auto slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const Transform* next = nullptr;
    for (Transform* c : current->children_) {
      if (c->object().name() == part) {
        next = c;
        break;
      }
    }
    current = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return const_cast<Transform*>(current);
}

Transform* Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return t;
}

}  // namespace engine
