// Buttons, sliders and toggles: their bindings reach named operations, with the control's value or
// a fixed argument; bad bindings are load errors; a failing operation is guarded.
#include <gtest/gtest.h>

#include "engine/audio/audio_system.h"
#include "engine/ui/ui_system.h"
#include "tests/engine/ui/ui_probes.h"
#include "tests/support/scene_fixture.h"

namespace {

using engine::InputSystem;
using engine::log::Level;
using ui_test::Events;
using Strings = std::vector<std::string>;

// Events() is one list shared by the whole process, so it still holds the previous test's records
// until SetUp clears it. Each test loads a scene, drives it through input or direct calls, then
// compares that list.
class UiControls : public korvath_test::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    Events().clear();
  }
  // Touch input takes effect when a frame runs. The second Frames(1) therefore has to come before
  // a test reads Events(), or the up and the click would be missing.
  void Tap(engine::Vec2 p) {
    InputSystem::Get().TouchDown(0, p);
    Frames(1);
    InputSystem::Get().TouchUp(0, p);
    Frames(1);
  }
  template <class T>
  T* Control(const std::string& path) {
    // A path that finds no object gives null rather than a failure, so a test that isn't sure of
    // its scene should assert the result before using it.
    auto* o = engine::UiSystem::FindByPath(path);
    return o ? o->GetComponent<T>() : nullptr;
  }
};

// A 300 x 40 control at the screen centre (x 490..790, y 340..380) with the given component.
std::string OneControl(const std::string& component) {
  // The component text is spliced in after the Image, inside the same array, so it must be a JSON
  // object without a trailing comma. "#target" names an object and "#probe" the component on it;
  // bindings accept either. The labels "t" and "o" tell the two probes apart in Events().
  return R"({"objects": [
    {"name": "Target", "id": "target", "components": [{"type": "OpProbe", "id": "probe", "label": "t"}]},
    {"name": "Other", "id": "other", "components": [{"type": "OpProbe", "label": "o"}]},
    {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
      {"name": "Control", "components": [{"type": "RectTransform", "sizeDelta": [300, 40]}, {"type": "Image"},
                                         )" + component + R"(]}]}]})";
}

TEST_F(UiControls, ButtonCallsItsBoundOperationsInOrder) {
  Load(OneControl(R"({"type": "Button", "onClick": [
      {"target": "#target", "op": "Clicked"},
      {"target": "#probe", "op": "Level", "arg": 3},
      {"target": "#other", "op": "Message", "arg": "hello"},
      {"target": "#target", "op": "Boom"},
      {"target": "#target", "op": "Flag", "arg": true}]})"));
  // Checked before the tap, because Boom logs its own error once it is clicked; up to here the
  // count covers loading alone.
  ASSERT_EQ(log_->ErrorCount(), 0u);
  Tap({640, 360});
  // Five bindings leave four records: Boom throws without recording anything, and Flag after it
  // still runs.
  EXPECT_EQ(Events(), (Strings{"t.Clicked", "t.Level(3)", "o.Message(hello)", "t.Flag(true)"}));
  EXPECT_TRUE(log_->Contains("OpProbe: boom", Level::Error));  // the failing call ends alone

  // Not interactable, or disabled: clicks do nothing.
  Events().clear();
  Control<engine::Button>("Canvas/Control")->interactable = false;
  Tap({640, 360});
  // Switched back on so that the next tap is blocked by the disabled component alone, not by this
  // flag.
  Control<engine::Button>("Canvas/Control")->interactable = true;
  Control<engine::Button>("Canvas/Control")->SetEnabled(false);
  Tap({640, 360});
  EXPECT_EQ(Events(), Strings{});
}

TEST_F(UiControls, SliderPassesItsValueAndFollowsThePointer) {
  // Amount has no "arg" and receives the slider's value, Clicked takes no parameter, and Level
  // gets its fixed 7. Each change of value therefore adds three records.
  Load(OneControl(R"({"type": "Slider", "minValue": 0, "maxValue": 100, "value": 10, "onValueChanged": [
      {"target": "#target", "op": "Amount"}, {"target": "#target", "op": "Clicked"},
      {"target": "#other", "op": "Level", "arg": 7}]})"));
  ASSERT_EQ(log_->ErrorCount(), 0u);
  auto* slider = Control<engine::Slider>("Canvas/Control");
  ASSERT_TRUE(slider);
  EXPECT_EQ(slider->value(), 10.0f);
  EXPECT_EQ(Events(), Strings{});  // the loaded value does not notify

  // Down at a quarter of the width, drag to three quarters, then past the right end.
  InputSystem::Get().TouchDown(0, {565, 360});
  Frames(1);
  InputSystem::Get().TouchMove(0, {715, 370});
  Frames(1);
  // This x is outside the control, yet the drag still belongs to the slider that got the down.
  // (900 - 490) / 300 is about 1.37, which clamps to the maximum of 100. The up at the same point
  // changes nothing, so it adds no records.
  InputSystem::Get().TouchMove(0, {900, 370});
  InputSystem::Get().TouchUp(0, {900, 370});
  Frames(1);
  EXPECT_EQ(slider->value(), 100.0f);
  // The first two amounts come from the pointer's place across the width: (565 - 490) / 300 = 0.25
  // gives 25 and (715 - 490) / 300 = 0.75 gives 75. The six decimals come from std::to_string in
  // the probe.
  EXPECT_EQ(Events(), (Strings{"t.Amount(25.000000)", "t.Clicked", "o.Level(7)", "t.Amount(75.000000)", "t.Clicked",
                               "o.Level(7)", "t.Amount(100.000000)", "t.Clicked", "o.Level(7)"}));

  // Setting the same value again notifies nobody; out-of-range values clamp.
  Events().clear();
  slider->SetValue(100);
  // Clamped to 0, which differs from the current 100, so this call alone produces the three
  // records below.
  slider->SetValue(-5);
  EXPECT_EQ(slider->value(), 0.0f);
  EXPECT_EQ(Events(), (Strings{"t.Amount(0.000000)", "t.Clicked", "o.Level(7)"}));
}

TEST_F(UiControls, SliderWithWholeNumbersRoundsAndRepairsABadRange) {
  // The limits are reversed and get repaired to 1..5; the value 9 is then brought down to 5. Both
  // faults are logged, but the slider still loads and works.
  Load(OneControl(R"({"type": "Slider", "minValue": 5, "maxValue": 1, "wholeNumbers": true, "value": 9})"));
  EXPECT_TRUE(log_->Contains("Slider: Canvas/Control: maxValue 1.000000 is below minValue 5.000000", Level::Error));
  EXPECT_TRUE(log_->Contains("Slider: Canvas/Control: value 9.000000 lies outside", Level::Error));
  auto* slider = Control<engine::Slider>("Canvas/Control");
  EXPECT_EQ(slider->minValue, 1.0f);
  EXPECT_EQ(slider->value(), 5.0f);
  slider->SetValue(2.4f);
  EXPECT_EQ(slider->value(), 2.0f);
  // Half of the repaired range: 1 + 0.5 * (5 - 1) = 3, which also shows that the upper limit
  // became 5.
  slider->SetNormalizedValue(0.5f);
  EXPECT_EQ(slider->value(), 3.0f);
}

TEST_F(UiControls, ToggleFlipsOnClickAndPassesItsState) {
  // "graphic" refers to the Image component of the child, not to its object; the toggle shows its
  // state by enabling and disabling that component.
  Load(R"({"objects": [
    {"name": "Target", "id": "target", "components": [{"type": "OpProbe", "label": "t"}]},
    {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
      {"name": "Toggle", "components": [{"type": "RectTransform", "sizeDelta": [40, 40]}, {"type": "Image"},
        {"type": "Toggle", "isOn": false, "graphic": "#check",
         "onValueChanged": [{"target": "#target", "op": "Flag"}, {"target": "#target", "op": "Message", "arg": "x"}]}],
       "children": [{"name": "Check", "components": [{"type": "RectTransform"}, {"type": "Image", "id": "check"}]}]}]}]})");
  ASSERT_EQ(log_->ErrorCount(), 0u);
  auto* toggle = Control<engine::Toggle>("Canvas/Toggle");
  auto* check = Control<engine::Image>("Canvas/Toggle/Check");
  EXPECT_FALSE(toggle->isOn());
  EXPECT_FALSE(check->enabled());
  Tap({640, 360});  // the check mark is hit, the click bubbles to the toggle
  EXPECT_TRUE(toggle->isOn());
  EXPECT_TRUE(check->enabled());
  // The check mark is enabled by now and lies over the toggle as its child, so it can take the hit
  // itself and the click has to bubble up.
  Tap({640, 360});
  EXPECT_FALSE(toggle->isOn());
  toggle->SetIsOnWithoutNotify(true);
  // Two taps give two pairs; the silent change adds none. Flag receives the new state, while
  // Message gets its fixed "x" both when turning on and when turning off.
  EXPECT_EQ(Events(), (Strings{"t.Flag(true)", "t.Message(x)", "t.Flag(false)", "t.Message(x)"}));
}

TEST_F(UiControls, BadBindingsAreLoadErrorsAndTheGoodOnesStillWork) {
  // The index in each message is the position in this array, counting bad entries too. The first
  // three bindings are dropped; the one with the unknown key "when" is reported but kept, so it
  // still calls Clicked.
  Load(OneControl(R"({"type": "Button", "onClick": [
      {"target": "#target", "op": "NoSuchOp"},
      {"target": "#nobody", "op": "Clicked"},
      {"target": "#target"},
      {"target": "#target", "op": "Clicked", "when": 1},
      {"target": "#target", "op": "Level", "arg": 4}]})"));
  EXPECT_TRUE(log_->Contains(
      "test-scene: Canvas/Control: Button.onClick[0]: \"#target\" is not an object or component with an operation "
      "named \"NoSuchOp\"",
      Level::Error));
  EXPECT_TRUE(log_->Contains("Button.onClick[1]: there is no object with id \"#nobody\"", Level::Error));
  EXPECT_TRUE(log_->Contains("Button.onClick[2]: a binding needs \"op\"", Level::Error));
  EXPECT_TRUE(log_->Contains("Button.onClick[3]: unknown binding key \"when\"", Level::Error));
  EXPECT_EQ(log_->ErrorCount(), 4u);
  Tap({640, 360});
  EXPECT_EQ(Events(), (Strings{"t.Clicked", "t.Level(4)"}));

  // A target destroyed later is reported when the button is clicked, and the rest still runs.
  Events().clear();
  // Both surviving bindings point at this object, so the next tap can't record anything.
  engine::Runtime::Get().DestroyNow(Find("Target"));
  Tap({640, 360});
  EXPECT_TRUE(log_->Contains("Button: Canvas/Control: onClick: the target of \"Clicked\" was destroyed", Level::Error));
  EXPECT_EQ(Events(), Strings{});
}

// Every click of a button or a toggle sounds the interface click (data/audio's "UIClick") without
// position, through the global volume; a click whose own calls sound something plays only that.
TEST_F(UiControls, ClicksSoundTheInterfaceClickUnlessTheirCallsSoundedOne) {
  using Kind = engine::AudioEvent::Kind;
  struct Case {
    const char* name;
    std::string control;
    float volume;
    Strings sounds;  // "clip@source" of every start
    float gain;      // of the first start
  };
  // Ends in a comma because it is inserted in front of another element of the "objects" array.
  // With playOnAwake off, only a click can start it.
  const std::string chime = R"({"name": "Chime", "components": [{"type": "AudioSource", "id": "chime", "clip": "Chime", "playOnAwake": false}]},)";
  const Case cases[] = {
      {"button", R"({"type": "Button"})", 1, {"UIClick@Canvas/Control"}, 1},
      {"toggle", R"({"type": "Toggle"})", 1, {"UIClick@Canvas/Control"}, 1},
      {"sound off", R"({"type": "Button"})", 0, {"UIClick@Canvas/Control"}, 0},
      {"own sound", R"({"type": "Button", "onClick": [{"target": "#chime", "op": "Play"}]})", 1, {"Chime@Chime"}, 1},
      {"silent", R"({"type": "Button", "clickSound": ""})", 1, {}, 0},
      {"not interactable", R"({"type": "Button", "interactable": false})", 1, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The loop below reads everything the recorder holds, so each case has to start from a fresh
    // runtime.
    engine::Runtime::Reset();
    std::string scene = OneControl(c.control);
    // The search text must match OneControl's spelling exactly; if it weren't found, insert would
    // throw std::out_of_range.
    scene.insert(scene.find("{\"name\": \"Canvas\""), chime);
    Load(scene);
    ASSERT_EQ(log_->ErrorCount(), 0u);
    // Set in every pass, so the 0 of "sound off" doesn't carry over. At volume 0 the click is
    // still started, with gain 0.
    engine::audio::SetVolume(c.volume);
    Tap({640, 360});
    Strings sounds;
    float gain = 0;
    for (const engine::AudioEvent& e : engine::audio::Recorder()->events()) {
      if (e.kind != Kind::OneShot && e.kind != Kind::Play) continue;
      if (sounds.empty()) gain = e.gain;
      sounds.push_back(e.clip + "@" + e.source);
    }
    EXPECT_EQ(sounds, c.sounds);
    if (!sounds.empty()) {
      EXPECT_FLOAT_EQ(gain, c.gain);
      // rfind with position 0 is a prefix test. The interface click is a one-shot, whereas an
      // AudioSource's own sound is a Play; either must be the first event recorded.
      EXPECT_EQ(engine::audio::Recorder()->events()[0].kind, c.sounds[0].rfind("UIClick", 0) == 0 ? Kind::OneShot : Kind::Play);
    }
    Frames(120);  // every sound has ended
    EXPECT_EQ(engine::audio::Recorder()->liveCount(), 0u);
  }
}

}  // namespace
