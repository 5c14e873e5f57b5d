#pragma once
// Animation clips as the headless engine knows them: a name, a length, a wrap mode, a default
// speed, events at normalised times and float curves that drive transform values or component
// fields. There are no bone poses here; the window renderer samples the model's own clips by name.
//
// Clip files, data/anim/clips/*.json (every file of the folder is read; a name defined twice keeps
// its first definition and logs the second):
//   {"clips": [
//     {"name": "Walk", "length": 1.0, "wrap": "loop", "speed": 1,
//      "events": [{"time": 0.25, "function": "PlayFootstepSound"},
//                 {"time": 0.75, "function": "PlayFootstepSound", "arg": 1}],
//      "curves": [{"path": "Leaf", "property": "localPosition.y", "keys": [[0, 0], [2, 3]]},
//                 {"component": "PlayerHitEffect", "property": "intensity", "keys": [[0, 1], [0.4, 0]]}]}
//   ]}
// - length: seconds (> 0; default 1).
// - wrap: "once" (stops at the end and rewinds), "loop", "pingpong" or "clamp" (holds the last
//   pose and keeps playing); "loop": true is short for "wrap": "loop". Default "once".
// - speed: playback speed factor (default 1; negative plays backwards).
// - events: "time" is normalised (0 = start, 1 = end of the clip); "function" is an operation
//   name called on every component of the animated object that has it; "arg" is an optional
//   bool, integer, number or text passed to it. Each event fires once per pass of the clip.
// - curves: "keys" are [seconds, value] pairs, linear in between and held before the first and
//   after the last key. "path" names a child of the animated object ("a/b"; empty: the object
//   itself). "property" is "localPosition.x|y|z", "localEulerAngles.x|y|z", "localScale.x|y|z",
//   or, with "component": "Type", a number field of that component type on the target object.
// - bones: skeleton poses, {"LeftUpLeg": {"rx": [[0, -25], [0.5, 25], [1, -25]], "py": [...]}}:
//   per bone, "rx|ry|rz" are Euler degrees on top of the bone's rest frame and "px|py|pz" metres
//   added to its rest offset, keyed [seconds, value] and eased between keys (engine/anim/skeleton.h).
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/reflection.h"

namespace engine {

class Component;
class SceneObject;

enum class WrapMode { Once, Loop, PingPong, ClampForever };

/// An operation called by name when the clip passes a normalised time.
struct AnimationEvent {
  float time = 0;  // normalised 0..1
  std::string function;
  OpArg arg;
};

/// A float curve bound by name to a transform value or a component field.
struct AnimationCurve {
  std::string path;       // child path below the animated object; empty: the object itself
  std::string component;  // component type name; empty for transform properties
  std::string property;
  std::vector<std::pair<float, float>> keys;  // (seconds, value), sorted by time

  /// Linear between keys, held outside them; 0 when there are no keys.
  float Evaluate(float seconds) const;
};

/// One channel of a bone: Euler degrees (channel 0..2: x, y, z) or extra offset (3..5: x, y, z).
struct BoneCurve {
  std::string bone;
  int channel = 0;
  std::vector<std::pair<float, float>> keys;  // (seconds, value), sorted by time

  /// Eased (smoothstep) between keys, held outside them; 0 when there are no keys.
  float Evaluate(float seconds) const;
};

struct ClipDef {
  std::string name;
  float length = 1;  // seconds
  WrapMode wrap = WrapMode::Once;
  float speed = 1;
  std::vector<AnimationEvent> events;
  std::vector<AnimationCurve> curves;
  std::vector<BoneCurve> boneCurves;
  std::string file;  // where it was defined, for error lines
};

/// Parses "wrap" text; returns false when the text is not a wrap mode.
bool ParseWrapMode(const std::string& text, WrapMode& out);
const char* WrapModeName(WrapMode mode);

/// Reads one clip definition object. Errors are logged as "where: message"; a bad event or curve
/// is dropped and the rest of the clip is kept. Returns false only when the clip has no name.
bool ReadClipDef(const SceneValue& v, const std::string& where, ClipDef& out);
/// Reads an "events" list (normalised times). Bad entries are logged and dropped.
std::vector<AnimationEvent> ReadEvents(const SceneValue& v, const std::string& where);
/// Reads an OpArg from JSON: null -> none, bool, integer, number, text.
bool ReadOpArg(const SceneValue& v, OpArg& out);

/// The clips of data/anim/clips/*.json plus clips added in code. Owned by the animation system.
class ClipLibrary {
 public:
  /// Reads every clip file of the folder `ContentPath("anim/clips")`.
  void LoadFolder();
  /// Reads one clip file's text; `file` names it in error lines.
  void LoadText(const std::string& text, const std::string& file);
  /// Adds or replaces a clip.
  void Add(ClipDef clip);
  /// nullptr when there is no clip of that name.
  const ClipDef* Find(const std::string& name) const;
  std::size_t size() const { return clips_.size(); }

 private:
  std::unordered_map<std::string, std::shared_ptr<const ClipDef>> clips_;
};

namespace anim_detail {

/// Number of event instances at or before `t` (seconds, unwrapped playback time) for an event at
/// `eventSeconds` in a clip of `length`; loops repeat every length. A tiny tolerance makes an event
/// that lands exactly on a frame boundary fire in that frame, never in two.
long long EventPassesUpTo(double t, double eventSeconds, double length, bool repeats);

/// Which components of an object have an operation, remembered with the version of the object's
/// component list: while the list is the same, no component's type needs a look again.
struct OpReceivers {
  std::string function;
  const SceneObject* object = nullptr;  // null: nothing remembered yet
  uint64_t version = 0;                 // the object's componentsVersion() when looked at
  std::vector<Ref<Component>> receivers;  // those with the operation, in the order of components()
};

/// Calls `function` with `arg` on every enabled component of `object` that has the operation.
/// Returns false when none has it. With `known`, whose components have it is taken from there
/// while the object's component list is unchanged (an animator's root motion, every frame).
bool SendToObject(SceneObject& object, const std::string& function, const OpArg& arg, OpReceivers* known = nullptr);

/// Accumulates curve values of several weighted clips and writes each property once.
class CurveWriter {
 public:
  void Add(const AnimationCurve& curve, float seconds, float weight);
  /// Writes the weighted averages to `root`'s subtree; unresolvable bindings are logged once
  /// each, naming `who`.
  void Apply(SceneObject& root, const std::string& who);
  void Clear() { entries_.clear(); }

 private:
  struct Entry {
    const AnimationCurve* curve;
    double sum;
    double weight;
  };
  std::vector<Entry> entries_;
  std::vector<const AnimationCurve*> reported_;
};

}  // namespace anim_detail
}  // namespace engine
