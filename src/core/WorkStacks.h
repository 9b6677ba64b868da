#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <iterator>
#include <mutex>
#include <utility>
#include <vector>

namespace orvane {

// Work for a fixed set of workers that each go depth-first through a stack of their own: what a
// job finds goes onto its worker's stack. A worker whose stack runs dry waits for work offered by
// the others, and a busy worker gives the older half of its stack away only when one is waiting, so
// nothing is shared, locked or woken per job. The work is over when every worker waits and nothing
// is offered.
template <class Job>
class WorkStacks {
 public:
  explicit WorkStacks(int workers = 1) : workers_(workers) {}

  // Work to start from, offered before the workers run.
  void offer(Job job) {
    std::lock_guard guard(lock_);
    offered_.push_back(std::move(job));
  }

  // The number of workers that run; when fewer start than were planned, the work must still end
  // once they all wait.
  void setWorkers(int workers) {
    std::lock_guard guard(lock_);
    workers_ = std::max(1, workers);
    stopIfAllWait();
  }

  // One worker's loop: `process(job, stack)` pushes what the job finds onto `stack`.
  template <class Process>
  void run(Process&& process) {
    std::vector<Job> mine;
    while (take(mine)) {
      while (!mine.empty()) {
        Job job = std::move(mine.back());
        mine.pop_back();
        process(std::move(job), mine);
        if (unserved_.load(std::memory_order_relaxed) > 0 && mine.size() >= 2) share(mine);
      }
    }
  }

 private:
  // Waits for work once the own stack is empty; false when every worker is out of it.
  bool take(std::vector<Job>& mine) {
    std::unique_lock guard(lock_);
    ++waiting_;
    publish();
    stopIfAllWait();
    wake_.wait(guard, [&] { return !offered_.empty() || done_; });
    if (done_) return false;
    --waiting_;
    woken_ = std::clamp(woken_ - 1, 0, waiting_);
    // With others still waiting, half of what was offered is left for them.
    std::size_t taken = waiting_ > 0 ? (offered_.size() + 1) / 2 : offered_.size();
    std::move(offered_.end() - static_cast<long>(taken), offered_.end(), std::back_inserter(mine));
    offered_.resize(offered_.size() - taken);
    if (!offered_.empty()) wakeOne();
    publish();
    return true;
  }

  // Gives the older half of the stack (the shallowest jobs, the largest amounts of work) to one
  // waiting worker. Sharing is a favour: a worker finding the lock taken goes on with its own
  // stack and offers again after its next job rather than queue up behind the others.
  void share(std::vector<Job>& mine) {
    std::unique_lock guard(lock_, std::try_to_lock);
    if (!guard || waiting_ <= woken_) return;
    auto half = static_cast<long>(mine.size() / 2);
    std::move(mine.begin(), mine.begin() + half, std::back_inserter(offered_));
    mine.erase(mine.begin(), mine.begin() + half);
    wakeOne();
    publish();
  }

  // Called with the lock held: wakes one waiting worker, which counts as served from now on.
  void wakeOne() {
    if (woken_ < waiting_) ++woken_;
    wake_.notify_one();
  }

  // Called with the lock held: what busy workers read to decide whether to share.
  void publish() { unserved_.store(waiting_ - woken_, std::memory_order_relaxed); }

  // Called with the lock held.
  void stopIfAllWait() {
    if (waiting_ < workers_ || !offered_.empty()) return;
    done_ = true;
    wake_.notify_all();
  }

  std::mutex lock_;  // guards everything down to `done_`
  std::condition_variable wake_;
  std::vector<Job> offered_;
  int workers_ = 1;
  int waiting_ = 0;
  int woken_ = 0;  // waiting workers woken for work they have not taken yet
  bool done_ = false;
  // Waiting workers no work has been offered to yet. Read after every job, written only when a
  // worker runs dry or gets work: a cache line of its own (the owner aligns what follows) keeps
  // what jobs write from pulling it away from every reader.
  alignas(64) std::atomic<int> unserved_{0};
};

}  // namespace orvane
