#include "platform/Protection.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace orvane::platform {

namespace {

constexpr int maxDepth = 256;

void clearFlags(int fd) {
  int flags = 0;
  if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) return;
  int cleared = flags & ~(FS_IMMUTABLE_FL | FS_APPEND_FL);
  if (cleared != flags) ::ioctl(fd, FS_IOC_SETFLAGS, &cleared);
}

std::vector<std::string> childNames(int dirfd) {
  std::vector<std::string> names;
  int copy = ::dup(dirfd);
  if (copy < 0) return names;
  DIR* dir = ::fdopendir(copy);
  if (!dir) {
    ::close(copy);
    return names;
  }
  while (dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  return names;
}

void clearBelow(int parentfd, const char* name, int depth) {
  // Links are skipped outright: O_NOFOLLOW with O_PATH would give a descriptor the ioctl refuses.
  struct stat st;
  if (::fstatat(parentfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return;
  if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) return;
  int fd = ::openat(parentfd, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | (S_ISDIR(st.st_mode) ? O_DIRECTORY : 0));
  if (fd < 0) return;
  clearFlags(fd);
  if (S_ISDIR(st.st_mode) && depth < maxDepth)
    for (const auto& child : childNames(fd)) clearBelow(fd, child.c_str(), depth + 1);
  ::close(fd);
}

}  // namespace

void clearProtection(const std::string& path) { clearBelow(AT_FDCWD, path.c_str(), 0); }

}  // namespace orvane::platform
