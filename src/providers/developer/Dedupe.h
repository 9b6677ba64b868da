#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/Model.h"
#include "core/Parallel.h"
#include "core/Road.h"
#include "platform/Held.h"
#include "platform/Types.h"

namespace orvane::Dedupe {

// One set of byte-identical files; the first path is the one that stays.
struct DupSet {
  std::vector<std::string> paths;  // at least two, sorted ascending
  ByteCount alloc = 0;             // allocated bytes of one copy: the smallest among the members
  ByteCount length = 0;            // the length all members share
  // Who each file of `paths` was when the scan read it, in the same order: sharing leaves a file
  // whose name holds another by then.
  std::vector<platform::Identity> identities;
  bool operator==(const DupSet&) const = default;

  // The `i`th file as it was listed; with no identity (none was noted) it is shared with nothing.
  platform::ListedPath listed(std::size_t i) const;
};

// Sets of identical regular files below the roots, largest saving first. Only reads.
std::vector<DupSet> scan(const std::vector<std::string>& roots);

// What a clean that shares as it scans hands on for each set, once every member was read and shared:
// the set as scan() lists it, and what sharing it did. The file the others now share with is the
// one read first, which need not be the set's first path: all hold the same bytes.
using SharedSet = std::function<void(const DupSet& set, Road::Outcome outcome)>;

// Finds what scan() finds and shares it while it reads on: each file the moment its digest is known,
// with the first file of its set read before it, through share(). A set goes to `shared` (on a scan
// thread) once no file of its length is left to read. Once this process is ending of a signal it
// reads no more files; the sets shared so far still go to `shared`, marked stopped.
void scanSharing(const std::vector<std::string>& roots, const SharedSet& shared);

// `dedupe clean --selected --yes`: shares what load() lists, every set being selected, as
// scanSharing() finds it, and records each set on the removal road as load()'s item would be.
struct SharingRun {
  std::vector<OrvItem> items;  // one per set, in the order they were done
  Road::Result result;         // of the items, in the same order
  std::optional<std::string> note;
};
SharingRun cleanWhileScanning();

// One set's outcome from those of its copies, each shared alone through share(): their freed
// bytes, and their failures summed up as share() sums up those of one call.
Road::Outcome combined(const std::vector<Road::Outcome>& copies);

// Stable sort by (copies − 1) × alloc, largest first.
void sortBySaving(std::vector<DupSet>& sets);

// Shares each copy's blocks with `keep` in place, through the kernel's byte-checked deduplication:
// every path keeps its inode, metadata and dates. Each file is reached from the root following no
// link (platform::openListed) and shared only while it is the file listed: a file put at its name
// since is "replaced since it was listed", and a link in the place of a folder on the way says
// which folder it took the place of; neither is opened. The failure summary is absent when every copy
// was wholly shared; `freed` counts the copies' own bytes in the ranges the kernel reported
// shared, also when only some of them were (the outcome is then partial). A file whose size
// changes meanwhile is "changed while sharing; skipped".
Road::Outcome share(const platform::ListedPath& keep, const std::vector<platform::ListedPath>& copies);
// The same for whole sets (first path kept), several sets at once.
Road::Outcome share(const std::vector<DupSet>& sets);

// `share` without the freed bytes: absent on full success, else a summary text.
std::optional<Failure> cloneReplace(const platform::ListedPath& keep, const std::vector<platform::ListedPath>& copies);
std::optional<Failure> cloneReplace(const std::vector<DupSet>& sets);

// Called before each range of a copy is shared, with the copy's descriptor and the range's offset,
// so a test can change the copy at the moment a racing program could. Unset outside tests.
void setBeforeEachRange(std::function<void(int copy, std::int64_t offset)> hook);

// The dedupe screen's provider.
ProviderResult load();

inline constexpr std::size_t kScratchBytes = 1 << 20;

// The calling thread's 1 MiB buffer for reading, left uninitialised; it lasts as long as the thread.
char* scratch();

// How many threads the deduplicator's loops use: twice the processors, as they mostly wait on the
// disk or on the kernel's comparison.
int ioWidth();

// body(i, scratch) for i in [0, n) through parallelFor, ioWidth() wide: slot i holds its result.
template <class T, class Body>
std::vector<std::optional<T>> parallel(long n, Body body) {
  if (n < 1) return {};
  std::vector<std::optional<T>> results(static_cast<std::size_t>(n));
  parallelFor(
      static_cast<std::size_t>(n),
      [&](std::size_t i) { results[i] = body(static_cast<long>(i), scratch()); }, ioWidth());
  return results;
}

}  // namespace orvane::Dedupe
