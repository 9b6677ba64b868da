// The parallel size-tree scanner: one DiskScanner instance per scan.

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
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
  std::unordered_set<std::uint64_t> seenLinks;

  std::atomic<bool> cancelled{false};

  static void* run(void* self) {
    static_cast<State*>(self)->work();
    return nullptr;
  }
  void work();
  void process(NodePtr node, const std::string& path);
  bool firstLink(std::uint64_t fileID);
  void complete(NodePtr node);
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

bool DiskScanner::State::firstLink(std::uint64_t fileID) {
  std::lock_guard guard(linkLock);
  return seenLinks.insert(fileID).second;
}

void DiskScanner::State::process(NodePtr node, const std::string& path) {
  std::vector<Entry> entries;
  if (!cancelled.load(std::memory_order_relaxed)) {
    if (auto listed = DiskScanner::list(path)) entries = std::move(*listed);
  }

  ByteCount allocated = 0, privateBytes = 0;
  std::vector<Job> subfolders;
  for (auto& entry : entries) {
    if (!entry.isDir) {
      if (entry.links >= 2 && !firstLink(entry.fileID)) {
        ++node->smallCount;  // a further link of a file already counted: no bytes
        continue;
      }
      allocated += entry.size;
      privateBytes += entry.privateSize;
      if (entry.size >= mebibyte) {
        auto file = std::make_shared<FSNode>(std::move(entry.name), false, entry.size, entry.privateSize);
        file->itemCount = 1;
        file->parent = node;
        node->children.push_back(std::move(file));
      } else {
        ++node->smallCount;
        node->smallBytes += entry.size;
      }
      continue;
    }
    std::string path2 = childPath(path, entry.name);
    if (!skip.empty() && skip.count(path2)) continue;  // counted as an entry, never entered
    auto folder = std::make_shared<FSNode>(std::move(entry.name), true, 0, 0);
    folder->parent = node;
    node->children.push_back(folder);
    subfolders.push_back({std::move(folder), std::move(path2)});
  }
  node->size = allocated;
  node->freeable = privateBytes;

  const bool leaf = subfolders.empty();
  {
    std::lock_guard guard(cond);
    items += static_cast<long>(entries.size());
    bytes += allocated;
    if (!leaf) current = path;
    // The pending count exists before any subfolder is queued, so none can complete without it.
    tallies[node.get()] = {static_cast<long>(subfolders.size()), static_cast<long>(entries.size())};
    for (auto& job : subfolders) stack.push_back(std::move(job));
    if (subfolders.size() >= 2) wake.notify_all();
    else if (subfolders.size() == 1) wake.notify_one();
  }
  if (leaf) complete(std::move(node));
}

void DiskScanner::State::complete(NodePtr node) {
  while (node) {
    ByteCount size = node->size, freeable = node->freeable;
    long folderItems = 0;
    std::vector<NodePtr> kept;
    kept.reserve(node->children.size());
    for (auto& child : node->children) {
      if (child->isDir) {
        size += child->size;
        freeable += child->freeable;
        folderItems += child->itemCount;
        if (child->size < mebibyte) {  // folded: its subtree is released here
          ++node->smallCount;
          node->smallBytes += child->size;
          continue;
        }
      } else if (child->size < mebibyte) {
        continue;
      }
      kept.push_back(std::move(child));
    }
    std::stable_sort(kept.begin(), kept.end(), bySizeDescending);
    node->children = std::move(kept);
    node->size = size;
    node->freeable = freeable;

    NodePtr parent = node->parent.lock();
    std::lock_guard guard(cond);
    auto own = tallies.find(node.get());
    node->itemCount = (own == tallies.end() ? 0 : own->second.ownCount) + folderItems;
    if (own != tallies.end()) tallies.erase(own);
    if (!parent) {
      finished = true;
      wake.notify_all();
      return;
    }
    auto up = tallies.find(parent.get());
    if (up == tallies.end() || --up->second.pending > 0) return;
    // This thread finished the parent's last subfolder, so it completes the parent too.
    node = std::move(parent);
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
