#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The disk figures Orvane shows are those of the volume that holds the user's home: that is where
// cleaning frees space, on most machines "/", on many a separate /home.
namespace orvane::platform {

struct VolumeFigures {
  std::string name;            // as volumeName gives it; empty where no name was asked for
  std::int64_t total = 0;      // f_blocks × f_frsize
  std::int64_t free = 0;       // f_bavail × f_frsize (nothing is purgeable on Linux)
  std::int64_t available = 0;  // same as free
  // (f_blocks − f_bfree) × f_frsize, as df counts it: the blocks kept for root are neither used
  // nor free, so used + free falls short of total. Absent where the system doesn't say.
  std::optional<std::int64_t> used;
};

// The figures of the volume that holds `path` (statvfs), without a name; for a path that isn't
// there, those of the nearest folder above it that is. Absent where the system doesn't say.
std::optional<VolumeFigures> volumeFigures(const std::string& path);

// Where the file system that holds `path` (the nearest folder at or above it that is there) is
// mounted: the folder, walking up from the path's real folder, whose parent lies on another mount
// (compared by mount id, so that a bind mount counts as a mount of its own); "/" for the root
// file system. Absent where the path and every folder above it can't be looked at.
std::optional<std::string> mountPointOf(const std::string& path);

// What a volume is called, given the folder where it is mounted and the device that holds it: the
// label its block device carries (udev's links in `labels`, each "\xHH" of a link's name read back
// as the byte it stands for), else "Root" for the file system mounted on "/", else the mount point.
std::string volumeName(const std::string& mountPoint, std::uint64_t device,
                       const std::string& labels = "/dev/disk/by-label");
// The name of the volume that holds `path`, as above; "Root" where it can't be looked at.
std::string volumeNameOf(const std::string& path);

// The folder whose volume Orvane's figures are: the home folder as the user's roots resolve it
// (trustedHome: where its links lead), resolved the first time it is asked for, which main does at
// start, and kept for the process.
const std::string& homeVolumeFolder();
// The home's volume with its name: what the command line's status, the window's disk bars and
// the dashboard, the tray and System Data show. Absent where the system doesn't say.
std::optional<VolumeFigures> homeVolume();
// The home volume's name, looked up once per process.
const std::string& homeVolumeName();

// The name of the volume mounted on "/" (its label, else "Root"), looked up once per process: what
// a scan of the whole disk, which starts at "/", calls what it scans.
const std::string& rootVolumeName();

}  // namespace orvane::platform
