#pragma once

// The platform's delete itself, with no removal guard, no demonstration check and no history.
// Only the road calls it (core/Road.h), on what a guard let through: this folder is published to
// the platform and the core alone (cmake/Layers.cmake), so a provider or a face cannot find the
// header, and every one of these functions takes a DeleteKey first, so that a file above the core
// that declares one of them itself can't call it (it can't make the key, which it can't even
// name) nor link a call of a declaration without the key (no such function exists).

#include <functional>
#include <string>

#include "platform/Delete.h"
#include "platform/Held.h"

namespace orvane::platform {

// What every delete of this header takes first, by value: a file must see this definition to make
// one, and only the platform, the core and the tests of the delete itself see it.
class DeleteKey {
 public:
  constexpr explicit DeleteKey() = default;
};

// Deletes the entry `name` of the held folder `parent` and everything below it without following
// a symbolic link at any depth: folders are emptied through descriptors, and a link is removed as
// itself. Another mount is never entered, the item's own top included (mount ids are compared, so
// a bind mount on the same device counts). A failure inside the tree leaves that entry and goes on
// with the rest. A missing item gives ENOENT with nothing removed; a parent not held gives its
// walk's failure, with nothing removed.
Removal removeTree(DeleteKey, const HeldFolder& parent, const std::string& name, RemoveOptions options = {});
Removal removeTree(DeleteKey, const HeldItem& item, RemoveOptions options = {});
// The item at `path`, reached first (HeldItem::reach).
Removal removeTree(DeleteKey, const std::string& path, RemoveOptions options = {});

// What tests put between the delete's steps: a call once protection flags were cleared, before the
// unlink they were cleared for. Nothing in the program installs it.
struct DeleteSeams {
  std::function<void()> afterClearingProtection;
  // Once a listed item that is no folder is at its name of Orvane's own (its full path), before it
  // is unlinked there: where a process killed in that moment leaves it.
  std::function<void(const std::string& ownPath)> afterOwnName;
};
void setDeleteSeams(DeleteSeams seams);

}  // namespace orvane::platform
