#pragma once
// Named layers (data/layers.json: {"layers": ["Default", ...]}, index = layer number, at most 32)
// and layer masks.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// Layer number of a name, or -1 when no layer has that name.
int NameToLayer(std::string_view name);
/// Name of a layer number, or "" when it has none.
std::string LayerToName(int layer);
/// Replaces the layer table (the runtime loads data/layers.json; tests may set their own).
void SetLayerNames(std::vector<std::string> names);
const std::vector<std::string>& LayerNames();
/// Changes each time the layer table is replaced: what keeps layer numbers found by name compares it.
uint32_t LayerTableVersion();

struct LayerMask {
  uint32_t bits = 0;
  constexpr bool Contains(int layer) const { return layer >= 0 && layer < 32 && (bits >> layer) & 1u; }
  constexpr bool operator==(const LayerMask&) const = default;
  static constexpr LayerMask All() { return {0xffffffffu}; }
  static constexpr LayerMask None() { return {0}; }
  /// Mask of the named layers; unknown names are skipped.
  static LayerMask Of(std::initializer_list<std::string_view> names);
  LayerMask With(int layer) const { return {bits | (layer >= 0 && layer < 32 ? 1u << layer : 0u)}; }
  LayerMask Without(int layer) const { return {bits & ~(layer >= 0 && layer < 32 ? 1u << layer : 0u)}; }
};

}  // namespace engine
