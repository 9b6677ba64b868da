/*
 * A process-wide state holds the mode, an optional executor and the queued tasks under one lock.
 * `post` hands a task to the executor when one is installed, else runs it at once on the calling
 * thread (inlined) or appends it to the queue. `drain` and `runUntil` run queued tasks on the
 * calling thread, which `drain` takes as the main thread unless one was adopted before.
 */
#include "core/MainQueue.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace orvane {

namespace {

struct QueueState {
  std::mutex lock;
  std::condition_variable wake;
  std::deque<MainQueue::Task> tasks;
  MainQueue::Mode mode = MainQueue::Mode::queued;
  MainQueue::Executor executor;
  std::thread::id mainThread;
  bool mainKnown = false;
  std::mutex inlineLock;  // inline work still runs one task at a time, as on a real main thread
};

QueueState& state() {
  static QueueState s;
  return s;
}

}  // namespace

void MainQueue::post(Task task) {
  auto& s = state();
  std::unique_lock guard(s.lock);
  // An installed executor wins over either mode; it is copied and the lock let go before the call,
  // so an executor that posts again, or a task it runs at once, doesn't block on this lock.
  if (s.executor) {
    auto executor = s.executor;
    guard.unlock();
    executor(std::move(task));
    return;
  }
  if (s.mode == Mode::inlined) {
    guard.unlock();
    // Posters on different threads take turns here, so two inline tasks never overlap.
    std::lock_guard serial(s.inlineLock);
    task();
    return;
  }
  s.tasks.push_back(std::move(task));
  s.wake.notify_all();
}

void MainQueue::setMode(Mode mode) {
  std::lock_guard guard(state().lock);
  state().mode = mode;
}

void MainQueue::setExecutor(Executor executor) {
  std::lock_guard guard(state().lock);
  state().executor = std::move(executor);
}

void MainQueue::adoptCurrentThread() {
  std::lock_guard guard(state().lock);
  state().mainThread = std::this_thread::get_id();
  state().mainKnown = true;
}

bool MainQueue::isMainThread() {
  std::lock_guard guard(state().lock);
  // With inline work and no executor every thread counts as main, since each task runs where it
  // was posted.
  if (state().mode == Mode::inlined && !state().executor) return true;
  return state().mainKnown && state().mainThread == std::this_thread::get_id();
}

int MainQueue::drain() {
  auto& s = state();
  {
    std::lock_guard guard(s.lock);
    if (!s.mainKnown) {
      s.mainThread = std::this_thread::get_id();
      s.mainKnown = true;
    }
  }
  int ran = 0;
  for (;;) {
    Task task;
    {
      std::lock_guard guard(s.lock);
      if (s.tasks.empty()) return ran;
      // The task is taken out under the lock and run with it let go, so a task that posts again
      // only grows the deque, and this loop runs that task too before it returns.
      task = std::move(s.tasks.front());
      s.tasks.pop_front();
    }
    task();
    ++ran;
  }
}

bool MainQueue::runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  auto& s = state();
  for (;;) {
    drain();
    if (done()) return true;
    std::unique_lock guard(s.lock);
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // Waits at most 20 ms, or until a task is queued, and then drains and checks `done` again; the
    // deadline is checked only after a drain and a check of `done`.
    s.wake.wait_for(guard, std::chrono::milliseconds(20), [&] { return !s.tasks.empty(); });
  }
}

}  // namespace orvane
