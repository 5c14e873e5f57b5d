#pragma once
// An animation controller read from a controller file (data/anim/NAME.json; the format is
// described at the top of engine/anim/animator.h). Parsed once per file and shared, read-only, by
// every Animator that runs it. Names are resolved to indices while parsing, so the frame loop does
// no text lookups except for the Set/Get calls of game code.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/anim/clip.h"

namespace engine {

class ClipLibrary;

enum class AnimatorParameterType { Float, Int, Bool, Trigger };
const char* ParameterTypeName(AnimatorParameterType type);

struct AnimatorParameterDef {
  std::string name;
  AnimatorParameterType type = AnimatorParameterType::Float;
  float defaultValue = 0;  // floats and ints; bools and triggers: 0 or 1
};

enum class ConditionMode { Greater, Less, Equals, NotEquals, True, False, Trigger };

struct TransitionCondition {
  int parameter = -1;
  ConditionMode mode = ConditionMode::True;
  float threshold = 0;
};

struct TransitionDef {
  int to = -1;  // state index in the layer
  std::vector<TransitionCondition> conditions;
  bool hasExitTime = false;
  float exitTime = 0;     // normalised time of the source state
  float duration = 0;     // seconds of cross-fade
  float offset = 0;       // normalised start time of the destination
  bool canTransitionToSelf = false;  // any-state transitions only
};

/// One term of a root-motion formula: scale x the product of the named parameters' values
/// (bools and triggers count as 0 or 1). A term with no parameters is a constant.
struct MotionTerm {
  float scale = 0;
  std::vector<int> parameters;
};

struct RootMotionDef {
  std::vector<MotionTerm> velocity[3];  // local x (right), y (up), z (forward), metres per second
  std::vector<MotionTerm> turn;         // yaw, degrees per second (positive turns right)
  bool empty() const { return velocity[0].empty() && velocity[1].empty() && velocity[2].empty() && turn.empty(); }
};

/// A pose clip of a blended state, placed at the state's own velocity (x right, z forward, metres
/// per second) at which it is the whole pose.
struct BlendMotion {
  std::string clip;
  float x = 0, z = 0;
};

struct StateDef {
  std::string name;
  std::string tag;
  std::string clipName;
  float length = 1;  // seconds
  bool loop = false;
  float speed = 1;
  int speedParameter = -1;  // float parameter multiplying the speed, or -1
  RootMotionDef rootMotion;
  std::vector<AnimationEvent> events;   // the clip's and the state's, sorted by time
  std::vector<AnimationCurve> curves;   // the clip's
  std::vector<TransitionDef> transitions;
  std::vector<BlendMotion> motions;  // pose clips blended by the state's root-motion velocity
};

enum class LayerBlending { Override, Additive };

struct LayerDef {
  std::string name;
  float weight = 1;
  LayerBlending blending = LayerBlending::Override;
  std::vector<std::string> mask;  // bone names the layer drives (for the renderer)
  bool ikPass = false;
  int defaultState = 0;
  std::vector<StateDef> states;
  std::vector<TransitionDef> anyState;

  int FindState(const std::string& name) const;
};

struct ControllerDef {
  std::string file;  // e.g. "anim/player.json", for error lines
  std::vector<AnimatorParameterDef> parameters;
  std::unordered_map<std::string, int> parameterIndex;
  std::vector<LayerDef> layers;
  bool valid = false;  // false when the file could not be read at all

  int FindParameter(const std::string& name) const {
    auto it = parameterIndex.find(name);
    return it == parameterIndex.end() ? -1 : it->second;
  }
};

/// Parses a controller document. Every problem is one error line "file: place: message"; the
/// faulty piece (a parameter, a condition's transition, an event) is dropped and the rest is kept.
/// `clips` resolves state clip names; may be null.
std::shared_ptr<const ControllerDef> ParseController(const std::string& text, const std::string& file,
                                                     const ClipLibrary* clips);

}  // namespace engine
