// Explosive and destructible props and the effect removers, in small scenes. Hits are delivered by
// the real physics where the test is about contacts, and by calling the hook where it is about
// what the prop does with a hit (a table of cases).
#include <gtest/gtest.h>

#include <string>

#include "engine/audio/audio_source.h"
#include "engine/fx/particle_system.h"
#include "engine/fx/renderer.h"
#include "engine/physics/physics.h"
#include "game/props/destroy.h"
#include "game/props/destroy_object.h"
#include "game/props/destructible_props.h"
#include "game/props/leak_fire_after_explosion.h"
#include "game/props/triggerer_explosion.h"
#include "tests/support/game_scene_test.h"

namespace Korvath {
namespace {

using engine::log::Level;
using engine::Vec3;

// Counts instead of searching, because Find cannot tell one explosion from two.
std::size_t CountNamed(const std::string& name) {
  std::size_t n = 0;
  // The comparison gives 0 or 1, which is added to the count. Destroyed objects can still be in
  // the list, so alive() has to be checked as well.
  for (engine::SceneObject* o : engine::RT().objects()) n += o->alive() && o->name() == name;
  return n;
}

class ExplosivePropsTest : public korvath_test::GameSceneTest {
 protected:
  /// A barrel (Field or not) and a hitter tagged "Axe" (or not); the explosion template is "Boom".
  void LoadBarrel(bool field, const std::string& hitterTag = "Axe") {
    // The barrel is turned by 30 degrees so that an explosion taking over its rotation can be
    // recognised. The hitter stands 5 m away, out of reach, so hits come from the tests' own calls
    // and not from the physics.
    Load(R"({"templates": {"Boom": {"name": "Boom"}},
      "objects": [
        {"name": "Barrel", "position": [0, 0, 0], "rotation": [0, 30, 0], "components": [
          {"type": "BoxCollider", "size": [1, 1, 1]},
          {"type": "TriggererExplosion", "ExploPrefab": "@Boom", "Field": )" +
         std::string(field ? "true" : "false") + R"(}]},
        {"name": "Hitter", "tag": ")" + hitterTag + R"(", "position": [5, 0, 0],
         "components": [{"type": "SphereCollider", "radius": 0.2}]}]})");
    Frames(1);
  }
  // Builds by hand what the physics would pass for a blow: the other object, its collider and a
  // single contact at the given point. The named object must exist and have a collider.
  engine::Collision HitBy(const std::string& name, Vec3 point) {
    engine::Collision c;
    engine::SceneObject* hitter = Find(name);
    c.object = hitter;
    c.collider = hitter->GetComponent<engine::Collider>();
    engine::ContactPoint p;
    p.point = point;
    c.contacts.push_back(p);
    return c;
  }
};

TEST_F(ExplosivePropsTest, CollisionHitsExplodeAtTheContactAndAFieldPropRearmsAfterThreeSeconds) {
  struct Case {
    bool field;
    // A Field prop is still switched off at 1 s, so its count stays at 1, while the other kind
    // explodes at each blow.
    int explosionsAfterSecondBlowAt1s;  // a second blow 1 s after the first
    int explosionsAfterThirdBlowAt3_1s; // a third blow 3.1 s after the first
  };
  const Case cases[] = {{true, 1, 2}, {false, 2, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field ? "Field" : "not Field");
    // Removes the explosions and the barrel of the case before, which would otherwise be counted
    // again.
    engine::Runtime::Reset();
    LoadBarrel(c.field);
    auto* barrel = Get<TriggererExplosion>("Barrel");
    auto* box = Get<engine::BoxCollider>("Barrel");
    // Away from the barrel's origin on every axis, so an explosion placed at the prop instead of
    // the contact would be noticed.
    const Vec3 contact{0.5f, 0.2f, 0.1f};
    barrel->OnCollisionEnter(HitBy("Hitter", contact));
    ASSERT_EQ(CountNamed("Boom"), 1u);
    engine::SceneObject* boom = Find("Boom");
    EXPECT_FLOAT_EQ(boom->transform().position().x, contact.x);
    EXPECT_FLOAT_EQ(boom->transform().position().y, contact.y);
    EXPECT_NEAR(boom->transform().eulerAngles().y, 30, 1e-3) << "the prop's rotation";
    // Switching the collider off is what keeps a Field prop from being hit again until it is
    // re-armed.
    EXPECT_EQ(box->enabled(), !c.field) << "a Field prop switches its collider off";

    Run(1);
    // While its collider is off a Field prop meets nothing; the physics would deliver no blow.
    if (box->enabled()) barrel->OnCollisionEnter(HitBy("Hitter", contact));
    EXPECT_EQ(CountNamed("Boom"), static_cast<std::size_t>(c.explosionsAfterSecondBlowAt1s));
    // Together with the second above this makes 3.1 s since the first blow, just past the 3 s
    // pause.
    Run(2.1);
    EXPECT_TRUE(box->enabled()) << "re-armed after 3 s";
    barrel->OnCollisionEnter(HitBy("Hitter", contact));
    // For the Field prop this is the second explosion, as the blow in between was left out; for
    // the other prop it is the third.
    EXPECT_EQ(CountNamed("Boom"), static_cast<std::size_t>(c.explosionsAfterThirdBlowAt3_1s));
    EXPECT_NE(Find("Barrel"), nullptr) << "a collision never removes the prop";
  }
}

TEST_F(ExplosivePropsTest, TriggerHitsRemoveOnlyANonFieldPropAndOtherTagsDoNothing) {
  struct Case {
    bool field;
    const char* tag;
    std::size_t explosions;
    bool barrelStays;
  };
  // The last case shows that the tag decides: a hitter tagged "PlayerBullet" causes neither an
  // explosion nor a removal.
  const Case cases[] = {{false, "Axe", 1, false}, {true, "Axe", 1, true}, {false, "PlayerBullet", 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tag) + (c.field ? " Field" : ""));
    engine::Runtime::Reset();
    LoadBarrel(c.field, c.tag);
    Get<TriggererExplosion>("Barrel")->OnTriggerEnter(*Get<engine::Collider>("Hitter"));
    // Gives the runtime a frame to carry out the removal before Find looks for the barrel.
    Frames(1);
    EXPECT_EQ(CountNamed("Boom"), c.explosions);
    EXPECT_EQ(Find("Barrel") != nullptr, c.barrelStays);
    if (c.explosions) {
      // A trigger hit brings only the other collider and no contact point, so the explosion
      // appears at the prop's own position.
      EXPECT_FLOAT_EQ(Find("Boom")->transform().position().x, 0) << "at the prop";
    }
  }
}

TEST_F(ExplosivePropsTest, AnAxeBodyMovingIntoTheBarrelSetsItOffThroughThePhysics) {
  // A kinematic trigger tagged "Axe" carried into a barrel's solid box.
  Load(R"({"templates": {"Boom": {"name": "Boom"}},
    "objects": [
      {"name": "Barrel", "components": [{"type": "BoxCollider", "size": [1, 1, 1]},
        {"type": "TriggererExplosion", "ExploPrefab": "@Boom"}]},
      {"name": "Axe", "tag": "Axe", "position": [3, 0, 0], "components": [
        {"type": "Rigidbody", "isKinematic": true}, {"type": "SphereCollider", "radius": 0.2, "isTrigger": true}]}]})");
  // The axe is still 3 m away, which shows that nothing goes off before they touch.
  Frames(5);
  EXPECT_EQ(CountNamed("Boom"), 0u);
  // The box reaches to x = 0.5 and the sphere has a radius of 0.2, so they touch below 0.7. At 0.6
  // they overlap by 0.1.
  Find("Axe")->transform().SetPosition({0.6f, 0, 0});
  Run(0.1);
  EXPECT_EQ(CountNamed("Boom"), 1u);
  // Field is not set in this scene, and the barrel is removed just as a non-Field one is.
  EXPECT_EQ(Find("Barrel"), nullptr);
}

TEST_F(ExplosivePropsTest, MissingExplosionTemplateIsOneLineAndTheHitStillCounts) {
  Load(R"({"objects": [
      {"name": "Barrel", "components": [{"type": "BoxCollider"}, {"type": "TriggererExplosion"}]},
      {"name": "Hitter", "tag": "Axe", "components": [{"type": "SphereCollider"}]}]})");
  Frames(1);
  Get<TriggererExplosion>("Barrel")->OnCollisionEnter(HitBy("Hitter", {}));
  // The search text is the component's prefix, so any other message from it would be counted too.
  EXPECT_EQ(log_->Count("TriggererExplosion:"), 1u);
  EXPECT_TRUE(log_->Contains("TriggererExplosion: Barrel: ExploPrefab: no template set", Level::Error));
  // A second hit, this time as a trigger, must still remove the prop but must not repeat the
  // message.
  Get<TriggererExplosion>("Barrel")->OnTriggerEnter(*Get<engine::Collider>("Hitter"));
  Frames(1);
  EXPECT_EQ(Find("Barrel"), nullptr);
  EXPECT_EQ(log_->Count("TriggererExplosion:"), 1u);
}

TEST_F(ExplosivePropsTest, ExplosionPlaysASoundLeavesAFireAndGoesAfterOneSecond) {
  struct Case {
    bool spawnFire;
    // A JSON array pasted into the scene as it stands.
    const char* sounds;
    std::size_t errors;
  };
  // The empty sound list is the one case that logs an error, and its fire is still expected: a
  // missing sound must not hold back the rest.
  const Case cases[] = {{true, R"(["Beep", "Chime"])", 0}, {false, R"(["Hum"])", 0}, {true, "[]", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sounds);
    engine::Runtime::Reset();
    // The error count at the end is per case, so messages from the case before are cleared here.
    log_.sink().Clear();
    Load(R"({"templates": {"Flames": {"name": "Flames"}}, "objects": [
      {"name": "Explosion", "position": [1, 2, 3], "components": [
        {"type": "AudioSource", "playOnAwake": false},
        {"type": "LeakFireAfterExplosion", "FirePref": "@Flames", "SpawnLeakFire": )" +
         std::string(c.spawnFire ? "true" : "false") + R"(, "ExploSounds": )" + c.sounds + "}]}]}");
    Frames(1);
    auto* explosion = Get<LeakFireAfterExplosion>("Explosion");
    ASSERT_NE(explosion, nullptr);
    EXPECT_GE(explosion->idSound, 0);
    // For an empty list the limit becomes 1 instead of 0, so the index has to be 0 there.
    EXPECT_LT(explosion->idSound, std::max<int>(1, static_cast<int>(explosion->ExploSounds.size())));
    // "Hum" lasts 2 s: it is still sounding when the object goes, and is cut off with it.
    EXPECT_EQ(Get<engine::AudioSource>("Explosion")->isPlaying(), c.errors == 0);
    EXPECT_EQ(CountNamed("Flames"), c.spawnFire ? 1u : 0u);
    if (c.spawnFire) {
      EXPECT_FLOAT_EQ(Find("Flames")->transform().position().z, 3);
    }
    // With the first frame included this is about 0.92 s, just before the removal at 1 s. The next
    // 0.2 s carry the run past it.
    Run(0.9);
    EXPECT_NE(Find("Explosion"), nullptr);
    Run(0.2);
    EXPECT_EQ(Find("Explosion"), nullptr);
    EXPECT_EQ(CountNamed("Flames"), c.spawnFire ? 1u : 0u) << "the fire is an object of its own";
    EXPECT_EQ(log_->ErrorCount(), c.errors);
  }
}

TEST_F(ExplosivePropsTest, DestructiblePropFallsOnceHitAndPutsItsLightOut) {
  // The post is a kinematic trigger at height 2, and the ground's upper face lies at y = 0. The
  // fall can therefore come only from the hit that changes its collider and body.
  Load(R"({"objects": [
    {"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [20, 1, 20]}]},
    {"name": "Post", "position": [0, 2, 0], "components": [
      {"type": "BoxCollider", "isTrigger": true, "size": [0.5, 1, 0.5]},
      {"type": "Rigidbody", "mass": 10, "isKinematic": true},
      {"type": "DestructibleProps", "Lights": true, "Lamp": "#lamp", "MeshEmmisive": "#bulb"}],
     "children": [
      {"name": "Lamp", "id": "lamp", "components": [{"type": "Light"}]},
      {"name": "Bulb", "id": "bulb", "components": [{"type": "MeshRenderer", "materials": [{"keywords": ["_EMISSION"]}]}]}]},
    {"name": "Stick", "tag": "Untagged", "position": [5, 0, 0], "components": [{"type": "SphereCollider"}]},
    {"name": "Axe", "tag": "Axe", "position": [8, 0, 0], "components": [{"type": "SphereCollider"}]}]})");
  Frames(1);
  auto* prop = Get<DestructibleProps>("Post");
  auto* box = Get<engine::BoxCollider>("Post");
  auto* body = Get<engine::Rigidbody>("Post");
  // An untagged hitter must leave everything as it is; the half second afterwards shows that no
  // fall was started with a delay.
  prop->OnTriggerEnter(*Get<engine::Collider>("Stick"));
  Run(0.5);
  EXPECT_TRUE(box->isTrigger);
  EXPECT_TRUE(body->isKinematic);
  EXPECT_FLOAT_EQ(Find("Post")->transform().position().y, 2) << "fixed until hit";

  prop->OnTriggerEnter(*Get<engine::Collider>("Axe"));
  // Both changes are needed for the fall: a body that is no longer kinematic drops, and a solid
  // collider lets the ground stop it.
  EXPECT_FALSE(box->isTrigger);
  EXPECT_FALSE(body->isKinematic);
  // The lamp's whole object is switched off, while the bulb stays visible and merely loses its
  // glow.
  EXPECT_FALSE(Find("Post")->transform().Find("Lamp")->object().activeSelf());
  auto* bulb = Find("Post")->transform().Find("Bulb")->object().GetComponent<engine::MeshRenderer>();
  EXPECT_FALSE(bulb->material().IsKeywordEnabled("_EMISSION"));
  Run(1.5);
  // The post is 1 m high, so its centre rests at about 0.5. Falling 1.5 m takes a little over half
  // a second, well within the time run.
  EXPECT_LT(Find("Post")->transform().position().y, 0.6f) << "it falls to the ground";
  // A second hit changes nothing and reports nothing.
  prop->OnTriggerEnter(*Get<engine::Collider>("Axe"));
  EXPECT_FALSE(box->isTrigger);
  EXPECT_EQ(log_->ErrorCount(), 0u);
}

TEST_F(ExplosivePropsTest, EffectsRemoveThemselvesAtTheirTime) {
  // name, components, time the particle effect stops (-1: never stopped), time the object goes
  struct Case {
    const char* name;
    const char* component;
    // Counted from the start of the scene. A value of 0 means that the effect is already stopped
    // on the first frame.
    double stopsAt;
    double goneAt;
  };
  // With isParticle the removal time counts from the moment the effect stops: 1 s of playing and
  // then 0.5 s give 1.5 s. Without it, TimeDestroy counts from the start.
  const Case cases[] = {
      {"Timed", R"({"type": "DestroyObject", "TimeDestroy": 0.5})", -1, 0.5},
      {"ParticleNow", R"({"type": "DestroyObject", "isParticle": true, "MaxTimeParticle": 0, "TimeDestroy": 0.5, "Particle": "#fx"})", 0, 0.5},
      {"ParticleLater", R"({"type": "DestroyObject", "isParticle": true, "MaxTimeParticle": 1, "TimeDestroy": 0.5, "Particle": "#fx"})", 1, 1.5},
      {"Plain", R"({"type": "Destroy", "TimeDestroy": 0.3})", -1, 0.3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::Runtime::Reset();
    // The object refers to itself through the id "fx", so the particle system being stopped is on
    // the very object that is later removed.
    Load(std::string(R"({"objects": [{"name": "Effect", "id": "fx", "components": [
      {"type": "ParticleSystem", "main": {"loop": true, "duration": 1}}, )") + c.component + "]}]}");
    Frames(1);
    auto* fx = Get<engine::ParticleSystem>("Effect");
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(fx->isPlaying(), c.stopsAt != 0) << "first frame";
    if (c.stopsAt > 0) {
      // Together with the frame already run this ends about 0.08 s before the stop, and the next
      // 0.15 s pass it.
      Run(c.stopsAt - 0.1);
      EXPECT_TRUE(Get<engine::ParticleSystem>("Effect")->isPlaying());
      Run(0.15);
      EXPECT_FALSE(Get<engine::ParticleSystem>("Effect")->isPlaying());
    }
    // The cases have used different amounts of time by now, so the rest is worked out from the
    // clock. For a removal at 1.5 s with about 1.07 s gone, some 0.38 s remain until the check.
    const double now = rt().gameTime();
    Run(c.goneAt - now - 0.05);
    EXPECT_NE(Find("Effect"), nullptr);
    // The two checks lie 0.05 s before and after the expected moment, so a removal that is early
    // or late by more than that fails.
    Run(0.1);
    EXPECT_EQ(Find("Effect"), nullptr);
    EXPECT_EQ(log_->ErrorCount(), 0u);
  }
}

}  // namespace
}  // namespace Korvath
