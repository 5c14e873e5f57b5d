// korvath bench [SCENARIO]: runs the Google Benchmark cases whose names start with "SCENARIO/"
// (or those a --benchmark_filter given with it picks).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "apps/bench/bench_summary.h"
#include "apps/korvath/commands.h"
#include "engine/platform/log.h"

namespace korvath_app {
namespace {

int RunBench(const std::vector<std::string>& args) {
  std::vector<std::string> argStore{"korvath bench"};
  std::string scenario;
  std::vector<std::string> sizes;
  for (const auto& a : args) {
    if (a == "--help" || a == "-h") {
      std::printf("korvath bench [SCENARIO] [--benchmark_... flags]\nScenarios are the name prefixes: core, physics, save, play, soldiers, characters, vehicles...\n");
      return 0;
    }
    if (a.rfind("--", 0) == 0) {
      argStore.push_back(a);
    } else if (!scenario.empty() && a.find_first_not_of("0123456789") == std::string::npos) {
      sizes.push_back(a);  // "bench soldiers 800": the case of that size
    } else {
      scenario = a;
    }
  }
  if (!scenario.empty()) {
    std::string filter = "--benchmark_filter=^" + scenario + "/";
    if (!sizes.empty()) {
      // The size is the last part of a case's name, right after the scenario ("levels/4") or
      // after a group ("soldiers/frame/800").
      filter += "(.*/)?(";
      for (std::size_t i = 0; i < sizes.size(); ++i) filter += (i ? "|" : "") + sizes[i];
      filter += ")(/|$)";
    }
    // Ahead of the flags given: a --benchmark_filter of the caller's comes later and wins.
    argStore.insert(argStore.begin() + 1, filter);
  }
  // Benchmarks log nothing unless they fail.
  engine::log::ClearSinks();
  std::vector<char*> argv;
  for (auto& s : argStore) argv.push_back(s.data());
  int argc = static_cast<int>(argv.size());
  benchmark::Initialize(&argc, argv.data());
  if (benchmark::ReportUnrecognizedArguments(argc, argv.data())) return 2;
  std::size_t ran = benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (ran == 0) {
    std::fprintf(stderr, "korvath bench: no benchmark matches\n");
    return 1;
  }
  for (const auto& summary : korvath_bench::Summaries()) {
    const std::string line = summary();
    if (!line.empty()) std::printf("%s\n", line.c_str());
  }
  return 0;
}

const CommandRegistrar kBench{"bench", "bench [SCENARIO [N...]]  (core, physics, save, play, soldiers 50 800, characters 50 400, vehicles ...)", RunBench};

}  // namespace
}  // namespace korvath_app
