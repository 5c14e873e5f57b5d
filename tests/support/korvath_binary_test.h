#pragma once
// The fixture of tests that run the korvath binary as a child process: each case gets a fresh folder
// of its own (dir(), removed after the case) for the runs' data folders, reports and output.
//   class MyRunTest : public korvath_test::KorvathBinaryTest {};
//   TEST_F(MyRunTest, X) { ASSERT_EQ(Sim("--scene Play --seconds 2").exit, 0); EXPECT_EQ(Report()["kills"], 0); }
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/platform/paths.h"
#include "tests/support/temp_dir.h"

namespace korvath_test {

/// One finished run: its exit status (-1 when a signal ended it) and what it printed.
struct KorvathRun {
  int exit = -1;
  std::string out, err;
  /// Standard output, then standard error (for failure messages and searches of either).
  std::string output() const { return out + err; }
};

class KorvathBinaryTest : public ::testing::Test {
 protected:
  /// Runs `korvath ARGS` through the shell, with `env` ("NAME=value ...") set for it; ARGS is read
  /// by the shell, so paths go through Quote. Standard output and error are kept in dir() as
  /// NAME.out and NAME.err.
  KorvathRun Korvath(const std::string& args, const std::string& env = "", const std::string& name = "run") const {
    const std::filesystem::path out = dir() / (name + ".out"), err = dir() / (name + ".err");
    const std::string cmd = (env.empty() ? "" : "env " + env + " ") + Quote(KORVATH_BINARY) + " " + args + " >" +
                            Quote(out.string()) + " 2>" + Quote(err.string());
    const int status = std::system(cmd.c_str());
    KorvathRun r;
    r.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = engine::ReadFile(out);
    r.err = engine::ReadFile(err);
    return r;
  }
  /// `korvath sim ARGS` with the data folder dir()/NAME (fresh for the first run of that name) and
  /// the report dir()/NAME.json, read back by Report(NAME).
  KorvathRun Sim(const std::string& args, const std::string& name = "run", const std::string& env = "") const {
    return Korvath("sim " + args + " --data-dir " + Quote(DataDir(name).string()) + " --report " +
                       Quote(ReportPath(name).string()),
                   env, name);
  }
  /// The report of the last Sim run of that name; throws when it is missing or not JSON.
  nlohmann::json Report(const std::string& name = "run") const {
    return nlohmann::json::parse(engine::ReadFile(ReportPath(name)));
  }
  std::filesystem::path DataDir(const std::string& name = "run") const { return dir() / name; }
  std::filesystem::path ReportPath(const std::string& name = "run") const { return dir() / (name + ".json"); }
  const std::filesystem::path& dir() const { return dir_.path(); }

  /// `s` as one shell word.
  static std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
  }

 private:
  TempDir dir_;
};

}  // namespace korvath_test
