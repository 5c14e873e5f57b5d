/*
 * Turns a scene's "navigation" section and its static colliders into one navigation mesh, answers
 * point and path queries on it, and steps the agents. SceneLoaded reads the settings, drops the
 * old mesh, collects the triangles and passes them to Bake, which fills mesh_ and stats_. The
 * queries read mesh_ and return false while it is null. Agents are held through Ref, so a
 * destroyed one reads as null and is dropped at the next StepAgents.
 */
#include "engine/nav/navigation.h"

#include <recastnavigation/DetourNavMeshQuery.h>

#include <cmath>
#include <cstdio>

#include "engine/core/scene_json.h"
#include "engine/nav/detail/nav_mesh.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/physics/static_geometry.h"
#include "engine/platform/log.h"
#include "engine/core/runtime_internal.h"

namespace engine {

namespace {

// %g keeps six significant digits, so a float setting of 0.3, widened to 0.300000012, is logged as
// 0.3.
std::string Number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

/// The value as JSON text, cut short: a bad setting is named in the log, not echoed whole.
std::string Shown(const nlohmann::json& v) {
  std::string text = v.dump();
  // 57 characters plus the three dots keep the text within the limit of 60.
  if (text.size() > 60) text = text.substr(0, 57) + "...";
  return text;
}

/// Reads one number setting into `out` when it is valid; logs and keeps the default otherwise.
void ReadNumber(const nlohmann::json& section, const char* key, float& out, float lo, bool loInclusive, float hi,
                const std::string& where) {
  auto it = section.find(key);
  // A missing key is no error: `out` keeps the default it came in with, without a log line.
  if (it == section.end()) return;
  const std::string prefix = "NavigationSystem: " + where + ": navigation." + key + ": ";
  if (!it->is_number()) {
    log::Error(prefix + "expected a number, got " + Shown(*it) + "; using " + Number(out));
    return;
  }
  const double v = it->get<double>();
  // The check is made in double before narrowing. The limit 0.01f widens to about 0.0099999998, so
  // a scene value of exactly 0.01 passes.
  const bool ok = std::isfinite(v) && (loInclusive ? v >= lo : v > lo) && v <= hi;
  if (!ok) {
    log::Error(prefix + "must be " + (loInclusive ? "at least " : "above ") + Number(lo) + " and at most " +
               Number(hi) + " (got " + Number(v) + "); using " + Number(out));
    return;
  }
  out = static_cast<float>(v);
}

}  // namespace

// Constructor and destructor are defined here because the header only forward-declares
// nav::NavMesh, and unique_ptr needs the full type to delete it.
NavigationSystem::NavigationSystem() = default;
NavigationSystem::~NavigationSystem() = default;

// Starts from the defaults and overrides setting by setting, so one bad value does not cost the
// scene its good ones. Scene data that is not an object, or has no section, gives the defaults
// silently.
NavMeshSettings NavigationSystem::ReadSettings(const SceneValue& sceneData, const std::string& sceneName) {
  const nlohmann::json& scene = Json(sceneData);
  NavMeshSettings s;
  if (!scene.is_object()) return s;
  auto it = scene.find("navigation");
  if (it == scene.end()) return s;
  const std::string where = "scene \"" + sceneName + "\"";
  if (!it->is_object()) {
    log::Error("NavigationSystem: " + where + ": navigation: expected an object of settings, got " + Shown(*it) +
               "; using the defaults");
    return s;
  }
  const nlohmann::json& n = *it;
  ReadNumber(n, "agentRadius", s.agentRadius, 0, true, 50, where);
  ReadNumber(n, "agentHeight", s.agentHeight, 0, false, 100, where);
  ReadNumber(n, "agentClimb", s.agentClimb, 0, true, 50, where);
  ReadNumber(n, "maxSlope", s.maxSlope, 0, true, 89.9f, where);
  ReadNumber(n, "cellSize", s.cellSize, 0.01f, true, 10, where);
  ReadNumber(n, "cellHeight", s.cellHeight, 0.01f, true, 10, where);
  if (auto b = n.find("bake"); b != n.end()) {
    if (b->is_boolean()) {
      s.bake = b->get<bool>();
    } else {
      log::Error("NavigationSystem: " + where + ": navigation.bake: expected true or false, got " + Shown(*b) +
                 "; baking");
    }
  }
  if (auto l = n.find("walkableLayers"); l != n.end()) {
    if (!l->is_array()) {
      log::Error("NavigationSystem: " + where + ": navigation.walkableLayers: expected a list of layer names, got " +
                 Shown(*l) + "; using the default layers");
    } else {
      // A list replaces the default layers instead of adding to them. An empty list, or one with
      // only bad names, therefore leaves no walkable layer.
      s.walkableLayers.clear();
      for (const auto& e : *l) {
        // is_string comes first because get<std::string> throws on other types. Unknown names are
        // dropped here because walkableMask passes each name's layer on without checking for a
        // negative one.
        if (e.is_string() && NameToLayer(e.get<std::string>()) >= 0) {
          s.walkableLayers.push_back(e.get<std::string>());
        } else {
          log::Error("NavigationSystem: " + where + ": navigation.walkableLayers: " + Shown(e) +
                     " is not a layer name; skipped");
        }
      }
    }
  }
  // A new setting must be added here as well as read above, or scenes that use it get an "unknown
  // setting" line.
  static const char* const kKnown[] = {"agentRadius", "agentHeight", "agentClimb", "maxSlope", "cellSize",
                                       "cellHeight",  "bake",        "walkableLayers"};
  for (auto e = n.begin(); e != n.end(); ++e) {
    bool known = false;
    for (const char* k : kKnown) known = known || e.key() == k;
    if (!known) log::Error("NavigationSystem: " + where + ": navigation." + e.key() + ": unknown setting; ignored");
  }
  return s;
}

void NavigationSystem::SceneLoaded(const SceneValue& sceneData) {
  const nlohmann::json& scene = Json(sceneData);
  const std::string sceneName = Runtime::Get().activeSceneName();
  settings_ = ReadSettings(scene, sceneName);
  // Must come before the early returns below, or a scene without a bake or without ground would
  // keep the previous scene's mesh.
  ClearMesh();
  if (!settings_.bake) return;
  const bool asked = scene.is_object() && scene.contains("navigation");
  const Physics::TriangleSoup soup = Physics::CollectStaticGeometry(settings_.walkableMask());
  if (soup.indices.empty()) {
    // A scene without static ground has nothing to walk on; only worth a line when it asked for navigation.
    if (asked) {
      log::Error("NavigationSystem: scene \"" + sceneName +
                 "\": navigation: no static colliders on the walkable layers; the scene has no navigation mesh");
    }
    return;
  }
  // Bake stands on the left of && so that it also runs for scenes without a "navigation" section;
  // only the success line depends on `asked`.
  if (Bake(soup.vertices, soup.indices, settings_) && asked) {
    log::Info("NavigationSystem: scene \"" + sceneName + "\": navigation mesh of " + std::to_string(stats_.polygons) +
              " polygons from " + std::to_string(stats_.triangles) + " triangles in " + Number(stats_.milliseconds) +
              " ms");
  }
}

void NavigationSystem::SceneUnloading() { ClearMesh(); }

bool NavigationSystem::Bake(std::span<const Vec3> vertices, std::span<const int> indices,
                            const NavMeshSettings& settings) {
  // The old mesh goes first, so a failed bake leaves no mesh rather than one that does not match
  // settings_.
  ClearMesh();
  settings_ = settings;
  std::string error;
  mesh_ = nav::NavMesh::Bake(vertices, indices, settings, stats_, error);
  const std::string scene = Runtime::Get().activeSceneName();
  if (!mesh_) {
    log::Error("NavigationSystem: scene \"" + scene + "\": the navigation mesh was not built: " + error);
    return false;
  }
  // `error` has two uses: without a mesh it is the reason for the failure, with a mesh it is a
  // remark about the cell size and the bake still counts as done.
  if (!error.empty()) log::Error("NavigationSystem: scene \"" + scene + "\": navigation.cellSize: " + error);
  if (stats_.skippedTriangles > 0) {
    log::Error("NavigationSystem: scene \"" + scene + "\": " + std::to_string(stats_.skippedTriangles) +
               " triangles with a bad index or a non-finite corner were left out of the navigation mesh");
  }
  if (stats_.cutTriangles > 0) {
    log::Error("NavigationSystem: scene \"" + scene + "\": " + std::to_string(stats_.cutTriangles) +
               " triangles reach farther than " + Number(nav::kMaxBakeCoordinate) +
               " m from the origin; the navigation mesh is cut at that distance");
  }
  return true;
}

void NavigationSystem::ClearMesh() {
  // Counts only when a mesh is really dropped. When SceneLoaded clears a mesh and Bake then clears
  // again, generation_ goes from 1 to 2 and stays there.
  if (mesh_) ++generation_;
  mesh_.reset();
}

bool NavigationSystem::hasMesh() const { return mesh_ != nullptr; }

bool NavigationSystem::SamplePosition(Vec3 point, Vec3& onMesh) const {
  dtPolyRef ref;
  return mesh_ && mesh_->FindNearest(point, ref, onMesh);
}

// Snaps both ends to the mesh, finds the corridor of polygons between them, then pulls a straight
// line through it to get the corners. The outputs are reset first, so a false return never leaves
// an earlier path in them.
bool NavigationSystem::CalculatePath(Vec3 from, Vec3 to, std::vector<Vec3>& corners, bool* partial) const {
  corners.clear();
  if (partial) *partial = false;
  dtPolyRef startRef, endRef;
  Vec3 start, end;
  if (!mesh_ || !mesh_->FindNearest(from, startRef, start) || !mesh_->FindNearest(to, endRef, end)) return false;
  std::vector<dtPolyRef> path(nav::kMaxPathPolys);
  bool isPartial = false, truncated = false;
  const int n = mesh_->FindPath(startRef, start, endRef, end, path.data(), nav::kMaxPathPolys, isPartial, truncated);
  if (n == 0) return false;
  // A partial corridor stops short of the target, so the end is moved to the closest point on its
  // last polygon.
  if (isPartial) end = mesh_->ClosestPointOn(path[n - 1], end);
  // Three floats for each of up to 256 corners; corner 2 is read from floats 6 to 8. The limit
  // passed to the query must match this size.
  std::vector<float> straight(3 * 256);
  int count = 0;
  mesh_->query()->findStraightPath(nav::Ptr(start), nav::Ptr(end), path.data(), n, straight.data(), nullptr, nullptr,
                                   &count, 256);
  for (int i = 0; i < count; ++i) corners.push_back(nav::ToVec3(&straight[i * 3]));
  if (partial) *partial = isPartial;
  return count > 0;
}

// There is no check for duplicates: an agent registered twice would be stepped twice per frame.
// Disabled agents stay listed and are skipped by StepAgents.
void NavigationSystem::Register(NavMeshAgent* agent) { agents_.emplace_back(agent); }

void NavigationSystem::PollInput(float frameTime) { StepAgents(frameTime); }

void NavigationSystem::StepAgents(float dt) {
  // Destroyed agents drop out here; an agent enabled during the pass waits for the next frame.
  std::erase_if(agents_, [](const Ref<NavMeshAgent>& r) { return r.get() == nullptr; });
  // The count is taken before the loop because a step may enable a new agent and grow the list.
  // With three agents, a fourth added at index 3 waits for the next call. Access by index also
  // survives the vector moving its storage.
  const std::size_t n = agents_.size();
  for (std::size_t i = 0; i < n; ++i) {
    NavMeshAgent* a = agents_[i].get();
    // Null is tested again because an earlier agent's step may have destroyed this one since the
    // list was pruned.
    if (!a || !a->isActiveAndEnabled()) continue;
    RuntimeInternal::Guard(a, [a, dt] { a->Step(dt); });
  }
}

}  // namespace engine
