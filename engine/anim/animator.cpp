/*
 * Runs the layered state machines of a controller for one object, holding the parameter values and
 * each layer's current state, pending state and times. Parameter setters only store values; Step
 * reads them, advances the layers, writes the curves, raises events, takes transitions, then moves
 * the object and runs the IK handlers. Until Awake or SetController has set def_ there are no
 * layers to step. Play, CrossFade and ResetStates raise generation_, which Step compares after
 * calling out to handlers, so that it stops when one of them has changed the states under it.
 */
#include "engine/anim/animator.h"

#include <cmath>

#include "engine/anim/animation_system.h"
#include "engine/platform/log.h"
#include "engine/core/runtime_internal.h"

namespace engine {

KORVATH_REGISTER(Animator) {
  t.Field("controller", &Animator::controller)
      .Field("applyRootMotion", &Animator::applyRootMotion)
      .Field("speed", &Animator::speed)
      .Field("moveOperation", &Animator::moveOperation)
      .Field("logStateChanges", &Animator::logStateChanges)
      .Op("SetTrigger", &Animator::SetTrigger)
      .Op("ResetTrigger", &Animator::ResetTrigger);
}

namespace {
// Slack for comparing accumulated times. It is applied both to seconds and to normalized times, so
// it has to stay far below one frame in either unit.
constexpr double kEps = 1e-6;
}

void Animator::Awake() {
  AnimationSystem::Get().Add(this);
  if (controller.empty()) {
    def_ = std::make_shared<ControllerDef>();  // code may still call SetController
  } else {
    def_ = AnimationSystem::Get().Controller(controller);
  }
  ResetStates();
}

void Animator::SetController(const std::string& name) {
  controller = name;
  def_ = AnimationSystem::Get().Controller(name);
  reported_ = {};  // another controller: its faults are new
  ResetStates();
}

// Rebuilds the run-time state from def_: values_ runs parallel to def_->parameters and layers_ to
// def_->layers, and the other methods index both pairs with the same number. Raising generation_
// first makes a Step that is under way return instead of using the old layers.
void Animator::ResetStates() {
  ++generation_;
  values_.clear();
  layers_.clear();
  if (!def_) return;
  for (const auto& p : def_->parameters) values_.push_back(p.defaultValue);
  for (const auto& l : def_->layers) {
    LayerState ls;
    // -1 marks a layer without states; Step, ApplyCurves and Info test for it before they index
    // the state list.
    ls.state = l.states.empty() ? -1 : l.defaultState;
    ls.weight = l.weight;
    layers_.push_back(ls);
  }
}

std::string Animator::Who() const {
  std::string who = DebugName();
  if (def_ && !def_->file.empty()) who += " (" + def_->file + ")";
  return who;
}

// ---- parameters ---------------------------------------------------------------------------------

int Animator::Param(const std::string& name, const char* call, AnimatorParameterType type, bool triggerToo) const {
  // Turns a name into an index into values_, or -1 when the name is unknown or the type differs.
  // Setters and getters share it, so each of them only has to test the sign; a getter then returns
  // 0 or false.
  int idx = def_ ? def_->FindParameter(name) : -1;
  std::string problem;
  if (idx < 0) {
    problem = controller.empty() ? "the animator has no controller (its \"controller\" field is empty)"
                                 : "there is no parameter named \"" + name + "\"";
  } else {
    AnimatorParameterType actual = def_->parameters[idx].type;
    // triggerToo lets a trigger be read as a bool without allowing it to be set as one.
    if (actual != type && !(triggerToo && actual == AnimatorParameterType::Trigger)) {
      problem = "\"" + name + "\" is a " + ParameterTypeName(actual) + " parameter, not a " + ParameterTypeName(type);
      idx = -1;
    }
  }
  if (idx < 0) {
    // The key joins the call and the parameter name, so a mistake repeated each frame is logged
    // once, while the same name misused through another call still gets its own message.
    std::string key = std::string(call) + "|" + name;
    if (reported_.First(key)) log::Error(Who() + ": " + call + ": " + problem + "; the call is ignored.");
  }
  return idx;
}

void Animator::SetFloat(const std::string& name, float value) {
  int i = Param(name, "SetFloat", AnimatorParameterType::Float);
  if (i >= 0) values_[i] = value;
}

float Animator::GetFloat(const std::string& name) const {
  int i = Param(name, "GetFloat", AnimatorParameterType::Float);
  return i >= 0 ? values_[i] : 0.0f;
}

void Animator::SetInteger(const std::string& name, int value) {
  int i = Param(name, "SetInteger", AnimatorParameterType::Int);
  // All parameter types share one float array. Integers are exact there up to 16777216 in
  // magnitude; beyond that neighbouring values can merge.
  if (i >= 0) values_[i] = static_cast<float>(value);
}

int Animator::GetInteger(const std::string& name) const {
  int i = Param(name, "GetInteger", AnimatorParameterType::Int);
  return i >= 0 ? static_cast<int>(values_[i]) : 0;
}

void Animator::SetBool(const std::string& name, bool value) {
  int i = Param(name, "SetBool", AnimatorParameterType::Bool);
  if (i >= 0) values_[i] = value ? 1.0f : 0.0f;
}

bool Animator::GetBool(const std::string& name) const {
  int i = Param(name, "GetBool", AnimatorParameterType::Bool, true);
  return i >= 0 && values_[i] != 0;
}

void Animator::SetTrigger(const std::string& name) {
  int i = Param(name, "SetTrigger", AnimatorParameterType::Trigger);
  if (i >= 0) values_[i] = 1;
}

void Animator::ResetTrigger(const std::string& name) {
  int i = Param(name, "ResetTrigger", AnimatorParameterType::Trigger);
  if (i >= 0) values_[i] = 0;
}

// Asks about a parameter without the error that Param logs for an unknown name.
bool Animator::HasParameter(const std::string& name) const { return def_ && def_->FindParameter(name) >= 0; }

// ---- layers and states --------------------------------------------------------------------------

int Animator::layerCount() const { return static_cast<int>(layers_.size()); }

int Animator::GetLayerIndex(const std::string& name) const {
  if (!def_) return -1;
  for (std::size_t i = 0; i < def_->layers.size(); ++i) {
    if (def_->layers[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

// A layer index that passes this range test also implies that def_ is set, because ResetStates
// leaves layers_ empty without a controller.
std::string Animator::GetLayerName(int layer) const {
  if (layer < 0 || layer >= layerCount()) return {};
  return def_->layers[layer].name;
}

float Animator::GetLayerWeight(int layer) const {
  if (layer < 0 || layer >= layerCount()) return 0;
  return layers_[layer].weight;
}

void Animator::SetLayerWeight(int layer, float weight) {
  if (layer < 0 || layer >= layerCount()) {
    log::Error(Who() + ": SetLayerWeight: there is no layer " + std::to_string(layer) + "; the call is ignored.");
    return;
  }
  // The first layer keeps the weight its controller gave it; the call is dropped without a
  // message.
  if (layer == 0) return;
  layers_[layer].weight = Clamp01(weight);
}

AnimatorStateInfo Animator::Info(int layer, int state, double time) const {
  AnimatorStateInfo info;
  // A negative state is normal here: GetNextStateInfo passes -1 when no transition runs and gets
  // the default info back.
  if (layer < 0 || layer >= layerCount() || state < 0) return info;
  const StateDef& s = def_->layers[layer].states[state];
  info.name = s.name;
  info.tag = s.tag;
  info.length = s.length;
  info.loop = s.loop;
  info.speed = StateSpeed(s);
  // Not wrapped for loops: 5 seconds into a 2 second state gives 2.5, so the whole part counts the
  // finished laps.
  info.normalizedTime = static_cast<float>(time / s.length);
  return info;
}

AnimatorStateInfo Animator::GetCurrentStateInfo(int layer) const {
  if (layer < 0 || layer >= layerCount()) return {};
  return Info(layer, layers_[layer].state, layers_[layer].time);
}

AnimatorStateInfo Animator::GetNextStateInfo(int layer) const {
  if (layer < 0 || layer >= layerCount()) return {};
  return Info(layer, layers_[layer].next, layers_[layer].nextTime);
}

bool Animator::IsInTransition(int layer) const {
  return layer >= 0 && layer < layerCount() && layers_[layer].next >= 0;
}

float Animator::TransitionProgress(int layer) const {
  if (!IsInTransition(layer)) return 0;
  const LayerState& ls = layers_[layer];
  // A transition without a duration counts as complete, which also avoids dividing by zero.
  return ls.duration > 0 ? Clamp01(ls.elapsed / ls.duration) : 1.0f;
}

// Jumps at once, dropping any running cross-fade. Conditions are not consulted and set triggers
// stay set.
void Animator::Play(const std::string& state, int layer, float normalizedTime) {
  if (layer < 0 || layer >= layerCount()) {
    log::Error(Who() + ": Play(\"" + state + "\"): there is no layer " + std::to_string(layer) + ".");
    return;
  }
  int s = def_->layers[layer].FindState(state);
  if (s < 0) {
    log::Error(Who() + ": Play: layer \"" + def_->layers[layer].name + "\" has no state named \"" + state +
               "\"; the call is ignored.");
    return;
  }
  LayerState& ls = layers_[layer];
  int from = ls.state;
  ls.state = s;
  // The start is given as a fraction of the state's length: 0.25 of a 2 second state starts at 0.5
  // seconds.
  ls.time = normalizedTime * def_->layers[layer].states[s].length;
  ls.fresh = true;
  ls.next = -1;
  // When an event handler calls Play from inside Step, this makes that Step return, so the new
  // state first advances in the next one.
  ++generation_;
  NoteChange(layer, from, s, "Play");
}

void Animator::CrossFade(const std::string& state, float seconds, int layer) {
  if (layer < 0 || layer >= layerCount()) {
    log::Error(Who() + ": CrossFade(\"" + state + "\"): there is no layer " + std::to_string(layer) + ".");
    return;
  }
  int s = def_->layers[layer].FindState(state);
  if (s < 0) {
    log::Error(Who() + ": CrossFade: layer \"" + def_->layers[layer].name + "\" has no state named \"" + state +
               "\"; the call is ignored.");
    return;
  }
  // Builds a transition on the fly so that a cross-fade from code follows the same path as one
  // from the controller. With no conditions added, it clears no triggers.
  TransitionDef t;
  t.to = s;
  t.duration = seconds > 0 ? seconds : 0;
  ++generation_;
  StartTransition(layer, t);
}

// ---- IK -----------------------------------------------------------------------------------------

void Animator::SetIKPosition(AvatarIKGoal goal, Vec3 position) { ik_[Index(goal)].position = position; }
void Animator::SetIKRotation(AvatarIKGoal goal, Quat rotation) { ik_[Index(goal)].rotation = rotation.Normalized(); }
void Animator::SetIKPositionWeight(AvatarIKGoal goal, float weight) { ikPositionWeight_[Index(goal)] = Clamp01(weight); }
void Animator::SetIKRotationWeight(AvatarIKGoal goal, float weight) { ik_[Index(goal)].rotationWeight = Clamp01(weight); }

void Animator::SetLookAtWeight(float weight, float bodyWeight, float headWeight, float eyesWeight, float clampWeight) {
  lookAt_ = {Clamp01(weight), Clamp01(bodyWeight), Clamp01(headWeight), Clamp01(eyesWeight), Clamp01(clampWeight)};
}

// ---- the step -----------------------------------------------------------------------------------

float Animator::StateSpeed(const StateDef& s) const {
  float v = s.speed;
  // The parameter scales the state's own speed: speed 1.5 with a parameter value of 2 plays at 3.
  // A negative product plays the state backwards.
  if (s.speedParameter >= 0 && s.speedParameter < static_cast<int>(values_.size())) v *= values_[s.speedParameter];
  return v;
}

// Sums products: each term is its scale times all of its parameters. A scale of 2 with parameters
// 0.5 and 3 adds 3, and a term without parameters adds just its scale.
float Animator::Term(const std::vector<MotionTerm>& terms) const {
  float sum = 0;
  for (const auto& t : terms) {
    float v = t.scale;
    for (int p : t.parameters) v *= values_[p];
    sum += v;
  }
  return sum;
}

// The result is in the object's own axes, per second of animator time; Step multiplies by its time
// step and rotates it into the world.
Vec3 Animator::Velocity(const StateDef& s) const {
  return Vec3(Term(s.rootMotion.velocity[0]), Term(s.rootMotion.velocity[1]), Term(s.rootMotion.velocity[2])) *
         StateSpeed(s);
}

float Animator::Turn(const StateDef& s) const { return Term(s.rootMotion.turn) * StateSpeed(s); }

// All conditions must hold, so a transition without any passes here and depends on its exit time
// alone.
bool Animator::ConditionsHold(const TransitionDef& t) const {
  for (const auto& c : t.conditions) {
    float v = values_[c.parameter];
    bool ok = false;
    switch (c.mode) {
      case ConditionMode::Greater: ok = v > c.threshold; break;
      case ConditionMode::Less: ok = v < c.threshold; break;
      case ConditionMode::Equals: ok = v == c.threshold; break;
      case ConditionMode::NotEquals: ok = v != c.threshold; break;
      case ConditionMode::True:
      // A trigger is only tested here. It is cleared in StartTransition, so a transition that
      // fails on another condition leaves it set for later.
      case ConditionMode::Trigger: ok = v != 0; break;
      case ConditionMode::False: ok = v == 0; break;
    }
    if (!ok) return false;
  }
  return true;
}

// Sends the events that lie between two state times. Returns false when a handler destroyed the
// animator or changed its states; the caller must then return without touching its layer
// references again.
bool Animator::FireEvents(int layer, const StateDef& s, double from, double to, bool fresh) {
  // A layer with no weight raises no events, though its time still advances in Step.
  if (s.events.empty() || layers_[layer].weight <= 0) return true;
  if (fresh) from -= 2 * kEps;  // an event exactly at the start time fires on the first step
  Ref<Animator> self(this);
  const uint64_t gen = generation_;
  for (const auto& e : s.events) {
    double at = static_cast<double>(e.time) * s.length;
    // The number of sends is the difference between two pass counts: a count of 4 at the old time
    // and 6 at the new one sends the event twice, so a long frame over a short loop skips none.
    long long a = anim_detail::EventPassesUpTo(from, at, s.length, s.loop);
    long long b = anim_detail::EventPassesUpTo(to, at, s.length, s.loop);
    long long n = b > a ? b - a : a - b;  // playing backwards passes events too
    for (long long k = 0; k < n; ++k) {
      if (!anim_detail::SendToObject(object(), e.function, e.arg)) {
        std::string key = "event|" + s.name + "|" + e.function;
        if (reported_.First(key)) {
          log::Error(Who() + ": state \"" + s.name + "\": animation event \"" + e.function + "\" at " +
                     std::to_string(e.time).substr(0, 4) + ": no component of " + object().Path() +
                     " has an operation of that name.");
        }
        // No component took the event, so its further passes in this step would fail as well; the
        // state's other events are still tried.
        break;
      }
      // An event may destroy the object, change the controller or jump to another state.
      if (!self || generation_ != gen) return false;
    }
  }
  return true;
}

// Begins a move to t.to from whatever the layer is doing. During a running cross-fade the pending
// state is replaced and the fade restarts from the current state.
void Animator::StartTransition(int layer, const TransitionDef& t) {
  LayerState& ls = layers_[layer];
  const LayerDef& ld = def_->layers[layer];
  for (const auto& c : t.conditions) {
    // Only triggers named by the transition taken are used up; others remain set until their own
    // transition runs or ResetTrigger is called.
    if (c.mode == ConditionMode::Trigger) values_[c.parameter] = 0;
  }
  double start = static_cast<double>(t.offset) * ld.states[t.to].length;
  int from = ls.state;
  // Without a duration, or without a state to fade from, the layer switches immediately. Otherwise
  // the current state stays in place and keeps advancing until Step completes the fade.
  if (t.duration <= 0 || ls.state < 0) {
    ls.state = t.to;
    ls.time = start;
    ls.fresh = true;
    ls.next = -1;
    NoteChange(layer, from, t.to, "switch");
  } else {
    ls.next = t.to;
    ls.nextTime = start;
    ls.nextFresh = true;
    ls.duration = t.duration;
    ls.elapsed = 0;
    NoteChange(layer, from, t.to, "cross-fade");
  }
}

// Takes at most one transition per call. Any-state transitions come before the state's own, and
// within each list the first match wins, so the order in the controller is the priority.
void Animator::TryTransitions(int layer, double from, double to, bool fresh) {
  LayerState& ls = layers_[layer];
  const LayerDef& ld = def_->layers[layer];
  const StateDef& s = ld.states[ls.state];
  auto exitReached = [&](const TransitionDef& t) {
    if (!t.hasExitTime) return true;
    double n0 = from / s.length - (fresh ? 2 * kEps : 0);
    double n1 = to / s.length;
    // In a loop an exit time below 1 is a point on every lap and counts only in the step that
    // crosses it: with 0.9, a step from 1.85 to 1.95 qualifies and one from 1.95 to 2.05 does not.
    // Conditions must hold in that same step.
    if (s.loop && t.exitTime < 1) {
      return anim_detail::EventPassesUpTo(n1, t.exitTime, 1, true) != anim_detail::EventPassesUpTo(n0, t.exitTime, 1, true);
    }
    // Otherwise the exit time is a threshold that stays reached, so conditions may come true
    // later. An exit time of 2.5 on a 2 second loop is reached after 5 seconds.
    return n1 + kEps >= t.exitTime;
  };
  for (const auto& t : ld.anyState) {
    // Without this test an any-state transition whose conditions keep holding would restart its
    // own target over and over.
    if (t.to == ls.state && !t.canTransitionToSelf) continue;
    if (exitReached(t) && ConditionsHold(t)) {
      StartTransition(layer, t);
      return;
    }
  }
  for (const auto& t : s.transitions) {
    if (exitReached(t) && ConditionsHold(t)) {
      StartTransition(layer, t);
      return;
    }
  }
}

void Animator::NoteChange(int layer, int from, int to, const char* how) {
  if (!logStateChanges || !def_) return;
  const LayerDef& ld = def_->layers[layer];
  std::string a = from >= 0 ? ld.states[from].name : "(none)";
  log::Info("Animator: " + object().Path() + ": layer \"" + ld.name + "\": " + a + " -> " + ld.states[to].name +
            " (" + how + ")");
}

void Animator::Step(float frameTime) {
  // Cleared before any early return, so a step that is cut short does not leave the previous
  // frame's motion to be read.
  deltaPosition_ = Vec3();
  deltaRotation_ = Quat::Identity();
  velocity_ = Vec3();
  angularVelocity_ = Vec3();
  if (!def_ || layers_.empty()) return;
  std::shared_ptr<const ControllerDef> def = def_;  // an event may replace the controller
  Ref<Animator> self(this);
  const uint64_t gen = generation_;
  const float dt = frameTime * speed;
  Vec3 velocity;
  float turn = 0;

  // Every layer advances first and the curves are written, so that events see the pose of their
  // frame; then each layer raises its events and takes its transition.
  struct Advance {
    // The times before this step. Events and exit times need both ends of the interval, and the
    // first loop overwrites the start in the layer.
    double t0 = 0, n0 = 0;
    bool fresh = false, nextFresh = false;
  };
  // Controllers have a few layers: their advances stay on the stack.
  constexpr std::size_t kInlineLayers = 8;
  Advance inlineAdv[kInlineLayers];
  std::vector<Advance> moreAdv;
  if (layers_.size() > kInlineLayers) moreAdv.resize(layers_.size());
  Advance* adv = layers_.size() > kInlineLayers ? moreAdv.data() : inlineAdv;
  for (int i = 0; i < layerCount(); ++i) {
    LayerState& ls = layers_[i];
    if (ls.state < 0) continue;
    const LayerDef& ld = def->layers[i];
    const StateDef& s = ld.states[ls.state];
    adv[i].t0 = ls.time;
    adv[i].fresh = ls.fresh;
    // State time grows without wrapping, so that passes over several laps can be counted;
    // ApplyCurves wraps it for sampling. It is a double so that small steps still register after a
    // long run.
    ls.time += static_cast<double>(dt) * StateSpeed(s);
    // Cleared here, before events run, with the old value kept in adv. A handler that calls Play
    // sets it again, and that mark must survive until the next step.
    ls.fresh = false;
    if (ls.next >= 0) {
      const StateDef& n = ld.states[ls.next];
      adv[i].n0 = ls.nextTime;
      adv[i].nextFresh = ls.nextFresh;
      ls.nextTime += static_cast<double>(dt) * StateSpeed(n);
      ls.nextFresh = false;
      // The absolute value lets a fade finish when speed is negative. Fade time follows the
      // animator's speed but not the speeds of the two states.
      ls.elapsed += std::fabs(dt);
      float w = ls.duration > 0 ? Clamp01(ls.elapsed / ls.duration) : 1.0f;
      if (i == 0) {
        // Root motion blends by the same weight as the curves: at w = 0.25, speeds of 2 and 4 give
        // 2.5.
        velocity = LerpUnclamped(Velocity(s), Velocity(n), w);
        turn = LerpUnclamped(Turn(s), Turn(n), w);
      }
    } else if (i == 0) {
      velocity = Velocity(s);
      turn = Turn(s);
    }
  }
  ApplyCurves();

  for (int i = 0; i < layerCount(); ++i) {
    LayerState& ls = layers_[i];
    if (ls.state < 0) continue;
    const LayerDef& ld = def->layers[i];
    if (!FireEvents(i, ld.states[ls.state], adv[i].t0, ls.time, adv[i].fresh)) return;
    if (ls.next >= 0) {
      if (!FireEvents(i, ld.states[ls.next], adv[i].n0, ls.nextTime, adv[i].nextFresh)) return;
      // The fade is over: the target becomes the current state and keeps the time it built up
      // while fading. Its own transitions are first tried in the next step, as this branch
      // excludes TryTransitions.
      if (ls.elapsed + kEps >= ls.duration) {
        ls.state = ls.next;
        ls.time = ls.nextTime;
        ls.fresh = false;
        ls.next = -1;
      }
    } else {
      TryTransitions(i, adv[i].t0, ls.time, adv[i].fresh);
    }
  }

  // Root motion, from the first layer.
  Transform& tr = transform();
  deltaPosition_ = tr.rotation() * (velocity * dt);
  float yaw = turn * dt;
  deltaRotation_ = Quat::AngleAxis(yaw, Vec3::Up());
  if (frameTime > 0) {
    // Divided by the real frame time rather than dt, so the reported velocity includes the
    // playback speed: a root speed of 1.5 at speed 2 reads 3. A zero frame leaves both velocities
    // at zero.
    velocity_ = deltaPosition_ / frameTime;
    angularVelocity_ = Vec3(0, yaw / frameTime, 0);
  }
  // A component that takes this operation replaces the built-in movement below. It is called even
  // when the motion is zero, after the deltas and velocities have been set.
  bool handled = !moveOperation.empty() && anim_detail::SendToObject(object(), moveOperation, {}, &moveReceivers_);
  if (!self || generation_ != gen) return;
  if (!handled && applyRootMotion && (deltaPosition_.SqrLength() > 0 || yaw != 0)) {
    tr.SetPosition(tr.position() + deltaPosition_);
    if (yaw != 0) tr.SetRotation(deltaRotation_ * tr.rotation());
  }

  // The IK pass.
  for (int i = 0; i < layerCount(); ++i) {
    if (!def->layers[i].ikPass) continue;
    RunIKPass(i);
    if (!self || generation_ != gen) return;
  }
}

// Calls OnAnimatorIK on the object's components that have a handler. Their positions are cached,
// so most steps need not search the component list.
void Animator::RunIKPass(int layer) {
  const auto& components = object().components();
  // The cache holds indices, which mean something only for one object and one version of its
  // component list; a change of either rebuilds it.
  if (ikObject_ != &object() || ikVersion_ != object().componentsVersion()) {
    ikObject_ = &object();
    ikVersion_ = object().componentsVersion();
    ikReceivers_.clear();
    for (std::size_t i = 0; i < components.size(); ++i) {
      if (!components[i]->HookMissing(Component::kAnimatorIKHook)) ikReceivers_.push_back(i);
    }
  }
  if (ikReceivers_.empty()) return;
  // Handles first: a handler may add or remove components.
  constexpr std::size_t kInline = 4;
  Ref<Component> first[kInline];
  std::vector<Ref<Component>> more;
  const std::size_t count = ikReceivers_.size();
  for (std::size_t k = 0; k < count; ++k) {
    Component* c = components[ikReceivers_[k]].get();
    if (k < kInline) first[k] = Ref<Component>(c);
    else more.emplace_back(c);
  }
  const uint64_t version = ikVersion_;
  for (std::size_t k = 0; k < count; ++k) {
    Component* c = (k < kInline ? first[k] : more[k - kInline]).get();
    // An earlier handler in this pass may have destroyed or disabled this component.
    if (!c || !c->isActiveAndEnabled()) continue;
    RuntimeInternal::Guard(c, [c, layer] { c->OnAnimatorIK(layer); });
  }
  // Those found without a handler this time are left out from now on.
  if (Ref<Animator>(this) && ikObject_ == &object() && ikVersion_ == version && version == object().componentsVersion()) {
    std::erase_if(ikReceivers_, [&](std::size_t i) { return components[i]->HookMissing(Component::kAnimatorIKHook); });
  }
}

// Collects the weighted curves of every layer in curves_, then applies them once, so states and
// layers blend instead of overwriting each other.
void Animator::ApplyCurves() {
  bool any = false;
  for (int i = 0; i < layerCount(); ++i) {
    const LayerState& ls = layers_[i];
    if (ls.state < 0 || ls.weight <= 0) continue;
    const LayerDef& ld = def_->layers[i];
    auto add = [&](const StateDef& s, double time, float w) {
      if (s.curves.empty() || w <= 0) return;
      // Loops wrap and other states hold their ends. In a 2 second loop, time 5 samples at 1; time
      // -0.5 leaves a remainder of -0.5, which the next line lifts to 1.5.
      double local = s.loop ? std::fmod(time, static_cast<double>(s.length)) : std::clamp(time, 0.0, static_cast<double>(s.length));
      if (local < 0) local += s.length;
      // Fade weight and layer weight multiply: a fade at 0.25 on a layer of weight 0.5 gives the
      // new state 0.125 and the old one 0.375.
      for (const auto& c : s.curves) curves_.Add(c, static_cast<float>(local), w * ls.weight);
      any = true;
    };
    float w = ls.next >= 0 && ls.duration > 0 ? Clamp01(ls.elapsed / ls.duration) : 0.0f;
    add(ld.states[ls.state], ls.time, 1 - w);
    if (ls.next >= 0) add(ld.states[ls.next], ls.nextTime, w);
  }
  if (any) curves_.Apply(object(), Who());
}

}  // namespace engine
