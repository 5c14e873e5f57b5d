#pragma once
// The physics system over Bullet. Internal to engine/physics: game code includes physics.h only.
//
// Ownership: the world owns one state record per registered collider, rigidbody and wheel, and the
// Bullet objects of each. Components register in OnEnable and leave in OnDisable; a component
// points at its state while registered. No game code runs inside a Bullet call: contacts are read
// from the dispatcher's manifolds after the step and delivered afterwards.
//
// Bullet objects:
//   - a collider without a rigidbody: its own static btCollisionObject (moved when its transform is);
//   - a solid collider under a rigidbody: one child of that body's compound shape;
//   - a trigger under a rigidbody: its own no-response object that follows the body;
//   - a character mover: its own kinematic capsule object, moved by Move.
#include <btBulletDynamicsCommon.h>

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "engine/core/runtime.h"
#include "engine/physics/detail/mover_tree.h"
#include "engine/physics/detail/query_grid.h"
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
struct VehicleState;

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

struct ColliderState {
  Collider* collider = nullptr;  // valid while registered
  Ref<Collider> ref;
  uint64_t serial = 0;
  bool character = false;
  ShapeKey key;
  ShapeDesc desc;
  std::unique_ptr<btCollisionShape> shape;       // null when the shape is unusable
  std::unique_ptr<btTriangleIndexVertexArray> meshArray;
  std::vector<btVector3> meshVertices;
  std::vector<int> meshIndices;
  BodyState* body = nullptr;                      // the body it moves with, if any
  int childIndex = -1;                            // index in the body's compound (solid children)
  std::unique_ptr<btCollisionObject> object;      // own object (static, attached trigger, character)
  Entry entry;
  bool inWorld = false;                           // `object` added to the world, or a compound child
  uint64_t poseKey = 0;                           // transform chain the pose was taken from
  bool built = false;                             // `shape` built from `key`
  bool attached = false;                          // placed (static, in a body, or left out) for `body`
  btTransform localToBody = btTransform::getIdentity();  // attached: pose in the body's frame
  bool badPoseReported = false;
  int layer = 0;
  bool trigger = false;
  // Place in the query grid (static colliders only).
  bool inGrid = false;
  int gridX0 = -1, gridZ0 = 0, gridX1 = 0, gridZ1 = 0;
  uint32_t queryMark = 0;  // the last query that looked at it
};

struct BodyState {
  Rigidbody* rb = nullptr;
  Ref<Rigidbody> ref;
  uint64_t serial = 0;
  std::unique_ptr<btRigidBody> body;
  std::unique_ptr<btCollisionShape> shape;        // compound, or empty when no solid child
  std::vector<ColliderState*> children;           // compound child i
  std::vector<ColliderState*> triggers;
  Entry entry;
  bool structureDirty = true;
  bool inWorld = false;
  Vec3 com;                                       // centre of mass in the object's frame
  uint64_t poseKey = 0;
  // Applied settings.
  float mass = 1, drag = -1, angularDrag = -1;
  bool useGravity = true, kinematic = false;
  RigidbodyConstraints constraints = RigidbodyConstraints::None;
  int layer = 0;
  // Requests for the next step.
  Vec3 force, torque;                             // newtons / newton metres, over the next step
  std::optional<Vec3> movePosition;
  std::optional<Quat> moveRotation;
  Vec3 kinematicVelocity, kinematicAngular;       // kinematic: movement over the last step
  Vec3 velocityBeforeStep;
  btTransform lastGood = btTransform::getIdentity();
  std::unique_ptr<VehicleState> vehicle;
  bool vehicleDirty = false;
  // Sub-stepping asked for by the body's wheels.
  float subCritical = 5;
  int subBelow = 1, subAbove = 1;
};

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

/// Maps a (collider, collider) pair to one key, smaller serial first.
using PairKey = std::pair<uint64_t, uint64_t>;

class PhysicsWorld;

/// What btRaycastVehicle casts: our world's solid colliders, not the car's own.
class WheelRaycaster : public btVehicleRaycaster {
 public:
  WheelRaycaster(PhysicsWorld& w, const BodyState& b) : world_(w), body_(b) {}
  void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override;

 private:
  PhysicsWorld& world_;
  const BodyState& body_;
};

struct VehicleState {
  std::unique_ptr<WheelRaycaster> raycaster;
  std::unique_ptr<btRaycastVehicle> vehicle;
  std::vector<WheelState*> wheels;
  float substep = 0.02f;
};

class PhysicsWorld : public System {
 public:
  PhysicsWorld();
  ~PhysicsWorld() override;
  /// The world of the running runtime, or null.
  static PhysicsWorld* Current();

  int order() const override { return 0; }
  void PollInput(float frameTime) override;
  void FixedStep(float step) override;
  void EndOfFrame() override;
  void Render() override;
  void SceneLoaded(const nlohmann::json& scene) override;
  void SceneUnloading() override;

  // Registration (from the components' OnEnable / OnDisable).
  void AddCollider(Collider& c);
  void RemoveCollider(Collider& c);
  void AddBody(Rigidbody& rb);
  void RemoveBody(Rigidbody& rb);
  void AddWheel(WheelCollider& w);
  void RemoveWheel(WheelCollider& w);
  /// A collider's shape changed: only it is built and placed again.
  void MarkShapeDirty(Collider& c);

  /// Brings the Bullet objects up to date with registrations and shape changes.
  void Sync();
  /// Sync, plus every transform moved since (teleports) and changed body settings.
  void SyncAll();
  /// Takes in transforms moved since the last step.
  void SyncTransformsOnly() { SyncPoses(lastStep_, false); }

  // Component services.
  Rigidbody* AttachedBody(const Collider& c);
  Bounds ColliderBounds(const Collider& c);
  /// The point of the collider's shape nearest to `point` (itself when inside).
  Vec3 ClosestPoint(const Collider& c, Vec3 point);
  /// The same for a registered collider, at the pose the world has for it.
  Vec3 ClosestPointOn(const ColliderState& s, Vec3 point) const;
  /// World pose of a collider's shape as the world has it.
  btTransform ShapePose(const ColliderState& s) const;
  BodyState* Body(const Rigidbody& rb);
  void ApplyBodySettings(BodyState& b, bool force);
  void WakeBody(BodyState& b);
  int MoveCharacter(CharacterController& cc, Vec3 motion);
  void WheelPose(const WheelCollider& w, Vec3& position, Quat& rotation);
  bool WheelGrounded(const WheelCollider& w);
  float WheelRpm(const WheelCollider& w);
  void ConfigureSubsteps(const WheelCollider& w, float criticalSpeed, int below, int above);

  // Queries.
  std::optional<RaycastHit> Raycast(Vec3 origin, Vec3 dir, float maxDistance, LayerMask mask, bool triggers);
  std::vector<RaycastHit> RaycastAll(Vec3 origin, Vec3 dir, float maxDistance, LayerMask mask, bool triggers);
  std::optional<RaycastHit> SphereCast(Vec3 origin, float radius, Vec3 dir, float maxDistance, LayerMask mask,
                                       bool triggers);
  std::vector<Ref<Collider>> OverlapSphere(Vec3 center, float radius, LayerMask mask, bool triggers);

  Vec3 gravity() const { return gravity_; }
  void SetGravity(Vec3 g);
  void IgnoreCollision(Collider& a, Collider& b, bool ignore);
  bool IsIgnored(const Collider& a, const Collider& b) const;
  void IgnoreLayers(int a, int b, bool ignore);
  bool LayersIgnored(int a, int b) const;

  // Used by the Bullet callbacks.
  bool ShouldPair(const Entry& a, const Entry& b) const;
  /// The collider behind a hit on `object` (child `index` of a compound), or null.
  ColliderState* ColliderOf(const btCollisionObject* object, int index) const;
  btDiscreteDynamicsWorld& bullet() { return *world_; }
  /// Casts a ray for a wheel of `body`: solid colliders only, not the body's own, by the layer rules.
  const btCollisionObject* CastWheelRay(const BodyState& body, const btVector3& from, const btVector3& to,
                                        btVector3& point, btVector3& normal, float& fraction);

 private:
  struct RayHitRaw {
    ColliderState* collider;
    float distance;
    Vec3 point, normal;
  };
  struct PendingExit {
    Collider* a;  // memory valid until the end of the frame, even when destroyed
    Collider* b;
    Ref<SceneObject> objA, bodyObjA, objB, bodyObjB;
    uint8_t told;  // which sides were told of the enter: 1 = a, 2 = b
  };
  struct TriggerPair {
    ColliderState* a;
    ColliderState* b;
    uint8_t told = 0;
  };
  enum class EventKind { TriggerExit, TriggerEnter, TriggerStay, CollisionEnter };
  struct Event {
    EventKind kind;
    PairKey key;
    Collider* a;
    Collider* b;
    Ref<SceneObject> objA, bodyObjA, objB, bodyObjB;
    uint8_t told = 0;
    Ref<Rigidbody> rbA, rbB;
    std::vector<ContactPoint> contactsOnA;  // CollisionEnter: as seen from a
    Vec3 velocityA, velocityB;
  };
  /// Where the frame is: removals late in a frame (after this system's EndOfFrame) deliver their
  /// exits at once, because destroyed colliders are freed before the next frame.
  enum class Phase { Between, Early, Late };

  // Structure.
  void BuildShape(ColliderState& s);
  void Detach(ColliderState& s);
  void Attach(ColliderState& s, BodyState* body);
  void AddOwnObject(ColliderState& s);
  void RemoveOwnObject(ColliderState& s);
  void RebuildBody(BodyState& b);
  void ApplyMassAndFlags(BodyState& b);
  void ApplyGravity(BodyState& b);
  void ApplyFactors(BodyState& b);
  bool HasWheels(const BodyState& b) const;
  void RefilterAll();
  btCollisionObject* ObjectOf(ColliderState& s) const;
  const SceneObject* EntryObject(const Entry& e) const;
  int EntryLayer(const Entry& e) const;
  void RemoveBodyFromWorld(BodyState& b);
  void RebuildVehicle(BodyState& b);
  void RemoveVehicle(BodyState& b);
  void WakeAround(const btVector3& aabbMin, const btVector3& aabbMax);
  void ReAdd(btCollisionObject* object);
  ShapeKey KeyOf(const Collider& c) const;
  /// Builds the collider's shape if it changed and attaches it to the body it belongs to now.
  void Place(ColliderState& s);
  void CollectAttached(BodyState& b);

  // Poses.
  uint64_t ChainKey(const Transform& t, const Transform* stop) const;
  bool ColliderWorldPose(ColliderState& s, btTransform& out);
  btTransform BodyTargetPose(BodyState& b, bool& ok);
  void SyncPoses(float step, bool afterMove);
  void UpdateAttachedTriggers(BodyState& b);
  void WriteBack();
  void ApplyForces(float step);
  int VehicleSubsteps() const;
  void UpdateVehicles(float step);
  void AfterVehicles();

  // Events.
  void CollectAndDeliver();
  void DeliverEvents(std::vector<Event>& events);
  void DrainPendingExits();
  void Deliver(const Ref<SceneObject>& obj, const Ref<SceneObject>& bodyObj, const std::function<void(Component&)>& fn);
  void QueueExitsOf(ColliderState& s);
  Ref<SceneObject> BodyObjectOf(const ColliderState& s) const;

  // Queries.
  void RayQuery(Vec3 origin, Vec3 dir, float length, LayerMask mask, bool triggers, bool all,
                const BodyState* skipBody, std::vector<RayHitRaw>& hits);
  void RayQueryFiltered(Vec3 origin, Vec3 dir, float length, const std::function<bool(const ColliderState&)>& filter,
                        std::vector<RayHitRaw>& hits);
  void SurfaceRay(const btVector3& origin, float length, const std::function<bool(const ColliderState&)>& filter,
                  std::vector<RayHitRaw>& hits);
  float QueryLength(Vec3 origin, float maxDistance) const;
  /// Calls visit(object) for every collision object whose box the ray may reach before `limit`
  /// (static colliders from the grid, moving ones from `movers_`).
  template <class Visit>
  void ForEachRayCandidate(const btVector3& from, const btVector3& dir, const float& limit, LayerMask mask,
                           bool triggers, Visit&& visit);
  /// Calls visit(object) for every collision object whose box overlaps lo..hi.
  template <class Visit>
  void ForEachBoxCandidate(const btVector3& lo, const btVector3& hi, LayerMask mask, bool triggers, Visit&& visit);
  void RebuildGridIfStale();
  void AddMover(btCollisionObject* o, MoverTree::Group group) { movers_.Insert(o, group); }
  void RemoveMover(btCollisionObject* o) { movers_.Remove(o); }
  /// After an object's pose changed: its broadphase box and its leaf for queries follow.
  void Moved(btCollisionObject* o) {
    world_->updateSingleAabb(o);
    movers_.Update(o);
  }
  /// After a simulation step: the leaves of the bodies it moved follow them.
  void BodiesMoved();
  RaycastHit MakeHit(const RayHitRaw& raw) const;

  // Character mover.
  friend struct CharacterMover;

  std::unique_ptr<btDefaultCollisionConfiguration> config_;
  std::unique_ptr<btCollisionDispatcher> dispatcher_;
  std::unique_ptr<btDbvtBroadphase> broadphase_;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
  std::unique_ptr<btDiscreteDynamicsWorld> world_;
  std::unique_ptr<btOverlapFilterCallback> filter_;

  std::vector<std::unique_ptr<ColliderState>> colliders_;  // creation order
  std::vector<std::unique_ptr<BodyState>> bodies_;
  std::vector<std::unique_ptr<WheelState>> wheels_;
  bool dirty_ = true;                       // every collider is placed again at the next sync
  std::vector<ColliderState*> toPlace_;     // only these are (added, or their shape changed)
  bool bodiesPending_ = true;               // bodies and wheels to look at again
  uint64_t hierarchySeen_ = 0;              // Transform::hierarchyVersion() at the last full walk
  bool unloading_ = false;
  Vec3 gravity_{0, -9.81f, 0};
  uint32_t layerIgnore_[32] = {};  // bit j of row i: layers i and j never touch
  std::set<PairKey> ignoredPairs_;
  std::map<PairKey, TriggerPair> triggerPairs_;  // overlapping now
  std::set<PairKey> touching_;                   // solid pairs in contact now
  std::vector<PendingExit> pendingExits_;
  bool delivering_ = false;
  Phase phase_ = Phase::Between;
  float lastStep_ = 0.02f;
  uint64_t bodySerial_ = 0;
  uint64_t wheelSerial_ = 0;
  QueryGrid grid_;                        // static colliders, for queries
  MoverTree movers_;                      // every other object in the world, for queries
  uint32_t queryStamp_ = 0;
  std::vector<RayHitRaw> rayScratch_;
};

}  // namespace engine::physics_detail
