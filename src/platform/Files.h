#pragma once

#include <optional>
#include <string>

namespace orvane::platform {

std::optional<std::string> readFile(const std::string& path);

// Writes through a temporary file beside the target, fsyncs it and renames it over the target,
// so a reader (in any process) sees the old file or the new one, whole.
bool writeFileAtomically(const std::string& path, const std::string& contents);

// An exclusive advisory lock (flock) on `<path>.lock`, held across processes until destroyed.
class FileLock {
 public:
  explicit FileLock(const std::string& path);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int fd_ = -1;
};

bool makeDirectories(const std::string& path);

}  // namespace orvane::platform
