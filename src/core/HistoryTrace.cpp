#include "core/HistoryTrace.h"

#include <algorithm>

#include "core/HistoryTally.h"
#include "core/Road.h"
#include "platform/Held.h"

namespace orvane::History {

namespace {

using Since = TrashPlace::Since;

// An item that a delete of Orvane's removed from the Trash.
struct Deleted {
  TimePoint date;
  const std::string* origin = nullptr;  // the name its record gives it: where it came from
  const TrashPlace* place = nullptr;    // absent from the records of earlier builds
  bool claimed = false;                 // the move it answers for is found
};

// Whether the delete removed what the move put in the Trash: the same item at the same place, or,
// where either record keeps no place, what came from the same name. A delete recorded before the
// move is no delete of it.
bool answers(const Deleted& deleted, const HistoryEntry& move, const TrashPlace& place) {
  if (deleted.claimed || deleted.date < move.date) return false;
  if (!deleted.place || place.path.empty()) return *deleted.origin == place.origin;
  if (deleted.place->path != place.path) return false;
  return !deleted.place->identity || !place.identity || *deleted.place->identity == *place.identity;
}

enum class Look { there, left, unknown };

// Whether the place still holds what the move put there, reached as the road reaches what it
// removes. Where nothing is at its name, it left, unless its disk isn't mounted there any more; a
// walk that stops short for another reason (a link on the way) tells nothing.
Look look(const TrashPlace& place) {
  const platform::HeldItem item = platform::HeldItem::reach(place.path);
  if (item.held() && item.now) {
    if (!place.identity) return Look::unknown;
    return *item.now == *place.identity ? Look::there : Look::left;
  }
  return Road::notFound("", item, place.identity).state == Road::Outcome::State::gone ? Look::left : Look::unknown;
}

// Whether the item is back at the name it came from: it was put back by another program.
bool backWhereItCame(const TrashPlace& place) {
  if (place.origin.empty() || !place.identity) return false;
  const auto now = platform::HeldItem::reach(place.origin).now;
  return now && *now == *place.identity;
}

Since since(const HistoryEntry& move, const TrashPlace& place, std::vector<Deleted>& deletes) {
  if (!place.path.empty() && look(place) != Look::left) return Since::inTrash;
  const auto deleted = std::find_if(deletes.begin(), deletes.end(),
                                    [&](const Deleted& one) { return answers(one, move, place); });
  if (deleted != deletes.end()) {
    deleted->claimed = true;
    return Since::emptied;
  }
  // A place an earlier build didn't keep can't be looked at: nothing says it left.
  if (place.path.empty()) return Since::inTrash;
  return backWhereItCame(place) ? Since::putBack : Since::gone;
}

}  // namespace

void trace(std::vector<HistoryEntry>& entries) {
  const std::vector<std::string> deletable = deletableBases();
  std::vector<Deleted> deletes;
  std::vector<HistoryEntry*> moves;
  for (HistoryEntry& entry : entries) {
    if (entry.category == trashCategory) {
      if (entry.trash.empty()) deletes.push_back({.date = entry.date, .origin = &entry.name});
      for (const TrashPlace& place : entry.trash) deletes.push_back({.date = entry.date, .origin = &entry.name, .place = &place});
    } else if (kindOf(entry, deletable) == Kind::movedToTrash) {
      moves.push_back(&entry);
    }
  }
  // The earliest delete after a move answers for it, and earlier moves are answered first.
  std::stable_sort(deletes.begin(), deletes.end(), [](const Deleted& a, const Deleted& b) { return a.date < b.date; });
  std::stable_sort(moves.begin(), moves.end(), [](const HistoryEntry* a, const HistoryEntry* b) { return a->date < b->date; });
  // Moves that kept their places first: a delete that kept its place answers for one of them
  // exactly, before one of an earlier build can take it by its name.
  const auto kept = std::stable_partition(moves.begin(), moves.end(), [](const HistoryEntry* move) { return !move->trash.empty(); });
  for (auto move = moves.begin(); move != kept; ++move)
    for (TrashPlace& place : (*move)->trash) place.since = since(**move, place, deletes);
  for (auto move = kept; move != moves.end(); ++move) {
    HistoryEntry& earlierBuilds = **move;
    earlierBuilds.trash.push_back({.origin = earlierBuilds.name, .bytes = earlierBuilds.bytes});
    earlierBuilds.trash.front().since = since(earlierBuilds, earlierBuilds.trash.front(), deletes);
  }
}

Read listing() {
  Read history = read();
  trace(history.entries);
  return history;
}

}  // namespace orvane::History
