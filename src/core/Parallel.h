#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

namespace orvane {

// Number of processors that may run work at once.
int activeProcessors();

// Runs body(i) for i in [0, count) on up to `width` threads (default: the processor count), the
// caller's among them, and returns when all have finished. The other threads come from the
// process's pool (ThreadPool::shared). An exception thrown by `body` stops the handing out of
// further iterations and is rethrown here, on the calling thread, after the others have ended.
// A body may call parallelFor in turn: its caller works on the inner loop itself, so the inner
// loop ends even when every pooled thread is busy.
void parallelFor(std::size_t count, const std::function<void(std::size_t)>& body, int width = 0);

// Worker threads kept between loops: starting fresh threads for every loop would cost as much as
// a short loop's work (a clean shares set after set, each a loop of its own). A worker serves any
// loop that wants more hands, and ends after `idleLife` without one. The pool owns its threads:
// destroying it lets each finish the iteration it is in, then joins them all. The process's pool
// is destroyed at exit.
class ThreadPool {
 public:
  // At most `limit` workers at once, however many loops run.
  ThreadPool(int limit, std::chrono::milliseconds idleLife);
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  // parallelFor on this pool's workers.
  void run(std::size_t count, const std::function<void(std::size_t)>& body, int width);

  // Workers started and not yet joined.
  int threads() const;

  static ThreadPool& shared();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace orvane
