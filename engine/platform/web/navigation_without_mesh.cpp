// Navigation for a browser build made without Recast/Detour (scripts/web builds without them when
// their source package cannot be fetched; it says so). It stands in for engine/nav/*.cpp except
// nav_registration.cpp, which both builds share: every scene is a scene without a navigation
// mesh, which engine/nav handles the same way for a scene with no static ground. The scene's load
// says so in one line; an agent's SetDestination and Warp return false with the same line as
// there ("the scene has no navigation mesh"), once per agent, and agents stand where they are.
#include <string>

#include "engine/core/scene_json.h"
#include "engine/core/scene_object.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/nav/navigation.h"
#include "engine/platform/log.h"

namespace engine {
namespace nav {

class NavMesh {};

struct AgentState {
  bool registered = false;
  bool logged = false;
};

}  // namespace nav

NavigationSystem::NavigationSystem() = default;
NavigationSystem::~NavigationSystem() = default;

NavMeshSettings NavigationSystem::ReadSettings(const SceneValue&, const std::string&) { return {}; }

void NavigationSystem::SceneLoaded(const SceneValue& sceneData) {
  const nlohmann::json& scene = Json(sceneData);
  ClearMesh();
  if (scene.is_object() && scene.contains("navigation")) {
    log::Info("NavigationSystem: scene \"" + Runtime::Get().activeSceneName() +
              "\": this build has no navigation mesh (it was made without Recast/Detour); agents stand still");
  }
}

void NavigationSystem::SceneUnloading() { ClearMesh(); }

bool NavigationSystem::Bake(std::span<const Vec3>, std::span<const int>, const NavMeshSettings& settings) {
  settings_ = settings;
  log::Error("NavigationSystem: this build has no navigation mesh (it was made without Recast/Detour)");
  return false;
}

void NavigationSystem::ClearMesh() {
  mesh_.reset();
  ++generation_;
}

bool NavigationSystem::hasMesh() const { return false; }
bool NavigationSystem::SamplePosition(Vec3, Vec3&) const { return false; }
bool NavigationSystem::CalculatePath(Vec3, Vec3, std::vector<Vec3>&, bool*) const { return false; }
void NavigationSystem::Register(NavMeshAgent* agent) { agents_.emplace_back(agent); }
void NavigationSystem::PollInput(float frameTime) { StepAgents(frameTime); }
void NavigationSystem::StepAgents(float) {}

NavMeshAgent::NavMeshAgent() : state_(std::make_unique<nav::AgentState>()) {}
NavMeshAgent::~NavMeshAgent() = default;

void NavMeshAgent::Awake() {}

void NavMeshAgent::OnEnable() {
  if (state_->registered) return;
  if (auto* sys = Runtime::Get().GetSystem<NavigationSystem>()) sys->Register(this);
  state_->registered = true;
}

void NavMeshAgent::OnDisable() {}

bool NavMeshAgent::SetDestination(Vec3) {
  if (!state_->logged) log::Error("NavMeshAgent: " + object().Path() + ": SetDestination: the scene has no navigation mesh; ignored");
  state_->logged = true;
  return false;
}

bool NavMeshAgent::Warp(Vec3) {
  if (!state_->logged) log::Error("NavMeshAgent: " + object().Path() + ": Warp: the scene has no navigation mesh; ignored");
  state_->logged = true;
  return false;
}

Vec3 NavMeshAgent::nextPosition() const { return transform().position() - Vec3{0, baseOffset, 0}; }
Vec3 NavMeshAgent::destination() const { return nextPosition(); }
Vec3 NavMeshAgent::steeringTarget() const { return nextPosition(); }
float NavMeshAgent::remainingDistance() const { return 0; }
bool NavMeshAgent::hasPath() const { return false; }
bool NavMeshAgent::pathPartial() const { return false; }
bool NavMeshAgent::isOnNavMesh() const { return false; }
void NavMeshAgent::ResetPath() {}
Vec3 NavMeshAgent::velocity() const { return {}; }
Vec3 NavMeshAgent::desiredVelocity() const { return {}; }
void NavMeshAgent::Step(float) {}

}  // namespace engine
