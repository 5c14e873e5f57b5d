#pragma once
// Animator: runs an animation controller (a state machine per layer over named parameters) on its
// object, moves the object by root motion, raises animation events and runs the IK pass. Headless:
// there is no skeleton here; the window renderer reads the state names, times, layer weights and
// IK goals and poses the model from them.
//
// ---- Controller files: data/anim/NAME.json --------------------------------------------------------
// The Animator's `controller` field names the file without folder or extension ("player" reads
// data/anim/player.json).
//
//   {"parameters": [
//      {"name": "Forward", "type": "float", "default": 0},
//      {"name": "IsRun",   "type": "bool"},
//      {"name": "Weapon",  "type": "int", "default": 1},
//      {"name": "Reload",  "type": "trigger"}],
//    "layers": [
//      {"name": "Base", "defaultState": "Locomotion",
//       "states": [
//         {"name": "Locomotion", "clip": "Walk", "length": 1, "loop": true, "speed": 1,
//          "speedParameter": "MoveSpeed", "tag": "Move",
//          "rootMotion": {"velocity": {"x": [{"scale": 1.5, "by": ["Strafe"]}],
//                                      "z": [{"scale": 1.5, "by": ["Forward"]},
//                                            {"scale": 2.5, "by": ["Forward", "IsRun"]}]},
//                         "turn": [{"scale": 90, "by": ["Turn"]}]},
//          "events": [{"time": 0.5, "function": "PlayFootstepSound"}],
//          "transitions": [
//            {"to": "Jump", "conditions": [{"param": "IsJumping", "mode": "true"}], "duration": 0.1},
//            {"to": "Idle", "exitTime": 0.9, "duration": 0.2, "offset": 0}]}],
//       "anyState": [
//         {"to": "Death", "conditions": [{"param": "Died", "mode": "trigger"}], "duration": 0.1}]},
//      {"name": "UpperBody", "weight": 1, "blending": "override", "mask": ["Spine1"], "ikPass": false,
//       "states": [...]}]}
//
// parameters   float, int, bool or trigger, with an optional "default". A trigger stays set until
//              a transition whose condition uses it is taken (or ResetTrigger).
// layers       each runs its own state machine. "weight" 0..1 (the first layer is always 1),
//              "blending" and "mask" are for the renderer. "ikPass" (default: true on the first
//              layer only) makes the animator call OnAnimatorIK(layerIndex) on the object's
//              components every frame. "defaultState" defaults to the first state.
// states       "clip" names a clip of data/anim/clips/*.json (engine/anim/clip.h), which supplies
//              length, loop, speed, events and curves; "length" (seconds), "loop" and "speed" on
//              the state override them, and the state's "events" are added to the clip's. Without
//              "clip" the state is its own clip (1 s unless "length" says otherwise).
//              "speedParameter" names a float parameter that multiplies the speed.
//              "motions": [{"clip": "Walk", "at": [0, 1.5]}, ...] lists pose clips (clips with
//              "bones" channels) that a CharacterFigure blends by the state's root-motion velocity
//              (x right, z forward, metres per second): each is the whole pose at its own "at".
//              A state's "clip" with bone channels is its pose (engine/anim/character_figure.h).
// rootMotion   the velocity of the object in its own axes (x right, y up, z forward; metres per
//              second) and its turn rate about the vertical (degrees per second, positive turns
//              right) while the state plays: each axis is a sum of terms, each term "scale" times
//              the product of the "by" parameters' values (bools and triggers count 0 or 1; a term
//              without "by" is a constant). Given for speed 1: it scales with the state's speed and
//              the animator's speed. Only the first layer moves the object; during a cross-fade
//              the two states' velocities blend by the fade's progress.
// events       "time" is normalised (0..1 of the clip); "function" is called by name on every
//              component of the animator's object that has such an operation, with the optional
//              "arg". An event fires once per pass of the clip, in the frame whose time step
//              reaches it (several times in one frame when the step spans several loops). A state
//              fading out keeps raising its events until the fade ends. Events of a layer whose
//              weight is 0 do not fire.
// transitions  checked after the state has advanced in the frame: the layer's "anyState" list
//              first, then the current state's, in order; the first whose conditions all hold is
//              taken. Conditions: "mode" greater / less (float, int; "value"), equals / notEquals
//              (int; "value"), true / false (bool), trigger (trigger). "exitTime" (normalised) adds
//              a condition: on a looping state with an exit time below 1 the transition can fire
//              only in the frame in which the state passes that point of a loop; otherwise it can
//              fire in any frame once the state's normalised time has reached it. A transition
//              needs conditions or an exit time. "duration" is the cross-fade in seconds (0: the
//              switch is immediate and the new state starts advancing in the next frame);
//              "offset" is the normalised time at which the destination starts. While a
//              cross-fade runs no other transition of that layer is taken. Any-state transitions
//              never lead back into the current state unless "canTransitionToSelf" is true.
//
// Bad input: every unknown key, parameter, state or clip name and every malformed value is one
// error line "anim/NAME.json: layers[0] \"Base\": states[1] \"Run\": transitions[0] to \"Idle\":
// conditions[0]: ..." and the faulty piece (the parameter, the transition, the term, the event) is
// dropped; the rest of the controller works. A missing or unreadable file leaves the animator
// without states. A Set or Get call with an unknown parameter name, or of the wrong type, logs one
// line per name and call kind and does nothing (Get returns 0 / false).
//
// ---- Frame order ---------------------------------------------------------------------------------
// In the animation phase (after Update, routines and scheduled calls; before LateUpdate), per
// enabled animator on an active object: every layer advances by frame time x animator speed x
// state speed and the clips' curves are written; then each layer raises its events (which see the
// values of this frame) and takes a transition; then root motion (first layer) is applied; then
// the IK pass calls OnAnimatorIK(layer) on the object's components.
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/animator_controller.h"
#include "engine/core/reported_keys.h"
#include "engine/core/runtime.h"

namespace engine {

enum class AvatarIKGoal { LeftFoot = 0, RightFoot = 1, LeftHand = 2, RightHand = 3 };

/// A snapshot of a layer's state, for game code and the renderer.
struct AnimatorStateInfo {
  std::string name;  // empty when the layer has no state
  std::string tag;
  float normalizedTime = 0;  // integer part: completed loops; may exceed 1 on non-looping states too
  float length = 0;          // seconds
  float speed = 1;           // effective state speed (state speed x speed parameter)
  bool loop = false;
  bool IsName(std::string_view n) const { return !name.empty() && name == n; }
  bool IsTag(std::string_view t) const { return !tag.empty() && tag == t; }
};

class Animator : public Component {
  KORVATH_COMPONENT(Animator)
 public:
  // Scene data.
  std::string controller;           // data/anim/<controller>.json; empty: no states until SetController
  bool applyRootMotion = true;      // root motion moves the object's transform
  float speed = 1;                  // playback speed factor of the whole animator
  /// Operation called every frame (on every component of the object that has it) instead of the
  /// animator moving the transform itself; it reads deltaPosition() / deltaRotation(). Called
  /// whenever some component has it, whatever applyRootMotion says.
  std::string moveOperation = "OnAnimatorMove";
  bool logStateChanges = false;     // info line on every state change

  void Awake() override;

  /// Replaces the controller (data/anim/<name>.json) and restarts every layer in its default state.
  void SetController(const std::string& name);
  /// The parsed controller, or nullptr before Awake / without a controller.
  const ControllerDef* controllerDef() const { return def_.get(); }

  // Parameters. Unknown names and wrong types: one error line per name, nothing happens.
  void SetFloat(const std::string& name, float value);
  float GetFloat(const std::string& name) const;
  void SetInteger(const std::string& name, int value);
  int GetInteger(const std::string& name) const;
  void SetBool(const std::string& name, bool value);
  /// Also reads triggers (true while set).
  bool GetBool(const std::string& name) const;
  void SetTrigger(const std::string& name);
  void ResetTrigger(const std::string& name);
  bool HasParameter(const std::string& name) const;

  // Layers and states.
  int layerCount() const;
  /// -1 when there is no such layer.
  int GetLayerIndex(const std::string& name) const;
  std::string GetLayerName(int layer) const;
  float GetLayerWeight(int layer) const;
  /// 0..1; the first layer's weight stays 1.
  void SetLayerWeight(int layer, float weight);
  /// The layer's current state (the source while a cross-fade runs).
  AnimatorStateInfo GetCurrentStateInfo(int layer = 0) const;
  /// The destination of the running cross-fade (empty name when none).
  AnimatorStateInfo GetNextStateInfo(int layer = 0) const;
  bool IsInTransition(int layer = 0) const;
  /// Progress 0..1 of the running cross-fade, 0 when none.
  float TransitionProgress(int layer = 0) const;
  /// Jumps to a state now (cancelling a cross-fade), at a normalised time.
  void Play(const std::string& state, int layer = 0, float normalizedTime = 0);
  /// Cross-fades to a state over `seconds`.
  void CrossFade(const std::string& state, float seconds, int layer = 0);

  // Root motion of the last animation step (world space).
  Vec3 deltaPosition() const { return deltaPosition_; }
  Quat deltaRotation() const { return deltaRotation_; }
  /// deltaPosition / frame time, metres per second.
  Vec3 velocity() const { return velocity_; }
  /// Turn rate about the world up axis, degrees per second, as (0, yaw rate, 0).
  Vec3 angularVelocity() const { return angularVelocity_; }

  // Inverse kinematics: goals set in OnAnimatorIK, kept until changed, read by the renderer.
  void SetIKPosition(AvatarIKGoal goal, Vec3 position);
  void SetIKRotation(AvatarIKGoal goal, Quat rotation);
  /// Weights are clamped to 0..1.
  void SetIKPositionWeight(AvatarIKGoal goal, float weight);
  void SetIKRotationWeight(AvatarIKGoal goal, float weight);
  Vec3 GetIKPosition(AvatarIKGoal goal) const { return ik_[Index(goal)].position; }
  Quat GetIKRotation(AvatarIKGoal goal) const { return ik_[Index(goal)].rotation; }
  float GetIKPositionWeight(AvatarIKGoal goal) const { return ikPositionWeight_[Index(goal)]; }
  float GetIKRotationWeight(AvatarIKGoal goal) const { return ik_[Index(goal)].rotationWeight; }
  void SetLookAtPosition(Vec3 position) { lookAtPosition_ = position; }
  /// Weights clamped to 0..1: overall, body, head, eyes, and the clamp of the turn.
  void SetLookAtWeight(float weight, float bodyWeight = 0, float headWeight = 1, float eyesWeight = 0,
                       float clampWeight = 0.5f);
  Vec3 lookAtPosition() const { return lookAtPosition_; }
  float lookAtWeight() const { return lookAt_[0]; }
  float lookAtBodyWeight() const { return lookAt_[1]; }
  float lookAtHeadWeight() const { return lookAt_[2]; }
  float lookAtEyesWeight() const { return lookAt_[3]; }
  float lookAtClampWeight() const { return lookAt_[4]; }

  /// One animation step of `frameTime` seconds; the animation system calls it once per frame.
  void Step(float frameTime);
  /// Ask for the memory a Step reads: of the animator itself, then (once that has come) of its
  /// parameter and layer lists. Hints for the animation system's walk.
  void PrefetchForStep() const {
    for (std::size_t at = 0; at < sizeof *this; at += 64) __builtin_prefetch(reinterpret_cast<const char*>(this) + at);
  }
  void PrefetchListsForStep() const {
    __builtin_prefetch(values_.data());
    __builtin_prefetch(layers_.data());
  }

 private:
  struct LayerState {
    int state = -1;
    double time = 0;  // seconds of the state's clip, unwrapped (grows past the length)
    bool fresh = true;  // first step of the state: an event at its start time fires
    int next = -1;
    double nextTime = 0;
    bool nextFresh = true;
    float duration = 0;
    float elapsed = 0;
    float weight = 1;
  };
  struct IKGoal {  // its position weight is in ikPositionWeight_
    Vec3 position;
    Quat rotation;
    float rotationWeight = 0;
  };
  static int Index(AvatarIKGoal g) { return static_cast<int>(g) & 3; }

  void ResetStates();
  /// Index of a parameter of that type, or -1 (logged once per name and call).
  int Param(const std::string& name, const char* call, AnimatorParameterType type, bool triggerToo = false) const;
  std::string Who() const;
  float StateSpeed(const StateDef& s) const;
  Vec3 Velocity(const StateDef& s) const;
  float Turn(const StateDef& s) const;
  float Term(const std::vector<MotionTerm>& terms) const;
  bool ConditionsHold(const TransitionDef& t) const;
  bool FireEvents(int layer, const StateDef& s, double from, double to, bool fresh);
  void TryTransitions(int layer, double from, double to, bool fresh);
  void StartTransition(int layer, const TransitionDef& t);
  void ApplyCurves();
  AnimatorStateInfo Info(int layer, int state, double time) const;
  void NoteChange(int layer, int from, int to, const char* how);
  /// Calls OnAnimatorIK(layer) on the object's enabled components, in their order.
  void RunIKPass(int layer);

  // What a figure posing from this animator reads every frame (the controller, the layers, the
  // velocity, the IK weights) comes first, in as few cache lines as it takes.
  std::shared_ptr<const ControllerDef> def_;
  std::vector<float> values_;
  std::vector<LayerState> layers_;
  uint64_t generation_ = 0;  // grows whenever states are replaced from outside the step
  Vec3 velocity_;
  std::array<float, 4> ikPositionWeight_{};
  Vec3 deltaPosition_;
  Quat deltaRotation_;
  Vec3 angularVelocity_;
  std::array<IKGoal, 4> ik_{};
  Vec3 lookAtPosition_;
  std::array<float, 5> lookAt_{0, 0, 1, 0, 0.5f};
  mutable ReportedKeys reported_;  // faults of this controller already logged
  anim_detail::CurveWriter curves_;
  anim_detail::OpReceivers moveReceivers_;  // who handles moveOperation, for the step's root motion
  // The components of the object that may handle the IK pass: indices in components(), taken
  // while the object's component list has the version `ikVersion_`. A component is dropped once
  // its OnAnimatorIK is found not overridden, so that the pass visits only those that handle it.
  std::vector<std::size_t> ikReceivers_;
  const SceneObject* ikObject_ = nullptr;
  uint64_t ikVersion_ = 0;
};

}  // namespace engine
