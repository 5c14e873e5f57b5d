// Scene data: fields by name, references, templates, errors, the scene list and asynchronous loads.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/platform/paths.h"
#include "tests/engine/core/recorder.h"
#include "tests/support/scene_fixture.h"

namespace {

using core_test::Recorder;
using engine::log::Level;

class SceneLoading : public korvath_test::SceneTest {};

TEST_F(SceneLoading, FieldsReferencesAndTemplates) {
  Load(R"({
    "templates": {"Bullet": {"name": "Bullet", "tag": "PlayerBullet", "layer": "Bullet",
                             "components": [{"type": "Recorder", "label": "bullet", "peer": "#gun"}]}},
    "objects": [
      {"name": "Gun", "id": "gunObject", "layer": "Player", "position": [1, 2, 3], "rotation": [0, 90, 0],
       "components": [{"type": "Recorder", "id": "gun", "label": "gun", "speed": 2.5, "offset": [0, 1, 0],
                       "numbers": [1, 2, 3], "target": "#target", "spawn": "@Bullet"}]},
      {"name": "Target", "id": "target", "children": [{"name": "Child", "id": "child"}],
       "components": [{"type": "Recorder", "label": "t", "peer": "#gunObject"}]}
    ]})");
  EXPECT_EQ(log_->ErrorCount(), 0u);
  auto* gun = Get<Recorder>("Gun");
  ASSERT_TRUE(gun);
  EXPECT_EQ(gun->speed, 2.5f);
  EXPECT_EQ(gun->offset, (engine::Vec3{0, 1, 0}));
  EXPECT_EQ(gun->numbers, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(gun->target.get(), Find("Target"));
  EXPECT_EQ(Get<Recorder>("Target")->peer.get(), gun);  // an object id gives its component of the type
  EXPECT_EQ(gun->object().layer(), engine::NameToLayer("Player"));
  EXPECT_NEAR(gun->transform().forward().x, 1.0f, 1e-4f);

  // A template copy: its own "#gun" reference reaches the scene's id.
  ASSERT_TRUE(gun->spawn);
  auto* copy = rt().Instantiate(gun->spawn, {5, 0, 0}, engine::Quat::Identity());
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->tag(), "PlayerBullet");
  EXPECT_EQ(copy->transform().position(), (engine::Vec3{5, 0, 0}));
  EXPECT_EQ(copy->GetComponent<Recorder>()->peer.get(), gun);
  EXPECT_EQ(copy->GetComponent<Recorder>()->label, "bullet");
}

TEST_F(SceneLoading, TemplateCopiesInASceneKeepTheirInnerIdsApart) {
  Load(R"({
    "templates": {"Gun": {"name": "Gun", "components": [{"type": "Recorder", "target": "#muzzle"}],
                          "children": [{"name": "Muzzle", "id": "muzzle"}]}},
    "objects": [
      {"template": "@Gun", "name": "GunA", "id": "a"},
      {"template": "@Gun", "name": "GunB", "id": "b"},
      {"name": "Holder", "components": [{"type": "Recorder", "target": "#b", "peer": "#a"}]}
    ]})");
  EXPECT_EQ(log_->ErrorCount(), 0u) << (log_->Entries().empty() ? "" : log_->Entries().back().text);
  auto* a = Get<Recorder>("GunA");
  auto* b = Get<Recorder>("GunB");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->target.get(), &a->transform().Find("Muzzle")->object());
  EXPECT_EQ(b->target.get(), &b->transform().Find("Muzzle")->object());
  auto* holder = Get<Recorder>("Holder");
  EXPECT_EQ(holder->target.get(), Find("GunB"));
  EXPECT_EQ(holder->peer.get(), a);
}

TEST_F(SceneLoading, OperationsAreFoundByExactName) {
  const engine::TypeInfo* type = engine::TypeInfo::Find("Recorder");
  ASSERT_TRUE(type);
  EXPECT_TRUE(type->FindOp("Hit"));
  EXPECT_FALSE(type->FindOp("hit"));
  EXPECT_TRUE(type->FindField("speed"));
  EXPECT_FALSE(engine::TypeInfo::Find("recorder"));
}

struct BadCase {
  const char* name;
  const char* scene;
  const char* expected;  // part of the one error line
};

class SceneErrors : public korvath_test::SceneTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(SceneErrors, OneClearLineAndTheRestLoads) {
  const BadCase& c = GetParam();
  Load(c.scene);
  EXPECT_EQ(log_->ErrorCount(), 1u) << c.name;
  EXPECT_TRUE(log_->Contains(c.expected, Level::Error)) << c.name << ": " << log_->Entries().back().text;
  EXPECT_TRUE(Find("Good")) << c.name;  // the rest of the scene is there
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SceneErrors,
    ::testing::Values(
        BadCase{"unknown type", R"({"objects": [{"name": "Good"}, {"name": "Bad", "components": [{"type": "Nope"}]}]})",
                "test-scene: Bad: components[0]: unknown component type \"Nope\""},
        BadCase{"unknown field",
                R"({"objects": [{"name": "Good", "components": [{"type": "Recorder", "speeed": 1, "speed": 3}]}]})",
                "test-scene: Good: Recorder.speeed: unknown field"},
        BadCase{"missing id",
                R"({"objects": [{"name": "Good", "components": [{"type": "Recorder", "target": "#ghost"}]}]})",
                "test-scene: Good: Recorder.target: there is no object with id \"#ghost\""},
        BadCase{"wrong value type",
                R"({"objects": [{"name": "Good", "components": [{"type": "Recorder", "speed": "fast"}]}]})",
                "test-scene: Good: Recorder.speed: expected a number, got \"fast\""},
        BadCase{"wrong list element",
                R"({"objects": [{"name": "Good", "components": [{"type": "Recorder", "numbers": [1, "x", 3]}]}]})",
                "Recorder.numbers[1]: expected an integer"},
        BadCase{"unknown layer", R"({"objects": [{"name": "Good", "layer": "Nowhere"}]})",
                "test-scene: Good: layer: there is no layer named \"Nowhere\""},
        BadCase{"unknown template",
                R"({"objects": [{"name": "Good", "components": [{"type": "Recorder", "spawn": "@Ghost"}]}]})",
                "there is no template named \"Ghost\""},
        BadCase{"reference to the wrong kind",
                R"({"objects": [{"name": "Good", "components": [{"type": "Recorder", "peer": "#plain"}]},
                                {"name": "Plain", "id": "plain"}]})",
                "\"#plain\" is not a component of the field's type"},
        BadCase{"duplicate id", R"({"objects": [{"name": "Good", "id": "x"}, {"name": "Twin", "id": "x"}]})",
                "the id \"x\" is used twice"},
        BadCase{"nested error", R"({"objects": [{"name": "Good", "children": [{"name": "Kid", "position": [1, 2]}]}]})",
                "test-scene: Good/Kid: position: expected [x, y, z]"},
        BadCase{"integer beyond its type",
                R"({"objects": [{"name": "Good", "components": [{"type": "Recorder", "numbers": [1, 1e20, 3]}]}]})",
                "Recorder.numbers[1]: 1e+20 is outside the range of the field's integer type"},
        BadCase{"integer text beyond its type",
                R"({"objects": [{"name": "Good", "components": [{"type": "Recorder", "numbers": [2147483648]}]}]})",
                "Recorder.numbers[0]: 2147483648 is outside the range"},
        BadCase{"number beyond the float range",
                R"({"objects": [{"name": "Good", "components": [{"type": "Recorder", "speed": 1e39}]}]})",
                "Recorder.speed: 1e+39 is outside the range of a 32-bit float"},
        BadCase{"position beyond the float range", R"({"objects": [{"name": "Good", "position": [0, 1e308, 0]}]})",
                "Good: position: 1e+308 is outside the range of a 32-bit float"},
        BadCase{"scene name that is not a text", R"({"name": [1], "objects": [{"name": "Good"}]})",
                "test-scene: name: expected a text"},
        BadCase{"template entry that is not an object", R"({"templates": {"T": 5}, "objects": [{"name": "Good"}]})",
                "test-scene: templates.T: must be an object definition"},
        BadCase{"name that is not a text beside a template",
                R"({"templates": {"T": {"name": "t"}}, "objects": [{"name": "Good"}, {"name": {"a": 1}, "template": "@T"}]})",
                "test-scene: Object: name: expected a text"}),
    [](const auto& info) {
      std::string n = info.param.name;
      for (char& ch : n) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return n;
    });

TEST_F(SceneLoading, LongKeysAndNamesAreNotEchoedWhole) {
  const std::string huge(100000, 'k');
  Load(R"({"objects": [{"name": ")" + huge + R"(", ")" + huge + R"(": 1, "layer": ")" + huge + R"(",
           "components": [{"type": ")" + huge + R"("}]}]})");
  EXPECT_EQ(log_->ErrorCount(), 3u);
  for (const auto& entry : log_->Entries()) EXPECT_LT(entry.text.size(), 1200u) << entry.text.substr(0, 200);
}

TEST_F(SceneLoading, MalformedFileLoadsNothingAndSaysSo) {
  Load(R"({"objects": [ {"name": )");
  EXPECT_EQ(log_->ErrorCount(), 1u);
  EXPECT_TRUE(log_->Contains("test-scene: the scene file is not valid JSON", Level::Error));
  EXPECT_TRUE(rt().objects().empty());
}

/// A content directory of its own with a scene list, for the load-by-name and async tests.
class SceneList : public korvath_test::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    old_ = engine::ContentDirectory();
    dir_ = std::filesystem::temp_directory_path() / ("korvath-scenes-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_ / "scenes");
    std::filesystem::copy_file(old_ / "layers.json", dir_ / "layers.json",
                               std::filesystem::copy_options::overwrite_existing);
    Write("scenes/list.json", R"({"scenes": ["First", "Second", "Broken"]})");
    Write("scenes/First.json", R"({"objects": [{"name": "One"}]})");
    Write("scenes/Second.json", R"({"objects": [{"name": "Two"}]})");
    Write("scenes/Broken.json", R"({"objects": [)");
    engine::SetContentDirectory(dir_);
    engine::Runtime::Reset();
  }
  void TearDown() override {
    engine::SetContentDirectory(old_);
    std::filesystem::remove_all(dir_);
    SceneTest::TearDown();
  }
  void Write(const std::string& rel, const std::string& text) { std::ofstream(dir_ / rel) << text; }
  std::filesystem::path old_, dir_;
};

TEST_F(SceneList, LoadByNameAndIndex) {
  EXPECT_TRUE(rt().LoadScene("First"));
  EXPECT_TRUE(Find("One"));
  EXPECT_EQ(rt().activeSceneIndex(), 0);
  EXPECT_TRUE(rt().LoadScene(1));
  EXPECT_FALSE(Find("One"));
  EXPECT_TRUE(Find("Two"));
  EXPECT_FALSE(rt().LoadScene("Nope"));
  EXPECT_TRUE(log_->Contains("there is no scene named \"Nope\"", Level::Error));
  EXPECT_TRUE(Find("Two"));  // a failed load keeps the scene
}

TEST_F(SceneList, AsyncProgressHoldsUntilActivationIsAllowed) {
  rt().LoadScene("First");
  auto load = rt().LoadSceneAsync(1);
  load->SetAllowSceneActivation(false);
  std::vector<float> seen;
  for (int i = 0; i < 10; ++i) {
    Frames(1);
    seen.push_back(load->progress());
  }
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_FLOAT_EQ(seen.back(), 0.9f);
  EXPECT_FALSE(load->isDone());
  EXPECT_TRUE(Find("One"));  // the old scene stays until activation
  load->SetAllowSceneActivation(true);
  Frames(1);
  EXPECT_TRUE(load->isDone());
  EXPECT_FLOAT_EQ(load->progress(), 1.0f);
  EXPECT_TRUE(Find("Two"));
  EXPECT_FALSE(Find("One"));
}

TEST_F(SceneList, AsyncErrorsEndTheLoadAndKeepTheScene) {
  rt().LoadScene("First");
  auto bad = rt().LoadSceneAsync(7);
  EXPECT_TRUE(bad->isDone());
  EXPECT_FALSE(bad->error().empty());
  auto broken = rt().LoadSceneAsync(2);
  Frames(5);
  EXPECT_TRUE(broken->isDone());
  EXPECT_TRUE(log_->Contains("cannot load scene \"Broken\"", Level::Error));
  EXPECT_TRUE(Find("One"));
}

}  // namespace
