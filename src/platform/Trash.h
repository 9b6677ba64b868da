#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/Types.h"

namespace orvane::platform {

// The freedesktop.org Trash that holds `path`: the home Trash ($XDG_DATA_HOME/Trash) for paths
// on the home folder's volume, else `$topdir/.Trash/$uid` when the volume has a shared sticky
// `.Trash` (a real folder) and that folder is free or ours, else `$topdir/.Trash-$uid`.
std::string trashFolderFor(const std::string& path);

// Writes a .trashinfo record and moves the item with renameat2(RENAME_NOREPLACE), picking a free
// name in the Trash. Returns the item's new path, or absent on failure.
std::optional<std::string> trashItem(const std::string& path);
// The same for an item reached from `trustedBase` through folders opened with O_NOFOLLOW: a link
// in the path below the base fails the move rather than making another item move.
std::optional<std::string> trashItemBeneath(const std::string& path, const std::string& trustedBase);

// Drops the records in `trash`/info whose item is no longer in `trash`/files, as a trasher stopped
// between writing the record and moving the item leaves them. Only regular ".trashinfo" files,
// and only when the Trash, its "info" and its "files" are real folders of the user; a record
// younger than a few seconds may belong to a move still under way and stays. Returns the bytes
// the dropped records took.
ByteCount removeOrphanRecords(const std::string& trash);

}  // namespace orvane::platform
