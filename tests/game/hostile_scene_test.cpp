// The real play scene with hostile values put into its data: every number, every text or every
// list of the scene replaced by one value of a fixed table, and the shapes that once ended the
// process (a template entry that is no object, a name that is no text beside a template,
// children nested 50,000 deep). Each must load, or be refused with an error line, and then run
// frames; the sanitizer build runs the same table.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/runtime.h"
#include "engine/platform/host.h"
#include "engine/platform/log.h"
#include "engine/platform/paths.h"
#include "tests/support/game_scene_test.h"
#include "tests/support/play_scene.h"

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

enum class Leaves { Numbers, Texts, Lists };

// A number no scene holds; each copy in the dumped text is then replaced by the hostile text,
// which can be what the JSON model cannot hold (1e400 parses as infinity).
constexpr double kMarker = 1.2345678901234567e-300;

void MarkLeaves(json& v, Leaves kind) {
  if (kind == Leaves::Lists && v.is_array()) {
    v = kMarker;
    return;
  }
  if (v.is_object() || v.is_array()) {
    for (auto& child : v) MarkLeaves(child, kind);
    return;
  }
  if ((kind == Leaves::Numbers && v.is_number()) || (kind == Leaves::Texts && v.is_string())) v = kMarker;
}

std::string WithHostileLeaves(json scene, Leaves kind, const std::string& value) {
  // The scene's name stays, so that the load is still the play scene's.
  for (auto& o : scene["objects"]) MarkLeaves(o, kind);
  if (kind != Leaves::Texts) MarkLeaves(scene["navigation"], kind);
  std::string text = scene.dump();
  const std::string marker = json(kMarker).dump();
  for (std::size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + value.size())) {
    text.replace(at, marker.size(), value);
  }
  return text;
}

class HostileScene : public korvath_test::GameSceneTest {
 protected:
  /// Loads `text` as the play scene and runs 20 frames; returns whether it loaded. A load that
  /// fails must say so.
  bool LoadAndRun(const std::string& text, std::size_t& errors) {
    Restart();
    engine::HostActivity::Install(std::make_unique<engine::ScriptedHost>());
    engine::log::ScopedCapture log;
    auto& rt = engine::Runtime::Get();
    const bool loaded = rt.LoadSceneFromText(text, "Play (hostile)");
    if (!loaded) {
      EXPECT_GT(log->ErrorCount(), 0u) << "refused without a line";
    }
    for (int i = 0; i < 20; ++i) rt.Step(1.0f / 60.0f);
    errors = log->ErrorCount();
    return loaded;
  }
};

TEST_F(HostileScene, EveryNumberTextOrListReplacedByAHostileValueLoadsOrSaysWhy) {
  const json play = korvath_test::PlaySceneData();
  struct Case {
    Leaves kind;
    std::string value;
    bool refusedEverywhere;  // no field takes it, so the load must log lines
  };
  const Case cases[] = {
      {Leaves::Numbers, "1e20", false},
      {Leaves::Numbers, "3e6", false},      {Leaves::Numbers, "1e30", false},
      {Leaves::Numbers, "1e308", true},     {Leaves::Numbers, "1e400", true},
      {Leaves::Numbers, "-1e400", true},    {Leaves::Numbers, "-0.0", false},
      {Leaves::Numbers, "-1", false},       {Leaves::Numbers, "2147483648", false},
      {Leaves::Numbers, "\"\"", false},     {Leaves::Numbers, "\"NaN\"", false},
      {Leaves::Numbers, "null", false},     {Leaves::Numbers, "{}", true},
      {Leaves::Texts, "\"\"", false},       {Leaves::Texts, "\"#nowhere\"", false},
      {Leaves::Texts, "\"@nowhere\"", false}, {Leaves::Texts, "1e20", false},
      {Leaves::Texts, "null", false},       {Leaves::Texts, "[]", false},
      {Leaves::Lists, "[]", false},         {Leaves::Lists, "{}", false},
      {Leaves::Lists, "[1e20, 1e20, 1e20]", false}, {Leaves::Lists, "[3e6, 3e6, 3e6, 3e6]", false},
  };
  for (const Case& c : cases) {
    const char* kind = c.kind == Leaves::Numbers ? "every number" : c.kind == Leaves::Texts ? "every text" : "every list";
    SCOPED_TRACE(std::string(kind) + " = " + c.value);
    std::size_t errors = 0;
    LoadAndRun(WithHostileLeaves(play, c.kind, c.value), errors);
    if (c.refusedEverywhere) {
      EXPECT_GT(errors, 0u);
    }
  }
}

TEST_F(HostileScene, ShapesThatOnceEndedTheProcessAreRefusedWithALine) {
  const json play = korvath_test::PlaySceneData();
  std::string deep;
  for (int i = 0; i < 50000; ++i) deep += "{\"name\": \"n\", \"children\": [";
  deep += "{\"name\": \"leaf\"}";
  for (int i = 0; i < 50000; ++i) deep += "]}";

  struct Case {
    const char* what;
    std::function<std::string()> text;
    bool loads;
  };
  const Case cases[] = {
      {"a scene template that is not an object",
       [&] {
         json s = play;
         s["templates"]["Broken"] = 5;
         s["objects"].push_back({{"name", "FromBroken"}, {"template", "@Broken"}});
         return s.dump();
       },
       true},
      {"a name that is not a text beside a template",
       [&] {
         json s = play;
         s["objects"].push_back({{"name", {{"a", 1}}}, {"template", "@RadarDot"}});
         return s.dump();
       },
       true},
      {"a ground collider of 1e20 and a player at 1e20",
       [&] {
         json s = play;
         for (auto& o : s["objects"]) {
           if (o["name"] == "Player") o["position"] = {1e20, 0, 1e20};
           if (o["name"] != "World") continue;
           for (auto& child : o["children"]) {
             if (child["name"] == "Ground") child["components"][0]["size"] = {1e20, 1, 1e20};
           }
         }
         return s.dump();
       },
       true},
      {"children nested 50,000 deep",
       [&] {
         std::string s = play.dump();
         return s.insert(s.find("\"objects\":[") + 11, deep + ",");
       },
       false},
      {"a list that is not a scene", [] { return std::string("[1, 2, 3]"); }, false},
      {"objects that are not a list", [] { return std::string(R"({"objects": {}})"); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::size_t errors = 0;
    EXPECT_EQ(LoadAndRun(c.text(), errors), c.loads);
    EXPECT_GT(errors, 0u);
  }
}

// The same values through the real binary: the run ends with a clean exit status, 0 for a scene
// that loads (and plays: the autoplay bot drives the player) and 1 for one that is refused.
TEST_F(HostileScene, SimRunsOfHostilePlayScenesExitCleanly) {
  const fs::path content = dataDir() / "content";
  fs::copy(engine::ContentDirectory(), content, fs::copy_options::recursive);
  const json play = korvath_test::PlaySceneData();
  struct Case {
    std::string scene;
    int exit;
  };
  const Case cases[] = {
      {WithHostileLeaves(play, Leaves::Numbers, "1e20"), 0},
      {WithHostileLeaves(play, Leaves::Lists, "{}"), 0},
      {WithHostileLeaves(play, Leaves::Numbers, "1e400"), 1},
      {"{\"objects\": {}}", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene.substr(0, 80));
    engine::WriteFileAtomically(content / "scenes" / "Play.json", c.scene);
    const fs::path err = dataDir() / "stderr";
    const std::string cmd = "KORVATH_CONTENT='" + content.string() + "' '" + KORVATH_BINARY +
                            "' sim --scene Play --autoplay --seconds 2 --data-dir '" + (dataDir() / "user").string() +
                            "' >/dev/null 2>'" + err.string() + "'";
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal: " << engine::ReadFile(err).substr(0, 2000);
    EXPECT_EQ(WEXITSTATUS(status), c.exit);
    if (c.exit != 0) {
      EXPECT_NE(engine::ReadFile(err).find("Play"), std::string::npos);
    }
  }
}

}  // namespace
