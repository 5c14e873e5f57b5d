// Guns and shots as the player sees them in the play scene: the gun in the hands is the carried
// one and each of the five looks different; a shot flashes at the muzzle (light and sprite, gone a
// moment later), its bullet draws a tracer, and it leaves a mark about 10 cm across.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/core/runtime.h"
#include "engine/fx/light.h"
#include "engine/input/input.h"
#include "game/menu/save_load.h"
#include "game/player/player_behaviour.h"
#include "game/player/player_weapon.h"
#include "game/player/shot_effects.h"
#include "tests/support/game_scene_test.h"
#include "tests/support/play_scene.h"

namespace {

class ShotEffectsTest : public korvath_test::GameSceneTest {
 protected:
  engine::Runtime& rt() { return engine::Runtime::Get(); }
  void Load() {
    rt().LoadSceneFromText(korvath_test::PlaySceneWithoutSoldiers().dump(), "Play (shots)");
    player = rt().FindWithTag("Player")->GetComponent<Korvath::PlayerBehaviour>();
    ASSERT_NE(player, nullptr);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) rt().Step(1.0f / 60.0f);
  }
  Korvath::PlayerBehaviour* player = nullptr;
};

TEST_F(ShotEffectsTest, TheGunInTheHandsIsTheCarriedOneAndEachLooksDifferent) {
  std::set<std::string> looks;
  for (const char* tag : {"MiniGun", "Ak", "Val", "Aug", "MachineGun"}) {
    Korvath::SaveLoad::SetCurrentWeapon(std::string(tag));
    Korvath::SaveLoad::SavePlayerPreferences();  // the scene reads the record from the save file
    Load();
    Frames(2);
    Korvath::PlayerWeapon* carried = player->GetCurrentWeaponBehaviour();
    ASSERT_NE(carried, nullptr) << tag;
    EXPECT_TRUE(carried->object().CompareTag(tag));
    int shown = 0;
    for (Korvath::PlayerWeapon* w : rt().FindObjectsOfType<Korvath::PlayerWeapon>(true)) {
      if (w->object().activeInHierarchy()) {
        ++shown;
        EXPECT_EQ(w, carried) << tag << ": only the carried gun is in the hands";
      }
    }
    EXPECT_EQ(shown, 1) << tag;
    // Its look: the parts of its model, by name and size.
    engine::Transform* model = carried->transform().Find("Model");
    ASSERT_NE(model, nullptr) << tag;
    std::string look;
    for (engine::Transform* part : model->children()) {
      const engine::Vec3 s = part->localScale();
      look += part->object().name() + ":" + std::to_string(s.x + s.y + s.z) + ";";
    }
    EXPECT_GE(model->childCount(), 6) << tag << ": a gun built from parts";
    looks.insert(look);
    rt().Reset();
  }
  EXPECT_EQ(looks.size(), 5u) << "five distinct gun models";
}

TEST_F(ShotEffectsTest, AShotFlashesDrawsATracerAndLeavesATenCentimetreMark) {
  Load();  // the player faces the ladder, whose metal rungs stand a few metres ahead
  Frames(30);
  Korvath::PlayerWeapon* gun = player->GetCurrentWeaponBehaviour();
  ASSERT_NE(gun, nullptr);
  auto* flash = gun->object().GetComponentInChildren<Korvath::MuzzleFlash>();
  ASSERT_NE(flash, nullptr);
  ASSERT_NE(flash->light.get(), nullptr);
  ASSERT_NE(flash->sprite.get(), nullptr);
  EXPECT_EQ(flash->light->intensity, 0) << "dark before the first shot";
  EXPECT_FALSE(flash->sprite->object().activeSelf());

  engine::InputSystem::Get().MouseButtonDown(0);
  bool lit = false, sprite = false, tracer = false;
  for (int i = 0; i < 20; ++i) {
    Frames(1);
    lit = lit || flash->light->intensity > 0;
    sprite = sprite || flash->sprite->object().activeSelf();
    for (engine::SceneObject* b : rt().FindAllWithTag("PlayerBullet")) {
      engine::Transform* t = b->transform().Find("Tracer");
      // A streak about a metre long behind the bullet, along its flight.
      if (t && t->lossyScale().y * 2 > 0.8f && t->position().y > 0) tracer = true;
    }
  }
  engine::InputSystem::Get().MouseButtonUp(0);
  EXPECT_TRUE(lit) << "the muzzle light";
  EXPECT_TRUE(sprite) << "the flash sprite";
  EXPECT_TRUE(tracer) << "the bullet's tracer";
  Frames(20);
  EXPECT_EQ(flash->light->intensity, 0) << "the flash is gone a moment after the last shot";
  EXPECT_FALSE(flash->sprite->object().activeSelf());

  int marks = 0;
  for (engine::SceneObject* o : rt().objects()) {
    if (!o->alive() || o->name() != "BulletHole") continue;
    ++marks;
    engine::Transform* rim = o->transform().Find("Rim");
    ASSERT_NE(rim, nullptr);
    const engine::Vec3 size = rim->lossyScale();
    EXPECT_NEAR(size.x, 0.085f, 0.02f) << "about 10 cm across";
    EXPECT_NEAR(size.z, 0.085f, 0.02f);
  }
  EXPECT_GE(marks, 1);
}

}  // namespace
