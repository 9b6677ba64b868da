#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/FolderAccess.h"

namespace orvane {

// Whether Orvane may read the user's files. Linux has no such permission; what stands for it is
// whether the home Trash folder can be listed (a folder that cannot be listed for any reason
// counts as no access), found without listing it. Demonstration mode never asks: its services
// count access as granted.
bool fullDiskAccess();

// Why the home Trash folder can't be listed: the first folder on its way that is in the user's way,
// and what is wrong with it.
struct AccessProblem {
  enum class Kind {
    notFolder,   // something else stands where the folder should be
    otherOwner,  // owned by another user, who keeps this one out
    unreadable,  // the user's own folder, whose permissions keep the user out
    unwritable,  // the user's own folder, in which the missing folder below can't be made
    unknown,     // every folder looks right, yet the listing fails
  };
  // Whether a command may be advised to change it: only a folder inside the home folder (links
  // followed) whose parent folder is the user's. A folder of the system, another user's, or one
  // reached through a link out of the home folder is named, never changed.
  enum class Reach {
    unchecked,       // not looked at: no command
    yours,
    outsideHome,     // `leadsTo`: where it really is, when a link took it out of the home folder
    parentNotYours,  // `parentOwner`: who owns the folder holding it
  };
  Kind kind = Kind::unknown;
  std::string path;       // the folder at fault (absolute)
  std::string owner;      // otherOwner: who owns it
  Reach reach = Reach::unchecked;
  std::string leadsTo;
  std::string parentOwner;
  std::string dataHome;   // XDG_DATA_HOME, when it puts the Trash folder outside the home folder
  std::string aside;      // notFolder: a name beside it that nothing uses yet, to move it to
  bool operator==(const AccessProblem&) const = default;
};

// The problem the steps from the home folder down to the Trash folder show, for the user `uid`;
// absent when every step is a folder the user may pass and the last may be listed.
std::optional<AccessProblem> diagnose(const std::vector<platform::FolderStep>& steps, unsigned uid);

// The problem with what a command may do about it decided on disk, for the user `uid` whose home
// folder is `home`: whether a command may change the folder at fault (reach), and for a file in
// the way, the name to move it to (aside).
AccessProblem withReach(AccessProblem problem, const std::string& home, unsigned uid);

// Absent while access is granted; else why not, looked up now.
std::optional<AccessProblem> accessProblem();

}  // namespace orvane
