#pragma once

#include <string>

#include "platform/Types.h"

namespace orvane::platform {

// What one delete did. The figures are counted while deleting, so they hold whatever else runs
// at the same time: a file's blocks count when this delete unlinked its last link (a file whose
// links all lie inside the tree counts once), a folder's own blocks when this delete removed it,
// and nothing counts that another process removed first.
struct Removal {
  int error = 0;           // errno of the first failure; 0 when everything went
  std::string failedPath;  // the full path where that failure happened
  ByteCount freed = 0;     // allocated bytes that left the disk through this delete
  long removed = 0;        // entries this delete removed itself

  bool complete() const { return error == 0; }
  bool partial() const { return error != 0 && removed > 0; }
  // Why the delete of `item` stopped, for people: "<full path>: <reason>" when it stopped below
  // the item, else the reason alone.
  std::string reason(const std::string& item) const;
};

struct RemoveOptions {
  // Clear the immutable and append-only flags (what `chattr -i -a` does) of what resists, when
  // it lies inside the tree: folders, and files with a single link. A hard link to a protected
  // file elsewhere keeps its flag and stays. Needs CAP_LINUX_IMMUTABLE; best effort.
  bool clearProtection = false;
};

// Deletes `path` and everything below it without following a symbolic link at any depth: every
// component below `trustedBase` is opened with O_NOFOLLOW, folders are emptied through
// descriptors, and a link is removed as itself. Another mount is never entered, the item's own
// top included (mount ids are compared, so a bind mount on the same device counts). A failure
// inside the tree leaves that entry and goes on with the rest. `path` must lie below
// `trustedBase` (else EINVAL); a missing `path` gives ENOENT with nothing removed.
Removal removeTree(const std::string& path, const std::string& trustedBase, RemoveOptions options = {});

// The reason for an errno of a delete, for people: the system's text, or what a refusal of ours means.
std::string removalErrorText(int error);

}  // namespace orvane::platform
