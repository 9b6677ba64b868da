#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/History.h"
#include "platform/Types.h"
#include "providers/general/TrashFolders.h"
#include "providers/general/TrashItem.h"

namespace orvane::TrashHistory {

// One move of a path to the Trash, as the item's record in the Trash tells it.
struct Trashing {
  std::string origin;  // the absolute path it was moved from
  TimePoint deleted;   // the record's deletion date, to the second
};

// The entry Orvane wrote when it made `trashing`, where one surely did: named by the origin,
// dated from the deletion date to a short while after it (a move is recorded once it is done),
// not a permanent delete, not put back already; the earliest such. `others` are the deletion
// dates of the other items in the Trash from the same origin: an entry written after a later one
// may be that one's, and when one shares the date the entries can't be told apart, so none is.
std::optional<std::string> entryFor(const std::vector<HistoryEntry>& entries, const Trashing& trashing,
                                    const std::vector<TimePoint>& others);

// The deletion date in the .trashinfo record of an item of a freedesktop Trash folder; absent
// without such a record (an item's change time is no date to match a history entry by).
std::optional<TimePoint> recordedDeletion(const std::string& path, const std::vector<TrashDir>& trashes);

// An item that went back where it came from, with its record's deletion date.
struct Restored {
  TrashItem item;
  TimePoint deleted;
};

// The id of the history entry of each restored item, in order (absent where none surely recorded
// it), each entry at most once; `listed` is the Trash as it was listed before the Put Back, which
// tells which items came from the same origin.
std::vector<std::optional<std::string>> entriesPutBack(const std::vector<Restored>& restored,
                                                       const std::vector<TrashItem>& listed);

}  // namespace orvane::TrashHistory
