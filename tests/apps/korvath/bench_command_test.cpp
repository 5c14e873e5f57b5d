// `korvath bench SCENARIO [N...]`: which cases the scenario and its sizes pick, listed by the real
// binary without running them.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/platform/paths.h"

namespace {

namespace fs = std::filesystem;

struct Listed {
  int exit = -1;
  std::string out;
};

// Standard error goes into the same file as the listing, so a refusal's message can be searched in
// `out`. An exit of -1 means that no directory could be made or that the shell did not end
// normally; no test expects it.
Listed List(const std::string& args) {
  // A writable array, since mkdtemp puts the real name in place of the X's.
  char pattern[] = "/tmp/korvath-benchcmd-XXXXXX";
  if (!::mkdtemp(pattern)) return {};
  const fs::path out = fs::path(pattern) / "out.txt";
  const std::string cmd = std::string("'") + KORVATH_BINARY + "' bench " + args + " --benchmark_list_tests=true >'" +
                          out.string() + "' 2>&1";
  const int status = std::system(cmd.c_str());
  Listed l;
  l.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  l.out = engine::ReadFile(out);
  std::error_code ec;
  fs::remove_all(pattern, ec);
  return l;
}

TEST(BenchCommandTest, ASizePicksTheCaseOfThatSizeWithOrWithoutAGroupInItsName) {
  struct Case {
    const char* args;
    const char* listed;
  };
  // The whole output is compared, so an extra case fails as a missing one does. The size ends the
  // name in levels/4 but stands inside soldiers/frame/800/real_time.
  for (const Case& c : {Case{"levels 4", "levels/4\n"}, Case{"levels 1 5", "levels/1\nlevels/5\n"},
                        Case{"soldiers 800", "soldiers/frame/800/real_time\nsoldiers/crowd/800/real_time\n"}, Case{"levels", "levels/1\nlevels/2\nlevels/3\nlevels/4\nlevels/5\n"}}) {
    SCOPED_TRACE(c.args);
    const Listed l = List(c.args);
    EXPECT_EQ(l.exit, 0) << l.out;
    EXPECT_EQ(l.out, c.listed);
  }
}

TEST(BenchCommandTest, AFilterGivenWithTheScenarioPicksTheCases) {
  // The $ ends the pattern, so a size such as 1000 would not match; followed by a space, it passes
  // through the shell unchanged.
  const Listed l = List("physics --benchmark_filter=add_remove/100$");
  EXPECT_EQ(l.exit, 0) << l.out;
  EXPECT_EQ(l.out, "physics/add_remove/100\n");
}

TEST(BenchCommandTest, ASizeNoCaseHasIsRefused) {
  const Listed l = List("levels 6");
  EXPECT_EQ(l.exit, 1);
  EXPECT_NE(l.out.find("no benchmark matches"), std::string::npos) << l.out;
}

}  // namespace
