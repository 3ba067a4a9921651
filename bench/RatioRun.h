#ifndef PEMBLOR_BENCH_RATIORUN_H_
#define PEMBLOR_BENCH_RATIORUN_H_

// The timing of the *_ratios programs: floor and library alternate in one
// process, each sample a batch of operations, and each measure prints one row
//   RATIO<TAB>measure<TAB>floor_ms<TAB>pemblor_ms<TAB>ratio<TAB>goal
// with the medians of the samples and the median of the per-pair ratios.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace pemblor_bench {

struct Measure {
  std::string name;
  double goal;
  int batch;  // operations per sample
  std::function<void()> floorOp;
  std::function<void()> pemblorOp;
};

// Milliseconds that `batch` calls of `op` take.
inline double sampleMs(const std::function<void()>& op, int batch) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < batch; ++i) op();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

inline double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Times `pairs` pairs of samples of the two sides and prints the RATIO row.
inline void run(const Measure& m, int pairs) {
  // Warm up caches and allocator pools on both sides first.
  sampleMs(m.floorOp, m.batch);
  sampleMs(m.pemblorOp, m.batch);
  std::vector<double> floorMs, pemblorMs, ratios;
  for (int p = 0; p < pairs; ++p) {
    // Alternate which side goes first, so that drift favours neither.
    double f, l;
    if (p % 2 == 0) {
      f = sampleMs(m.floorOp, m.batch);
      l = sampleMs(m.pemblorOp, m.batch);
    } else {
      l = sampleMs(m.pemblorOp, m.batch);
      f = sampleMs(m.floorOp, m.batch);
    }
    floorMs.push_back(f);
    pemblorMs.push_back(l);
    ratios.push_back(l / f);
  }
  std::printf("RATIO\t%s\t%.3f\t%.3f\t%.2f\t%.2f\n", m.name.c_str(), median(floorMs),
              median(pemblorMs), median(ratios), m.goal);
  std::fflush(stdout);
}

}  // namespace pemblor_bench

#endif  // PEMBLOR_BENCH_RATIORUN_H_
