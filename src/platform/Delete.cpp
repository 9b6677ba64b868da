#include "platform/Delete.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Paths.h"

namespace orvane::platform {

namespace {

constexpr int directoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
constexpr std::size_t deleteBufferSize = 32768;
// Descriptors held open at once by one delete; deeper levels are closed and opened again by name
// on the way back up, so a very deep tree can't exhaust the process's descriptors.
constexpr std::size_t openLevels = 48;

struct Name {
  std::string text;
  unsigned char type;
};

// One folder being emptied: its descriptor (or -1 while closed), how its parent names it, its
// identity (to recognise it when it is opened again) and the names read but not yet removed.
struct Level {
  int fd = -1;
  std::string name;
  dev_t device = 0;
  ino_t inode = 0;
  std::vector<Name> pending;
  bool removedSinceRewind = false;
};

// What became of one name inside a folder.
struct Outcome {
  int error = 0;      // errno of a failure
  int directory = -1;  // a folder opened to be emptied first
};

void closeLevel(Level& level) {
  if (level.fd >= 0) ::close(level.fd);
  level.fd = -1;
}

// A name is unlinked as itself unless it is a real folder. Between looking and acting the name
// may be swapped for something else; each attempt re-decides with O_NOFOLLOW, so a folder turned
// into a link is unlinked as a link and never entered.
Outcome removeOrOpen(int dirfd, const std::string& name, unsigned char type) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    if (type != DT_DIR) {
      if (::unlinkat(dirfd, name.c_str(), 0) == 0 || errno == ENOENT) return {};
      if (errno != EISDIR) return {.error = errno};
    }
    int fd = ::openat(dirfd, name.c_str(), directoryFlags);
    if (fd >= 0) return {.directory = fd};
    if (errno == ENOENT) return {};
    if (errno != ENOTDIR && errno != ELOOP) return {.error = errno};
    type = DT_UNKNOWN;
  }
  return {.error = EAGAIN};
}

class TreeRemover {
 public:
  explicit TreeRemover(int topFd) : buffer_(new char[deleteBufferSize]) { startError_ = push(topFd, ""); }
  ~TreeRemover() {
    for (auto& level : levels_) closeLevel(level);
  }

  // Empties the folder given at construction; returns 0 or the errno of the first failure.
  int run() {
    if (startError_) return startError_;
    while (!levels_.empty()) {
      if (int error = step()) return error;
    }
    return 0;
  }

 private:
  int push(int fd, std::string name) {
    struct stat st;
    if (::fstat(fd, &st) != 0) {
      int error = errno;
      ::close(fd);
      return error;
    }
    // Another file system mounted inside the tree is not part of the folder being deleted.
    if (!levels_.empty() && st.st_dev != levels_.front().device) {
      ::close(fd);
      return EXDEV;
    }
    levels_.push_back({.fd = fd, .name = std::move(name), .device = st.st_dev, .inode = st.st_ino});
    if (levels_.size() > openLevels + 1) closeLevel(levels_[levels_.size() - 1 - openLevels]);
    return 0;
  }

  int step() {
    std::size_t index = levels_.size() - 1;
    if (int error = ensureOpen(index)) return error;
    if (levels_[index].pending.empty()) {
      if (int error = refill(levels_[index])) return error;
      if (levels_[index].pending.empty()) return finishLevel();
    }
    Name next = std::move(levels_[index].pending.back());
    levels_[index].pending.pop_back();
    levels_[index].removedSinceRewind = true;
    Outcome outcome = removeOrOpen(levels_[index].fd, next.text, next.type);
    if (outcome.directory >= 0) return push(outcome.directory, std::move(next.text));
    return outcome.error;
  }

  // Reads the next batch of names. At the end of the folder it starts over once more when
  // anything was removed meanwhile, which catches entries added (or skipped) during the pass.
  int refill(Level& level) {
    for (;;) {
      ssize_t filled = ::getdents64(level.fd, buffer_.get(), deleteBufferSize);
      if (filled < 0 && errno == EINTR) continue;
      if (filled < 0) return errno;
      if (filled == 0) {
        if (!level.removedSinceRewind) return 0;
        level.removedSinceRewind = false;
        if (::lseek(level.fd, 0, SEEK_SET) != 0) return errno;
        continue;
      }
      for (ssize_t at = 0; at < filled;) {
        auto* record = reinterpret_cast<dirent64*>(buffer_.get() + at);
        at += record->d_reclen;
        std::string name = record->d_name;
        if (name != "." && name != "..") level.pending.push_back({std::move(name), record->d_type});
      }
      if (!level.pending.empty()) return 0;
    }
  }

  // The folder on top is empty: drop it and remove it from its parent (the top folder itself is
  // removed by the caller, which holds its parent).
  int finishLevel() {
    Level done = std::move(levels_.back());
    levels_.pop_back();
    closeLevel(done);
    if (levels_.empty()) return 0;
    if (int error = ensureOpen(levels_.size() - 1)) return error;
    // ENOENT or ENOTDIR: the emptied folder was moved away meanwhile (and whatever now holds its
    // name is met again when the parent is read once more), so its name is not an error.
    int result = ::unlinkat(levels_.back().fd, done.name.c_str(), AT_REMOVEDIR);
    if (result != 0 && errno != ENOENT && errno != ENOTDIR) return errno;
    return 0;
  }

  // Opens a closed level again by walking down by name from the nearest open ancestor, refusing
  // any folder that is no longer the one that was entered.
  int ensureOpen(std::size_t index) {
    if (levels_[index].fd >= 0) return 0;
    std::size_t open = index;
    while (levels_[open].fd < 0) --open;  // the top level is never closed
    for (std::size_t i = open + 1; i <= index; ++i) {
      int fd = ::openat(levels_[i - 1].fd, levels_[i].name.c_str(), directoryFlags);
      if (fd < 0) return errno == ENOENT ? ESTALE : errno;
      struct stat st;
      if (::fstat(fd, &st) != 0 || st.st_dev != levels_[i].device || st.st_ino != levels_[i].inode) {
        ::close(fd);
        return ESTALE;
      }
      levels_[i].fd = fd;
      levels_[i].removedSinceRewind = true;  // a fresh descriptor reads from the start anyway
      if (i > open + openLevels) closeLevel(levels_[i - openLevels]);
    }
    return 0;
  }

  std::unique_ptr<char[]> buffer_;
  std::vector<Level> levels_;
  int startError_ = 0;
};

// Walks from the trusted base to the parent of the final component, opening each component
// with O_NOFOLLOW, so a link anywhere below the base stops the walk.
int openParent(const std::string& base, const std::vector<std::string>& parts) {
  int fd = ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -errno;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    int next = ::openat(fd, parts[i].c_str(), directoryFlags);
    int error = errno;
    ::close(fd);
    if (next < 0) return -error;
    fd = next;
  }
  return fd;
}

std::optional<std::vector<std::string>> componentsBelow(const std::string& path, const std::string& base) {
  if (base.empty() || base[0] != '/') return std::nullopt;
  std::string prefix = base.back() == '/' ? base : base + "/";
  if (path.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
  std::string below = path.substr(prefix.size());
  auto parts = splitPath(below);
  if (parts.empty() || hasDotComponent(below)) return std::nullopt;
  return parts;
}

int removeFinal(int parentFd, const std::string& name) {
  // Below the top, a name that vanished counts as removed; the path asked for must exist.
  struct stat st;
  if (::fstatat(parentFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  Outcome outcome = removeOrOpen(parentFd, name, DT_UNKNOWN);
  if (outcome.directory < 0) return outcome.error;
  if (int error = TreeRemover(outcome.directory).run()) return error;
  if (::unlinkat(parentFd, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) return errno;
  return 0;
}

}  // namespace

int removeTree(const std::string& path, const std::string& trustedBase) {
  auto parts = componentsBelow(path, trustedBase);
  if (!parts) return EINVAL;
  int parentFd = openParent(trustedBase, *parts);
  if (parentFd < 0) return -parentFd;
  int error = removeFinal(parentFd, parts->back());
  ::close(parentFd);
  return error;
}

}  // namespace orvane::platform
