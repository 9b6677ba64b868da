#include "platform/Locks.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <random>

#include "platform/Files.h"
#include "platform/Paths.h"

namespace orvane::platform {

std::string FileLock::file(const std::string& path) { return path + ".lock"; }

namespace {

std::string openFailure(int error) {
  const auto refusal = refusalOf(error);
  return refusal ? refusal->why : std::strerror(error);
}

// The reason a lock file that opened is no lock of Orvane's, or nothing when it is one.
std::optional<Failure> unfit(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return Failure{std::strerror(errno)};
  if (!S_ISREG(st.st_mode)) return Failure{"it isn't a regular file"};
  if (st.st_uid != ::geteuid()) return Failure{"it belongs to another user"};
  return std::nullopt;
}

LockRefusal unusable(const std::string& file, std::string reason) {
  return {LockRefusal::Kind::unusable, file, std::move(reason)};
}

}  // namespace

LockAttempt FileLock::attempt(const std::string& path, bool wait) {
  const std::string lockFile = file(path);
  const std::string folder = parentPath(lockFile);
  if (!folder.empty() && !makeDirectories(folder))
    return {nullptr, unusable(lockFile, "its folder can't be created: " + std::string(std::strerror(errno)))};
  // O_NONBLOCK: a FIFO in the lock's place must not hold the open; it is refused below.
  int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
  if (fd < 0) return {nullptr, unusable(lockFile, openFailure(errno))};
  std::unique_ptr<FileLock> lock(new FileLock());
  lock->fd_ = fd;  // closes with the object
  if (auto reason = unfit(fd)) return {nullptr, unusable(lockFile, reason->why)};
  int result;
  while ((result = ::flock(fd, wait ? LOCK_EX : LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
  }
  if (result == 0) return {std::move(lock), std::nullopt};
  if (errno == EWOULDBLOCK) return {nullptr, LockRefusal{LockRefusal::Kind::held, lockFile, ""}};
  return {nullptr, unusable(lockFile, std::strerror(errno))};
}

LockAttempt FileLock::tryTake(const std::string& path) { return attempt(path, false); }
LockAttempt FileLock::take(const std::string& path) { return attempt(path, true); }

FileLock::~FileLock() {
  if (fd_ >= 0) ::close(fd_);  // closing the descriptor releases the lock
}

namespace LiveMark {

namespace {

// Offsets below 2^62, so that a byte at any of them lies well within what a lock can reach.
constexpr std::uint64_t markRange = std::uint64_t{1} << 62;

struct flock byteAt(std::uint64_t mark, short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = static_cast<off_t>(mark);
  lock.l_len = 1;
  return lock;
}

// The marks file opened as one of Orvane's own files, else -1.
int openMarks(const std::string& file, int flags) {
  const int fd = ::open(file.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
  if (fd >= 0 && unfit(fd)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// The mark held, per file, by the process that took it: a forked child holds its parent's lock
// through the description they share, and takes a mark of its own, or its lines would live as
// long as its parent. The descriptor stays open for the life of the process.
struct Taken {
  pid_t process = 0;
  std::uint64_t mark = 0;
};

std::optional<std::uint64_t> take(const std::string& file) {
  const int fd = openMarks(file, O_RDWR | O_CREAT);
  if (fd < 0) return std::nullopt;
  thread_local std::mt19937_64 random{std::random_device{}()};
  std::uniform_int_distribution<std::uint64_t> pick(1, markRange - 1);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::uint64_t mark = pick(random);
    struct flock lock = byteAt(mark, F_WRLCK);
    if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) return mark;
    if (errno != EAGAIN && errno != EACCES) break;  // else another process's mark: pick again
  }
  ::close(fd);
  return std::nullopt;
}

}  // namespace

std::optional<std::uint64_t> own(const std::string& file) {
  static std::mutex lock;
  static std::map<std::string, Taken> taken;
  std::lock_guard guard(lock);
  auto found = taken.find(file);
  if (found != taken.end() && found->second.process == ::getpid()) return found->second.mark;
  const auto mark = take(file);
  if (mark) taken[file] = {::getpid(), *mark};
  return mark;
}

bool held(const std::string& file, std::uint64_t mark) {
  if (mark == 0 || mark >= markRange) return false;
  const int fd = openMarks(file, O_RDONLY);
  if (fd < 0) return false;
  // Asked through a description of its own, a lock of this very process's shows as held too.
  struct flock probe = byteAt(mark, F_WRLCK);
  const bool taken = ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
  ::close(fd);
  return taken;
}

}  // namespace LiveMark

}  // namespace orvane::platform
