#pragma once

// A Trash made for the benchmarks: files trashed from ~/back as a file manager records them.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace orvane::bench {

inline bool writeSmall(const std::string& path, const std::string& contents) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const bool written = ::write(fd, contents.data(), contents.size()) == static_cast<ssize_t>(contents.size());
  ::close(fd);
  return written;
}

// Fills the Trash of `home` with `count` files f0, f1 … trashed from ~/back, each holding
// `contents`; a file already back in ~/back (after a Put Back) is moved into the Trash again.
inline bool fillTrash(const std::string& home, int count, const std::string& contents) {
  const std::string trash = home + "/.local/share/Trash";
  if (std::system(("mkdir -p '" + trash + "/files' '" + trash + "/info' '" + home + "/back'").c_str()) != 0) return false;
  for (int i = 0; i < count; ++i) {
    const std::string name = "f" + std::to_string(i);
    const std::string back = home + "/back/" + name, inTrash = trash + "/files/" + name;
    if (::rename(back.c_str(), inTrash.c_str()) != 0 && !writeSmall(inTrash, contents)) return false;
    if (!writeSmall(trash + "/info/" + name + ".trashinfo",
                    "[Trash Info]\nPath=" + back + "\nDeletionDate=2026-01-02T03:04:05\n"))
      return false;
  }
  return true;
}

}  // namespace orvane::bench
