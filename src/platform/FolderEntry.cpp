/*
 * Writes, removes and reads one entry in a folder of the user's so that a link planted at the
 * folder or at the entry can't turn the operation onto another file. Each public function first
 * calls openFolder, which opens the parent as named, then the folder itself without following a
 * link and only when the real user owns it. Every later step works relative to that folder's
 * descriptor. Descriptor closes each descriptor on every return path.
 */
#include "platform/FolderEntry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/Files.h"
#include "platform/Paths.h"

namespace orvane::platform {

namespace {

// Owns one descriptor and closes it when it leaves scope, so early returns leak nothing; -1 means
// none.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Joins `what` and the system's message for `error` with ": ".
Failure because(const std::string& what, int error) { return {what + ": " + std::strerror(error)}; }

// The folder opened without following a link in its own place: its descriptor, else why not.
// `create` makes it (and its parents) when missing.
struct OpenedFolder {
  int fd = -1;
  std::optional<Failure> refusal;
  bool missing = false;
};

OpenedFolder openFolder(const std::string& folder, bool create) {
  const std::string parent = parentPath(folder), name = lastComponent(folder);
  // The parent is made and opened as named, links followed; only the last component is guarded.
  if (create && !makeDirectories(parent)) return {.refusal = Failure{"couldn't create " + parent}};
  Descriptor above(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (above.get() < 0) {
    const int error = errno;
    // `missing` tells remove and read that nothing is there, which they treat as no failure.
    return {.refusal = because("couldn't open " + parent, error), .missing = error == ENOENT};
  }
  // EEXIST is let through; the open below checks what actually stands at the name.
  if (create && ::mkdirat(above.get(), name.c_str(), 0700) != 0 && errno != EEXIST)
    return {.refusal = because("couldn't create " + folder, errno)};
  int fd = ::openat(above.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    struct stat st;
    // A link at the name makes the O_NOFOLLOW open fail, so it is looked at separately to give the
    // clearer message.
    if (::fstatat(above.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
      return {.refusal = Failure{folder + " is a symbolic link; Orvane writes only into a real folder there"}};
    return {.refusal = because("couldn't open " + folder, error), .missing = error == ENOENT};
  }
  struct stat st;
  // A failed fstat is refused the same as a folder owned by someone else (compared with the real
  // uid).
  if (::fstat(fd, &st) != 0 || st.st_uid != ::getuid()) {
    ::close(fd);
    return {.refusal = Failure{folder + " belongs to another user"}};
  }
  return {.fd = fd};
}

// What stands in the entry's place, unless it is a regular file (or nothing).
std::optional<Failure> notAFile(int folder, const std::string& path, const std::string& name) {
  struct stat st;
  // Nothing at the name passes too: the rename below creates the entry.
  if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISREG(st.st_mode)) return std::nullopt;
  if (S_ISLNK(st.st_mode)) return Failure{path + " is a symbolic link; Orvane won't write through it"};
  return Failure{path + " is not a regular file"};
}

}  // namespace

std::optional<Failure> writeFolderEntry(const std::string& folder, const std::string& name,
                                        const std::string& contents) {
  OpenedFolder opened = openFolder(folder, true);
  if (opened.refusal) return opened.refusal;
  Descriptor dir(opened.fd);
  const std::string path = joinPath(folder, name);
  if (auto refusal = notAFile(dir.get(), path, name)) return refusal;
  // Done before openTemporary so temporaries of killed writers don't pile up beside the entry.
  clearStaleTemporaries(dir.get(), name);
  std::string temporary;
  Descriptor fd(openTemporary(dir.get(), name, temporary));
  if (fd.get() < 0) return because("couldn't write " + path, errno);
  // Renaming replaces whatever took the entry's name meanwhile, a link included, never its target.
  // The temporary is renamed while still held, so no other writer takes it for a dead one's.
  if (::fchmod(fd.get(), 0644) != 0 || !writeAll(fd.get(), contents) || ::fsync(fd.get()) != 0 ||
      ::renameat(dir.get(), temporary.c_str(), dir.get(), name.c_str()) != 0) {
    // errno is saved before unlinkat can overwrite it; the temporary is then removed on any failed
    // step.
    const int error = errno;
    ::unlinkat(dir.get(), temporary.c_str(), 0);
    return because("couldn't write " + path, error);
  }
  ::fsync(dir.get());
  return std::nullopt;
}

std::optional<Failure> removeFolderEntry(const std::string& folder, const std::string& name) {
  OpenedFolder opened = openFolder(folder, false);
  // A missing folder or parent means there is nothing to remove.
  if (opened.missing) return std::nullopt;
  if (opened.refusal) return opened.refusal;
  Descriptor dir(opened.fd);
  // Flags 0 removes a file or a link itself, never a folder; ENOENT counts as done.
  if (::unlinkat(dir.get(), name.c_str(), 0) != 0 && errno != ENOENT)
    return because("couldn't remove " + joinPath(folder, name), errno);
  return std::nullopt;
}

std::optional<std::string> readFolderEntry(const std::string& folder, const std::string& name) {
  OpenedFolder opened = openFolder(folder, false);
  if (opened.refusal || opened.missing) return std::nullopt;
  Descriptor dir(opened.fd);
  Descriptor fd(::openat(dir.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat st;
  // O_NONBLOCK keeps a FIFO from holding the open; a non-regular file or one with several links
  // reads as absent.
  if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) return std::nullopt;
  std::string text;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
    // Interrupted reads are retried; reading goes to end of file in 64 KiB pieces, with no size
    // limit.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) return text;
    text.append(buffer, static_cast<std::size_t>(got));
  }
}

}  // namespace orvane::platform
