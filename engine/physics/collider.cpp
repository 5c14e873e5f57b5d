/*
 * Ties colliders to the current physics world and registers their scene fields. Enabling adds a
 * collider and disabling removes it; the setters write a field and then call MarkShapeChanged,
 * which tells the world if the collider is registered. Queries are passed to the world and have a
 * fallback for when there is none.
 */
#include "engine/physics/collider.h"

#include "engine/core/scene_data.h"
#include "engine/core/scene_object.h"
#include "engine/physics/detail/shape.h"
#include "engine/physics/detail/world.h"
#include "engine/physics/rigidbody.h"

namespace engine {

namespace {
uint64_t NextSerial() {
  // Incremented before it is returned, so the first serial is 1 and 0 is never handed out.
  static uint64_t next = 0;
  return ++next;
}
}  // namespace

bool Bounds::Contains(Vec3 p) const {
  Vec3 lo = min(), hi = max();
  // The faces count as inside: with centre 0 and extents 1, x = 1 is contained.
  return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
}

Collider::Collider() : serial_(NextSerial()) {}
// Pure virtual in the header, yet it needs a body because every subclass destructor calls it.
Collider::~Collider() = default;

void Collider::SetIsTrigger(bool trigger) {
  isTrigger = trigger;
  MarkShapeChanged();
}

void Collider::SetCenter(Vec3 c) {
  center = c;
  MarkShapeChanged();
}

using physics_detail::PhysicsWorld;

void Collider::MarkShapeChanged() {
  // The version grows even while the collider is unregistered; the world is told only when it
  // holds a record.
  ++shapeVersion_;
  if (state_) {
    if (auto* w = PhysicsWorld::Current()) w->MarkShapeDirty(*this);
  }
}

// The world pointer is fetched here, not through the runtime: OnDisable also runs while the
// runtime itself is being torn down.
void Collider::OnEnable() {
  if (auto* w = PhysicsWorld::Current()) w->AddCollider(*this);
}

void Collider::OnDisable() {
  if (auto* w = PhysicsWorld::Current()) w->RemoveCollider(*this);
}

Rigidbody* Collider::attachedRigidbody() const {
  auto* w = PhysicsWorld::Current();
  return w ? w->AttachedBody(*this) : physics_detail::FindAttachedBody(*this);
}

bool Collider::inWorld() const {
  auto* w = PhysicsWorld::Current();
  if (!w || !state_) return false;
  w->Sync();
  // state_ is tested again because Sync runs in the world, which has access to the pointer and may
  // change it.
  return state_ && state_->inWorld;
}

Bounds Collider::bounds() const {
  auto* w = PhysicsWorld::Current();
  // The fallback box has zero extents, so it contains only the object's own position.
  return w ? w->ColliderBounds(*this) : Bounds{transform().position(), {}};
}

Vec3 Collider::ClosestPoint(Vec3 point) const {
  auto* w = PhysicsWorld::Current();
  return w ? w->ClosestPoint(*this, point) : point;
}

void BoxCollider::SetSize(Vec3 s) {
  // The field is written before the mark, so the world finds the new size whenever it reads the
  // shape.
  size = s;
  MarkShapeChanged();
}

void SphereCollider::SetRadius(float r) {
  radius = r;
  MarkShapeChanged();
}

void CapsuleCollider::SetRadius(float r) {
  radius = r;
  MarkShapeChanged();
}
void CapsuleCollider::SetHeight(float h) {
  height = h;
  MarkShapeChanged();
}
void CapsuleCollider::SetDirection(int axis) {
  direction = axis;
  MarkShapeChanged();
}

void MeshBox::Describe(RecordBuilder<MeshBox>& b) {
  b.Field("center", &MeshBox::center).Field("size", &MeshBox::size).Field("rotation", &MeshBox::rotation);
}

void MeshCollider::Triangles(std::vector<Vec3>& outVertices, std::vector<int>& outIndices) const {
  // The output lists must not be the collider's own, since they are emptied before the input is
  // read.
  outVertices.clear();
  outIndices.clear();
  // Only vertices that a valid triangle uses are copied, renumbered.
  std::vector<int> remap(vertices.size(), -1);
  const int n = static_cast<int>(vertices.size());
  // One or two indices left over at the end are ignored: with 7 indices, only the triangles at 0
  // and 3 are read.
  for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
    int t[3] = {indices[i], indices[i + 1], indices[i + 2]};
    bool ok = true;
    // The range test stands before the Finite call so that a bad index never reaches `vertices`.
    // All three corners are checked before one is copied, so a dropped triangle leaves no stray
    // vertices.
    for (int k : t) ok = ok && k >= 0 && k < n && physics_detail::Finite(vertices[k]);
    if (!ok) continue;
    for (int k : t) {
      // With five vertices and the triangle 4, 2, 0, the vertices are copied in that order and the
      // output indices are 0, 1, 2. A later triangle using vertex 2 gets index 1 again instead of
      // a second copy.
      if (remap[k] < 0) {
        remap[k] = static_cast<int>(outVertices.size());
        outVertices.push_back(vertices[k]);
      }
      outIndices.push_back(remap[k]);
    }
  }
  for (const auto& b : boxes) {
    // A box with a non-finite value is skipped alone; the triangles and the other boxes are kept.
    if (!physics_detail::Finite(b.center) || !physics_detail::Finite(b.size) || !physics_detail::Finite(b.rotation)) {
      continue;
    }
    physics_detail::AppendMeshBox(b.center, b.size, b.rotation, outVertices, outIndices);
  }
}

}  // namespace engine

using engine::BoxCollider;
using engine::CapsuleCollider;
using engine::Collider;
using engine::MeshCollider;
using engine::SphereCollider;

KORVATH_REGISTER(Collider) { t.Field("isTrigger", &Collider::isTrigger).Field("center", &Collider::center); }
KORVATH_REGISTER(BoxCollider) { t.Base<Collider>().Field("size", &BoxCollider::size); }
KORVATH_REGISTER(SphereCollider) { t.Base<Collider>().Field("radius", &SphereCollider::radius); }
KORVATH_REGISTER(CapsuleCollider) {
  t.Base<Collider>()
      .Field("radius", &CapsuleCollider::radius)
      .Field("height", &CapsuleCollider::height)
      .Field("direction", &CapsuleCollider::direction);
}
KORVATH_REGISTER(MeshCollider) {
  t.Base<Collider>()
      .Field("vertices", &MeshCollider::vertices)
      .Field("indices", &MeshCollider::indices)
      .Field("boxes", &MeshCollider::boxes);
}
