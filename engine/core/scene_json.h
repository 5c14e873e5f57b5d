#pragma once
// Scene data as parsed JSON, for the engine's own modules (scene loading, the systems' settings
// sections, the codecs of engine types, data files). Components, game code and apps never include
// this header: they read scene fields through the field declarations (reflection.h) and see a
// value only as a SceneValue.
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/core/scene_data.h"
#include "engine/core/scene_value.h"

namespace engine {

/// The parsed value behind a view.
inline const nlohmann::json& Json(const SceneValue& v) { return *static_cast<const nlohmann::json*>(v.parsed()); }

/// A parsed scene file, owned (the runtime's active scene, a scene being loaded).
class SceneDocument {
 public:
  nlohmann::json json = nlohmann::json::object();
};

/// A template's definition read once into the steps of building a copy (engine/core/scene_builder.cpp).
struct BuildPlan;

struct Template::Data {
  std::string name;
  std::string file;
  nlohmann::json definition;
  /// Made by the first copy and kept while the template lives; null when the definition is built
  /// from the text each time. The definition is never changed once the template exists.
  mutable std::shared_ptr<const BuildPlan> plan = nullptr;
  mutable bool planned = false;
};

/// Deepest nesting of arrays and objects that scene and template data may have. Deeper text is
/// refused while it is parsed, before anything walks it recursively (copies, dumps, the builder).
inline constexpr int kMaxSceneJsonDepth = 256;
/// Parses scene or template JSON text; throws std::runtime_error for text that is not JSON or is
/// nested deeper than kMaxSceneJsonDepth.
nlohmann::json ParseSceneJson(std::string_view text);

}  // namespace engine
