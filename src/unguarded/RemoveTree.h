#pragma once

// The platform's delete itself, with no removal guard, no demonstration check and no history.
// Only the core may call it (through its disk, core/Disk.h, which the road uses): this folder is
// published to the platform and the core alone (cmake/Layers.cmake), so a provider or a face
// cannot even find the header, and removes what it listed through the road (core/Road.h).

#include <functional>
#include <string>

#include "platform/Delete.h"
#include "platform/Held.h"

namespace orvane::platform {

// Deletes the entry `name` of the held folder `parent` and everything below it without following
// a symbolic link at any depth: folders are emptied through descriptors, and a link is removed as
// itself. Another mount is never entered, the item's own top included (mount ids are compared, so
// a bind mount on the same device counts). A failure inside the tree leaves that entry and goes on
// with the rest. A missing item gives ENOENT with nothing removed; a parent not held gives its
// walk's failure, with nothing removed.
Removal removeTree(const HeldFolder& parent, const std::string& name, RemoveOptions options = {});
Removal removeTree(const HeldItem& item, RemoveOptions options = {});
// The item at `path`, reached first (HeldItem::reach).
Removal removeTree(const std::string& path, RemoveOptions options = {});

// What tests put between the delete's steps: a call once protection flags were cleared, before the
// unlink they were cleared for. Nothing in the program installs it.
struct DeleteSeams {
  std::function<void()> afterClearingProtection;
};
void setDeleteSeams(DeleteSeams seams);

}  // namespace orvane::platform
