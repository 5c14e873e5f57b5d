#include "engine/nav/nav_mesh_agent.h"

#include <recastnavigation/DetourPathCorridor.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/runtime.h"
#include "engine/core/scene_object.h"
#include "engine/nav/detail/nav_mesh.h"
#include "engine/nav/navigation.h"

namespace engine::nav {

namespace {
/// Most straight-path corners looked at (steering target, remaining distance).
constexpr int kMaxCorners = 128;
/// A destination that moved less than this (metres) is followed by stretching the corridor's end
/// instead of planning the whole path again.
constexpr float kSmallTargetMove = 1.0f;
/// How far the object may be moved by something else before the agent notices (metres).
constexpr float kMovedEpsilon = 1e-3f;
/// Stretching lets the path drift from the shortest one (it keeps the old route's side of an
/// obstacle); after this much stretching (metres) the path is planned afresh.
constexpr float kStretchBudget = 0.5f;
/// A route planned in parts (longer than the corridor buffer) is extended this far from its end.
constexpr float kExtendTruncatedAt = 5.0f;

enum Fault : unsigned {
  kFaultNotFinite = 1u << 0,
  kFaultNoMesh = 1u << 1,
  kFaultAgentOffMesh = 1u << 2,
  kFaultTargetOffMesh = 1u << 3,
  kFaultDisabled = 1u << 4,
  kFaultNoRoute = 1u << 5,
  kFaultWarp = 1u << 6,
};

std::string Text(Vec3 v) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "(%g, %g, %g)", v.x, v.y, v.z);
  return buf;
}

float HorizontalDistance(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

NavigationSystem* NavSystem() { return Runtime::Get().GetSystem<NavigationSystem>(); }
}  // namespace

/// Everything the agent knows about its path; lives as long as the component.
struct AgentState {
  dtPathCorridor corridor;
  bool registered = false;
  unsigned generation = 0;  // mesh the corridor's polygons belong to
  bool placed = false;      // the corridor holds the agent's polygon on that mesh
  bool hasPath = false;
  bool partial = false;
  bool truncated = false;
  Vec3 destination;  // as requested
  Vec3 end;          // the destination snapped onto the mesh
  Vec3 bodySeen;     // the object's position (less baseOffset) when last read or written
  std::vector<Vec3> corners;
  bool cornersValid = false;
  float stretched = 0;  // metres the corridor's end was stretched since the last full plan
  float currentSpeed = 0;
  Vec3 velocity, desiredVelocity;
  unsigned faults = 0;  // faults already logged since the last successful SetDestination

  AgentState() { corridor.init(kMaxPathPolys); }

  static void Fail(NavMeshAgent& a, unsigned fault, const std::string& what) {
    AgentState& s = *a.state_;
    if (s.faults & fault) return;
    s.faults |= fault;
    a.ReportError(what);
  }

  static Vec3 Body(const NavMeshAgent& a) { return a.transform().position() - Vec3{0, a.baseOffset, 0}; }

  /// The mesh, with the corridor made valid on it. nullptr when there is none.
  static NavMesh* Mesh(NavMeshAgent& a, NavigationSystem*& sys) {
    AgentState& s = *a.state_;
    sys = NavSystem();
    NavMesh* mesh = sys ? sys->navMesh() : nullptr;
    if (!mesh) {
      s.placed = false;
      return nullptr;
    }
    if (s.generation != sys->meshGeneration()) {
      // A new mesh: the corridor's polygons mean nothing on it. Place again, keep the destination.
      s.generation = sys->meshGeneration();
      s.placed = false;
    }
    return mesh;
  }

  /// Puts the agent on the mesh at `body` (the nearest polygon); re-plans to the destination.
  static bool PlaceAt(NavMeshAgent& a, NavMesh& mesh, Vec3 body) {
    AgentState& s = *a.state_;
    dtPolyRef ref;
    Vec3 onMesh;
    s.cornersValid = false;
    s.bodySeen = body;
    if (!mesh.FindNearest(body, ref, onMesh)) {
      s.placed = false;
      return false;
    }
    s.corridor.reset(ref, Ptr(onMesh));
    s.placed = true;
    if (s.hasPath && !Plan(a, mesh, s.destination, false)) s.hasPath = false;
    return true;
  }

  /// Makes the agent's position agree with its object's: the first time, after a new mesh, and
  /// whenever something else moved the object.
  static bool Sync(NavMeshAgent& a, NavMesh& mesh, const NavigationSystem& sys) {
    AgentState& s = *a.state_;
    if (!s.placed) return PlaceAt(a, mesh, Body(a));
    if (!a.updatePosition) return true;
    const Vec3 body = Body(a);
    if (!IsFinite(body) || (body - s.bodySeen).Length() <= kMovedEpsilon) return true;
    s.bodySeen = body;
    s.cornersValid = false;
    s.corridor.movePosition(Ptr(body), mesh.query(), mesh.filter());
    const Vec3 pos = ToVec3(s.corridor.getPos());
    // Small moves slide the corridor along; a body that ended up somewhere the corridor cannot
    // follow (pushed through a wall, teleported, fell to another level) is placed afresh.
    const float driftLimit = std::max(1.0f, 2.0f * sys.settings().agentRadius);
    const float climbLimit = std::max(1.0f, sys.settings().agentHeight);
    if (HorizontalDistance(pos, body) > driftLimit || std::fabs(pos.y - body.y) > climbLimit) {
      return PlaceAt(a, mesh, body);
    }
    return true;
  }

  enum class PlanResult { Ok, TargetOffMesh, NoRoute };

  /// Plans from the corridor's position to `target`. Leaves the corridor untouched on failure.
  static bool Plan(NavMeshAgent& a, NavMesh& mesh, Vec3 target, bool logFailures) {
    const PlanResult r = TryPlan(a, mesh, target);
    if (r == PlanResult::Ok || !logFailures) return r == PlanResult::Ok;
    if (r == PlanResult::TargetOffMesh) {
      Fail(a, kFaultTargetOffMesh,
           "SetDestination: the destination " + Text(target) +
               " is off the navigation mesh (nothing within 2 m sideways and 4 m up or down); the path is unchanged");
    } else {
      Fail(a, kFaultNoRoute, "SetDestination: no route to " + Text(target) + "; the path is unchanged");
    }
    return false;
  }

  static PlanResult TryPlan(NavMeshAgent& a, NavMesh& mesh, Vec3 target) {
    AgentState& s = *a.state_;
    dtPolyRef endRef;
    Vec3 end;
    if (!mesh.FindNearest(target, endRef, end)) return PlanResult::TargetOffMesh;
    static std::vector<dtPolyRef> path(kMaxPathPolys);
    bool partial = false, truncated = false;
    const Vec3 start = ToVec3(s.corridor.getPos());
    const int n = mesh.FindPath(s.corridor.getFirstPoly(), start, endRef, end, path.data(), kMaxPathPolys, partial,
                                truncated);
    if (n == 0) return PlanResult::NoRoute;
    const Vec3 pathEnd = partial ? mesh.ClosestPointOn(path[n - 1], end) : end;
    s.corridor.setCorridor(Ptr(pathEnd), path.data(), n);
    s.hasPath = true;
    s.partial = partial;
    s.truncated = truncated;
    s.destination = target;
    s.end = end;
    s.stretched = 0;
    s.cornersValid = false;
    return PlanResult::Ok;
  }

  static const std::vector<Vec3>& Corners(const NavMeshAgent& a) {
    AgentState& s = *a.state_;
    if (s.cornersValid) return s.corners;
    s.corners.clear();
    s.cornersValid = true;
    NavigationSystem* sys = NavSystem();
    NavMesh* mesh = sys ? sys->navMesh() : nullptr;
    if (!s.hasPath || !s.placed || !mesh || s.generation != sys->meshGeneration()) return s.corners;
    float verts[kMaxCorners * 3];
    unsigned char flags[kMaxCorners];
    dtPolyRef polys[kMaxCorners];
    const int n = s.corridor.findCorners(verts, flags, polys, kMaxCorners, mesh->query(), mesh->filter());
    for (int i = 0; i < n; ++i) s.corners.push_back(ToVec3(verts + i * 3));
    return s.corners;
  }

  /// Distance along the straight path to the corridor's end.
  static float PathLength(const NavMeshAgent& a) {
    AgentState& s = *a.state_;
    if (!s.hasPath) return 0;
    Vec3 prev = ToVec3(s.corridor.getPos());
    float sum = 0;
    for (const Vec3& c : Corners(a)) {
      sum += Distance(prev, c);
      prev = c;
    }
    return sum;
  }

  /// Replaces a bad field value, with one line naming the field the first time.
  static void CheckField(NavMeshAgent& a, float& value, const char* name, bool allowNegative, float fallback) {
    if (std::isfinite(value) && (allowNegative || value >= 0)) return;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g", value);
    a.ReportErrorOnce(name, std::string(name) + ": must be a finite number" + (allowNegative ? "" : " of 0 or more") +
                                " (got " + buf + "); using " + std::to_string(fallback));
    value = fallback;
  }

  static void CheckFields(NavMeshAgent& a) {
    CheckField(a, a.speed, "speed", false, 0.0f);
    CheckField(a, a.acceleration, "acceleration", false, 0.0f);
    CheckField(a, a.angularSpeed, "angularSpeed", false, 120.0f);
    CheckField(a, a.stoppingDistance, "stoppingDistance", false, 0.0f);
    CheckField(a, a.radius, "radius", false, 0.5f);
    CheckField(a, a.height, "height", false, 2.0f);
    CheckField(a, a.baseOffset, "baseOffset", true, 0.0f);
  }

  /// Walks the path for one step (speed > 0).
  static void Move(NavMeshAgent& a, NavMesh& mesh, float dt) {
    AgentState& s = *a.state_;
    const Vec3 from = ToVec3(s.corridor.getPos());
    s.velocity = {};
    s.desiredVelocity = {};
    if (!s.hasPath || a.speed <= 0) {
      s.currentSpeed = 0;
      return;
    }
    const float remaining = PathLength(a);
    const float toStop = remaining - a.stoppingDistance;
    float desired = 0;
    if (!a.stopped_ && toStop > 0) {
      desired = a.speed;
      if (a.autoBraking) desired = std::min(desired, std::sqrt(2.0f * a.acceleration * toStop));
    }
    s.currentSpeed = MoveTowards(s.currentSpeed, desired, a.acceleration * dt);
    float travel = s.currentSpeed * dt;
    if (a.autoBraking && travel >= toStop) {
      // Arrives this step: stop on the stopping point instead of creeping towards it.
      travel = std::max(toStop, 0.0f);
      s.currentSpeed = 0;
    }
    travel = std::min(travel, remaining);

    const std::vector<Vec3>& corners = Corners(a);
    if (!corners.empty()) s.desiredVelocity = (corners.front() - from).Normalized() * desired;
    if (travel <= 0 || corners.empty()) return;

    // Along the corners, so a step never cuts across the inside of a turn.
    Vec3 p = from;
    float left = travel;
    std::vector<Vec3> path = corners;  // movePosition below invalidates the cached corners
    for (const Vec3& c : path) {
      const float len = Distance(p, c);
      if (len >= left) {
        p = p + (c - p) * (left / len);
        left = 0;
        break;
      }
      p = c;
      left -= len;
      s.corridor.movePosition(Ptr(p), mesh.query(), mesh.filter());
    }
    s.corridor.movePosition(Ptr(p), mesh.query(), mesh.filter());
    s.cornersValid = false;
    const Vec3 to = ToVec3(s.corridor.getPos());
    s.velocity = (to - from) / dt;

    if (a.updatePosition) {
      a.transform().SetPosition(to + Vec3{0, a.baseOffset, 0});
      s.bodySeen = to;
    }
    const Vec3 flat{s.velocity.x, 0, s.velocity.z};
    if (a.updateRotation && flat.SqrLength() > 1e-6f) {
      const Quat facing = Quat::LookRotation(flat);
      a.transform().SetRotation(RotateTowards(a.transform().rotation(), facing, a.angularSpeed * dt));
    }
  }
};

}  // namespace engine::nav

namespace engine {

using nav::AgentState;

NavMeshAgent::NavMeshAgent() : state_(std::make_unique<AgentState>()) {}
NavMeshAgent::~NavMeshAgent() = default;

void NavMeshAgent::Awake() { AgentState::CheckFields(*this); }

void NavMeshAgent::OnEnable() {
  if (!state_->registered) {
    if (auto* sys = nav::NavSystem()) sys->Register(this);
    state_->registered = true;
  }
  state_->placed = false;  // placed from the object's position when next used
}

void NavMeshAgent::OnDisable() {
  // No runtime calls here: this also runs while the runtime tears the scene down.
  AgentState& s = *state_;
  s.placed = false;
  s.hasPath = false;
  s.cornersValid = false;
  s.currentSpeed = 0;
  s.velocity = {};
  s.desiredVelocity = {};
}

bool NavMeshAgent::SetDestination(Vec3 target) {
  AgentState& s = *state_;
  if (!nav::IsFinite(target)) {
    AgentState::Fail(*this, nav::kFaultNotFinite,
                     "SetDestination: the destination " + nav::Text(target) + " is not a finite point; ignored");
    return false;
  }
  if (!isActiveAndEnabled()) {
    AgentState::Fail(*this, nav::kFaultDisabled, "SetDestination: the agent is disabled; ignored");
    return false;
  }
  NavigationSystem* sys = nullptr;
  nav::NavMesh* mesh = AgentState::Mesh(*this, sys);
  if (!mesh) {
    AgentState::Fail(*this, nav::kFaultNoMesh, "SetDestination: the scene has no navigation mesh; ignored");
    return false;
  }
  AgentState::CheckFields(*this);
  if (!AgentState::Sync(*this, *mesh, *sys)) {
    AgentState::Fail(*this, nav::kFaultAgentOffMesh,
                     "SetDestination: the agent at " + nav::Text(AgentState::Body(*this)) +
                         " is not on the navigation mesh; ignored");
    return false;
  }
  // The same destination again: the corridor already follows the agent (once the destination
  // stops moving, a stretched path is straightened by a full plan).
  if (s.hasPath && (target - s.destination).Length() < 1e-4f && s.stretched == 0) {
    s.faults = 0;
    return true;
  }
  // A destination that moved a little (a chased target): stretch the corridor's end.
  const float moved = Distance(target, s.destination);
  if (s.hasPath && !s.partial && moved >= 1e-4f && moved < nav::kSmallTargetMove &&
      s.stretched + moved <= nav::kStretchBudget) {
    dtPolyRef ref;
    Vec3 end;
    if (mesh->FindNearest(target, ref, end)) {
      s.corridor.moveTargetPosition(nav::Ptr(end), mesh->query(), mesh->filter());
      if (nav::HorizontalDistance(nav::ToVec3(s.corridor.getTarget()), end) < 0.01f &&
          s.corridor.getLastPoly() == ref) {
        s.destination = target;
        s.end = end;
        s.stretched += moved;
        s.cornersValid = false;
        s.faults = 0;
        return true;
      }
    }
  }
  if (!AgentState::Plan(*this, *mesh, target, true)) return false;
  s.faults = 0;
  return true;
}

Vec3 NavMeshAgent::destination() const { return state_->hasPath ? state_->destination : nextPosition(); }

Vec3 NavMeshAgent::steeringTarget() const {
  const AgentState& s = *state_;
  if (!s.hasPath) return nextPosition();
  if (!isOnNavMesh()) return s.destination;  // off the mesh: the best direction there is
  const auto& corners = AgentState::Corners(*this);
  return corners.empty() ? nav::ToVec3(s.corridor.getTarget()) : corners.front();
}

float NavMeshAgent::remainingDistance() const {
  const AgentState& s = *state_;
  if (!s.hasPath) return 0;
  if (!isOnNavMesh()) return Distance(AgentState::Body(*this), s.destination);
  float d = AgentState::PathLength(*this);
  // A route planned in parts: count the rest as the crow flies until it is planned.
  if (s.truncated) d += Distance(nav::ToVec3(s.corridor.getTarget()), s.end);
  return d;
}

bool NavMeshAgent::hasPath() const { return state_->hasPath; }
bool NavMeshAgent::pathPartial() const { return state_->hasPath && state_->partial && !state_->truncated; }
bool NavMeshAgent::isOnNavMesh() const {
  NavigationSystem* sys = nav::NavSystem();
  return state_->placed && sys && sys->navMesh() && state_->generation == sys->meshGeneration();
}

void NavMeshAgent::ResetPath() {
  AgentState& s = *state_;
  s.hasPath = false;
  s.partial = s.truncated = false;
  s.cornersValid = false;
  s.currentSpeed = 0;
  s.velocity = {};
  s.desiredVelocity = {};
  if (s.placed) s.corridor.reset(s.corridor.getFirstPoly(), s.corridor.getPos());
}

Vec3 NavMeshAgent::velocity() const { return state_->velocity; }
Vec3 NavMeshAgent::desiredVelocity() const { return state_->desiredVelocity; }

Vec3 NavMeshAgent::nextPosition() const {
  return state_->placed ? nav::ToVec3(state_->corridor.getPos()) : AgentState::Body(*this);
}

bool NavMeshAgent::Warp(Vec3 position) {
  AgentState& s = *state_;
  if (!nav::IsFinite(position)) {
    AgentState::Fail(*this, nav::kFaultWarp, "Warp: the position " + nav::Text(position) + " is not a finite point; ignored");
    return false;
  }
  NavigationSystem* sys = nullptr;
  nav::NavMesh* mesh = AgentState::Mesh(*this, sys);
  if (!mesh) {
    AgentState::Fail(*this, nav::kFaultNoMesh, "Warp: the scene has no navigation mesh; ignored");
    return false;
  }
  dtPolyRef ref;
  Vec3 onMesh;
  if (!mesh->FindNearest(position, ref, onMesh)) {
    AgentState::Fail(*this, nav::kFaultWarp, "Warp: the position " + nav::Text(position) + " is off the navigation mesh; ignored");
    return false;
  }
  if (updatePosition) transform().SetPosition(onMesh + Vec3{0, baseOffset, 0});
  s.currentSpeed = 0;
  s.velocity = {};
  AgentState::PlaceAt(*this, *mesh, onMesh);
  s.faults &= ~nav::kFaultWarp;
  return true;
}

void NavMeshAgent::Step(float dt) {
  AgentState& s = *state_;
  if (!isActiveAndEnabled()) return;
  AgentState::CheckFields(*this);
  NavigationSystem* sys = nullptr;
  nav::NavMesh* mesh = AgentState::Mesh(*this, sys);
  if (!mesh || !AgentState::Sync(*this, *mesh, *sys)) {
    s.velocity = {};
    s.desiredVelocity = {};
    s.currentSpeed = 0;
    return;
  }
  if (!(dt > 0)) return;  // time stands still (time scale 0)
  // A route longer than the corridor buffer is planned on before the agent reaches the cut.
  if (s.hasPath && s.truncated && AgentState::PathLength(*this) < nav::kExtendTruncatedAt) {
    AgentState::Plan(*this, *mesh, s.destination, false);
  }
  AgentState::Move(*this, *mesh, dt);
}

}  // namespace engine
