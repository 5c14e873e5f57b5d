#pragma once
// The physics system over Bullet. Internal to engine/physics: game code includes physics.h only.
//
// Ownership: the world owns one state record per registered collider, rigidbody and wheel, and the
// Bullet objects of each. Components register in OnEnable and leave in OnDisable; a component
// points at its state while registered. No game code runs inside a Bullet call: contacts are read
// from the dispatcher's manifolds after the step and delivered afterwards.
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "engine/core/runtime.h"
#include "engine/physics/detail/bullet_world.h"
#include "engine/physics/detail/census.h"
#include "engine/physics/detail/contact_events.h"
#include "engine/physics/detail/grid_broadphase.h"
#include "engine/physics/detail/pair_rules.h"
#include "engine/physics/detail/records.h"
#include "engine/physics/detail/scene_settings.h"
#include "engine/physics/detail/shape.h"
#include "engine/physics/detail/spatial_index.h"
#include "engine/physics/detail/substep_dispatcher.h"
#include "engine/physics/detail/vehicle.h"
#include "engine/physics/physics.h"

namespace engine::physics_detail {

class PhysicsWorld : public System {
 public:
  PhysicsWorld();
  ~PhysicsWorld() override;
  /// The world of the running runtime, or null.
  static PhysicsWorld* Current();

  SystemOrder order() const override { return SystemOrder::Physics; }
  void PollInput(float frameTime) override;
  void FixedStep(float step) override;
  void EndOfFrame() override;
  void Render() override;
  void SceneLoaded(const SceneValue& scene) override;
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
  void SyncTransformsOnly() { SyncPoses(lastStep_); }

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

  /// What the world holds, record by record and index by index (tests check that they agree and
  /// that removals leave nothing behind).
  Census TakeCensus() const;

  // Queries.
  std::optional<RaycastHit> Raycast(Vec3 origin, Vec3 dir, float maxDistance, LayerMask mask, bool triggers);
  std::vector<RaycastHit> RaycastAll(Vec3 origin, Vec3 dir, float maxDistance, LayerMask mask, bool triggers);
  std::optional<RaycastHit> SphereCast(Vec3 origin, float radius, Vec3 dir, float maxDistance, LayerMask mask,
                                       bool triggers);
  std::vector<Ref<Collider>> OverlapSphere(Vec3 center, float radius, LayerMask mask, bool triggers);

  Vec3 gravity() const { return gravity_; }
  void SetGravity(Vec3 g);
  void IgnoreCollision(Collider& a, Collider& b, bool ignore);
  bool IsIgnored(const Collider& a, const Collider& b) const { return rules_.IsIgnored(a, b); }
  void IgnoreLayers(int a, int b, bool ignore);
  bool LayersIgnored(int a, int b) const { return rules_.LayersIgnored(a, b); }

  // Used by the Bullet callbacks.
  bool ShouldPair(const Entry& a, const Entry& b) const { return rules_.ShouldPair(a, b); }
  /// The collider behind a hit on `object` (child `index` of a compound), or null.
  ColliderState* ColliderOf(const btCollisionObject* object, int index) const {
    return physics_detail::ColliderOf(object, index);
  }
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
  void RemoveBodyFromWorld(BodyState& b);
  void RebuildVehicle(BodyState& b);
  void RemoveVehicle(BodyState& b);
  ShapeKey KeyOf(const Collider& c) const;
  /// Builds the collider's shape if it changed and attaches it to the body it belongs to now.
  void Place(ColliderState& s);
  void CollectAttached(BodyState& b);
  void MarkStructureDirty(BodyState& b);
  void MarkVehicleDirty(BodyState& b);

  // Poses.
  uint64_t ChainKey(const Transform& t, const Transform* stop) const;
  /// The same key as ChainKey(t, nullptr), read through `links` (kept for `t`).
  uint64_t ChainKey(const Transform& t, ChainLinks& links) const;
  bool ColliderWorldPose(ColliderState& s, btTransform& out);
  btTransform BodyTargetPose(BodyState& b, bool& ok);
  /// Takes in what moved since the last look: colliders with objects of their own, then bodies
  /// (and the triggers that follow them).
  void SyncPoses(float step);
  void SyncBodyPoses(float step);
  /// Whether the collider has an object of its own that does not follow a body, and its
  /// transform chain moved since its pose was taken (`key`: the chain's key now).
  bool OwnPoseMoved(const ColliderState& s, uint64_t& key) const;
  /// Poses the collider's own object for the chain key `key`, if it still has one and it differs.
  void PoseCollider(ColliderState& s, uint64_t key);
  void UpdateAttachedTriggers(BodyState& b);
  /// After the simulation: the scene's transforms follow the bodies it moved (those of stepWritten_).
  void WriteBack();
  /// The forces asked for since the last step go in, the velocities before the step are taken, and
  /// the bodies the rest of the step works on are listed, in one walk of every body.
  void ApplyForces(float step);
  int VehicleSubsteps() const;
  void UpdateVehicles(float step);
  void AfterVehicles();

  // Queries.
  void RayQuery(Vec3 origin, Vec3 dir, float length, LayerMask mask, bool triggers, bool all,
                const BodyState* skipBody, std::vector<RayHitRaw>& hits);
  void RayQueryFiltered(Vec3 origin, Vec3 dir, float length, const std::function<bool(const ColliderState&)>& filter,
                        std::vector<RayHitRaw>& hits);
  /// A collision object with the box the spatial index holds for it.
  struct BoxedObject {
    const btCollisionObject* object;
    btVector3 lo, hi;
  };
  /// RayQueryFiltered over `among` instead of the spatial index: the same nearest hit when `among`
  /// holds every object whose box the ray reaches.
  void RayQueryFilteredAmong(Vec3 origin, Vec3 dir, float length, const std::function<bool(const ColliderState&)>& filter,
                             const std::vector<BoxedObject>& among, std::vector<RayHitRaw>& hits);
  /// A short ray straight down for the character mover; over `among` when it is given.
  void SurfaceRay(const btVector3& origin, float length, const std::function<bool(const ColliderState&)>& filter,
                  const std::vector<BoxedObject>* among, std::vector<RayHitRaw>& hits);
  float QueryLength(Vec3 origin, float maxDistance) const;
  /// After a simulation step: the leaves of the bodies it moved (of stepDynamic_) follow them.
  void BodiesMoved();
  /// The colliders that the triggers outside Bullet's world touch now (trigger_pairs.cpp).
  void FindBodyTriggerPairs(std::vector<std::pair<ColliderState*, ColliderState*>>& out);
  RaycastHit MakeHit(const RayHitRaw& raw) const;

  // Character mover.
  friend struct CharacterMover;

  PairRules rules_;  // first: the broadphase filter refers to it until the end
  std::unique_ptr<btDefaultCollisionConfiguration> config_;
  std::unique_ptr<SubstepDispatcher> dispatcher_;
  std::unique_ptr<IndexedPairCache> pairCache_;  // before the broadphase, which uses it
  std::unique_ptr<GridBroadphase> broadphase_;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
  std::unique_ptr<DynamicsWorld> world_;
  std::unique_ptr<btOverlapFilterCallback> filter_;

  SerialMap<ColliderState> colliders_;  // creation order
  SerialMap<BodyState> bodies_;  // creation order
  std::vector<std::unique_ptr<WheelState>> wheels_;
  bool dirty_ = true;                       // every collider is placed again at the next sync
  std::vector<ColliderState*> toPlace_;     // only these are (added, or their shape changed)
  std::vector<ColliderState*> placing_;     // Sync's buffer for the list it takes out
  std::vector<std::pair<ColliderState*, uint64_t>> moved_;  // SyncAll's buffer: colliders that moved, with their keys
  bool bodiesPending_ = true;               // bodies and wheels to look at again
  std::vector<uint64_t> bodiesToBuild_;     // serials of bodies to (re)build at the next sync (may repeat)
  std::vector<uint64_t> building_;          // Sync's buffer for the list it takes out
  std::set<uint64_t> vehiclesToBuild_;      // serials of bodies whose vehicle is to be rebuilt
  uint64_t hierarchySeen_ = 0;              // Transform::hierarchyVersion() at the last full walk
  Vec3 gravity_{0, -9.81f, 0};
  ContactEvents events_;
  float lastStep_ = 0.02f;
  uint64_t bodySerial_ = 0;
  uint64_t wheelSerial_ = 0;
  std::unique_ptr<SpatialIndex> index_;  // where the objects are, for Bullet and the queries
  std::vector<RayHitRaw> rayScratch_;
  std::vector<std::pair<ColliderState*, ColliderState*>> bodyTriggerPairs_;  // of the last step
  // Lists of one step (no game code runs between their making and their use), in serial order:
  // the dynamic bodies, those with a vehicle, and those whose transforms the step may write.
  std::vector<BodyState*> stepDynamic_, stepVehicles_, stepWritten_;
  uint32_t triggerPairStep_ = 0;  // counts the searches for those pairs (answers remembered per step)
};

}  // namespace engine::physics_detail
