#include "platform/TreeWalk.h"

#include <fcntl.h>
#include <unistd.h>

#include <vector>

#include "platform/Held.h"
#include "platform/Mounts.h"

namespace orvane::platform {

namespace {

// Work trees nest folders deeply (node_modules) but not without end; deeper than this a tree is
// something made to hold the walk.
constexpr int deepestFolder = 256;

// Where statx doesn't tell the mount (kernels before 5.8), a descriptor of the entry itself does.
std::optional<std::uint64_t> mountThroughDescriptor(int dirfd, const char* name) {
  const int fd = ::openat(dirfd, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  auto id = mountId(fd);
  ::close(fd);
  return id;
}

// The whole listing of the folder at `relative` below `root`, reached from `root` following no link
// on the way: a folder swapped for a link after its parent was listed is passed over, not entered
// where the link leads. An entry whose mount can't be told at all keeps 0, which is no folder's
// mount (mountAt), so a walk that compares mounts takes it for another.
bool list(int root, const std::string& relative, const ListingOptions& options, std::vector<Entry>& entries) {
  const int fd = openBeneath(root, relative, O_RDONLY);
  if (fd < 0) return false;
  // A walk that tells what a removal would lose sees Orvane's own removals too.
  ListingOptions all = options;
  all.ownNames = true;
  auto listed = listDirectory(fd, all);
  if (listed) entries = std::move(*listed);
  for (auto& entry : entries)
    if (entry.mount == 0) entry.mount = mountThroughDescriptor(fd, entry.name.c_str()).value_or(0);
  ::close(fd);
  return listed.has_value();
}

class Walker {
 public:
  Walker(int root, long& budget, const std::function<Step(const std::string&, const Entry&)>& visit,
         const TreeWalkOptions& options)
      : root_(root), budget_(budget), visit_(visit), options_(options) {}

  WalkEnd folder(const std::string& relative, int depth) {
    if (depth > deepestFolder) return WalkEnd::tooMany;
    std::vector<Entry> entries;
    if (!list(root_, relative, options_.listing, entries)) return WalkEnd::done;
    for (const auto& entry : entries) {
      if (--budget_ < 0) return WalkEnd::tooMany;
      const std::string path = relative.empty() ? entry.name : relative + "/" + entry.name;
      const Step step = visit_(path, entry);
      if (step == Step::stop) return WalkEnd::stopped;
      if (step == Step::skip || entry.type != EntryType::folder) continue;
      if (WalkEnd end = folder(path, depth + 1); end != WalkEnd::done) return end;
    }
    return WalkEnd::done;
  }

 private:
  int root_;
  long& budget_;
  const std::function<Step(const std::string&, const Entry&)>& visit_;
  const TreeWalkOptions& options_;
};

}  // namespace

WalkEnd walkTree(const std::string& folder, long& budget,
                 const std::function<Step(const std::string& relative, const Entry& entry)>& visit,
                 TreeWalkOptions options) {
  const int root = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (root < 0) return WalkEnd::done;
  const WalkEnd end = Walker(root, budget, visit, options).folder("", 0);
  ::close(root);
  return end;
}

std::optional<std::uint64_t> mountAt(const std::string& path) {
  auto entry = entryAt(path);
  if (!entry) return std::nullopt;
  if (entry->mount != 0) return entry->mount;
  auto id = mountThroughDescriptor(AT_FDCWD, path.c_str());
  if (!id || *id == 0) return std::nullopt;
  return id;
}

}  // namespace orvane::platform
