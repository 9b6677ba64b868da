#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/Held.h"
#include "platform/Types.h"

namespace orvane::platform {

// The freedesktop.org Trash that holds `path`: the home Trash ($XDG_DATA_HOME/Trash) for paths
// on the home folder's volume, else `$topdir/.Trash/$uid` when the volume has a shared sticky
// `.Trash` (a real folder) and that folder is free or ours, else `$topdir/.Trash-$uid`.
std::string trashFolderFor(const std::string& path);

// Writes a .trashinfo record and moves the held item with renameat2(RENAME_NOREPLACE) from its
// held folder into the Trash's "files", picking a free name there. The Trash's own folders are
// reached from the root the same way and made where missing. Returns the item's new path, or
// absent on failure (a link on the way to the Trash's folders included).
std::optional<std::string> trashItem(const HeldItem& item);
// The item at `path`, reached first (HeldItem::reach).
std::optional<std::string> trashItem(const std::string& path);

// Moves the entry `fromName` of the open folder `fromFolder` to `toName` in `toFolder`, never
// over something there (RENAME_NOREPLACE, or a checked rename where the file system lacks it).
// 0, else the errno: EEXIST when the name is taken, EXDEV across file systems.
int moveBetween(int fromFolder, const std::string& fromName, int toFolder, const std::string& toName);

// Drops the records in `trash`/info whose item is no longer in `trash`/files, as a trasher stopped
// between writing the record and moving the item leaves them. Only regular ".trashinfo" files,
// and only when the Trash, its "info" and its "files" are real folders of the user, reached from
// the root without following a link; a record
// younger than a few seconds may belong to a move still under way and stays. Returns the bytes
// the dropped records took.
ByteCount removeOrphanRecords(const std::string& trash);

}  // namespace orvane::platform
