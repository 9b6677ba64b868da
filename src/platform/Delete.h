#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/Failure.h"
#include "platform/Held.h"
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
  // Why nothing was touched, in a sentence of its own, where the walk to the item stopped ("a
  // link took the place of /mnt/usb/.Trash-1000/files") or its name held another item; absent when
  // the walk reached it.
  std::optional<Failure> refusal;
  bool changed = false;    // the item's name held something else than the item listed
  // Where that other file is now, when the move that found it couldn't put it back at its name
  // (ListedMove::setAside); absent when it is there.
  std::optional<std::string> setAside;

  bool complete() const { return error == 0; }
  bool partial() const { return error != 0 && removed > 0; }
  // Why the delete stopped, for people, without where: the refusal where there is one, else the
  // reason for its errno.
  std::string cause() const;
  // Why the delete of `item` stopped: "<where>: <cause>" when it stopped below the item, else the
  // cause alone; `where`, in those words and in a refusal's, the full path as `form` writes it.
  std::string reason(const std::string& item,
                     const std::function<std::string(const std::string&)>& form = {}) const;
};

struct RemoveOptions {
  // Clear the immutable and append-only flags (what `chattr -i -a` does) of what resists, when
  // it lies inside the tree: folders, and files with a single link. A hard link to a protected
  // file elsewhere keeps its flag and stays. Needs CAP_LINUX_IMMUTABLE; best effort.
  bool clearProtection = false;
  // What the item was when it was listed or checked: anything else at its name is left whole
  // (Removal::changed). A folder is compared once it is open, so nothing can take its place
  // between the comparison and the delete; anything else is moved to a name of Orvane's own
  // first, compared as it arrives there (platform::moveListed), and unlinked there.
  std::optional<Identity> listed;
  // The name of Orvane's own that such an item is moved to (platform::isOwnRemovalName), chosen
  // by whoever recorded it before the delete began (core/History.h: the opening keeps it, so that
  // the item can be found there should the delete be cut short). One taken already leaves the item
  // (EEXIST) rather than draw a name no record knows. Absent: a name drawn here.
  std::optional<std::string> ownName;
};

// The delete that acts on these (platform::removeTree) is declared in unguarded/RemoveTree.h,
// which only the core can include, and takes a key only the core can make: everything above it
// removes through the road.

// What a walk that stopped short of an item makes of its delete: nothing removed, and why.
Removal unreachedRemoval(const Unreached& failure);

// The reason for an errno of a delete, for people: the system's text, or what a refusal of ours means.
std::string removalErrorText(int error);

}  // namespace orvane::platform
