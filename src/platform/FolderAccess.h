#pragma once

#include <string>
#include <vector>

namespace orvane::platform {

// One folder on the way to a folder the program must list, as this process's user meets it.
struct FolderStep {
  enum class Kind { folder, missing, notFolder };  // a link is followed; one that leads nowhere is not a folder
  std::string path;
  Kind kind = Kind::missing;
  unsigned owner = 0;         // folder or notFolder
  std::string ownerName;      // the password database's name for the owner, else its number
  bool enter = false;         // folder: the user may pass through it
  bool list = false;          // folder: the user may list it
  bool create = false;        // folder: the user may make a folder in it
};

// Each folder from `top` down to `path`, both included; `top` alone when `path` is not below it.
// Nothing is created or changed.
std::vector<FolderStep> folderSteps(const std::string& top, const std::string& path);

// Whether this process may list the folder at `path` (a link followed), found without reading a
// single entry: the folder opens for reading, and the user may pass through it to look at what
// it holds. The same for a folder of ten entries and one of a million.
bool canList(const std::string& path);

// Whether this process may make and remove entries in the folder at `path` (a link followed), as
// the kernel decides it for the effective user (mode, access list, a disk mounted read-only): 0,
// else the kernel's errno (EACCES, EROFS …). A rename out of a folder needs that leave.
int changeRefusal(const std::string& path);

}  // namespace orvane::platform
