/*
 * Sends an object round a list of world positions on the navigation mesh. Start checks the agent
 * and the list, then heads for waypoint 0; after that each Update either counts down a wait or
 * tests for arrival. Each leg begins in GoTo, so the index, the wait state and the leg's clock
 * change together.
 */
#include "samples/sandbox_patrol.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/scene_object.h"
#include "engine/platform/log.h"

namespace Korvath {

KORVATH_REGISTER(SandboxPatrol) {
  t.Field("waypoints", &SandboxPatrol::waypoints)
      .Field("arriveDistance", &SandboxPatrol::arriveDistance)
      .Field("waitTime", &SandboxPatrol::waitTime);
}

void SandboxPatrol::Start() {
  agent_ = GetComponent<engine::NavMeshAgent>();
  if (!agent_) {
    ReportError("no NavMeshAgent; it stays where it is.");
    SetEnabled(false);
    return;
  }
  if (waypoints.empty()) {
    ReportError("waypoints is empty; it stays where it is.");
    SetEnabled(false);
    return;
  }
  GoTo(0);
}

void SandboxPatrol::GoTo(std::size_t index) {
  index_ = index;
  waiting_ = -1;
  legStarted_ = engine::GameTime();
  // A refused waypoint (off the mesh) is logged by the agent; the patrol then stops there.
  if (!agent_->SetDestination(waypoints[index_])) agent_->ResetPath();
}

void SandboxPatrol::Update() {
  if (!agent_ || !agent_->hasPath()) return;
  if (waiting_ >= 0) {
    waiting_ -= engine::FrameTime();
    if (waiting_ < 0) GoTo((index_ + 1) % waypoints.size());
    return;
  }
  if (agent_->remainingDistance() > agent_->stoppingDistance + arriveDistance) return;
  ++arrivals_;
  const engine::Vec3 p = transform().position();
  char line[200];
  std::snprintf(line, sizeof line, "SandboxPatrol: %s arrived at waypoint %zu (%.1f, %.1f, %.1f) after %.1f s",
                object().name().c_str(), index_, p.x, p.y, p.z, engine::GameTime() - legStarted_);
  engine::log::Info(line);
  // Clamped because a negative value means walking: a waitTime of -1 taken as it is would count
  // the same arrival again on the next Update, while 0 still counts as waiting and moves on.
  waiting_ = std::max(waitTime, 0.0f);
}

}  // namespace Korvath
