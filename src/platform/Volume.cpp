#include "platform/Volume.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <memory>
#include <mutex>

namespace orvane::platform {

namespace {

constexpr const char* labelFolder = "/dev/disk/by-label";

// udev writes unsafe characters of a label as "\xHH" in the link's name.
std::string unescapedLabel(const std::string& name) {
  std::string label;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name.compare(i, 2, "\\x") == 0 && i + 4 <= name.size()) {
      try {
        label += static_cast<char>(std::stoi(name.substr(i + 2, 2), nullptr, 16));
        i += 3;
        continue;
      } catch (...) {
      }
    }
    label += name[i];
  }
  return label;
}

// The label of the block device that holds "/", found among udev's by-label links; "Root" when
// the device has no label or the links are missing (containers, tmpfs roots).
std::string findRootLabel() {
  struct stat root;
  if (::stat("/", &root) != 0) return "Root";
  std::unique_ptr<DIR, int (*)(DIR*)> folder(::opendir(labelFolder), &::closedir);
  if (!folder) return "Root";
  while (dirent* entry = ::readdir(folder.get())) {
    std::string name = entry->d_name;
    struct stat device;
    if (name == "." || name == ".." || ::stat((std::string(labelFolder) + "/" + name).c_str(), &device) != 0) continue;
    if (S_ISBLK(device.st_mode) && device.st_rdev == root.st_dev) return unescapedLabel(name);
  }
  return "Root";
}

}  // namespace

const std::string& rootVolumeName() {
  static std::once_flag once;
  static std::string name;
  std::call_once(once, [] { name = findRootLabel(); });
  return name;
}

std::optional<VolumeFigures> volumeFigures(const std::string& path) {
  struct statvfs info;
  if (::statvfs(path.c_str(), &info) != 0) return std::nullopt;
  auto unit = static_cast<std::int64_t>(info.f_frsize);
  auto free = static_cast<std::int64_t>(info.f_bavail) * unit;
  auto total = static_cast<std::int64_t>(info.f_blocks) * unit;
  return VolumeFigures{.total = total,
                       .free = free,
                       .available = free,
                       .used = total - static_cast<std::int64_t>(info.f_bfree) * unit};
}

std::optional<VolumeFigures> rootVolume() {
  auto figures = volumeFigures("/");
  if (figures) figures->name = rootVolumeName();
  return figures;
}

}  // namespace orvane::platform
