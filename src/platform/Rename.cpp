#include "platform/Rename.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace orvane::platform {

int renameNoReplace(const std::string& from, const std::string& to) {
  long rc = ::syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
  return rc == 0 ? 0 : errno;
}

}  // namespace orvane::platform
