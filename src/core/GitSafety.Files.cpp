#include "core/GitSafety.Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "platform/Mounts.h"

namespace orvane::GitSafety::Files {

namespace {

// Work trees nest folders deeply (node_modules) but not without end; deeper than this a tree is
// something made to hold the walk.
constexpr int deepestFolder = 256;

Kind kindOfMode(mode_t mode) {
  if (S_ISREG(mode)) return Kind::regular;
  if (S_ISDIR(mode)) return Kind::folder;
  if (S_ISLNK(mode)) return Kind::link;
  if (S_ISSOCK(mode)) return Kind::socket;
  return Kind::other;
}

Kind kindOfEntry(int dirfd, const dirent* entry) {
  switch (entry->d_type) {
    case DT_REG: return Kind::regular;
    case DT_DIR: return Kind::folder;
    case DT_LNK: return Kind::link;
    case DT_SOCK: return Kind::socket;
    case DT_UNKNOWN: break;  // file systems that don't say; asked below
    default: return Kind::other;
  }
  struct stat st;
  if (::fstatat(dirfd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return Kind::absent;
  return kindOfMode(st.st_mode);
}

// The mount an entry lies on: statx where the kernel tells (5.8 and later), else through a
// descriptor of the entry itself.
std::optional<std::uint64_t> entryMount(int dirfd, const char* name) {
  struct statx sx;
  if (::statx(dirfd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | AT_STATX_DONT_SYNC, STATX_TYPE | STATX_MNT_ID, &sx) == 0 &&
      (sx.stx_mask & STATX_MNT_ID))
    return sx.stx_mnt_id;
  const int fd = ::openat(dirfd, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  auto id = platform::mountId(fd);
  ::close(fd);
  return id;
}

struct Named {
  std::string name;
  Kind kind;
};

// The whole listing of the folder at `relative` below `root`, read and closed before any of it is
// visited, so a walk holds one descriptor at a time however deep it goes.
bool list(int root, const std::string& relative, const WalkOptions& options, std::vector<Named>& entries) {
  int fd = ::openat(root, relative.empty() ? "." : relative.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  DIR* folder = ::fdopendir(fd);
  if (!folder) {
    ::close(fd);
    return false;
  }
  while (const dirent* entry = ::readdir(folder)) {
    const char* name = entry->d_name;
    if (name[0] == '.' && (!name[1] || (name[1] == '.' && !name[2]))) continue;
    Kind kind = kindOfEntry(::dirfd(folder), entry);
    if (options.mount && kind != Kind::absent && entryMount(::dirfd(folder), name) != options.mount) kind = Kind::mounted;
    entries.push_back({name, kind});
  }
  ::closedir(folder);
  return true;
}

class Walker {
 public:
  Walker(int root, long& budget, const std::function<Step(const std::string&, Kind)>& visit, WalkOptions options)
      : root_(root), budget_(budget), visit_(visit), options_(std::move(options)) {}

  End folder(const std::string& relative, int depth) {
    if (depth > deepestFolder) return End::tooMany;
    std::vector<Named> entries;
    if (!list(root_, relative, options_, entries)) return End::done;
    for (auto& entry : entries) {
      if (--budget_ < 0) return End::tooMany;
      const std::string path = relative.empty() ? entry.name : relative + "/" + entry.name;
      const Step step = visit_(path, entry.kind);
      if (step == Step::stop) return End::stopped;
      if (step == Step::skip || entry.kind != Kind::folder) continue;
      if (End end = folder(path, depth + 1); end != End::done) return end;
    }
    return End::done;
  }

 private:
  int root_;
  long& budget_;
  const std::function<Step(const std::string&, Kind)>& visit_;
  WalkOptions options_;
};

}  // namespace

Kind kindAt(const std::string& path, bool follow) {
  struct stat st;
  if ((follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0) return Kind::absent;
  return kindOfMode(st.st_mode);
}

std::optional<std::uint64_t> mountOf(const std::string& path) { return entryMount(AT_FDCWD, path.c_str()); }

bool opensWithoutWaiting(Kind kind) { return kind != Kind::other; }

End walk(const std::string& folder, long& budget, const std::function<Step(const std::string&, Kind)>& visit,
         WalkOptions options) {
  int root = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (root < 0) return End::done;
  const End end = Walker(root, budget, visit, std::move(options)).folder("", 0);
  ::close(root);
  return end;
}

}  // namespace orvane::GitSafety::Files
