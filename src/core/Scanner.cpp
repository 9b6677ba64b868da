// The parallel size-tree scanner: one DiskScanner instance per scan.
//
// Each worker walks depth-first through its own stack of folders to list. A folder is listed with
// getdents64 and one statx per name relative to its descriptor, and each subfolder is opened there
// and then, while the name just asked about is still warm; it is rolled up into its parent by
// whichever worker completes its last subfolder. Nothing is shared per folder (see WorkStacks), so
// the walk costs little more than the listing itself.

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/DiskScanner.h"
#include "core/Parallel.h"
#include "core/WorkStacks.h"
#include "platform/FolderNames.h"

namespace orvane {

namespace {

constexpr ByteCount mebibyte = 1'048'576;
// Workers are plain listing loops with a shallow call depth; a small stack keeps many of them cheap.
constexpr std::size_t workerStackBytes = 1'048'576;
constexpr int childFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
constexpr std::size_t listingBytes = 65536;
constexpr int statFlags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | AT_STATX_DONT_SYNC;
constexpr unsigned statMask = STATX_TYPE | STATX_INO | STATX_NLINK | STATX_BLOCKS;

// A job's descriptor: open, still to be opened (relative to its parent's descriptor or by path),
// or known to be unreadable, which lists as empty.
constexpr int openLater = -1;
constexpr int unreadable = -2;

std::uint64_t deviceOf(const struct statx& info) { return makedev(info.stx_dev_major, info.stx_dev_minor); }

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
  // A listed folder whose subfolders are not all complete. When some subfolders could not be
  // opened during its listing (past the limit of open folders), its descriptor stays open until the
  // last of them has been opened relative to it; the worker that completes the last subfolder
  // completes the folder and frees this.
  struct Open {
    NodePtr node;
    std::string path;
    Open* parent = nullptr;
    int fd = -1;        // -1 once closed, or when none is kept
    long ownCount = 0;  // entries of its own listing
    std::atomic<long> unopened{0};
    std::atomic<long> pending{0};  // subfolders not yet complete
    std::mutex lock;               // guards `links`
    // Hard-linked files of its own listing and those its complete subfolders left open.
    std::vector<LinkTally> links;
  };
  // The volume a folder lies on and whether it shares blocks between files; a subfolder on the same
  // device takes its parent's answer, so the question is asked once per volume met.
  struct Volume {
    std::uint64_t device = 0;
    bool sharesBlocks = false;
    bool decided = false;  // asked of the folder's own descriptor once it is open
  };
  struct Job {
    Open* parent = nullptr;  // null for the scanned folder, opened by its path
    NodePtr node;            // its name is what is opened relative to the parent
    int fd = openLater;
    Volume volume;
  };
  // What one folder's listing gathers.
  struct Listing {
    Volume volume;
    ByteCount allocated = 0;
    ByteCount privateBytes = 0;
    LinkTally links;
    long count = 0;
    long deferred = 0;  // subfolders left to open relative to this folder
  };
  enum class Meeting { first, again, untracked };

  std::set<std::string> skip;
  ScanLimits limits;

  WorkStacks<Job> stacks;

  // What every worker writes gets a cache line of its own, so that one written often doesn't pull
  // the others away from the workers that read them.
  alignas(64) std::atomic<long> items{0};
  std::atomic<ByteCount> bytes{0};
  alignas(64) std::mutex currentLock;
  std::string current;
  // Folder descriptors kept open beyond their own listing: subfolders opened ahead and parents kept
  // for subfolders left to open.
  alignas(64) std::atomic<long> heldFolders{0};

  // Hard-linked files met so far with the number of their links still to be met; a file leaves
  // once all are met, so the table holds only files whose other links lie ahead or outside. It is
  // split by inode so that workers meeting links at once rarely wait for each other.
  struct LinkShard {
    std::mutex lock;
    std::unordered_map<LinkTally::Key, std::uint32_t, LinkTally::KeyHash> remaining;
  };
  static constexpr std::size_t linkShards = 64;
  std::array<LinkShard, linkShards> seenLinks;
  alignas(64) std::atomic<std::size_t> trackedLinks{0};

  std::atomic<bool> cancelled{false};
  DiskScanner::Seams seams;

  static void* run(void* self) {
    static_cast<State*>(self)->work();
    return nullptr;
  }

  void work() {
    std::unique_ptr<char[]> buffer(new char[listingBytes]);  // new aligns to 16, enough for dirent64
    stacks.run([&](Job job, std::vector<Job>& mine) { process(std::move(job), mine, buffer.get()); });
  }
  bool hold(long limit);
  void letGo() { heldFolders.fetch_sub(1, std::memory_order_relaxed); }
  int openFolder(Job& job, const std::string& path);
  void release(Open* parent);
  void process(Job job, std::vector<Job>& mine, char* buffer);
  void list(int fd, const NodePtr& folder, const std::string& path, Listing& listing, std::vector<Job>& mine,
            char* buffer);
  ByteCount privateSize(int folder, const char* name, const struct statx& info, const Volume& volume) const;
  Meeting meetLink(const LinkTally::Key& key, std::uint32_t links);
  void addFile(const NodePtr& folder, const char* name, const struct statx& info, ByteCount freeable,
               Listing& listing);
  void addFolder(const NodePtr& folder, const std::string& path, int fd, const char* name, const struct statx& info,
                 Listing& listing, std::vector<Job>& mine);
  Open* keepOpen(Job& job, std::string path, int fd, Listing& listing);
  long rollUp(FSNode& folder);
  LinkTally settle(FSNode& folder, std::vector<LinkTally> links);
  void complete(NodePtr folder, std::vector<LinkTally> links, long ownCount, Open* parent);
};

// Takes one of the scan's open folders while fewer than `limit` are held.
bool DiskScanner::State::hold(long limit) {
  if (heldFolders.fetch_add(1, std::memory_order_relaxed) < limit) return true;
  letGo();
  return false;
}

// A subfolder not opened during its parent's listing is opened relative to the parent's kept
// descriptor, or by its path when none was kept.
// Once stopped, folders still to list count as empty, which drains every stack without disk work.
int DiskScanner::State::openFolder(Job& job, const std::string& path) {
  const bool stopped = cancelled.load(std::memory_order_relaxed);
  if (job.fd >= 0) {
    letGo();  // opened ahead: held no longer once its listing starts
    if (!stopped) return job.fd;
    ::close(job.fd);
    return -1;
  }
  if (job.fd == unreadable) return -1;
  int fd = -1;
  if (!stopped) {
    fd = job.parent->fd >= 0 ? ::openat(job.parent->fd, job.node->name.c_str(), childFolderFlags)
                             : ::open(path.c_str(), childFolderFlags);
  }
  release(job.parent);
  return fd;
}

void DiskScanner::State::release(Open* parent) {
  if (!parent || parent->unopened.fetch_sub(1, std::memory_order_acq_rel) != 1 || parent->fd < 0) return;
  ::close(parent->fd);
  parent->fd = -1;
  letGo();
}

// Past the limit a new hard-linked file is not followed: it counts at every link met, as if each
// were a file of its own, and frees nothing.
DiskScanner::State::Meeting DiskScanner::State::meetLink(const LinkTally::Key& key, std::uint32_t links) {
  auto& shard = seenLinks[LinkTally::KeyHash()(key) % linkShards];
  std::lock_guard guard(shard.lock);
  auto [found, added] = shard.remaining.try_emplace(key, links - 1);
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

// The bytes of a regular file that no clone shares, where its volume can share blocks at all. A
// file on another volume than its folder (a file mounted over a name) gets its volume asked.
ByteCount DiskScanner::State::privateSize(int folder, const char* name, const struct statx& info,
                                          const Volume& volume) const {
  const auto size = static_cast<ByteCount>(info.stx_blocks) * 512;
  const bool sameVolume = deviceOf(info) == volume.device;
  if (!S_ISREG(info.stx_mode) || size == 0 || (sameVolume && !volume.sharesBlocks)) return size;
  int fd = platform::openForExtents(folder, name);
  if (fd < 0) return size;
  ByteCount result = sameVolume || platform::volumeSharesBlocks(fd) ? platform::privateBytes(fd, size) : size;
  ::close(fd);
  return result;
}

// A folder's size is what its tree takes, as `du` of that folder alone counts it: a hard-linked
// file counts once in every folder that holds one of its links (a further link in the same listing
// adds nothing, and links in two subfolders count once where they meet, in `settle`). What it
// frees is decided where the last of its links is met, since one link alone frees nothing.
void DiskScanner::State::addFile(const NodePtr& folder, const char* name, const struct statx& info,
                                 ByteCount freeable, Listing& listing) {
  const auto size = static_cast<ByteCount>(info.stx_blocks) * 512;
  if (info.stx_nlink >= 2) {
    Entry link{.size = size, .fileID = info.stx_ino, .device = deviceOf(info), .links = info.stx_nlink,
               .privateSize = freeable};
    if (meetLink({link.device, link.fileID}, link.links) != Meeting::untracked) {
      const LinkTally::Change change = listing.links.meet(link);
      listing.privateBytes += change.completed;
      if (change.repeated > 0) {
        ++folder->smallCount;  // a further link of a file this folder counts already: no bytes
        return;
      }
    }
    freeable = 0;
  }
  listing.allocated += size;
  listing.privateBytes += freeable;
  if (size < mebibyte) {
    ++folder->smallCount;
    folder->smallBytes += size;
    return;
  }
  auto file = std::make_shared<FSNode>(name, false, size, freeable);
  file->itemCount = 1;
  file->parent = folder;
  folder->children.push_back(std::move(file));
}

// A subfolder is opened now, relative to the folder being listed, while fewer than half the limit
// of open folders are held; the other half is left for folders kept open for subfolders that
// could not be.
void DiskScanner::State::addFolder(const NodePtr& folder, const std::string& path, int fd, const char* name,
                                   const struct statx& info, Listing& listing, std::vector<Job>& mine) {
  if (!skip.empty() && skip.count(childPath(path, name))) return;  // listed, never entered
  // The folder's own blocks are its first bytes; what lies in it is added when it is listed.
  const auto size = static_cast<ByteCount>(info.stx_blocks) * 512;
  auto child = std::make_shared<FSNode>(name, true, size, size);
  child->parent = folder;
  folder->children.push_back(child);
  Job job{nullptr, std::move(child), openLater, listing.volume};
  if (hold(limits.openFolders / 2)) {
    job.fd = ::openat(fd, name, childFolderFlags);
    if (job.fd < 0) {
      letGo();
      job.fd = unreadable;
    }
  } else {
    ++listing.deferred;
  }
  if (deviceOf(info) != listing.volume.device) job.volume = {.device = deviceOf(info)};
  mine.push_back(std::move(job));  // its parent is known once the listing is done
}

// Reads the folder's names and asks each one once.
void DiskScanner::State::list(int fd, const NodePtr& folder, const std::string& path, Listing& listing,
                              std::vector<Job>& mine, char* buffer) {
  platform::forEachName(fd, buffer, listingBytes, [&](const char* name) {
    struct statx info;
    if (::statx(fd, name, statFlags, statMask, &info) != 0) return;  // gone or unreadable
    ++listing.count;
    if (S_ISDIR(info.stx_mode)) addFolder(folder, path, fd, name, info, listing, mine);
    else addFile(folder, name, info, privateSize(fd, name, info, listing.volume), listing);
  });
}

void DiskScanner::State::process(Job job, std::vector<Job>& mine, char* buffer) {
  std::string path = job.parent ? childPath(job.parent->path, job.node->name) : job.node->name;
  if (seams.beforeListing) seams.beforeListing(path);
  int fd = openFolder(job, path);
  if (fd >= 0 && !job.volume.decided) job.volume = {job.volume.device, platform::volumeSharesBlocks(fd), true};
  const std::size_t before = mine.size();
  Listing listing{.volume = job.volume};
  if (fd >= 0) list(fd, job.node, path, listing, mine, buffer);
  job.node->size += listing.allocated;
  job.node->freeable += listing.privateBytes;
  items.fetch_add(listing.count, std::memory_order_relaxed);
  bytes.fetch_add(job.node->size, std::memory_order_relaxed);
  std::vector<LinkTally> links;
  if (!listing.links.empty()) links.push_back(std::move(listing.links));

  if (mine.size() == before) {
    if (fd >= 0) ::close(fd);
    complete(std::move(job.node), std::move(links), listing.count, job.parent);
    return;
  }
  Open* open = keepOpen(job, std::move(path), fd, listing);
  open->links = std::move(links);
  open->unopened.store(listing.deferred, std::memory_order_relaxed);
  open->pending.store(static_cast<long>(mine.size() - before), std::memory_order_relaxed);
  for (auto at = mine.begin() + static_cast<long>(before); at != mine.end(); ++at) at->parent = open;
}

// The folder's descriptor is kept for the subfolders left to open while the scan holds fewer than
// the limit; past it they are opened by path.
DiskScanner::State::Open* DiskScanner::State::keepOpen(Job& job, std::string path, int fd, Listing& listing) {
  // The folder shown in the progress is any one being listed: a worker finding the lock taken
  // leaves it to the one holding it rather than wait.
  if (std::unique_lock guard(currentLock, std::try_to_lock); guard) current = path;
  auto* open = new Open;
  open->node = std::move(job.node);
  open->path = std::move(path);
  open->parent = job.parent;
  open->ownCount = listing.count;
  if (fd >= 0 && listing.deferred > 0 && hold(limits.openFolders)) open->fd = fd;
  else if (fd >= 0) ::close(fd);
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

// Brings together the hard-linked files met below a complete folder. A file met in two of its
// parts (its own listing, a subfolder) was counted in each: this folder counts it once. A file
// whose links have now all been met lies wholly inside this folder, and this is the lowest folder
// that holds them all: here it becomes freeable, and in every folder above. The rest is handed up
// still open.
LinkTally DiskScanner::State::settle(FSNode& folder, std::vector<LinkTally> links) {
  LinkTally open;
  for (auto& part : links) {
    const LinkTally::Change change = open.merge(std::move(part));
    folder.freeable += change.completed;
    folder.size -= change.repeated;
  }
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
  // The scanned path itself is followed when it is a link, as listing it always did; below it no
  // link is followed.
  State::Job first{nullptr, root, ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  struct statx info;
  if (first.fd < 0) first.fd = unreadable;
  else if (::statx(first.fd, "", AT_EMPTY_PATH, statMask, &info) == 0) first.volume.device = deviceOf(info);
  if (first.fd >= 0) state_->heldFolders.fetch_add(1, std::memory_order_relaxed);  // given back when listed
  state_->stacks.offer(std::move(first));

  // Dedicated threads rather than a shared pool: a scan keeps every worker busy for its whole run.
  // Half again as many workers as processors: on a cold disk more requests in flight pay, while on
  // cached folders workers beyond the processors only contend in the kernel.
  const int count = state_->limits.workers > 0 ? state_->limits.workers : std::max(activeProcessors() * 3 / 2, 4);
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

void DiskScanner::setSeams(Seams seams) { state_->seams = std::move(seams); }

const std::set<std::string>& DiskScanner::rootSkips() {
  // Pseudo file systems and other volumes: their sizes are not the start-up disk's.
  static const std::set<std::string> skips{"/proc", "/sys", "/dev", "/run", "/mnt", "/media", "/net"};
  return skips;
}

}  // namespace orvane
