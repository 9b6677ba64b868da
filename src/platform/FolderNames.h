#pragma once

#include <dirent.h>

#include <cerrno>
#include <cstddef>

namespace orvane::platform {

// Calls `visit(name)` for every name in the open folder but "." and "..", read with getdents64
// into `buffer` (`size` bytes, aligned for dirent64). An error midway keeps what was read. A
// template rather than a callback, so that a walk calls nothing per name but its own code.
template <class Visit>
void forEachName(int dirfd, char* buffer, std::size_t size, Visit&& visit) {
  for (;;) {
    long filled = ::getdents64(dirfd, buffer, size);
    if (filled < 0 && errno == EINTR) continue;
    if (filled <= 0) return;
    for (long at = 0; at < filled;) {
      auto* record = reinterpret_cast<dirent64*>(buffer + at);
      at += record->d_reclen;
      const char* name = record->d_name;
      if (name[0] == '.' && (!name[1] || (name[1] == '.' && !name[2]))) continue;
      visit(name);
    }
  }
}

// Opens a file for its extent map without following a link and without touching its access time
// where the kernel allows that; -1 when it can't be opened.
int openForExtents(int dirfd, const char* name);

}  // namespace orvane::platform
