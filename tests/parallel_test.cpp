// The process's thread pool and parallelFor on it.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/Parallel.h"
#include "fixtures/Copies.h"

using namespace orvane;
using namespace std::chrono_literals;

namespace {

// Every index of a loop of `n` run exactly once, on `pool` or (without one) through parallelFor.
bool everyIndexOnce(std::size_t n, ThreadPool* pool = nullptr, int width = 6) {
  std::vector<std::atomic<int>> seen(n);
  auto body = [&](std::size_t i) { ++seen[i]; };
  if (pool) pool->run(n, body, width);
  else parallelFor(n, body, width);
  return std::all_of(seen.begin(), seen.end(), [](const std::atomic<int>& count) { return count == 1; });
}

std::set<pid_t> threadsOfThisProcess() {
  std::set<pid_t> ids;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
    ids.insert(std::stoi(entry.path().filename().string()));
  return ids;
}

const orvane::testing::Role loopsOfTheCopy{"loops", [](const orvane::testing::Words&) {
  return everyIndexOnce(500) && everyIndexOnce(10) ? 0 : 1;
}};

}  // namespace

// Loops from several callers at once, loops inside loops, a loop after one whose body threw, and
// a process started by one whose pool has workers (it has a pool of its own) each run every index
// exactly once.
TEST(ThreadPool, EveryIndexOnceForConcurrentCallersNestedLoopsAfterAThrowAndInAChildProcess) {
  std::vector<std::thread> callers;
  std::atomic<int> good{0};
  for (int c = 0; c < 6; ++c)
    callers.emplace_back([&, c] {
      for (int round = 0; round < 20; ++round) good += everyIndexOnce(1 + (c * 37 + round * 11) % 200);
    });
  for (auto& caller : callers) caller.join();
  EXPECT_EQ(good, 6 * 20);

  // Every worker busy with an outer iteration that runs a loop of its own: each inner loop is
  // carried by its caller when no worker is free.
  std::atomic<int> nested{0};
  parallelFor(64, [&](std::size_t) { nested += everyIndexOnce(50, nullptr, 16); }, 16);
  EXPECT_EQ(nested, 64);

  EXPECT_THROW(parallelFor(100, [](std::size_t i) {
    if (i == 50) throw std::runtime_error("body failed");
  }), std::runtime_error);
  EXPECT_TRUE(everyIndexOnce(300));

  EXPECT_TRUE(orvane::testing::runCopy(loopsOfTheCopy).exitedWith(0));
}

// The pool keeps its workers between loops rather than starting new ones for each: ninety loops
// from three callers at once are carried by no more threads than its limit. It joins every one of
// them when destroyed.
TEST(ThreadPool, ReusesItsWorkersUpToItsLimitAndJoinsThemWhenDestroyed) {
  std::mutex lock;
  std::set<pid_t> workers, callerThreads = {::gettid()};
  {
    ThreadPool pool(4, 10s);
    std::vector<std::thread> callers;
    for (int c = 0; c < 3; ++c)
      callers.emplace_back([&] {
        {
          std::lock_guard guard(lock);
          callerThreads.insert(::gettid());
        }
        for (int round = 0; round < 30; ++round)
          pool.run(40, [&](std::size_t) {
            std::this_thread::sleep_for(50us);
            std::lock_guard guard(lock);
            workers.insert(::gettid());
          }, 8);
      });
    for (auto& thread : callers) thread.join();
    EXPECT_LE(pool.threads(), 4);
    ASSERT_TRUE(everyIndexOnce(100, &pool, 5));
    EXPECT_LE(pool.threads(), 4);
  }
  for (pid_t caller : callerThreads) workers.erase(caller);
  EXPECT_FALSE(workers.empty());
  EXPECT_LE(workers.size(), 4u) << "loops got threads of their own instead of the pool's workers";
  // The kernel wakes a joiner as the thread ends, and takes the thread off the process's list of
  // tasks a moment later: a joined worker may still be listed for that moment, and no longer.
  const auto outlived = [&] {
    std::set<pid_t> alive = threadsOfThisProcess(), left;
    for (pid_t worker : workers)
      if (alive.count(worker)) left.insert(worker);
    return left;
  };
  std::set<pid_t> left = outlived();
  for (auto deadline = std::chrono::steady_clock::now() + 30s;
       !left.empty() && std::chrono::steady_clock::now() < deadline; left = outlived())
    std::this_thread::sleep_for(1ms);
  for (pid_t worker : left) ADD_FAILURE() << "thread " << worker << " outlived its pool";
}

namespace {

// Runs a loop of two iterations on the pool, each waiting for the other to start, so that a
// worker must take one (the caller alone would run them one after the other). The worker's
// thread, or 0 when none came (the caller then runs the second after a long wait).
pid_t workerOfAPairedLoop(ThreadPool& pool) {
  std::mutex lock;
  std::condition_variable started;
  int running = 0;
  pid_t worker = 0;
  const pid_t caller = ::gettid();
  pool.run(2, [&](std::size_t) {
    std::unique_lock guard(lock);
    if (::gettid() != caller) worker = ::gettid();
    ++running;
    started.notify_all();
    started.wait_for(guard, 30s, [&] { return running == 2; });
  }, 2);
  return worker;
}

bool threadEnds(pid_t thread) {
  for (int wait = 0; wait < 1000; ++wait) {
    if (!threadsOfThisProcess().count(thread)) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

}  // namespace

// A worker left without work for its idle life ends, and the pool joins it and starts another
// when a loop wants one.
TEST(ThreadPool, IdleWorkersEndAndAreReplaced) {
  ThreadPool pool(2, 20ms);
  const pid_t first = workerOfAPairedLoop(pool);
  ASSERT_NE(first, 0) << "no worker took part in the loop";
  EXPECT_TRUE(threadEnds(first)) << "an idle worker stayed";
  const pid_t second = workerOfAPairedLoop(pool);
  EXPECT_NE(second, 0) << "no worker took the place of the one that ended";
  EXPECT_NE(second, first);
  EXPECT_TRUE(everyIndexOnce(200, &pool, 2));
  EXPECT_LE(pool.threads(), 2);
}
