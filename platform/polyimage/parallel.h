// Splits row work into bands over a few threads; runs inline when threads cannot start.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace pip {

/// Helper threads of ParallelRows running now, in all callers.
inline std::atomic<int>& ParallelHelpers() {
  static std::atomic<int> helpers{0};
  return helpers;
}

/// Calls body(begin, end) over [0, rows) in bands of at least minRows rows; returns when all ran.
/// Callers that already run side by side (several photos at once) share the cores: no more
/// helpers start than there are cores without one.
template <class F>
void ParallelRows(int rows, int minRows, F&& body) {
  const int cores = int(std::max(1u, std::min(8u, std::thread::hardware_concurrency())));
  int bands = std::max(1, std::min(cores, rows / std::max(1, minRows)));
  std::atomic<int>& helpers = ParallelHelpers();
  int wanted = bands - 1, taken = 0;
  for (int busy = helpers.load(); wanted > 0;) {
    taken = std::min(wanted, std::max(0, cores - 1 - busy));
    if (helpers.compare_exchange_weak(busy, busy + taken)) break;
  }
  bands = 1 + taken;
  auto band = [&](int b) { body(int(int64_t(rows) * b / bands), int(int64_t(rows) * (b + 1) / bands)); };
  std::vector<std::thread> threads;
  int started = 1;
  try {
    threads.reserve(size_t(bands));
    for (; started < bands; ++started) threads.emplace_back(band, started);
  } catch (...) {
    // No more threads to be had: the remaining bands run here.
  }
  for (int b = started; b < bands; ++b) band(b);
  band(0);
  for (std::thread& t : threads) t.join();
  helpers -= taken;
}

}  // namespace pip
