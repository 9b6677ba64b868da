#include "core/Parallel.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace orvane {

int activeProcessors() {
  unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : static_cast<int>(n);
}

void parallelFor(std::size_t count, const std::function<void(std::size_t)>& body, int width) {
  if (count == 0) return;
  std::size_t threads = static_cast<std::size_t>(width > 0 ? width : activeProcessors());
  threads = std::min(threads, count);
  if (threads <= 1) {
    for (std::size_t i = 0; i < count; ++i) body(i);
    return;
  }
  // Iterations are handed out one at a time, so a few slow items don't leave cores idle.
  std::atomic<std::size_t> next{0};
  auto worker = [&] {
    for (std::size_t i = next++; i < count; i = next++) body(i);
  };
  std::vector<std::thread> pool;
  pool.reserve(threads - 1);
  for (std::size_t t = 1; t < threads; ++t) pool.emplace_back(worker);
  worker();
  for (auto& thread : pool) thread.join();
}

}  // namespace orvane
