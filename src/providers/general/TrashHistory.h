#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/History.h"
#include "core/Road.h"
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

// Deleting an item of the Trash, from whichever screen or command, is recorded alike: under
// "Trash", named by where it came from as the Trash screen shows it (its path in the Trash when no
// record tells), with no restore text: nothing brings it back.
Road::Record deletedRecord(const std::string& path, const std::optional<std::string>& origin);
// Where an item of a Trash folder came from, from its record; absent without one.
std::optional<std::string> originOf(const std::string& path, const std::vector<TrashDir>& trashes);

// The deletion date in the .trashinfo record of an item of a freedesktop Trash folder; absent
// without such a record (an item's change time is no date to match a history entry by).
std::optional<TimePoint> recordedDeletion(const std::string& path, const std::vector<TrashDir>& trashes);

// The id of the history entry each item put back undoes, by the item's place among `given`, where
// one surely recorded it, each entry at most once. `deleted` tells an item's record's deletion date
// (absent without one), and is asked only of an item that an entry of the history names; `listed`
// is the Trash as it was listed before the Put Back, which tells which items came from the same
// origin. What it holds is of those items alone: a Put Back of half a million items that no entry
// names holds nothing per item.
std::map<std::size_t, std::string> entriesPutBack(
    const std::vector<TrashItem>& given, const std::vector<TrashItem>& listed,
    const std::function<std::optional<TimePoint>(const TrashItem&)>& deleted);

}  // namespace orvane::TrashHistory
