#pragma once
// Lines a benchmark file wants printed once every case has run (figures that compare cases, such
// as a cost ratio between sizes). `korvath bench` prints the non-empty ones after the table.
#include <functional>
#include <string>
#include <vector>

namespace korvath_bench {

using Summary = std::function<std::string()>;

inline std::vector<Summary>& Summaries() {
  static std::vector<Summary> all;
  return all;
}

struct SummaryRegistrar {
  explicit SummaryRegistrar(Summary s) { Summaries().push_back(std::move(s)); }
};

}  // namespace korvath_bench
