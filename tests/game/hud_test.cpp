// The play scene's HUD as a player sees it, at a laptop's and a wide phone's size: no touch control
// lies over another or over the radar, the health bar or the ammunition count; the radar's dots
// stay on the radar; touch buttons are round with an icon; key prompts show only with the desktop
// controls; the health number, the hit marker and the damage mark follow the fight.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/runtime.h"
#include "engine/platform/host.h"
#include "engine/platform/screen.h"
#include "engine/ui/graphics.h"
#include "engine/ui/ui_system.h"
#include "game/enemies/enemy_behaviour.h"
#include "game/enemies/radar.h"
#include "game/hud/hud_feedback.h"
#include "game/input/input_controller_selector.h"
#include "game/input/touch_button.h"
#include "game/input/virtual_joystick.h"
#include "game/player/player_behaviour.h"
#include "tests/support/game_scene_test.h"

namespace {

using engine::Rect;

bool Overlap(const Rect& a, const Rect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

class HudTest : public korvath_test::GameSceneTest {
 protected:
  void SetUp() override {
    GameSceneTest::SetUp();
    engine::HostActivity::Install(std::make_unique<engine::ScriptedHost>());
  }
  void LoadPlay(int w, int h, bool touch) {
    engine::SetScreenSize(w, h);
    Korvath::InputControllerSelector::SetTouchControls(touch);
    engine::Runtime::Reset();
    ASSERT_TRUE(engine::Runtime::Get().LoadScene("Play"));
    Frames(10);
  }
  static void Frames(int n) {
    for (int i = 0; i < n; ++i) engine::Runtime::Get().Step(1.0f / 60.0f);
    engine::UiSystem::Get().RefreshLayout();
  }
  /// The first object of that name, shown or not.
  static engine::SceneObject* Named(const std::string& name) {
    for (engine::SceneObject* o : engine::Runtime::Get().objects()) {
      if (o->name() == name) return o;
    }
    return nullptr;
  }
  static Rect RectOf(const std::string& name) {
    engine::SceneObject* o = Named(name);
    EXPECT_NE(o, nullptr) << name;
    auto* rt = o ? o->GetComponent<engine::RectTransform>() : nullptr;
    return rt ? rt->ScreenRect() : Rect{};
  }
};

TEST_F(HudTest, TouchControlsLieClearOfEachOtherAndOfTheHudAndRadarDotsStayOnTheRadar) {
  std::vector<float> spread;  // the farthest dot over the panel's height, by window size
  for (auto [w, h] : {std::pair{1280, 720}, std::pair{2400, 1080}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    LoadPlay(w, h, true);
    struct Piece {
      std::string name;
      Rect rect;
    };
    std::vector<Piece> pieces;
    for (const char* hud : {"Radar", "HealthBar", "BulletsText"}) pieces.push_back({hud, RectOf(hud)});
    int buttons = 0;
    auto add = [&](engine::Component* c) {
      if (!c->isActiveAndEnabled()) return;
      auto* rt = c->GetComponent<engine::RectTransform>();
      ASSERT_NE(rt, nullptr) << c->object().Path();
      pieces.push_back({c->object().Path(), rt->ScreenRect()});
      // Round, with an icon.
      auto* image = c->GetComponent<engine::Image>();
      ASSERT_NE(image, nullptr) << c->object().Path();
      EXPECT_EQ(image->sprite, "ui_disc") << c->object().Path();
      ++buttons;
    };
    for (auto* b : engine::Runtime::Get().FindObjectsOfType<Korvath::TouchButton>()) {
      add(b);
      bool icon = false;
      for (auto* i : b->object().GetComponentsInChildren<engine::Image>()) icon |= i->sprite.rfind("icon_", 0) == 0;
      EXPECT_TRUE(icon) << b->object().Path() << " has no icon";
    }
    for (auto* j : engine::Runtime::Get().FindObjectsOfType<Korvath::VirtualJoystick>()) add(j);
    engine::SceneObject* pause = Named("Pause");
    ASSERT_NE(pause, nullptr);
    pieces.push_back({"Pause", pause->GetComponent<engine::RectTransform>()->ScreenRect()});
    EXPECT_GE(buttons, 8);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      const Rect& r = pieces[i].rect;
      EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.width <= w && r.y + r.height <= h) << pieces[i].name << " leaves the screen";
      for (std::size_t j = i + 1; j < pieces.size(); ++j) {
        EXPECT_FALSE(Overlap(r, pieces[j].rect)) << pieces[i].name << " lies over " << pieces[j].name;
      }
    }
    // The radar's dots: every one inside the panel, and spread over it in proportion to its size.
    const Rect radar = RectOf("Radar");
    float farthest = 0;
    int dots = 0;
    for (const Korvath::RadarObject& entry : Korvath::Radar::radObjects) {
      engine::Image* icon = entry.icon().get();
      if (!icon || !entry.owner()) continue;
      const engine::Vec2 c = icon->rectTransform()->ScreenCentre();
      EXPECT_TRUE(radar.Contains(c)) << "a dot at " << c.x << ", " << c.y;
      farthest = std::max(farthest, std::hypot(c.x - radar.Center().x, c.y - radar.Center().y));
      ++dots;
    }
    EXPECT_GE(dots, 10);
    spread.push_back(farthest / radar.height);
  }
  // The same soldiers spread over the same share of the panel at either size.
  ASSERT_EQ(spread.size(), 2u);
  EXPECT_GT(spread[0], 0.2f);
  EXPECT_NEAR(spread[1], spread[0], spread[0] * 0.05f) << "the dots bunch up in the larger window";
}

TEST_F(HudTest, KeyPromptsShowOnlyWithTheDesktopControls) {
  for (bool touch : {false, true}) {
    SCOPED_TRACE(touch ? "touch" : "desktop");
    LoadPlay(1280, 720, touch);
    for (const char* prompt : {"LadderPrompt", "ReloadPrompt"}) {
      engine::SceneObject* o = Named(prompt);
      ASSERT_NE(o, nullptr) << prompt;
      o->SetActive(true);  // as the game shows it
      Frames(1);
      auto* text = o->GetComponent<engine::Text>();
      ASSERT_NE(text, nullptr) << prompt;
      EXPECT_EQ(text->IsShown() && text->enabled(), !touch) << prompt;
    }
  }
}

TEST_F(HudTest, HealthNumberHitMarkerAndDamageMarkFollowTheFight) {
  LoadPlay(1280, 720, false);
  auto* player = Korvath::PlayerBehaviour::_Instance.get();
  ASSERT_NE(player, nullptr);
  auto* feedback = engine::Runtime::Get().FindObjectOfType<Korvath::HudFeedback>();
  ASSERT_NE(feedback, nullptr);
  engine::Text* number = feedback->healthText.get();
  ASSERT_NE(number, nullptr);
  EXPECT_EQ(number->text, "100");
  EXPECT_FALSE(feedback->hitMarker->enabled());
  EXPECT_FALSE(feedback->damageIndicator->enabled());

  // A soldier loses health: the marker shows for its time, then goes.
  auto soldiers = engine::Runtime::Get().FindObjectsOfType<Korvath::EnemyBehaviour>();
  ASSERT_FALSE(soldiers.empty());
  soldiers[0]->HP -= 10;
  Frames(1);
  EXPECT_TRUE(feedback->hitMarker->enabled());
  Frames(static_cast<int>(feedback->hitMarkerTime * 60) + 2);
  EXPECT_FALSE(feedback->hitMarker->enabled());

  // The player loses health: the number follows, and the mark sits on the side of the nearest
  // soldier (no enemy bullet is in flight), inside the ring.
  player->HP = 63.5f;
  Frames(1);
  EXPECT_EQ(number->text, "64");
  ASSERT_TRUE(feedback->damageIndicator->enabled());
  const engine::Vec2 at = feedback->damageIndicator->rectTransform()->anchoredPosition;
  EXPECT_NEAR(std::hypot(at.x, at.y), feedback->damageRadius, 0.5f);
  Frames(static_cast<int>(feedback->damageTime * 60) + 2);
  EXPECT_FALSE(feedback->damageIndicator->enabled());
}

TEST(HudFeedbackAngles, SourcesAheadRightLeftAndBehind) {
  const engine::Vec3 fwd{0, 0, 1}, right{1, 0, 0};
  EXPECT_NEAR(Korvath::HudFeedback::SourceAngle(fwd, right, {0, 5, 10}), 0, 1e-4f);
  EXPECT_NEAR(Korvath::HudFeedback::SourceAngle(fwd, right, {3, 0, 0}), 90, 1e-4f);
  EXPECT_NEAR(Korvath::HudFeedback::SourceAngle(fwd, right, {-3, 0, 0}), -90, 1e-4f);
  EXPECT_NEAR(std::fabs(Korvath::HudFeedback::SourceAngle(fwd, right, {0, 0, -2})), 180, 1e-4f);
}

}  // namespace
