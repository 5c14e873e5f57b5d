// Scene data: fields by name, references, templates, errors, the scene list and asynchronous loads.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/platform/paths.h"
#include "tests/engine/core/recorder.h"
#include "tests/support/scene_fixture.h"

namespace {

using core_test::Recorder;
using engine::log::Level;

class SceneLoading : public korvath_test::SceneTest {};

TEST_F(SceneLoading, FieldsReferencesAndTemplates) {
  // "#gun" is the id of a component and "#gunObject" the id of its object. Gun also refers to
  // Target, which is listed after it, so a reference may point forward in the file.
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
  // A turn of 90 degrees about y brings forward onto +x; the tolerance covers rounding in the
  // rotation.
  EXPECT_NEAR(gun->transform().forward().x, 1.0f, 1e-4f);

  // A template copy: its own "#gun" reference reaches the scene's id.
  ASSERT_TRUE(gun->spawn);
  // The position given here is the one the copy gets, as the check below on 5, 0, 0 shows.
  auto* copy = rt().Instantiate(gun->spawn, {5, 0, 0}, engine::Quat::Identity());
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->tag(), "PlayerBullet");
  EXPECT_EQ(copy->transform().position(), (engine::Vec3{5, 0, 0}));
  EXPECT_EQ(copy->GetComponent<Recorder>()->peer.get(), gun);
  EXPECT_EQ(copy->GetComponent<Recorder>()->label, "bullet");
}

TEST_F(SceneLoading, TemplateCopiesInASceneKeepTheirInnerIdsApart) {
  // Both guns contain the id "muzzle", so a single table of ids for the scene would see a
  // duplicate or link both guns to one muzzle. Holder uses "#b" for an object field and "#a" for a
  // component field, so an id given beside "template" must serve both kinds.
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
  // Compared by address, because both muzzles have the same name and a name check could not tell
  // them apart.
  EXPECT_EQ(a->target.get(), &a->transform().Find("Muzzle")->object());
  EXPECT_EQ(b->target.get(), &b->transform().Find("Muzzle")->object());
  auto* holder = Get<Recorder>("Holder");
  EXPECT_EQ(holder->target.get(), Find("GunB"));
  EXPECT_EQ(holder->peer.get(), a);
}

// Where `target` lies in the copy under `root` ("Gun/Muzzle"), or "outside".
std::string PlaceIn(const engine::SceneObject* root, const engine::SceneObject* target) {
  // A null reference gets its own word, so it cannot be mistaken for one that leads out of the
  // copy.
  if (!target) return "none";
  std::string path;
  // Climbs from the target to the root and puts each name in front: "Muzzle" first, then
  // "Gun/Muzzle". If the target is the root itself, the path is just "Gun".
  for (const engine::Transform* t = &target->transform(); t; t = t->parent()) {
    path = path.empty() ? t->object().name() : t->object().name() + "/" + path;
    // The root is matched by address, so an object of the same name in another copy does not
    // count.
    if (&t->object() == root) return path;
  }
  // The climb passed the topmost parent without meeting the root.
  return "outside";
}

// Everything a copy's build sets, object by object, with its references as places in the copy.
std::string Describe(const engine::SceneObject& o, const engine::SceneObject& root) {
  std::ostringstream out;
  const engine::Transform& t = o.transform();
  // Leaves a space after each vector. The expected strings below depend on it, so a change to the
  // format here must be made there too.
  const auto v = [&out](engine::Vec3 p) { out << p.x << ',' << p.y << ',' << p.z << ' '; };
  out << o.name() << " tag=" << o.tag() << " layer=" << o.layer() << " active=" << o.activeSelf() << ' ';
  v(t.localPosition());
  v(t.localScale());
  out << t.localRotation().x << ',' << t.localRotation().y << ',' << t.localRotation().z << ',' << t.localRotation().w
      << '\n';
  // Components are written in their stored order, so two copies that hold the same ones in a
  // different order do not match.
  for (const auto& c : o.components()) {
    out << "  " << c->Type().name << " enabled=" << c->enabled();
    // The cast gives null for a Counter, which then shows only its type name and enabled flag.
    if (const auto* r = dynamic_cast<const Recorder*>(c.get())) {
      out << " label=" << r->label << " speed=" << r->speed << " offset=";
      v(r->offset);
      for (int n : r->numbers) out << n << ';';
      // The target is an object, but the peer is a component, so its object is looked up, and only
      // after the reference has been tested.
      out << " target=" << PlaceIn(&root, r->target.get()) << " peer=" << PlaceIn(&root, r->peer ? &r->peer->object() : nullptr)
          << " spawn=" << (r->spawn ? r->spawn.name() : "none");
    }
    out << '\n';
  }
  // Passes the same root down, so that places in child objects are also written from the top of
  // the copy.
  for (const engine::Transform* child : t.children()) out << Describe(child->object(), root);
  return out.str();
}

TEST_F(SceneLoading, EveryCopyOfATemplateIsBuiltAsItsTextSays) {
  // "Plain" and "Odd" differ only by a key the builder does not know, which it reports on each copy
  // of "Odd"; "BadValue" has a field value it cannot read.
  const std::string gun = R"("name": "Gun", "tag": "Player", "layer": "Bullet", "position": [1, 2, 3],
      "rotation": [10, 20, 30], "scale": [2, 2, 2],
      "components": [{"type": "Recorder", "id": "self", "label": "gun", "speed": 4, "offset": [0, 1, 0],
                      "numbers": [3, 1], "target": "#muzzle", "peer": "#self", "spawn": "@Plain"},
                     {"type": "Counter", "enabled": false}],
      "children": [{"name": "Muzzle", "id": "muzzle", "active": false, "position": [0, 0, 1],
                    "components": [{"type": "Recorder", "label": "muzzle", "peer": "#self"}],
                    "children": [{"name": "Tip"}]},
                   {"name": "Grip", "components": [{"type": "Recorder", "label": "grip", "target": "#top"}]}])";
  // The raw strings close and reopen around the shared gun text, so a brace opened in one piece is
  // closed in the next.
  Load(R"({"templates": {"Plain": {)" + gun + R"(}, "Odd": {"bogus": 1, )" + gun + R"(},
           "BadValue": {"name": "Bad", "scale": [1, "x", 1], "position": [0, 2, 0],
                        "components": [{"type": "Recorder", "label": "bad", "speed": "fast"}]}},
           "objects": [{"name": "Top", "id": "top"},
                       {"name": "Spawns", "components": [{"type": "Recorder", "spawn": "@Plain"},
                                                         {"type": "Recorder", "spawn": "@Odd"},
                                                         {"type": "Recorder", "spawn": "@BadValue"}]}]})");
  // The unknown key and the unreadable values are not reported while the scene loads; they show up
  // only when a copy is made.
  ASSERT_EQ(log_->ErrorCount(), 0u);
  // The index follows the order in the scene text: 0 is "Plain", 1 is "Odd" and 2 is "BadValue".
  const auto spawns = Find("Spawns")->GetComponents<Recorder>();
  ASSERT_EQ(spawns.size(), 3u);

  // Each copy: what it is, the hooks its build ran, and the error lines it logged.
  struct Copy {
    std::string description;
    std::vector<std::string> calls;
    std::vector<std::string> errors;
  };
  const auto copy = [&](const engine::Template& t) {
    // The call list is shared by all recorders, so it is emptied to leave only the hooks of this
    // copy.
    core_test::Calls().clear();
    // Entries from this index on belong to this copy. They are taken whatever their level, so a
    // mere warning would also count as an error line.
    const std::size_t before = log_->Entries().size();
    // The position and rotation here replace those of the template's root: "BadValue" says 0,2,0
    // but its copy is described at 0,5,0.
    engine::SceneObject* o = rt().Instantiate(t, {0, 5, 0}, engine::Quat::Euler(0, 90, 0));
    // The calls are copied by value, because the next copy clears the list. A failed Instantiate
    // gives "nothing" instead of a null dereference.
    Copy c{o ? Describe(*o, *o) : "nothing", core_test::Calls(), {}};
    for (std::size_t i = before; i < log_->Entries().size(); ++i) c.errors.push_back(log_->Entries()[i].text);
    return c;
  };
  const Copy first = copy(spawns[0]->spawn);
  // The same template once more, to show that a repeated build gives the same result as the first.
  const Copy second = copy(spawns[0]->spawn);
  const Copy fromText = copy(spawns[1]->spawn);
  EXPECT_TRUE(first.errors.empty());
  EXPECT_EQ(first.description, second.description);
  EXPECT_EQ(first.calls, second.calls);
  EXPECT_EQ(first.description, fromText.description);
  EXPECT_EQ(first.calls, fromText.calls);
  // The unknown key costs one line and nothing else, since the description and the calls already
  // matched.
  ASSERT_EQ(fromText.errors.size(), 1u);
  EXPECT_NE(fromText.errors[0].find("(template Odd): Gun: bogus: unknown object key"), std::string::npos) << fromText.errors[0];
  // Inner ids name parts of the same copy; other ids reach the scene.
  EXPECT_NE(first.description.find("label=gun speed=4 offset=0,1,0 3;1; target=Gun/Muzzle peer=Gun spawn=Plain"),
            std::string::npos) << first.description;
  // The two spaces before "target" come from the empty number list, which prints nothing between
  // them. The peer "#self" leads from the child up to the root of the same copy.
  EXPECT_NE(first.description.find("label=muzzle speed=1 offset=0,0,0  target=none peer=Gun"), std::string::npos);
  // "#top" belongs to a scene object, so climbing from it never meets the copy's root.
  EXPECT_NE(first.description.find("label=grip speed=1 offset=0,0,0  target=outside"), std::string::npos);
  // Each recorder gets Awake and then OnEnable before the next one's turn, parent before child.
  // The muzzle is missing because its object is inactive, the Counter logs nothing, and Start is
  // not part of the build.
  EXPECT_EQ(first.calls, (std::vector<std::string>{"gun.Awake", "gun.OnEnable", "grip.Awake", "grip.OnEnable"}));

  // A value that cannot be read is reported on every copy, in the same words, and the keys
  // around it still apply.
  const Copy bad = copy(spawns[2]->spawn);
  const Copy badAgain = copy(spawns[2]->spawn);
  // One line for the scale and one for the speed, in the order the checks below read them.
  ASSERT_EQ(bad.errors.size(), 2u);
  EXPECT_EQ(bad.errors, badAgain.errors);
  EXPECT_NE(bad.errors[0].find("(template BadValue): Bad: scale: expected [x, y, z]"), std::string::npos)
      << bad.errors[0];
  EXPECT_NE(bad.errors[1].find("(template BadValue): Bad: Recorder.speed: expected a number"), std::string::npos)
      << bad.errors[1];
  EXPECT_EQ(bad.description, badAgain.description);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test. The
  // unreadable scale leaves 1,1,1, without keeping the two elements that were numbers.
  EXPECT_EQ(bad.description.rfind("Bad tag=Untagged layer=0 active=1 0,5,0 1,1,1 ", 0), 0u) << bad.description;
}

TEST_F(SceneLoading, OperationsAreFoundByExactName) {
  const engine::TypeInfo* type = engine::TypeInfo::Find("Recorder");
  ASSERT_TRUE(type);
  EXPECT_TRUE(type->FindOp("Hit"));
  // Differs from the registered name only in case, which is enough to miss.
  EXPECT_FALSE(type->FindOp("hit"));
  EXPECT_TRUE(type->FindField("speed"));
  EXPECT_FALSE(engine::TypeInfo::Find("recorder"));
}

struct BadCase {
  // Also becomes part of the test's name, so it must stay unique after the generator below has
  // replaced its spaces.
  const char* name;
  const char* scene;
  const char* expected;  // part of the one error line
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second testing::Test
// base beside the one from SceneTest.
class SceneErrors : public korvath_test::SceneTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(SceneErrors, OneClearLineAndTheRestLoads) {
  const BadCase& c = GetParam();
  Load(c.scene);
  // Exactly one, so a mistake that is reported twice or sets off a follow-up error fails the case.
  EXPECT_EQ(log_->ErrorCount(), 1u) << c.name;
  EXPECT_TRUE(log_->Contains(c.expected, Level::Error)) << c.name << ": " << log_->Entries().back().text;
  EXPECT_TRUE(Find("Good")) << c.name;  // the rest of the scene is there
}

// Each scene holds one mistake and an object named "Good". The range cases use values that a
// double can hold but the field cannot: 2147483648 is one more than the largest 32-bit int, and
// 1e39 is above the largest float, about 3.4e38.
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
      // Test names may not contain spaces or punctuation, so "unknown type" becomes
      // "unknown_type". The cast is needed because isalnum is undefined for negative char values.
      for (char& ch : n) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return n;
    });

TEST_F(SceneLoading, LongKeysAndNamesAreNotEchoedWhole) {
  const std::string huge(100000, 'k');
  // The long text stands in four places: as a name, a key, a layer and a component type.
  Load(R"({"objects": [{"name": ")" + huge + R"(", ")" + huge + R"(": 1, "layer": ")" + huge + R"(",
           "components": [{"type": ")" + huge + R"("}]}]})");
  // The key, the layer and the type are each an error; the long name is valid by itself.
  EXPECT_EQ(log_->ErrorCount(), 3u);
  // The limit leaves room for shortened pieces and the words around them, far below the 100000
  // characters put in. A failure also prints only the first 200.
  for (const auto& entry : log_->Entries()) EXPECT_LT(entry.text.size(), 1200u) << entry.text.substr(0, 200);
}

TEST_F(SceneLoading, MalformedFileLoadsNothingAndSaysSo) {
  // The text breaks off inside the first object, so even that one must not appear.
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
    // Read before the switch below, because TearDown needs it to go back.
    old_ = engine::ContentDirectory();
    // The process id keeps test processes that run at the same time out of each other's files.
    dir_ = std::filesystem::temp_directory_path() / ("korvath-scenes-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_ / "scenes");
    // The new directory replaces the old one as a whole, so the layer file has to come along.
    // Overwriting lets the copy succeed over files left by an earlier run.
    std::filesystem::copy_file(old_ / "layers.json", dir_ / "layers.json",
                               std::filesystem::copy_options::overwrite_existing);
    // The position in this list is the scene index: First is 0, Second is 1 and Broken is 2.
    Write("scenes/list.json", R"({"scenes": ["First", "Second", "Broken"]})");
    Write("scenes/First.json", R"({"objects": [{"name": "One"}]})");
    Write("scenes/Second.json", R"({"objects": [{"name": "Two"}]})");
    Write("scenes/Broken.json", R"({"objects": [)");
    engine::SetContentDirectory(dir_);
    // Follows the directory switch, so that the runtime the tests use starts with the new
    // directory in place.
    engine::Runtime::Reset();
  }
  void TearDown() override {
    // Goes back to the old directory before the temporary one is deleted, so the content path does
    // not name a missing directory.
    engine::SetContentDirectory(old_);
    std::filesystem::remove_all(dir_);
    SceneTest::TearDown();
  }
  // The temporary stream closes at the end of the statement, so the file is complete before
  // anything loads it.
  void Write(const std::string& rel, const std::string& text) { std::ofstream(dir_ / rel) << text; }
  std::filesystem::path old_, dir_;
};

TEST_F(SceneList, LoadByNameAndIndex) {
  EXPECT_TRUE(rt().LoadScene("First"));
  EXPECT_TRUE(Find("One"));
  EXPECT_EQ(rt().activeSceneIndex(), 0);
  // Index 1 is Second, and loading it replaces the objects of First.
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
  // Set before any frame runs, so the load cannot activate early.
  load->SetAllowSceneActivation(false);
  std::vector<float> seen;
  for (int i = 0; i < 10; ++i) {
    Frames(1);
    seen.push_back(load->progress());
  }
  // Equal neighbours are allowed, since progress stands still while it waits.
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  // Reading stops at 0.9; the rest is reached only with activation.
  EXPECT_FLOAT_EQ(seen.back(), 0.9f);
  EXPECT_FALSE(load->isDone());
  EXPECT_TRUE(Find("One"));  // the old scene stays until activation
  load->SetAllowSceneActivation(true);
  // One frame is enough to activate, because the ten before it finished the reading.
  Frames(1);
  EXPECT_TRUE(load->isDone());
  EXPECT_FLOAT_EQ(load->progress(), 1.0f);
  EXPECT_TRUE(Find("Two"));
  EXPECT_FALSE(Find("One"));
}

TEST_F(SceneList, AsyncErrorsEndTheLoadAndKeepTheScene) {
  rt().LoadScene("First");
  // The list has three entries, so index 7 fails at once, without a frame. The caller still gets a
  // load object, with the reason in its error text.
  auto bad = rt().LoadSceneAsync(7);
  EXPECT_TRUE(bad->isDone());
  EXPECT_FALSE(bad->error().empty());
  // Broken is in the list and its file exists, so this load starts and fails only on the cut-off
  // JSON.
  auto broken = rt().LoadSceneAsync(2);
  Frames(5);
  EXPECT_TRUE(broken->isDone());
  EXPECT_TRUE(log_->Contains("cannot load scene \"Broken\"", Level::Error));
  EXPECT_TRUE(Find("One"));
}

}  // namespace
