// What the navigation of both builds shares, the one with Recast/Detour (navigation.cpp,
// nav_mesh_agent.cpp) and the browser's without a navigation mesh
// (engine/platform/web/navigation_without_mesh.cpp): the system's registration with the runtime,
// the agent's scene fields and the settings' walkable layers.
#include "engine/core/system.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/nav/navigation.h"

namespace engine {

namespace {
const SystemRegistrar kRegisterNavigation([] { return std::make_unique<NavigationSystem>(); });
}  // namespace

LayerMask NavMeshSettings::walkableMask() const {
  LayerMask m;
  for (const auto& name : walkableLayers) m = m.With(NameToLayer(name));
  return m;
}

KORVATH_REGISTER(NavMeshAgent) {
  t.Field("speed", &NavMeshAgent::speed)
      .Field("acceleration", &NavMeshAgent::acceleration)
      .Field("angularSpeed", &NavMeshAgent::angularSpeed)
      .Field("stoppingDistance", &NavMeshAgent::stoppingDistance)
      .Field("radius", &NavMeshAgent::radius)
      .Field("height", &NavMeshAgent::height)
      .Field("baseOffset", &NavMeshAgent::baseOffset)
      .Field("autoBraking", &NavMeshAgent::autoBraking)
      .Field("updatePosition", &NavMeshAgent::updatePosition)
      .Field("updateRotation", &NavMeshAgent::updateRotation)
      .Op("ResetPath", &NavMeshAgent::ResetPath);
}

}  // namespace engine
