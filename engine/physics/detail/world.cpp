/*
 * Sets up Bullet's world, advances it one fixed step at a time and takes it down again. A step
 * takes scene changes into Bullet, applies forces, runs one or more sub-steps, writes poses back
 * to the scene and then delivers contact events. Lists filled before the sub-steps name the bodies
 * that the later stages work on. Bounds, closest points and body lookups call Sync first, so they
 * answer from current records. A change to the layer rules or ignored pairs must also reach the
 * pairs Bullet already keeps.
 */
#include "engine/physics/detail/world.h"

#include "engine/core/scene_json.h"
#include "engine/platform/log.h"

namespace engine::physics_detail {
namespace {

PhysicsWorld* g_current = nullptr;
const SystemRegistrar kRegistrar([] { return std::make_unique<PhysicsWorld>(); });

/// Bullet damping (fraction lost per second) that matches "v /= 1 + drag × dt" per step of dt.
float DampingFor(float drag, float dt) {
  if (drag <= 0 || dt <= 0) return 0;
  // Bullet multiplies velocity by (1 - damping)^dt, so the wanted factor 1 / (1 + drag × dt) is
  // raised to 1 / dt. With drag 1 and dt 0.02 the factor is about 0.980, its 50th power about
  // 0.37, and the damping about 0.63.
  return Clamp(1.0f - std::pow(1.0f / (1.0f + drag * dt), 1.0f / dt), 0.0f, 1.0f);
}

}  // namespace

PhysicsWorld* PhysicsWorld::Current() { return g_current; }

// The order matters: Bullet's world takes raw pointers to the parts made before it, and the
// spatial index is built over the finished world. g_current is set last, so Current() does not
// give out a half-built world.
PhysicsWorld::PhysicsWorld() {
  config_ = std::make_unique<btDefaultCollisionConfiguration>();
  dispatcher_ = std::make_unique<SubstepDispatcher>(config_.get());
  pairCache_ = std::make_unique<IndexedPairCache>();
  broadphase_ = std::make_unique<GridBroadphase>(*pairCache_);
  solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
  world_ = std::make_unique<DynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(), config_.get());
  filter_ = rules_.MakeBroadphaseFilter();
  world_->getPairCache()->setOverlapFilterCallback(filter_.get());
  world_->setForceUpdateAllAabbs(false);  // static objects are updated when they move
  world_->setGravity(ToBt(gravity_));
  index_ = std::make_unique<SpatialIndex>(*world_);
  g_current = this;
}

Census TakeCensus() {
  const PhysicsWorld* w = PhysicsWorld::Current();
  return w ? w->TakeCensus() : Census{};
}

Census PhysicsWorld::TakeCensus() const {
  // The values are matched to Census's fields by position, so both orders must change together.
  return {colliders_.size(),
          bodies_.size(),
          wheels_.size(),
          toPlace_.size(),
          index_->staticCount(),
          index_->moverCount(),
          broadphase_->size(),
          broadphase_->cellCount(),
          world_->getNumCollisionObjects(),
          world_->movingBodyCount(),
          pairCache_->getNumOverlappingPairs(),
          pairCache_->proxiesWithPairs(),
          index_->bodyTriggerCount(),
          events_.triggerPairCount(),
          events_.touchingCount()};
}

PhysicsWorld::~PhysicsWorld() {
  // Another world may have become current since, and its pointer must stay.
  if (g_current == this) g_current = nullptr;
  for (auto& b : bodies_) {
    // The vehicle goes before the rigid body it drives. Clearing state_ keeps a component that
    // outlives this world from pointing at a freed record.
    RemoveVehicle(*b);
    if (b->rb) b->rb->state_ = nullptr;
    if (b->inWorld && b->body->getBroadphaseHandle()) world_->removeRigidBody(b->body.get());
  }
  for (auto& s : colliders_) {
    if (s->collider) s->collider->state_ = nullptr;
    if (s->object && s->inWorld && s->object->getBroadphaseHandle()) world_->removeCollisionObject(s->object.get());
  }
  for (auto& w : wheels_) {
    if (w->wheel) w->wheel->state_ = nullptr;
  }
}

// ---- the step -----------------------------------------------------------------------------------

void PhysicsWorld::PollInput(float) { events_.SetPhase(ContactEvents::Phase::Early); }
void PhysicsWorld::Render() { events_.SetPhase(ContactEvents::Phase::Between); }

void PhysicsWorld::FixedStep(float step) {
  // Written as a negation so that NaN is turned away along with zero and negative steps.
  if (!(step > 0)) return;
  lastStep_ = step;
  SyncAll();
  ApplyForces(step);
  int n = VehicleSubsteps();
  // With 4 sub-steps, a step of 0.02 gives a dt of 0.005. The damping below depends on dt, so it
  // is set anew each step.
  float dt = step / static_cast<float>(n);
  for (BodyState* b : stepDynamic_) {
    // Bullet damps only the bodies it integrates; a body made dynamic gets its damping at the
    // next step, before it moves.
    b->body->setDamping(DampingFor(b->rb->drag, dt), DampingFor(b->rb->angularDrag, dt));
  }
  UpdateVehicles(dt);
  for (int i = 0; i < n; ++i) {
    // Wheels push before the step integrates (so that a car at rest reads no speed).
    for (BodyState* b : stepVehicles_) {
      if (b->inWorld) b->vehicle->vehicle->updateVehicle(dt);
    }
    // The triggers outside Bullet are tested where Bullet tests everything else: at the poses
    // the last sub-step starts from.
    if (i == n - 1) FindBodyTriggerPairs(bodyTriggerPairs_);
    dispatcher_->BeginSubstep(i, n);
    // With zero as the maximum of sub-steps, Bullet advances by exactly dt at once and carries no
    // leftover time over; this loop does the dividing.
    world_->stepSimulation(dt, 0, dt);
    BodiesMoved();  // wheel rays of the next sub-step see where the bodies went
  }
  dispatcher_->EndStep();
  // Poses are written before events go out, so handlers see where the step left the bodies. The
  // drain after delivery takes the exits that handlers cause, for instance by disabling a
  // collider.
  WriteBack();
  events_.CollectAndDeliver(*dispatcher_, bodyTriggerPairs_);
  events_.DrainPendingExits();
}

void PhysicsWorld::EndOfFrame() {
  // Exits that arise after the step's events go out here, also in a frame without a fixed step.
  events_.DrainPendingExits();
  events_.SetPhase(ContactEvents::Phase::Late);
}

void PhysicsWorld::SceneUnloading() { events_.Reset(true); }

void PhysicsWorld::SceneLoaded(const SceneValue& sceneData) {
  const nlohmann::json& scene = Json(sceneData);
  events_.Reset(false);
  const PhysicsSettings settings = ReadPhysicsSettings(scene);
  SetGravity(settings.gravity);
  if (rules_.SetLayerTable(settings.ignoreLayers)) RefilterAll();
}

void PhysicsWorld::RefilterAll() {
  // Compound children have no object of their own; the loop over bodies covers them.
  for (auto& s : colliders_) {
    if (s->object && s->inWorld) index_->Refilter(*s->object);
  }
  for (auto& b : bodies_) {
    if (b->inWorld) index_->Refilter(*b->body);
  }
}

void PhysicsWorld::SetGravity(Vec3 g) {
  if (!Finite(g)) {
    log::Error("Physics: gravity: " + Format(g) + " is not finite; keeping " + Format(gravity_));
    return;
  }
  gravity_ = g;
  world_->setGravity(ToBt(g));
  // This pass follows the world's setGravity, so what ApplyGravity sets for a body stands.
  // Sleeping bodies are woken, or they would rest on without feeling the new pull.
  for (auto& b : bodies_) {
    ApplyGravity(*b);
    if (b->inWorld && !b->kinematic) b->body->activate(true);
  }
}

btCollisionObject* PhysicsWorld::ObjectOf(ColliderState& s) const {
  // A collider stands in the world either as its own object or as part of its body's; null means
  // neither is there now.
  if (s.object && s.inWorld) return s.object.get();
  if (s.body && s.inWorld && s.body->inWorld) return s.body->body.get();
  return nullptr;
}

void PhysicsWorld::IgnoreCollision(Collider& a, Collider& b, bool ignore) {
  if (!rules_.SetIgnored(a, b, ignore)) return;
  Sync();
  btCollisionObject* oa = a.state_ ? ObjectOf(*a.state_) : nullptr;
  btCollisionObject* ob = b.state_ ? ObjectOf(*b.state_) : nullptr;
  if (!oa || !ob) return;
  if (!oa->getBroadphaseHandle() || !ob->getBroadphaseHandle()) return;  // a body's trigger: its pairs follow the rules each step
  if (ignore) {
    // The overlap filter is asked when a pair is added, so a pair already in the cache has to be
    // taken out here.
    world_->getPairCache()->removeOverlappingPair(oa->getBroadphaseHandle(), ob->getBroadphaseHandle(), dispatcher_.get());
  } else {
    index_->Refilter(*oa);  // the broadphase finds the pair again
  }
}

void PhysicsWorld::IgnoreLayers(int a, int b, bool ignore) {
  if (a < 0 || a >= 32 || b < 0 || b >= 32) {
    log::Error("Physics: IgnoreLayerCollision: layers " + std::to_string(a) + " and " + std::to_string(b) +
               " must be 0..31");
    return;
  }
  if (rules_.SetLayersIgnored(a, b, ignore)) RefilterAll();
}

ColliderState* ColliderOf(const btCollisionObject* object, int index) {
  Entry* e = EntryOf(object);
  if (!e) return nullptr;
  if (e->kind == Entry::kBody) {
    const auto& kids = e->body->children;
    // The index must follow the order of `children`. With three children, 1 gives the second and
    // -1 gives null; with a single child, -1 still gives that child.
    if (index >= 0 && index < static_cast<int>(kids.size())) return kids[index];
    return kids.size() == 1 ? kids[0] : nullptr;
  }
  return e->collider;
}

// ---- component services -------------------------------------------------------------------------

Rigidbody* PhysicsWorld::AttachedBody(const Collider& c) {
  Sync();
  if (c.state_) return c.state_->body ? c.state_->body->rb : nullptr;
  return FindAttachedBody(c);
}

Bounds PhysicsWorld::ColliderBounds(const Collider& c) {
  Sync();
  ColliderState* s = c.state_;
  if (!s || !s->shape) return {c.transform().position(), {}};
  btTransform t;
  // An object of its own already carries the pose; a compound child's has to be worked out.
  if (s->object && s->inWorld) {
    t = s->object->getWorldTransform();
  } else if (!ColliderWorldPose(*s, t)) {
    return {c.transform().position(), {}};
  }
  btVector3 lo, hi;
  s->shape->getAabb(t, lo, hi);
  // Bounds hold a centre and half sizes: corners (1, 0, 0) and (3, 4, 2) give (2, 2, 1) and (1, 2,
  // 1).
  return {FromBt((lo + hi) * 0.5f), FromBt((hi - lo) * 0.5f)};
}

Vec3 PhysicsWorld::ClosestPoint(const Collider& c, Vec3 point) {
  Sync();
  if (!Finite(point)) return point;
  if (c.state_ && c.state_->shape) return ClosestPointOn(*c.state_, point);
  // This temporary record lives only for the call and is never registered, so c.state_ stays as it
  // was.
  ColliderState loose;  // not in the world: the shape where its transform puts it
  loose.collider = const_cast<Collider*>(&c);
  loose.desc = DescribeShape(c, c.transform().lossyScale(), false);
  if (loose.desc.kind == ShapeKind::Mesh) {
    for (const auto& v : loose.desc.vertices) loose.meshVertices.push_back(ToBt(v));
    loose.meshIndices = loose.desc.indices;
  }
  Vec3 p;
  Quat q;
  ShapeWorldPose(c, loose.desc, p, q);
  // The pose is taken here only to turn away a non-finite one; the point then comes back
  // unchanged.
  if (!Finite(p) || !Finite(q)) return point;
  return ClosestPointOn(loose, point);
}

void PhysicsWorld::WakeBody(BodyState& b) {
  if (b.inWorld && !b.kinematic) b.body->activate(true);
}

}  // namespace engine::physics_detail
