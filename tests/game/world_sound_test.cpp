// The play scene's sound as a player hears it: every gun has its own shot and a dry-fire click,
// the wind blows, and the stored sound setting off silences every voice, the wind included.
#include <gtest/gtest.h>

#include <set>

#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/core/runtime.h"
#include "engine/core/scene_data.h"
#include "engine/platform/host.h"
#include "engine/platform/log.h"
#include "game/menu/save_load.h"
#include "game/player/player_behaviour.h"
#include "game/player/player_weapon.h"
#include "tests/support/game_scene_test.h"

namespace {

// Plays the "Play" scene against a recording audio device and reads back what sounded and how loud
// it was. One test follows the stored sound setting from the preferences through the scene load to
// the gain of the live voices. The other places gun templates in the scene and compares the clips
// they carry. Both reset the runtime before each load, so no pass inherits voices or objects from
// the one before.
class WorldSoundTest : public korvath_test::GameSceneTest {
 protected:
  // The base set-up resets the host backend along with the other services, so the scripted host
  // has to be installed after it.
  void SetUp() override {
    GameSceneTest::SetUp();
    engine::HostActivity::Install(std::make_unique<engine::ScriptedHost>());
  }
};

TEST_F(WorldSoundTest, TheSoundSettingOffMutesEveryVoiceAndOnLetsThemSound) {
  for (bool on : {true, false}) {
    SCOPED_TRACE(on ? "sound on" : "sound off");
    engine::Runtime::Reset();
    // The setting is stored after the reset and before the load, so the scene starts with it in
    // place.
    Korvath::SaveLoad::SetIsSoundOn(on);
    Korvath::SaveLoad::SavePlayerPreferences();
    ASSERT_TRUE(engine::Runtime::Get().LoadScene("Play"));
    Frames(30);
    auto* player = Korvath::PlayerBehaviour::_Instance.get();
    ASSERT_NE(player, nullptr);
    Korvath::PlayerWeapon* gun = player->GetCurrentWeaponBehaviour();
    ASSERT_NE(gun, nullptr);
    ASSERT_NE(gun->fireSound.get(), nullptr);
    gun->fireSound->Play();
    Frames(2);
    engine::NullAudioDevice* rec = engine::audio::Recorder();
    // Without this check the muted pass would prove nothing, since silence could also mean that no
    // voice is playing.
    ASSERT_GE(rec->liveCount(), 2u);  // the wind and the shot at least
    if (on) EXPECT_GT(rec->LoudestLiveGain(), 0.1f);
    else EXPECT_EQ(rec->LoudestLiveGain(), 0.0f);
    // Expected in both passes: muting shows in the gain, while the wind is still started.
    EXPECT_GE(rec->Count(engine::AudioEvent::Kind::Play, "Wind"), 1u);
  }
}

TEST_F(WorldSoundTest, EveryGunHasItsOwnShotAndADryFireClick) {
  engine::log::ScopedCapture log;
  std::set<std::string> shots;
  for (const char* name : {"PlayerGun_MiniGun", "PlayerGun_Ak", "PlayerGun_Val", "PlayerGun_Aug", "PlayerGun_MachineGun"}) {
    engine::Runtime::Reset();
    ASSERT_TRUE(engine::Runtime::Get().LoadScene("Play"));
    const engine::Template t = engine::FindLibraryTemplate(name);
    ASSERT_TRUE(t) << name;
    engine::SceneObject* copy = engine::Runtime::Get().Instantiate(t, {0, -50, 0}, engine::Quat::Identity());
    auto* gun = copy->GetComponentInChildren<Korvath::PlayerWeapon>();
    ASSERT_NE(gun, nullptr) << name;
    ASSERT_TRUE(gun->fireSound.get() && gun->fireSound->clip) << name;
    ASSERT_TRUE(gun->idleSound.get() && gun->idleSound->clip) << name;
    shots.insert(gun->fireSound->clip->name);
    EXPECT_EQ(gun->idleSound->clip->name, "DryFire") << name;
    EXPECT_EQ(gun->fireSound->clip->name.rfind("Shot_", 0), 0u) << name;
  }
  // A set drops duplicates, so two guns sharing a shot clip would leave 4 names here.
  EXPECT_EQ(shots.size(), 5u);
  EXPECT_EQ(log->Count("AudioClip"), 0u);
}

}  // namespace
