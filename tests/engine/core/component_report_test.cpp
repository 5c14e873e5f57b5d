// A component's error lines: the class and object path prefix, and the once-per-key report; the
// reported keys that components and the backends share.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/reported_keys.h"
#include "engine/core/runtime.h"
#include "engine/platform/log.h"
#include "tests/support/scene_fixture.h"

namespace {

class ReportProbe : public engine::Component {
  KORVATH_COMPONENT(ReportProbe)
};

}  // namespace

KORVATH_REGISTER(ReportProbe) {}

namespace {

class ComponentReport : public korvath_test::SceneTest {
 protected:
  ReportProbe* Probe() {
    engine::SceneObject* root = rt().CreateObject("Root");
    engine::SceneObject* child = rt().CreateObject("Child", &root->transform());
    return child->AddComponent<ReportProbe>();
  }
  std::vector<std::string> Errors() const {
    std::vector<std::string> lines;
    for (const auto& e : log_->Entries())
      if (e.level == engine::log::Level::Error) lines.push_back(e.text);
    return lines;
  }
};

TEST_F(ComponentReport, LinesStartWithTheClassAndTheObjectPath) {
  ReportProbe* probe = Probe();
  probe->ReportError("speed: must not be negative; 0 is used.");
  EXPECT_EQ(Errors(), std::vector<std::string>{"ReportProbe: Root/Child: speed: must not be negative; 0 is used."});
}

TEST_F(ComponentReport, EachKeyIsReportedOncePerComponent) {
  ReportProbe* probe = Probe();
  ReportProbe* other = Probe();
  EXPECT_TRUE(probe->ReportErrorOnce("noTarget", "no target"));
  EXPECT_FALSE(probe->ReportErrorOnce("noTarget", "no target, again"));
  EXPECT_TRUE(probe->ReportErrorOnce("noSound", "no sound"));
  EXPECT_TRUE(other->ReportErrorOnce("noTarget", "no target"));  // another component has its own keys
  EXPECT_FALSE(probe->FirstReport("noSound"));                   // one set of keys for both calls
  EXPECT_TRUE(probe->FirstReport("fixed text"));
  EXPECT_FALSE(probe->FirstReport("fixed text"));
  EXPECT_EQ(Errors(), (std::vector<std::string>{"ReportProbe: Root/Child: no target", "ReportProbe: Root/Child: no sound",
                                                "ReportProbe: Root/Child: no target"}));
}

TEST(ReportedKeys, AForgottenKeyIsReportedAgainAndTheOthersStay) {
  engine::ReportedKeys keys;
  EXPECT_TRUE(keys.First("noCamera"));
  EXPECT_FALSE(keys.First("noCamera"));
  EXPECT_TRUE(keys.First("font"));
  keys.Forget("noCamera");  // the camera came back
  keys.Forget("never reported");
  EXPECT_FALSE(keys.First("font"));
  EXPECT_TRUE(keys.First("noCamera"));  // and went again: one more line
  EXPECT_FALSE(keys.First("noCamera"));
}

}  // namespace
