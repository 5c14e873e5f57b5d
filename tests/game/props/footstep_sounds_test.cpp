// Footsteps follow the surface: the clip played is the one of the ground under the character (a
// mesh's texture, on the collider's object or below it, or the heaviest terrain layer), a surface
// without clips listed first silences the rest, standing still makes no step, and the walked
// distance steps a character whose animations carry no footstep events.
#include <gtest/gtest.h>

#include <string>

#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "game/props/footstep_sounds.h"
#include "tests/support/game_scene_test.h"

namespace {

using Kind = engine::AudioEvent::Kind;

// Each test loads a scene, places the walker, triggers steps by a direct call or by running
// frames, and then judges them by the Play events that the null audio device recorded.
class FootstepTest : public korvath_test::GameSceneTest {
 protected:
  /// Three grounds side by side (metal box at x 0, concrete box with its mesh on a child at x 10,
  /// a terrain of grass and ground layers from x 20) and a walker at `x`.
  void LoadGround(float x, const std::string& table, float stride = 0) {
    for (const char* clip : {"Metal", "Concrete", "Grass", "Dirt"}) {
      engine::audio::ToneRecipe tone;
      tone.length = 0.1f;
      engine::AudioSystem::Get().clips().Add(engine::audio::MakeTone(clip, tone));
    }
    // All floors have their top at y 0. Metal covers x -5 to 5, concrete 5 to 15 and the field 15
    // to 35, since its collider is centred 10 m from the object's own x of 15.
    Load(R"({"objects": [
      {"name": "MetalFloor", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [10, 1, 10]},
        {"type": "MeshRenderer", "materials": [{"mainTexture": "metal"}]}]},
      {"name": "ConcreteFloor", "position": [10, -0.5, 0], "components": [{"type": "BoxCollider", "size": [10, 1, 10]}],
       "children": [{"name": "Mesh", "components": [{"type": "MeshRenderer", "materials": [{"mainTexture": "concrete"}]}]}]},
      {"name": "Field", "position": [15, 0, -5], "components": [
        {"type": "Terrain", "terrainData": {"size": [20, 1, 10], "alphamapWidth": 2, "alphamapHeight": 1,
          "terrainLayers": [{"name": "G", "diffuseTexture": "grass"}, {"name": "D", "diffuseTexture": "ground"}],
          "alphamap": [[0.4, 0.6], [0.9, 0.1]]}},
        {"type": "BoxCollider", "center": [10, -0.5, 5], "size": [20, 1, 10]}]},
      {"name": "Walker", "position": [)" + std::to_string(x) + R"(, 0, 0], "components": [
        {"type": "AudioSource", "playOnAwake": false},
        {"type": "FootstepSounds", "strideLength": )" + std::to_string(stride) + R"(, "textureTypes": )" + table + R"(}]}]})");
    Frames(1);
  }
  // Looked up anew on each call, because the tests reload the scene between cases.
  Korvath::FootstepSounds* Feet() { return Get<Korvath::FootstepSounds>("Walker"); }
  engine::NullAudioDevice& rec() { return *engine::audio::Recorder(); }
  std::string LastClip() {
    // Walks the events from newest to oldest and skips other kinds, so it gives the latest clip
    // started, or an empty string when none was.
    for (auto it = rec().events().rbegin(); it != rec().events().rend(); ++it) {
      if (it->kind == Kind::Play) return it->clip;
    }
    return "";
  }
};

// The text has to begin with the opening bracket: one test skips exactly that character to put
// another entry in front.
const char* kTable = R"([{"name": "Metal", "textures": ["metal"], "footstepSounds": ["Metal"]},
                         {"name": "Concrete", "textures": ["concrete"], "footstepSounds": ["Concrete"]},
                         {"name": "Grass", "textures": ["grass"], "footstepSounds": ["Grass"]},
                         {"name": "Dirt", "textures": ["ground"], "footstepSounds": ["Dirt"]}])";

TEST_F(FootstepTest, TheClipIsTheSurfacesUnderfoot) {
  struct Case {
    float x;
    const char* clip;
  };
  // The field's two cells are 10 m wide. At x 18 the walker is 3 m in, in the first cell, where
  // ground at 0.6 beats grass at 0.4. At x 31 he is 16 m in, in the second, where grass has 0.9.
  for (const Case c : {Case{0, "Metal"}, Case{10, "Concrete"}, Case{18, "Dirt"}, Case{31, "Grass"}}) {
    SCOPED_TRACE(c.clip);
    engine::Runtime::Reset();
    LoadGround(c.x, kTable);
    Feet()->PlayFootstepSound();
    EXPECT_EQ(rec().Count(Kind::Play), 1u);
    EXPECT_EQ(LastClip(), c.clip);
    auto* source = Get<engine::AudioSource>("Walker");
    // The upper pitch limit depends on the ground: 1.2 on the two terrain surfaces, 1.05 on the
    // two meshes. The std::string makes this compare text, not pointers.
    const float top = std::string(c.clip) == "Grass" || std::string(c.clip) == "Dirt" ? 1.2f : 1.05f;
    EXPECT_GE(source->pitch, 1.0f);
    EXPECT_LE(source->pitch, top);
  }
}

TEST_F(FootstepTest, ASurfaceWithoutClipsFirstSilencesEveryStepAndNoGroundNoStep) {
  // The walker stands on metal, which has a clip, and the quiet entry lists no texture that could
  // match it. Only its place at the head of the table can cause the silence.
  LoadGround(0, R"([{"name": "Quiet", "textures": [], "footstepSounds": []},)" + std::string(kTable + 1));
  Feet()->PlayFootstepSound();
  EXPECT_EQ(rec().Count(Kind::Play), 0u);

  engine::Runtime::Reset();
  LoadGround(0, kTable);
  Get<engine::AudioSource>("Walker")->transform().SetPosition({0, 0.5f, 0});  // ground 0.5 m below: too far
  Feet()->PlayFootstepSound();
  EXPECT_EQ(rec().Count(Kind::Play), 0u);
}

TEST_F(FootstepTest, StandingStillMakesNoSecondStepAndWalkingStepsByStride) {
  LoadGround(0, kTable);
  Feet()->PlayFootstepSound();
  // The walker has not moved since the call before, so this one must add no Play event.
  Feet()->PlayFootstepSound();
  EXPECT_EQ(rec().Count(Kind::Play), 1u);

  engine::Runtime::Reset();
  LoadGround(0, kTable, 1.5f);
  engine::Transform& t = Get<engine::AudioSource>("Walker")->transform();
  for (int i = 1; i <= 60; ++i) {  // 6 m at 0.1 m a frame
    // The position is set before the frame runs, so each frame sees the new place. x goes from
    // -2.9 to 3.0, which stays on the metal floor.
    t.SetPosition({0.1f * i - 3, 0, 0});
    Frames(1);
  }
  // Nothing here calls PlayFootstepSound, so these steps come from the running frames alone.
  EXPECT_EQ(rec().Count(Kind::Play, "Metal"), 4u);
}

TEST_F(FootstepTest, OnTheTerrainsFarEdgesTheLastCellsCountAndTiesGoToTheLowerLayer) {
  // A 10 m terrain of 2 x 2 cells (row by row from the near corner); its collider reaches past
  // its edges so that a step exactly on an edge still finds the ground.
  const char* scene = R"({"objects": [
    {"name": "Field", "components": [
      {"type": "Terrain", "terrainData": {"size": [10, 1, 10], "alphamapWidth": 2, "alphamapHeight": 2,
        "terrainLayers": [{"name": "G", "diffuseTexture": "grass"}, {"name": "D", "diffuseTexture": "ground"}],
        "alphamap": [[1, 0], [0, 1], [0, 1], [0.5, 0.5]]}},
      {"type": "BoxCollider", "center": [5, -0.5, 5], "size": [12, 1, 12]}]},
    {"name": "Walker", "components": [{"type": "AudioSource", "playOnAwake": false},
      {"type": "FootstepSounds", "textureTypes": [{"name": "Grass", "textures": ["grass"], "footstepSounds": ["Grass"]},
                                                  {"name": "Dirt", "textures": ["ground"], "footstepSounds": ["Dirt"]}]}]}]})";
  struct Case {
    const char* where;
    engine::Vec3 at;
    const char* clip;
  };
  // Cells are 5 m wide, so a coordinate of 10 divides to index 2, one past the last index 1, and
  // has to count as 1. The far x edge then reads the second alphamap entry, the far z edge the
  // third and the far corner the fourth, an even 0.5 to 0.5.
  const Case cases[] = {
      {"near corner", {0, 0, 0}, "Grass"},
      {"far x edge: the last column", {10, 0, 0.5f}, "Dirt"},
      {"far z edge: the last row", {0.5f, 0, 10}, "Dirt"},
      {"far corner: an even cell, the lower layer", {10, 0, 10}, "Grass"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    engine::Runtime::Reset();
    for (const char* clip : {"Grass", "Dirt"}) {
      engine::audio::ToneRecipe tone;
      tone.length = 0.1f;
      engine::AudioSystem::Get().clips().Add(engine::audio::MakeTone(clip, tone));
    }
    Load(scene);
    Frames(1);
    // In the near corner case this is where the walker already stands. His first step must sound
    // all the same, as only a repeated step on one spot is dropped.
    Find("Walker")->transform().SetPosition(c.at);
    Feet()->PlayFootstepSound();
    EXPECT_EQ(rec().Count(Kind::Play), 1u);
    EXPECT_EQ(LastClip(), c.clip);
  }
  EXPECT_EQ(log_->ErrorCount(), 0u);
}

TEST_F(FootstepTest, ATerrainWithoutTexturesGivesSilentStepsAndOneLineThatSaysWhy) {
  engine::audio::ToneRecipe tone;
  tone.length = 0.1f;
  engine::AudioSystem::Get().clips().Add(engine::audio::MakeTone("Grass", tone));
  // The terrain has neither layers nor an alphamap, but its collider is there, so ground is found
  // and the silence comes from the lack of textures.
  Load(R"({"objects": [
    {"name": "Bare", "components": [{"type": "Terrain", "terrainData": {"size": [10, 1, 10]}},
      {"type": "BoxCollider", "center": [5, -0.5, 5], "size": [10, 1, 10]}]},
    {"name": "Walker", "position": [5, 0, 5], "components": [{"type": "AudioSource", "playOnAwake": false},
      {"type": "FootstepSounds", "textureTypes": [{"name": "Grass", "textures": ["grass"], "footstepSounds": ["Grass"]}]}]}]})");
  Frames(1);
  Feet()->PlayFootstepSound();
  // Without this move the second call would be dropped as standing still, and the single log line
  // would not show that repeated steps stay quiet in the log.
  Find("Walker")->transform().SetPosition({6, 0, 5});
  Feet()->PlayFootstepSound();
  EXPECT_EQ(rec().Count(Kind::Play), 0u);
  EXPECT_EQ(log_->Count("has no texture layers"), 1u) << "one line, not one a step";
  // The error has to name both the walker whose steps are silent and the terrain that lacks the
  // layers.
  EXPECT_TRUE(log_->Contains("Walker", engine::log::Level::Error));
  EXPECT_TRUE(log_->Contains("Bare", engine::log::Level::Error));
}

}  // namespace
