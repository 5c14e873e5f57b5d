#pragma once
// NavMeshAgent: plans paths over the scene's navigation mesh and, when its speed is above 0, walks
// its object along them. With speed 0 it only plans: the body is moved by something else (root
// motion, a character mover) and the agent follows the body, re-planning when it drifts off the
// corridor. Stepped by the NavigationSystem once per frame (see engine/nav/navigation.h).
//
// Bad input never throws: a non-finite destination, a destination off the mesh, a missing mesh or a
// disabled agent makes SetDestination return false with one error line
// ("NavMeshAgent: <object>: ..."), and the agent keeps its previous path. A fault is logged once and
// again only after a SetDestination has succeeded, so a caller that retries every frame does not
// flood the log.
#include <memory>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/reflection.h"

namespace engine {

namespace nav {
struct AgentState;
}

class NavMeshAgent : public Component {
  KORVATH_COMPONENT(NavMeshAgent)

 public:
  NavMeshAgent();
  ~NavMeshAgent() override;

  // Scene data. A non-finite or negative value is logged and replaced by 0 (angularSpeed, radius and
  // height by their defaults).
  float speed = 3.5f;              // top speed, metres per second; 0 plans only and moves nothing
  float acceleration = 8.0f;       // metres per second squared, speeding up and braking
  float angularSpeed = 120.0f;     // turn rate towards the direction of travel, degrees per second
  float stoppingDistance = 0.0f;   // stops this far (along the path) before the destination, metres
  float radius = 0.5f;             // the body's radius, metres (the mesh keeps the scene's agentRadius off walls)
  float height = 2.0f;             // the body's height, metres
  float baseOffset = 0.0f;         // height of the object's origin above the mesh surface, metres
  bool autoBraking = true;         // slows down so as to stop at the stopping distance
  bool updatePosition = true;      // the agent moves the object (and follows it when it is moved)
  bool updateRotation = true;      // the agent turns the object towards its direction of travel

  /// Plans a path to `target` (world). True when a path (perhaps partial) exists; false, with one
  /// error line and the old path kept, when the target is not finite or is off the mesh, when the
  /// agent is off the mesh or disabled, or when the scene has no mesh.
  bool SetDestination(Vec3 target);
  /// The destination last set successfully; the agent's position when it has no path.
  Vec3 destination() const;
  /// The next corner of the straight path (the destination on the last leg); the agent's position
  /// when it has no path.
  Vec3 steeringTarget() const;
  /// Sum of the straight-path segments from the agent to the end of its path, metres; 0 without a path.
  float remainingDistance() const;
  bool hasPath() const;
  /// Always false: paths are planned at once, inside SetDestination.
  bool pathPending() const { return false; }
  /// The path ends short of the destination because the destination cannot be reached.
  bool pathPartial() const;
  bool isOnNavMesh() const;

  /// A stopped agent brakes to a halt and keeps its path.
  bool isStopped() const { return stopped_; }
  void SetStopped(bool stopped) { stopped_ = stopped; }
  /// Drops the path; the agent halts.
  void ResetPath();

  /// Velocity of the agent's own motion this frame, metres per second (0 when speed is 0).
  Vec3 velocity() const;
  /// The velocity the agent wants: towards the steering target at the speed it is heading for.
  Vec3 desiredVelocity() const;
  /// The agent's position on the mesh (the object's position less baseOffset while it follows it).
  Vec3 nextPosition() const;

  /// Moves the agent (and, with updatePosition, the object) to `position` at once and re-plans to
  /// the destination. False (logged, nothing moved) when `position` is not finite or is off the mesh.
  bool Warp(Vec3 position);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

  /// Internal: one step of `dt` seconds, run by the NavigationSystem.
  void Step(float dt);

 private:
  friend struct nav::AgentState;
  bool stopped_ = false;
  std::unique_ptr<nav::AgentState> state_;
};

}  // namespace engine
