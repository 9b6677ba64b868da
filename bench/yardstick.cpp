// The yardstick: the fastest walk found here that learns what a size scan must learn, and builds
// nothing. Every entry is asked for its blocks, folders included, and a hard-linked file counts
// once, so it sums what `du -sB1` prints; a real scanner can only be slower, so the scanner's time
// is judged against this one.
//
// Each thread walks depth-first through its own stack of open folders to list. A folder is read
// with getdents64 into 64 KiB (forEachName, as the scanner reads it), each name is asked with
// statx relative to the folder's descriptor, and a subfolder is opened with openat there and then,
// while the name just asked about is still warm; the folder is closed once listed. Nothing is
// shared per folder: a thread gives the older half of its stack away only when another one has run
// dry (WorkStacks, which the scanner uses as well, so the two differ only in what the scanner
// builds).
//
// usage: orvane_yardstick [-j THREADS] PATH

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "core/WorkStacks.h"
#include "platform/FolderNames.h"

namespace {

using orvane::WorkStacks;

constexpr std::size_t bufferSize = 65536;
constexpr int statFlags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | AT_STATX_DONT_SYNC;
constexpr unsigned statMask = STATX_TYPE | STATX_INO | STATX_NLINK | STATX_BLOCKS;

// Hard-linked files met so far, split by inode so that threads rarely wait for each other.
struct Links {
  struct Key {
    std::uint64_t device, inode;
    bool operator==(const Key&) const = default;
  };
  struct Hash {
    std::size_t operator()(const Key& key) const { return std::hash<std::uint64_t>()(key.inode * 1000003 ^ key.device); }
  };
  struct Shard {
    std::mutex lock;
    std::unordered_set<Key, Hash> seen;
  };
  std::array<Shard, 64> shards;

  bool first(const struct statx& info) {
    Key key{makedev(info.stx_dev_major, info.stx_dev_minor), info.stx_ino};
    auto& shard = shards[Hash()(key) % shards.size()];
    std::lock_guard guard(shard.lock);
    return shard.seen.insert(key).second;
  }
};

struct Walk {
  Links links;
  WorkStacks<int> stacks;  // open folders
  std::atomic<long long> entries{0};
  std::atomic<long long> bytes{0};

  void work() {
    std::unique_ptr<char[]> buffer(new char[bufferSize]);
    long long count = 0, blocks = 0;
    stacks.run([&](int fd, std::vector<int>& mine) { list(fd, buffer.get(), mine, count, blocks); });
    entries += count;
    bytes += blocks * 512;
  }

  void list(int fd, char* buffer, std::vector<int>& mine, long long& count, long long& blocks) {
    constexpr int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    orvane::platform::forEachName(fd, buffer, bufferSize, [&](const char* name) {
      struct statx info;
      if (::statx(fd, name, statFlags, statMask, &info) != 0) return;
      ++count;
      if (S_ISDIR(info.stx_mode)) {
        blocks += static_cast<long long>(info.stx_blocks);
        if (int child = ::openat(fd, name, flags); child >= 0) mine.push_back(child);
      } else if (info.stx_nlink < 2 || links.first(info)) {
        blocks += static_cast<long long>(info.stx_blocks);
      }
    });
    ::close(fd);
  }
};

}  // namespace

int main(int argc, char** argv) {
  int threads = std::max(2 * static_cast<int>(std::thread::hardware_concurrency()), 4);
  int first = 1;
  if (argc > 3 && std::strcmp(argv[1], "-j") == 0) {
    threads = std::max(1, std::atoi(argv[2]));
    first = 3;
  }
  if (argc != first + 1) {
    std::fprintf(stderr, "usage: %s [-j THREADS] PATH\n", argv[0]);
    return 2;
  }
  auto start = std::chrono::steady_clock::now();
  Walk walk;
  walk.stacks.setWorkers(threads);
  // Every folder waiting on a stack is open: as many descriptors as the machine allows.
  struct rlimit limit;
  if (::getrlimit(RLIMIT_NOFILE, &limit) == 0) {
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
  }
  int top = ::open(argv[first], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (top < 0) {
    std::perror(argv[first]);
    return 1;
  }
  walk.stacks.offer(top);
  struct statx info;
  if (::statx(top, "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, STATX_BLOCKS, &info) == 0)
    walk.bytes += static_cast<long long>(info.stx_blocks) * 512;
  std::vector<std::thread> pool;
  for (int i = 0; i < threads; ++i) pool.emplace_back([&] { walk.work(); });
  for (auto& thread : pool) thread.join();
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%lld entries, %lld bytes, %.3f s\n", walk.entries.load(), walk.bytes.load(), seconds);
  return 0;
}
