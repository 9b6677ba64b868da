#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/DiskScanner.h"
#include "platform/Types.h"

namespace orvane {

// How much real space one folder took at the previous scan and now; identified by its path.
struct ScanChange {
  std::string path;
  ByteCount before = 0;  // 0 when the folder was not recorded then
  ByteCount after = 0;   // 0 when it is not recorded now
  // A folder is recorded only while it holds at least the expansion threshold, so an unrecorded
  // side was below it (or absent), not empty: its 0 stands in for a size that was never measured.
  bool recordedBefore = true;
  bool recordedAfter = true;
  ByteCount change() const { return after - before; }
  ByteCount magnitude() const { return change() < 0 ? -change() : change(); }
  bool operator==(const ScanChange&) const = default;
};

// The real space of the large folders of each scanned root, one file per root, and what changed
// since the previous scan of that root.
namespace Snapshots {

using Sizes = std::map<std::string, ByteCount>;

struct File {
  TimePoint date;
  Sizes sizes;
};

struct Comparison {
  TimePoint since;                  // when the previous snapshot was written
  std::vector<ScanChange> changes;  // the root's change first, then the largest
};

constexpr ByteCount changeThreshold = 100'000'000;
constexpr ByteCount expandThreshold = 50'000'000;
constexpr int deepestExpandedLevel = 7;
constexpr std::size_t maxChanges = 60;

// Saves the snapshot of a finished scan and compares it with the previous one of the same root;
// absent when there was no usable previous snapshot.
std::optional<Comparison> compareAndSave(const FSNode& root);

// Where the snapshot of a root path lives (the snapshots folder is created on the way).
std::string location(const std::string& rootPath);
// Real space of the root and its large folders, down to eight levels below the root.
Sizes flatten(const FSNode& root);
// The reported changes between two snapshots of the root.
std::vector<ScanChange> changes(const Sizes& before, const Sizes& after, const std::string& rootPath);

std::optional<File> read(const std::string& path);
// Compact JSON with the keys "date" and "sizes".
std::string encode(const File& file);

}  // namespace Snapshots

}  // namespace orvane
