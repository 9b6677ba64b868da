// The parallel size-tree scanner: one DiskScanner instance per scan.

#include <pthread.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/DiskScanner.h"
#include "core/Parallel.h"

namespace orvane {

namespace {

constexpr ByteCount mebibyte = 1'048'576;
// Workers are plain listing loops with a shallow call depth; a small stack keeps many of them cheap.
constexpr std::size_t workerStackBytes = 1'048'576;

std::string childPath(const std::string& folder, const std::string& name) {
  if (folder == "/") return "/" + name;
  std::string path;
  path.reserve(folder.size() + 1 + name.size());
  path.append(folder).append(1, '/').append(name);
  return path;
}

bool bySizeDescending(const NodePtr& a, const NodePtr& b) { return a->size > b->size; }

}  // namespace

struct DiskScanner::State {
  struct Job {
    NodePtr node;
    std::string path;
  };
  // What the roll-up needs of a listed folder, kept until the folder completes.
  struct Tally {
    long pending = 0;   // subfolders not yet complete
    long ownCount = 0;  // entries of its own listing
    // Hard-linked files of its own listing and those its complete subfolders left open.
    std::vector<LinkTally> links;
  };
  enum class Meeting { first, again, untracked };

  std::set<std::string> skip;
  ScanLimits limits;

  std::mutex cond;  // guards everything down to `tallies`
  std::condition_variable wake;
  std::vector<Job> stack;
  bool finished = false;
  long items = 0;
  ByteCount bytes = 0;
  std::string current;
  std::unordered_map<const FSNode*, Tally> tallies;

  // Hard-linked files met so far with the number of their links still to be met; a file leaves
  // once all are met, so the table holds only files whose other links lie ahead or outside. It is
  // split by inode so that workers meeting links at once rarely wait for each other; a shard's lock
  // is never held together with `cond`.
  struct LinkShard {
    std::mutex lock;
    std::unordered_map<LinkTally::Key, std::uint32_t, LinkTally::KeyHash> remaining;
  };
  static constexpr std::size_t linkShards = 64;
  std::array<LinkShard, linkShards> seenLinks;
  std::atomic<std::size_t> trackedLinks{0};

  std::atomic<bool> cancelled{false};

  static void* run(void* self) {
    static_cast<State*>(self)->work();
    return nullptr;
  }
  struct Sums {
    ByteCount allocated = 0;
    ByteCount privateBytes = 0;
  };

  struct Ready {
    NodePtr folder;
    std::vector<LinkTally> links;
  };

  void work();
  std::vector<Entry> listing(const std::string& path) const;
  void addFile(const NodePtr& folder, Entry& entry, Sums& sums, LinkTally& own);
  void addFolder(const NodePtr& folder, const std::string& path, Entry& entry, std::vector<Job>& subfolders);
  void process(NodePtr node, const std::string& path);
  Meeting meetLink(const Entry& entry);
  long rollUp(FSNode& folder);
  LinkTally settle(FSNode& folder, std::vector<LinkTally> links);
  Ready markComplete(const NodePtr& folder, long folderItems, LinkTally open);
  void complete(NodePtr folder, std::vector<LinkTally> links);
};

void DiskScanner::State::work() {
  for (;;) {
    Job job;
    {
      std::unique_lock guard(cond);
      wake.wait(guard, [&] { return !stack.empty() || finished; });
      if (finished) return;
      job = std::move(stack.back());
      stack.pop_back();
    }
    process(std::move(job.node), job.path);
  }
}

// Past the limit a new hard-linked file is not followed: it counts at every link met, as if each
// were a file of its own, and frees nothing.
DiskScanner::State::Meeting DiskScanner::State::meetLink(const Entry& entry) {
  LinkTally::Key key{entry.device, entry.fileID};
  auto& shard = seenLinks[LinkTally::KeyHash()(key) % linkShards];
  std::lock_guard guard(shard.lock);
  auto [found, added] = shard.remaining.try_emplace(key, entry.links - 1);
  if (added) {
    if (trackedLinks.fetch_add(1, std::memory_order_relaxed) < limits.trackedLinks) return Meeting::first;
    trackedLinks.fetch_sub(1, std::memory_order_relaxed);
    shard.remaining.erase(found);
    return Meeting::untracked;
  }
  if (--found->second == 0) {
    shard.remaining.erase(found);
    trackedLinks.fetch_sub(1, std::memory_order_relaxed);
  }
  return Meeting::again;
}

std::vector<Entry> DiskScanner::State::listing(const std::string& path) const {
  if (cancelled.load(std::memory_order_relaxed)) return {};  // drains the stack without disk work
  auto listed = DiskScanner::list(path);
  return listed ? std::move(*listed) : std::vector<Entry>{};
}

// A hard-linked file's bytes count in the folder where its first link is met; what it frees is
// decided where the last of its links is met, in `settle`, since one link alone frees nothing.
void DiskScanner::State::addFile(const NodePtr& folder, Entry& entry, Sums& sums, LinkTally& own) {
  ByteCount freeable = entry.privateSize;
  if (entry.links >= 2) {
    auto meeting = meetLink(entry);
    if (meeting != Meeting::untracked) sums.privateBytes += own.meet(entry).completed;
    if (meeting == Meeting::again) {
      ++folder->smallCount;  // a further link of a file already counted: no bytes
      return;
    }
    freeable = 0;
  }
  sums.allocated += entry.size;
  sums.privateBytes += freeable;
  if (entry.size < mebibyte) {
    ++folder->smallCount;
    folder->smallBytes += entry.size;
    return;
  }
  auto file = std::make_shared<FSNode>(std::move(entry.name), false, entry.size, freeable);
  file->itemCount = 1;
  file->parent = folder;
  folder->children.push_back(std::move(file));
}

void DiskScanner::State::addFolder(const NodePtr& folder, const std::string& path, Entry& entry,
                                   std::vector<Job>& subfolders) {
  std::string inside = childPath(path, entry.name);
  if (!skip.empty() && skip.count(inside)) return;  // one of the listed entries, never entered
  // The folder's own blocks are its first bytes; what lies in it is added when it is listed.
  auto child = std::make_shared<FSNode>(std::move(entry.name), true, entry.size, entry.privateSize);
  child->parent = folder;
  folder->children.push_back(child);
  subfolders.push_back({std::move(child), std::move(inside)});
}

void DiskScanner::State::process(NodePtr node, const std::string& path) {
  std::vector<Entry> entries = listing(path);
  Sums sums;
  LinkTally own;
  std::vector<Job> subfolders;
  for (auto& entry : entries) {
    if (entry.isDir) addFolder(node, path, entry, subfolders);
    else addFile(node, entry, sums, own);
  }
  node->size += sums.allocated;
  node->freeable += sums.privateBytes;
  std::vector<LinkTally> links;
  if (!own.empty()) links.push_back(std::move(own));

  const bool leaf = subfolders.empty();
  {
    std::lock_guard guard(cond);
    items += static_cast<long>(entries.size());
    bytes += node->size;
    if (!leaf) current = path;
    // The pending count exists before any subfolder is queued, so none can complete without it.
    auto& tally = tallies[node.get()];
    tally = {static_cast<long>(subfolders.size()), static_cast<long>(entries.size()), {}};
    if (!leaf) tally.links = std::move(links);
    for (auto& job : subfolders) stack.push_back(std::move(job));
    if (subfolders.size() >= 2) wake.notify_all();
    else if (!leaf) wake.notify_one();
  }
  if (leaf) complete(std::move(node), std::move(links));
}

// Adds the children's figures to the folder's own, folds the folders under 1 MiB and sorts what
// stays; returns the items below its subfolders.
long DiskScanner::State::rollUp(FSNode& folder) {
  ByteCount size = folder.size, freeable = folder.freeable;
  long folderItems = 0;
  std::vector<NodePtr> kept;
  kept.reserve(folder.children.size());
  for (auto& child : folder.children) {
    if (child->isDir) {
      size += child->size;
      freeable += child->freeable;
      folderItems += child->itemCount;
      if (child->size < mebibyte) {  // folded: its subtree is released here
        ++folder.smallCount;
        folder.smallBytes += child->size;
        continue;
      }
    } else if (child->size < mebibyte) {
      continue;
    }
    kept.push_back(std::move(child));
  }
  std::stable_sort(kept.begin(), kept.end(), bySizeDescending);
  folder.children = std::move(kept);
  folder.size = size;
  folder.freeable = freeable;
  return folderItems;
}

// Brings together the hard-linked files met below a complete folder. A file whose links have now
// all been met lies wholly inside this folder, and this is the lowest folder that holds them all:
// here it becomes freeable, and in every folder above. The rest is handed up still open.
LinkTally DiskScanner::State::settle(FSNode& folder, std::vector<LinkTally> links) {
  LinkTally open;
  for (auto& part : links) folder.freeable += open.merge(std::move(part)).completed;
  return open;
}

// Records the folder as complete and hands its open hard links to its parent; returns the parent,
// with everything its subfolders left open, when this was the parent's last pending subfolder, so
// the same thread completes the parent too.
DiskScanner::State::Ready DiskScanner::State::markComplete(const NodePtr& folder, long folderItems, LinkTally open) {
  NodePtr parent = folder->parent.lock();
  std::lock_guard guard(cond);
  auto own = tallies.find(folder.get());
  folder->itemCount = (own == tallies.end() ? 0 : own->second.ownCount) + folderItems;
  if (own != tallies.end()) tallies.erase(own);
  if (!parent) {
    finished = true;
    wake.notify_all();
    return {};
  }
  auto up = tallies.find(parent.get());
  if (up == tallies.end()) return {};
  if (!open.empty()) up->second.links.push_back(std::move(open));
  if (--up->second.pending > 0) return {};
  return {std::move(parent), std::move(up->second.links)};
}

void DiskScanner::State::complete(NodePtr folder, std::vector<LinkTally> links) {
  while (folder) {
    long folderItems = rollUp(*folder);
    LinkTally open = settle(*folder, std::move(links));
    auto ready = markComplete(folder, folderItems, std::move(open));
    folder = std::move(ready.folder);
    links = std::move(ready.links);
  }
}

DiskScanner::DiskScanner(std::set<std::string> skip, ScanLimits limits) : state_(std::make_unique<State>()) {
  state_->skip = std::move(skip);
  state_->limits = limits;
}

DiskScanner::~DiskScanner() = default;

NodePtr DiskScanner::scan(const std::string& path) {
  auto root = std::make_shared<FSNode>(path, true, 0, 0);
  // The root's own blocks, as for every folder below it; nothing at all once stopped.
  if (auto top = platform::entryAt(path); top && top->isDir && !state_->cancelled.load())
    root->size = root->freeable = top->size;
  state_->stack.push_back({root, path});

  // Dedicated threads rather than a shared pool: a scan keeps every worker busy for its whole run.
  const int count = std::max(2 * activeProcessors(), 4);
  pthread_attr_t attrs;
  pthread_attr_init(&attrs);
  pthread_attr_setstacksize(&attrs, workerStackBytes);
  std::vector<pthread_t> threads;
  threads.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    pthread_t thread;
    if (pthread_create(&thread, &attrs, State::run, state_.get()) == 0) threads.push_back(thread);
  }
  pthread_attr_destroy(&attrs);
  // Without a single worker the scan would never end; do the walk on the calling thread instead.
  if (threads.empty()) state_->work();
  for (auto thread : threads) pthread_join(thread, nullptr);
  return root;
}

DiskScanner::Progress DiskScanner::progress() const {
  std::lock_guard guard(state_->cond);
  return {state_->items, state_->bytes, state_->current};
}

void DiskScanner::cancel() { state_->cancelled.store(true); }

bool DiskScanner::cancelled() const { return state_->cancelled.load(); }

const std::set<std::string>& DiskScanner::rootSkips() {
  // Pseudo file systems and other volumes: their sizes are not the start-up disk's.
  static const std::set<std::string> skips{"/proc", "/sys", "/dev", "/run", "/mnt", "/media", "/net"};
  return skips;
}

}  // namespace orvane
