#pragma once

#include <optional>
#include <string>
#include <vector>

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

}  // namespace orvane::platform
