/*
 * Compares the owner that lstat reports for the path itself with the real user id.
 */
#include "platform/Owner.h"

#include <sys/stat.h>
#include <unistd.h>

namespace orvane::platform {

bool ownedByUser(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && st.st_uid == ::getuid();
}

}  // namespace orvane::platform
