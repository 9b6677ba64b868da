#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/Types.h"

namespace orvane {

struct HistoryEntry {
  std::string id;  // upper-case UUID text
  TimePoint date;
  std::string category;
  std::string name;
  ByteCount bytes = 0;
  std::optional<std::string> restore;
  bool partial = false;  // the delete stopped part-way; `bytes` is the part that went
  bool putBack = false;  // what went to the Trash was put back from there through Orvane
};

namespace History {
std::string path();  // <app support>/history.json
void record(const std::string& category, const std::string& name, ByteCount bytes,
            const std::optional<std::string>& restore, bool partial = false);

// One entry still to be recorded; the date and id are given when it is.
struct Removal {
  std::string category;
  std::string name;
  ByteCount bytes = 0;
  std::optional<std::string> restore;
  bool partial = false;
};
// Several entries, in order, with one rewrite of the file: a clean of hundreds of items waits for
// the disk once, not once per item.
void record(const std::vector<Removal>& removals);
std::vector<HistoryEntry> all();
// Marks the entries with these ids as put back, with one rewrite of the file; an id the file no
// longer holds is passed over.
void markPutBack(const std::vector<std::string>& ids);
void clear();
constexpr std::size_t limit = 5000;
}  // namespace History

}  // namespace orvane
