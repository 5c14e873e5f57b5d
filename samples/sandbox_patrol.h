#pragma once
// The sandbox's patrolling agent: walks its object between waypoints, in turn and round again,
// over the navigation mesh, and logs each arrival.
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/runtime.h"
#include "engine/nav/nav_mesh_agent.h"

namespace Korvath {

class SandboxPatrol : public engine::Component {
  KORVATH_COMPONENT(SandboxPatrol)
 public:
  std::vector<engine::Vec3> waypoints;  // world positions, visited in order, then from the first again
  float arriveDistance = 0.2f;          // metres of path left that count as arrived (beyond stoppingDistance)
  float waitTime = 0.5f;                // seconds spent at each waypoint

  void Start() override;
  void Update() override;

  /// Arrivals so far (all waypoints, every lap).
  int arrivals() const { return arrivals_; }

 private:
  void GoTo(std::size_t index);

  engine::Ref<engine::NavMeshAgent> agent_;
  std::size_t index_ = 0;
  int arrivals_ = 0;
  float waiting_ = -1;  // seconds left at the current waypoint; negative while walking
  double legStarted_ = 0;
};

}  // namespace Korvath
