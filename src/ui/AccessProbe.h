#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/FolderAccess.h"

namespace orvane {

// Whether Orvane may read the user's files. Linux has no such permission; what stands for it is
// whether the home Trash folder can be listed (a folder that cannot be listed for any reason
// counts as no access). Demonstration mode never asks: its services count access as granted.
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
  Kind kind = Kind::unknown;
  std::string path;       // the folder at fault (absolute)
  std::string owner;      // otherOwner: who owns it
  bool operator==(const AccessProblem&) const = default;
};

// The problem the steps from the home folder down to the Trash folder show, for the user `uid`;
// absent when every step is a folder the user may pass and the last may be listed.
std::optional<AccessProblem> diagnose(const std::vector<platform::FolderStep>& steps, unsigned uid);

// Absent while access is granted; else why not, looked up now.
std::optional<AccessProblem> accessProblem();

}  // namespace orvane
