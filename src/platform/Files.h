#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

namespace orvane::platform {

// Whole files Orvane reads (its own records and what tools leave on disk) are small; anything
// larger is not what it claims to be.
constexpr std::size_t defaultReadLimit = 16 * 1024 * 1024;

enum class ReadFailure { missing, notRegularFile, tooLarge, unreadable };

// The contents of a whole file, or why there are none.
struct FileRead {
  std::optional<std::string> contents;
  std::optional<ReadFailure> failure;  // set exactly when contents is absent
};

// Reads a whole regular file (a link to one is followed) of at most `limit` bytes. It opens without
// blocking and reads nothing from a FIFO, socket or device, so a crafted file in the place of a
// record can neither hang the caller nor fill its memory.
FileRead readWholeFile(const std::string& path, std::size_t limit = defaultReadLimit);
std::optional<std::string> readFile(const std::string& path, std::size_t limit = defaultReadLimit);

// What a write gave: the errno of the step that failed, 0 when the file is in place.
struct WriteResult {
  int error = 0;
  explicit operator bool() const { return error == 0; }
};

// Writes through a temporary file beside the target, fsyncs it and renames it over the target,
// so a reader (in any process) sees the old file or the new one, whole.
WriteResult writeFileAtomically(const std::string& path, const std::string& contents);

// An exclusive advisory lock (flock) on `<path>.lock`, held across processes until destroyed.
class FileLock {
 public:
  explicit FileLock(const std::string& path);
  ~FileLock();
  // The lock without waiting: null while another holder (this process or another) has it. A lock
  // file that can't be opened gives a lock that holds nothing, as the waiting form does.
  static std::unique_ptr<FileLock> tryTake(const std::string& path);
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  FileLock() = default;
  static int open(const std::string& path);

  int fd_ = -1;
};

bool makeDirectories(const std::string& path);

// Moves a file that no longer reads as it should (edited by hand, damaged, something else in its
// place) to "<path>.unreadable-<seconds>" beside it, never over an earlier one, so what it holds
// can still be recovered. False when it couldn't be moved.
bool setAside(const std::string& path);

}  // namespace orvane::platform
