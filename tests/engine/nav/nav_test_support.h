#pragma once
// Shared by the navigation tests: triangle soups of boxes, and a scene fixture that bakes one.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/nav/nav_mesh_agent.h"
#include "engine/nav/navigation.h"
#include "tests/support/scene_fixture.h"

namespace korvath_test {

/// World-space triangles, wound so that cross(b - a, c - a) points out of each solid.
struct Soup {
  std::vector<engine::Vec3> vertices;
  std::vector<int> indices;

  /// An axis-aligned box given by its minimum and maximum corners.
  Soup& Box(engine::Vec3 lo, engine::Vec3 hi) {
    const int base = static_cast<int>(vertices.size());
    for (int i = 0; i < 8; ++i) {
      vertices.push_back({(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z});
    }
    // Corner bits: 1 = x, 2 = y, 4 = z. Each face lists its corners in order round it (a, b, c, d),
    // with cross(b - a, d - a) pointing out.
    static const int kFaces[6][4] = {
        {0, 4, 6, 2},  // -x
        {1, 3, 7, 5},  // +x
        {0, 1, 5, 4},  // -y
        {2, 6, 7, 3},  // +y
        {0, 2, 3, 1},  // -z
        {4, 5, 7, 6},  // +z
    };
    for (const auto& f : kFaces) {
      indices.insert(indices.end(), {base + f[0], base + f[1], base + f[2], base + f[0], base + f[2], base + f[3]});
    }
    return *this;
  }
  /// A floor slab whose top is at y = 0.
  Soup& Floor(float x0, float z0, float x1, float z1) { return Box({x0, -0.5f, z0}, {x1, 0, z1}); }
};

/// Bakes at 0.1 m cells with a 0.3 m agent radius, fine enough for centimetre-level checks.
inline engine::NavMeshSettings FineSettings() {
  engine::NavMeshSettings s;
  s.cellSize = 0.1f;
  s.cellHeight = 0.1f;
  s.agentRadius = 0.3f;
  s.agentClimb = 0.3f;
  return s;
}

class NavSceneTest : public SceneTest {
 protected:
  engine::NavigationSystem& nav() { return *rt().GetSystem<engine::NavigationSystem>(); }

  /// Loads `objectsJson` (the "objects" array) in a scene that bakes nothing, then bakes `soup`.
  void LoadAndBake(const std::string& objectsJson, const Soup& soup,
                   const engine::NavMeshSettings& settings = FineSettings()) {
    Load(R"({"name": "nav-test", "navigation": {"bake": false}, "objects": )" + objectsJson + "}");
    ASSERT_TRUE(nav().Bake(soup.vertices, soup.indices, settings));
  }

  /// An object named `name` at `pos` with a NavMeshAgent whose extra fields are `fields` (JSON members).
  static std::string AgentObject(const std::string& name, engine::Vec3 pos, const std::string& fields = "") {
    return R"({"name": ")" + name + R"(", "position": [)" + std::to_string(pos.x) + "," + std::to_string(pos.y) +
           "," + std::to_string(pos.z) + R"(], "components": [{"type": "NavMeshAgent")" +
           (fields.empty() ? "" : ", " + fields) + "}]}";
  }

  engine::NavMeshAgent* Agent(const std::string& name) { return Get<engine::NavMeshAgent>(name); }
};

inline bool Finite(engine::Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
inline float Flat(engine::Vec3 a, engine::Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

}  // namespace korvath_test
