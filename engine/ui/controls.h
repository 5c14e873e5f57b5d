#pragma once
// Buttons, sliders and toggles, and the bindings that connect them to named operations.
//
// A binding list in the scene data:
//   "onClick": [{"target": "#gm", "op": "StopGame"}, {"target": "#shop", "op": "ShowBuyWeaponPreview", "arg": 3}]
// "target" names an object (its first component that has the operation is taken) or a component
// by its id; "op" is the operation's exact registered name; "arg" (optional) is a fixed argument
// (true/false, a number or a text). Without "arg", an operation that takes an argument receives the
// control's value: the slider's float, the toggle's bool. A target without that operation is a
// load error naming the file, object and field; the binding is dropped.
#include <functional>
#include <string>
#include <vector>

#include "engine/ui/graphics.h"
#include "engine/ui/pointer.h"

namespace engine {

/// One bound call: an operation of a component, with an optional fixed argument.
struct UiCall {
  Ref<Component> target;
  std::string op;
  OpArg arg;            // used when hasArg
  bool hasArg = false;
};

template <>
struct FieldCodec<UiCall> {
  static void Read(const SceneValue& v, UiCall& out, LoadContext& ctx);
};

/// The calls of one control event, plus listeners added by code.
class UiEvent {
 public:
  std::vector<UiCall> calls;

  /// Adds a code listener; it receives the event's value (none, float or bool).
  void AddListener(std::function<void(const OpArg&)> listener) { listeners_.push_back(std::move(listener)); }
  void RemoveAllListeners() { listeners_.clear(); }
  /// Runs every call and listener in order, each inside the guard. `sender` names the control in
  /// error lines; a call whose target was destroyed is logged and skipped.
  void Invoke(const OpArg& value, const Component& sender, const char* eventName) const;

 private:
  std::vector<std::function<void(const OpArg&)>> listeners_;
};

template <>
struct FieldCodec<UiEvent> {
  static void Read(const SceneValue& v, UiEvent& out, LoadContext& ctx) { FieldCodec<std::vector<UiCall>>::Read(v, out.calls, ctx); }
};

/// Base of the controls: the interactable flag.
class Selectable : public Component, public IPointerHandler {
  KORVATH_COMPONENT(Selectable)
 public:
  bool interactable = true;
  /// The clip a click plays without position (a name from data/audio; "" for none). It stays
  /// quiet when the click's own calls started a sound (the shop's purchase chimes).
  std::string clickSound = "UIClick";
  /// Interactable, enabled and on an active object.
  bool IsInteractable() const { return interactable && isActiveAndEnabled(); }

 protected:
  /// Runs `calls` (the control's bindings), then the click sound unless they sounded one.
  void Click(const std::function<void()>& calls);
};

/// Calls its onClick bindings when clicked (pointer down and up over it) while interactable.
class Button : public Selectable {
  KORVATH_COMPONENT(Button)
 public:
  UiEvent onClick;
  bool cancel = false;  // a panel's back or close button: the pad's B clicks it (ui_navigation.h)
  void OnPointerClick(const PointerEvent&) override;
  /// Clicks from code (also bound as the operation "Press"); does nothing while not interactable.
  void Press();
};

/// A horizontal slider, minimum at the left. Pointer down and drags set the value from the
/// pointer's position along its rectangle.
class Slider : public Selectable {
  KORVATH_COMPONENT(Slider)
 public:
  float minValue = 0;
  float maxValue = 1;
  bool wholeNumbers = false;  // values are rounded to integers
  UiEvent onValueChanged;     // receives the new value (float)
  Ref<RectTransform> fillRect;  // optional: its anchorMax.x follows the normalised value

  void Awake() override;
  float value() const { return value_; }
  /// Clamps (and rounds with wholeNumbers); calls onValueChanged when the value changed.
  void SetValue(float v);
  void SetValueWithoutNotify(float v);
  /// 0..1 between minValue and maxValue.
  float normalizedValue() const;
  void SetNormalizedValue(float t);

  void OnPointerDown(const PointerEvent& e) override;
  void OnDrag(const PointerEvent& e) override;

  static void Describe(TypeBuilder<Slider>& t);

 private:
  float Constrain(float v) const;
  void FromPointer(const PointerEvent& e);
  void UpdateVisuals();
  float value_ = 0;
};

/// An on/off switch: a click flips it. The optional graphic (the check mark) is enabled while on.
class Toggle : public Selectable {
  KORVATH_COMPONENT(Toggle)
 public:
  UiEvent onValueChanged;  // receives the new state (bool)
  Ref<Graphic> graphic;

  void Awake() override;
  bool isOn() const { return isOn_; }
  /// Calls onValueChanged when the state changed.
  void SetIsOn(bool on);
  void SetIsOnWithoutNotify(bool on);
  void OnPointerClick(const PointerEvent&) override;

  static void Describe(TypeBuilder<Toggle>& t);

 private:
  void UpdateVisuals();
  bool isOn_ = true;
};

}  // namespace engine
