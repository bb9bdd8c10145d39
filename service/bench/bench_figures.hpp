#pragma once

// Figures the service benchmarks share: a process's resident memory and latency percentiles.

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <string>
#include <vector>

namespace quoril::bench {

// Resident memory of `pid` in KiB, or -1 when it cannot be read.
inline long rss_kib(int pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) {
      return std::stol(line.substr(6));
    }
  }
  return -1;
}

// The value below which the fraction `p` of `values` lies; 0 for none.
inline double percentile(std::vector<double> values, double p) {
  if (values.empty()) {
    return 0;
  }
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, static_cast<std::size_t>(p * values.size()))];
}

}  // namespace quoril::bench
