#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/Held.h"

namespace orvane::platform {

// Moves `from` to `to` only when nothing is at `to` (renameat2 with RENAME_NOREPLACE), so a move
// can never overwrite. Returns 0, else the errno: EEXIST when the name is taken, EXDEV when the
// two lie on different file systems (nothing is copied then).
int renameNoReplace(const std::string& from, const std::string& to);

// Moves the entry `fromName` of the open folder `fromFolder` to `toName` in `toFolder`, never
// over something there (RENAME_NOREPLACE, or a checked rename where the file system lacks it).
// 0, else the errno: EEXIST when the name is taken, EXDEV across file systems.
int moveBetween(int fromFolder, const std::string& fromName, int toFolder, const std::string& toName);

// What became of a listed item moved by moveListed.
struct ListedMove {
  int error = 0;         // 0 once the listed item is at its new name; else the errno that kept it
  bool changed = false;  // its name held another item: that one was left, or moved back
  // Where that other item stays when it couldn't go back to its own name (taken again meanwhile):
  // beside it as "<name>.orvane-kept-<n>", else where the move had put it. Absent when it is back.
  std::optional<std::string> setAside;
};

// Moves the entry `name` of `from` to `toName` in `to` (moveBetween) only when it is the item
// `listed`, and makes sure that what arrived is that item. Linux can't rename a name only while
// it holds a given inode, so the entry is held open first (O_PATH, which pins its inode: no other
// file can take its number while it is held), compared with `listed` through that descriptor,
// moved, and what arrived is compared with the held inode. Another process that swapped its own
// file into the name between the comparison and the move gets it back at its name; where that
// name was taken again meanwhile, it stays beside it ("<name>.orvane-kept-1"), never over
// anything. EEXIST when `toName` is taken (nothing moved), ENOENT when nothing is at `name`.
ListedMove moveListed(const HeldFolder& from, const std::string& name, const HeldFolder& to, const std::string& toName,
                      const Identity& listed);

// What became of an item put back from a name of Orvane's own (returnFromOwnName).
struct Returned {
  int error = 0;         // 0 once it is back; ENOENT when nothing is at the name of Orvane's own
  bool changed = false;  // what holds that name isn't the item: nothing was touched
  // Where it went back to when its own name was taken meanwhile: beside it, as
  // "<name>.orvane-kept-<n>". Absent when it is at its name (or didn't move).
  std::optional<std::string> beside;
};

// Puts the entry `own` of `folder` (a name of Orvane's own that a delete cut short left an item
// under) back at `name` in the same folder, only when `same` says it is the item the delete was
// moving, and never over anything: where `name` is taken, beside it. The entry is held open
// (O_PATH) while it is compared and moved, and what arrived is compared with the held inode.
Returned returnFromOwnName(const HeldFolder& folder, const std::string& own, const std::string& name,
                           const std::function<bool(const Identity& now)>& same);

// What tests put between the steps of moveListed, and in place of the kernel's answer: a call
// right after the comparison (another process swapping a file into the name), one right after the
// move (another file taking the name the move left), and a file system without renameat2's flags
// (NFS), whose moves take the fallbacks. Nothing in the program installs them.
struct MoveSeams {
  std::function<void()> afterComparing;
  std::function<void()> afterMoving;
  bool withoutRenameFlags = false;
};
void setMoveSeams(MoveSeams seams);

}  // namespace orvane::platform
