#include "platform/FolderAccess.h"

#include <cerrno>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>


namespace orvane::platform {

namespace {

std::string nameOf(unsigned uid) {
  if (const passwd* entry = ::getpwuid(uid); entry && entry->pw_name) return entry->pw_name;
  return std::to_string(uid);
}

// Permissions are asked of the kernel as the effective user, so access lists and capabilities
// count as they do for the listing itself.
bool allowed(const std::string& path, int mode) { return ::faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) == 0; }

FolderStep stepAt(const std::string& path) {
  FolderStep step{.path = path};
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) {
    struct stat link;
    // A link that leads nowhere, or a file where a folder is expected higher up, is in the way.
    if (::lstat(path.c_str(), &link) == 0) {
      step.kind = FolderStep::Kind::notFolder;
      step.owner = link.st_uid;
      step.ownerName = nameOf(link.st_uid);
    }
    return step;
  }
  step.owner = info.st_uid;
  step.ownerName = nameOf(info.st_uid);
  if (!S_ISDIR(info.st_mode)) {
    step.kind = FolderStep::Kind::notFolder;
    return step;
  }
  step.kind = FolderStep::Kind::folder;
  step.enter = allowed(path, X_OK);
  step.list = allowed(path, R_OK | X_OK);
  step.create = allowed(path, W_OK | X_OK);
  return step;
}

}  // namespace

bool canList(const std::string& path) {
  // Opening without waiting: a FIFO put where the folder should be never holds the caller.
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  const bool enter = ::faccessat(fd, ".", X_OK, AT_EACCESS) == 0;
  ::close(fd);
  return enter;
}

int changeRefusal(const std::string& path) {
  return ::faccessat(AT_FDCWD, path.c_str(), W_OK | X_OK, AT_EACCESS) == 0 ? 0 : errno;
}

std::vector<FolderStep> folderSteps(const std::string& top, const std::string& path) {
  std::vector<FolderStep> steps{stepAt(top)};
  const std::string prefix = top == "/" ? top : top + "/";
  if (path.size() <= prefix.size() || path.compare(0, prefix.size(), prefix) != 0) return steps;
  for (std::size_t slash = path.find('/', prefix.size()); ; slash = path.find('/', slash + 1)) {
    const std::string folder = slash == std::string::npos ? path : path.substr(0, slash);
    if (!folder.ends_with("/")) steps.push_back(stepAt(folder));
    if (slash == std::string::npos) break;
  }
  return steps;
}

}  // namespace orvane::platform
