#pragma once

#include <dirent.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace orvane::platform {

// The name a delete gives a listed item that is no folder before it unlinks it (platform/Delete.h:
// the prefix and 122 random bits). What holds such a name is Orvane's own removal under way, or
// one cut short that the history puts back at its name (core/History.h): no list shows it as an
// item of its own.
inline constexpr std::string_view ownRemovalPrefix = ".orvane-removing-";
inline bool isOwnRemovalName(std::string_view name) { return name.starts_with(ownRemovalPrefix); }

// Calls `visit(name)` for every name in the open folder but "." and "..", read with getdents64
// into `buffer` (`size` bytes, aligned for dirent64), and but the names of Orvane's own removals
// unless `ownNames` asks for them too. An error midway keeps what was read. A template rather
// than a callback, so that a walk calls nothing per name but its own code.
template <class Visit>
void forEachName(int dirfd, char* buffer, std::size_t size, Visit&& visit, bool ownNames = false) {
  for (;;) {
    long filled = ::getdents64(dirfd, buffer, size);
    if (filled < 0 && errno == EINTR) continue;
    if (filled <= 0) return;
    for (long at = 0; at < filled;) {
      auto* record = reinterpret_cast<dirent64*>(buffer + at);
      at += record->d_reclen;
      const char* name = record->d_name;
      if (name[0] == '.' && (!name[1] || (name[1] == '.' && !name[2]))) continue;
      if (!ownNames && name[1] == 'o' && isOwnRemovalName(name)) continue;
      visit(name);
    }
  }
}

// Opens a file for its extent map without following a link and without touching its access time
// where the kernel allows that; -1 when it can't be opened.
int openForExtents(int dirfd, const char* name);

}  // namespace orvane::platform
