// The maze generator: small mazes of bare room templates for the rules, and the maze scene of
// data/ for reproducibility, closure and reachability.
#include "game/props/mg_maze_generator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <map>
#include <queue>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include <filesystem>

#include "engine/input/input.h"
#include "engine/playback/input_timeline.h"
#include "engine/platform/host.h"
#include "engine/platform/paths.h"
#include "engine/platform/random.h"
#include "game/menu/save_load.h"
#include "tests/support/game_scene_test.h"
#include "tests/support/text.h"

namespace Korvath {
namespace {

using engine::log::Level;

using korvath_test::Replace;

// Bare rooms: one of each opening pattern (dead end, straight, corner, tee, cross), a finish
// dead end and two doors, one modelled for north/south openings and one for east/west ones.
// $GEN holds the generator's fields.
const char* const kMaze = R"({
  "templates": {
    "Start": {"name": "Start", "components": [{"type": "MGMazeRoom", "north": true, "east": true, "south": true, "west": true}]},
    "NoRoom": {"name": "NoRoom"},
    "FarStart": {"name": "FarStart", "components": [{"type": "MGMazeRoom", "north": true, "genPosX": 2147483647}]},
    "TurnedStart": {"name": "TurnedStart", "components": [{"type": "MGMazeRoom", "north": true, "east": true,
                                                           "south": true, "rotated": -2147483647}]},
    "End": {"name": "End", "components": [{"type": "MGMazeRoom", "north": true}]},
    "Straight": {"name": "Straight", "components": [{"type": "MGMazeRoom", "north": true, "south": true}]},
    "Corner": {"name": "Corner", "components": [{"type": "MGMazeRoom", "north": true, "east": true}]},
    "Tee": {"name": "Tee", "components": [{"type": "MGMazeRoom", "north": true, "east": true, "west": true}]},
    "Cross": {"name": "Cross", "components": [{"type": "MGMazeRoom", "north": true, "east": true, "south": true, "west": true}]},
    "Finish": {"name": "Finish", "components": [{"type": "MGMazeRoom", "west": true}]},
    "DoorNS": {"name": "DoorNS", "components": [{"type": "MGDoor", "north_SouthOrentation": true}]},
    "DoorEW": {"name": "DoorEW", "components": [{"type": "MGDoor", "north_SouthOrentation": false}]}
  },
  "objects": [{"name": "Gen", "components": [{"type": "MGMazeGenerator", "startRoom": "@Start", "roomWallLength": 10,
    "rooms": ["@End", "@Straight", "@Corner", "@Tee", "@Cross"], "doors": ["@DoorNS", "@DoorEW"] $GEN}]}]
})";

class MazeTest : public korvath_test::GameSceneTest {
 protected:
  MGMazeGenerator& Build(const std::string& fields) {
    Load(Replace(kMaze, "$GEN", fields));
    Frames(1);
    MGMazeGenerator* gen = Get<MGMazeGenerator>("Gen");
    EXPECT_NE(gen, nullptr);
    return *gen;
  }
};

struct Cell {
  int x, y;
  bool operator<(const Cell& o) const { return x < o.x || (x == o.x && y < o.y); }
};

/// Checks that every opening of every room meets an opening of its neighbour, that `attached`
/// counts those connections, that every room can be reached from the start room through them,
/// and that each room stands at its cell with its turn. Returns the rooms by cell.
std::map<Cell, MGMazeRoom*> CheckClosedAndReachable(const MGMazeGenerator& gen) {
  std::map<Cell, MGMazeRoom*> cells;
  for (const auto& ref : gen.map) {
    MGMazeRoom* room = ref.get();
    EXPECT_NE(room, nullptr);
    if (!room) continue;
    EXPECT_TRUE(cells.emplace(Cell{room->genPosX, room->genPosY}, room).second)
        << "two rooms at " << room->genPosX << ":" << room->genPosY;
  }
  for (const auto& [cell, room] : cells) {
    int connected = 0;
    for (int d = 0; d < 4; ++d) {
      int x = cell.x, y = cell.y;
      MGMazeGenerator::Step(d, x, y);
      auto it = cells.find(Cell{x, y});
      const bool open = room->HasDirection(d);
      const bool otherOpen = it != cells.end() && it->second->HasDirection(d ^ 2);
      if (open) {
        EXPECT_TRUE(otherOpen) << room->object().name() << " is open towards " << d << " onto a wall or nothing";
      }
      if (it != cells.end() && !open) {
        EXPECT_FALSE(otherOpen) << it->second->object().name() << " opens onto a wall";
      }
      connected += open && otherOpen;
    }
    EXPECT_EQ(room->attached, connected) << room->object().name();
    const engine::Vec3 p = room->transform().position();
    EXPECT_FLOAT_EQ(p.x, static_cast<float>(gen.roomWallLength * cell.x));
    EXPECT_FLOAT_EQ(p.z, static_cast<float>(gen.roomWallLength * cell.y));
    // Turned by −90° per quarter: the modelled north side faces west after one turn. The start
    // room is copied unturned, whatever turn its template gives it.
    if (room == gen.map[0].get()) continue;
    const engine::Vec3 modelledNorth = room->transform().TransformDirection(engine::Vec3::Forward());
    const float turns[4][2] = {{0, 1}, {-1, 0}, {0, -1}, {1, 0}};
    EXPECT_NEAR(modelledNorth.x, turns[room->rotated & 3][0], 1e-4) << room->object().name();
    EXPECT_NEAR(modelledNorth.z, turns[room->rotated & 3][1], 1e-4) << room->object().name();
  }
  // Reachability through connected openings from the start room.
  std::set<Cell> seen;
  std::queue<Cell> todo;
  if (!gen.map.empty() && gen.map[0]) {
    todo.push({gen.map[0]->genPosX, gen.map[0]->genPosY});
    seen.insert(todo.front());
  }
  while (!todo.empty()) {
    const Cell c = todo.front();
    todo.pop();
    const MGMazeRoom* room = cells[c];
    for (int d = 0; d < 4; ++d) {
      if (!room->HasDirection(d)) continue;
      Cell n = c;
      MGMazeGenerator::Step(d, n.x, n.y);
      if (cells.count(n) && cells[n]->HasDirection(d ^ 2) && seen.insert(n).second) todo.push(n);
    }
  }
  EXPECT_EQ(seen.size(), cells.size()) << "rooms unreachable from the start";
  return cells;
}

TEST(MazeRoom, TurnsShowTheModelledSideOfEachQuarter) {
  // A corner open north and east as modelled, placed with each quarter turn.
  struct Case {
    int rotated;
    bool open[4];  // towards north, east, south, west
  };
  const Case cases[] = {{0, {true, true, false, false}},
                        {1, {true, false, false, true}},
                        {2, {false, false, true, true}},
                        {3, {false, true, true, false}}};
  for (const Case& c : cases) {
    MGMazeRoom room;
    room.north = room.east = true;
    room.rotated = c.rotated;
    for (int d = 0; d < 4; ++d) EXPECT_EQ(room.HasDirection(d), c.open[d]) << "rotated " << c.rotated << " d " << d;
  }
}

TEST(MazeRoom, FitsMaskFindsTheOnlyTurnOrRefuses) {
  MGMazeRoom corner;
  corner.north = corner.east = true;
  MGMazeRoom straight;
  straight.north = straight.south = true;
  struct Case {
    MGMazeRoom* room;
    int mask[4];
    bool fits;
    int turn;
  };
  const Case cases[] = {
      {&corner, {1, 1, 2, 2}, true, 0},  // open north and east
      {&corner, {1, 2, 2, 1}, true, 1},  // open north and west
      {&corner, {2, 2, 1, 1}, true, 2},
      {&corner, {2, 1, 1, 2}, true, 3},
      {&corner, {1, 0, 1, 0}, false, 0},  // a corner is never open on two opposite sides
      {&straight, {1, 2, 0, 0}, true, 0},
      {&straight, {2, 1, 0, 0}, true, 1},  // either odd turn; only one is tried first
      {&straight, {1, 1, 0, 0}, false, 0},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    for (int seed = 1; seed <= 8; ++seed) {
      engine::random::Seed(static_cast<uint64_t>(seed));
      int turn = -1;
      EXPECT_EQ(c.room->fitsMask(c.mask, turn), c.fits) << "case " << i;
      if (!c.fits) continue;
      c.room->rotated = turn;  // placed with that turn, it shows the mask
      for (int d = 0; d < 4; ++d) {
        if (c.mask[d] != 0) {
          EXPECT_EQ(c.room->HasDirection(d), c.mask[d] == 1) << "case " << i << " turn " << turn;
        }
      }
      c.room->rotated = 0;
      if (c.room == &corner) {
        EXPECT_EQ(turn, c.turn) << "case " << i;
      }
    }
  }
}

TEST(MazeGenerator, RandomOrderIsTheOrderOfRandomInserts) {
  for (int count : {1, 2, 3, 7, 64, 301}) {
    engine::random::Seed(99);
    std::vector<int> naive{0};
    for (int i = 1; i < count; ++i) {
      naive.insert(naive.begin() + engine::random::Range(0, static_cast<int>(naive.size()) + 1), i);
    }
    engine::random::Seed(99);
    EXPECT_EQ(MGMazeGenerator::RandomOrder(count), naive) << count;
  }
  EXPECT_TRUE(MGMazeGenerator::RandomOrder(0).empty());
}

TEST(MazeGenerator, ClockSeedEncodesUtcTicks) {
  // 24 December 2026, 00:00 UTC: 639336672000000000 ticks since 1 January of year 1.
  const auto t = std::chrono::system_clock::time_point(std::chrono::seconds(1798070400));
  EXPECT_EQ(MGMazeGenerator::ClockSeed(t), 1815052962);
}

TEST_F(MazeTest, GrowsClosesAndConnectsForManySeeds) {
  for (int seed = 1; seed <= 25; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    engine::Runtime::Reset();
    MGMazeGenerator& gen = Build(R"(, "roomsCountToGenerate": 20, "doorsCount": 0, "randomSeed": )" + std::to_string(seed));
    ASSERT_GE(gen.map.size(), 21u) << "growth stopped before the wanted count";
    CheckClosedAndReachable(gen);
    // While the maze held two rooms or fewer, only rooms with 3 or 4 openings joined it.
    EXPECT_GE(gen.map[1]->exits(), 3);
    EXPECT_GE(gen.map[2]->exits(), 3);
    EXPECT_EQ(log_->ErrorCount(), 0u);
  }
}

TEST_F(MazeTest, GrowthNeverClosesTheMazeBeforeTheWantedCount) {
  int reached = 0;
  // Mostly corners and straights: rooms with two openings that often meet the last open ends.
  const std::string rooms = R"(, "rooms": ["@End", "@Tee", "@Cross", "@Corner", "@Corner", "@Corner", "@Corner",
                                           "@Straight", "@Corner", "@Corner", "@Corner", "@Corner"])";
  for (int seed = 1; seed <= 60; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    engine::Runtime::Reset();
    MGMazeGenerator& gen = Build(rooms + R"(, "roomsCountToGenerate": 40, "randomSeed": )" + std::to_string(seed));
    // Growth places rooms of two or more openings only, so the dead ends are the closing pass's:
    // a maze short of the count stalled (no room fitted its open ends) and was closed by that
    // pass. Without the rule a room would close the last open ends and growth would end early
    // with no dead end at all.
    int deadEnds = 0;
    for (const auto& ref : gen.map) deadEnds += ref->exits() == 1;
    if (gen.map.size() < 41u) {
      EXPECT_GT(deadEnds, 0) << gen.map.size() << " rooms, closed by growth";
    }
    CheckClosedAndReachable(gen);
    reached += gen.map.size() >= 41u;
  }
  EXPECT_GT(reached, 30) << "most seeds grow to the count";
}

TEST_F(MazeTest, AStoredTurnCountsModuloFour) {
  // -2147483647 is 1 modulo 4: the start room's modelled west side, the closed one, faces south.
  MGMazeGenerator& gen = Build(R"(, "startRoom": "@TurnedStart", "roomsCountToGenerate": 10, "randomSeed": 2)");
  ASSERT_FALSE(gen.map.empty());
  EXPECT_TRUE(gen.map[0]->HasDirection(0));
  EXPECT_FALSE(gen.map[0]->HasDirection(2));
  CheckClosedAndReachable(gen);
}

TEST_F(MazeTest, SameSeedSameMazeOtherSeedOtherMaze) {
  auto hashOf = [&](int seed) {
    engine::Runtime::Reset();
    return Build(R"(, "roomsCountToGenerate": 12, "doorsCount": 5, "randomSeed": )" + std::to_string(seed)).MazeHash();
  };
  const uint64_t a = hashOf(5);
  EXPECT_EQ(hashOf(5), a);
  EXPECT_NE(hashOf(6), a);
}

TEST_F(MazeTest, NamesGiveDistanceCellTurnAndEnds) {
  MGMazeGenerator& gen = Build(R"(, "roomsCountToGenerate": 30, "randomSeed": 3)");
  ASSERT_GT(gen.map.size(), 1u);
  EXPECT_EQ(gen.map[0]->object().name(), "Start-0-0");
  const std::regex pattern(R"(room(dist:)(-?\d+)@(-?\d+):(-?\d+) rot:([0-3]) ends:(\d+))");
  bool sawNegative = false;
  for (std::size_t i = 1; i < gen.map.size(); ++i) {
    const MGMazeRoom& room = *gen.map[i];
    std::smatch m;
    const std::string name = room.object().name();
    ASSERT_TRUE(std::regex_match(name, m, pattern)) << name;
    EXPECT_EQ(std::stoi(m[2]), room.distance);
    EXPECT_EQ(std::stoi(m[3]), room.genPosX);
    EXPECT_EQ(std::stoi(m[4]), room.genPosY);
    EXPECT_EQ(std::stoi(m[5]), room.rotated);
    sawNegative = sawNegative || room.genPosX < 0 || room.genPosY < 0;
    // Distance: one more than the nearest neighbour's.
    EXPECT_GE(room.distance, 1);
  }
  EXPECT_TRUE(sawNegative);
}

TEST_F(MazeTest, DoorsOnePerOpeningAndNeverMoreThanRooms) {
  for (int seed = 1; seed <= 10; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    engine::Runtime::Reset();
    // Far more doors than rooms: the door pass runs out of rooms.
    MGMazeGenerator& gen = Build(R"(, "roomsCountToGenerate": 15, "doorsCount": 1000, "randomSeed": )" + std::to_string(seed));
    const auto cells = CheckClosedAndReachable(gen);
    ASSERT_FALSE(gen.doormap.empty());
    EXPECT_LE(gen.doormap.size(), gen.map.size());
    std::set<Cell> doorCells;
    for (const auto& ref : gen.doormap) {
      const MGDoor& door = *ref;
      EXPECT_TRUE(doorCells.insert({door.posX, door.posY}).second) << "two doors at " << door.posX << ":" << door.posY;
      // A door cell is odd along exactly one axis: the side between two room cells.
      const bool northSouth = (door.posY & 1) != 0;
      ASSERT_NE(northSouth, (door.posX & 1) != 0);
      // The rooms on either side (lower cell, upper cell) are open towards each other there.
      const Cell lower = northSouth ? Cell{door.posX / 2, (door.posY - 1) / 2} : Cell{(door.posX - 1) / 2, door.posY / 2};
      const Cell upper = northSouth ? Cell{lower.x, lower.y + 1} : Cell{lower.x + 1, lower.y};
      const auto a = cells.find(lower);
      const auto b = cells.find(upper);
      ASSERT_TRUE(a != cells.end() && b != cells.end());
      EXPECT_TRUE(a->second->HasDirection(northSouth ? 0 : 1));
      EXPECT_TRUE(b->second->HasDirection(northSouth ? 2 : 3));
      // World position: half the door cell times the wall length; turned to fit its side.
      const engine::Vec3 p = door.transform().position();
      EXPECT_FLOAT_EQ(p.x, 5.0f * static_cast<float>(door.posX));
      EXPECT_FLOAT_EQ(p.z, 5.0f * static_cast<float>(door.posY));
      EXPECT_EQ(door.rotated, northSouth != door.north_SouthOrentation);
      EXPECT_EQ(door.object().name(), "Door @ " + std::to_string(door.posX) + ":" + std::to_string(door.posY));
    }
  }
}

TEST_F(MazeTest, FinishRoomStandsFarEnoughAndEndsTheSecondGrowth) {
  for (int seed = 1; seed <= 10; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    engine::Runtime::Reset();
    MGMazeGenerator& gen =
        Build(R"(, "finishRoom": "@Finish", "roomsCountToGenerate": 6, "minDistanceToFinish": 4, "randomSeed": )" +
              std::to_string(seed));
    CheckClosedAndReachable(gen);
    ASSERT_TRUE(gen.finishPut);
    int finishes = 0;
    for (std::size_t i = 0; i < gen.map.size(); ++i) {
      const MGMazeRoom& room = *gen.map[i];
      if (room.object().name().rfind("finishdist:", 0) != 0) continue;
      ++finishes;
      EXPECT_EQ(room.templateName, "Finish");
      EXPECT_EQ(room.openEnds(), 0);
      // When it was placed (the maze then held i rooms), its nearest neighbour stood at least
      // minDistanceToFinish from the start, or the first growth phase was over.
      EXPECT_TRUE(room.distance >= 5 || i >= 6u) << "distance " << room.distance << " at " << i;
    }
    EXPECT_EQ(finishes, 1);
  }
}

TEST_F(MazeTest, BadSettingsAndTemplatesAreOneClearLine) {
  struct Case {
    const char* fields;
    const char* line;
    int rooms;  // rooms in the map afterwards; -1: not checked
  };
  const Case cases[] = {
      {R"(, "startRoom": "@NoRoom")", "MGMazeGenerator: Tarvo NoRoom has no MGMazeRoom component.", 0},
      {R"(, "rooms": ["@End", "@Tee", "@Cross"])", "Ganerator's room list has no room with 2 entrances.", 1},
      {R"(, "rooms": ["@End", "@Straight", "@Tee", "@Corner"])", "Ganerator's room list has no room with 4 entrances.", 1},
      {R"(, "roomsCountToGenerate": 8, "rooms": ["@End", "@Straight", "@Corner", "@Tee", "@Cross", "@NoRoom"])",
       "rooms[5]: template NoRoom has no MGMazeRoom; it is left out.", -1},
      {R"(, "roomsCountToGenerate": 10000000)", "ask for a maze outside 0..250000 growth steps; no maze is built.", 0},
      {R"(, "roomsCountToGenerate": -1)", "no maze is built.", 0},
      {R"(, "roomsCountToGenerate": 10, "doorsCount": 3, "doors": [])", "doors: no door template; no doors are placed.", -1},
      {R"(, "startRoom": "@FarStart")", "startRoom: the cell 2147483647:0 lies outside the grid", 1},
      // A maze of size 0 is the start room alone: the next room must have 3 openings, so no dead
      // end may close it.
      {R"(, "roomsCountToGenerate": 0)", "4 open ends could not be closed", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields);
    engine::Runtime::Reset();
    log_.sink().Clear();
    MGMazeGenerator& gen = Build(c.fields);
    EXPECT_TRUE(log_->Contains(c.line, Level::Error));
    EXPECT_EQ(log_->ErrorCount(), 1u);
    if (c.rooms >= 0) {
      EXPECT_EQ(gen.map.size(), static_cast<std::size_t>(c.rooms));
    }
  }
}

// The maze scene of data/, with its player, as `korvath sim --scene maze --seed N` runs it.
class MazeScene : public korvath_test::GameSceneTest {
 protected:
  void SetUp() override {
    GameSceneTest::SetUp();
    engine::HostActivity::Install(std::make_unique<engine::ScriptedHost>());  // the scene's bridge asks for it
  }
  /// Loads the maze scene with `seed` and runs its first frame, with the player driven by
  /// `timeline` when one is given.
  MGMazeGenerator& Generate(int seed, const std::string& timeline = "") {
    engine::Runtime::Reset();
    auto& rt = engine::Runtime::Get();
    if (!timeline.empty()) {
      engine::InputSystem::Get().SetBackend(
          std::make_unique<engine::ScriptedInputBackend>(engine::ParseInputTimeline(timeline, "walk"), false));
    }
    EXPECT_TRUE(rt.LoadScene("maze"));
    MGMazeGenerator* gen = rt.FindObjectOfType<MGMazeGenerator>();
    EXPECT_NE(gen, nullptr);
    gen->randomSeed = seed;
    gen->newSeedOnGenerate = false;
    rt.Step(1.0f / 60);
    return *gen;
  }
  engine::log::ScopedCapture log_;
};

TEST_F(MazeScene, OneSeedOneMazeClosedAndReachable) {
  std::map<int, uint64_t> hashes;
  for (int seed : {11, 12, 11}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    MGMazeGenerator& gen = Generate(seed);
    EXPECT_GE(gen.map.size(), static_cast<std::size_t>(gen.roomsCountToGenerate + 1));
    CheckClosedAndReachable(gen);
    EXPECT_TRUE(gen.finishPut);
    EXPECT_GT(gen.doormap.size(), 0u);
    EXPECT_LE(gen.doormap.size(), static_cast<std::size_t>(gen.doorsCount));
    const uint64_t hash = gen.MazeHash();
    if (hashes.count(seed)) {
      EXPECT_EQ(hashes[seed], hash) << "same seed, same maze";
    } else {
      for (const auto& [other, h] : hashes) EXPECT_NE(h, hash) << "seed " << other << " built the same maze";
      hashes[seed] = hash;
    }
    EXPECT_EQ(log_->ErrorCount(), 0u);
  }
}

TEST_F(MazeScene, ThePlayerWalksOutOfTheStartRoomThroughARisingDoor) {
  // With this seed the start room's north opening has a door: walking north for 6 s, the player
  // makes it rise and leaves the room through it.
  MGMazeGenerator& gen = Generate(5, "0.5 key down W\n6.5 key up W\n");
  ASSERT_TRUE(gen.map[0]->HasDirection(0));
  bool door = false;
  for (const auto& d : gen.doormap) door = door || (d->posX == 0 && d->posY == 1);
  ASSERT_TRUE(door) << "pick a seed that puts a door north of the start room";
  auto& rt = engine::Runtime::Get();
  for (int i = 0; i < 7 * 60; ++i) rt.Step(1.0f / 60);
  const engine::Vec3 p = rt.FindWithTag("Player")->transform().position();
  EXPECT_GT(p.z, 6.0f) << "past the start room's north side at z = 5";
  EXPECT_LT(std::fabs(p.x), 1.5f) << "through the doorway";
}

}  // namespace
}  // namespace Korvath
