#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvane::platform {

// Mount points of the file systems that can hold a user's files, from a mount table in fstab's
// format as /proc/self/mounts is (octal escapes decoded); pseudo file systems (proc, sysfs, cgroup,
// devpts ...) are left out. A table that is no regular file of at most 16 MB names nothing.
std::vector<std::string> mountPoints(const std::string& table = "/proc/self/mounts");

// Where the system is told to mount file systems, and where it has mounted them now. Tests point
// these at fixtures.
struct MountSources {
  std::string table = "/proc/self/mounts";  // what is mounted now
  std::string fstab = "/etc/fstab";
  // systemd's folders of system units, in the order it reads them: a unit named in an earlier
  // folder hides the same name in later ones.
  std::vector<std::string> unitFolders = {
      "/etc/systemd/system.control", "/run/systemd/system.control", "/run/systemd/transient",
      "/run/systemd/generator.early", "/etc/systemd/system",        "/etc/systemd/system.attached",
      "/run/systemd/system",          "/run/systemd/system.attached", "/run/systemd/generator",
      "/usr/local/lib/systemd/system", "/usr/lib/systemd/system",   "/lib/systemd/system",
      "/run/systemd/generator.late"};
};

// The mount points that fstab and systemd's .mount and .automount units name for a file system
// that keeps files (swap and pseudo file systems such as proc or tmpfs are left out), and those
// with a file system on them now, read once for many questions.
struct MountLayout {
  std::vector<std::string> configured;
  std::vector<std::string> mounted;

  static MountLayout read(const MountSources& sources);

  // The configured mount point, `path` itself or a folder above it, that has nothing mounted on
  // it now: the disk meant to hold the path is away, and an empty folder stands in its place.
  // An automount point counts as mounted only once its file system is there.
  std::optional<std::string> unmountedAt(const std::string& path) const;
};

// The mount points fstab names (decoded by getmntent_r), then those of the units.
std::vector<std::string> configuredMountPoints(const MountSources& sources);

// The id of the mount an open file or folder was reached through (statx STATX_MNT_ID, else
// name_to_handle_at on kernels without it). A bind mount shares its source's device, so only the
// mount id tells a folder bound onto another apart from its parent.
std::optional<std::uint64_t> mountId(int fd);
// Whether `path` (not followed when it is a link) lies on the same mount as its parent folder:
// false for a mount point, a bind mount included, and when either can't be looked at.
bool onParentMount(const std::string& path);

unsigned realUserId();     // getuid
unsigned effectiveUser();  // geteuid: 0 when Orvane runs as root
std::string userName();    // the password database's name for the real user, else $USER

// What lstat says about a folder that is to be trusted as a Trash folder.
struct FolderStatus {
  bool isDirectory = false;  // a real directory, not a link to one
  bool isLink = false;
  unsigned owner = 0;
  bool sticky = false;
  // Who it is: one folder seen through two mount points of the same file system (a bind mount)
  // has the same device and inode under both.
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
};
FolderStatus folderStatus(const std::string& path);  // isDirectory false when lstat fails

}  // namespace orvane::platform
