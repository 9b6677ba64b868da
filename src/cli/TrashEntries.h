#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/Types.h"
#include "providers/general/TrashItem.h"

namespace orvane::CLI {

// One item at the top level of a Trash folder, measured.
struct TrashEntry {
  std::string path;
  std::string name;
  std::optional<TimePoint> trashed;
  std::optional<std::string> origin;
  ByteCount size = 0;
  ByteCount freeable = 0;
  TrashItem listed;  // as listed: only that goes (TrashRemoval::removeListed)
};

// What loadTrash read.
struct LoadedTrash {
  // Every Trash folder's items, folders measured in parallel, largest freeable first (equal ones
  // keep their reading order); absent when the home folder's Trash can't be listed.
  std::optional<std::vector<TrashEntry>> entries;
  std::string unreached;  // then, when a link stopped it: TrashListing::Result::homeUnreached
};
LoadedTrash loadTrash();

}  // namespace orvane::CLI
