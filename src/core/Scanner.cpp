// The parallel size-tree scanner: one DiskScanner instance per scan.
//
// Each worker walks depth-first through its own stack of folders to list. A folder is opened
// relative to its parent's descriptor and listed with one statx per name relative to its own; it is
// rolled up into its parent by whichever worker completes its last subfolder. Nothing is shared per
// folder (see WorkStacks), so the walk costs little more than the listing itself.

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/DiskScanner.h"
#include "core/Parallel.h"
#include "core/WorkStacks.h"

namespace orvane {

namespace {

constexpr ByteCount mebibyte = 1'048'576;
// Workers are plain listing loops with a shallow call depth; a small stack keeps many of them cheap.
constexpr std::size_t workerStackBytes = 1'048'576;
constexpr int childFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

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
  // A listed folder whose subfolders are not all complete. Its descriptor stays open until the last
  // subfolder has been opened relative to it; the worker that completes the last subfolder
  // completes the folder and frees this.
  struct Open {
    NodePtr node;
    std::string path;
    Open* parent = nullptr;
    int fd = -1;        // -1 once closed, or when past the limit of open folders
    long ownCount = 0;  // entries of its own listing
    std::atomic<long> unopened{0};
    std::atomic<long> pending{0};  // subfolders not yet complete
    std::mutex lock;               // guards `links`
    // Hard-linked files of its own listing and those its complete subfolders left open.
    std::vector<LinkTally> links;
  };
  struct Job {
    Open* parent = nullptr;  // null for the scanned folder, opened by its path
    NodePtr node;            // its name is what is opened relative to the parent
  };
  enum class Meeting { first, again, untracked };

  std::set<std::string> skip;
  ScanLimits limits;

  WorkStacks<Job> stacks;

  alignas(64) std::atomic<long> items{0};
  std::atomic<ByteCount> bytes{0};
  std::mutex currentLock;
  std::string current;
  std::atomic<long> heldFolders{0};

  // Hard-linked files met so far with the number of their links still to be met; a file leaves
  // once all are met, so the table holds only files whose other links lie ahead or outside. It is
  // split by inode so that workers meeting links at once rarely wait for each other.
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

  void work() { stacks.run([this](Job job, std::vector<Job>& mine) { process(std::move(job), mine); }); }
  int openFolder(const Job& job, const std::string& path) const;
  void release(Open* parent);
  void process(Job job, std::vector<Job>& mine);
  Meeting meetLink(const Entry& entry);
  void addFile(const NodePtr& folder, Entry& entry, Sums& sums, LinkTally& own);
  void addFolder(const NodePtr& folder, const std::string& path, Entry& entry, std::vector<Job>& mine);
  Open* keepOpen(Job& job, std::string path, int fd, long count, std::vector<LinkTally> links);
  long rollUp(FSNode& folder);
  LinkTally settle(FSNode& folder, std::vector<LinkTally> links);
  void complete(NodePtr folder, std::vector<LinkTally> links, long ownCount, Open* parent);
};

// The scanned path itself is followed when it is a link, as listing it always did; below it no link
// is followed. A folder whose parent is past the limit of open folders is opened by its path.
int DiskScanner::State::openFolder(const Job& job, const std::string& path) const {
  if (!job.parent) return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (job.parent->fd >= 0) return ::openat(job.parent->fd, job.node->name.c_str(), childFolderFlags);
  return ::open(path.c_str(), childFolderFlags);
}

void DiskScanner::State::release(Open* parent) {
  if (!parent || parent->unopened.fetch_sub(1, std::memory_order_acq_rel) != 1 || parent->fd < 0) return;
  ::close(parent->fd);
  parent->fd = -1;
  heldFolders.fetch_sub(1, std::memory_order_relaxed);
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
                                   std::vector<Job>& mine) {
  if (!skip.empty() && skip.count(childPath(path, entry.name))) return;  // listed, never entered
  // The folder's own blocks are its first bytes; what lies in it is added when it is listed.
  auto child = std::make_shared<FSNode>(std::move(entry.name), true, entry.size, entry.privateSize);
  child->parent = folder;
  folder->children.push_back(child);
  mine.push_back({nullptr, std::move(child)});  // its parent is known once the listing is done
}

void DiskScanner::State::process(Job job, std::vector<Job>& mine) {
  std::string path = job.parent ? childPath(job.parent->path, job.node->name) : job.node->name;
  // Once stopped, folders still to list count as empty, which drains every stack without disk work.
  int fd = cancelled.load(std::memory_order_relaxed) ? -1 : openFolder(job, path);
  release(job.parent);
  const std::size_t before = mine.size();
  Sums sums;
  LinkTally own;
  long count = 0;
  if (fd >= 0) {
    platform::forEachEntry(fd, [&](Entry& entry) {
      ++count;
      if (entry.isDir) addFolder(job.node, path, entry, mine);
      else addFile(job.node, entry, sums, own);
    });
  }
  job.node->size += sums.allocated;
  job.node->freeable += sums.privateBytes;
  items.fetch_add(count, std::memory_order_relaxed);
  bytes.fetch_add(job.node->size, std::memory_order_relaxed);
  std::vector<LinkTally> links;
  if (!own.empty()) links.push_back(std::move(own));

  if (mine.size() == before) {
    if (fd >= 0) ::close(fd);
    complete(std::move(job.node), std::move(links), count, job.parent);
    return;
  }
  Open* open = keepOpen(job, std::move(path), fd, count, std::move(links));
  open->unopened.store(static_cast<long>(mine.size() - before), std::memory_order_relaxed);
  open->pending.store(static_cast<long>(mine.size() - before), std::memory_order_relaxed);
  for (auto at = mine.begin() + static_cast<long>(before); at != mine.end(); ++at) at->parent = open;
}

// The folder's descriptor is kept for its subfolders while the scan holds fewer than the limit.
DiskScanner::State::Open* DiskScanner::State::keepOpen(Job& job, std::string path, int fd, long count,
                                                       std::vector<LinkTally> links) {
  {
    std::lock_guard guard(currentLock);
    current = path;
  }
  auto* open = new Open;
  open->node = std::move(job.node);
  open->path = std::move(path);
  open->parent = job.parent;
  open->ownCount = count;
  open->links = std::move(links);
  if (heldFolders.fetch_add(1, std::memory_order_relaxed) < limits.openFolders) {
    open->fd = fd;
  } else {
    heldFolders.fetch_sub(1, std::memory_order_relaxed);
    ::close(fd);
  }
  return open;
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
  if (kept.size() > 1) std::stable_sort(kept.begin(), kept.end(), bySizeDescending);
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

// Completes the folder, hands its open hard links to its parent, and when this was the parent's
// last pending subfolder completes the parent too, and so on upwards.
void DiskScanner::State::complete(NodePtr folder, std::vector<LinkTally> links, long ownCount, Open* parent) {
  for (;;) {
    folder->itemCount = ownCount + rollUp(*folder);
    LinkTally open = settle(*folder, std::move(links));
    if (!parent) return;  // the scanned folder itself
    if (!open.empty()) {
      std::lock_guard guard(parent->lock);
      parent->links.push_back(std::move(open));
    }
    // The last subfolder's worker sees what every other one left in the parent.
    if (parent->pending.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    folder = std::move(parent->node);
    links = std::move(parent->links);
    ownCount = parent->ownCount;
    Open* done = std::exchange(parent, parent->parent);
    delete done;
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
  state_->stacks.offer({nullptr, root});

  // Dedicated threads rather than a shared pool: a scan keeps every worker busy for its whole run.
  const int count = std::max(2 * activeProcessors(), 4);
  state_->stacks.setWorkers(count);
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
  // Without a single worker the scan would never end; the walk runs on the calling thread instead.
  if (threads.size() < static_cast<std::size_t>(count)) state_->stacks.setWorkers(static_cast<int>(threads.size()));
  if (threads.empty()) state_->work();
  for (auto thread : threads) pthread_join(thread, nullptr);
  return root;
}

DiskScanner::Progress DiskScanner::progress() const {
  std::lock_guard guard(state_->currentLock);
  return {state_->items.load(std::memory_order_relaxed), state_->bytes.load(std::memory_order_relaxed),
          state_->current};
}

void DiskScanner::cancel() { state_->cancelled.store(true); }

bool DiskScanner::cancelled() const { return state_->cancelled.load(); }

const std::set<std::string>& DiskScanner::rootSkips() {
  // Pseudo file systems and other volumes: their sizes are not the start-up disk's.
  static const std::set<std::string> skips{"/proc", "/sys", "/dev", "/run", "/mnt", "/media", "/net"};
  return skips;
}

}  // namespace orvane
