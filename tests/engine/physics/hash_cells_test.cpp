// The hash grid's cells against a plain model (a map from cell to the list of its items): items
// come into cells in the order they were added, leave from any place in a cell's list without
// disturbing the others' order, and a cell that loses its last item is gone; through crowded
// cells (hundreds of items, past the size of the store's chunks), the table growing under many
// cells, and cells made again from the blocks earlier ones gave back.
#include "engine/physics/detail/hash_cells.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace {

using engine::physics_detail::CellRange;
using engine::physics_detail::HashCells;

struct Item {
  btVector3 lo, hi;
  int id;
};
using Cell = std::tuple<int, int, int>;
using Model = std::map<Cell, std::vector<int>>;

/// "" when every cell of the model holds the same ids in the same order as the grid, and the
/// grid has no other cell; else what differs.
std::string Compare(const HashCells<Item>& cells, const Model& model) {
  if (cells.size() != model.size()) {
    return "cells: " + std::to_string(cells.size()) + ", model: " + std::to_string(model.size());
  }
  for (const auto& [cell, ids] : model) {
    const auto& [x, y, z] = cell;
    const HashCells<Item>::Items* items = cells.Find(x, y, z);
    if (!items) return "cell " + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(z) + " missing";
    std::vector<int> got;
    for (const Item& i : *items) got.push_back(i.id);
    if (got != ids) return "cell " + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(z) + " differs";
  }
  return "";
}

struct Cells {
  HashCells<Item> cells;
  Model model;
  int nextId = 0;

  void Add(int x, int y, int z) {
    const btVector3 at(x * 4.0f + 1, y * 4.0f, z * 4.0f + 1);
    cells.Add(x, y, z, {at, at, nextId});
    model[{x, y, z}].push_back(nextId++);
  }
  void Remove(int x, int y, int z, int id) {
    cells.RemoveFrom(CellRange{x, y, z, x, y, z}, [id](const Item& i) { return i.id == id; });
    std::vector<int>& ids = model[{x, y, z}];
    ids.erase(std::find(ids.begin(), ids.end(), id));
    if (ids.empty()) model.erase({x, y, z});
  }
};

TEST(HashCells, CellsKeepTheirItemsInOrderAsTheyComeAndGo) {
  Cells c;
  // One crowded cell, past a chunk of the store, with a few neighbours.
  for (int i = 0; i < 300; ++i) {
    c.Add(0, 0, 0);
    if (i % 50 == 0) c.Add(1, 0, i / 50);
  }
  ASSERT_EQ(Compare(c.cells, c.model), "") << "after filling";
  // Every third item leaves the crowded cell: from its front, middle and end.
  const std::vector<int> crowded = c.model[{0, 0, 0}];
  for (std::size_t i = 0; i < crowded.size(); i += 3) c.Remove(0, 0, 0, crowded[i]);
  ASSERT_EQ(Compare(c.cells, c.model), "") << "after removing a third";
  // Many cells of one or two items each, so the table grows while the crowded cell stays.
  std::mt19937 rng(3);
  std::uniform_int_distribution<int> coord(-500, 500);
  for (int i = 0; i < 2000; ++i) {
    const int x = coord(rng), z = coord(rng);
    c.Add(x, 1, z);
    if (i % 2 == 0) c.Add(x, 1, z);
  }
  ASSERT_EQ(Compare(c.cells, c.model), "") << "after the table grew";
  // Every cell emptied, then made again from the blocks given back.
  for (int round = 0; round < 2; ++round) {
    const Model before = c.model;
    for (const auto& [cell, ids] : before) {
      const auto& [x, y, z] = cell;
      for (int id : ids) c.Remove(x, y, z, id);
    }
    ASSERT_EQ(c.cells.size(), 0u) << "round " << round;
    ASSERT_EQ(Compare(c.cells, c.model), "") << "round " << round;
    for (const auto& [cell, ids] : before) {
      const auto& [x, y, z] = cell;
      for (std::size_t k = 0; k < ids.size(); ++k) c.Add(x, y, z);
    }
    ASSERT_EQ(Compare(c.cells, c.model), "") << "round " << round << ", made again";
  }
}

}  // namespace
