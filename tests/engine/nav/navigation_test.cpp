/*
 * Tests how the navigation system reads its settings from scene JSON, bakes meshes from triangles,
 * and bakes from physics colliders when a scene loads. The settings tests call ReadSettings on
 * parsed JSON and need no mesh. The baking tests first load a scene with nothing to bake, then
 * pass triangles to Bake and probe the result with SamplePosition or an agent's path. The collider
 * tests let Load do the bake and judge the mesh mainly by path length, since a detour shows that a
 * box is in it. Many tests also check the log, because bad input is meant to give one line rather
 * than a crash or a flood.
 */
#include <nlohmann/json.hpp>

#include "engine/nav/navigation.h"

#include <gtest/gtest.h>

#include <limits>

#include "tests/engine/nav/nav_test_support.h"

namespace korvath_test {
namespace {

using engine::NavigationSystem;
using engine::NavMeshSettings;
using engine::Vec3;

class NavigationTest : public NavSceneTest {};

// ---- scene settings -----------------------------------------------------------------------------

TEST_F(NavigationTest, ReadsEverySetting) {
  const auto scene = nlohmann::json::parse(R"({"navigation": {
      "agentRadius": 0.4, "agentHeight": 1.8, "agentClimb": 0.5, "maxSlope": 30,
      "cellSize": 0.2, "cellHeight": 0.1, "walkableLayers": ["Ground", "Obstacle"], "bake": false}})");
  // The second argument is the scene name used in log lines; the bad-setting cases expect it as
  // scene "level".
  const NavMeshSettings s = NavigationSystem::ReadSettings(scene, "level");
  EXPECT_FLOAT_EQ(s.agentRadius, 0.4f);
  EXPECT_FLOAT_EQ(s.agentHeight, 1.8f);
  EXPECT_FLOAT_EQ(s.agentClimb, 0.5f);
  EXPECT_FLOAT_EQ(s.maxSlope, 30.0f);
  EXPECT_FLOAT_EQ(s.cellSize, 0.2f);
  EXPECT_FLOAT_EQ(s.cellHeight, 0.1f);
  EXPECT_EQ(s.walkableLayers, (std::vector<std::string>{"Ground", "Obstacle"}));
  EXPECT_EQ(s.walkableMask(), engine::LayerMask::Of({"Ground", "Obstacle"}));
  EXPECT_FALSE(s.bake);
  // Unknown keys are logged as errors, so a count of zero also shows that each key above was
  // recognised.
  EXPECT_EQ(log_->ErrorCount(), 0u);
}

struct BadSetting {
  const char* json;      // the navigation section
  const char* expected;  // a part of the one error line
};

class NavigationBadSetting : public NavigationTest, public ::testing::WithParamInterface<BadSetting> {};

TEST_P(NavigationBadSetting, LogsOneLineNamingTheKeyAndKeepsTheDefault) {
  // The parameter becomes the whole navigation section, so a case can also give it the wrong type,
  // as the array [1, 2] does.
  const auto scene = nlohmann::json::parse(std::string(R"({"navigation": )") + GetParam().json + "}");
  const NavMeshSettings s = NavigationSystem::ReadSettings(scene, "level");
  // A default-constructed settings object is the reference, so these checks still hold if a
  // default changes. Only the expected text of the "fine" case spells out the 0.3.
  const NavMeshSettings defaults;
  // The count and the text check work together: exactly one error was logged, and it is the
  // expected one.
  EXPECT_EQ(log_->ErrorCount(), 1u);
  EXPECT_TRUE(log_->Contains(GetParam().expected, engine::log::Level::Error)) << GetParam().json;
  // For the misspelt "cellsize" this shows that keys are case-sensitive: its 0.2 must not reach
  // cellSize.
  EXPECT_FLOAT_EQ(s.cellSize, defaults.cellSize);
  EXPECT_FLOAT_EQ(s.agentRadius, defaults.agentRadius);
  EXPECT_FLOAT_EQ(s.maxSlope, defaults.maxSlope);
  EXPECT_TRUE(s.bake);
}

// Out-of-range values fall back to the default instead of being clamped: cellSize 0 is below the
// minimum of 0.01, yet the result must be the default 0.3.
INSTANTIATE_TEST_SUITE_P(
    Cases, NavigationBadSetting,
    ::testing::Values(
        BadSetting{R"({"cellSize": 0})", "NavigationSystem: scene \"level\": navigation.cellSize: must be at least 0.01"},
        BadSetting{R"({"cellSize": "fine"})", "navigation.cellSize: expected a number, got \"fine\"; using 0.3"},
        BadSetting{R"({"agentRadius": -1})", "navigation.agentRadius: must be at least 0 and at most 50 (got -1)"},
        BadSetting{R"({"maxSlope": 90})", "navigation.maxSlope: must be at least 0 and at most 89.9 (got 90)"},
        BadSetting{R"({"bake": "yes"})", "navigation.bake: expected true or false"},
        BadSetting{R"({"cellsize": 0.2})", "navigation.cellsize: unknown setting"},
        BadSetting{R"([1, 2])", "navigation: expected an object of settings"}));

TEST_F(NavigationTest, UnknownWalkableLayerIsSkipped) {
  const auto scene = nlohmann::json::parse(R"({"navigation": {"walkableLayers": ["Ground", "Grnd", 3]}})");
  const NavMeshSettings s = NavigationSystem::ReadSettings(scene, "level");
  // One bad entry does not discard the list; the valid names around it are kept.
  EXPECT_EQ(s.walkableLayers, (std::vector<std::string>{"Ground"}));
  EXPECT_EQ(log_->Count("navigation.walkableLayers: \"Grnd\" is not a layer name; skipped"), 1u);
  // An entry that is not a string is reported as its JSON text, so 3 appears without quotes.
  EXPECT_EQ(log_->Count("navigation.walkableLayers: 3 is not a layer name; skipped"), 1u);
}

// ---- baking -------------------------------------------------------------------------------------

TEST_F(NavigationTest, BakesAFloorAndSamplesPointsOnIt) {
  Load(R"({"name": "bake", "navigation": {"bake": false}, "objects": []})");
  EXPECT_FALSE(nav().hasMesh());
  Soup floor;
  floor.Floor(-5, -5, 5, 5);
  ASSERT_TRUE(nav().Bake(floor.vertices, floor.indices, FineSettings()));
  EXPECT_TRUE(nav().hasMesh());
  EXPECT_GT(nav().lastBake().polygons, 0);
  // A floor is a box of 6 faces with 2 triangles each. The count covers its sides and underside
  // too, not just the walkable top.
  EXPECT_EQ(nav().lastBake().triangles, 12);
  Vec3 p;
  ASSERT_TRUE(nav().SamplePosition({1, 1.5f, 2}, p));  // from above
  EXPECT_NEAR(p.x, 1.0f, 1e-3f);
  EXPECT_NEAR(p.y, 0.0f, 0.1f);
  EXPECT_FALSE(nav().SamplePosition({1, -6, 2}, p));   // too far below
  // The floor ends at x = 5 and its walkable part 0.3 m earlier, so this point is about 4.3 m from
  // the mesh.
  EXPECT_FALSE(nav().SamplePosition({9, 0, 0}, p));    // too far to the side
  EXPECT_FALSE(nav().SamplePosition({std::numeric_limits<float>::quiet_NaN(), 0, 0}, p));
}

TEST_F(NavigationTest, SteepAndLowSurfacesAreNotWalkable) {
  Load(R"({"name": "bake", "navigation": {"bake": false}, "objects": []})");
  Soup s;
  s.Floor(-5, -5, 5, 5);
  s.Box({-5, 0.5f, 2}, {5, 0.7f, 5});  // a slab 0.5 m over the floor: nobody fits under it
  // Two ramps of single faces: 60 degrees on the +x side, 30 degrees on the -x side.
  const int base = static_cast<int>(s.vertices.size());
  // Each ramp has a 3 m run: a rise of 5.2 gives atan(5.2 / 3) = 60 degrees, and 1.73 gives 30.
  // The corners are listed in a different order on each side so that both faces point upwards.
  s.vertices.insert(s.vertices.end(), {{6, 0, -5}, {6, 0, 5}, {9, 5.2f, 5}, {9, 5.2f, -5}});
  s.vertices.insert(s.vertices.end(), {{-6, 0, -5}, {-9, 1.73f, -5}, {-9, 1.73f, 5}, {-6, 0, 5}});
  for (int r = 0; r < 2; ++r) {
    // The floor and the slab take 8 vertices each, so base is 16 and the ramps start at 16 and 20.
    // Each quad is split along its first and third corners.
    const int b = base + 4 * r;
    s.indices.insert(s.indices.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
  }
  ASSERT_TRUE(nav().Bake(s.vertices, s.indices, FineSettings()));
  Vec3 p;
  ASSERT_TRUE(nav().SamplePosition({0, 0, 3.5f}, p));
  EXPECT_GT(p.y, 0.6f);  // only the slab's top is left there
  ASSERT_TRUE(nav().SamplePosition({0, 0, 0}, p));
  EXPECT_NEAR(p.y, 0.0f, 0.1f);
  // The steep ramp is not walkable: nothing near its middle (the floor's edge is 2.9 m away).
  EXPECT_FALSE(nav().SamplePosition({7.5f, 2.6f, 0}, p));
  // Half-way along the 3 m run the height is half of 1.73, about 0.87.
  ASSERT_TRUE(nav().SamplePosition({-7.5f, 0.87f, 0}, p));
  EXPECT_NEAR(p.x, -7.5f, 0.05f);
  EXPECT_NEAR(p.y, 0.87f, 0.15f);
}

TEST_F(NavigationTest, BadTrianglesAreSkippedAndCounted) {
  Load(R"({"name": "bake", "navigation": {"bake": false}, "objects": []})");
  Soup s;
  s.Floor(-5, -5, 5, 5);
  // Taken before the push below, so n is the index of the NaN vertex: 8 after the floor's 0 to 7.
  // The later n + 40 = 48 is then past the end of the 9 vertices.
  const int n = static_cast<int>(s.vertices.size());
  s.vertices.push_back({std::numeric_limits<float>::quiet_NaN(), 0, 0});
  s.indices.insert(s.indices.end(), {0, 1, n});        // a non-finite corner
  s.indices.insert(s.indices.end(), {0, 1, n + 40});   // an index past the end
  s.indices.insert(s.indices.end(), {0, -1, 2});       // a negative index
  ASSERT_TRUE(nav().Bake(s.vertices, s.indices, FineSettings()));
  EXPECT_EQ(nav().lastBake().skippedTriangles, 3);
  // Skipped triangles are not part of this count; it stays at the floor's 12.
  EXPECT_EQ(nav().lastBake().triangles, 12);
  // The three bad triangles share one line, and the bake still succeeds with the rest.
  EXPECT_EQ(log_->ErrorCount(), 1u);
  EXPECT_TRUE(log_->Contains("3 triangles with a bad index or a non-finite corner were left out",
                             engine::log::Level::Error));
  Vec3 p;
  EXPECT_TRUE(nav().SamplePosition({0, 0, 0}, p));
}

TEST_F(NavigationTest, NothingWalkableLeavesNoMeshAndOneLine) {
  Load(R"({"name": "walls", "navigation": {"bake": false}, "objects": []})");
  Soup wall;  // a single vertical face
  // A vertical face slopes 90 degrees, above the highest maxSlope the settings accept (89.9).
  wall.vertices = {{0, 0, 0}, {0, 3, 0}, {5, 3, 0}, {5, 0, 0}};
  wall.indices = {0, 1, 2, 0, 2, 3};
  EXPECT_FALSE(nav().Bake(wall.vertices, wall.indices, FineSettings()));
  EXPECT_FALSE(nav().hasMesh());
  EXPECT_EQ(log_->ErrorCount(), 1u);
  EXPECT_TRUE(log_->Contains("NavigationSystem: scene \"walls\": the navigation mesh was not built: no surface is walkable",
                             engine::log::Level::Error));
  // Empty input fails with a reason of its own. It comes after the error count above because it
  // logs another line.
  EXPECT_FALSE(nav().Bake({}, {}, FineSettings()));
  EXPECT_TRUE(log_->Contains("there are no triangles to bake", engine::log::Level::Error));
}

TEST_F(NavigationTest, NewMeshReplacesAgentsPaths) {
  // Speed 0 keeps the walker at x = -4, so changes in the remaining distance come from the plan
  // alone.
  LoadAndBake("[" + AgentObject("Walker", {-4, 0, 0}, R"("speed": 0)") + "]", [] {
    Soup s;
    s.Floor(-5, -5, 5, 5);
    return s;
  }());
  auto* agent = engine::Runtime::Get().FindByName("Walker")->GetComponent<engine::NavMeshAgent>();
  ASSERT_TRUE(agent->SetDestination({4, 0, 0}));
  EXPECT_NEAR(agent->remainingDistance(), 8.0f, 0.05f);
  // Rebaked with a wall across the middle: the agent re-plans round it on its next step.
  Soup walled;
  // The wall leaves a gap from z = 3 to the floor's edge at 5, or 3.3 to 4.7 after the agent
  // radius. The way round it is about 4.6 + 1.6 + 4.6 = 10.8 m, a little less with rounded
  // corners, against 8 m straight.
  walled.Floor(-5, -5, 5, 5).Box({-0.5f, 0, -5}, {0.5f, 2, 3});
  ASSERT_TRUE(nav().Bake(walled.vertices, walled.indices, FineSettings()));
  Frames(1);
  // SetDestination is not called again after the second bake, so the destination must have
  // survived the change of mesh.
  EXPECT_TRUE(agent->hasPath());
  EXPECT_GT(agent->remainingDistance(), 10.0f);
  EXPECT_GT(agent->steeringTarget().z, 3.0f);
}

TEST_F(NavigationTest, SceneWithoutGeometryHasNoMesh) {
  // Having a navigation section is enough to ask for a bake, even one that sets only the radius,
  // because bake defaults to true.
  Load(R"({"name": "empty", "navigation": {"agentRadius": 0.4}, "objects": []})");
  EXPECT_FALSE(nav().hasMesh());
  EXPECT_EQ(log_->Count("NavigationSystem: scene \"empty\": navigation: no static colliders on the walkable layers"), 1u);
  // No section, no line: most scenes never ask for navigation.
  log_.sink().Clear();
  Load(R"({"name": "menu", "objects": []})");
  EXPECT_FALSE(nav().hasMesh());
  EXPECT_EQ(log_->ErrorCount(), 0u);
}

}  // namespace
}  // namespace korvath_test

namespace korvath_test {
namespace {

// ---- baking at scene load, from the physics colliders ------------------------------------------

// Ground and one obstacle box on walkable layers; a trigger volume, a moving body and a box on the
// "Enemy" layer stand in the way too, but none of them is static walkable geometry.
const char* const kColliderScene = R"({
  "name": "colliders",
  "navigation": {"agentRadius": 0.3, "cellSize": 0.1, "cellHeight": 0.1},
  "objects": [
    {"name": "Ground", "layer": "Ground", "position": [0, -0.5, 0],
     "components": [{"type": "BoxCollider", "size": [20, 1, 20]}]},
    {"name": "Crate", "layer": "Obstacle", "position": [0, 1, -4],
     "components": [{"type": "BoxCollider", "size": [4, 2, 4]}]},
    {"name": "Zone", "layer": "Default", "position": [0, 1, 0],
     "components": [{"type": "BoxCollider", "size": [4, 2, 4], "isTrigger": true}]},
    {"name": "Barrel", "layer": "Default", "position": [0, 1, 4],
     "components": [{"type": "BoxCollider", "size": [4, 2, 4]}, {"type": "Rigidbody"}]},
    {"name": "Guard", "layer": "Enemy", "position": [0, 1, 8],
     "components": [{"type": "BoxCollider", "size": [4, 2, 1]}]},
    {"name": "Walker", "position": [-6, 0, 0], "components": [{"type": "NavMeshAgent", "speed": 0}]}
  ]})";

class NavigationSceneTest : public NavSceneTest {};

TEST_F(NavigationSceneTest, BakesTheStaticCollidersOfWalkableLayersAtLoad) {
  Load(kColliderScene);
  ASSERT_TRUE(nav().hasMesh());
  // The summary of a successful bake is not an error, so the error count below stays at zero.
  EXPECT_EQ(log_->Count("NavigationSystem: scene \"colliders\": navigation mesh of"), 1u);
  EXPECT_EQ(log_->ErrorCount(), 0u);
  EXPECT_FLOAT_EQ(nav().settings().cellSize, 0.1f);
  auto* agent = Agent("Walker");

  // Round the crate: the straight line through it is blocked.
  Find("Walker")->transform().SetPosition({-6, 0, -4});
  ASSERT_TRUE(agent->SetDestination({6, 0, -4}));
  // The crate covers x -2 to 2 and z -6 to -2. Passing its corners 0.3 m out takes about 2 x 4.36
  // + 4.6 = 13.3 m, against 12 m straight through.
  EXPECT_GT(agent->remainingDistance(), 12.0f + 1.0f);
  // Straight through the trigger, the moving body and the enemy: none of them is in the mesh.
  for (const Vec3 goal : {Vec3{6, 0, 0}, Vec3{-6, 0, 4}, Vec3{6, 0, 8}}) {
    Find("Walker")->transform().SetPosition({-6, 0, goal.z});
    Frames(1);
    ASSERT_TRUE(agent->SetDestination(goal));
    EXPECT_NEAR(agent->remainingDistance(), Flat({-6, 0, goal.z}, goal), 0.05f) << goal.z;
  }
  // The mesh ends with the ground.
  Vec3 p;
  // The ground is 20 m wide and centred on the origin, so it ends at z = 10, 3 m short of this
  // point.
  EXPECT_FALSE(nav().SamplePosition({0, 0, 13}, p));
}

TEST_F(NavigationSceneTest, WalkableLayersChooseTheGeometry) {
  // Without "Obstacle" the crate is not there for the mesh: the path goes straight through it.
  std::string scene = kColliderScene;
  // 18 is the length of the searched text including its closing brace, so the new key lands inside
  // the navigation object. If kColliderScene no longer holds that text, find returns npos and
  // replace throws, so the edit cannot silently do nothing.
  scene.replace(scene.find(R"("cellHeight": 0.1})"), 18,
                R"("cellHeight": 0.1, "walkableLayers": ["Ground"]})");
  Load(scene);
  ASSERT_TRUE(nav().hasMesh());
  Find("Walker")->transform().SetPosition({-6, 0, -4});
  ASSERT_TRUE(Agent("Walker")->SetDestination({6, 0, -4}));
  EXPECT_NEAR(Agent("Walker")->remainingDistance(), 12.0f, 0.05f);
}

TEST_F(NavigationSceneTest, BakeFalseLeavesTheSceneWithoutAMesh) {
  std::string scene = kColliderScene;
  scene.replace(scene.find(R"("cellHeight": 0.1})"), 18, R"("cellHeight": 0.1, "bake": false})");
  Load(scene);
  EXPECT_FALSE(nav().hasMesh());
  // The colliders are still in the scene, but agents plan only on the mesh, so the destination is
  // refused.
  EXPECT_FALSE(Agent("Walker")->SetDestination({6, 0, 0}));
}

TEST_F(NavigationSceneTest, LoadingAnotherSceneDropsTheMesh) {
  Load(kColliderScene);
  ASSERT_TRUE(nav().hasMesh());
  const unsigned generation = nav().meshGeneration();
  Load(R"({"name": "menu", "objects": []})");
  EXPECT_FALSE(nav().hasMesh());
  // The generation changes even when the new scene has no mesh, so comparing generations reveals a
  // dropped mesh as well as a replaced one.
  EXPECT_NE(nav().meshGeneration(), generation);
}

}  // namespace
}  // namespace korvath_test
