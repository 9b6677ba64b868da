#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace orvane::platform {

class FileLock;

// Why a lock wasn't taken. Both refuse what the lock guards; they differ in what the user hears.
struct LockRefusal {
  enum class Kind {
    held,      // another holder (this process or another) has it
    unusable,  // the lock file can't be used: a folder, a link, not the user's, can't be created
  };
  Kind kind = Kind::held;
  std::string file;    // the lock file
  std::string reason;  // for `unusable`, what is wrong with it ("it's a folder, not a file")
};

struct LockAttempt {
  std::unique_ptr<FileLock> lock;      // set when taken
  std::optional<LockRefusal> refusal;  // set exactly when not
  explicit operator bool() const { return lock != nullptr; }
};

// An exclusive advisory lock (flock) on `<path>.lock`, held across processes until destroyed.
// A lock that can't be opened is never taken: going ahead without it would let two processes
// into what it guards at once. The file is opened without following a link (a link planted in
// its place could make Orvane create or lock a file elsewhere), created 0600, and must be a
// regular file of the user's own.
class FileLock {
 public:
  ~FileLock();
  // The lock without waiting; refused while another holder has it.
  static LockAttempt tryTake(const std::string& path);
  // The lock, waiting while another holder has it; refused only when it can't be used.
  static LockAttempt take(const std::string& path);
  static std::string file(const std::string& path);  // <path>.lock
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  FileLock() = default;
  static LockAttempt attempt(const std::string& path, bool wait);

  int fd_ = -1;
};

// A mark a process holds for as long as it lives, so that what it wrote tells a later reader
// whether its writer may still add to it: a lock on one byte of a file of marks (an open file
// description lock, which the kernel lets go when the process ends, however it ends: kill -9
// included), the byte's offset being the mark. The file is used only as a regular file of the
// user's own, reached without following a link at its name and opened without waiting.
namespace LiveMark {
// This process's mark in `file`, taken at the first call (and again in a child forked since);
// absent when the file can't be used.
std::optional<std::uint64_t> own(const std::string& file);
// Whether a process still running holds `mark` in `file`. Not when the file isn't there or can't
// be used: nothing then tells that its writer lives.
bool held(const std::string& file, std::uint64_t mark);
}  // namespace LiveMark

}  // namespace orvane::platform
