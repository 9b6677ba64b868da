#pragma once

#include <vector>

#include "core/History.h"

// How the history adds up, the same on every face that shows it (the History screen and
// `orvane history`): freed is what left the disk; what went to the Trash and is still there is
// summed apart, since it takes its space until the Trash is emptied (and that emptying is recorded
// on its own); what was put back from the Trash is on disk again and counts in neither.
namespace orvane::History {

enum class Kind { freed, movedToTrash, putBack };

// Orvane's moves to the Trash say so in their hint ("In the Trash until emptied"): a removal
// recorded with such a hint went to the Trash.
bool saysInTrash(const std::optional<std::string>& restore);
Kind kindOf(const HistoryEntry& entry);

struct Tally {
  ByteCount freed = 0;         // what left the disk
  ByteCount movedToTrash = 0;  // what went to the Trash and was not put back
  long items = 0;              // the entries that count: all but those put back
  long partial = 0;            // of `items`, those that went only in part (a delete stopped or cut short)
  long putBack = 0;

  // What is away from where it was, the row figures of a day added up: freed and moved alike.
  ByteCount away() const;
};

// The figures come from a file anyone could have edited: a sum past the range stops at its end.
Tally tally(const std::vector<HistoryEntry>& entries);

}  // namespace orvane::History
