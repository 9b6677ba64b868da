#include "platform/Files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdint>
#include <ctime>
#include <vector>

#include "platform/Paths.h"
#include "platform/Rename.h"

namespace orvane::platform {

namespace {

// A replaced file keeps its permissions; a new one gets the usual 0644 less the umask.
mode_t modeFor(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) return st.st_mode & 07777;
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0644 & ~mask;
}

int makeTemporaryBeside(const std::string& path, std::string& temporary) {
  std::string folder = parentPath(path);
  temporary = joinPath(folder.empty() ? "." : folder, "." + lastComponent(path) + ".tmp-XXXXXX");
  std::vector<char> name(temporary.begin(), temporary.end());
  name.push_back('\0');
  int fd = ::mkostemp(name.data(), O_CLOEXEC);
  temporary = name.data();
  return fd;
}

// The size in the inode is only a hint (files in /proc report 0), so the limit is enforced on
// what is actually read: one byte past it is enough to know the file is too large.
FileRead readOpened(int fd, std::size_t limit) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return {std::nullopt, ReadFailure::unreadable};
  if (!S_ISREG(st.st_mode)) return {std::nullopt, ReadFailure::notRegularFile};
  if (st.st_size > 0 && static_cast<std::uint64_t>(st.st_size) > limit) return {std::nullopt, ReadFailure::tooLarge};
  std::string contents;
  char buffer[65536];
  for (;;) {
    std::size_t wanted = std::min(sizeof buffer, limit + 1 - contents.size());
    ssize_t n = ::read(fd, buffer, wanted);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return {std::nullopt, ReadFailure::unreadable};
    if (n == 0) break;
    contents.append(buffer, static_cast<std::size_t>(n));
    if (contents.size() > limit) return {std::nullopt, ReadFailure::tooLarge};
  }
  return {std::move(contents), std::nullopt};
}

}  // namespace

bool writeAll(int fd, const std::string& contents) {
  std::size_t done = 0;
  while (done < contents.size()) {
    ssize_t n = ::write(fd, contents.data() + done, contents.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}


FileRead readWholeFile(const std::string& path, std::size_t limit) {
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer that never comes.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return {std::nullopt, errno == ENOENT || errno == ENOTDIR ? ReadFailure::missing : ReadFailure::unreadable};
  FileRead result = readOpened(fd, limit);
  ::close(fd);
  return result;
}

std::optional<std::string> readFile(const std::string& path, std::size_t limit) {
  return readWholeFile(path, limit).contents;
}

WriteResult writeFileAtomically(const std::string& path, const std::string& contents) {
  std::string temporary;
  int fd = makeTemporaryBeside(path, temporary);
  if (fd < 0) return {errno};
  int error = 0;
  if (::fchmod(fd, modeFor(path)) != 0 || !writeAll(fd, contents) || ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) ::unlink(temporary.c_str());
  return {error};
}

std::string FileLock::file(const std::string& path) { return path + ".lock"; }

namespace {

std::string openFailure(int error) {
  switch (error) {
    case EISDIR: return "it's a folder, not a file";
    case ELOOP: return "it's a symbolic link, not a file";
    default: return std::strerror(error);
  }
}

// The reason a lock file that opened is no lock of Orvane's, or nothing when it is one.
std::optional<std::string> unfit(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return std::strerror(errno);
  if (!S_ISREG(st.st_mode)) return "it isn't a regular file";
  if (st.st_uid != ::geteuid()) return "it belongs to another user";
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
  if (auto reason = unfit(fd)) return {nullptr, unusable(lockFile, *reason)};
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

bool makeDirectories(const std::string& path) {
  if (path.empty()) return false;
  if (isDirectory(path)) return true;
  std::string parent = parentPath(path);
  if (!parent.empty() && parent != path) makeDirectories(parent);
  return ::mkdir(path.c_str(), 0755) == 0 || (errno == EEXIST && isDirectory(path));
}

bool setAside(const std::string& path) {
  std::string stem = path + ".unreadable-" + std::to_string(std::time(nullptr));
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string aside = attempt == 0 ? stem : stem + "-" + std::to_string(attempt);
    int error = renameNoReplace(path, aside);
    if (error != EEXIST) return error == 0;
  }
  return false;
}

}  // namespace orvane::platform
