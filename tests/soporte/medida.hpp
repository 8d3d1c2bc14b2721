#pragma once
// Timing helpers of the benchmarks: wall time since a moment, in milliseconds,
// and the median of a run's samples.

#include <algorithm>
#include <chrono>
#include <vector>

namespace prueba {

using RelojMedida = std::chrono::steady_clock;

inline double ms_desde(RelojMedida::time_point t) {
    return std::chrono::duration<double, std::milli>(RelojMedida::now() - t).count();
}

inline double mediana(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace prueba
