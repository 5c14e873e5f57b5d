/*
 * Connects the setting and key controls below the page's object to GameSettings, and runs the wait
 * for a new key. Wiring happens once and fills two lists of controls; after that the listeners
 * only write to GameSettings, and Refresh copies the values back whenever Update sees a revision
 * other than the one last shown. A key wait starts with a click, is polled from Update, and ends
 * with a key, a cancel or the page being disabled.
 */
#include "game/menu/settings_page.h"

#include <cmath>

#include "engine/input/input.h"
#include "engine/platform/log.h"
#include "engine/platform/prefs.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphics.h"
#include "game/flow/game_manager.h"

namespace Korvath {

KORVATH_REGISTER(SettingControl) {
  t.Field("setting", &SettingControl::setting)
      .Field("valueText", &SettingControl::valueText)
      .Field("swatch", &SettingControl::swatch);
}

KORVATH_REGISTER(KeyBindingButton) {
  t.Field("action", &KeyBindingButton::action).Field("keyText", &KeyBindingButton::keyText);
}

KORVATH_REGISTER(SettingsPage) {
  t.Field("message", &SettingsPage::message)
      .Op("ResetAll", &SettingsPage::ResetAll)
      .Op("ResetBindings", &SettingsPage::ResetBindings);
}

namespace {

/// The page's sentence for a refused key.
std::string Refusal(KeyBindings::Result r, engine::KeyCode key, Action holder) {
  const std::string name = engine::KeyName(key);
  // Capture asks for a sentence only when the result is not Bound; Bound would get the default
  // text. The holder matters for Taken alone.
  switch (r) {
    case KeyBindings::Result::Taken:
      return name + " 已用于 " + InfoOf(holder).label;
    case KeyBindings::Result::KeptByApp:
      return "F3 和 F12 留给游戏本身";
    case KeyBindings::Result::ArrowKey:
      return "方向键总是用来走动";
    default:
      return "只能用键盘按键或鼠标按键";
  }
}

}  // namespace

void SettingsPage::Start() {
  if (GameManager* manager = GameManager::_Instance.get()) manager->AddGameNotifier(this);
  Wire();
}

void SettingsPage::Wire() {
  // Both Start and Update come here, and a second pass would add every listener twice.
  if (wired_) return;
  wired_ = true;
  for (SettingControl* c : object().GetComponentsInChildren<SettingControl>(true)) {
    Setting s;
    if (!GameSettings::FromName(c->setting, s)) {
      c->ReportError("setting: there is no setting named \"" + c->setting + "\"; the control does nothing");
      continue;
    }
    // Listed before its kind of control is known, so an object without Slider, Toggle or Button
    // still shows its value text and swatch.
    controls_.push_back({engine::Ref<SettingControl>(c), s});
    const SettingInfo& info = GameSettings::Info(s);
    engine::SceneObject& o = c->object();
    // The first kind found decides: an object with both a Slider and a Toggle is edited through
    // the Slider only.
    if (auto* slider = o.GetComponent<engine::Slider>()) {
      slider->minValue = info.min;
      slider->maxValue = info.max;
      engine::Ref<engine::Slider> ref(slider);
      slider->onValueChanged.AddListener([ref, s, step = info.step](const engine::OpArg&) {
        // Snaps to a multiple of the step, counted from 0 and not from the minimum: with a step of
        // 0.05, 0.83 gives 16.6 steps, rounds to 17 and is stored as 0.85.
        if (engine::Slider* sl = ref.get()) GameSettings::Set(s, std::round(sl->value() / step) * step);
      });
    } else if (auto* toggle = o.GetComponent<engine::Toggle>()) {
      engine::Ref<engine::Toggle> ref(toggle);
      toggle->onValueChanged.AddListener([ref, s](const engine::OpArg&) {
        if (engine::Toggle* t = ref.get()) GameSettings::Set(s, t->isOn() ? 1.0f : 0.0f);
      });
    } else if (auto* button = o.GetComponent<engine::Button>()) {
      button->onClick.AddListener([s](const engine::OpArg&) { GameSettings::Cycle(s); });
    } else {
      c->ReportError("no Slider, Toggle or Button; the setting " + c->setting + " cannot be changed here");
    }
  }
  for (KeyBindingButton* b : object().GetComponentsInChildren<KeyBindingButton>(true)) {
    Action a;
    if (!ActionFromName(b->action, a)) {
      b->ReportError("action: there is no action named \"" + b->action + "\"; the button does nothing");
      continue;
    }
    bindings_.push_back({engine::Ref<KeyBindingButton>(b), a});
    if (auto* button = b->object().GetComponent<engine::Button>()) {
      // The listener goes through a reference to the page, so a click that finds it empty does
      // nothing.
      engine::Ref<SettingsPage> page(this);
      button->onClick.AddListener([page, a](const engine::OpArg&) {
        if (SettingsPage* p = page.get()) p->BeginCapture(a);
      });
    } else {
      b->ReportError("no Button; the key of " + b->action + " cannot be changed here");
    }
  }
  Refresh();
}

void SettingsPage::Refresh() {
  shownRevision_ = GameSettings::Revision();
  for (const Control& c : controls_) {
    SettingControl* control = c.control.get();
    if (!control) continue;
    engine::SceneObject& o = control->object();
    const float v = GameSettings::Value(c.setting);
    // Set without notifying, because the change listener would write the shown value back into
    // GameSettings.
    if (auto* slider = o.GetComponent<engine::Slider>()) slider->SetValueWithoutNotify(v);
    if (auto* toggle = o.GetComponent<engine::Toggle>()) toggle->SetIsOnWithoutNotify(v != 0);
    if (engine::Text* text = control->valueText.get()) text->text = GameSettings::ValueText(c.setting);
    if (engine::Image* swatch = control->swatch.get()) {
      // The colour follows the crosshair choice whichever setting the control names; the image
      // keeps its own alpha.
      const engine::Color colour = CrosshairPalette()[static_cast<std::size_t>(GameSettings::Choice(Setting::CrosshairColour))].colour;
      swatch->color = {colour.r, colour.g, colour.b, swatch->color.a};
    }
  }
  for (const Binding& b : bindings_) {
    KeyBindingButton* button = b.button.get();
    if (!button) continue;
    if (engine::Text* text = button->keyText.get()) {
      text->text = capturing_ && captureAction_ == b.action ? "..." : engine::KeyName(GameSettings::Key(b.action));
    }
  }
}

void SettingsPage::Update() {
  if (!wired_) Wire();
  if (capturing_) Capture();
  if (GameSettings::Revision() != shownRevision_) Refresh();
}

void SettingsPage::BeginCapture(Action action) {
  capturing_ = true;
  captureAction_ = action;
  captureFrame_ = engine::Runtime::Get().frameCount();
  // Paired with KeyCapture::End in EndCapture, so each way out of the wait has to pass through
  // there.
  KeyCapture::Begin();
  Say(std::string("按下新的按键: ") + InfoOf(action).label + " (Esc 取消)");
  Refresh();
}

void SettingsPage::EndCapture() {
  capturing_ = false;
  KeyCapture::End();
  Refresh();
}

void SettingsPage::Capture() {
  // The click that asked for the key came in this frame; the key comes later.
  if (engine::Runtime::Get().frameCount() == captureFrame_) return;
  // Code 0 is skipped. When several keys go down in one frame, the lowest code that is not skipped
  // decides and the rest are ignored.
  for (int i = 1; i < engine::kKeyCodeCount; ++i) {
    const auto key = static_cast<engine::KeyCode>(i);
    if (!engine::Input::GetKeyDown(key)) continue;
    if (key == engine::KeyCode::Escape || key == engine::KeyCode::PadEast) {
      Say("");
      EndCapture();
      return;
    }
    if (engine::IsPadKey(key)) continue;  // the pad's buttons are not desktop keys
    // Starts as a valid action, so the messages below can name it even if Rebind leaves it unset.
    Action holder = captureAction_;
    const KeyBindings::Result r = GameSettings::Rebind(captureAction_, key, &holder);
    const ActionInfo& info = InfoOf(captureAction_);
    if (r == KeyBindings::Result::Bound) {
      engine::log::Info("SettingsPage: " + std::string(info.text) + " is on " + engine::KeyName(key) + ".");
      Say("");
    } else {
      engine::log::Info("SettingsPage: " + KeyBindings::Describe(r, key, holder) + "; " + info.text + " stays on " +
                        engine::KeyName(GameSettings::Key(captureAction_)) + ".");
      Say(Refusal(r, key, holder));
    }
    // A refused key ends the wait too, so another try needs another click. EndCapture leaves the
    // message alone, which keeps the refusal on screen.
    EndCapture();
    return;
  }
}

void SettingsPage::ResetAll() {
  // No Refresh here: the controls follow through the revision check in Update.
  GameSettings::ResetAll();
  Say("已恢复默认设置");
}

void SettingsPage::ResetBindings() {
  GameSettings::ResetBindings();
  Say("按键已恢复默认");
}

void SettingsPage::OnDisable() {
  // Capture is polled from Update, so a wait left open on a hidden page would keep KeyCapture
  // begun.
  if (capturing_) EndCapture();
  Say("");
  // A failed save is logged and goes no further, so the page still closes.
  try {
    engine::Prefs().Save();
  } catch (const std::exception& e) {
    engine::log::Error(std::string("SettingsPage: the settings could not be written: ") + e.what());
  }
}

void SettingsPage::Say(const std::string& text) {
  if (engine::Text* m = message.get()) m->text = text;
}

}  // namespace Korvath
