#pragma once

#include <optional>
#include <string>
#include <vector>

namespace orvane::platform {

// A process held through a pidfd, so a process id that is reused after it ends is never signalled.
class ProcessHandle {
 public:
  explicit ProcessHandle(int pid);
  ~ProcessHandle();
  ProcessHandle(ProcessHandle&& other) noexcept;
  ProcessHandle& operator=(ProcessHandle&&) = delete;
  ProcessHandle(const ProcessHandle&) = delete;

  bool valid() const { return fd_ >= 0; }
  int pid() const { return pid_; }
  bool alive() const;
  bool terminate() const;  // SIGTERM: the polite request, never a forced kill

 private:
  int pid_ = 0;
  int fd_ = -1;
};

// Running processes whose executable (/proc/<pid>/exe) lies inside the folder.
std::vector<ProcessHandle> processesInside(const std::string& folder);

// The program a process runs, as far as can be told (a process of another user, or one that ended,
// can't be looked at: both absent).
struct ProgramOf {
  std::optional<std::string> path;  // its executable's path; " (deleted)" follows one replaced since
  std::optional<bool> runs;         // whether that executable is the file `program` names
  // Where it runs another file than `program` that was started from the path `program` leads to
  // now, whose file was replaced since (an upgrade): that path. The kernel says so by the path
  // followed by " (deleted)"; a file that is itself so named, which any program could be given,
  // reads the same, and is told apart as the file it runs.
  std::optional<std::string> replaced;
};
ProgramOf programOf(int pid, const std::string& program);

}  // namespace orvane::platform
