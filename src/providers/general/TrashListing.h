#pragma once

#include <string>
#include <vector>

#include "providers/general/TrashFolders.h"
#include "providers/general/TrashItem.h"

namespace orvane::TrashListing {

struct Result {
  std::vector<TrashItem> items;  // Trash folders in order, entries in listing order; folders unmeasured
  bool homeDenied = false;       // the home folder's Trash couldn't be listed
};

// Lists every Trash folder of the user with each entry's date deleted and original location.
// ".DS_Store" and ".localized" are left out; folders get no size (measuring is the caller's).
Result read();

// Whether `item.path` still holds the item as it was listed: the same file (device and inode)
// under the same record (the name, original location and date deleted it gives). False for a path
// that holds nothing now, or lies directly inside none of `trashes`. A demonstration sample always
// holds.
bool stillListed(const TrashItem& item, const std::vector<TrashDir>& trashes);

}  // namespace orvane::TrashListing
