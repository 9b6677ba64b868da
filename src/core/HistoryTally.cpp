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

Tally tally(const std::vector<HistoryEntry>& entries) {
  Tally sums;
  const std::vector<std::string> deletable = deletableBases();
  for (const HistoryEntry& entry : entries) {
    switch (kindOf(entry, deletable)) {
      case Kind::freed: addSaturating(sums.freed, entry.bytes); break;
      case Kind::movedToTrash: addSaturating(sums.movedToTrash, entry.bytes); break;
      case Kind::putBack: ++sums.putBack; continue;
    }
    ++sums.items;
    if (entry.unmeasured) ++sums.unmeasured;
    else if (entry.partial && entry.bytes > 0) ++sums.partial;
  }
  return sums;
}

bool full(std::size_t count) { return count >= limit; }

}  // namespace orvane::History
