/*
 * Collects the device and inode of every regular file that other processes hold open, by walking
 * /proc/<pid>/fd, and keeps the last such set in one mutex-guarded cache shared by all callers.
 */
#include "platform/OpenFiles.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>

namespace orvane::OpenFiles {

namespace {

std::optional<long> processID(const char* name) {
  char* end = nullptr;
  long pid = std::strtol(name, &end, 10);
  // Only whole decimal names above zero are process folders: "self", "12a" and "0" are skipped.
  if (end == name || *end != '\0' || pid < 1) return std::nullopt;
  return pid;
}

// Every descriptor link is stat'ed through, so the key names the file the process really holds,
// whatever path it was opened by.
void addOpenFiles(const std::string& fdFolder, KeySet& keys) {
  DIR* dir = ::opendir(fdFolder.c_str());
  if (!dir) return;
  while (dirent* entry = ::readdir(dir)) {
    // Skips "." and "..", since the descriptor names themselves are digits.
    if (entry->d_name[0] == '.') continue;
    struct stat st {};
    if (::stat((fdFolder + "/" + entry->d_name).c_str(), &st) == 0 && S_ISREG(st.st_mode))
      keys.insert({static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)});
  }
  ::closedir(dir);
}

struct Cache {
  std::mutex lock;
  std::optional<std::chrono::steady_clock::time_point> time;
  KeySet keys;
};

Cache& cache() {
  static Cache shared;
  return shared;
}

}  // namespace

KeySet snapshot() {
  KeySet keys;
  DIR* proc = ::opendir("/proc");
  if (!proc) return keys;
  const long self = ::getpid();
  while (dirent* entry = ::readdir(proc)) {
    auto pid = processID(entry->d_name);
    if (pid && *pid != self) addOpenFiles(std::string("/proc/") + entry->d_name + "/fd", keys);
  }
  ::closedir(proc);
  return keys;
}

KeySet recent(double maxAge) {
  Cache& shared = cache();
  std::lock_guard<std::mutex> guard(shared.lock);
  auto now = std::chrono::steady_clock::now();
  // A cached set younger than maxAge is returned as a copy; a maxAge of zero or less never uses
  // the cache.
  if (shared.time && std::chrono::duration<double>(now - *shared.time).count() < maxAge) return shared.keys;
  shared.keys = snapshot();
  // The time is taken after the walk, so the new set is not dated from before its own slow walk.
  shared.time = std::chrono::steady_clock::now();
  return shared.keys;
}

}  // namespace orvane::OpenFiles
