#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/Road.h"
#include "platform/Held.h"
#include "providers/general/TrashFolders.h"
#include "providers/general/TrashItem.h"

namespace orvane::TrashRemoval {

// The removal units of the targets: each child of a target folder that can be listed, else the
// target itself, so one huge trashed folder is deleted by many workers at once.
std::vector<std::string> units(const std::vector<std::string>& targets);

// The road's work of deleting one item of a Trash folder for good, `held` being the item at `path`
// reached from the root (platform::HeldItem::reach) and already compared with what was listed as
// the caller requires: refused unless `path` lies directly inside a Trash folder, left with the
// walk's sentence where a link took the place of a folder on the way, and only the item `listed`
// goes, through the road's delete under the Trash's guard (OrvSafety::inTrash), which clears the
// protection flags of what resists inside it (never of a file with links elsewhere). Counts what
// its delete freed and forgets the item's record once it is gone. `splitUnits` deletes the
// children of a folder in parallel (Road::Split), for a run of one item; a run of many deletes its
// items side by side instead. `trashes` are the Trash folders as the run found them at its start
// (TrashFolders::dirs()).
Road::Outcome removeHeld(const std::string& path, const platform::HeldItem& held,
                         const std::optional<platform::Identity>& listed, const std::vector<TrashDir>& trashes,
                         bool splitUnits, const std::function<void()>& onUnitDone = nullptr);

// The same for an item listed from the Trash (TrashListing::read): reached from the root, and left
// (Why::changed) unless its name still holds it under the same record (TrashListing::stillListed),
// as the Trash screen, `trash empty` and the rules delete it.
Road::Outcome removeListed(const TrashItem& item, const std::vector<TrashDir>& trashes, bool splitUnits,
                           const std::function<void()>& onUnitDone = nullptr);

// The failure of an item whose Trash name now holds another item, or the same one under another
// record, than the list showed: the user chose what the list showed, so it is left alone.
Road::Outcome changedSince(const TrashItem& item);

// Drops the .trashinfo records left without their item in every freedesktop Trash folder of the
// user (a trasher stopped between its two steps leaves them; other tools list them as items).
// Returns the bytes the records took: all that they free.
ByteCount removeOrphanRecords();

}  // namespace orvane::TrashRemoval
