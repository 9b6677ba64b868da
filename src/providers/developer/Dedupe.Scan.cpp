#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <tuple>
#include <unordered_map>

#include "platform/ChildGroups.h"
#include "platform/Clone.h"
#include "platform/Hash128.h"
#include "platform/Paths.h"
#include "providers/developer/Dedupe.h"
#include "providers/developer/DedupeWalk.h"

namespace orvane::Dedupe {

namespace {

using platform::Digest;

constexpr ByteCount kHeadBytes = 65536;

// A file up to this long is read whole at the first look: one read brings it in as one large
// request, where the head and then the rest would be two, the second after every other file's
// head. Reading one without a twin in full costs little more than its head at this length.
constexpr ByteCount kWholeBytes = kScratchBytes;

// A clean that shares as it scans reads more of a file at once: a file of this length with a twin
// of its length is nearly always shared, and its head and rest read apart are two requests, the
// rest of the first of a set read only once a second one turns up, after other files.
constexpr ByteCount kSharingWholeBytes = 4 * kScratchBytes;

// What the first look reads: all of a file up to `whole`, else the head. The rule depends on the
// length alone, so files that may be equal are always read alike.
ByteCount firstLook(ByteCount length, ByteCount whole = kWholeBytes) {
  return length <= whole ? length : std::min(length, kHeadBytes);
}

// The grouping key of every stage: allocated size first, then length, then a digest.
struct Key {
  std::uint64_t dev = 0;
  ByteCount size = 0;
  std::optional<Digest> digest;
  bool operator==(const Key&) const = default;
};

struct KeyHash {
  std::size_t operator()(const Key& key) const {
    std::size_t h = std::hash<std::uint64_t>()(key.dev) * 31 + std::hash<ByteCount>()(key.size);
    if (key.digest) {
      std::size_t word = 0;
      std::memcpy(&word, key.digest->data(), sizeof word);
      h ^= word;
    }
    return h;
  }
};

// Groups in order of first appearance, so a run's results don't depend on hash-table order.
template <class T>
class Groups {
 public:
  void add(const Key& key, T value) {
    auto [it, fresh] = index_.try_emplace(key, groups_.size());
    if (fresh) groups_.push_back({key, {}});
    groups_[it->second].second.push_back(std::move(value));
  }
  std::size_t count(const Key& key) const {
    auto it = index_.find(key);
    return it == index_.end() ? 0 : groups_[it->second].second.size();
  }
  // Members of every group with two or more, group after group.
  std::vector<T> shared() const {
    std::vector<T> flat;
    for (const auto& group : groups_)
      if (group.second.size() >= 2) flat.insert(flat.end(), group.second.begin(), group.second.end());
    return flat;
  }
  const std::vector<std::pair<Key, std::vector<T>>>& all() const { return groups_; }

 private:
  std::unordered_map<Key, std::size_t, KeyHash> index_;
  std::vector<std::pair<Key, std::vector<T>>> groups_;
};

struct Sized {
  long idx = 0;
  ByteCount len = 0;
  platform::Identity identity;  // who the file was at the fresh look: what is read and shared
};

// The digest of the first look, and for a file longer than that the running hash that the full
// digest goes on from, so no byte is read twice.
struct Head {
  Digest digest{};
  std::optional<platform::Hash128> rest;
};

class Scan {
 public:
  explicit Scan(Walked walked) : walked_(std::move(walked)) {}

  std::vector<DupSet> run() {
    auto sized = recheck(sameAlloc());
    positions_ = sameLength(sized);
    heads_ = hashHeads();
    auto fulls = hashTails(headMatches());
    auto sets = collect(fulls);
    forgetReadAlone();
    sortBySaving(sets);
    return sets;
  }

 protected:
  const Candidate& file(long idx) const { return walked_.files[static_cast<std::size_t>(idx)]; }
  std::string path(long idx) const { return walked_.path(file(idx)); }

  std::vector<long> sameAlloc() const {
    Groups<long> groups;
    for (long i = 0; i < static_cast<long>(walked_.files.size()); ++i) groups.add({file(i).dev, file(i).alloc, {}}, i);
    return groups.shared();
  }

  // A fresh look at each survivor: still the same single-linked, unprotected regular file.
  std::vector<Sized> recheck(const std::vector<long>& indices) const {
    auto checked = parallel<Sized>(static_cast<long>(indices.size()), [&](long i, char*) -> std::optional<Sized> {
      long idx = indices[static_cast<std::size_t>(i)];
      auto status = platform::fileStatus(path(idx));
      if (!status || !status->isRegular() || status->links != 1 || status->isProtected || status->size < 1 ||
          status->ino != file(idx).fileID)
        return std::nullopt;
      return Sized{idx, status->size, status->identity()};
    });
    std::vector<Sized> passed;
    for (auto& item : checked)
      if (item) passed.push_back(*item);
    return passed;
  }

  std::vector<Sized> sameLength(const std::vector<Sized>& sized) const {
    Groups<Sized> groups;
    for (const auto& item : sized) groups.add({file(item.idx).dev, item.len, {}}, item);
    return groups.shared();
  }

  // Feeds bytes [from, limit) of the file into the hasher, after making sure it is still the file
  // that was checked: the same identity, regular, unprotected, of the expected length.
  bool feed(const Sized& item, ByteCount from, ByteCount limit, platform::Hash128& hasher, char* scratch) const {
    auto handle = platform::openForReading(path(item.idx));
    if (!handle) return false;
    auto status = platform::fileStatus(handle.get());
    if (!status || !status->isRegular() || status->size != item.len || status->isProtected ||
        status->identity() != item.identity)
      return false;
    if (from > 0 && !platform::seekTo(handle.get(), from)) return false;
    if (from > 0) platform::adviseSequential(handle.get());
    // More than a head is asked for at once, so the kernel reads it in requests as large as the
    // device takes rather than growing its read-ahead a step at a time.
    if (limit - from > kHeadBytes) platform::readAhead(handle.get(), from, limit - from);
    for (ByteCount done = from; done < limit;) {
      auto want = static_cast<std::size_t>(std::min<ByteCount>(limit - done, static_cast<ByteCount>(kScratchBytes)));
      if (platform::readFully(handle.get(), scratch, want) != static_cast<long long>(want)) return false;
      hasher.update(scratch, want);
      done += static_cast<ByteCount>(want);
    }
    return true;
  }

  // `positions` in the order of their inode numbers, which on the usual file systems follows where
  // the files lie: the reads then move across the disk rather than back and forth.
  std::vector<long> diskOrder(std::vector<long> positions) const {
    std::sort(positions.begin(), positions.end(), [&](long a, long b) {
      const Candidate& x = file(positions_[static_cast<std::size_t>(a)].idx);
      const Candidate& y = file(positions_[static_cast<std::size_t>(b)].idx);
      return std::tie(x.dev, x.fileID) < std::tie(y.dev, y.fileID);
    });
    return positions;
  }

  std::vector<std::optional<Head>> hashHeads() const {
    std::vector<long> order(positions_.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<long>(i);
    order = diskOrder(std::move(order));
    auto read = parallel<Head>(static_cast<long>(order.size()), [&](long i, char* scratch) -> std::optional<Head> {
      const Sized& item = positions_[static_cast<std::size_t>(order[static_cast<std::size_t>(i)])];
      platform::Hash128 hasher;
      const ByteCount looked = firstLook(item.len);
      if (!feed(item, 0, looked, hasher, scratch)) return std::nullopt;
      Head head{hasher.finish(), std::nullopt};
      if (item.len > looked) head.rest = std::move(hasher);
      return head;
    });
    std::vector<std::optional<Head>> heads(positions_.size());
    for (std::size_t i = 0; i < order.size(); ++i) heads[static_cast<std::size_t>(order[i])] = std::move(read[i]);
    return heads;
  }

  Key headKey(long pos) const {
    const Sized& item = positions_[static_cast<std::size_t>(pos)];
    return {file(item.idx).dev, item.len, heads_[static_cast<std::size_t>(pos)]->digest};
  }

  std::vector<long> headMatches() {
    for (long pos = 0; pos < static_cast<long>(positions_.size()); ++pos)
      if (heads_[static_cast<std::size_t>(pos)]) headGroups_.add(headKey(pos), pos);
    return headGroups_.shared();
  }

  // Full digests of the head matches that the first look did not read whole, read on from there.
  std::unordered_map<long, Digest> hashTails(const std::vector<long>& matches) {
    std::vector<long> longer;
    for (long pos : matches)
      if (heads_[static_cast<std::size_t>(pos)]->rest) longer.push_back(pos);
    longer = diskOrder(std::move(longer));
    auto digests = parallel<Digest>(static_cast<long>(longer.size()), [&](long i, char* scratch) -> std::optional<Digest> {
      long pos = longer[static_cast<std::size_t>(i)];
      const Sized& item = positions_[static_cast<std::size_t>(pos)];
      platform::Hash128& hasher = *heads_[static_cast<std::size_t>(pos)]->rest;
      if (!feed(item, firstLook(item.len), item.len, hasher, scratch)) return std::nullopt;
      return hasher.finish();
    });
    std::unordered_map<long, Digest> fulls;
    for (std::size_t i = 0; i < longer.size(); ++i)
      if (digests[i]) fulls.emplace(longer[i], *digests[i]);
    return fulls;
  }

  std::vector<DupSet> collect(const std::unordered_map<long, Digest>& fulls) {
    Groups<long> finals;
    for (long pos = 0; pos < static_cast<long>(positions_.size()); ++pos) {
      if (!heads_[static_cast<std::size_t>(pos)]) continue;
      const Sized& item = positions_[static_cast<std::size_t>(pos)];
      if (!heads_[static_cast<std::size_t>(pos)]->rest) {
        if (headGroups_.count(headKey(pos)) >= 2) finals.add(headKey(pos), pos);
        else if (item.len > kHeadBytes) readAlone_.push_back(pos);
      } else if (auto full = fulls.find(pos); full != fulls.end()) {
        finals.add({file(item.idx).dev, item.len, full->second}, pos);
      }
    }
    std::vector<DupSet> sets;
    for (const auto& [key, members] : finals.all()) {
      if (members.size() >= 2) sets.push_back(makeSet(members));
      else readAlone_.push_back(members.front());
    }
    return sets;
  }

  // A file read in full stays in the page cache when it has a twin: sharing, which usually follows,
  // has the kernel compare every byte of it again. One read in full that has none is let go from
  // the cache, as a read without caching would have left it.
  void forgetReadAlone() const {
    parallel<bool>(static_cast<long>(readAlone_.size()), [&](long i, char*) -> std::optional<bool> {
      const Sized& item = positions_[static_cast<std::size_t>(readAlone_[static_cast<std::size_t>(i)])];
      auto handle = platform::openForReading(path(item.idx));
      if (handle) platform::dropCachedPages(handle.get());
      return std::nullopt;
    });
  }

  platform::ListedPath listed(long pos) const {
    const Sized& item = positions_[static_cast<std::size_t>(pos)];
    return {path(item.idx), item.identity};
  }

  // The set of the files at `members`, its paths in order, each with its identity.
  DupSet makeSet(const std::vector<long>& members) const {
    const Sized& first = positions_[static_cast<std::size_t>(members.front())];
    DupSet set{{}, file(first.idx).alloc, first.len, {}};
    std::vector<std::pair<std::string, platform::Identity>> files;
    for (long pos : members) {
      const Sized& item = positions_[static_cast<std::size_t>(pos)];
      files.emplace_back(path(item.idx), item.identity);
      set.alloc = std::min(set.alloc, file(item.idx).alloc);
    }
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [path, identity] : files) {
      set.paths.push_back(std::move(path));
      set.identities.push_back(identity);
    }
    return set;
  }

  Walked walked_;
  std::vector<Sized> positions_;
  std::vector<std::optional<Head>> heads_;
  Groups<long> headGroups_;
  std::vector<long> readAlone_;  // positions read in full that matched no other file
};

// The scan of a clean that shares while it reads. Files are read once, in the order of the disk, and
// each is shared the moment its digest is known with the first file of its set read before it: the
// pages both were just read into are still cached for the kernel's comparison, and the sharing
// overlaps the reads still to come, where sharing after the whole scan waits for its last read.
// A file longer than its first look reads on from there once a second file of its length shows the
// same first look; the first such file then reads on too. A set is handed on once no file of its
// length is left to read, as none can join it then.
class SharingScan : Scan {
 public:
  SharingScan(Walked walked, const SharedSet& shared) : Scan(std::move(walked)), shared_(shared) {}

  void run() {
    positions_ = sameLength(recheck(sameAlloc()));
    lengthOf_.resize(positions_.size());
    std::unordered_map<Key, std::size_t, KeyHash> lengths;
    for (std::size_t pos = 0; pos < positions_.size(); ++pos) {
      auto [it, fresh] = lengths.try_emplace(lengthKey(static_cast<long>(pos)), lengths_.size());
      if (fresh) lengths_.emplace_back();
      lengthOf_[pos] = it->second;
      ++lengths_[it->second].pending;
    }
    std::vector<long> order(positions_.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<long>(i);
    order = diskOrder(std::move(order));
    parallel<bool>(static_cast<long>(order.size()), [&](long i, char* scratch) -> std::optional<bool> {
      const long pos = order[static_cast<std::size_t>(i)];
      look(pos, scratch);
      finished(pos);
      return std::nullopt;
    });
  }

 private:
  // The files of one length whose first look matched: the first of them, and its running hash
  // until a second one asks for it to read on.
  struct HeadMatch {
    long first = -1;
    std::optional<platform::Hash128> rest;
  };
  // One set as it grows: its first file, every member, and what sharing each later one did.
  struct Growing {
    long keeper = -1;
    std::vector<long> members;
    std::vector<Road::Outcome> copies;
  };
  struct Length {
    long pending = 0;         // files still to read
    std::vector<Key> sets;    // the digests of its sets, in the order they began
  };

  Key lengthKey(long pos) const {
    const Sized& item = positions_[static_cast<std::size_t>(pos)];
    return {file(item.idx).dev, item.len, {}};
  }

  void look(long pos, char* scratch) {
    if (platform::ChildGroups::ending()) {
      stopped_ = true;
      return;
    }
    const Sized& item = positions_[static_cast<std::size_t>(pos)];
    platform::Hash128 hasher;
    const ByteCount looked = firstLook(item.len, kSharingWholeBytes);
    if (!feed(item, 0, looked, hasher, scratch)) return;
    if (item.len == looked) return arrive(pos, hasher.finish());
    Key head = lengthKey(pos);
    head.digest = hasher.finish();
    long first = -1;
    std::optional<platform::Hash128> firstRest;
    {
      std::lock_guard<std::mutex> guard(lock_);
      HeadMatch& match = heads_[head];
      if (match.first < 0) {
        match.first = pos;
        match.rest = std::move(hasher);
        return;
      }
      if (match.rest) {
        first = match.first;
        firstRest = std::move(match.rest);
        match.rest.reset();
      }
    }
    readOn(pos, hasher, scratch);
    if (first >= 0) readOn(first, *firstRest, scratch);
  }

  void readOn(long pos, platform::Hash128& hasher, char* scratch) {
    const Sized& item = positions_[static_cast<std::size_t>(pos)];
    if (feed(item, firstLook(item.len, kSharingWholeBytes), item.len, hasher, scratch)) arrive(pos, hasher.finish());
  }

  // A file whose whole digest is known: the first of its set, or shared with that first at once.
  void arrive(long pos, const Digest& digest) {
    Key key = lengthKey(pos);
    key.digest = digest;
    long keeper = -1;
    Growing* set = nullptr;
    {
      std::lock_guard<std::mutex> guard(lock_);
      auto [it, fresh] = sets_.try_emplace(key);
      set = &it->second;
      set->members.push_back(pos);
      if (fresh) {
        set->keeper = pos;
        lengths_[lengthOf_[static_cast<std::size_t>(pos)]].sets.push_back(key);
        return;
      }
      keeper = set->keeper;
    }
    const platform::ListedPath copy = listed(pos);
    // Worded as share() words a copy it didn't get to.
    Road::Outcome outcome = platform::ChildGroups::ending()
                          ? Road::Outcome::leftBehind(Road::Outcome::Why::toolFailed, platform::lastComponent(copy.path) + ": " + kStopped)
                          : share(listed(keeper), {copy});
    std::lock_guard<std::mutex> guard(lock_);
    set->copies.push_back(std::move(outcome));
  }

  // One file of a length is done with; the last one hands on the length's sets.
  void finished(long pos) {
    std::vector<Growing> sets;
    {
      std::lock_guard<std::mutex> guard(lock_);
      Length& length = lengths_[lengthOf_[static_cast<std::size_t>(pos)]];
      if (--length.pending > 0) return;
      for (const Key& key : length.sets) {
        auto found = sets_.find(key);
        sets.push_back(std::move(found->second));
        sets_.erase(found);
      }
    }
    for (const Growing& set : sets) handOn(set);
  }

  void handOn(const Growing& grown) {
    const Sized& kept = positions_[static_cast<std::size_t>(grown.keeper)];
    if (grown.members.size() < 2) {
      // Read in full without a twin: let go from the cache, as a read without caching would have.
      if (kept.len > kHeadBytes)
        if (auto handle = platform::openForReading(path(kept.idx))) platform::dropCachedPages(handle.get());
      return;
    }
    DupSet set = makeSet(grown.members);
    Road::Outcome outcome = combined(grown.copies);
    // Members not read before the signal came were never shared with the rest.
    if (stopped_ && outcome.state == Road::Outcome::State::whole)
      outcome = Road::Outcome::leftBehind(Road::Outcome::Why::toolFailed, kStopped, outcome.bytes > 0, outcome.bytes);
    shared_(set, std::move(outcome));
  }

  static constexpr const char* kStopped = "Orvane was stopped before it finished";

  const SharedSet& shared_;
  std::mutex lock_;
  std::vector<std::size_t> lengthOf_;  // per position, its index in lengths_
  std::vector<Length> lengths_;
  std::unordered_map<Key, HeadMatch, KeyHash> heads_;
  std::unordered_map<Key, Growing, KeyHash> sets_;
  std::atomic<bool> stopped_ = false;
};

}  // namespace

void scanSharing(const std::vector<std::string>& roots, const SharedSet& shared) {
  SharingScan(walk(roots), shared).run();
}

void sortBySaving(std::vector<DupSet>& sets) {
  auto saving = [](const DupSet& set) { return static_cast<ByteCount>(set.paths.size() - 1) * set.alloc; };
  std::stable_sort(sets.begin(), sets.end(), [&](const DupSet& a, const DupSet& b) { return saving(a) > saving(b); });
}

std::vector<DupSet> scan(const std::vector<std::string>& roots) { return Scan(walk(roots)).run(); }

char* scratch() {
  thread_local const auto buffer = std::make_unique_for_overwrite<char[]>(kScratchBytes);
  return buffer.get();
}

int ioWidth() { return std::max(2 * activeProcessors(), 4); }

}  // namespace orvane::Dedupe
