#include "core/Parallel.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace orvane {

int activeProcessors() {
  unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : static_cast<int>(n);
}

namespace {

// One call's loop. Iterations are handed out one at a time, so a few slow items don't leave
// threads idle. An exception escaping a thread would end the process, so the first one is kept,
// no further iteration starts, and the caller rethrows it once every helper has stopped.
struct Loop {
  const std::function<void(std::size_t)>& body;
  const std::size_t count;
  std::atomic<std::size_t> next{0};
  std::exception_ptr failure;
  std::mutex failureLock;

  // Runs iterations until none is left, or, for a pool's worker, until the pool stops.
  void work(const std::atomic<bool>* stop = nullptr) {
    for (std::size_t i = next++; i < count && !(stop && *stop); i = next++) {
      try {
        body(i);
      } catch (...) {
        std::lock_guard guard(failureLock);
        if (!failure) failure = std::current_exception();
        next = count;
      }
    }
  }

  bool unfinished() const { return next < count; }

  void rethrow() const {
    if (failure) std::rethrow_exception(failure);
  }
};

// Set when the process's pool is gone: a loop run during the exit's last steps runs alone.
std::atomic<bool> sharedPoolGone{false};

}  // namespace

struct ThreadPool::State {
  struct Job {
    Loop* loop;
    std::size_t helpersWanted;
    std::size_t helpers = 0;  // workers that took part, under the lock
    std::size_t running = 0;  // of those, the ones still working, under the lock
    bool open() const { return helpers < helpersWanted && loop->unfinished(); }
  };

  State(int limit, std::chrono::milliseconds idleLife)
      : limit(static_cast<std::size_t>(std::max(limit, 1))), idleLife(idleLife) {}

  const std::size_t limit;
  const std::chrono::milliseconds idleLife;
  std::atomic<bool> stopping{false};
  std::mutex lock;
  std::condition_variable wake, finished;
  std::deque<Job*> jobs;
  std::vector<std::thread> workers;  // running, or retired and not yet joined
  std::vector<std::thread::id> retired;
  std::size_t idle = 0;

  Job* open() const {
    for (Job* job : jobs)
      if (job->open()) return job;
    return nullptr;
  }

  // Joins the workers that ended for want of work. Called with the lock held; they no longer
  // need it once they are listed.
  void joinRetired() {
    for (const auto& id : retired) {
      auto found = std::find_if(workers.begin(), workers.end(), [&](const std::thread& t) { return t.get_id() == id; });
      found->join();
      workers.erase(found);
    }
    retired.clear();
  }

  void serve() {
    std::unique_lock guard(lock);
    for (;;) {
      Job* job = stopping ? nullptr : open();
      if (!job) {
        if (stopping) return;
        ++idle;
        const bool called = wake.wait_for(guard, idleLife, [&] { return stopping || open() != nullptr; });
        --idle;
        if (called) continue;
        // The last step under the lock: whoever joins it next finds it leaving, not waiting.
        retired.push_back(std::this_thread::get_id());
        return;
      }
      ++job->helpers;
      ++job->running;
      guard.unlock();
      job->loop->work(&stopping);
      guard.lock();
      if (--job->running == 0) finished.notify_all();
    }
  }

  void run(Loop& loop, std::size_t helpers) {
    Job job{&loop, helpers};
    {
      std::lock_guard guard(lock);
      joinRetired();
      jobs.push_back(&job);
      const std::size_t running = workers.size() - retired.size();
      std::size_t missing = std::min(helpers > idle ? helpers - idle : 0, limit > running ? limit - running : 0);
      if (stopping) missing = 0;
      try {
        for (; missing > 0; --missing) workers.emplace_back([this] { serve(); });
      } catch (const std::system_error&) {
        // No more threads to be had: the caller and the workers there are do the work.
      }
    }
    wake.notify_all();
    loop.work();
    {
      std::unique_lock guard(lock);
      std::erase(jobs, &job);
      finished.wait(guard, [&] { return job.running == 0; });
    }
    loop.rethrow();
  }

  void stop() {
    {
      std::lock_guard guard(lock);
      stopping = true;
    }
    wake.notify_all();
    std::vector<std::thread> all;
    {
      std::lock_guard guard(lock);
      all.swap(workers);
      retired.clear();
    }
    for (auto& worker : all) worker.join();
  }
};

ThreadPool::ThreadPool(int limit, std::chrono::milliseconds idleLife)
    : state_(std::make_unique<State>(limit, idleLife)) {}

ThreadPool::~ThreadPool() { state_->stop(); }

void ThreadPool::run(std::size_t count, const std::function<void(std::size_t)>& body, int width) {
  if (count == 0) return;
  const auto threads = std::min(static_cast<std::size_t>(width > 0 ? width : activeProcessors()), count);
  Loop loop{body, count};
  if (threads <= 1) {
    loop.work();
    loop.rethrow();
  } else {
    state_->run(loop, threads - 1);
  }
}

int ThreadPool::threads() const {
  std::lock_guard guard(state_->lock);
  return static_cast<int>(state_->workers.size());
}

ThreadPool& ThreadPool::shared() {
  // Wide enough for a few loops at once (a screen loading while a clean runs), each of them as
  // wide as the processors, or twice that for loops that mostly wait on the disk.
  struct Shared : ThreadPool {
    Shared() : ThreadPool(std::max(4 * activeProcessors(), 8), std::chrono::seconds(3)) {}
    ~Shared() { sharedPoolGone = true; }
  };
  static Shared pool;
  return pool;
}

void parallelFor(std::size_t count, const std::function<void(std::size_t)>& body, int width) {
  if (sharedPoolGone) width = 1;
  if (width == 1 || count <= 1) {
    Loop loop{body, count};
    loop.work();
    loop.rethrow();
    return;
  }
  ThreadPool::shared().run(count, body, width);
}

}  // namespace orvane
