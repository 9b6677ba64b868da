#pragma once

#include <functional>
#include <string>
#include <vector>

namespace orvane::TrashRemoval {

// Deletes one path inside a Trash folder without following links; when that fails, clears the
// immutable and append-only attributes of the tree and tries once more. True when it's gone.
// Refuses (false) a path that isn't inside a Trash folder.
bool remove(const std::string& path);

// The removal units of the targets: each child of a target folder that can be listed, else the
// target itself, so one huge trashed folder is deleted by many workers at once.
std::vector<std::string> units(const std::vector<std::string>& targets);

// Deletes the targets: all units in parallel (onUnitDone runs after each, on a worker thread),
// then each target that is still there once more. Returns the targets still there afterwards.
// Every target must already have passed the Trash guard.
std::vector<std::string> removeAll(const std::vector<std::string>& targets,
                                   const std::function<void()>& onUnitDone = nullptr);

}  // namespace orvane::TrashRemoval
