/*
 * Turns scene-data bindings into calls on components and drives the button, slider and toggle
 * built on them. Reading a binding stores its operation and argument at once, while its target is
 * filled in by a deferred lookup, so Invoke has to cope with a target that was never set. The
 * setters store the constrained value, refresh the linked visual and then notify; the
 * WithoutNotify variants stop before that last step.
 */
#include "engine/ui/controls.h"

#include <cmath>
#include <stdexcept>

#include "engine/audio/audio_system.h"
#include "engine/core/runtime_internal.h"
#include "engine/core/scene_json.h"

namespace engine {

// ---- bindings -----------------------------------------------------------------------------------

void FieldCodec<UiCall>::Read(const SceneValue& value, UiCall& out, LoadContext& ctx) {
  const nlohmann::json& v = Json(value);
  if (!v.is_object()) detail::TypeMismatch(v, "a binding {\"target\": \"#id\", \"op\": \"Name\"}");
  for (auto it = v.begin(); it != v.end(); ++it) {
    if (it.key() != "target" && it.key() != "op" && it.key() != "arg" && it.key() != "comment") {
      ctx.Error("unknown binding key \"" + it.key() + "\" (target, op, arg)");
    }
  }
  if (!v.contains("op") || !v["op"].is_string() || v["op"].get<std::string>().empty()) {
    throw std::invalid_argument("a binding needs \"op\": the exact name of an operation");
  }
  out.op = v["op"].get<std::string>();
  if (v.contains("arg")) {
    const nlohmann::json& a = v["arg"];
    // The integer test must come before the general number test, which integers pass too: 3 is
    // kept as an int, 3.0 as a float.
    if (a.is_boolean()) {
      out.arg = a.get<bool>();
    } else if (a.is_number_integer()) {
      out.arg = a.get<int>();
    } else if (a.is_number()) {
      out.arg = a.get<float>();
    } else if (a.is_string()) {
      out.arg = a.get<std::string>();
    } else {
      throw std::invalid_argument("\"arg\" must be true or false, a number or a text");
    }
    out.hasArg = true;
  }
  std::string id;
  if (!v.contains("target") || !detail::ReadId(v["target"], id)) {
    throw std::invalid_argument("a binding needs \"target\": \"#id\" of an object or component");
  }
  std::string op = out.op;
  // The callback holds `out` by reference, so the UiCall must stay at the same address until the
  // callback has run. The operation name is a local and is therefore captured by value.
  ctx.Defer(
      id,
      [&out, op](const IdTarget& t) {
        // An id that names a component is not widened to its siblings: if that component lacks the
        // operation, the lookup fails.
        if (t.component) {
          if (!t.component->Type().FindOp(op)) return false;
          out.target = t.component;
          return true;
        }
        if (t.object) {
          for (const auto& c : t.object->components()) {
            if (c->alive() && c->Type().FindOp(op)) {
              out.target = c.get();
              return true;
            }
          }
        }
        return false;
      },
      "an object or component with an operation named \"" + op + "\"");
}

void UiEvent::Invoke(const OpArg& value, const Component& sender, const char* eventName) const {
  // Copies: a call may add listeners or rebind the control.
  const std::vector<UiCall> calls_now = calls;
  const auto listeners_now = listeners_;
  for (const UiCall& c : calls_now) {
    Component* target = c.target.get();
    if (!target) {
      if (c.target.WasSet()) {
        sender.ReportError(std::string(eventName) + ": the target of \"" + c.op + "\" was destroyed; the call is skipped.");
      }
      continue;  // never bound: the load already reported it
    }
    // A fixed argument wins over the event's value, and the value goes only to an operation of
    // arity 1. A toggle switched on thus passes true to SetActive, while Hide gets an empty OpArg.
    const OpInfo* info = target->Type().FindOp(c.op);
    OpArg arg = c.hasArg ? c.arg : (info && info->arity == 1 ? value : OpArg{});
    target->CallOperation(c.op, arg);
  }
  for (const auto& listener : listeners_now) {
    RuntimeInternal::Guard(&sender, [&] { listener(value); });
  }
}

// ---- controls -----------------------------------------------------------------------------------

KORVATH_REGISTER(Selectable) {
  t.Field("interactable", &Selectable::interactable).Field("clickSound", &Selectable::clickSound);
}

void Selectable::Click(const std::function<void()>& calls) {
  // The calls may destroy this control (a button that loads another scene), so what the click
  // sound needs is copied before they run.
  const std::string sound = clickSound;
  if (sound.empty()) {
    calls();
    return;
  }
  const std::string source = object().Path();
  AudioSystem& audio = AudioSystem::Get();
  // A different voice id after the calls means that a sound was started meanwhile, and the click
  // stays quiet. If the id was 7 and is now 8, the function returns; if it is still 7, the clip
  // plays.
  const VoiceId before = audio.lastVoiceId();
  calls();
  if (audio.lastVoiceId() != before) return;
  if (AudioClipRef clip = audio.clips().Find(sound)) audio.PlayUnattached(clip, 1.0f, source);
}

KORVATH_REGISTER(Button) {
  t.Base<Selectable>().Field("onClick", &Button::onClick).Field("cancel", &Button::cancel).Op("Press", &Button::Press);
}

void Button::OnPointerClick(const PointerEvent&) { Press(); }

// Pointer clicks and the registered operation both pass through here, so one interactable check
// covers both.
void Button::Press() {
  if (!IsInteractable()) return;
  Click([this] { onClick.Invoke({}, *this, "onClick"); });
}

// A static member, so that it may name the private value_. Loading writes that field without going
// through SetValue, which is why Awake has to constrain it.
void Slider::Describe(TypeBuilder<Slider>& t) {
  t.Base<Selectable>()
      .Field("minValue", &Slider::minValue)
      .Field("maxValue", &Slider::maxValue)
      .Field("wholeNumbers", &Slider::wholeNumbers)
      .Field("value", &Slider::value_)
      .Field("onValueChanged", &Slider::onValueChanged)
      .Field("fillRect", &Slider::fillRect)
      .Op("SetValue", &Slider::SetValue);
}

KORVATH_REGISTER(Slider) { Slider::Describe(t); }

// Repairs the range first, because the value is then constrained against it: bounds 10 and 0 with
// value 12 become 0..10 and 10. The correction does not invoke onValueChanged.
void Slider::Awake() {
  if (!std::isfinite(minValue) || !std::isfinite(maxValue)) {
    ReportError("minValue and maxValue must be numbers; 0..1 is used.");
    minValue = 0;
    maxValue = 1;
  } else if (maxValue < minValue) {
    ReportError("maxValue " + std::to_string(maxValue) + " is below minValue " + std::to_string(minValue) +
                "; they are swapped.");
    std::swap(minValue, maxValue);
  }
  float v = Constrain(value_);
  if (v != value_) {
    ReportError("value " + std::to_string(value_) + " lies outside " + std::to_string(minValue) + ".." +
                std::to_string(maxValue) + "; it is clamped.");
  }
  value_ = v;
  UpdateVisuals();
}

float Slider::Constrain(float v) const {
  // NaN or infinity yields the current value, which SetValue then sees as no change.
  if (!std::isfinite(v)) return value_;
  // The bounds are public and may be changed after Awake, so their order is not relied on here.
  float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  // The bounds move inwards to whole numbers as well, otherwise clamping could bring a fraction
  // back. In 0.5..3.7 the input 3.6 rounds to 4 and is then clamped to 3.
  if (wholeNumbers) {
    v = std::round(v);
    lo = std::ceil(lo);
    hi = std::floor(hi);
  }
  return Clamp(v, lo, hi);
}

// Compares after constraining, so pushing against an end does not notify again: at 1 in 0..1,
// SetValue(5) returns early. The value and the fill are updated before the event, so handlers that
// read value() get the new one.
void Slider::SetValue(float v) {
  float nv = Constrain(v);
  if (nv == value_) return;
  value_ = nv;
  UpdateVisuals();
  onValueChanged.Invoke(value_, *this, "onValueChanged");
}

void Slider::SetValueWithoutNotify(float v) {
  value_ = Constrain(v);
  UpdateVisuals();
}

float Slider::normalizedValue() const {
  // Equal bounds would divide by zero. Otherwise 30 in 20..60 gives 10 / 40 = 0.25.
  if (maxValue == minValue) return 0;
  return Clamp01((value_ - minValue) / (maxValue - minValue));
}

// Rounding is left to SetValue: on 0..10 with wholeNumbers, 0.37 becomes 3.7 and then 4.
void Slider::SetNormalizedValue(float t) { SetValue(LerpUnclamped(minValue, maxValue, Clamp01(t))); }

void Slider::FromPointer(const PointerEvent& e) {
  if (!IsInteractable()) return;
  auto* rt = GetComponent<RectTransform>();
  if (!rt) return;
  Vec2 local;
  if (!ScreenPointToLocalPointInRectangle(*rt, e.position, local)) return;
  Rect r = rt->rect();
  if (r.width <= 0) return;
  // Local x is measured from the pivot, so the left edge r.x is subtracted. With width 200 and a
  // centred pivot, r.x is -100 and local x 50 gives 150 / 200 = 0.75. A drag past either end is
  // clamped to that end.
  SetNormalizedValue((local.x - r.x) / r.width);
}

void Slider::OnPointerDown(const PointerEvent& e) { FromPointer(e); }
void Slider::OnDrag(const PointerEvent& e) { FromPointer(e); }

// Writes only the anchor; the fill's rectangle follows when its layout is next refreshed.
void Slider::UpdateVisuals() {
  if (RectTransform* fill = fillRect.get()) fill->anchorMax.x = normalizedValue();
}

void Toggle::Describe(TypeBuilder<Toggle>& t) {
  t.Base<Selectable>()
      .Field("isOn", &Toggle::isOn_)
      .Field("onValueChanged", &Toggle::onValueChanged)
      .Field("graphic", &Toggle::graphic)
      .Op("SetIsOn", &Toggle::SetIsOn);
}

KORVATH_REGISTER(Toggle) { Toggle::Describe(t); }

// Brings the graphic in line with the loaded state without notifying.
void Toggle::Awake() { UpdateVisuals(); }

void Toggle::SetIsOn(bool on) {
  if (on == isOn_) return;
  isOn_ = on;
  UpdateVisuals();
  onValueChanged.Invoke(isOn_, *this, "onValueChanged");
}

void Toggle::SetIsOnWithoutNotify(bool on) {
  isOn_ = on;
  UpdateVisuals();
}

void Toggle::OnPointerClick(const PointerEvent&) {
  // The flip runs inside Click, so a sound started by an onValueChanged binding replaces the click
  // sound. SetIsOn called from code plays no click.
  if (IsInteractable()) Click([this] { SetIsOn(!isOn_); });
}

void Toggle::UpdateVisuals() {
  if (Graphic* g = graphic.get(); g && g->enabled() != isOn_) g->SetEnabled(isOn_);
}

}  // namespace engine
