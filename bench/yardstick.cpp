// The yardstick: the smallest parallel walk that learns what a size scan must learn. Every
// directory is read with getdents64 and every other entry is asked for its blocks with statx, on a
// pool of threads sharing one stack of folders; blocks are summed and nothing else is kept. A real
// scanner can only be slower, so the scanner's time is judged against this one.
//
// usage: orvane_yardstick [-j THREADS] PATH

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Walk {
  std::mutex lock;
  std::condition_variable wake;
  std::vector<std::string> stack;
  long busy = 0;  // folders taken and not yet listed
  bool done = false;
  std::atomic<long long> entries{0};
  std::atomic<long long> bytes{0};

  bool take(std::string& path) {
    std::unique_lock guard(lock);
    wake.wait(guard, [&] { return !stack.empty() || done; });
    if (done) return false;
    path = std::move(stack.back());
    stack.pop_back();
    ++busy;
    return true;
  }

  void give(std::vector<std::string>& found) {
    std::lock_guard guard(lock);
    for (auto& path : found) stack.push_back(std::move(path));
    --busy;
    if (stack.empty() && busy == 0) done = true;
    if (done || stack.size() > 1) wake.notify_all();
    else if (!stack.empty()) wake.notify_one();
  }

  void list(const std::string& path, char* buffer, std::size_t size, std::vector<std::string>& found) {
    int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    long long count = 0, blocks = 0;
    for (;;) {
      long filled = ::getdents64(fd, buffer, size);
      if (filled <= 0) break;
      for (long at = 0; at < filled;) {
        auto* record = reinterpret_cast<dirent64*>(buffer + at);
        at += record->d_reclen;
        const char* name = record->d_name;
        if (name[0] == '.' && (!name[1] || (name[1] == '.' && !name[2]))) continue;
        ++count;
        if (record->d_type == DT_DIR) {
          found.push_back(path + "/" + name);
          continue;
        }
        struct statx info;
        if (::statx(fd, name, AT_SYMLINK_NOFOLLOW | AT_STATX_DONT_SYNC, STATX_BLOCKS, &info) == 0)
          blocks += static_cast<long long>(info.stx_blocks);
      }
    }
    ::close(fd);
    entries += count;
    bytes += blocks * 512;
  }

  void work() {
    constexpr std::size_t size = 65536;
    std::unique_ptr<char[]> buffer(new char[size]);
    std::vector<std::string> found;
    std::string path;
    while (take(path)) {
      found.clear();
      list(path, buffer.get(), size, found);
      give(found);
    }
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
  walk.stack.push_back(argv[first]);
  std::vector<std::thread> pool;
  for (int i = 0; i < threads; ++i) pool.emplace_back([&] { walk.work(); });
  for (auto& thread : pool) thread.join();
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%lld entries, %lld bytes, %.3f s\n", walk.entries.load(), walk.bytes.load(), seconds);
  return 0;
}
