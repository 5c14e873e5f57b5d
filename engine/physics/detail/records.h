#pragma once
// The world's record of each registered collider, rigidbody and wheel, and what each Bullet
// collision object stands for. The world owns the records; a component points at its record while
// it is registered (between OnEnable and OnDisable).
//
// Bullet objects:
//   - a collider without a rigidbody: its own static btCollisionObject (moved when its transform is);
//   - a solid collider under a rigidbody: one child of that body's compound shape;
//   - a trigger under a rigidbody: its own no-response object that follows the body (kept out of
//     Bullet's world: the spatial index finds its pairs);
//   - a character mover: its own kinematic capsule object, moved by Move.
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "engine/physics/detail/chain_links.h"
#include "engine/physics/detail/shape.h"
#include "engine/physics/physics.h"

namespace engine::physics_detail {

inline btVector3 ToBt(Vec3 v) { return {v.x, v.y, v.z}; }
inline Vec3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion ToBt(Quat q) { return {q.x, q.y, q.z, q.w}; }
inline Quat FromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }
inline btTransform MakeTransform(Vec3 p, Quat q) { return btTransform(ToBt(q.Normalized()), ToBt(p)); }

struct BodyState;
struct ColliderState;
struct WheelState;
struct VehicleState;  // vehicle.h

/// What one Bullet collision object stands for (its user pointer).
struct Entry {
  enum Kind { kStatic, kBody, kAttachedTrigger, kCharacter } kind = kStatic;
  ColliderState* collider = nullptr;  // kStatic, kAttachedTrigger, kCharacter
  BodyState* body = nullptr;          // kBody, kAttachedTrigger (the body it follows)
  bool detect = true;                 // false: pairs with nothing (a character with detectCollisions off)
};

/// The fields a collider's Bullet shape was built from; a difference means a rebuild.
struct ShapeKey {
  int type = 0;
  float f[8] = {};
  Vec3 scale;
  bool trigger = false;
  int layer = 0;
  uint32_t version = 0;
  bool operator==(const ShapeKey& o) const;
};

/// Bullet's answer to whether a trigger touched a static collider, and what it was asked about:
/// the same shapes at the same poses get the same answer.
struct TouchAnswer {
  uint64_t otherSerial = 0;
  ShapeKey selfKey, otherKey;
  btTransform selfPose, otherPose;
  uint32_t step = 0;  // the last step that asked
  bool touched = false;
};

struct ColliderState {
  // What each step reads of every collider comes first, in the fewest cache lines: the step walks
  // thousands of these records, and the lines it touches are most of that walk's cost.
  Collider* collider = nullptr;                   // valid while registered
  std::unique_ptr<btCollisionObject> object;      // own object (static, attached trigger, character)
  BodyState* body = nullptr;                      // the body it moves with, if any
  Entry entry;
  int shapeType = 0;                              // ShapeTypeOf the collider
  int bodyTriggerSlot = -1;  // a trigger moving with a body: its place in the spatial index's list
  uint64_t poseKey = 0;                           // transform chain the pose was taken from
  uint64_t serial = 0;
  int layer = 0;
  int pairs = 0;                                  // trigger and touching pairs it is in (ContactEvents keeps it)
  int childIndex = -1;                            // index in the body's compound (solid children)
  bool inWorld = false;                           // `object` added to the world, or a compound child
  bool character = false;
  bool trigger = false;
  bool onBodyObject = false;                      // attached, on the body's own object
  bool built = false;                             // `shape` built from `key`
  bool attached = false;                          // placed (static, in a body, or left out) for `body`
  bool badPoseReported = false;
  ShapeKey key;
  btTransform localToBody = btTransform::getIdentity();  // attached: pose in the body's frame
  // Read when it is placed, built or queried.
  Ref<Collider> ref;
  ShapeDesc desc;
  std::unique_ptr<btCollisionShape> shape;       // null when the shape is unusable
  std::unique_ptr<btTriangleIndexVertexArray> meshArray;
  std::vector<btVector3> meshVertices;
  std::vector<int> meshIndices;
  // Place in the query grid (static colliders only).
  bool inGrid = false;
  int gridX0 = -1, gridZ0 = 0, gridX1 = 0, gridZ1 = 0;
  uint32_t queryMark = 0;  // the last query that looked at it
  // A trigger that moves with a body: Bullet's answers to whether it touches static colliders,
  // each good for as long as both shapes and poses are what they were (trigger_pairs.cpp).
  std::vector<TouchAnswer> touchAnswers;
};

struct BodyState {
  // What the step's walks read of every body comes first, in the fewest cache lines (as for the
  // colliders' records).
  Rigidbody* rb = nullptr;
  std::unique_ptr<btRigidBody> body;
  std::unique_ptr<VehicleState> vehicle;
  bool inWorld = false;
  bool kinematic = false;                         // applied setting, as the ones below
  bool structureDirty = true;
  bool useGravity = true;
  int nestedMembers = 0;                          // children and triggers not on the body's own object
  uint64_t poseKey = 0;
  float mass = 1, drag = -1, angularDrag = -1;
  RigidbodyConstraints constraints = RigidbodyConstraints::None;
  int layer = 0;
  Vec3 com;                                       // centre of mass in the object's frame
  // Requests for the next step.
  std::optional<Vec3> movePosition;
  std::optional<Quat> moveRotation;
  Vec3 kinematicVelocity;                         // kinematic: movement over the last step
  Vec3 velocityBeforeStep;
  Vec3 force, torque;                             // newtons / newton metres, over the next step
  std::vector<ColliderState*> children;           // compound child i
  std::vector<ColliderState*> triggers;
  // Read when it is built, placed, paired or queried.
  Ref<Rigidbody> ref;
  uint64_t serial = 0;
  std::unique_ptr<btCollisionShape> shape;        // compound, or empty when no solid child
  std::vector<ColliderState*> members;            // every collider placed for it (also one it refused), by serial
  Entry entry;
  btTransform lastGood = btTransform::getIdentity();
  bool vehicleDirty = false;
  // Kinematic: the turn over the last step, kept as the orientations it went between and worked
  // out only when asked (KinematicTurn): few ask, and a body moves at every step.
  btMatrix3x3 turnFrom, turnTo;
  float turnStep = 0;  // 0: no step taken yet (no turn)
  bool turnFromIsTo = false;  // turnFrom is turnTo (a teleport), not written
  // The character mover's last answer to whether the body is on the mover's object or below it
  // (a soldier's ragdoll bones, looked at by each of its sweeps), good while no parent changed.
  // The three lie in one cache line of the record.
  mutable bool moverOwns = false;
  mutable const SceneObject* moverAsked = nullptr;
  mutable uint64_t moverAskedAt = 0;  // Transform::hierarchyVersion() then
  // Sub-stepping asked for by the body's wheels.
  float subCritical = 5;
  int subBelow = 1, subAbove = 1;
  ChainLinks chain;  // the body's transform and its ancestors, for its pose key
};

/// A kinematic body's turn over the last step (degrees per second), as Bullet works out a velocity
/// from two poses.
Vec3 KinematicTurn(const BodyState& b);

/// The wheel fields the vehicle was built from.
struct WheelKey {
  float f[9] = {};
  bool operator==(const WheelKey& o) const;
};
WheelKey WheelKeyOf(const WheelCollider& w);

struct WheelState {
  WheelCollider* wheel = nullptr;
  Ref<WheelCollider> ref;
  uint64_t serial = 0;
  BodyState* body = nullptr;
  int index = -1;                                 // wheel index in the vehicle
  WheelKey key;
};

/// The world's records by serial (creation order), in a vector sorted by serial: the step walks
/// them several times, and a vector walks far faster than a tree of nodes. Lookup is a binary
/// search; removal leaves a gap that walks skip, closed up by a later insert once gaps outnumber
/// records; a serial larger than all (a new record) goes at the end. Each element is a
/// std::unique_ptr<T>& as in a vector; a record never moves.
template <class T>
class SerialMap {
  struct Slot {
    uint64_t serial;
    std::unique_ptr<T> record;  // null: a gap
  };
  using Slots = std::vector<Slot>;

 public:
  template <class It, class Ref>
  struct Iterator {
    It it, end;
    Ref operator*() const { return it->record; }
    Iterator& operator++() {
      ++it;
      while (it != end && !it->record) ++it;
      return *this;
    }
    bool operator==(const Iterator& o) const { return it == o.it; }
  };
  using iterator = Iterator<typename Slots::iterator, std::unique_ptr<T>&>;
  using const_iterator = Iterator<typename Slots::const_iterator, const std::unique_ptr<T>&>;

  void insert(uint64_t serial, std::unique_ptr<T> record) {
    if (gaps_ > live_ + 16) Compact();
    if (slots_.empty() || slots_.back().serial < serial) {
      slots_.push_back({serial, std::move(record)});
    } else {
      auto it = Find(serial);
      if (it != slots_.end() && it->serial == serial) {
        if (it->record) return;  // taken, as std::map::emplace leaves it
        it->record = std::move(record);
        --gaps_;
      } else {
        slots_.insert(it, Slot{serial, std::move(record)});  // a serial seen before comes back (rare)
      }
    }
    ++live_;
  }
  void erase(uint64_t serial) {
    auto it = Find(serial);
    if (it == slots_.end() || it->serial != serial || !it->record) return;
    it->record.reset();
    --live_;
    ++gaps_;
  }
  /// The record of that serial, or null.
  T* find(uint64_t serial) const {
    auto it = LowerBound(slots_, serial);
    return it == slots_.end() || it->serial != serial ? nullptr : it->record.get();
  }
  std::size_t size() const { return live_; }
  bool empty() const { return live_ == 0; }
  iterator begin() { return First<iterator>(slots_.begin(), slots_.end()); }
  iterator end() { return {slots_.end(), slots_.end()}; }
  const_iterator begin() const { return First<const_iterator>(slots_.begin(), slots_.end()); }
  const_iterator end() const { return {slots_.end(), slots_.end()}; }

 private:
  /// The first slot whose serial is not below `serial`.
  template <class S>
  static auto LowerBound(S& slots, uint64_t serial) {
    return std::lower_bound(slots.begin(), slots.end(), serial, [](const Slot& s, uint64_t v) { return s.serial < v; });
  }
  typename Slots::iterator Find(uint64_t serial) { return LowerBound(slots_, serial); }
  template <class It, class Base>
  static It First(Base from, Base to) {
    while (from != to && !from->record) ++from;
    return {from, to};
  }
  void Compact() {
    slots_.erase(std::remove_if(slots_.begin(), slots_.end(), [](const Slot& s) { return !s.record; }), slots_.end());
    gaps_ = 0;
  }

  Slots slots_;
  std::size_t live_ = 0, gaps_ = 0;
};

/// Which collider class it is, as ShapeKey::type: 1 character mover, 2 box, 3 sphere, 4 capsule,
/// 5 mesh, 0 none of these.
int ShapeTypeOf(const Collider& c);

/// Maps a (collider, collider) pair to one key, smaller serial first.
using PairKey = std::pair<uint64_t, uint64_t>;
inline PairKey MakeKey(uint64_t a, uint64_t b) { return a < b ? PairKey{a, b} : PairKey{b, a}; }

inline Entry* EntryOf(const btCollisionObject* o) { return o ? static_cast<Entry*>(o->getUserPointer()) : nullptr; }

/// The collider behind a hit on `object` (child `index` of a compound), or null.
ColliderState* ColliderOf(const btCollisionObject* object, int index);

}  // namespace engine::physics_detail
