/*
 * Clears immutable and append-only inode flags on an open descriptor.
 */
#include "platform/Protection.h"

#include <linux/fs.h>
#include <sys/ioctl.h>

namespace orvane::platform {

bool clearProtection(int fd) {
  int flags = 0;
  if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) return false;
  int cleared = flags & ~(FS_IMMUTABLE_FL | FS_APPEND_FL);
  // Nothing set means no write, and false.
  return cleared != flags && ::ioctl(fd, FS_IOC_SETFLAGS, &cleared) == 0;
}

}  // namespace orvane::platform
