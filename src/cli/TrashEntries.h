#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/Held.h"
#include "platform/Types.h"
#include "providers/general/TrashItem.h"

namespace orvane::CLI {

// One item at the top level of a Trash folder, measured, holding only what the list shows and the
// empty acts on: the Trash folder that holds it and the folder it came from are kept once for all
// the items that share them, and its path, name and origin are made when asked for. A Trash of a
// hundred thousand items then costs little more than their names.
struct TrashEntry {
  const std::string* folder = nullptr;  // the Trash folder holding it (LoadedTrash::folders)
  std::string entryName;                // its name there
  std::string otherName;                // the name it had where it came from, where that differs; else empty
  // What its origin holds before that name (its folder and a "/"), or the whole origin where it
  // doesn't end in the name; null without an origin.
  const std::string* originStem = nullptr;
  bool originWhole = false;
  bool isDir = false;
  std::optional<TimePoint> trashed;
  ByteCount size = 0;
  ByteCount freeable = 0;
  platform::Identity identity;

  std::string path() const { return *folder + "/" + entryName; }
  const std::string& name() const { return otherName.empty() ? entryName : otherName; }
  std::optional<std::string> origin() const;
  // The item as listed: only that goes (TrashRemoval::removeListed).
  TrashItem listed() const;
};

// What loadTrash read.
struct LoadedTrash {
  // Every Trash folder's items, folders measured in parallel, largest freeable first (equal ones
  // keep their reading order); absent when the home folder's Trash can't be listed.
  std::optional<std::vector<TrashEntry>> entries;
  std::string unreached;  // then, when a link stopped it: TrashListing::Result::homeUnreached
  // The strings the entries share (Trash folders, origins' folders), each kept once; a set's
  // elements stay where they are, so the entries point at them.
  std::shared_ptr<std::set<std::string>> shared = std::make_shared<std::set<std::string>>();
};
LoadedTrash loadTrash();

}  // namespace orvane::CLI
