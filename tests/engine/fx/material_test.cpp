// Materials and renderers: properties, keywords, texture offsets, scene data, shared and instance
// materials; lights.
#include <gtest/gtest.h>

#include "engine/fx/light.h"
#include "engine/fx/renderer.h"
#include "tests/engine/core/recorder.h"
#include "tests/support/scene_fixture.h"

namespace {

using engine::Material;
using engine::MeshRenderer;
using engine::Vec2;

// Checks how materials store their properties and how mesh renderers share, copy or create them,
// plus how a light reads its values. One test drives a bare Material; the others load a JSON
// scene, fetch the built components by object name and compare them with the data. The log is part
// of the result: bad entries must show up there as errors, while good scenes must leave the error
// count at zero. A renderer holds pointers to materials, so several tests compare addresses and
// not just values.
class MaterialTest : public korvath_test::SceneTest {};

TEST(Material, UnsetPropertiesReadTheirNeutralValues) {
  Material m;
  EXPECT_EQ(m.GetFloat("_Metallic"), 0.0f);
  EXPECT_FALSE(m.HasFloat("_Metallic"));
  EXPECT_EQ(m.color(), engine::Color::White());
  EXPECT_EQ(m.mainTexture(), "");
  EXPECT_EQ(m.GetTextureOffset("_MainTex"), Vec2());
  EXPECT_EQ(m.GetTextureScale("_BumpMap"), Vec2(1, 1));
  EXPECT_FALSE(m.IsKeywordEnabled("_EMISSION"));

  m.SetFloat("_Metallic", 0.3f);
  m.SetFloat("_Metallic", 0.35f);
  // The main texture offset is the same entry as the one stored under "_MainTex", so it is read
  // back by that name below.
  m.SetMainTextureOffset({0.5f, 0});
  m.SetTextureOffset("_DetailTex", {0, 2});
  m.EnableKeyword("_EMISSION");
  m.EnableKeyword("_EMISSION");
  EXPECT_EQ(m.GetFloat("_Metallic"), 0.35f);
  EXPECT_EQ(m.GetTextureOffset("_MainTex"), Vec2(0.5f, 0));
  EXPECT_EQ(m.GetTextureOffset("_DetailTex"), Vec2(0, 2));
  // Enabling a keyword twice still leaves one entry, so a single disable is enough to turn it off.
  EXPECT_EQ(m.keywords().size(), 1u);
  m.DisableKeyword("_EMISSION");
  // Disabling a keyword that was never enabled must be harmless.
  m.DisableKeyword("_NEVER_ON");
  EXPECT_FALSE(m.IsKeywordEnabled("_EMISSION"));
}

TEST_F(MaterialTest, SceneDataFillsMaterialsInlineAndByName) {
  // The renderer takes its materials in two forms: the string "Wet" refers to the scene's
  // "materials" section, while the object "Trim" defines a material in place. Both land in the
  // same list, in the order written.
  Load(R"({"materials": {"Wet": {"color": [0.5, 0.5, 1], "mainTexture": "mud", "floats": {"_Glossiness": 0.2},
                                 "keywords": ["_EMISSION"], "offsets": {"_MainTex": [0.25, 0]}}},
          "objects": [
            {"name": "Floor", "components": [{"type": "MeshRenderer", "mesh": "plane", "materials": ["Wet",
               {"name": "Trim", "textures": {"_DetailTex": "rust"}, "scales": {"_DetailTex": [4, 4]},
                "colors": {"_EmissionColor": [1, 0, 0]}}]}]}]})");
  auto* r = Get<MeshRenderer>("Floor");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->mesh, engine::PrimitiveMesh::Plane);
  ASSERT_EQ(r->materialCount(), 2);
  const Material& wet = *r->sharedMaterials()[0];
  EXPECT_EQ(wet.name, "Wet");
  EXPECT_EQ(wet.mainTexture(), "mud");
  EXPECT_FLOAT_EQ(wet.color().b, 1.0f);
  EXPECT_FLOAT_EQ(wet.GetFloat("_Glossiness"), 0.2f);
  EXPECT_TRUE(wet.IsKeywordEnabled("_EMISSION"));
  EXPECT_EQ(wet.mainTextureOffset(), Vec2(0.25f, 0));
  const Material& trim = *r->sharedMaterials()[1];
  EXPECT_EQ(trim.GetTexture("_DetailTex"), "rust");
  EXPECT_EQ(trim.GetTextureScale("_DetailTex"), Vec2(4, 4));
  // The scene gives three numbers for this colour; the missing alpha reads as 1.
  EXPECT_EQ(trim.GetColor("_EmissionColor"), (engine::Color{1, 0, 0, 1}));
  EXPECT_EQ(log_->ErrorCount(), 0u);
}

TEST_F(MaterialTest, NamedMaterialsAreSharedAndMaterialGivesARendererItsOwnCopy) {
  Load(R"({"materials": {"Glow": {"floats": {"_Metallic": 0}, "keywords": ["_EMISSION"]}},
          "objects": [
            {"name": "A", "components": [{"type": "MeshRenderer", "materials": ["Glow"]}]},
            {"name": "B", "components": [{"type": "MeshRenderer", "materials": ["Glow"]}]},
            {"name": "C", "components": [{"type": "MeshRenderer", "materials": ["Glow"]}]}]})");
  auto *a = Get<MeshRenderer>("A"), *b = Get<MeshRenderer>("B"), *c = Get<MeshRenderer>("C");
  // This compares pointers, so it proves one shared object and not merely equal values. It has to
  // run before A calls material(), which replaces A's entry with a copy.
  EXPECT_EQ(a->sharedMaterial(), b->sharedMaterial());
  // A changes its own copy: B and C keep the shared one.
  a->material().DisableKeyword("_EMISSION");
  EXPECT_FALSE(a->material().IsKeywordEnabled("_EMISSION"));
  EXPECT_TRUE(b->sharedMaterial()->IsKeywordEnabled("_EMISSION"));
  EXPECT_EQ(a->material().name, "Glow (Instance)");
  // After material() has made the copy, sharedMaterial() returns that copy too, so A has no link
  // left to "Glow".
  EXPECT_EQ(&a->material(), a->sharedMaterial().get());  // the copy is made once and kept
  // Changing the shared material changes every renderer that still uses it.
  b->sharedMaterial()->SetFloat("_Metallic", 1);
  EXPECT_FLOAT_EQ(c->sharedMaterial()->GetFloat("_Metallic"), 1.0f);
  // The copy was taken while _Metallic was still 0, so the later write of 1 through B does not
  // reach it.
  EXPECT_FLOAT_EQ(a->material().GetFloat("_Metallic"), 0.0f);
}

TEST_F(MaterialTest, MaterialIndexOutOfRangeIsReportedOnceAndARendererWithoutMaterialsGetsOne) {
  Load(R"({"objects": [{"name": "Sign", "components": [{"type": "MeshRenderer", "materials": [{"mainTexture": "a"}]}]},
                       {"name": "Bare", "components": [{"type": "MeshRenderer"}]}]})");
  auto* sign = Get<MeshRenderer>("Sign");
  EXPECT_NE(sign->materialAt(0), nullptr);
  // Index 2 is past the single material. Each call returns null, but three calls add only one line
  // to the log, so a lookup repeated every frame does not flood it.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(sign->materialAt(2), nullptr);
  EXPECT_EQ(log_->Count("MeshRenderer: Sign: no material 2 (it has 1)."), 1u);
  auto* bare = Get<MeshRenderer>("Bare");
  // This renderer lists no materials, so material() has to create one to return a usable
  // reference; the count then goes from 0 to 1.
  bare->material().SetMainTextureOffset({1, 1});
  EXPECT_EQ(bare->materialCount(), 1);
}

TEST_F(MaterialTest, BadMaterialEntriesAreLoadErrorsAndTheRestLoads) {
  Load(R"({"objects": [{"name": "Box", "components": [{"type": "MeshRenderer", "mesh": "teapot",
           "materials": ["Missing", {"colour": [1, 0, 0], "floats": {"_Metallic": "shiny", "_Glossiness": 0.4}}]}]}]})");
  EXPECT_TRUE(log_->Contains("test-scene: Box: MeshRenderer.mesh: must be one of \"cube\"", engine::log::Level::Error));
  EXPECT_TRUE(log_->Contains("MeshRenderer.materials[0]: the scene's \"materials\" section has no material named "
                             "\"Missing\"",
                             engine::log::Level::Error));
  EXPECT_TRUE(log_->Contains("MeshRenderer.materials[1].colour: unknown key of a material", engine::log::Level::Error));
  EXPECT_TRUE(log_->Contains("MeshRenderer.materials[1].floats._Metallic:", engine::log::Level::Error));
  // One error each for the mesh, the missing name, the unknown key and the bad float. An exact
  // count also catches a fault that is reported twice.
  EXPECT_EQ(log_->ErrorCount(), 4u);
  auto* r = Get<MeshRenderer>("Box");
  ASSERT_EQ(r->materialCount(), 2);
  // An unresolved name leaves a null entry instead of being dropped, so the material after it
  // stays at index 1. Code that walks the list must expect nulls.
  EXPECT_EQ(r->sharedMaterials()[0], nullptr);
  // Only the faulty keys are lost: the good float next to "_Metallic" in the same object is still
  // read.
  EXPECT_FLOAT_EQ(r->sharedMaterials()[1]->GetFloat("_Glossiness"), 0.4f);
}

TEST_F(MaterialTest, EveryCopyOfATemplateGetsAMaterialOfItsOwnReadFromTheDefinition) {
  // Copies of one definition may share how it was read, never the material itself; a definition
  // with a bad entry is reported again for every copy.
  Load(R"({"templates": {
            "Mark": {"name": "Mark", "components": [{"type": "MeshRenderer", "materials": [
              {"name": "Rim", "color": [0.2, 0.3, 0.4, 1], "floats": {"_Metallic": 0.5}, "keywords": ["_EMISSION"],
               "colors": {"_EmissionColor": [1, 0.8, 0.35, 1]}, "offsets": {"_MainTex": [0, 0.5]}}]}]},
            "Odd": {"name": "Odd", "components": [{"type": "MeshRenderer", "materials": [
              {"color": [1, 0, 0, 1], "floats": {"_Metallic": "shiny"}}]}]}},
          "objects": [{"name": "Spawns", "components": [{"type": "Recorder", "spawn": "@Mark"},
                                                        {"type": "Recorder", "spawn": "@Odd"}]}]})");
  // "Odd" holds a bad float, yet loading reports nothing: a template's material entries are
  // reported on when a copy is made.
  ASSERT_EQ(log_->ErrorCount(), 0u);
  // The components come back in the order the scene lists them, so index 0 spawns "Mark" and index
  // 1 spawns "Odd".
  const auto spawners = Find("Spawns")->GetComponents<core_test::Recorder>();
  ASSERT_EQ(spawners.size(), 2u);
  std::vector<MeshRenderer*> marks;
  for (int i = 0; i < 4; ++i) {
    engine::SceneObject* copy = rt().Instantiate(spawners[0]->spawn, {static_cast<float>(i), 0, 0}, engine::Quat::Identity());
    ASSERT_TRUE(copy);
    marks.push_back(copy->GetComponent<MeshRenderer>());
    ASSERT_TRUE(marks.back() && marks.back()->materialCount() == 1);
    if (i == 1) {
      // A copy's material changed before the next copies are made: they read the definition.
      marks[1]->sharedMaterials()[0]->SetColor({0, 0, 0, 1});
      marks[1]->sharedMaterials()[0]->EnableKeyword("_CHANGED");
    }
  }
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const Material& m = *marks[i]->sharedMaterials()[0];
    // Compares this material's address with those of all earlier copies. Over the four copies that
    // covers all six pairs, so no two may share a material.
    for (int j = 0; j < i; ++j) EXPECT_NE(&m, marks[j]->sharedMaterials()[0].get());
    // Copy 1 was changed on purpose, so its values no longer match the definition. The address
    // check above still applies to it; copies 2 and 3, made after the change, show that it did not
    // leak into the definition.
    if (i == 1) continue;
    EXPECT_EQ(m.name, "Rim");
    EXPECT_EQ(m.color(), (engine::Color{0.2f, 0.3f, 0.4f, 1}));
    EXPECT_FLOAT_EQ(m.GetFloat("_Metallic"), 0.5f);
    EXPECT_EQ(m.keywords(), (std::set<std::string>{"_EMISSION"}));
    EXPECT_EQ(m.GetColor("_EmissionColor"), (engine::Color{1, 0.8f, 0.35f, 1}));
    EXPECT_EQ(m.GetTextureOffset("_MainTex"), Vec2(0, 0.5f));
  }
  for (int i = 0; i < 3; ++i) rt().Instantiate(spawners[1]->spawn, {0, 0, 0}, engine::Quat::Identity());
  // Three copies give three reports. If the result of reading the definition is cached, its errors
  // have to be repeated along with it.
  EXPECT_EQ(log_->Count("MeshRenderer.materials[0].floats._Metallic:"), 3u);
}

TEST_F(MaterialTest, LightsReadTheirKindAndValues) {
  Load(R"({"objects": [{"name": "Muzzle", "components": [
           {"type": "Light", "lightType": "spot", "intensity": 2.5, "range": 6, "color": "#ff8000"}]}]})");
  auto* l = Get<engine::Light>("Muzzle");
  EXPECT_EQ(l->lightType, engine::LightType::Spot);
  EXPECT_FLOAT_EQ(l->intensity, 2.5f);
  EXPECT_FLOAT_EQ(l->range, 6);
  // The green part of "#ff8000" is hex 80, which is 128 of 255, or about 0.502.
  EXPECT_FLOAT_EQ(l->color.g, 128.0f / 255);
  EXPECT_EQ(log_->ErrorCount(), 0u);
}

}  // namespace
