#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/Road.h"
#include "platform/Delete.h"
#include "providers/general/TrashFolders.h"

namespace orvane::TrashRemoval {

// Deletes one path inside a Trash folder without following links, clearing the immutable and
// append-only attributes of what resists inside it (never of a file with links elsewhere). True
// when it's gone. Refuses (false) a path that isn't inside a Trash folder.
bool remove(const std::string& path);

// The removal units of the targets: each child of a target folder that can be listed, else the
// target itself, so one huge trashed folder is deleted by many workers at once.
std::vector<std::string> units(const std::vector<std::string>& targets);

// Deletes the targets: all units in parallel (onUnitDone runs after each, on a worker thread),
// then each target once more. Returns what became of each target, in order: `complete()` when
// it is gone, with the bytes this process freed. A target someone else removed first comes back
// complete with nothing removed. Every target must already have passed the Trash guard.
std::vector<platform::Removal> removeAll(const std::vector<std::string>& targets,
                                         const std::function<void()>& onUnitDone = nullptr);

// The road's work of deleting one item of a Trash folder for good: refused unless the item lies
// directly inside a Trash folder (as listed now), counting what its delete freed, forgetting its
// record once it is gone. `splitUnits` deletes the children of a folder in parallel, for a run of
// one item; a run of many deletes its items side by side instead.
// `trashes` are the Trash folders as the run found them at its start (TrashFolders::dirs()).
Road::Done removeItem(const std::string& path, const std::vector<TrashDir>& trashes, bool splitUnits,
                      const std::function<void()>& onUnitDone = nullptr);

// Drops the .trashinfo records left without their item in every freedesktop Trash folder of the
// user (a trasher stopped between its two steps leaves them; other tools list them as items).
// Returns the bytes the records took: all that they free.
ByteCount removeOrphanRecords();

}  // namespace orvane::TrashRemoval
