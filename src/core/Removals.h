#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/Signal.h"

namespace orvane {

struct OrvItem;

// What Orvane changed on disk, told to every open screen so none keeps showing what is gone.
// Every road that removes, moves to the Trash, puts back or empties announces here; the windows
// drop the items that went, reload the screens whose items changed, and their totals follow.
namespace Removals {

struct Change {
  std::vector<std::string> gone;      // paths no longer where they were (deleted, moved to the Trash)
  std::vector<std::string> changed;   // folders whose contents changed (the Trash gaining or losing items)
  std::vector<std::string> back;      // paths that are there again (put back from the Trash)
};

// Observers run synchronously on the announcing thread, which may be a worker, while the
// connection lives.
Connection observe(std::function<void(const Change&)> observer);
void announce(const Change& change);

// The paths an item's action takes away: its deletes, its moves to the Trash, what a tool frees,
// else the path it reveals.
std::vector<std::string> pathsOf(const OrvItem& item);

// What a change does to an item with these paths.
enum class Effect { none, gone, changed };
Effect effectOn(const std::vector<std::string>& itemPaths, const Change& change);

// Whether the change can raise the figure of a screen that watches these folders beside what it
// lists (ProviderResult::watched): something came back from the Trash, which may be anything any
// screen lists, or one of the folders, or something in or above one, changed.
bool mayRaise(const std::vector<std::string>& watched, const Change& change);

}  // namespace Removals

}  // namespace orvane
