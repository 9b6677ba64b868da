#pragma once

#include <vector>

#include "core/History.h"

// What became of the history's moves to the Trash since they were made, as far as Orvane can tell:
// from its own later records, and from looking where each move put its item.
namespace orvane::History {

// Sets what became of each place of each move to the Trash among `entries` (TrashPlace::since). A
// place that still holds what the move put there is in the Trash, and so is one that can't be
// looked at (its disk isn't mounted, a link is on the way): nothing says it left. One that left
// was emptied where a later delete of Orvane's from the Trash removed that item (the same place and
// identity, or, where either record keeps none, the same name it came from), put back where it is
// where it came from, and gone otherwise. A move of an earlier build, which kept no place, gets one
// that only a later delete of the same name empties. Each delete answers for one move. It reaches
// every place of every move: call it off the window's thread.
void trace(std::vector<HistoryEntry>& entries);

// The history as the faces show it: read, and its moves traced.
Read listing();

}  // namespace orvane::History
