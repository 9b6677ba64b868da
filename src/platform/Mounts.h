#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvane::platform {

// Mount points of the file systems that can hold a user's files, from a mount table in the
// format of /proc/self/mounts (octal escapes decoded); pseudo file systems (proc, sysfs, cgroup,
// devpts ...) are left out.
std::vector<std::string> mountPoints(const std::string& table = "/proc/self/mounts");

// The id of the mount an open file or folder was reached through (statx STATX_MNT_ID, else
// name_to_handle_at on kernels without it). A bind mount shares its source's device, so only the
// mount id tells a folder bound onto another apart from its parent.
std::optional<std::uint64_t> mountId(int fd);
// Whether `path` (not followed when it is a link) lies on the same mount as its parent folder:
// false for a mount point, a bind mount included, and when either can't be looked at.
bool onParentMount(const std::string& path);

unsigned realUserId();     // getuid
std::string userName();    // the password database's name for the real user, else $USER

// What lstat says about a folder that is to be trusted as a Trash folder.
struct FolderStatus {
  bool isDirectory = false;  // a real directory, not a link to one
  bool isLink = false;
  unsigned owner = 0;
  bool sticky = false;
};
FolderStatus folderStatus(const std::string& path);  // isDirectory false when lstat fails

}  // namespace orvane::platform
