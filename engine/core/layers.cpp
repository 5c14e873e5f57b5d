/*
 * Maps layer names to numbers and back through one process-wide table, where a name's index is its
 * layer number. The table is read from layers.json on first use, and SetLayerNames replaces it
 * whole and raises the version, so holders of cached numbers can tell that they are stale.
 */
#include "engine/core/layers.h"

#include <nlohmann/json.hpp>

#include "engine/platform/log.h"
#include "engine/platform/paths.h"

namespace engine {
namespace {

std::vector<std::string> LoadLayerFile() {
  std::vector<std::string> names;
  auto file = ContentPath("layers.json");
  try {
    auto json = nlohmann::json::parse(ReadFile(file));
    for (const auto& n : json.at("layers")) names.push_back(n.get<std::string>());
  } catch (const std::exception& e) {
    log::Error("Layers: cannot read " + file.string() + ": " + e.what() + "; only \"Default\" exists.");
    // Drops names read before the failure too, so a file that breaks halfway leaves no partial
    // table.
    names = {"Default"};
  }
  if (names.size() > 32) {
    log::Error("Layers: " + file.string() + " names more than 32 layers; the rest are ignored.");
    names.resize(32);
  }
  return names;
}

std::vector<std::string>& Names() {
  static std::vector<std::string> names = LoadLayerFile();
  return names;
}

uint32_t& Version() {
  static uint32_t version = 1;
  return version;
}

}  // namespace

int NameToLayer(std::string_view name) {
  const auto& names = Names();
  for (std::size_t i = 0; i < names.size(); ++i) {
    // An empty entry keeps its number but can't be found by name; of duplicates, the lowest index
    // wins.
    if (!names[i].empty() && names[i] == name) return static_cast<int>(i);
  }
  return -1;
}

std::string LayerToName(int layer) {
  const auto& names = Names();
  if (layer < 0 || layer >= static_cast<int>(names.size())) return "";
  return names[layer];
}

void SetLayerNames(std::vector<std::string> names) {
  Names() = std::move(names);
  ++Version();
}
const std::vector<std::string>& LayerNames() { return Names(); }
uint32_t LayerTableVersion() { return Version(); }

LayerMask LayerMask::Of(std::initializer_list<std::string_view> names) {
  LayerMask m;
  for (auto n : names) m = m.With(NameToLayer(n));
  return m;
}

}  // namespace engine
