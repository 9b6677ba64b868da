#pragma once

#include <vector>

#include "providers/general/TrashItem.h"

namespace orvane::TrashListing {

struct Result {
  std::vector<TrashItem> items;  // Trash folders in order, entries in listing order; folders unmeasured
  bool homeDenied = false;       // the home folder's Trash couldn't be listed
};

// Lists every Trash folder of the user with each entry's date deleted and original location.
// ".DS_Store" and ".localized" are left out; folders get no size (measuring is the caller's).
Result read();

}  // namespace orvane::TrashListing
