/*
 * Finds running processes by the file their /proc exe link names, and holds each through a pidfd
 * so later signals reach that process, not a later one given its id. processesInside scans the
 * numeric /proc entries, keeps those whose link starts with the resolved folder, then takes a
 * pidfd and reads the link again. programOf compares the running executable with a named program
 * by device and inode.
 */
#include "platform/Processes.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <string_view>

namespace orvane::platform {

namespace {

// With no flags; -1 on failure, which valid() reads as no handle.
int openPidfd(int pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

std::string resolved(const std::string& path) {
  char buffer[PATH_MAX];
  // Where realpath fails, the path is compared as given.
  return ::realpath(path.c_str(), buffer) ? std::string(buffer) : path;
}

std::string executableOf(const std::string& pidText) {
  char buffer[PATH_MAX];
  // readlink writes no terminator, so n bounds the string; another user's or an ended process
  // gives empty.
  ssize_t n = ::readlink(("/proc/" + pidText + "/exe").c_str(), buffer, sizeof buffer - 1);
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

}  // namespace

ProcessHandle::ProcessHandle(int pid) : pid_(pid), fd_(openPidfd(pid)) {}

ProcessHandle::~ProcessHandle() {
  if (fd_ >= 0) ::close(fd_);
}

// The moved-from handle gets -1, so only one destructor closes the descriptor.
ProcessHandle::ProcessHandle(ProcessHandle&& other) noexcept : pid_(other.pid_), fd_(other.fd_) { other.fd_ = -1; }

bool ProcessHandle::alive() const {
  // Signal 0 delivers nothing; it only tells whether the process still exists.
  return fd_ >= 0 && ::syscall(SYS_pidfd_send_signal, fd_, 0, nullptr, 0) == 0;
}

bool ProcessHandle::terminate() const {
  return fd_ >= 0 && ::syscall(SYS_pidfd_send_signal, fd_, SIGTERM, nullptr, 0) == 0;
}

std::vector<ProcessHandle> processesInside(const std::string& folder) {
  std::vector<ProcessHandle> found;
  // The trailing "/" keeps /opt/app from matching /opt/application.
  std::string prefix = resolved(folder) + "/";
  DIR* proc = ::opendir("/proc");
  if (!proc) return found;
  while (dirent* entry = ::readdir(proc)) {
    if (!std::isdigit(static_cast<unsigned char>(entry->d_name[0]))) continue;
    std::string exe = executableOf(entry->d_name);
    if (exe.rfind(prefix, 0) != 0) continue;
    ProcessHandle handle(std::atoi(entry->d_name));
    // The pidfd is taken after the look-up; check again that it names the same program.
    if (handle.valid() && executableOf(entry->d_name) == exe) found.push_back(std::move(handle));
  }
  ::closedir(proc);
  return found;
}

ProgramOf programOf(int pid, const std::string& program) {
  ProgramOf found;
  const std::string text = std::to_string(pid);
  if (std::string exe = executableOf(text); !exe.empty()) found.path = std::move(exe);
  // The link of /proc leads to the executable itself, also once its name was replaced: the same
  // file is the same device and inode.
  struct stat running, named;
  if (::stat(("/proc/" + text + "/exe").c_str(), &running) != 0 || ::stat(program.c_str(), &named) != 0) return found;
  const auto same = [&running](const struct stat& other) {
    return running.st_dev == other.st_dev && running.st_ino == other.st_ino;
  };
  found.runs = same(named);
  constexpr std::string_view unlinked = " (deleted)";
  if (*found.runs || !found.path || !found.path->ends_with(unlinked)) return found;
  struct stat literal;
  const std::string before = found.path->substr(0, found.path->size() - unlinked.size());
  // For "/usr/bin/tool (deleted)", before is "/usr/bin/tool"; a file literally so named that is
  // the running inode is not reported replaced.
  if (before == resolved(program) && !(::stat(found.path->c_str(), &literal) == 0 && same(literal))) found.replaced = before;
  return found;
}

}  // namespace orvane::platform
