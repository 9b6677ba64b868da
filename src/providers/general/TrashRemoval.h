#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/Road.h"
#include "platform/Delete.h"
#include "platform/Held.h"
#include "providers/general/TrashFolders.h"
#include "providers/general/TrashItem.h"

namespace orvane::TrashRemoval {

// Deletes one path inside a Trash folder, reached from the root without following links,
// clearing the immutable and append-only attributes of what resists inside it (never of a file
// with links elsewhere). True when it's gone. Refuses (false) a path that isn't inside a Trash
// folder.
bool remove(const std::string& path);

// The removal units of the targets: each child of a target folder that can be listed, else the
// target itself, so one huge trashed folder is deleted by many workers at once.
std::vector<std::string> units(const std::vector<std::string>& targets);

// Deletes the targets, each reached from the root: the children of each target folder in parallel
// (onUnitDone runs after each, on a worker thread), then each target once more. Returns what
// became of each target, in order: `complete()` when it is gone, with the bytes this process
// freed. A target someone else removed first comes back complete with nothing removed. Every
// target must already have passed the Trash guard.
std::vector<platform::Removal> removeAll(const std::vector<std::string>& targets,
                                         const std::function<void()>& onUnitDone = nullptr);

// The road's work of deleting one item of a Trash folder for good, `held` being the item at `path`
// reached from the root (platform::HeldItem::reach) and already compared with what was listed as
// the caller requires: refused unless `path` lies directly inside a Trash folder, left with the
// walk's sentence where a link took the place of a folder on the way, and only the item `listed`
// (when given) goes, through the folder held. Counts what its delete freed and forgets the item's
// record once it is gone. `splitUnits` deletes the children of a folder in parallel, for a run of
// one item; a run of many deletes its items side by side instead. `trashes` are the Trash folders
// as the run found them at its start (TrashFolders::dirs()).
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
