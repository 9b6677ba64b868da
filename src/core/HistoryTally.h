#pragma once

#include <string>
#include <vector>

#include "core/History.h"

// How the history adds up, the same on every face that shows it (the History screen and
// `orvane history`): freed is what left the disk; what went to the Trash and is still there is
// summed apart, since it takes its space until the Trash is emptied; what was put back from the
// Trash is on disk again and counts in neither. Each byte counts once: a move whose item Orvane
// deleted from the Trash later counts in neither sum, since the record of that delete counts it as
// freed; one whose item left the Trash otherwise (most likely emptied by another program) counts
// as freed itself. What became of each move is worked out as the history is read (HistoryTrace.h);
// a move not traced counts as still in the Trash.
namespace orvane::History {

enum class Kind { freed, movedToTrash, putBack };

// Orvane's moves to the Trash say so in their hint ("In the Trash until emptied"): a removal
// recorded with such a hint went to the Trash.
bool saysInTrash(const std::optional<std::string>& restore);
// A move that an earlier build recorded under the item's own hint, which doesn't say Trash: one of
// the cleanup screens' records (category "Developer") holding a hint that, from those builds, only
// a move was written with. Some of those hints were written for deletes too, which the removal
// guard let through only inside its bases (the home folder and the project roots): with them, a
// path outside every base was a move. This build's records of deletes never read as moves.
bool earlierMove(const HistoryEntry& entry, const std::vector<std::string>& deletable);
// The removal guard's bases as they are now (the project roots and the home folder).
std::vector<std::string> deletableBases();
// Put back, moved to the Trash (by its hint, or as an earlier build recorded it), else freed.
Kind kindOf(const HistoryEntry& entry, const std::vector<std::string>& deletable);
Kind kindOf(const HistoryEntry& entry);  // against deletableBases()

// What became of a move's item, all its places in the Trash alike (`partly` where some are
// still there and some not); a move of an earlier build that can't be traced is in the Trash.
enum class Whereabouts { inTrash, emptied, putBack, gone, partly };
Whereabouts whereabouts(const HistoryEntry& move);

// How to get an entry's item back, as its row says it on every face: as recorded, but for what
// was put back ("Put back from the Trash", "… as note 2.txt" where its own name was taken) and for
// a move whose item has left the Trash since ("Emptied from the Trash", "No longer in the Trash",
// the rest of its hint after them). Empty where there is none.
std::string hint(const HistoryEntry& entry);

struct Tally {
  ByteCount freed = 0;         // what left the disk
  ByteCount movedToTrash = 0;  // what went to the Trash and is still there, as far as is known
  long items = 0;              // the entries that count: all but those put back
  // Of `items`, those that went only in part (a delete stopped or cut short): some of it went, and
  // what did is known. A record of an earlier build that says partial with nothing gone isn't.
  long partial = 0;
  long unmeasured = 0;  // of `items`, those cut short where what went couldn't be measured
  long putBack = 0;     // put back through Orvane, or found back where they came from
};

// The figures come from a file anyone could have edited: a sum past the range stops at its end.
Tally tally(const std::vector<HistoryEntry>& entries);

}  // namespace orvane::History
