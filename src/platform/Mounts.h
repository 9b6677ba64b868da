#pragma once

#include <string>
#include <vector>

namespace orvane::platform {

// Mount points of the file systems that can hold a user's files, from a mount table in the
// format of /proc/self/mounts (octal escapes decoded); pseudo file systems (proc, sysfs, cgroup,
// devpts ...) are left out.
std::vector<std::string> mountPoints(const std::string& table = "/proc/self/mounts");

unsigned realUserId();     // getuid
std::string userName();    // the password database's name for the real user, else $USER

// What lstat says about a folder that is to be trusted as a Trash folder.
struct FolderStatus {
  bool isDirectory = false;  // a real directory, not a link to one
  unsigned owner = 0;
  bool sticky = false;
};
FolderStatus folderStatus(const std::string& path);  // isDirectory false when lstat fails

}  // namespace orvane::platform
