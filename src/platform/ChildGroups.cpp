#include "platform/ChildGroups.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace orvane::platform::ChildGroups {

namespace {

constexpr int passedOn[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// What the handler touches: lock-free atomics only.
std::atomic<int> endingSignal{0};
std::atomic<int> wakeFd{-1};
static_assert(std::atomic<int>::is_always_lock_free);

// The live children's groups. Never destroyed: the thread that ends the process may still use it
// while static objects are torn down at exit.
struct Groups {
  std::mutex mutex;
  std::condition_variable emptied;
  std::vector<pid_t> live;
  bool watching = false;  // the handler and the thread that acts on it are in place
  int holds = 0;  // Holds taken and not yet released, in every thread
  std::condition_variable released;
};

// The Holds the calling thread has, which it lets go when it waits for the end.
thread_local int holdsHere = 0;

Groups& groups() {
  static Groups* shared = new Groups;
  return *shared;
}

void onSignal(int signo) {
  const int saved = errno;
  int none = 0;
  endingSignal.compare_exchange_strong(none, signo);  // the first signal names the ending
  const char byte = 0;
  [[maybe_unused]] ssize_t written = ::write(wakeFd.load(), &byte, 1);
  errno = saved;
}

void signalAll(int signo) {
  Groups& g = groups();
  std::lock_guard lock(g.mutex);
  for (pid_t group : g.live) ::kill(-group, signo);
}

bool waitUntilNoneLive(double seconds) {
  Groups& g = groups();
  std::unique_lock lock(g.mutex);
  return g.emptied.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return g.live.empty(); });
}

void waitUntilReleased(double seconds) {
  Groups& g = groups();
  std::unique_lock lock(g.mutex);
  g.released.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return g.holds <= 0; });
}

void releaseHoldsHere() {
  if (holdsHere == 0) return;
  Groups& g = groups();
  std::lock_guard lock(g.mutex);
  g.holds -= holdsHere;
  holdsHere = 0;
  if (g.holds <= 0) g.released.notify_all();
}

[[noreturn]] void endLikeTheSignal(int signo) {
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  ::sigaction(signo, &byDefault, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signo);
  ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signo);
  ::_exit(128 + signo);  // reached only if something set the signal aside again meanwhile
}

void endWhenSignalled(int wakeRead) {
  for (;;) {
    pollfd ready{wakeRead, POLLIN, 0};
    if (::poll(&ready, 1, -1) < 0) {
      if (errno == EINTR) continue;
      return;  // the pipe is gone (something closed every descriptor): no signal can wake this
    }
    char bytes[64];
    while (::read(wakeRead, bytes, sizeof bytes) > 0) {
    }
    if (const int signo = endingSignal.load(); signo != 0) {
      signalAll(signo);
      if (!waitUntilNoneLive(grace)) {
        signalAll(SIGKILL);
        waitUntilNoneLive(afterKill);
      }
      waitUntilReleased(recordGrace);
      endLikeTheSignal(signo);
    }
  }
}

// Once per process; called with the lock held.
void installHere(Groups& g) {
  if (g.watching) return;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
  try {
    std::thread(endWhenSignalled, fds[0]).detach();
  } catch (...) {
    // Without the thread nothing could act on a signal: leave the default actions alone.
    ::close(fds[0]);
    ::close(fds[1]);
    return;
  }
  wakeFd.store(fds[1]);
  g.watching = true;
  struct sigaction handler {};
  handler.sa_handler = onSignal;
  handler.sa_flags = SA_RESTART;
  sigemptyset(&handler.sa_mask);
  for (int signo : passedOn) sigaddset(&handler.sa_mask, signo);
  for (int signo : passedOn) {
    struct sigaction current {};
    if (::sigaction(signo, nullptr, &current) != 0) continue;
    if ((current.sa_flags & SA_SIGINFO) || current.sa_handler != SIG_DFL) continue;
    ::sigaction(signo, &handler, nullptr);
  }
}

}  // namespace

bool ending() { return endingSignal.load() != 0; }

void waitForTheEnd() {
  releaseHoldsHere();  // whatever it held will not be recorded: the end need not wait for it
  for (;;) ::pause();
}

void watch() {
  Groups& g = groups();
  std::lock_guard lock(g.mutex);
  installHere(g);
}

Hold::Hold() {
  Groups& g = groups();
  std::lock_guard lock(g.mutex);
  ++g.holds;
  ++holdsHere;
}

Hold::~Hold() {
  Groups& g = groups();
  std::lock_guard lock(g.mutex);
  if (holdsHere == 0) return;  // let go already, by a wait for the end
  --holdsHere;
  if (--g.holds <= 0) g.released.notify_all();
}

int start(const std::function<int(pid_t&)>& spawn, pid_t& pid) {
  Groups& g = groups();
  std::unique_lock lock(g.mutex);
  installHere(g);
  // Checked under the lock the ending thread takes to signal the groups: a child is either
  // started before that and signalled with the rest, or not started at all.
  if (ending()) {
    lock.unlock();
    waitForTheEnd();
  }
  const int error = spawn(pid);
  if (error == 0) g.live.push_back(pid);
  return error;
}

void finish(pid_t pid) {
  Groups& g = groups();
  {
    std::lock_guard lock(g.mutex);
    // Still unreaped here, so the group's id can't pass to another process while it may be signalled.
    std::erase(g.live, pid);
    if (g.live.empty()) g.emptied.notify_all();
  }
  if (ending()) waitForTheEnd();
}

}  // namespace orvane::platform::ChildGroups
