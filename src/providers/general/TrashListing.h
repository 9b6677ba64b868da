#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Held.h"
#include "providers/general/TrashFolders.h"
#include "providers/general/TrashItem.h"

namespace orvane::TrashListing {

struct Result {
  std::vector<TrashItem> items;  // Trash folders in order, entries in listing order; folders unmeasured
  bool homeDenied = false;       // the home folder's Trash couldn't be listed
  // Then, when a link on its way stopped the listing (one that took a folder's place, or a root's
  // link that isn't followed: platform/Roots.h), the walk's sentence; else empty, and what kept
  // it is a folder's owner or permissions.
  std::string homeUnreached;
  // Where the home Trash lies when a link of the user's takes its data folder elsewhere
  // ("~/.local/share → /mnt/big/share"); else absent.
  std::optional<std::string> homeLinked;
};

// Lists every Trash folder of the user with each entry's date deleted and original location.
// ".DS_Store" and ".localized" are left out; folders get no size (measuring is the caller's).
Result read();
// The same, each item handed to `each` as it is made rather than kept in the result's items: a
// caller that keeps less of each item holds no list of whole ones. A freedesktop Trash folder is
// read one entry and its record at a time, so neither its entries nor its records are held all
// at once either.
Result read(const std::function<void(TrashItem&&)>& each);

// Whether `held`, the item at `item.path` reached from the root (platform::HeldItem::reach), still
// holds the item as it was listed: the same file (its whole identity: device, inode and birth
// time) under the same record (the name, original location and date deleted it gives). False for
// a path that holds nothing now, one not reached, or one directly inside none of `trashes`. A
// demonstration sample always holds. The action then goes through the same held folder, so the
// check and the act see the same folder.
bool stillListed(const TrashItem& item, const platform::HeldItem& held, const std::vector<TrashDir>& trashes);

}  // namespace orvane::TrashListing
