#include "core/HistoryTally.h"

#include <algorithm>
#include <limits>
#include <span>
#include <string_view>

#include "core/Safety.h"
#include "platform/Paths.h"

namespace orvane::History {

namespace {

void addSaturating(ByteCount& sum, ByteCount bytes) {
  if (__builtin_add_overflow(sum, bytes, &sum))
    sum = bytes > 0 ? std::numeric_limits<ByteCount>::max() : std::numeric_limits<ByteCount>::min();
}

// The hints earlier builds recorded the moves of System Data with: it moves every item it lists.
constexpr std::string_view onlyMoved[] = {
    "Put back from the Trash, or back up ",
    "Download again from the App Store or with softwareupdate ",
    "Finder downloads it again when it next updates the device",
};
// The hints AI Models and IDE Leftovers' Gradle caches recorded for a move and a delete alike: they
// deleted what the removal guard let through and moved anything else.
constexpr std::string_view movedOutsideTheGuard[] = {
    "Re-downloaded automatically the next time it's loaded",
    "Rebuilt the next time the dataset is loaded",
    "Rebuilt automatically during downloads",
    "Re-downloaded automatically by torch.hub.load",
    "Download again from LM Studio's Discover tab",
    "Download again from GPT4All's Models page",
    "Downloaded again on the next Gradle build",
};

bool startsWithAny(const std::string& hint, std::span<const std::string_view> starts) {
  return std::any_of(starts.begin(), starts.end(), [&hint](std::string_view start) { return hint.starts_with(start); });
}

bool inside(const std::string& path, const std::string& base) {
  return path == base || (base == "/" ? path.starts_with('/') : path.starts_with(base + "/"));
}

// A name that is no absolute path (a tool's item) is outside nothing.
bool outsideAll(const std::string& path, const std::vector<std::string>& bases) {
  if (!path.starts_with('/')) return false;
  return std::none_of(bases.begin(), bases.end(), [&path](const std::string& base) { return inside(path, base); });
}

}  // namespace

bool earlierMove(const HistoryEntry& entry, const std::vector<std::string>& deletable) {
  if (entry.category != "Developer" || !entry.restore || saysInTrash(entry.restore)) return false;
  if (startsWithAny(*entry.restore, onlyMoved)) return true;
  return std::find(std::begin(movedOutsideTheGuard), std::end(movedOutsideTheGuard), *entry.restore) !=
             std::end(movedOutsideTheGuard) &&
         outsideAll(entry.name, deletable);
}

bool saysInTrash(const std::optional<std::string>& restore) { return restore && restore->starts_with("In the Trash"); }

std::vector<std::string> deletableBases() {
  std::vector<std::string> bases = OrvSettings::roots();
  bases.push_back(platform::homeDir());
  return bases;
}

Kind kindOf(const HistoryEntry& entry, const std::vector<std::string>& deletable) {
  if (entry.putBack) return Kind::putBack;
  if (saysInTrash(entry.restore) || earlierMove(entry, deletable)) return Kind::movedToTrash;
  return Kind::freed;
}

Kind kindOf(const HistoryEntry& entry) { return kindOf(entry, deletableBases()); }

Whereabouts whereabouts(const HistoryEntry& move) {
  if (move.trash.empty()) return Whereabouts::inTrash;
  const TrashPlace::Since first = move.trash.front().since;
  const bool alike = std::all_of(move.trash.begin(), move.trash.end(),
                                 [first](const TrashPlace& place) { return place.since == first; });
  if (!alike) {
    const bool someThere = std::any_of(move.trash.begin(), move.trash.end(),
                                       [](const TrashPlace& place) { return place.since == TrashPlace::Since::inTrash; });
    return someThere ? Whereabouts::partly : Whereabouts::gone;
  }
  switch (first) {
    case TrashPlace::Since::inTrash: return Whereabouts::inTrash;
    case TrashPlace::Since::emptied: return Whereabouts::emptied;
    case TrashPlace::Since::putBack: return Whereabouts::putBack;
    case TrashPlace::Since::gone: return Whereabouts::gone;
  }
  return Whereabouts::inTrash;
}

namespace {

// What a move's hint says beside the Trash ("In the Trash until emptied; reinstall from the
// developer's site"): how to get it back once it has left the Trash. An earlier build's hint for
// a move, which doesn't say Trash, may tell of the Trash in its own words, and is left out.
std::string restOfHint(const std::optional<std::string>& restore) {
  if (!saysInTrash(restore)) return "";
  const auto rest = restore->find("; ");
  return rest == std::string::npos ? "" : restore->substr(rest + 2);
}

}  // namespace

std::string hint(const HistoryEntry& entry) {
  if (entry.putBack && entry.putBackAs) return "Put back from the Trash as " + platform::lastComponent(*entry.putBackAs);
  if (entry.putBack) return "Put back from the Trash";
  std::string said;
  switch (whereabouts(entry)) {
    // Nothing of it is known to have left the Trash, or it is no move (only a traced move has
    // places whose item may have left): as recorded.
    case Whereabouts::inTrash: return entry.restore.value_or("");
    case Whereabouts::putBack: return "Put back from the Trash";
    case Whereabouts::emptied: said = "Emptied from the Trash"; break;
    case Whereabouts::gone: said = "No longer in the Trash"; break;
    case Whereabouts::partly: said = "Partly still in the Trash until it's emptied"; break;
  }
  const std::string rest = restOfHint(entry.restore);
  return rest.empty() ? said : said + "; " + rest;
}

namespace {

// A move's bytes by where they are now: what is still in the Trash, and what left it otherwise
// than by a delete of Orvane's, which is freed. What Orvane deleted from the Trash is counted by
// that delete's record, and what is back where it came from is on disk again.
void addMove(Tally& sums, const HistoryEntry& move) {
  if (move.trash.empty()) {
    addSaturating(sums.movedToTrash, move.bytes);
    return;
  }
  for (const TrashPlace& place : move.trash) {
    // One place holds all the record counts, however the file says it's shared.
    const ByteCount bytes = move.trash.size() == 1 ? move.bytes : place.bytes;
    if (place.since == TrashPlace::Since::inTrash) addSaturating(sums.movedToTrash, bytes);
    else if (place.since == TrashPlace::Since::gone) addSaturating(sums.freed, bytes);
  }
}

}  // namespace

Tally tally(const std::vector<HistoryEntry>& entries) {
  Tally sums;
  const std::vector<std::string> deletable = deletableBases();
  for (const HistoryEntry& entry : entries) {
    Kind kind = kindOf(entry, deletable);
    if (kind == Kind::movedToTrash && whereabouts(entry) == Whereabouts::putBack) kind = Kind::putBack;
    switch (kind) {
      case Kind::freed: addSaturating(sums.freed, entry.bytes); break;
      case Kind::movedToTrash: addMove(sums, entry); break;
      case Kind::putBack: ++sums.putBack; continue;
    }
    ++sums.items;
    if (entry.unmeasured) ++sums.unmeasured;
    else if (entry.partial && entry.bytes > 0) ++sums.partial;
  }
  return sums;
}

}  // namespace orvane::History
