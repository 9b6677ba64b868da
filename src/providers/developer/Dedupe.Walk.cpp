#include <algorithm>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>
#include <unordered_set>

#include "core/DiskScanner.h"
#include "core/Parallel.h"
#include "core/Safety.h"
#include "platform/Clone.h"
#include "platform/HomeLayout.h"
#include "platform/Paths.h"
#include "providers/developer/DedupeWalk.h"
#include "providers/developer/Projects.h"
#include "providers/general/TrashFolders.h"
#include "platform/Text.h"

namespace orvane::Dedupe {

namespace {

struct Folder {
  std::string path;
  std::uint64_t dev = 0;
};

struct FileRef {
  std::uint64_t dev = 0;
  std::uint64_t id = 0;
  bool operator==(const FileRef&) const = default;
};

struct FileRefHash {
  std::size_t operator()(const FileRef& ref) const {
    return std::hash<std::uint64_t>()(ref.id) ^ (std::hash<std::uint64_t>()(ref.dev) << 1);
  }
};

// Files that programs rewrite in place: sharing their blocks would only be undone at once.
const std::unordered_set<std::string>& mutableExts() {
  static const std::unordered_set<std::string> exts = {
      "db",          "sqlite",      "sqlite3",        "db-wal",      "db-shm", "db-journal", "sqlite-wal",
      "sqlite-shm",  "sqlite-journal", "sqlite3-wal", "sqlite3-shm", "wal",    "shm",        "journal",
      "ldb",         "realm",       "lock",           "log",         "pid",    "sock"};
  return exts;
}

bool inside(const std::string& path, const std::string& root) {
  return root == "/" ? (path != "/" && path.starts_with("/")) : path.starts_with(root + "/");
}

// Existing folders, without those inside another kept root and without repeats.
std::vector<Folder> firstLevel(const std::vector<std::string>& roots) {
  std::vector<Folder> kept;
  for (const auto& root : roots) {
    auto status = platform::followedStatus(root);
    if (status && status->isDirectory()) kept.push_back({root, status->dev});
  }
  std::vector<Folder> level;
  for (const auto& folder : kept) {
    bool nested = std::any_of(kept.begin(), kept.end(), [&](const Folder& other) {
      return other.path != folder.path && inside(folder.path, other.path);
    });
    bool repeated = std::any_of(level.begin(), level.end(), [&](const Folder& f) { return f.path == folder.path; });
    if (!nested && !repeated) level.push_back(folder);
  }
  return level;
}

// A Trash folder by its name: a volume's shared ".Trash" and private ".Trash-<uid>" of any user, a
// Mac volume's ".Trashes" and a Mac home's ".Trash". Known by its name wherever it lies, not only
// at a mount point's top: which folder is a volume's top depends on what is mounted where, and a
// file left unshared loses nothing.
bool trashName(const std::string& name) {
  if (name == ".Trash" || name == ".Trashes") return true;
  constexpr std::string_view privateTrash = ".Trash-";
  if (!name.starts_with(privateTrash) || name.size() == privateTrash.size()) return false;
  return std::all_of(name.begin() + privateTrash.size(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool isCandidate(const Entry& entry) {
  return entry.size >= kMinimumAlloc && entry.links == 1 && entry.privateSize == entry.size &&
         !isMutableKind(entry.name) && !entry.name.starts_with(OrvSafety::leftoverClonePrefix);
}

class Walker {
 public:
  Walker() : programData_(platform::libraryStandIns()), homeTrash_(platform::followedStatus(TrashFolders::homeTrashRoot())) {}

  Walked run(const std::vector<std::string>& roots) {
    std::vector<Folder> level = firstLevel(roots);
    while (!level.empty()) {
      next_.clear();
      parallelFor(level.size(), [&](std::size_t i) { visit(level[i]); });
      level.swap(next_);
    }
    return std::move(result_);
  }

 private:
  // Programs keep their data in the XDG base folders (and, in a home laid out as a Mac's, in the
  // folders of ~/Library the home layout names), rewriting it as they please: the walk stays out
  // of them wherever they lie, as Large Files' does. The rest of a Library in the home is the
  // user's own.
  // What lies in a Trash is on its way out: a copy there shared with one outside would leave
  // nothing for emptying the Trash to free, and the saving would count what emptying frees anyway.
  // The home Trash is known by what it is, as a data folder set to the home itself puts it where
  // no base folder keeps the walk out.
  bool enter(const Folder& parent, const Entry& entry, const std::string& child) const {
    if (entry.name == ".git" || trashName(entry.name)) return false;
    if (Projects::isBundle(entry.name)) return false;
    if (std::find(programData_.begin(), programData_.end(), child) != programData_.end()) return false;
    if (parent.path == "/" && DiskScanner::rootSkips().count(child)) return false;
    auto status = platform::fileStatus(child);
    if (homeTrash_ && status && status->dev == homeTrash_->dev && status->ino == homeTrash_->ino) return false;
    return status && status->dev == parent.dev;
  }

  void visit(const Folder& folder) {
    auto entries = DiskScanner::list(folder.path);
    if (!entries) return;
    std::vector<Folder> subfolders;
    std::vector<const Entry*> local;
    std::vector<std::string> prefixed;
    for (const auto& entry : *entries) {
      if (!entry.isDir) {
        if (isCandidate(entry)) local.push_back(&entry);
        else if (entry.name.starts_with(OrvSafety::leftoverClonePrefix)) prefixed.push_back(entry.name);
        continue;
      }
      std::string child = childPath(folder.path, entry.name);
      if (enter(folder, entry, child)) subfolders.push_back({std::move(child), folder.dev});
    }
    // Only a folder holding candidates can hold a copy that is shared later.
    if (!local.empty()) noteListing(folder.path, prefixed);
    merge(folder, local, subfolders);
  }

  void merge(const Folder& folder, const std::vector<const Entry*>& local, std::vector<Folder>& subfolders) {
    std::lock_guard<std::mutex> guard(lock_);
    if (!local.empty()) {
      auto dir = static_cast<std::int32_t>(result_.dirs.size());
      result_.dirs.push_back(folder.path);
      for (const Entry* entry : local) {
        if (seen_.insert({folder.dev, entry->fileID}).second)
          result_.files.push_back({dir, entry->name, entry->size, folder.dev, entry->fileID});
      }
    }
    for (auto& sub : subfolders) next_.push_back(std::move(sub));
  }

  const std::vector<std::string> programData_;  // platform::libraryStandIns(), read before the walk
  const std::optional<platform::FileStatus> homeTrash_;  // the home Trash folder, where there is one
  std::mutex lock_;
  Walked result_;
  std::unordered_set<FileRef, FileRefHash> seen_;
  std::vector<Folder> next_;
};

}  // namespace

std::string Walked::path(const Candidate& file) const { return childPath(dirs[static_cast<std::size_t>(file.dir)], file.name); }

std::string childPath(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

bool isMutableKind(const std::string& name) { return mutableExts().count(platform::lowerExtension(name)) > 0; }

Walked walk(const std::vector<std::string>& roots) { return Walker().run(roots); }

}  // namespace orvane::Dedupe
