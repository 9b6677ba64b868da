// Deletes chains of nested folders of growing depth with Orvane's delete and prints how long each
// took, so the depth curve shows whether the cost stays linear (the delete holds a bounded window
// of open folders and climbs back through "..", never walking down from the top again).
//
//   orvane_delete_depth [FOLDER] [DEPTH...]     default: $TMPDIR, 5000 10000 20000 40000
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/Delete.h"
#include "unguarded/RemoveTree.h"

namespace {

// One chain "chain/d/d/…/d/leaf", made through descriptors: its paths are far longer than PATH_MAX.
bool makeChain(const std::string& base, int depth) {
  int fd = ::open(base.c_str(), O_RDONLY | O_DIRECTORY);
  const char* name = "chain";
  for (int level = 0; fd >= 0 && level <= depth; ++level, name = "d") {
    if (::mkdirat(fd, name, 0700) != 0) return false;
    int next = ::openat(fd, name, O_RDONLY | O_DIRECTORY);
    ::close(fd);
    fd = next;
  }
  if (fd < 0) return false;
  int leaf = ::openat(fd, "leaf", O_WRONLY | O_CREAT, 0600);
  ::close(leaf);
  ::close(fd);
  return leaf >= 0;
}

}  // namespace

int main(int argc, char** argv) {
  const char* tmp = std::getenv("TMPDIR");
  std::string parent = argc > 1 ? argv[1] : (tmp && *tmp ? tmp : "/tmp");
  std::vector<int> depths;
  for (int i = 2; i < argc; ++i) depths.push_back(std::atoi(argv[i]));
  if (depths.empty()) depths = {5000, 10000, 20000, 40000};

  std::string pattern = parent + "/orvane-depth-XXXXXX";
  if (!::mkdtemp(pattern.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  std::printf("%8s %10s %12s %s\n", "depth", "seconds", "µs/level", "result");
  for (int depth : depths) {
    if (!makeChain(pattern, depth)) {
      std::fprintf(stderr, "couldn't make a chain %d deep in %s\n", depth, pattern.c_str());
      return 1;
    }
    auto start = std::chrono::steady_clock::now();
    auto removal = orvane::platform::removeTree(orvane::platform::DeleteKey(), pattern + "/chain");
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%8d %10.3f %12.2f %s (%ld entries)\n", depth, seconds, seconds * 1e6 / depth,
                removal.complete() ? "deleted" : orvane::platform::removalErrorText(removal.error).c_str(),
                removal.removed);
  }
  ::rmdir(pattern.c_str());
  return 0;
}
