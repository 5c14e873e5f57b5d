/*
 * Turns clip JSON into ClipDef values, keeps them by name, and holds the event and curve helpers
 * that playback uses. Text enters through ClipLibrary::LoadText, each entry of its list goes
 * through ReadClipDef and the readers it calls, and a bad part is logged and left out while the
 * rest is kept. The readers sort keys and events by time, and evaluation relies on that order.
 * CurveWriter gathers weighted values with Add, then Apply writes them and empties the list, so
 * the curves given to Add must live until Apply is done.
 */
#include "engine/anim/clip.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>

#include "engine/core/runtime.h"
#include "engine/core/scene_json.h"
#include "engine/platform/log.h"
#include "engine/platform/paths.h"

namespace engine {

using json = nlohmann::json;

namespace {

/// The value of (seconds, value) keys sorted by time at `seconds`: held outside them, 0 when there
/// are none; between two keys `ease` maps the share of the span passed (0..1) to the share of the
/// change.
template <class Ease>
float EvaluateKeys(const std::vector<std::pair<float, float>>& keys, float seconds, Ease ease) {
  if (keys.empty()) return 0;
  if (seconds <= keys.front().first) return keys.front().second;
  if (seconds >= keys.back().first) return keys.back().second;
  for (std::size_t i = 1; i < keys.size(); ++i) {
    // The first key at or after the time closes the span. Two keys at the same time make a step:
    // with (1, 2) and (1, 5) between other keys, time 1 gives 2 and a time just after it starts
    // from 5.
    if (seconds <= keys[i].first) {
      const auto& a = keys[i - 1];
      const auto& b = keys[i];
      const float span = b.first - a.first;
      if (span <= 0) return b.second;
      return a.second + (b.second - a.second) * ease((seconds - a.first) / span);
    }
  }
  return keys.back().second;
}

}  // namespace

float AnimationCurve::Evaluate(float seconds) const {
  return EvaluateKeys(keys, seconds, [](float u) { return u; });
}

float BoneCurve::Evaluate(float seconds) const {
  // The slope is zero at both ends of a span, so the motion has no sudden change of speed at a
  // key. From -25 at 0 s to 25 at 0.5 s, the time 0.125 gives the share 0.25, eased to 0.15625,
  // and so -17.1875 where a straight line gives -12.5.
  return EvaluateKeys(keys, seconds, [](float u) { return u * u * (3 - 2 * u); });
}

// An unknown text leaves out as it was, so ReadClipDef keeps the wrap mode it had.
bool ParseWrapMode(const std::string& text, WrapMode& out) {
  if (text == "once") out = WrapMode::Once;
  else if (text == "loop") out = WrapMode::Loop;
  else if (text == "pingpong") out = WrapMode::PingPong;
  else if (text == "clamp") out = WrapMode::ClampForever;
  else return false;
  return true;
}

const char* WrapModeName(WrapMode mode) {
  switch (mode) {
    case WrapMode::Once: return "once";
    case WrapMode::Loop: return "loop";
    case WrapMode::PingPong: return "pingpong";
    case WrapMode::ClampForever: return "clamp";
  }
  return "once";
}

bool ReadOpArg(const SceneValue& value, OpArg& out) {
  const nlohmann::json& v = Json(value);
  // The integer test has to come before is_number, which is also true for integers: 1 is stored as
  // an int, 1.0 as a float. A list or an object returns false and leaves out unchanged.
  if (v.is_null()) out = std::monostate{};
  else if (v.is_boolean()) out = v.get<bool>();
  else if (v.is_number_integer()) out = v.get<int>();
  else if (v.is_number()) out = v.get<float>();
  else if (v.is_string()) out = v.get<std::string>();
  else return false;
  return true;
}

std::vector<AnimationEvent> ReadEvents(const SceneValue& value, const std::string& where) {
  const nlohmann::json& v = Json(value);
  std::vector<AnimationEvent> out;
  if (!v.is_array()) {
    log::Error(where + ": events must be a list of {\"time\", \"function\"}; none were read.");
    return out;
  }
  for (std::size_t i = 0; i < v.size(); ++i) {
    const json& e = v[i];
    std::string at = where + ": events[" + std::to_string(i) + "]";
    if (!e.is_object() || !e.contains("function") || !e["function"].is_string() ||
        e["function"].get<std::string>().empty()) {
      log::Error(at + ": an event needs a \"function\" text; the event is dropped.");
      continue;
    }
    AnimationEvent ev;
    ev.function = e["function"].get<std::string>();
    // Without a "time" the event keeps 0 and fires at the start of the clip.
    if (e.contains("time")) {
      if (!e["time"].is_number()) {
        log::Error(at + ": \"time\" must be a number (normalised 0..1); the event is dropped.");
        continue;
      }
      ev.time = e["time"].get<float>();
    }
    // Written as a negation so that NaN, for which both comparisons are false, is dropped too.
    if (!(ev.time >= 0 && ev.time <= 1)) {
      log::Error(at + ": \"time\" " + std::to_string(ev.time) + " is outside 0..1; the event is dropped.");
      continue;
    }
    if (e.contains("arg") && !ReadOpArg(e["arg"], ev.arg)) {
      log::Error(at + ": \"arg\" must be a bool, a number or a text; the event is dropped.");
      continue;
    }
    for (auto it = e.begin(); it != e.end(); ++it) {
      if (it.key() != "time" && it.key() != "function" && it.key() != "arg") {
        log::Error(at + ": unknown key \"" + it.key() + "\" is ignored.");
      }
    }
    out.push_back(std::move(ev));
  }
  // Events are sent in list order, and the stable sort keeps those of equal time as they were
  // written.
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.time < b.time; });
  return out;
}

namespace {

// CurveWriter::Apply takes such a name apart without checking it again: it cuts off the last two
// characters and reads the axis from the last one. A new name here has to end in the same way and
// needs its own branch there.
bool IsTransformProperty(const std::string& p) {
  static const std::set<std::string> kProps = {
      "localPosition.x",    "localPosition.y",    "localPosition.z", "localEulerAngles.x", "localEulerAngles.y",
      "localEulerAngles.z", "localScale.x",       "localScale.y",    "localScale.z"};
  return kProps.count(p) > 0;
}

bool ReadCurve(const json& c, const std::string& at, AnimationCurve& out) {
  if (!c.is_object()) {
    log::Error(at + ": a curve must be an object; it is dropped.");
    return false;
  }
  for (auto it = c.begin(); it != c.end(); ++it) {
    const std::string& k = it.key();
    if (k != "path" && k != "component" && k != "property" && k != "keys") {
      log::Error(at + ": unknown key \"" + k + "\" is ignored.");
    }
  }
  if (c.contains("path")) {
    if (!c["path"].is_string()) {
      log::Error(at + ": \"path\" must be a text; the curve is dropped.");
      return false;
    }
    out.path = c["path"].get<std::string>();
  }
  if (c.contains("component")) {
    if (!c["component"].is_string()) {
      log::Error(at + ": \"component\" must be a type name; the curve is dropped.");
      return false;
    }
    out.component = c["component"].get<std::string>();
  }
  if (!c.contains("property") || !c["property"].is_string()) {
    log::Error(at + ": a curve needs a \"property\" text; it is dropped.");
    return false;
  }
  out.property = c["property"].get<std::string>();
  if (out.component.empty() && !IsTransformProperty(out.property)) {
    log::Error(at + ": \"" + out.property +
               "\" is not a transform property (localPosition.x, localEulerAngles.y, localScale.z, ...) and no "
               "\"component\" is named; the curve is dropped.");
    return false;
  }
  // The type has to be registered before the clip is read. Whether it has the property is not
  // settled here: Apply looks the field up on the component it finds.
  if (!out.component.empty() && !TypeInfo::Find(out.component)) {
    log::Error(at + ": there is no component type \"" + out.component + "\"; the curve is dropped.");
    return false;
  }
  if (!c.contains("keys") || !c["keys"].is_array() || c["keys"].empty()) {
    log::Error(at + ": a curve needs \"keys\": [[seconds, value], ...]; it is dropped.");
    return false;
  }
  for (const json& k : c["keys"]) {
    if (!k.is_array() || k.size() != 2 || !k[0].is_number() || !k[1].is_number()) {
      log::Error(at + ": each key must be [seconds, value]; the curve is dropped.");
      return false;
    }
    out.keys.emplace_back(k[0].get<float>(), k[1].get<float>());
  }
  // EvaluateKeys expects ascending times. Keys of equal time keep their written order, which
  // decides the value before and after the step.
  std::stable_sort(out.keys.begin(), out.keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return true;
}

}  // namespace

namespace {

/// "bones": {"Bone": {"rx": [[t, v], ...], ...}}; a bad channel is logged and dropped.
void ReadBoneCurves(const json& v, const std::string& at, std::vector<BoneCurve>& out) {
  // The position in this list is the channel number stored in BoneCurve, so "px" becomes 3;
  // changing the order would change the meaning of each channel.
  static const char* const kChannels[] = {"rx", "ry", "rz", "px", "py", "pz"};
  if (!v.is_object()) {
    log::Error(at + ": \"bones\" must be an object of bone names; none were read.");
    return;
  }
  for (auto bone = v.begin(); bone != v.end(); ++bone) {
    const std::string where = at + ": bones \"" + bone.key() + "\"";
    if (!bone.value().is_object()) {
      log::Error(where + ": must be an object of channels; it is ignored.");
      continue;
    }
    for (auto ch = bone.value().begin(); ch != bone.value().end(); ++ch) {
      int channel = -1;
      for (int i = 0; i < 6; ++i) {
        if (ch.key() == kChannels[i]) channel = i;
      }
      if (channel < 0) {
        log::Error(where + ": unknown channel \"" + ch.key() + "\" (rx, ry, rz, px, py, pz) is ignored.");
        continue;
      }
      BoneCurve curve{bone.key(), channel, {}};
      bool ok = ch.value().is_array();
      if (ok) {
        for (const json& key : ch.value()) {
          // The finite test is made on the float, because a number such as 1e39 fits a double but
          // not a float.
          if (!key.is_array() || key.size() != 2 || !key[0].is_number() || !key[1].is_number() ||
              !std::isfinite(key[0].get<float>()) || !std::isfinite(key[1].get<float>())) {
            ok = false;
            break;
          }
          curve.keys.emplace_back(key[0].get<float>(), key[1].get<float>());
        }
      }
      // After a bad key the curve still holds the keys read before it, so ok is tested as well as
      // the list being empty.
      if (!ok || curve.keys.empty()) {
        log::Error(where + ": \"" + ch.key() + "\" must be a list of [seconds, value] pairs; it is ignored.");
        continue;
      }
      std::stable_sort(curve.keys.begin(), curve.keys.end(),
                       [](const auto& a, const auto& b) { return a.first < b.first; });
      out.push_back(std::move(curve));
    }
  }
}

}  // namespace

// Expects a fresh ClipDef: a missing or refused entry leaves its field alone, and curves and bones
// are appended to what is there. The caller sets out.file.
bool ReadClipDef(const SceneValue& value, const std::string& where, ClipDef& out) {
  const nlohmann::json& v = Json(value);
  if (!v.is_object() || !v.contains("name") || !v["name"].is_string() || v["name"].get<std::string>().empty()) {
    log::Error(where + ": a clip needs a \"name\" text; it is skipped.");
    return false;
  }
  out.name = v["name"].get<std::string>();
  std::string at = where + ": clip \"" + out.name + "\"";
  // The JSON object hands out its keys in alphabetical order, not in file order, so "loop" is
  // handled before "wrap" and a valid "wrap" text has the last word.
  for (auto it = v.begin(); it != v.end(); ++it) {
    const std::string& k = it.key();
    const json& val = it.value();
    if (k == "name") continue;
    if (k == "length") {
      // ClipState::sampleTime takes a remainder by the length, so it must be above 0. The test is
      // on the float, where a tiny number such as 1e-60 has become 0.
      if (!val.is_number() || !(val.get<float>() > 0)) {
        log::Error(at + ": \"length\" must be a number of seconds above 0; 1 is used.");
      } else {
        out.length = val.get<float>();
      }
    } else if (k == "wrap") {
      if (!val.is_string() || !ParseWrapMode(val.get<std::string>(), out.wrap)) {
        log::Error(at + ": \"wrap\" must be \"once\", \"loop\", \"pingpong\" or \"clamp\"; \"once\" is used.");
      }
    } else if (k == "loop") {
      if (!val.is_boolean()) log::Error(at + ": \"loop\" must be true or false; it is ignored.");
      else if (val.get<bool>()) out.wrap = WrapMode::Loop;
    } else if (k == "speed") {
      if (!val.is_number()) log::Error(at + ": \"speed\" must be a number; 1 is used.");
      else out.speed = val.get<float>();
    } else if (k == "events") {
      out.events = ReadEvents(val, at);
    } else if (k == "curves") {
      if (!val.is_array()) {
        log::Error(at + ": \"curves\" must be a list; none were read.");
        continue;
      }
      for (std::size_t i = 0; i < val.size(); ++i) {
        AnimationCurve curve;
        if (ReadCurve(val[i], at + ": curves[" + std::to_string(i) + "]", curve)) out.curves.push_back(std::move(curve));
      }
    } else if (k == "bones") {
      ReadBoneCurves(val, at, out.boneCurves);
    } else {
      log::Error(at + ": unknown key \"" + k + "\" is ignored.");
    }
  }
  return true;
}

// ---- library ------------------------------------------------------------------------------------

void ClipLibrary::LoadFolder() {
  std::filesystem::path dir = ContentPath("anim/clips");
  std::error_code ec;
  // A missing folder is not an error: the library stays as it is. The error_code form reports
  // failure without throwing.
  if (!std::filesystem::is_directory(dir, ec)) return;
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    if (entry.path().extension() == ".json") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());  // a fixed order decides which duplicate wins
  for (const auto& f : files) {
    std::string text;
    try {
      text = ReadFile(f);
    } catch (const std::exception& e) {
      log::Error(std::string("ClipLibrary: ") + e.what());
      continue;
    }
    LoadText(text, "anim/clips/" + f.filename().string());
  }
}

void ClipLibrary::LoadText(const std::string& text, const std::string& file) {
  json doc;
  try {
    doc = json::parse(text);
  } catch (const std::exception& e) {
    log::Error(file + ": not valid JSON (" + e.what() + "); no clips were read from it.");
    return;
  }
  if (!doc.is_object() || !doc.contains("clips") || !doc["clips"].is_array()) {
    log::Error(file + ": a clip file must be {\"clips\": [...]}; no clips were read from it.");
    return;
  }
  const json& list = doc["clips"];
  for (std::size_t i = 0; i < list.size(); ++i) {
    ClipDef clip;
    clip.file = file;
    if (!ReadClipDef(list[i], file + ": clips[" + std::to_string(i) + "]", clip)) continue;
    // A definition put in earlier by Add also stays, whereas Add itself replaces what is there.
    if (clips_.count(clip.name)) {
      log::Error(file + ": clips[" + std::to_string(i) + "]: the clip \"" + clip.name +
                 "\" is already defined in " + clips_[clip.name]->file + "; the first definition is kept.");
      continue;
    }
    // The name is copied first: the right side of the assignment is evaluated before the left, so
    // clip.name would already be moved from when used as the key.
    std::string name = clip.name;
    clips_[name] = std::make_shared<const ClipDef>(std::move(clip));
  }
}

void ClipLibrary::Add(ClipDef clip) {
  std::string name = clip.name;
  clips_[name] = std::make_shared<const ClipDef>(std::move(clip));
}

// The pointer belongs to the library and stays good until Add replaces that name, which destroys
// the old definition. Loading other clips does not move it, as the map holds it through a
// shared_ptr.
const ClipDef* ClipLibrary::Find(const std::string& name) const {
  auto it = clips_.find(name);
  return it == clips_.end() ? nullptr : it->second.get();
}

// ---- helpers ------------------------------------------------------------------------------------

namespace anim_detail {

long long EventPassesUpTo(double t, double eventSeconds, double length, bool repeats) {
  constexpr double kTolerance = 1e-6;
  // The tolerance shifts both ends of a step alike. An event at 0.5 already counts at t =
  // 0.4999995, and the next step, which starts from that t, counts it as past.
  double u = t + kTolerance - eventSeconds;
  if (u < 0) return 0;
  if (!repeats || length <= 0) return 1;
  return static_cast<long long>(std::floor(u / length)) + 1;
}

bool SendToObject(SceneObject& object, const std::string& function, const OpArg& arg, OpReceivers* known) {
  // Handles to the receivers first: an operation may add or remove components. An animator sends
  // its root motion every frame, mostly to one component: a few handles are kept without a heap
  // allocation.
  constexpr std::size_t kInline = 4;
  Ref<Component> first[kInline];
  std::vector<Ref<Component>> more;
  std::size_t count = 0;
  auto receive = [&](const Ref<Component>& r) {
    if (count < kInline) first[count] = r;
    else more.push_back(r);
    ++count;
  };
  const auto& components = object.components();
  // All three have to match: the object, the version of its component list and the operation.
  if (known && known->object == &object && known->version == object.componentsVersion() && known->function == function) {
    // The same components as when looked at: a component's type, and so its operations, never
    // change. Their handles answer whether they live without reading the object's list.
    for (const Ref<Component>& r : known->receivers) {
      if (r) receive(r);
    }
  } else {
    if (known) {
      known->function = function;
      known->object = &object;
      known->version = object.componentsVersion();
      known->receivers.clear();
    }
    for (std::size_t i = 0; i < components.size(); ++i) {
      Component* c = components[i].get();
      const bool has = c->Type().FindOp(function) != nullptr;
      // Remembered even when it is not alive, because life is tested again on every call.
      if (known && has) known->receivers.emplace_back(c);
      if (c->alive() && has) receive(Ref<Component>(c));
    }
  }
  // Disabled components count here, so an operation whose only owner is disabled gives true
  // although nothing is called.
  if (count == 0) return false;
  auto send = [&](const Ref<Component>& r) {
    Component* c = r.get();
    // Tested at the moment of sending, because an earlier receiver may have destroyed or disabled
    // this one.
    if (c && c->isActiveAndEnabled()) c->CallOperation(function, arg);
  };
  for (std::size_t i = 0; i < count && i < kInline; ++i) send(first[i]);
  for (const auto& r : more) send(r);
  return true;
}

// Curves of different clips meet when path, component and property are equal. The value 2 at
// weight 0.75 and 6 at 0.25 give a sum of 3 over a weight of 1.
void CurveWriter::Add(const AnimationCurve& curve, float seconds, float weight) {
  if (weight <= 0) return;
  float value = curve.Evaluate(seconds);
  for (auto& e : entries_) {
    if (e.curve->path == curve.path && e.curve->component == curve.component && e.curve->property == curve.property) {
      e.sum += static_cast<double>(value) * weight;
      e.weight += weight;
      return;
    }
  }
  // Only the address is kept, so the clip has to stay alive until Apply; ClipPlayer::Step holds
  // each definition in its pass meanwhile.
  entries_.push_back({&curve, static_cast<double>(value) * weight, weight});
}

void CurveWriter::Apply(SceneObject& root, const std::string& who) {
  for (const auto& e : entries_) {
    if (e.weight <= 0) continue;
    const AnimationCurve& c = *e.curve;
    // Dividing by the total makes an average, so a single clip at weight 0.5 writes its full
    // value, not half of it.
    auto value = static_cast<float>(e.sum / e.weight);
    auto report = [&](const std::string& why) {
      if (std::find(reported_.begin(), reported_.end(), &c) != reported_.end()) return;
      reported_.push_back(&c);
      log::Error(who + ": curve \"" + (c.path.empty() ? "" : c.path + ": ") +
                 (c.component.empty() ? "" : c.component + ".") + c.property + "\": " + why +
                 "; the curve is skipped.");
    };
    Transform* t = &root.transform();
    if (!c.path.empty()) {
      // Looked up again on each call, so a child added later is driven from then on.
      t = root.transform().Find(c.path);
      if (!t) {
        report("there is no child \"" + c.path + "\" below " + root.Path());
        continue;
      }
    }
    if (c.component.empty()) {
      // "localPosition.y" splits into "localPosition" and axis 1, the distance of 'y' from 'x'.
      std::string head = c.property.substr(0, c.property.size() - 2);
      int axis = c.property.back() - 'x';
      if (head == "localPosition") {
        Vec3 p = t->localPosition();
        p[axis] = value;
        t->SetLocalPosition(p);
      } else if (head == "localEulerAngles") {
        Vec3 a = t->localEulerAngles();
        a[axis] = value;
        t->SetLocalEulerAngles(a);
      } else if (head == "localScale") {
        Vec3 s = t->localScale();
        s[axis] = value;
        t->SetLocalScale(s);
      }
      continue;
    }
    const TypeInfo* type = TypeInfo::Find(c.component);
    Component* target = nullptr;
    for (const auto& comp : t->object().components()) {
      // IsA also accepts types derived from the named one, and the first living match in component
      // order is taken.
      if (comp->alive() && type && comp->Type().IsA(*type)) {
        target = comp.get();
        break;
      }
    }
    if (!target) {
      report(t->object().Path() + " has no " + c.component + " component");
      continue;
    }
    const FieldInfo* field = target->Type().FindField(c.property);
    if (!field) {
      report(c.component + " has no field \"" + c.property + "\"");
      continue;
    }
    static IdTable ids;
    LoadContext ctx(who, ids, nullptr);
    try {
      // The value goes in as a JSON number and the field's own reader converts it; a reader that
      // throws ends in the report below and the other curves go on.
      field->read(target, json(value), ctx);
    } catch (const std::exception& ex) {
      report(std::string("the field does not take a number (") + ex.what() + ")");
    }
  }
  // Without this the next frame's values would be averaged with the ones of this frame.
  entries_.clear();
}

}  // namespace anim_detail
}  // namespace engine
