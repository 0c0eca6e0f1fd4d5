// What the page benchmarks share: the timing loop of a page, and the console reporter that keeps
// each benchmark's time per iteration (the median when repetitions run), so that main can print
// the ratio between two.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace qv::bench {

class Collector : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration || r.aggregate_name == "median")
        times[r.run_name.str()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;  // milliseconds per iteration
};

// Times one run of a page per iteration; `run` returns the size of the page it wrote, which the
// benchmark reports as its counter page_bytes.
template <typename Run>
void TimePage(benchmark::State& state, Run run) {
  size_t bytes = 0;
  for (auto _ : state) {
    bytes = run();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["page_bytes"] = static_cast<double>(bytes);
}

// The kept time of the benchmark `name`, 0 when it did not run.
inline double Find(const std::map<std::string, double>& times, const std::string& name) {
  auto it = times.find(name);
  return it == times.end() ? 0 : it->second;
}

}  // namespace qv::bench
