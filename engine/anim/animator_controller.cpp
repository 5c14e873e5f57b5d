/*
 * Turns the JSON text of an animation controller into a ControllerDef in which names have become
 * list positions. ParseController parses the text and runs a short-lived Parser over the document.
 * The Parser reads parameters before layers, and within a layer the state names before the state
 * bodies, because speed parameters, motion terms, conditions and transitions are stored as
 * positions in those lists. The readers pass down a growing text path such as layers[0] "Base":
 * states[1], which Err puts in front of its message. After a fault, reading goes on with the next
 * piece, and the faulty one is dropped or keeps its default.
 */
#include "engine/anim/animator_controller.h"

#include <algorithm>
#include <set>

#include "engine/core/scene_data.h"
#include "engine/core/scene_json.h"
#include "engine/platform/log.h"

namespace engine {

using json = nlohmann::json;

// The condition modes by their names in controller files.
template <>
struct EnumNames<ConditionMode> {
  // The list is built on the first call and shared by later ones. The specialization stands above
  // the parser because a template has to be specialized before the first use that would
  // instantiate it.
  static const std::vector<std::pair<const char*, ConditionMode>>& list() {
    static const std::vector<std::pair<const char*, ConditionMode>> names = {
        {"greater", ConditionMode::Greater}, {"less", ConditionMode::Less},   {"equals", ConditionMode::Equals},
        {"notEquals", ConditionMode::NotEquals}, {"true", ConditionMode::True}, {"false", ConditionMode::False},
        {"trigger", ConditionMode::Trigger}};
    return names;
  }
};

// Returns the spelling used in controller files, so that a type error reads like the file it is
// about. The return after the switch is reached only for a value outside the four enumerators.
const char* ParameterTypeName(AnimatorParameterType type) {
  switch (type) {
    case AnimatorParameterType::Float: return "float";
    case AnimatorParameterType::Int: return "int";
    case AnimatorParameterType::Bool: return "bool";
    case AnimatorParameterType::Trigger: return "trigger";
  }
  return "float";
}

// Linear search; the first match wins and -1 means there is no such state. Transitions and the
// default state store this position instead of the name, so states must not be reordered or
// removed once positions have been handed out.
int LayerDef::FindState(const std::string& n) const {
  for (std::size_t i = 0; i < states.size(); ++i) {
    if (states[i].name == n) return static_cast<int>(i);
  }
  return -1;
}

namespace {

void Err(const std::string& where, const std::string& message) { log::Error(where + ": " + message); }

// Only reports: a misspelt optional key such as "lenght" costs its own value, not the piece around
// it. The object check comes first because key() of an nlohmann iterator throws when the value is
// not an object.
void UnknownKeys(const json& v, const std::string& where, std::initializer_list<const char*> known) {
  if (!v.is_object()) return;
  for (auto it = v.begin(); it != v.end(); ++it) {
    bool ok = false;
    for (const char* k : known) ok = ok || it.key() == k;
    if (!ok) Err(where, "unknown key \"" + it.key() + "\" is ignored.");
  }
}

// Writes `out` only when the key holds a number, so the default named in the message is whatever
// the caller stored there beforehand; for a state's speed that may be the clip's. Returns true
// only when a value was read, which lets callers check the range of file values alone. contains()
// has to precede v[key], since operator[] on a const nlohmann value requires the key to exist.
bool ReadNumber(const json& v, const char* key, float& out, const std::string& where) {
  if (!v.contains(key)) return false;
  if (!v[key].is_number()) {
    Err(where, std::string("\"") + key + "\" must be a number; the default is used.");
    return false;
  }
  out = v[key].get<float>();
  return true;
}

// Same contract as ReadNumber. The numbers 0 and 1 are rejected, because JSON numbers are not
// booleans.
bool ReadBool(const json& v, const char* key, bool& out, const std::string& where) {
  if (!v.contains(key)) return false;
  if (!v[key].is_boolean()) {
    Err(where, std::string("\"") + key + "\" must be true or false; the default is used.");
    return false;
  }
  out = v[key].get<bool>();
  return true;
}

// Keeps a reference to the definition and a plain pointer to the clip library, so both must
// outlive it. Without a library, motions are accepted with their clip names unchecked, and a
// state's clip counts as not found.
class Parser {
 public:
  Parser(ControllerDef& def, const ClipLibrary* clips) : def_(def), clips_(clips) {}

  void Run(const json& doc) {
    const std::string& file = def_.file;
    if (!doc.is_object()) {
      Err(file, "a controller file must be a JSON object {\"parameters\": [...], \"layers\": [...]}.");
      return;
    }
    UnknownKeys(doc, file, {"parameters", "layers"});
    // Parameters must be read before the layers, which look them up by name as they go; a
    // parameter not yet in the definition would be reported as unknown and the pieces using it
    // dropped.
    if (doc.contains("parameters")) ReadParameters(doc["parameters"]);
    // Leaving here keeps the parameters already read, so the definition can have parameters and no
    // layers.
    if (!doc.contains("layers") || !doc["layers"].is_array() || doc["layers"].empty()) {
      Err(file, "\"layers\" must be a list with at least one layer; the animator has no states.");
      return;
    }
    const json& layers = doc["layers"];
    for (std::size_t i = 0; i < layers.size(); ++i) ReadLayer(layers[i], static_cast<int>(i));
  }

 private:
  // Appends the usable parameters in file order and enters each in the name index. A missing or
  // unknown type drops the parameter, while a bad default only costs the default.
  void ReadParameters(const json& list) {
    std::string where = def_.file + ": parameters";
    if (!list.is_array()) {
      Err(where, "must be a list of {\"name\", \"type\"}; no parameters were read.");
      return;
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
      const json& p = list[i];
      std::string at = where + "[" + std::to_string(i) + "]";
      if (!p.is_object() || !p.contains("name") || !p["name"].is_string() || p["name"].get<std::string>().empty()) {
        Err(at, "a parameter needs a \"name\" text; it is dropped.");
        continue;
      }
      AnimatorParameterDef d;
      d.name = p["name"].get<std::string>();
      at += " \"" + d.name + "\"";
      UnknownKeys(p, at, {"name", "type", "default"});
      std::string type = p.contains("type") && p["type"].is_string() ? p["type"].get<std::string>() : "";
      if (type == "float") d.type = AnimatorParameterType::Float;
      else if (type == "int") d.type = AnimatorParameterType::Int;
      else if (type == "bool") d.type = AnimatorParameterType::Bool;
      else if (type == "trigger") d.type = AnimatorParameterType::Trigger;
      else {
        Err(at, "\"type\" must be \"float\", \"int\", \"bool\" or \"trigger\"; the parameter is dropped.");
        continue;
      }
      if (p.contains("default")) {
        const json& v = p["default"];
        if (d.type == AnimatorParameterType::Bool || d.type == AnimatorParameterType::Trigger) {
          // One float holds the default of all four types, so true becomes 1 and false 0. These
          // are also the values that bools and triggers contribute as factors of a motion term.
          if (v.is_boolean()) d.defaultValue = v.get<bool>() ? 1.0f : 0.0f;
          else Err(at, "\"default\" of a " + type + " must be true or false; false is used.");
        } else if (d.type == AnimatorParameterType::Int) {
          if (v.is_number_integer()) d.defaultValue = static_cast<float>(v.get<int>());
          else Err(at, "\"default\" of an int must be an integer; 0 is used.");
        } else {
          if (v.is_number()) d.defaultValue = v.get<float>();
          else Err(at, "\"default\" of a float must be a number; 0 is used.");
        }
      }
      // A second definition must not reach the list or the index, or positions already tied to the
      // name would change meaning. Its type and default have been checked by now, so their faults
      // are reported too.
      if (def_.parameterIndex.count(d.name)) {
        Err(at, "the parameter is defined twice; the first definition is kept.");
        continue;
      }
      // The size before the push is the position the entry is about to get: with two parameters
      // stored, the third gets 2. The index is written first because the push moves `d`, name
      // included, out of reach.
      def_.parameterIndex[d.name] = static_cast<int>(def_.parameters.size());
      def_.parameters.push_back(std::move(d));
    }
  }

  // Builds the layer in a local and moves it into the definition at the end. The name and the IK
  // flag get defaults that depend on the index before the file's values are read over them.
  void ReadLayer(const json& l, int index) {
    LayerDef layer;
    layer.name = index == 0 ? "Base Layer" : "Layer " + std::to_string(index);
    layer.ikPass = index == 0;
    std::string at = def_.file + ": layers[" + std::to_string(index) + "]";
    if (!l.is_object()) {
      Err(at, "a layer must be an object; an empty layer is used.");
      // A broken layer still takes its place, so later layers keep the index they have in the
      // file: with layers[1] broken, layers[2] is still layer 2 for calls that take a layer
      // number.
      def_.layers.push_back(std::move(layer));
      return;
    }
    if (l.contains("name") && l["name"].is_string()) layer.name = l["name"].get<std::string>();
    at += " \"" + layer.name + "\"";
    UnknownKeys(l, at, {"name", "weight", "blending", "mask", "ikPass", "defaultState", "states", "anyState"});
    // A weight of 1.5 becomes 1 and -0.2 becomes 0, without a message.
    if (ReadNumber(l, "weight", layer.weight, at)) layer.weight = std::clamp(layer.weight, 0.0f, 1.0f);
    if (index == 0) layer.weight = 1;  // the base layer always counts fully
    if (l.contains("blending")) {
      std::string b = l["blending"].is_string() ? l["blending"].get<std::string>() : "";
      if (b == "override") layer.blending = LayerBlending::Override;
      else if (b == "additive") layer.blending = LayerBlending::Additive;
      else Err(at, "\"blending\" must be \"override\" or \"additive\"; \"override\" is used.");
    }
    if (l.contains("mask")) {
      if (!l["mask"].is_array()) {
        Err(at, "\"mask\" must be a list of bone names; it is ignored.");
      } else {
        // A bad entry is skipped alone; the other bone names of the mask still count.
        for (const json& m : l["mask"]) {
          if (m.is_string()) layer.mask.push_back(m.get<std::string>());
          else Err(at + ": mask", "entries must be bone names; a non-text entry is ignored.");
        }
      }
    }
    ReadBool(l, "ikPass", layer.ikPass, at);

    // State names first, so that transitions can name any state of the layer.
    const json empty = json::array();
    // Both arms are const lvalues of the same type, so the reference binds without copying the
    // states. `empty` is a named local because it has to live as long as the reference.
    const json& states = l.contains("states") && l["states"].is_array() ? l["states"] : empty;
    if (l.contains("states") && !l["states"].is_array()) Err(at, "\"states\" must be a list of states.");
    if (states.empty()) Err(at, "the layer has no states; it does nothing.");
    // Marks the file entries that received a StateDef. The second pass needs it because dropped
    // and duplicate entries make file positions and list positions differ.
    std::vector<bool> keep(states.size(), false);
    for (std::size_t i = 0; i < states.size(); ++i) {
      const json& s = states[i];
      std::string sat = at + ": states[" + std::to_string(i) + "]";
      if (!s.is_object() || !s.contains("name") || !s["name"].is_string() || s["name"].get<std::string>().empty()) {
        Err(sat, "a state needs a \"name\" text; it is dropped.");
        continue;
      }
      std::string name = s["name"].get<std::string>();
      if (layer.FindState(name) >= 0) {
        Err(sat, "the state \"" + name + "\" is defined twice; the first definition is kept.");
        continue;
      }
      StateDef st;
      st.name = name;
      layer.states.push_back(std::move(st));
      keep[i] = true;
    }
    // `i` walks the file and `k` the kept states. For the entries A, A, B, keep is true, false,
    // true: the first A fills states[0], the second is skipped and B, at i = 2, fills states[1].
    std::size_t k = 0;
    for (std::size_t i = 0; i < states.size(); ++i) {
      if (!keep[i]) continue;
      // ReadState receives the layer and a reference to one of its own states. It must not add
      // states to the layer, since growing the vector could move the storage under that reference.
      ReadState(states[i], layer, layer.states[k], at + ": states[" + std::to_string(i) + "] \"" +
                                                      layer.states[k].name + "\"");
      ++k;
    }
    if (l.contains("defaultState")) {
      std::string d = l["defaultState"].is_string() ? l["defaultState"].get<std::string>() : "";
      int s = layer.FindState(d);
      if (s < 0) {
        Err(at, "\"defaultState\": there is no state named \"" + d + "\"" +
                    (layer.states.empty() ? "" : "; the first state \"" + layer.states[0].name + "\" is used") + ".");
      } else {
        layer.defaultState = s;
      }
    }
    if (l.contains("anyState")) ReadTransitions(l["anyState"], layer, layer.anyState, at + ": anyState", true);
    def_.layers.push_back(std::move(layer));
  }

  // Collects the pose clips in file order, "at" giving x and then z. A faulty motion is dropped
  // alone and the state keeps the others.
  void ReadMotions(const json& v, StateDef& st, const std::string& at) {
    if (!v.is_array()) {
      Err(at, "\"motions\" must be a list of {\"clip\", \"at\": [x, z]}; none were read.");
      return;
    }
    for (std::size_t i = 0; i < v.size(); ++i) {
      const json& m = v[i];
      const std::string where = at + ": motions[" + std::to_string(i) + "]";
      // The order of the tests matters: the size is known to be 2 before elements 0 and 1 are
      // looked at, and "at" is known to be an array before its size is taken.
      if (!m.is_object() || !m.contains("clip") || !m["clip"].is_string() || !m.contains("at") || !m["at"].is_array() ||
          m["at"].size() != 2 || !m["at"][0].is_number() || !m["at"][1].is_number()) {
        Err(where, "a motion needs a \"clip\" name and \"at\": [x, z] metres per second; it is dropped.");
        continue;
      }
      BlendMotion motion{m["clip"].get<std::string>(), m["at"][0].get<float>(), m["at"][1].get<float>()};
      if (clips_ && !clips_->Find(motion.clip)) {
        Err(where, "there is no clip named \"" + motion.clip + "\" in data/anim/clips; the motion is dropped.");
        continue;
      }
      st.motions.push_back(std::move(motion));
    }
  }

  // Fills a state that so far has only its name. The clip is read before "length", "loop", "speed"
  // and "events", because it sets the values these keys then override or extend; read later, it
  // would overwrite the state's own settings.
  void ReadState(const json& s, const LayerDef& layer, StateDef& st, const std::string& at) {
    UnknownKeys(s, at, {"name", "tag", "clip", "length", "loop", "speed", "speedParameter", "rootMotion", "events",
                        "transitions", "motions"});
    if (s.contains("motions")) ReadMotions(s["motions"], st, at);
    if (s.contains("tag")) {
      if (s["tag"].is_string()) st.tag = s["tag"].get<std::string>();
      else Err(at, "\"tag\" must be a text; it is ignored.");
    }
    if (s.contains("clip")) {
      if (!s["clip"].is_string()) {
        Err(at, "\"clip\" must be a clip name; the state plays a 1 s clip of its own.");
      } else {
        st.clipName = s["clip"].get<std::string>();
        const ClipDef* clip = clips_ ? clips_->Find(st.clipName) : nullptr;
        // The clip's values are the base for the keys below. On a 2 s clip, a state with "length"
        // 3 ends up at 3 s, and one without the key stays at 2 s.
        if (clip) {
          st.length = clip->length;
          // A ping-pong clip counts as looping here; the state keeps only a yes or no, not the
          // wrap mode.
          st.loop = clip->wrap == WrapMode::Loop || clip->wrap == WrapMode::PingPong;
          st.speed = clip->speed;
          st.events = clip->events;
          st.curves = clip->curves;
        } else if (!s.contains("length")) {
          // Reached only without a "length" key. A state that gives one can name an unknown clip
          // without a message, and the name stays in clipName.
          Err(at, "there is no clip named \"" + st.clipName + "\" in data/anim/clips and the state gives no "
                  "\"length\"; 1 s is used.");
        }
      }
    }
    // Read into a local so that a length of 0 or below can be refused without losing the value
    // from the clip, which the message then names.
    float length = st.length;
    if (ReadNumber(s, "length", length, at)) {
      if (length > 0) st.length = length;
      else Err(at, "\"length\" must be above 0 seconds; " + std::to_string(st.length) + " is used.");
    }
    ReadBool(s, "loop", st.loop, at);
    ReadNumber(s, "speed", st.speed, at);
    if (s.contains("speedParameter")) {
      std::string p = s["speedParameter"].is_string() ? s["speedParameter"].get<std::string>() : "";
      int idx = def_.FindParameter(p);
      if (idx < 0) {
        Err(at, "\"speedParameter\": there is no parameter named \"" + p + "\"; the state plays at its own speed.");
      } else if (def_.parameters[idx].type != AnimatorParameterType::Float) {
        Err(at, "\"speedParameter\": \"" + p + "\" is a " + ParameterTypeName(def_.parameters[idx].type) +
                    ", not a float; the state plays at its own speed.");
      } else {
        st.speedParameter = idx;
      }
    }
    if (s.contains("rootMotion")) ReadRootMotion(s["rootMotion"], st.rootMotion, at + ": rootMotion");
    if (s.contains("events")) {
      // The state's events go behind the clip's, and the stable sort keeps that order for equal
      // times. Clip events at 0.2 and 0.5 with own events at 0.5 and 0.1 give 0.1, 0.2, 0.5 of the
      // clip, 0.5 of the state.
      auto own = ReadEvents(s["events"], at);
      st.events.insert(st.events.end(), own.begin(), own.end());
      std::stable_sort(st.events.begin(), st.events.end(),
                       [](const auto& a, const auto& b) { return a.time < b.time; });
    }
    if (s.contains("transitions")) ReadTransitions(s["transitions"], layer, st.transitions, at + ": transitions", false);
  }

  // Reads the sum for one axis or for the turn. A term without "by" is kept with no parameters and
  // so stands for a constant.
  void ReadTerms(const json& v, std::vector<MotionTerm>& out, const std::string& at) {
    if (!v.is_array()) {
      Err(at, "must be a list of {\"scale\": number, \"by\": [parameter names]}; it is ignored.");
      return;
    }
    for (std::size_t i = 0; i < v.size(); ++i) {
      const json& t = v[i];
      std::string tat = at + "[" + std::to_string(i) + "]";
      if (!t.is_object() || !t.contains("scale") || !t["scale"].is_number()) {
        Err(tat, "a term needs a \"scale\" number; the term is dropped.");
        continue;
      }
      UnknownKeys(t, tat, {"scale", "by"});
      MotionTerm term;
      term.scale = t["scale"].get<float>();
      bool ok = true;
      if (t.contains("by")) {
        if (!t["by"].is_array()) {
          Err(tat, "\"by\" must be a list of parameter names; the term is dropped.");
          continue;
        }
        for (const json& n : t["by"]) {
          std::string name = n.is_string() ? n.get<std::string>() : n.dump();
          int idx = def_.FindParameter(name);
          // One unknown name drops the whole term, because leaving out just that factor would
          // change the product. With scale 2.5 by Forward and a misspelt IsRun, the object would
          // otherwise gain the running speed while walking.
          if (idx < 0) {
            Err(tat, "there is no parameter named \"" + name + "\"; the term is dropped.");
            ok = false;
            break;
          }
          term.parameters.push_back(idx);
        }
      }
      if (ok) out.push_back(std::move(term));
    }
  }

  void ReadRootMotion(const json& v, RootMotionDef& out, const std::string& at) {
    if (!v.is_object()) {
      Err(at, "must be {\"velocity\": {\"x\"|\"y\"|\"z\": [terms]}, \"turn\": [terms]}; it is ignored.");
      return;
    }
    UnknownKeys(v, at, {"velocity", "turn"});
    if (v.contains("velocity")) {
      const json& vel = v["velocity"];
      if (!vel.is_object()) {
        Err(at + ": velocity", "must be an object with \"x\", \"y\" and \"z\" term lists; it is ignored.");
      } else {
        UnknownKeys(vel, at + ": velocity", {"x", "y", "z"});
        // The order of the names fixes the indices: velocity[0] is x, [1] is y and [2] is z. A
        // fault in one axis leaves the others as read.
        const char* axes[3] = {"x", "y", "z"};
        for (int a = 0; a < 3; ++a) {
          if (vel.contains(axes[a])) ReadTerms(vel[axes[a]], out.velocity[a], at + ": velocity." + axes[a]);
        }
      }
    }
    if (v.contains("turn")) ReadTerms(v["turn"], out.turn, at + ": turn");
  }

  // Serves both the list of a state and the anyState list of a layer. The file order is kept,
  // since the first transition that holds is the one taken. Targets are looked up in this layer
  // only, which works for states further down the file because all names are already in place.
  void ReadTransitions(const json& list, const LayerDef& layer, std::vector<TransitionDef>& out,
                       const std::string& at, bool anyState) {
    if (!list.is_array()) {
      Err(at, "must be a list of transitions; none were read.");
      return;
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
      const json& t = list[i];
      std::string tat = at + "[" + std::to_string(i) + "]";
      if (!t.is_object()) {
        Err(tat, "a transition must be an object; it is dropped.");
        continue;
      }
      TransitionDef tr;
      std::string to = t.contains("to") && t["to"].is_string() ? t["to"].get<std::string>() : "";
      tr.to = layer.FindState(to);
      if (tr.to < 0) {
        Err(tat, "\"to\": there is no state named \"" + to + "\" in the layer; the transition is dropped.");
        continue;
      }
      tat += " to \"" + to + "\"";
      UnknownKeys(t, tat, {"to", "conditions", "exitTime", "duration", "offset", "canTransitionToSelf"});
      if (t.contains("exitTime")) {
        // A bad exit time drops the transition instead of just the key, since without the time
        // limit it could fire earlier than the file asks.
        if (!t["exitTime"].is_number() || t["exitTime"].get<float>() < 0) {
          Err(tat, "\"exitTime\" must be a normalised time of 0 or more; the transition is dropped.");
          continue;
        }
        // The flag is separate because 0 is a valid exit time and could not also mean that none
        // was given.
        tr.hasExitTime = true;
        tr.exitTime = t["exitTime"].get<float>();
      }
      if (ReadNumber(t, "duration", tr.duration, tat) && tr.duration < 0) {
        Err(tat, "\"duration\" must be 0 or more seconds; 0 is used.");
        tr.duration = 0;
      }
      ReadNumber(t, "offset", tr.offset, tat);
      // ReadBool returns true only for a well-formed value, so a malformed one gets a single
      // message, not two.
      if (ReadBool(t, "canTransitionToSelf", tr.canTransitionToSelf, tat) && !anyState) {
        Err(tat, "\"canTransitionToSelf\" only applies to anyState transitions; it is ignored.");
      }
      bool ok = true;
      if (t.contains("conditions")) {
        const json& cs = t["conditions"];
        if (!cs.is_array()) {
          Err(tat, "\"conditions\" must be a list; the transition is dropped.");
          continue;
        }
        // Conditions must all hold, so skipping a bad one would let the transition fire more
        // easily; the first bad one therefore drops the whole transition. The loop stops there,
        // and faults in later conditions show up only once this one is corrected.
        for (std::size_t c = 0; c < cs.size() && ok; ++c) {
          TransitionCondition cond;
          ok = ReadCondition(cs[c], cond, tat + ": conditions[" + std::to_string(c) + "]");
          if (ok) tr.conditions.push_back(cond);
        }
      }
      if (!ok) continue;
      if (!tr.hasExitTime && tr.conditions.empty()) {
        Err(tat, "a transition needs conditions or an exit time; without either it would fire at once, so it is "
                 "dropped.");
        continue;
      }
      out.push_back(tr);
    }
  }

  // Checks in steps that build on each other: the parameter gives the type, the type limits the
  // modes, and the mode decides whether a value is needed. On false, `out` may be partly filled
  // and must not be used.
  bool ReadCondition(const json& c, TransitionCondition& out, const std::string& at) {
    if (!c.is_object()) {
      Err(at, "a condition must be {\"param\", \"mode\", \"value\"}; the transition is dropped.");
      return false;
    }
    UnknownKeys(c, at, {"param", "mode", "value"});
    std::string name = c.contains("param") && c["param"].is_string() ? c["param"].get<std::string>() : "";
    out.parameter = def_.FindParameter(name);
    if (out.parameter < 0) {
      Err(at, "there is no parameter named \"" + name + "\"; the transition is dropped.");
      return false;
    }
    AnimatorParameterType type = def_.parameters[out.parameter].type;
    std::string mode = c.contains("mode") && c["mode"].is_string() ? c["mode"].get<std::string>() : "";
    if (!EnumFromName(mode, out.mode)) {
      Err(at, "\"mode\" must be greater, less, equals, notEquals, true, false or trigger; the transition is dropped.");
      return false;
    }
    // Starts as false, so a pair of type and mode not listed below is refused. Equality is offered
    // for ints but not for floats, and a trigger accepts only its own mode.
    bool fits = false;
    switch (type) {
      case AnimatorParameterType::Float:
        fits = out.mode == ConditionMode::Greater || out.mode == ConditionMode::Less;
        break;
      case AnimatorParameterType::Int:
        fits = out.mode == ConditionMode::Greater || out.mode == ConditionMode::Less ||
               out.mode == ConditionMode::Equals || out.mode == ConditionMode::NotEquals;
        break;
      case AnimatorParameterType::Bool:
        fits = out.mode == ConditionMode::True || out.mode == ConditionMode::False;
        break;
      case AnimatorParameterType::Trigger:
        fits = out.mode == ConditionMode::Trigger;
        break;
    }
    if (!fits) {
      Err(at, "mode \"" + mode + "\" does not apply to the " + ParameterTypeName(type) + " parameter \"" + name +
                  "\"; the transition is dropped.");
      return false;
    }
    // These four modes compare with a threshold. For the others a "value" is reported but does no
    // harm, so the condition is kept.
    bool needsValue = out.mode == ConditionMode::Greater || out.mode == ConditionMode::Less ||
                      out.mode == ConditionMode::Equals || out.mode == ConditionMode::NotEquals;
    if (needsValue) {
      if (!c.contains("value") || !c["value"].is_number()) {
        Err(at, "mode \"" + mode + "\" needs a \"value\" number; the transition is dropped.");
        return false;
      }
      out.threshold = c["value"].get<float>();
    } else if (c.contains("value")) {
      Err(at, "mode \"" + mode + "\" takes no \"value\"; it is ignored.");
    }
    return true;
  }

  ControllerDef& def_;
  const ClipLibrary* clips_;
};

}  // namespace

// Returns a definition even when the text is not JSON; callers tell the cases apart by `valid` and
// by the layers. Only the parse itself is inside the try block. The result is handed out as const,
// so those sharing it cannot change it.
std::shared_ptr<const ControllerDef> ParseController(const std::string& text, const std::string& file,
                                                     const ClipLibrary* clips) {
  auto def = std::make_shared<ControllerDef>();
  def->file = file;
  json doc;
  try {
    doc = json::parse(text);
  } catch (const std::exception& e) {
    log::Error(file + ": not valid JSON (" + e.what() + "); the animator has no states.");
    return def;
  }
  Parser(*def, clips).Run(doc);
  // Set once the text has parsed as JSON, even if Run reported faults or found no layers; it does
  // not promise that there are states to play.
  def->valid = true;
  return def;
}

}  // namespace engine
