#include "platform/Process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <system_error>
#include <thread>

#include "platform/ChildGroups.h"

extern char** environ;

namespace orvane::platform {

namespace {

using Steady = std::chrono::steady_clock;

std::string errorText(int error) { return std::error_code(error, std::generic_category()).message(); }

// -1 where the kernel has no process descriptors; the caller then looks for the exit instead.
int openProcessDescriptor(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> result;
  for (auto& text : texts) result.push_back(text.data());
  result.push_back(nullptr);
  return result;
}

// The pipes and the child's attributes for one spawn; released when the spawn is done.
class SpawnSetup {
 public:
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions_);
    posix_spawnattr_init(&attributes_);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions_);
    posix_spawnattr_destroy(&attributes_);
    for (int fd : {outPipe_[1], errPipe_[1]})
      if (fd >= 0) ::close(fd);
    for (int fd : passed_) ::close(fd);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  // Close-on-exec, so a child that another thread starts at the same moment never inherits
  // these pipes and keeps them open past this child's end.
  int makePipes() {
    if (::pipe2(outPipe_, O_CLOEXEC) != 0) return errno;
    if (::pipe2(errPipe_, O_CLOEXEC) != 0) return errno;
    return 0;
  }

  // The passed folders are first copied above the numbers they are to take in the child (close-on-
  // exec, so no child another thread starts keeps them), so that putting one in its place never
  // closes another still to be put.
  int passFolders(const std::vector<int>& folders) {
    const int first = 3 + static_cast<int>(folders.size());
    for (int folder : folders) {
      const int copy = ::fcntl(folder, F_DUPFD_CLOEXEC, first);
      if (copy < 0) return errno;
      passed_.push_back(copy);
    }
    return 0;
  }

  void describeChild(int folder) {
    if (folder >= 0) posix_spawn_file_actions_addfchdir_np(&actions_, folder);
    posix_spawn_file_actions_adddup2(&actions_, outPipe_[1], 1);
    posix_spawn_file_actions_adddup2(&actions_, errPipe_[1], 2);
    posix_spawn_file_actions_addopen(&actions_, 0, "/dev/null", O_RDONLY, 0);
    for (std::size_t i = 0; i < passed_.size(); ++i)
      posix_spawn_file_actions_adddup2(&actions_, passed_[i], 3 + static_cast<int>(i));
    posix_spawn_file_actions_addclosefrom_np(&actions_, 3 + static_cast<int>(passed_.size()));
    // Its own process group, so the time-out reaches whatever the child starts in turn; default
    // signal handling, so a SIGPIPE this program ignores is not ignored by the tool.
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setpgroup(&attributes_, 0);
    posix_spawnattr_setsigdefault(&attributes_, &all);
    posix_spawnattr_setsigmask(&attributes_, &none);
    posix_spawnattr_setflags(&attributes_,
                             POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  }

  int spawn(const ProcessRequest& request, pid_t& pid) {
    if (!request.confinement) return spawnHere(request, pid);
    // Landlock (and the call filter) acts on the thread that asks for it and on the children
    // that thread starts, and posix_spawn gives no hook in the child. So a thread of its own
    // confines itself, starts the child and ends: the child inherits that thread's rules before
    // it executes anything (the tool's own program is checked against them), no other thread of
    // Orvane is touched, and no helper program has to be found on disk, where it could be swapped
    // like anything else.
    int error = 0;
    try {
      std::thread confined([&] {
        error = request.confinement->enforceOnThisThread();
        confinementFailed_ = error != 0;
        if (error == 0) error = spawnHere(request, pid);
      });
      confined.join();
    } catch (const std::system_error& failure) {
      error = failure.code().value() != 0 ? failure.code().value() : EAGAIN;
    }
    closeWriteEnds();
    return error;
  }

  // Whether the child wasn't started because the rules couldn't be laid on it.
  bool confinementFailed() const { return confinementFailed_; }

  // The read ends pass to the caller, which closes them.
  int outRead() const { return outPipe_[0]; }
  int errRead() const { return errPipe_[0]; }
  void closeReadEnds() {
    for (int fd : {outPipe_[0], errPipe_[0]})
      if (fd >= 0) ::close(fd);
  }

 private:
  int spawnHere(const ProcessRequest& request, pid_t& pid) {
    std::vector<std::string> argv = {request.executable};
    argv.insert(argv.end(), request.arguments.begin(), request.arguments.end());
    std::vector<std::string> envp = request.environment;
    auto argvPointers = pointers(argv);
    auto envPointers = pointers(envp);
    int error = posix_spawn(&pid, request.executable.c_str(), &actions_, &attributes_,
                            argvPointers.data(), envPointers.data());
    closeWriteEnds();
    return error;
  }

  void closeWriteEnds() {
    for (int* fd : {&outPipe_[1], &errPipe_[1]}) {
      if (*fd >= 0) ::close(*fd);
      *fd = -1;
    }
  }

  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attributes_;
  int outPipe_[2] = {-1, -1};
  int errPipe_[2] = {-1, -1};
  std::vector<int> passed_;
  bool confinementFailed_ = false;
};

// A started child: drains its pipes, enforces the time-out and reaps it.
class RunningChild {
 public:
  RunningChild(pid_t pid, int outFd, int errFd, ProcessResult& result)
      : pid_(pid), pidfd_(openProcessDescriptor(pid)) {
    readers_[0] = {outFd, &result.out};
    readers_[1] = {errFd, &result.err};
  }
  ~RunningChild() {
    for (auto& reader : readers_) closeReader(reader);
    if (pidfd_ >= 0) ::close(pidfd_);
  }
  RunningChild(const RunningChild&) = delete;
  RunningChild& operator=(const RunningChild&) = delete;

  // Whether the time-out came before the child and its pipes were done.
  bool drain(double timeout, double killGrace) {
    const Steady::time_point termAt = deadlineAfter(Steady::now(), timeout);
    std::optional<Steady::time_point> killAt;
    while (!finished()) {
      const auto now = Steady::now();
      if (!killAt && now >= termAt) {
        ::kill(-pid_, SIGTERM);
        killAt = deadlineAfter(now, killGrace);
      }
      if (killAt && now >= *killAt) {
        // Stop here: a process that left the group may hold the pipes open for ever.
        ::kill(-pid_, SIGKILL);
        return true;
      }
      pollOnce(millisecondsUntil(killAt ? *killAt : termAt));
    }
    return killAt.has_value();
  }

  // The child stays unreaped until here, so its process-group id cannot be reused by an
  // unrelated process while the time-out may still signal the group.
  int reap() {
    int status = 0;
    pid_t got;
    do got = ::waitpid(pid_, &status, 0);
    while (got < 0 && errno == EINTR);
    if (got < 0) return -1;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return WTERMSIG(status);
    return -1;
  }

 private:
  struct Reader {
    int fd = -1;
    std::string* sink = nullptr;
  };

  static Steady::time_point deadlineAfter(Steady::time_point from, double seconds) {
    // Beyond about thirty years counts as never; it also keeps the conversion in range.
    if (!(seconds < 1e9)) return Steady::time_point::max();
    const auto span = std::chrono::duration<double>(std::max(seconds, 0.0));
    return from + std::chrono::duration_cast<Steady::duration>(span);
  }

  int millisecondsUntil(Steady::time_point when) const {
    // Without a process descriptor the child's exit is noticed by looking every 20 ms.
    const long long cap = pidfd_ >= 0 ? 60'000 : 20;
    if (when == Steady::time_point::max()) return static_cast<int>(cap);
    auto left = std::chrono::ceil<std::chrono::milliseconds>(when - Steady::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, cap));
  }

  bool finished() const { return readers_[0].fd < 0 && readers_[1].fd < 0 && exited_; }

  void pollOnce(int waitMs) {
    pollfd fds[3];
    int count = 0;
    for (auto& reader : readers_)
      if (reader.fd >= 0) fds[count++] = {reader.fd, POLLIN, 0};
    if (!exited_ && pidfd_ >= 0) fds[count++] = {pidfd_, POLLIN, 0};
    if (::poll(fds, count, waitMs) < 0 && errno != EINTR) return;
    for (auto& reader : readers_)
      if (reader.fd >= 0 && isReady(fds, count, reader.fd)) readSome(reader);
    if (!exited_) exited_ = hasExited(fds, count);
  }

  static bool isReady(const pollfd* fds, int count, int fd) {
    for (int i = 0; i < count; ++i)
      if (fds[i].fd == fd) return fds[i].revents != 0;
    return false;
  }

  bool hasExited(const pollfd* fds, int count) const {
    if (pidfd_ >= 0) return isReady(fds, count, pidfd_);
    siginfo_t info{};
    return ::waitid(P_PID, pid_, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid_;
  }

  void readSome(Reader& reader) {
    char buffer[65536];
    const ssize_t n = ::read(reader.fd, buffer, sizeof buffer);
    if (n > 0) reader.sink->append(buffer, static_cast<size_t>(n));
    else if (n == 0 || (errno != EINTR && errno != EAGAIN)) closeReader(reader);
  }

  static void closeReader(Reader& reader) {
    if (reader.fd >= 0) ::close(reader.fd);
    reader.fd = -1;
  }

  pid_t pid_;
  int pidfd_;
  bool exited_ = false;
  Reader readers_[2];
};

}  // namespace

ProcessResult runProcess(const ProcessRequest& request) {
  ProcessResult result;
  SpawnSetup setup;
  pid_t pid = 0;
  int error = setup.makePipes();
  if (error == 0) error = setup.passFolders(request.passed);
  if (error == 0) {
    setup.describeChild(request.folder);
    error = ChildGroups::start([&](pid_t& started) { return setup.spawn(request, started); }, pid);
  }
  if (error != 0) {
    setup.closeReadEnds();
    result.launchError = Failure{(setup.confinementFailed() ? "Could not confine " : "Could not run ") +
                                 request.executable + ": " + errorText(error)};
    return result;
  }
  RunningChild child(pid, setup.outRead(), setup.errRead(), result);
  result.timedOut = child.drain(request.timeout, request.killGrace);
  ChildGroups::finish(pid);
  result.status = child.reap();
  return result;
}

std::string passedPath(std::size_t index) { return "/proc/self/fd/" + std::to_string(3 + index); }

std::vector<std::string> currentEnvironment() {
  std::vector<std::string> entries;
  for (char** entry = environ; entry && *entry; ++entry) entries.emplace_back(*entry);
  return entries;
}

}  // namespace orvane::platform
