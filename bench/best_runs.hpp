#pragma once
// A console reporter that also keeps each benchmark's best real time an iteration over its
// repetitions, and its best points_per_second where it counts them, for the ratios a benchmark
// prints after the usual table: the best run is the least disturbed by whatever else the machine
// runs.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

class BestRunsReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      const auto [entry, added] = times.emplace(run.benchmark_name(), run.GetAdjustedRealTime());
      if (!added) entry->second = std::min(entry->second, run.GetAdjustedRealTime());
      if (const auto rate = run.counters.find("points_per_second"); rate != run.counters.end()) {
        const auto [best, first] = rates.emplace(run.benchmark_name(), rate->second.value);
        if (!first) best->second = std::max(best->second, rate->second.value);
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // The value of the first run whose name is `prefix` or starts with it and a '/' (names gain
  // suffixes such as "/min_time:3.000" from their settings); null where there is none.
  static const double* Find(const std::map<std::string, double>& values,
                            const std::string& prefix) {
    for (const auto& [name, value] : values) {
      if (name == prefix || name.starts_with(prefix + "/")) return &value;
    }
    return nullptr;
  }

  std::map<std::string, double> times;  // the best real time an iteration
  std::map<std::string, double> rates;  // the best points_per_second
};
