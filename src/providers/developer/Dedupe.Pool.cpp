#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <system_error>
#include <mutex>
#include <thread>

#include "core/Parallel.h"
#include "providers/developer/Dedupe.h"

namespace orvane::Dedupe {

namespace {

// How long an idle worker waits for the next call before it ends.
constexpr auto kIdleLife = std::chrono::seconds(3);

struct Job {
  const std::function<void(long, char*)>* body = nullptr;
  long n = 0;
  long helpersWanted = 0;  // workers besides the caller
  long helpers = 0;        // workers that took part, under the pool's lock
  long running = 0;        // of those, the ones still working, under the pool's lock
  std::atomic<long> next{0};
  std::exception_ptr failure;
  std::mutex failureLock;

  void work(char* scratch) {
    for (long i = next++; i < n; i = next++) {
      try {
        (*body)(i, scratch);
      } catch (...) {
        std::lock_guard guard(failureLock);
        if (!failure) failure = std::current_exception();
        next = n;
      }
    }
  }
};

class Pool {
 public:
  void run(long n, const std::function<void(long, char*)>& body) {
    Job job;
    job.body = &body;
    job.n = n;
    job.helpersWanted = std::min<long>(std::max(2L * activeProcessors(), 4L), n) - 1;
    {
      std::lock_guard guard(lock_);
      jobs_.push_back(&job);
      const long missing = std::min(job.helpersWanted - idle_, limit() - threads_);
      try {
        for (long t = 0; t < missing; ++t) {
          std::thread([this] { serve(); }).detach();
          ++threads_;
        }
      } catch (const std::system_error&) {
        // No more threads to be had: the caller and those running do the work.
      }
    }
    wake_.notify_all();
    auto scratch = std::make_unique_for_overwrite<char[]>(kScratchBytes);
    job.work(scratch.get());
    {
      std::unique_lock guard(lock_);
      std::erase(jobs_, &job);
      finished_.wait(guard, [&] { return job.running == 0; });
    }
    if (job.failure) std::rethrow_exception(job.failure);
  }

 private:
  static long limit() { return std::max(2L * activeProcessors(), 4L); }

  Job* open() const {
    for (Job* job : jobs_)
      if (job->helpers < job->helpersWanted && job->next < job->n) return job;
    return nullptr;
  }

  void serve() {
    auto scratch = std::make_unique_for_overwrite<char[]>(kScratchBytes);
    std::unique_lock guard(lock_);
    for (;;) {
      Job* job = open();
      if (!job) {
        ++idle_;
        const bool called = wake_.wait_for(guard, kIdleLife, [&] { return open() != nullptr; });
        --idle_;
        if (!called) break;
        continue;
      }
      ++job->helpers;
      ++job->running;
      guard.unlock();
      job->work(scratch.get());
      guard.lock();
      if (--job->running == 0) finished_.notify_all();
    }
    --threads_;
  }

  std::mutex lock_;
  std::condition_variable wake_, finished_;
  std::deque<Job*> jobs_;
  long threads_ = 0, idle_ = 0;
};

}  // namespace

void runOnPool(long n, const std::function<void(long, char*)>& body) {
  if (n < 1) return;
  if (n == 1) {
    auto scratch = std::make_unique_for_overwrite<char[]>(kScratchBytes);
    body(0, scratch.get());
    return;
  }
  // A child forked from a process that used the pool has none of its threads, and maybe a lock
  // that a thread held at the fork: it starts a pool of its own. Pools are never destroyed, so a
  // worker still waiting when the process exits touches nothing that is gone. (Two first calls at
  // once may each make one; either serves.)
  static std::atomic<Pool*> pool{nullptr};
  static std::atomic<pid_t> owner{0};
  const pid_t self = ::getpid();
  if (owner.load() != self) {
    pool = new Pool;
    owner = self;
  }
  Pool* current = pool.load();
  current->run(n, body);
}

}  // namespace orvane::Dedupe
