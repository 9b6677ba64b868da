// The parallel size-tree scanner: one DiskScanner instance per scan.

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <unordered_map>
#include <unordered_set>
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
  };

  std::set<std::string> skip;

  std::mutex cond;  // guards everything down to `tallies`
  std::condition_variable wake;
  std::vector<Job> stack;
  bool finished = false;
  long items = 0;
  ByteCount bytes = 0;
  std::string current;
  std::unordered_map<const FSNode*, Tally> tallies;

  std::mutex linkLock;  // guards `seenLinks` alone; never held together with `cond`
  // A hard-linked file is known by device and inode: inode numbers repeat across file systems.
  std::set<std::pair<std::uint64_t, std::uint64_t>> seenLinks;

  std::atomic<bool> cancelled{false};

  static void* run(void* self) {
    static_cast<State*>(self)->work();
    return nullptr;
  }
  struct Sums {
    ByteCount allocated = 0;
    ByteCount privateBytes = 0;
  };

  void work();
  std::vector<Entry> listing(const std::string& path) const;
  void addFile(const NodePtr& folder, Entry& entry, Sums& sums);
  void addFolder(const NodePtr& folder, const std::string& path, Entry& entry, std::vector<Job>& subfolders);
  void process(NodePtr node, const std::string& path);
  bool firstLink(const Entry& entry);
  long rollUp(FSNode& folder);
  NodePtr markComplete(const NodePtr& folder, long folderItems);
  void complete(NodePtr folder);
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

bool DiskScanner::State::firstLink(const Entry& entry) {
  std::lock_guard guard(linkLock);
  return seenLinks.insert({entry.device, entry.fileID}).second;
}

std::vector<Entry> DiskScanner::State::listing(const std::string& path) const {
  if (cancelled.load(std::memory_order_relaxed)) return {};  // drains the stack without disk work
  auto listed = DiskScanner::list(path);
  return listed ? std::move(*listed) : std::vector<Entry>{};
}

void DiskScanner::State::addFile(const NodePtr& folder, Entry& entry, Sums& sums) {
  if (entry.links >= 2 && !firstLink(entry)) {
    ++folder->smallCount;  // a further link of a file already counted: no bytes
    return;
  }
  sums.allocated += entry.size;
  sums.privateBytes += entry.privateSize;
  if (entry.size < mebibyte) {
    ++folder->smallCount;
    folder->smallBytes += entry.size;
    return;
  }
  auto file = std::make_shared<FSNode>(std::move(entry.name), false, entry.size, entry.privateSize);
  file->itemCount = 1;
  file->parent = folder;
  folder->children.push_back(std::move(file));
}

void DiskScanner::State::addFolder(const NodePtr& folder, const std::string& path, Entry& entry,
                                   std::vector<Job>& subfolders) {
  std::string inside = childPath(path, entry.name);
  if (!skip.empty() && skip.count(inside)) return;  // one of the listed entries, never entered
  auto child = std::make_shared<FSNode>(std::move(entry.name), true, 0, 0);
  child->parent = folder;
  folder->children.push_back(child);
  subfolders.push_back({std::move(child), std::move(inside)});
}

void DiskScanner::State::process(NodePtr node, const std::string& path) {
  std::vector<Entry> entries = listing(path);
  Sums sums;
  std::vector<Job> subfolders;
  for (auto& entry : entries) {
    if (entry.isDir) addFolder(node, path, entry, subfolders);
    else addFile(node, entry, sums);
  }
  node->size = sums.allocated;
  node->freeable = sums.privateBytes;

  const bool leaf = subfolders.empty();
  {
    std::lock_guard guard(cond);
    items += static_cast<long>(entries.size());
    bytes += sums.allocated;
    if (!leaf) current = path;
    // The pending count exists before any subfolder is queued, so none can complete without it.
    tallies[node.get()] = {static_cast<long>(subfolders.size()), static_cast<long>(entries.size())};
    for (auto& job : subfolders) stack.push_back(std::move(job));
    if (subfolders.size() >= 2) wake.notify_all();
    else if (!leaf) wake.notify_one();
  }
  if (leaf) complete(std::move(node));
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

// Records the folder as complete; returns its parent when this was the parent's last pending
// subfolder, so the same thread completes the parent too.
NodePtr DiskScanner::State::markComplete(const NodePtr& folder, long folderItems) {
  NodePtr parent = folder->parent.lock();
  std::lock_guard guard(cond);
  auto own = tallies.find(folder.get());
  folder->itemCount = (own == tallies.end() ? 0 : own->second.ownCount) + folderItems;
  if (own != tallies.end()) tallies.erase(own);
  if (!parent) {
    finished = true;
    wake.notify_all();
    return nullptr;
  }
  auto up = tallies.find(parent.get());
  if (up == tallies.end() || --up->second.pending > 0) return nullptr;
  return parent;
}

void DiskScanner::State::complete(NodePtr folder) {
  while (folder) {
    long folderItems = rollUp(*folder);
    folder = markComplete(folder, folderItems);
  }
}

DiskScanner::DiskScanner(std::set<std::string> skip) : state_(std::make_unique<State>()) {
  state_->skip = std::move(skip);
}

DiskScanner::~DiskScanner() = default;

NodePtr DiskScanner::scan(const std::string& path) {
  auto root = std::make_shared<FSNode>(path, true, 0, 0);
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
