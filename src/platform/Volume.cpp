/*
 * Answers disk figures and a name for the volume that holds a path. A path that isn't there is
 * first replaced by the nearest folder above it that is. The mount point is found by walking up
 * the resolved path and comparing mount ids, or devices on a kernel without mount ids. A volume's
 * name comes from the udev label link whose device matches. The home folder and the volume names
 * are worked out once and kept in function statics.
 */
#include "platform/Volume.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <memory>

#include "platform/Held.h"
#include "platform/Mounts.h"
#include "platform/Paths.h"

namespace orvane::platform {

namespace {

// udev writes unsafe characters of a label as "\xHH" in the link's name.
std::string unescapedLabel(const std::string& name) {
  std::string label;
  for (std::size_t i = 0; i < name.size(); ++i) {
    // Needs all four characters of "\xHH". If stoi throws on a non-hex pair, the backslash is
    // copied as it stands, so "My\x20Disk" becomes "My Disk".
    if (name.compare(i, 2, "\\x") == 0 && i + 4 <= name.size()) {
      try {
        label += static_cast<char>(std::stoi(name.substr(i + 2, 2), nullptr, 16));
        // Together with the loop's ++i, this skips all four characters of the escape.
        i += 3;
        continue;
      } catch (...) {
      }
    }
    label += name[i];
  }
  return label;
}

// `path` where it is there, else the nearest folder above it that is; "/" for a path that isn't
// absolute.
std::string nearestPresent(const std::string& path) {
  if (path.empty() || path[0] != '/') return "/";
  std::string at = path;
  while (at != "/" && !lexists(at)) at = parentPath(at);
  return at;
}

// Which mount a folder was reached through: its mount id, else (a kernel that tells none) its
// device. Absent where the folder can't be opened.
std::optional<std::uint64_t> mountOf(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_PATH | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  auto id = mountId(fd);
  if (!id) {
    struct stat st;
    if (::fstat(fd, &st) == 0) id = static_cast<std::uint64_t>(st.st_dev);
  }
  ::close(fd);
  return id;
}

}  // namespace

std::optional<VolumeFigures> volumeFigures(const std::string& path) {
  struct statvfs info;
  if (::statvfs(nearestPresent(path).c_str(), &info) != 0) return std::nullopt;
  auto unit = static_cast<std::int64_t>(info.f_frsize);
  // f_bavail counts the blocks an unprivileged user may take. 1000 blocks of 4096 bytes give
  // 4096000.
  auto free = static_cast<std::int64_t>(info.f_bavail) * unit;
  auto total = static_cast<std::int64_t>(info.f_blocks) * unit;
  return VolumeFigures{.total = total,
                       .free = free,
                       .available = free,
                       .used = total - static_cast<std::int64_t>(info.f_bfree) * unit};
}

std::optional<std::string> mountPointOf(const std::string& path) {
  const auto real = resolvedPath(nearestPresent(path));
  if (!real) return std::nullopt;
  const auto mount = mountOf(*real);
  if (!mount) return std::nullopt;
  std::string at = *real;
  while (at != "/") {
    const std::string parent = parentPath(at);
    // A parent that can't be opened yields absent, which differs from any mount and ends the walk
    // at `at`. With a separate /home holding /home/u, the walk returns "/home".
    if (mountOf(parent) != mount) return at;
    at = parent;
  }
  return at;
}

std::string volumeName(const std::string& mountPoint, std::uint64_t device, const std::string& labels) {
  std::unique_ptr<DIR, int (*)(DIR*)> folder(::opendir(labels.c_str()), &::closedir);
  // A label folder that can't be opened leaves `folder` null, so no entry is read.
  while (dirent* entry = folder ? ::readdir(folder.get()) : nullptr) {
    const std::string name = entry->d_name;
    struct stat node;
    // stat follows the udev link to the block device node it names.
    if (name == "." || name == ".." || ::stat(joinPath(labels, name).c_str(), &node) != 0) continue;
    if (S_ISBLK(node.st_mode) && static_cast<std::uint64_t>(node.st_rdev) == device) return unescapedLabel(name);
  }
  return mountPoint == "/" ? "Root" : mountPoint;
}

std::string volumeNameOf(const std::string& path) {
  const auto mountPoint = mountPointOf(path);
  struct stat st;
  if (!mountPoint || ::stat(mountPoint->c_str(), &st) != 0) return "Root";
  return volumeName(*mountPoint, static_cast<std::uint64_t>(st.st_dev));
}

const std::string& homeVolumeFolder() {
  static const std::string folder = [] {
    const std::string home = homeDir();
    // A missing or "/" home makes the root folder the home volume.
    if (home.empty() || home == "/") return std::string("/");
    const std::string real = trustedHome();
    return real.empty() ? home : real;
  }();
  return folder;
}

std::optional<VolumeFigures> homeVolume() {
  auto figures = volumeFigures(homeVolumeFolder());
  if (figures) figures->name = homeVolumeName();
  return figures;
}

const std::string& homeVolumeName() {
  static const std::string name = volumeNameOf(homeVolumeFolder());
  return name;
}

const std::string& rootVolumeName() {
  static const std::string name = volumeNameOf("/");
  return name;
}

}  // namespace orvane::platform
