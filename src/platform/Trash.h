#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/Held.h"
#include "platform/Rename.h"
#include "platform/Types.h"

namespace orvane::platform {

// The freedesktop.org Trash that holds `path`: the home Trash ($XDG_DATA_HOME/Trash) for paths
// on the home folder's volume, else `$topdir/.Trash/$uid` when the volume has a shared sticky
// `.Trash` (a real folder) and that folder is free or ours, else `$topdir/.Trash-$uid`.
std::string trashFolderFor(const std::string& path);

// What a move to the Trash did.
struct Trashed {
  std::optional<std::string> path;  // the item's new path in the Trash; absent when it didn't go
  // Its name held another item than the one held (ListedMove::changed): that one stays out of the
  // Trash, or, where it couldn't go back, in it with its record (`moved.setAside` says where).
  ListedMove moved;
};

// Writes a .trashinfo record and moves the held item from its held folder into the Trash's
// "files", picking a free name there, only while its name holds what it held when it was reached
// (`item.now`): platform::moveListed compares it and what arrived, and moves another item that
// took its name back out. The Trash's own folders are reached from the root the same way and made
// where missing. Absent `path` on failure (a link on the way to the Trash's folders included).
Trashed trashHeld(const HeldItem& item);
// The item at `path`, reached first (HeldItem::reach); its new path, or absent.
std::optional<std::string> trashItem(const std::string& path);

// Drops the records in `trash`/info whose item is no longer in `trash`/files, as a trasher stopped
// between writing the record and moving the item leaves them. Only regular ".trashinfo" files,
// and only when the Trash, its "info" and its "files" are real folders of the user, reached from
// the root without following a link; a record
// younger than a few seconds may belong to a move still under way and stays. Returns the bytes
// the dropped records took.
ByteCount removeOrphanRecords(const std::string& trash);

}  // namespace orvane::platform
