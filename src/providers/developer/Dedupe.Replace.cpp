#include <algorithm>
#include <cerrno>
#include <iterator>
#include <limits>

#include "core/Road.h"
#include "core/Wording.h"
#include "platform/ChildGroups.h"
#include "platform/Clone.h"
#include "platform/Installed.h"
#include "platform/Mounts.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "providers/developer/Dedupe.Leftovers.h"
#include "providers/developer/Dedupe.h"
#include "providers/developer/DedupeWalk.h"

namespace orvane::Dedupe {

namespace {

using platform::FileHandle;
using platform::FileStatus;
using platform::ListedFile;
using platform::ListedPath;
using platform::SharedRange;

// The kernel caps what one FIDEDUPERANGE call compares (Btrfs at 16 MiB); stepping by that much
// keeps every call within the cap and every offset block-aligned.
constexpr std::int64_t kShareStep = std::int64_t{16} << 20;

// What sharing one copy did: why it is not wholly shared (absent when it is), and the bytes that
// no longer belong to it alone.
struct CopyResult {
  std::optional<Failure> reason;
  ByteCount freed = 0;
};

// The checks that stay meaningful when the kernel compares and shares in place. A hard link or a
// program holding the copy open no longer matters: the inode and its contents stay as they are.
std::optional<Failure> examine(const FileStatus& copy, const FileStatus& kept) {
  if (!copy.isRegular()) return Failure{"not a regular file"};
  if (copy.isProtected) return Failure{"locked or protected"};
  if (copy.dev != kept.dev) return Failure{"on a different volume"};
  if (copy.ino == kept.ino) return Failure{"same file"};
  if (copy.size != kept.size) return Failure{"no longer identical"};
  if (copy.uid != platform::effectiveUser()) return Failure{"owned by another user"};
  return std::nullopt;
}

std::string shareFailure(int error) {
  if (error == ELOOP) return "not a regular file";  // a symbolic link put in its place
  if (platform::isCloneUnsupported(error)) return "volume doesn't support clones";
  if (error == EPERM || error == EACCES) return "protected from changes";
  return "clone failed (" + platform::errorText(error) + ")";
}

Installed<std::function<void(int, std::int64_t)>>& beforeEachRange() {
  static Installed<std::function<void(int, std::int64_t)>> hook;
  return hook;
}

// Why a file the scan listed wasn't opened, for people; absent when it was.
std::optional<Failure> unopened(const ListedFile& opened) {
  switch (opened.miss) {
    case ListedFile::Miss::missing: return Failure{"missing"};
    case ListedFile::Miss::replaced: return Failure{"replaced since it was listed"};
    case ListedFile::Miss::unreached: return Failure{homeSentence(opened.unreached)};
    case ListedFile::Miss::none: break;
  }
  if (!opened.file) return Failure{opened.error == ENOENT ? "missing" : shareFailure(opened.error)};
  return std::nullopt;
}

// The copy, opened read-only: FIDEDUPERANGE accepts a destination that its caller owns (or may
// write) without opening it for writing, so no program watching for writers is woken. It is the
// file the scan listed (a device or FIFO put in its place is never opened), examined through the
// descriptor, so what is shared is the file that was examined.
struct OpenedCopy {
  FileHandle file;
  FileStatus status;
  std::optional<Failure> reason;
};

OpenedCopy openCopy(const ListedPath& listed, const FileStatus& kept) {
  OpenedCopy opened;
  ListedFile file = platform::openListed(listed);
  if (auto why = unopened(file)) return {{}, {}, why};
  opened.file = std::move(file.file);
  auto status = platform::fileStatus(opened.file.get());
  if (!status) return {{}, {}, Failure{"changed while sharing; skipped"}};
  opened.reason = examine(*status, kept);
  opened.status = *status;
  return opened;
}

// The copy's own bytes in the range the kernel just shared: the extents that were its alone before
// the call, within the shared bytes rounded up to a whole block (the kernel shares the last block of
// a file whole). Blocks reserved past the end are never shared and so never counted.
ByteCount freedIn(const std::optional<std::vector<platform::Extent>>& ownBefore, std::int64_t offset,
                  std::int64_t shared, std::int64_t blockSize, std::int64_t length) {
  if (!ownBefore) return 0;  // no extent map: nothing to tell, so nothing is claimed
  std::int64_t end = offset + shared;
  if (end >= length && blockSize > 0) end = (end + blockSize - 1) / blockSize * blockSize;
  return platform::bytesWithin(*ownBefore, offset, end - offset);
}

bool sizeIs(int fd, std::int64_t size) {
  auto status = platform::fileStatus(fd);
  return status && status->size == size;
}

// One copy on its way through the ranges.
struct Sharing {
  OpenedCopy copy;
  CopyResult result;
  std::int64_t offset = 0;  // where its next range starts
  std::optional<std::vector<platform::Extent>> ownBefore;

  bool going(std::int64_t at) const { return !result.reason && offset == at; }

  // What the kernel did with its range: counted as freed only as far as it reported shared.
  void take(const SharedRange& range) {
    if (range.outcome == SharedRange::Outcome::differs) result.reason = Failure{"no longer identical"};
    else if (range.outcome == SharedRange::Outcome::failed) result.reason = Failure{shareFailure(range.error)};
    // The kernel shortens a range whose end is not the end of both files: one of them changed size.
    else if (range.bytes <= 0) result.reason = Failure{"changed while sharing; skipped"};
    if (result.reason) return;
    result.freed += freedIn(ownBefore, offset, range.bytes, copy.status.blockSize, copy.status.size);
    offset += range.bytes;
  }
};

// Readies the copy for the range at `offset` of `step` bytes: asks for its pages and notes its own
// extents, so that what the kernel then shares can be counted.
void prepare(Sharing& sharing, std::int64_t offset, std::int64_t step) {
  const int copy = sharing.copy.file.get();
  // The kernel's comparison reads page by page without reading ahead: from a cold cache, one
  // small read at a time. Asked for first, the pages come in large reads, while the kernel
  // compares those already there. Pages still cached from the scan cost nothing.
  platform::readAhead(copy, offset, step);
  if (auto hook = beforeEachRange().get()) hook(copy, offset);
  // To the end of the file and past it for the last range, whose last block runs past the end.
  const std::int64_t length = sharing.copy.status.size;
  const std::int64_t looked = offset + step < length ? step : std::numeric_limits<std::int64_t>::max() - offset;
  sharing.ownBefore = platform::ownExtents(copy, offset, looked);
}

// Shares the copies with the kept file range by range, all of them in one call per range. A range
// that differs ends its copy, keeping what was already shared (it held the same bytes, so the copy
// reads exactly as before); a copy the kernel shares only in part goes on alone from where it stopped.
std::vector<CopyResult> shareCopies(const ListedPath* listed, std::size_t count, int keep, const FileStatus& kept) {
  std::vector<Sharing> copies(count);
  for (std::size_t i = 0; i < count; ++i) {
    copies[i].copy = openCopy(listed[i], kept);
    if (!copies[i].copy.file && !copies[i].copy.reason) copies[i].copy.reason = Failure{"missing"};
    copies[i].result.reason = copies[i].copy.reason;
  }
  const std::int64_t length = kept.size;
  // A signal ending the process stops the sharing between two ranges: what was shared so far stays
  // shared, and is what the record of the set says.
  const auto stopping = [&copies] {
    if (!platform::ChildGroups::ending()) return false;
    for (auto& sharing : copies)
      if (!sharing.result.reason && sharing.offset < sharing.copy.status.size)
        sharing.result.reason = Failure{"Orvane was stopped before it finished"};
    return true;
  };
  for (std::int64_t offset = 0; offset < length && !stopping();) {
    const std::int64_t step = std::min(kShareStep, length - offset);
    std::vector<Sharing*> going;
    std::vector<int> dests;
    for (auto& sharing : copies)
      if (sharing.going(offset)) {
        prepare(sharing, offset, step);
        going.push_back(&sharing);
        dests.push_back(sharing.copy.file.get());
      }
    if (going.empty()) break;
    // The kept file's first range was asked for once for the whole set.
    if (offset > 0) platform::readAhead(keep, offset, step);
    const auto ranges = platform::shareRange(keep, dests, offset, step);
    for (std::size_t i = 0; i < going.size(); ++i) going[i]->take(ranges[i]);
    offset += step;
  }
  for (auto& sharing : copies)
    while (!sharing.result.reason && sharing.offset < length && !stopping()) {
      const std::int64_t step = std::min(kShareStep, length - sharing.offset);
      prepare(sharing, sharing.offset, step);
      platform::readAhead(keep, sharing.offset, step);
      sharing.take(platform::shareRange(keep, sharing.copy.file.get(), sharing.offset, step));
    }
  std::vector<CopyResult> results;
  for (auto& sharing : copies) {
    // A writer may have grown or cut the copy between two ranges: then not all of it is shared. A
    // range past a new end of either file fails with the error that otherwise means the volume
    // can't clone, so the sizes, not the error, tell what happened.
    if (sharing.copy.file && !sharing.copy.reason) {
      const bool changed = !sizeIs(sharing.copy.file.get(), sharing.copy.status.size) ||
                           (sharing.result.reason && !sizeIs(keep, kept.size));
      if (changed) sharing.result.reason = Failure{"changed while sharing; skipped"};
    }
    results.push_back(sharing.result);
  }
  return results;
}

std::string failureSummary(const std::vector<std::string>& failures, std::size_t copies) {
  if (failures.size() == 1) return failures.front();
  std::string text = std::to_string(failures.size()) + " of " + std::to_string(copies) + " copies skipped: ";
  for (std::size_t i = 0; i < std::min<std::size_t>(3, failures.size()); ++i) text += (i ? "; " : "") + failures[i];
  return text;
}

// What several shares freed in all, and the failures of those that didn't wholly go.
struct Summed {
  ByteCount freed = 0;
  std::vector<std::string> failures;
};

Summed summed(const std::vector<Road::Outcome>& shares) {
  Summed sum;
  for (const auto& outcome : shares) {
    sum.freed += outcome.bytes;
    if (auto failed = outcome.failed()) sum.failures.push_back(failed->why);
  }
  return sum;
}

// What the caller records: the bytes freed, and a failure after some copies were shared is partial.
Road::Outcome outcome(std::optional<Failure> failure, ByteCount freed) {
  if (!failure) return Road::Outcome::finished(freed);
  return Road::Outcome::leftBehind(Road::Outcome::Why::toolFailed, std::move(failure->why), freed > 0, freed);
}

// The kept file, opened once for the whole set and checked through its descriptor; else why not.
struct Kept {
  FileHandle file;
  FileStatus status;
  std::optional<Failure> refusal;
  std::vector<std::string> leftovers;  // the leftovers beside its copies that stayed (sweepLeftovers)
};

// A set's failure with what stayed of the leftovers beside it after the copies' own.
std::optional<Failure> withLeftovers(std::optional<Failure> failure, const std::vector<std::string>& leftovers) {
  for (const auto& line : leftovers) failure = Failure{failure ? failure->why + "; " + line : line};
  return failure;
}

Kept openKept(const ListedPath& keep) {
  const std::string name = platform::lastComponent(keep.path);
  const std::string changed = name + " is missing or changed; rescan";
  ListedFile opened = platform::openListed(keep);
  if (opened.miss == ListedFile::Miss::unreached) return {{}, {}, Failure{name + " was left alone: " + homeSentence(opened.unreached)}};
  if (unopened(opened)) return {{}, {}, Failure{changed}};
  auto status = platform::fileStatus(opened.file.get());
  if (!status || !status->isRegular() || status->isProtected) return {{}, {}, Failure{changed}};
  return {std::move(opened.file), *status, std::nullopt};
}

// One set to share: the file that stays and the copies, in order.
struct SetRef {
  const ListedPath* keep;
  const ListedPath* copies;
  std::size_t count;
};

// The copies of one set go to the kernel together, up to 16 in each call: it compares them
// with the kept file one after another whatever the callers do, as it holds the kept file locked
// for each, and callers taking turns for that lock would only wait for each other.
constexpr std::size_t kCopiesPerCall = 16;
static_assert(kCopiesPerCall <= platform::kShareDestinations);

// Every set through one pool, in groups of its copies, so that a set of many copies and many sets
// of few spread alike over the workers. Each set's kept file is opened once, before its copies.
std::vector<Road::Outcome> shareBatch(const std::vector<SetRef>& sets) {
  auto kept = parallel<Kept>(static_cast<long>(sets.size()), [&](long i, char*) -> std::optional<Kept> {
    const SetRef& set = sets[static_cast<std::size_t>(i)];
    Kept opened = openKept(*set.keep);
    if (opened.refusal) return opened;
    platform::readAhead(opened.file.get(), 0, kShareStep);
    opened.leftovers = sweepLeftovers(set.copies, set.count, opened.file.get(), opened.status);
    return opened;
  });
  struct Task {
    std::size_t set, from, count;
  };
  std::vector<Task> tasks;
  for (std::size_t i = 0; i < sets.size(); ++i)
    if (!kept[i]->refusal)
      for (std::size_t from = 0; from < sets[i].count; from += kCopiesPerCall)
        tasks.push_back({i, from, std::min(kCopiesPerCall, sets[i].count - from)});
  using Results = std::vector<CopyResult>;
  auto done = parallel<Results>(static_cast<long>(tasks.size()), [&](long t, char*) -> std::optional<Results> {
    const Task& task = tasks[static_cast<std::size_t>(t)];
    const Kept& keep = *kept[task.set];
    return shareCopies(sets[task.set].copies + task.from, task.count, keep.file.get(), keep.status);
  });
  std::vector<Road::Outcome> outcomes(sets.size());
  std::vector<std::vector<std::string>> failures(sets.size());
  std::vector<ByteCount> freed(sets.size(), 0);
  for (std::size_t t = 0; t < tasks.size(); ++t) {
    const Task& task = tasks[t];
    for (std::size_t c = 0; c < task.count; ++c) {
      const CopyResult& result = (*done[t])[c];
      freed[task.set] += result.freed;
      if (result.reason)
        failures[task.set].push_back(platform::lastComponent(sets[task.set].copies[task.from + c].path) + ": " +
                                     result.reason->why);
    }
  }
  for (std::size_t i = 0; i < sets.size(); ++i) {
    std::optional<Failure> failure;
    if (kept[i]->refusal) failure = kept[i]->refusal;
    else if (!failures[i].empty()) failure = Failure{failureSummary(failures[i], sets[i].count)};
    outcomes[i] = outcome(withLeftovers(std::move(failure), kept[i]->leftovers), freed[i]);
  }
  return outcomes;
}

// The kept files of a batch stay open while its copies are shared: batches bound how many.
constexpr std::size_t kBatchSets = 256;

std::vector<Road::Outcome> shareSets(const std::vector<SetRef>& sets) {
  std::vector<Road::Outcome> outcomes;
  for (std::size_t from = 0; from < sets.size(); from += kBatchSets) {
    auto batch = shareBatch({sets.begin() + static_cast<long>(from),
                             sets.begin() + static_cast<long>(std::min(sets.size(), from + kBatchSets))});
    std::move(batch.begin(), batch.end(), std::back_inserter(outcomes));
  }
  return outcomes;
}

}  // namespace

void setBeforeEachRange(std::function<void(int, std::int64_t)> hook) { beforeEachRange().set(std::move(hook)); }

platform::ListedPath DupSet::listed(std::size_t i) const {
  if (identities.size() != paths.size()) return {paths[i], std::nullopt};
  return {paths[i], identities[i]};
}

Road::Outcome share(const ListedPath& keep, const std::vector<ListedPath>& copies) {
  return shareSets({{&keep, copies.data(), copies.size()}}).front();
}

Road::Outcome share(const std::vector<DupSet>& sets) {
  std::vector<std::vector<ListedPath>> listed;
  for (const auto& set : sets) {
    if (set.paths.empty()) continue;
    auto& files = listed.emplace_back();
    for (std::size_t i = 0; i < set.paths.size(); ++i) files.push_back(set.listed(i));
  }
  std::vector<SetRef> refs;
  for (const auto& files : listed) refs.push_back({&files.front(), files.data() + 1, files.size() - 1});
  const Summed sum = summed(shareSets(refs));
  if (sum.failures.empty()) return outcome(std::nullopt, sum.freed);
  std::string text = std::to_string(sum.failures.size()) + " of " +
                     counted(static_cast<long long>(sets.size()), "set", "sets") + " not fully shared: ";
  for (std::size_t i = 0; i < std::min<std::size_t>(2, sum.failures.size()); ++i) text += (i ? "; " : "") + sum.failures[i];
  return outcome(Failure{text}, sum.freed);
}

Road::Outcome combined(const std::vector<Road::Outcome>& copies) {
  const Summed sum = summed(copies);
  if (sum.failures.empty()) return outcome(std::nullopt, sum.freed);
  return outcome(Failure{failureSummary(sum.failures, copies.size())}, sum.freed);
}

std::optional<Failure> cloneReplace(const ListedPath& keep, const std::vector<ListedPath>& copies) {
  return share(keep, copies).failed();
}

std::optional<Failure> cloneReplace(const std::vector<DupSet>& sets) { return share(sets).failed(); }

}  // namespace orvane::Dedupe
