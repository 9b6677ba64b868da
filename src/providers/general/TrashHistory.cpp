#include "providers/general/TrashHistory.h"

#include <algorithm>
#include <chrono>

#include "platform/Paths.h"
#include "providers/general/TrashFolders.h"

namespace orvane::TrashHistory {

namespace {

// A move is recorded as soon as it is done in the app; the command line records a whole clean
// once its last item is done. Beyond this an entry of the same name is more likely another
// removal of a path made again than the record of this move, and a missing mark is the lesser harm.
constexpr auto recordedWithin = std::chrono::minutes(2);

// Removals that delete for good (emptying the Trash, Smart Clean) never put anything in the Trash.
bool deletesForGood(const std::string& category) { return category == "Trash" || category == "Smart Clean"; }

}  // namespace

std::optional<std::string> entryFor(const std::vector<HistoryEntry>& entries, const Trashing& trashing,
                                    const std::vector<TimePoint>& others) {
  TimePoint until = trashing.deleted + recordedWithin;
  for (TimePoint other : others) {
    if (other == trashing.deleted) return std::nullopt;
    if (other > trashing.deleted) until = std::min(until, other);
  }
  const HistoryEntry* found = nullptr;
  for (const auto& entry : entries) {
    if (entry.name != trashing.origin || entry.putBack || deletesForGood(entry.category)) continue;
    if (entry.date < trashing.deleted || entry.date >= until) continue;
    if (!found || entry.date < found->date) found = &entry;
  }
  return found ? std::optional(found->id) : std::nullopt;
}

std::optional<TimePoint> recordedDeletion(const std::string& path) {
  auto trash = TrashFolders::folderOf(path);
  if (!trash || trash->records != TrashDir::Records::trashInfo) return std::nullopt;
  const std::string name = platform::lastComponent(path);
  auto records = TrashFolders::putBackInfo(*trash, {name});
  auto found = records.find(name);
  return found == records.end() ? std::nullopt : found->second.deleted;
}

std::vector<std::string> entriesPutBack(const std::vector<Restored>& restored, const std::vector<TrashItem>& listed) {
  if (restored.empty()) return {};
  std::vector<HistoryEntry> entries = History::all();
  std::vector<std::string> ids;
  for (const auto& [item, deleted] : restored) {
    if (!item.origin) continue;
    std::vector<TimePoint> others;
    for (const auto& other : listed)
      if (other.path != item.path && other.origin == item.origin && other.trashed) others.push_back(*other.trashed);
    auto id = entryFor(entries, {*item.origin, deleted}, others);
    if (!id) continue;
    ids.push_back(*id);
    for (auto& entry : entries)
      if (entry.id == *id) entry.putBack = true;  // one entry answers for one move only
  }
  return ids;
}

}  // namespace orvane::TrashHistory
