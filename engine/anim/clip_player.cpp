/*
 * Plays clips on an object: requests such as Play, CrossFade and Blend set the enabled flag,
 * weight and fade target of ClipState entries, and Step carries them out over time. Build makes
 * one state per clip name on first need. In Step the running states advance, their curves are
 * written, events go out to the object's components, and finished clips stop. Events may call back
 * into the player, so a serial number on each state, raised by requests that change it, tells Step
 * when what it noted is out of date.
 */
#include "engine/anim/clip_player.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/animation_system.h"
#include "engine/core/scene_json.h"
#include "engine/platform/log.h"

namespace engine {

namespace {
constexpr double kEps = 1e-6;
}

KORVATH_REGISTER(ClipPlayer) {
  t.Field("clips", &ClipPlayer::clips)
      .Field("clip", &ClipPlayer::clip)
      .Field("playAutomatically", &ClipPlayer::playAutomatically)
      .Op("Play", &ClipPlayer::PlayDefaultOp)
      .Op("PlayClip", &ClipPlayer::PlayClipOp)
      .Op("CrossFade", &ClipPlayer::CrossFadeOp)
      .Op("Stop", &ClipPlayer::StopOp);
}

void FieldCodec<ClipEntry>::Read(const SceneValue& value, ClipEntry& out, LoadContext& ctx) {
  const nlohmann::json& v = Json(value);
  // Cleared first, so a failed read leaves an entry without a definition, which Build passes over.
  out.def = nullptr;
  if (v.is_string()) {
    const ClipDef* def = AnimationSystem::Get().clips().Find(v.get<std::string>());
    if (!def) {
      ctx.Error("there is no clip named \"" + v.get<std::string>() + "\" in data/anim/clips");
      return;
    }
    out.def = std::make_shared<const ClipDef>(*def);
    return;
  }
  if (v.is_object()) {
    std::string where = ctx.file;
    if (!ctx.objectPath.empty()) where += ": " + ctx.objectPath;
    if (!ctx.field.empty()) where += ": " + ctx.field;
    ClipDef def;
    def.file = ctx.file;
    if (ReadClipDef(v, where, def)) out.def = std::make_shared<const ClipDef>(std::move(def));
    return;
  }
  detail::TypeMismatch(v, "a clip name or a clip definition {\"name\", \"length\", ...}");
}

// ---- ClipState ----------------------------------------------------------------------------------

float ClipState::sampleTime() const {
  double len = def_->length;
  switch (wrapMode) {
    case WrapMode::Loop: {
      // fmod keeps the sign: in a clip of 2 s, 5 gives 1 and -0.5 stays -0.5, which the next line
      // lifts to 1.5.
      double t = std::fmod(time_, len);
      return static_cast<float>(t < 0 ? t + len : t);
    }
    case WrapMode::PingPong: {
      // A full cycle is there and back, two lengths: in a clip of 2 s the time 3 lies on the way
      // back and samples 4 - 3 = 1.
      double t = std::fmod(std::fabs(time_), 2 * len);
      return static_cast<float>(t > len ? 2 * len - t : t);
    }
    case WrapMode::Once:
    case WrapMode::ClampForever:
      return static_cast<float>(std::clamp(time_, 0.0, len));
  }
  return 0;
}

void ClipState::AddMixingTransform(Transform& bone, bool recursive) {
  for (auto& m : mixing_) {
    if (m.transform == &bone) {
      m.recursive = recursive;
      return;
    }
  }
  std::string path = bone.object().name();
  if (owner_ && bone.IsChildOf(*owner_)) {
    path.clear();
    for (const Transform* t = &bone; t && t != owner_; t = t->parent()) {
      path = path.empty() ? t->object().name() : t->object().name() + "/" + path;
    }
  }
  mixing_.push_back({path, Ref<Transform>(&bone), recursive});
}

void ClipState::AddMixingTransform(const std::string& bonePath, bool recursive) {
  Transform* t = owner_ ? owner_->Find(bonePath) : nullptr;
  // A path that resolves now goes through the other overload, so the same bone given by path and
  // by reference shares one entry.
  if (t) {
    AddMixingTransform(*t, recursive);
    return;
  }
  for (auto& m : mixing_) {
    if (m.path == bonePath) {
      m.recursive = recursive;
      return;
    }
  }
  mixing_.push_back({bonePath, nullptr, recursive});
}

void ClipState::RemoveMixingTransform(Transform& bone) {
  mixing_.erase(std::remove_if(mixing_.begin(), mixing_.end(), [&](const MixingBone& m) { return m.transform == &bone; }),
                mixing_.end());
}

// ---- ClipPlayer ---------------------------------------------------------------------------------

void ClipPlayer::Awake() {
  AnimationSystem::Get().Add(this);
  Build();
}

void ClipPlayer::OnEnable() {
  if (playAutomatically && !isPlaying()) {
    Build();
    if (!states_.empty()) Play();
  }
}

void ClipPlayer::Build() {
  if (built_) return;
  // Set before the work, because FindState below calls Build while this is false and would recurse
  // without end. Later changes to clips are not read again.
  built_ = true;
  auto scratchDef = std::make_shared<ClipDef>();
  scratchDef->name = "";
  scratch_ = std::make_unique<ClipState>();
  scratch_->def_ = scratchDef;
  for (const auto& e : clips) {
    if (!e.def) continue;
    if (FindState(e.def->name)) {
      log::Error(Who() + ": clips: \"" + e.def->name + "\" is listed twice; the first entry is kept.");
      continue;
    }
    AddClip(*e.def);
  }
  if (!clip.empty() && !FindState(clip)) {
    if (const ClipDef* def = AnimationSystem::Get().clips().Find(clip)) {
      AddClip(*def);
    } else {
      log::Error(Who() + ": clip: there is no clip named \"" + clip + "\" (neither in clips nor in data/anim/clips).");
    }
  }
}

void ClipPlayer::AddClip(const ClipDef& def) {
  auto state = std::make_unique<ClipState>();
  // Each call makes a new copy with its own address, and Step compares that address to notice a
  // replaced state.
  state->def_ = std::make_shared<const ClipDef>(def);
  state->speed = def.speed;
  state->wrapMode = def.wrap;
  state->owner_ = &transform();
  for (auto& s : states_) {
    if (s->name() == def.name) {
      // The new state takes the old one's place, which keeps the order and so the choice of the
      // first state in Play; pointers to the old state are dead after this.
      s = std::move(state);
      return;
    }
  }
  states_.push_back(std::move(state));
}

ClipState* ClipPlayer::FindState(const std::string& name) {
  // Lets calls made before Awake work; the const overload cannot build and finds nothing until
  // then.
  if (!built_) Build();
  for (auto& s : states_) {
    if (s->name() == name) return s.get();
  }
  return nullptr;
}

const ClipState* ClipPlayer::FindState(const std::string& name) const {
  for (const auto& s : states_) {
    if (s->name() == name) return s.get();
  }
  return nullptr;
}

ClipState* ClipPlayer::Lookup(const std::string& name, const char* call) {
  ClipState* s = FindState(name);
  if (!s && FirstReport(name)) {
    log::Error(Who() + ": " + call + ": there is no clip named \"" + name + "\"; calls with it do nothing.");
  }
  return s;
}

ClipState& ClipPlayer::operator[](const std::string& name) {
  if (ClipState* s = Lookup(name, "clip")) return *s;
  // A scratch state that no step ever plays: writes to it go nowhere.
  scratch_->enabled = false;
  scratch_->weight = 0;
  scratch_->time_ = 0;
  return *scratch_;
}

float ClipPlayer::ClipLength(const std::string& name) {
  ClipState* s = Lookup(name, "ClipLength");
  return s ? s->length() : 0.0f;
}

void ClipPlayer::StopState(ClipState& s) {
  ++s.serial_;
  s.enabled = false;
  s.weight = 0;
  s.target_ = 0;
  s.fadeLeft_ = 0;
  s.stopAtZero_ = false;
  s.time_ = 0;
  // Marks the next start as fresh so that an event at time 0 fires again.
  s.fresh_ = true;
}

void ClipPlayer::Fade(ClipState& s, float target, float fadeLength, bool stopAtZero) {
  ++s.serial_;
  s.target_ = target;
  s.stopAtZero_ = stopAtZero;
  // Nothing is left to do over time: the weight is set at once, and a fade-out ends in StopState
  // here rather than in a later Step.
  if (fadeLength <= 0 || s.weight == target) {
    s.weight = target;
    s.fadeLeft_ = 0;
    if (stopAtZero && target <= 0) StopState(s);
    return;
  }
  s.fadeLeft_ = fadeLength;
}

bool ClipPlayer::Play() {
  Build();
  std::string name = clip.empty() ? (states_.empty() ? "" : states_[0]->name()) : clip;
  if (name.empty()) {
    if (FirstReport("|default")) log::Error(Who() + ": Play: there is no default clip to play.");
    return false;
  }
  return Play(name);
}

bool ClipPlayer::Play(const std::string& name) {
  ClipState* s = Lookup(name, "Play");
  if (!s) return false;
  for (auto& o : states_) {
    if (o.get() != s && o->layer == s->layer && o->enabled) StopState(*o);
  }
  // A clip already running keeps its time, so Play on it does not start it over.
  if (!s->enabled) s->fresh_ = true;
  ++s->serial_;
  s->enabled = true;
  s->weight = 1;
  s->target_ = 1;
  s->fadeLeft_ = 0;
  s->stopAtZero_ = false;
  return true;
}

void ClipPlayer::CrossFade(const std::string& name, float fadeLength) {
  ClipState* s = Lookup(name, "CrossFade");
  if (!s) return;
  if (!s->enabled) {
    s->enabled = true;
    s->weight = 0;
    s->fresh_ = true;
  }
  Fade(*s, 1, fadeLength, false);
  for (auto& o : states_) {
    if (o.get() != s && o->layer == s->layer && o->enabled) Fade(*o, 0, fadeLength, true);
  }
}

void ClipPlayer::Blend(const std::string& name, float targetWeight, float fadeLength) {
  ClipState* s = Lookup(name, "Blend");
  if (!s) return;
  if (!s->enabled) {
    s->enabled = true;
    s->weight = 0;
    s->fresh_ = true;
  }
  // stopAtZero is off, so a clip blended to 0 stays enabled: its time runs on and its events still
  // fire, while Step leaves out its curves.
  Fade(*s, std::max(0.0f, targetWeight), fadeLength, false);
}

void ClipPlayer::Stop() {
  for (auto& s : states_) StopState(*s);
}

void ClipPlayer::Stop(const std::string& name) {
  if (ClipState* s = Lookup(name, "Stop")) StopState(*s);
}

void ClipPlayer::Rewind() {
  for (auto& s : states_) {
    ++s->serial_;
    s->time_ = 0;
    s->fresh_ = true;
  }
}

void ClipPlayer::Rewind(const std::string& name) {
  if (ClipState* s = Lookup(name, "Rewind")) {
    ++s->serial_;
    s->time_ = 0;
    s->fresh_ = true;
  }
}

bool ClipPlayer::IsPlaying(const std::string& name) const {
  const ClipState* s = FindState(name);
  return s && s->enabled;
}

bool ClipPlayer::isPlaying() const {
  for (const auto& s : states_) {
    if (s->enabled) return true;
  }
  return false;
}

bool ClipPlayer::FireEvents(ClipState& s, double from, double to, bool fresh) {
  const ClipDef& def = *s.def_;
  if (def.events.empty()) return true;
  // An event at 0 already counts at t = 0, so both ends would count 1 and it would be missed. From
  // -0.000002 the count is 0, and the first step fires it. The shift has to stay larger than the
  // tolerance in EventPassesUpTo.
  if (fresh) from -= 2 * kEps;
  bool repeats = s.wrapMode == WrapMode::Loop || s.wrapMode == WrapMode::PingPong;
  Ref<ClipPlayer> self(this);
  auto keep = s.def_;  // the state may be replaced by AddClip from an event
  for (const auto& e : keep->events) {
    double at = static_cast<double>(e.time) * def.length;
    long long a = anim_detail::EventPassesUpTo(from, at, def.length, repeats);
    // Looping over 1 s with an event at 0.25, a step from 0.9 to 2.3 counts 1 and then 3, so the
    // event fires twice.
    long long b = anim_detail::EventPassesUpTo(to, at, def.length, repeats);
    long long n = b > a ? b - a : a - b;
    for (long long k = 0; k < n; ++k) {
      if (!anim_detail::SendToObject(object(), e.function, e.arg)) {
        if (FirstReport("event|" + def.name + "|" + e.function)) {
          log::Error(Who() + ": clip \"" + def.name + "\": animation event \"" + e.function +
                     "\": no component of " + object().Path() + " has an operation of that name.");
        }
        break;
      }
      // An event may have destroyed this player; false tells Step to leave without touching a
      // member.
      if (!self) return false;
    }
  }
  return true;
}

void ClipPlayer::Step(float frameTime) {
  // First every playing clip advances and fades and the curves are written; then the events fire,
  // so that an event sees the pose of its frame; then clips that ended stop.
  struct Pass {
    ClipState* state;
    std::shared_ptr<const ClipDef> def;
    uint32_t serial;
    double from, to;
    bool fresh, stop;
  };
  std::vector<Pass> passes;
  bool anyCurves = false;
  for (auto& owned : states_) {
    ClipState* s = owned.get();
    if (!s->enabled) continue;
    double len = s->length();
    Pass p{s, s->def_, s->serial_, s->time_, 0, s->fresh_, false};
    s->fresh_ = false;
    s->time_ += static_cast<double>(frameTime) * s->speed;
    if (s->wrapMode == WrapMode::ClampForever) {
      s->time_ = std::clamp(s->time_, 0.0, len);
    } else if (s->wrapMode == WrapMode::Once) {
      // kEps ends the clip in the frame it is due even when the added frame times fall short of
      // the length by rounding; a time below 0 ends it when played backwards.
      p.stop = s->time_ + kEps >= len || s->time_ < 0;
    }
    p.to = s->wrapMode == WrapMode::Once ? std::clamp(s->time_, -kEps, len) : s->time_;
    if (s->fadeLeft_ > 0) {
      // Linear towards the target so that it is reached exactly when the fade time is up.
      if (s->fadeLeft_ <= frameTime + 1e-6f) {
        s->weight = s->target_;
        s->fadeLeft_ = 0;
      } else {
        // Covers the share of the remaining way that this frame has of the remaining time. From 0
        // to 1 with 0.3 s left, frames of 0.1 s give 1/3, 2/3 and then 1 through the branch above.
        s->weight += (s->target_ - s->weight) * (frameTime / s->fadeLeft_);
        s->fadeLeft_ -= frameTime;
      }
      if (s->stopAtZero_ && s->weight <= 0) p.stop = true;
    }
    if (!s->def_->curves.empty() && s->weight > 0) {
      for (const auto& c : s->def_->curves) curves_.Add(c, s->sampleTime(), s->weight);
      anyCurves = true;
    }
    passes.push_back(std::move(p));
  }
  if (anyCurves) curves_.Apply(object(), Who());

  Ref<ClipPlayer> self(this);
  for (auto& p : passes) {
    // The state may have been replaced (AddClip) or restarted by an earlier event.
    bool present = std::any_of(states_.begin(), states_.end(), [&](const auto& o) { return o.get() == p.state; });
    // The pass holds its definition, so no new one can have the same address, and a state created
    // where the old one was is still told apart.
    if (!present || p.state->def_ != p.def) continue;
    // A changed serial means that an event stopped, restarted or faded this clip, so the noted
    // times are outdated and its events are left out.
    if (p.state->enabled && p.state->serial_ == p.serial && !FireEvents(*p.state, p.from, p.to, p.fresh)) return;
    if (!self) return;
    // Comes after the events, as StopState sets the time back; the serial is compared again
    // because the clip's own events may have changed its state.
    if (p.stop && p.state->serial_ == p.serial) StopState(*p.state);
  }
}

}  // namespace engine
