/*
 * Generate drives everything: it checks the settings, seeds the random generator, resets the
 * state, places the start room, reads the templates through inactive copies, then grows the maze,
 * closes it and adds doors. putRoomAt places each room after the first, in growth and closing
 * alike, by turning the neighbours into a side mask and trying templates against it. cells_,
 * placed_, map and openEndsTotal_ describe the same rooms and must change together, which AddRoom,
 * Attach and removeRoomAt take care of. Growth also keeps a set of rooms worth extending,
 * refreshed around each new room. The order of the random draws is part of the result: an added or
 * moved draw changes the maze of a seed.
 */
#include "game/props/mg_maze_generator.h"

#include <cstdlib>
#include <stdexcept>

#include "engine/platform/random.h"

namespace Korvath {

KORVATH_REGISTER(MGMazeGenerator) {
  t.Field("startRoom", &MGMazeGenerator::startRoom)
      .Field("finishRoom", &MGMazeGenerator::finishRoom)
      .Field("roomsCountToGenerate", &MGMazeGenerator::roomsCountToGenerate)
      .Field("minDistanceToFinish", &MGMazeGenerator::minDistanceToFinish)
      .Field("doorsCount", &MGMazeGenerator::doorsCount)
      .Field("roomWallLength", &MGMazeGenerator::roomWallLength)
      .Field("rooms", &MGMazeGenerator::rooms)
      .Field("doors", &MGMazeGenerator::doors)
      .Field("newSeedOnGenerate", &MGMazeGenerator::newSeedOnGenerate)
      .Field("randomSeed", &MGMazeGenerator::randomSeed)
      .Field("generateOnRuntime", &MGMazeGenerator::generateOnRuntime)
      .Op("Generate", &MGMazeGenerator::Generate);
}

namespace {

// FNV-1a, 64 bits.
class Hasher {
 public:
  void Add(const std::string& text) {
    for (unsigned char c : text) Byte(c);
    // The closing zero byte keeps neighbouring strings apart: "ab" then "c" feeds other bytes than
    // "a" then "bc".
    Byte(0);
  }
  void Add(long long v) {
    // Shifting takes the lowest byte first whatever the machine's byte order, so the hash does not
    // depend on it.
    for (int i = 0; i < 8; ++i) Byte(static_cast<unsigned char>((static_cast<unsigned long long>(v) >> (8 * i)) & 0xff));
  }
  uint64_t value() const { return h_; }

 private:
  void Byte(unsigned char c) {
    h_ ^= c;
    h_ *= 1099511628211ull;
  }
  uint64_t h_ = 14695981039346656037ull;
};

// Copies of the templates under one inactive holder: their components can be read (and fitsMask
// asked) without the copies waking, colliding or being drawn. The holder goes with the scope.
class ProbeHolder {
 public:
  ProbeHolder() : holder_(engine::RT().CreateObject("MazeTemplateProbes")) { holder_->SetActive(false); }
  // Candidate::probe points at copies under this holder, so those pointers end here; Generate
  // empties its candidate lists before it reaches its end.
  ~ProbeHolder() { engine::RT().DestroyNow(holder_); }
  ProbeHolder(const ProbeHolder&) = delete;
  ProbeHolder& operator=(const ProbeHolder&) = delete;

  engine::SceneObject* Copy(const engine::Template& t) {
    return t ? engine::RT().Instantiate(t, &holder_->transform()) : nullptr;
  }

 private:
  engine::SceneObject* holder_;
};

}  // namespace

void MGMazeGenerator::Start() {
  if (generateOnRuntime) Generate();
}

int MGMazeGenerator::ClockSeed(std::chrono::system_clock::time_point now) {
  using namespace std::chrono;
  // 100-nanosecond ticks from 1 January of year 1 to the Unix epoch.
  constexpr long long kEpochTicks = 621355968000000000LL;
  const long long ticks = duration_cast<nanoseconds>(now.time_since_epoch()).count() / 100 + kEpochTicks;
  const long long encoded = ticks | (1LL << 62);  // marks the time as UTC
  // The remainder lies in 0..2147483646, so it fits an int.
  return static_cast<int>(encoded % 2147483647LL);
}

void MGMazeGenerator::Step(int d, int& x, int& y) {
  // Only the low two bits count, so 4 means 0. Opposite sides are two apart, which is why other
  // methods write d ^ 2 for the facing side: east 1 gives west 3.
  switch (d & 3) {
    case 0: ++y; break;
    case 1: ++x; break;
    case 2: --y; break;
    default: --x; break;
  }
}

std::vector<int> MGMazeGenerator::RandomOrder(int count) {
  if (count <= 0) return {};
  // Each index i lands at a random position of the list built so far. The positions are drawn in
  // order; the final list is then filled from the last index back, each taking the free slot of
  // its rank, which gives the list the inserts would build at n log n cost.
  std::vector<int> rank(static_cast<std::size_t>(count), 0);
  // Index 0 needs no draw, its rank being 0; index i has i + 1 possible places, 0 to i.
  for (int i = 1; i < count; ++i) rank[static_cast<std::size_t>(i)] = engine::random::Range(0, i + 1);
  // Fenwick tree over the slots, 1 for free.
  const int n = count;
  std::vector<int> tree(static_cast<std::size_t>(n) + 1, 0);
  // Builds the tree in one pass: each node adds its finished sum to its parent. For n = 4 the
  // nodes become 1, 2, 1, 4.
  for (int i = 1; i <= n; ++i) {
    tree[static_cast<std::size_t>(i)] += 1;
    const int parent = i + (i & -i);
    if (parent <= n) tree[static_cast<std::size_t>(parent)] += tree[static_cast<std::size_t>(i)];
  }
  // The largest power of two not above n, the first stride of the search below: 4 for n = 6.
  int top = 1;
  while (top * 2 <= n) top *= 2;
  std::vector<int> order(static_cast<std::size_t>(n), 0);
  // With ranks 0, 1, 0, index 2 takes slot 0, index 1 skips one free slot and takes slot 2, and
  // index 0 gets slot 1, giving 2, 0, 1. When index i is placed, i + 1 slots are free and its rank
  // is at most i, so a slot is found each time.
  for (int i = n - 1; i >= 0; --i) {
    // The free slot with rank[i] free slots before it.
    int pos = 0;
    int remaining = rank[static_cast<std::size_t>(i)];
    for (int step = top; step > 0; step /= 2) {
      const int next = pos + step;
      // A block is skipped when all its free slots come before the wanted one; pos ends as the
      // number of slots skipped.
      if (next <= n && tree[static_cast<std::size_t>(next)] <= remaining) {
        pos = next;
        remaining -= tree[static_cast<std::size_t>(next)];
      }
    }
    order[static_cast<std::size_t>(pos)] = i;  // slot pos (0-based) is the (pos + 1)-th of the tree
    for (int j = pos + 1; j <= n; j += j & -j) tree[static_cast<std::size_t>(j)] -= 1;
  }
  return order;
}

// dir is a side of that room, not of the cell asking, so callers looking in direction i pass i ^
// 2.
int MGMazeGenerator::entranceAt(const MGMazeRoom* room, int dir) {
  if (!room) return 0;
  return room->HasDirection(dir) ? 1 : 2;
}

MGMazeRoom* MGMazeGenerator::getRoomAt(int x, int y) const {
  auto it = cells_.find(Cell(x, y));
  return it == cells_.end() ? nullptr : it->second;
}

// The room's cell must be set before this call, because it becomes the key in cells_. The index is
// taken before the push, so it equals the room's position in both map and placed_.
void MGMazeGenerator::AddRoom(MGMazeRoom& room) {
  map.emplace_back(&room);
  indexOf_[&room] = placed_.size();
  placed_.push_back(&room);
  cells_[Cell(room.genPosX, room.genPosY)] = &room;
  openEndsTotal_ += room.openEnds();
}

// A negative count undoes a join. Changing attached elsewhere would leave openEndsTotal_ out of
// step with the rooms.
void MGMazeGenerator::Attach(MGMazeRoom& room, int count) {
  room.attached += count;
  openEndsTotal_ -= count;
}

void MGMazeGenerator::Generate() {
  // Computed in 64 bits because five times a large minDistanceToFinish can overflow an int. For
  // example, 1000 rooms and a distance of 20 ask for 1100 steps.
  const long long growth = static_cast<long long>(roomsCountToGenerate) + 5LL * minDistanceToFinish;
  if (roomsCountToGenerate < 0 || minDistanceToFinish < 0 || growth > kMaxGrowthSteps) {
    ReportError("roomsCountToGenerate " + std::to_string(roomsCountToGenerate) +
                " and minDistanceToFinish " + std::to_string(minDistanceToFinish) +
                " ask for a maze outside 0.." + std::to_string(kMaxGrowthSteps) +
                " growth steps; no maze is built.");
    return;
  }

  if (newSeedOnGenerate) randomSeed = ClockSeed();
  // Seeding comes before the first draw of the generation. randomSeed keeps a clock seed too, so
  // the same maze can be built again from the field.
  engine::random::Seed(static_cast<uint64_t>(static_cast<int64_t>(randomSeed)));
  finishPut = false;
  map.clear();
  doormap.clear();
  placed_.clear();
  cells_.clear();
  indexOf_.clear();
  growthCandidates_.clear();
  growing_ = false;
  countReached_ = false;
  doorCells_.clear();
  openEndsTotal_ = 0;

  if (!startRoom) {
    ReportError("startRoom: no template set; no maze is built.");
    return;
  }
  engine::SceneObject* start = engine::Instantiate(startRoom, engine::Vec3{}, engine::Quat{});
  auto* startComponent = start ? start->GetComponent<MGMazeRoom>() : nullptr;
  if (!startComponent) {
    throw std::runtime_error("Tarvo " + (start ? start->name() : startRoom.name()) + " has no MGMazeRoom component.");
  }
  startComponent->templateName = startRoom.name();
  AddRoom(*startComponent);
  start->SetName("Start-0-0");
  // The start room's cell comes from its template; the grid (and the door grid at twice its
  // scale) must have room around it for the largest maze.
  if (std::abs(static_cast<long long>(startComponent->genPosX)) > kMaxGridCell ||
      std::abs(static_cast<long long>(startComponent->genPosY)) > kMaxGridCell) {
    ReportError("startRoom: the cell " + std::to_string(startComponent->genPosX) + ":" +
                std::to_string(startComponent->genPosY) + " lies outside the grid (" +
                std::to_string(kMaxGridCell) + " cells from the origin); no maze is built.");
    return;
  }

  ProbeHolder probes;
  roomCandidates_.clear();
  doorCandidates_.clear();
  finishCandidate_ = {};
  for (std::size_t i = 0; i < rooms.size(); ++i) {
    engine::SceneObject* copy = probes.Copy(rooms[i]);
    auto* room = copy ? copy->GetComponent<MGMazeRoom>() : nullptr;
    if (!room) {
      ReportError("rooms[" + std::to_string(i) + "]: " +
                  (rooms[i] ? "template " + rooms[i].name() + " has no MGMazeRoom" : std::string("no template")) +
                  "; it is left out.");
      continue;
    }
    roomCandidates_.push_back({rooms[i], room});
  }
  // Only the room list counts here, not startRoom or finishRoom. The check also guarantees that
  // roomCandidates_ is not empty, which putRoomAt relies on when it takes a remainder by its size.
  for (int k = 1; k <= 4; ++k) {
    bool found = false;
    for (const Candidate& c : roomCandidates_) found = found || c.probe->exits() == k;
    if (!found) throw std::runtime_error("Ganerator's room list has no room with " + std::to_string(k) + " entrances.");
  }
  if (finishRoom) {
    engine::SceneObject* copy = probes.Copy(finishRoom);
    auto* room = copy ? copy->GetComponent<MGMazeRoom>() : nullptr;
    if (room) {
      finishCandidate_ = {finishRoom, room};
    } else {
      ReportError("finishRoom: template " + finishRoom.name() + " has no MGMazeRoom; no finish room is placed.");
    }
  }
  for (std::size_t i = 0; i < doors.size(); ++i) {
    engine::SceneObject* copy = probes.Copy(doors[i]);
    if (!copy || !copy->GetComponent<MGDoor>()) {
      ReportError("doors[" + std::to_string(i) + "]: " +
                  (doors[i] ? "template " + doors[i].name() + " has no MGDoor" : std::string("no template")) +
                  "; it is left out.");
      continue;
    }
    // Doors need no probe: the copy only showed that the template has an MGDoor, and putDoor reads
    // the orientation from the placed door.
    doorCandidates_.push_back({doors[i], nullptr});
  }

  // Which masks some template can fill, for the growth steps' shortcut (see Hopeless).
  for (int code = 0; code < kMaskCodes; ++code) {
    int mask[4];
    // Side 0 is the lowest base-3 digit: code 5 becomes {2, 1, 0, 0}, closed north, open east, the
    // rest free. MaskAt must number masks the same way.
    for (int i = 0, c = code; i < 4; ++i, c /= 3) mask[i] = c % 3;
    growingFits_[code] = finishFits_[code] = false;
    for (int turn = 0; turn < 4; ++turn) {
      for (const Candidate& c : roomCandidates_) {
        // Single-opening rooms are left out because putRoomAt refuses them in growth steps; the
        // finish room is exempt in both places.
        growingFits_[code] = growingFits_[code] || (c.probe->exits() > 1 && c.probe->FitsInTurn(mask, turn));
      }
      finishFits_[code] = finishFits_[code] || (finishCandidate_.probe && finishCandidate_.probe->FitsInTurn(mask, turn));
    }
  }

  growing_ = true;
  // With a count of 0 or 1 the start room alone reaches it, so addNewRoom has no need for its full
  // refresh.
  countReached_ = static_cast<int>(placed_.size()) >= roomsCountToGenerate;
  RefreshGrowthCandidate(0);
  // A step adds at most one room and may add none, so the maze can end up smaller than asked.
  for (int i = 0; i < roomsCountToGenerate; ++i) addNewRoom();
  // A distance of 3 allows up to 15 more steps; without a finish room finishPut stays false and
  // all of them run.
  for (long long i = 0; i < 5LL * minDistanceToFinish && !finishPut; ++i) addNewRoom();
  // Growth bookkeeping must stop before the closing pass: that pass can remove rooms, which shifts
  // the indices that indexOf_ and growthCandidates_ hold.
  growing_ = false;
  growthCandidates_.clear();
  indexOf_.clear();
  finalizeMaze();

  roomCandidates_.clear();
  finishCandidate_ = {};
  doorCandidates_.clear();
}

int MGMazeGenerator::MaskAt(int x, int y, bool deadEnd, int mask[4], MGMazeRoom* neighbours[4], int& minDist) const {
  int code = 0;
  minDist = -1;
  // Counting down leaves mask[0] as the lowest digit: {2, 1, 0, 0} is read as 0, 0, 1, 2 and gives
  // 1 * 3 + 2 = 5.
  for (int i = 3; i >= 0; --i) {
    int nx = x, ny = y;
    Step(i, nx, ny);
    neighbours[i] = getRoomAt(nx, ny);
    mask[i] = entranceAt(neighbours[i], i ^ 2);
    // A dead end must not open towards an empty cell, or closing one end would create another.
    if (deadEnd && mask[i] == 0) mask[i] = 2;
    code = code * 3 + mask[i];
  }
  for (int i = 0; i < 4; ++i) {
    if (neighbours[i] && (minDist == -1 || neighbours[i]->distance < minDist)) minDist = neighbours[i]->distance;
  }
  return code;
}

bool MGMazeGenerator::FinishTurn(int minDist) const {
  // With a minimum of 5, a cell whose nearest neighbour has distance 4 must wait until the room
  // count is reached; one at 5 need not.
  return finishCandidate_.probe && !finishPut &&
         (minDist >= minDistanceToFinish || static_cast<int>(placed_.size()) >= roomsCountToGenerate);
}

bool MGMazeGenerator::Hopeless(int x, int y) const {
  int mask[4];
  MGMazeRoom* neighbours[4];
  int minDist = -1;
  const int code = MaskAt(x, y, false, mask, neighbours, minDist);
  // This must stay the same test as the early return in putRoomAt; if it were stricter, cells that
  // could still be filled would drop out of growth.
  return !growingFits_[code] && !(finishFits_[code] && FinishTurn(minDist));
}

void MGMazeGenerator::RefreshGrowthCandidate(std::size_t index) {
  const MGMazeRoom& room = *placed_[index];
  bool candidate = false;
  for (int d = 0; d < 4 && !candidate && room.isOpen(); ++d) {
    if (!room.HasDirection(d)) continue;
    int x = room.genPosX, y = room.genPosY;
    Step(d, x, y);
    candidate = emptySlotInMap(x, y) && !Hopeless(x, y);
  }
  if (candidate) {
    // The set holds indices, not pointers, so that growth visits rooms in placement order.
    // Inserting a present index or erasing a missing one does nothing.
    growthCandidates_.insert(index);
  } else {
    growthCandidates_.erase(index);
  }
}

// Rechecks rooms up to two steps away. After a room lands on 0:0 with 0:1 empty, the rooms at 0:2,
// 1:1 and -1:1 also see a changed mask for 0:1. The at() lookups throw for an unindexed room, so
// this runs only during growth.
void MGMazeGenerator::RefreshAround(int x, int y) {
  RefreshGrowthCandidate(indexOf_.at(getRoomAt(x, y)));
  for (int d = 0; d < 4; ++d) {
    int nx = x, ny = y;
    Step(d, nx, ny);
    if (MGMazeRoom* nb = getRoomAt(nx, ny)) {
      RefreshGrowthCandidate(indexOf_.at(nb));
      continue;
    }
    // An empty neighbour cell has a new mask: the rooms around it may now extend into it, or not.
    for (int e = 0; e < 4; ++e) {
      int ox = nx, oy = ny;
      Step(e, ox, oy);
      if (MGMazeRoom* other = getRoomAt(ox, oy)) RefreshGrowthCandidate(indexOf_.at(other));
    }
  }
}

void MGMazeGenerator::addNewRoom() {
  // Once the maze holds roomsCountToGenerate rooms the finish room is due everywhere: cells that
  // only it fits become worth trying.
  if (!countReached_ && static_cast<int>(placed_.size()) >= roomsCountToGenerate) {
    // The flag limits this pass over all rooms to once per generation.
    countReached_ = true;
    for (std::size_t i = 0; i < placed_.size(); ++i) RefreshGrowthCandidate(i);
  }
  // The candidates are the open rooms in map order that have an empty cell worth trying beyond an
  // opening; the first room and direction whose step succeeds gets the new room.
  for (auto it = growthCandidates_.begin(); it != growthCandidates_.end();) {
    // The iterator moves on before the refresh below, which may erase this index; erasing from a
    // std::set leaves iterators to other elements valid.
    const std::size_t index = *it++;
    MGMazeRoom& room = *placed_[index];
    for (int d = 0; d < 4; ++d) {
      if (!room.HasDirection(d)) continue;
      int x = room.genPosX, y = room.genPosY;
      Step(d, x, y);
      if (emptySlotInMap(x, y) && putRoomAt(x, y, false)) return;
    }
    RefreshGrowthCandidate(index);
  }
}

bool MGMazeGenerator::putRoomAt(int x, int y, bool deadEnd) {
  MGMazeRoom* neighbours[4];
  int mask[4];
  int minDist = -1;
  const int code = MaskAt(x, y, deadEnd, mask, neighbours, minDist);
  const bool finishTurn = FinishTurn(minDist);
  // A growth step where nothing can fit fails at once, without drawing: such a cell is passed
  // over until a room placed next to it changes its mask, which keeps growth linear in the rooms.
  if (!deadEnd && !growingFits_[code] && !(finishFits_[code] && finishTurn)) return false;
  // Read before the new room is added, since the test below asks what this placement would leave
  // open.
  const long long openEnds = openEndsTotal_;
  int required = 0;
  // required counts the neighbour openings that the new room has to meet.
  for (int m : mask) required += m == 1;
  const int n = static_cast<int>(roomCandidates_.size());
  // One draw fixes the starting template and the loop goes round the list from there, so trying
  // more templates costs no further draw here.
  const int r = engine::random::Range(0, n);

  const Candidate* chosen = nullptr;
  int rot = 0;
  bool isFinish = false;
  // The extra turn makes up for the finish room taking k = 0. With n = 4 and r = 2 the finish room
  // is followed by templates 3, 0, 1, 2.
  for (int k = 0; k <= n && !chosen; ++k) {
    const bool finishAttempt = k == 0 && finishTurn;
    const Candidate& c = finishAttempt ? finishCandidate_ : roomCandidates_[static_cast<std::size_t>((r + k) % n)];
    const int exits = c.probe->exits();
    // The first two rooms after the start need at least three openings, the finish room and
    // closing rooms included.
    if (placed_.size() <= 2 && exits < 3) continue;
    // Before the count is reached, a room must not use up the last open ends without adding one,
    // as growth would stop. With two open ends that both lead here, a two-opening room is passed
    // over and a three-opening room may stay.
    if (required >= openEnds && !deadEnd && static_cast<int>(placed_.size()) < roomsCountToGenerate && exits <= required) {
      continue;
    }
    // A finish room may end a corridor with its single opening.
    if (!finishAttempt && !deadEnd && exits <= 1) continue;
    if (!c.probe->fitsMask(mask, rot)) continue;
    chosen = &c;
    isFinish = finishAttempt;
  }
  if (!chosen) return false;

  // The product is formed in 64 bits, as a far cell times the wall length can overflow an int. A
  // length of 4 puts cell 2:-1 at x 8, z -4.
  const engine::Vec3 position{static_cast<float>(static_cast<long long>(roomWallLength) * x), 0,
                              static_cast<float>(static_cast<long long>(roomWallLength) * y)};
  engine::SceneObject* copy = engine::Instantiate(chosen->tmpl, position, engine::Quat{});
  auto* room = copy ? copy->GetComponent<MGMazeRoom>() : nullptr;
  if (!room) {
    // Nothing has been recorded yet, so dropping the copy leaves the maze as it was.
    if (copy) engine::RT().DestroyNow(copy);
    return false;
  }
  copy->transform().Rotate(engine::Vec3::Up(), -90.0f * static_cast<float>(rot), engine::Space::Self);
  room->genPosX = x;
  room->genPosY = y;
  room->rotated = rot;
  room->distance = -1;
  room->templateName = chosen->tmpl.name();
  AddRoom(*room);
  for (int i = 0; i < 4; ++i) {
    MGMazeRoom* nb = neighbours[i];
    if (!nb) continue;
    // Ends as the smallest neighbour distance plus one: neighbours at 6 and 4 give 7, then 5.
    // Neighbours behind a wall count as well.
    if (nb->distance < room->distance || room->distance == -1) room->distance = nb->distance + 1;
    // Both rooms have an opening on this side, so each join takes two open ends off the total.
    if (mask[i] == 1) {
      Attach(*nb, 1);
      Attach(*room, 1);
    }
  }
  if (isFinish) finishPut = true;
  // Comes after the joins, because the refresh asks whether these rooms are still open.
  if (growing_) RefreshAround(x, y);
  copy->SetName(std::string(isFinish ? "finish" : "room") + "dist:" + std::to_string(room->distance) + "@" +
                std::to_string(x) + ":" + std::to_string(y) + " rot:" + std::to_string(rot) +
                " ends:" + std::to_string(openEnds));
  return true;
}

void MGMazeGenerator::removeRoomAt(int x, int y) {
  MGMazeRoom* room = getRoomAt(x, y);
  if (!room) return;
  for (int d = 0; d < 4; ++d) {
    int nx = x, ny = y;
    Step(d, nx, ny);
    if (MGMazeRoom* nb = getRoomAt(nx, ny)) Attach(*nb, -1);
  }
  openEndsTotal_ -= room->openEnds();
  cells_.erase(Cell(x, y));
  for (std::size_t i = 0; i < placed_.size(); ++i) {
    if (placed_[i] != room) continue;
    // placed_ and map hold the same rooms at the same positions, so both must lose the same index.
    placed_.erase(placed_.begin() + static_cast<std::ptrdiff_t>(i));
    map.erase(map.begin() + static_cast<std::ptrdiff_t>(i));
    break;
  }
  engine::Destroy(&room->object());
}

void MGMazeGenerator::finalizeMaze() {
  // Goes by index because putRoomAt appends to placed_, which may move its storage. Appended rooms
  // are visited too, but their sides towards empty cells are closed.
  for (std::size_t i = 0; i < placed_.size(); ++i) {
    MGMazeRoom* room = placed_[i];
    if (!room->isOpen()) continue;
    for (int d = 0; d < 4; ++d) {
      if (!room->HasDirection(d)) continue;
      int x = room->genPosX, y = room->genPosY;
      Step(d, x, y);
      const MGMazeRoom* there = getRoomAt(x, y);
      if (!there) {
        // A failed placement is not retried; its end stays in openEndsTotal_ and is reported
        // below.
        putRoomAt(x, y, true);
      } else if (!there->HasDirection(d ^ 2)) {
        removeRoomAt(x, y);
        putRoomAt(x, y, true);
      }
    }
  }
  if (openEndsTotal_ > 0) {
    ReportError(std::to_string(openEndsTotal_) +
                " open ends could not be closed: no room template fits them.");
  }

  // putDoor picks from doorCandidates_ without checking it, so an empty list has to stop here.
  if (doorsCount > 0 && doorCandidates_.empty()) {
    ReportError("doors: no door template; no doors are placed.");
    return;
  }
  const std::vector<int> order = RandomOrder(static_cast<int>(placed_.size()));
  std::size_t next = 0;
  int placedDoors = 0;
  // Each room gets one try, so fewer doors than doorsCount may result when openings are already
  // taken or rooms run out.
  while (placedDoors < doorsCount && next < order.size()) {
    MGMazeRoom& room = *placed_[static_cast<std::size_t>(order[next++])];
    int d = engine::random::Range(0, 4);
    // This check also keeps the search below from running forever, as it stops only at an opening.
    if (room.exits() == 0) continue;  // a closed box has no opening for a door
    while (!room.HasDirection(d)) d = (d + 1) & 3;
    placedDoors += putDoor(room, d);
  }
}

bool MGMazeGenerator::putDoor(MGMazeRoom& room, int dir) {
  // Doubling gives each opening a cell of its own: room 2:3 going east and room 3:3 going west
  // both reach 5:6, so the second attempt finds the cell taken.
  int dx = 2 * room.genPosX, dy = 2 * room.genPosY;
  Step(dir, dx, dy);
  if (!doorCells_.insert(Cell(dx, dy)).second) return false;
  const Candidate& c = doorCandidates_[static_cast<std::size_t>(engine::random::Range(0, static_cast<int>(doorCandidates_.size())))];
  // Half the wall length undoes the doubling: with length 4, door cell 5 lies at 10, midway
  // between rooms at 8 and 12.
  const engine::Vec3 position{static_cast<float>(static_cast<long long>(roomWallLength) * dx) * 0.5f, 0,
                              static_cast<float>(static_cast<long long>(roomWallLength) * dy) * 0.5f};
  engine::SceneObject* copy = engine::Instantiate(c.tmpl, position, engine::Quat{});
  auto* door = copy ? copy->GetComponent<MGDoor>() : nullptr;
  if (!door) {
    if (copy) engine::RT().DestroyNow(copy);
    // Gives the cell back, so the room on the other side can still put a door there.
    doorCells_.erase(Cell(dx, dy));
    return false;
  }
  door->posX = dx;
  door->posY = dy;
  door->templateName = c.tmpl.name();
  doormap.emplace_back(door);
  copy->SetName("Door @ " + std::to_string(dx) + ":" + std::to_string(dy));
  const bool northSouth = dir == 0 || dir == 2;
  // One quarter turn is enough, since a door only has to line up with one of two axes.
  if (northSouth != door->north_SouthOrentation) {
    door->rotated = true;
    copy->transform().Rotate(engine::Vec3::Up(), -90.0f, engine::Space::Self);
  }
  return true;
}

uint64_t MGMazeGenerator::MazeHash() const {
  Hasher h;
  for (const auto& ref : map) {
    const MGMazeRoom* room = ref.get();
    if (!room) continue;
    h.Add(room->templateName);
    h.Add(room->genPosX);
    h.Add(room->genPosY);
    h.Add(room->rotated);
  }
  // This marker separates the room records from the door records in the hashed bytes.
  h.Add(std::string("doors"));
  for (const auto& ref : doormap) {
    const MGDoor* door = ref.get();
    if (!door) continue;
    h.Add(door->templateName);
    h.Add(door->posX);
    h.Add(door->posY);
    h.Add(door->rotated ? 1 : 0);
  }
  return h.value();
}

}  // namespace Korvath
