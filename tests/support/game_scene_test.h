#pragma once
// The fixture of every game test: each case starts from reset process-wide services (the runtime,
// the preference store, the save record, the culture, the random seed, the host backend, the
// audio factory: engine::ResetServices) with a fresh empty data folder of its own, and ends with
// them reset again and the folder removed, so cases pass in any order.
//   class MyTest : public korvath_test::GameSceneTest {};
//   TEST_F(MyTest, X) { Load(R"({"objects": [...]})"); Run(1.0); EXPECT_...; }
#include <filesystem>
#include <memory>

#include "engine/platform/paths.h"
#include "tests/support/scene_fixture.h"
#include "tests/support/temp_dir.h"

namespace korvath_test {

class GameSceneTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    dataDir_ = std::make_unique<TempDir>();
    engine::SetDataDirectory(dataDir_->path());
  }
  void TearDown() override {
    SceneTest::TearDown();
    dataDir_.reset();
  }

  /// The case's data folder (save file, preference file).
  const std::filesystem::path& dataDir() const { return dataDir_->path(); }

  /// Resets every process-wide service again, keeping the case's data folder and what it holds:
  /// for a case that runs several independent scenes (one a row of a table).
  void Restart() {
    engine::ResetServices();
    engine::SetDataDirectory(dataDir_->path());
  }

 private:
  std::unique_ptr<TempDir> dataDir_;
};

}  // namespace korvath_test
