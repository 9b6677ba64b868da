#include "core/HistoryTally.h"

#include <limits>

namespace orvane::History {

namespace {

void addSaturating(ByteCount& sum, ByteCount bytes) {
  if (__builtin_add_overflow(sum, bytes, &sum))
    sum = bytes > 0 ? std::numeric_limits<ByteCount>::max() : std::numeric_limits<ByteCount>::min();
}

}  // namespace

ByteCount Tally::away() const {
  ByteCount sum = freed;
  addSaturating(sum, movedToTrash);
  return sum;
}

bool saysInTrash(const std::optional<std::string>& restore) { return restore && restore->starts_with("In the Trash"); }

Kind kindOf(const HistoryEntry& entry) {
  if (entry.putBack) return Kind::putBack;
  return saysInTrash(entry.restore) ? Kind::movedToTrash : Kind::freed;
}

Tally tally(const std::vector<HistoryEntry>& entries) {
  Tally sums;
  for (const HistoryEntry& entry : entries) {
    switch (kindOf(entry)) {
      case Kind::freed: addSaturating(sums.freed, entry.bytes); break;
      case Kind::movedToTrash: addSaturating(sums.movedToTrash, entry.bytes); break;
      case Kind::putBack: ++sums.putBack; continue;
    }
    ++sums.items;
    if (entry.partial) ++sums.partial;
  }
  return sums;
}

}  // namespace orvane::History
