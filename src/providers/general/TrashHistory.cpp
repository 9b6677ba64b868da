#include "providers/general/TrashHistory.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <string_view>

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
  // By the bytes of its name, as the history gives them back: however a name is spelt, no other
  // name's entry answers for it.
  const HistoryEntry* found = nullptr;
  for (const auto& entry : entries) {
    if (entry.name != trashing.origin || entry.putBack || deletesForGood(entry.category)) continue;
    if (entry.date < trashing.deleted || entry.date >= until) continue;
    if (!found || entry.date < found->date) found = &entry;
  }
  return found ? std::optional(found->id) : std::nullopt;
}

Road::Record deletedRecord(const std::string& path, const std::optional<std::string>& origin) {
  return Road::Record{History::trashCategory, origin.value_or(path), std::nullopt, {path}};
}

std::optional<std::string> originOf(const std::string& path, const std::vector<TrashDir>& trashes) {
  auto trash = TrashFolders::folderOf(path, trashes);
  if (!trash) return std::nullopt;
  const std::string name = platform::lastComponent(path);
  auto records = TrashFolders::putBackInfo(*trash, {name});
  auto found = records.find(name);
  return found == records.end() ? std::nullopt : TrashFolders::origin(*trash, found->second, name);
}

std::optional<TimePoint> recordedDeletion(const std::string& path, const std::vector<TrashDir>& trashes) {
  auto trash = TrashFolders::folderOf(path, trashes);
  if (!trash || trash->records != TrashDir::Records::trashInfo) return std::nullopt;
  const std::string name = platform::lastComponent(path);
  auto records = TrashFolders::putBackInfo(*trash, {name});
  auto found = records.find(name);
  return found == records.end() ? std::nullopt : found->second.deleted;
}

// Indexed by origin and by name, so a Put Back of a hundred thousand items doesn't compare each
// with every other.
std::map<std::size_t, std::string> entriesPutBack(
    const std::vector<TrashItem>& given, const std::vector<TrashItem>& listed,
    const std::function<std::optional<TimePoint>(const TrashItem&)>& deleted) {
  std::map<std::size_t, std::string> ids;
  std::map<std::string, std::vector<HistoryEntry>> byName;
  for (auto& entry : History::all()) byName[entry.name].push_back(std::move(entry));
  // The items some entry names, with their records' dates; only their origins are looked for
  // among the items listed.
  std::vector<std::pair<std::size_t, TimePoint>> named;
  std::set<std::string_view> origins;
  for (std::size_t i = 0; i < given.size(); ++i) {
    const TrashItem& item = given[i];
    if (!item.origin || !byName.count(*item.origin)) continue;
    if (auto date = deleted(item)) {
      named.emplace_back(i, *date);
      origins.insert(*item.origin);
    }
  }
  if (named.empty()) return ids;
  std::map<std::string_view, std::vector<const TrashItem*>> sameOrigin;
  for (const auto& other : listed)
    if (other.origin && other.trashed && origins.count(*other.origin)) sameOrigin[*other.origin].push_back(&other);
  for (const auto& [i, date] : named) {
    const TrashItem& item = given[i];
    auto& entries = byName.find(*item.origin)->second;
    std::vector<TimePoint> others;
    for (const TrashItem* other : sameOrigin[*item.origin])
      if (other->path != item.path) others.push_back(*other->trashed);
    auto id = entryFor(entries, {*item.origin, date}, others);
    if (!id) continue;
    ids[i] = *id;
    for (auto& entry : entries)
      if (entry.id == *id) entry.putBack = true;  // one entry answers for one move only
  }
  return ids;
}

}  // namespace orvane::TrashHistory
