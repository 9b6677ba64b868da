#include "platform/Delete.h"
#include "unguarded/RemoveTree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/ChildGroups.h"
#include "platform/FolderNames.h"
#include "platform/Format.h"
#include "platform/Installed.h"
#include "platform/Mounts.h"
#include "platform/Paths.h"
#include "platform/Protection.h"
#include "platform/Rename.h"
#include "platform/Text.h"

namespace orvane::platform {

std::string Removal::cause() const { return refusal ? refusal->why : removalErrorText(error); }

std::string Removal::reason(const std::string& item, const std::function<std::string(const std::string&)>& form) const {
  const auto formed = [&form](const std::string& path) { return form ? form(path) : path; };
  // A refusal names the folder where the walk stopped in its own sentence.
  if (refusal) return failedPath.empty() ? cause() : replacedAll(cause(), failedPath, formed(failedPath));
  if (failedPath == item) return cause();
  return formed(failedPath) + ": " + cause();
}

std::string removalErrorText(int error) {
  switch (error) {
    case EXDEV: return "another file system is mounted there";
    case ESTALE: return "a folder was moved away while it was being deleted";
    case EINVAL: return "not a path below the folder it was checked against";
    case ECANCELED: return "Orvane was stopped before it finished";
    default: return std::strerror(error);
  }
}

namespace {

Installed<DeleteSeams>& deleteSeams() {
  static Installed<DeleteSeams> seams;
  return seams;
}

constexpr int directoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
constexpr std::size_t deleteBufferSize = 32768;
// Descriptors held open at once by one delete. Deeper levels are closed on the way down and
// opened again through ".." on the way up, each checked against what was recorded when it was
// entered: every level is opened at most twice, so the time stays linear in the depth while the
// descriptors stay bounded (a tree 40,000 levels deep can't hold one per level).
constexpr std::size_t openLevels = 48;
// A name swapped between file and folder again and again is given up after this many looks.
constexpr int swapAttempts = 8;
// The name a listed item that is no folder is unlinked at (platform::ownRemovalPrefix), with
// random letters after it; a name drawn here and taken already (never, but for a clash of 122
// random bits) is drawn again this many times.
constexpr int ownNameAttempts = 4;

// Who a folder is, where it lies and what it takes: enough to recognise it when it is opened
// again, to tell whether it lies on the same mount as its parent (a bind mount shares the device,
// so the mount id decides), and to count what its removal frees.
struct Folder {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t mount = 0;
  ByteCount allocated = 0;

  bool same(const Folder& other) const {
    return device == other.device && inode == other.inode && mount == other.mount;
  }
  bool sameMount(const Folder& other) const { return device == other.device && mount == other.mount; }
};

std::optional<Folder> folderOf(int fd) {
  struct statx sx;
  if (::statx(fd, "", AT_EMPTY_PATH | AT_STATX_SYNC_AS_STAT, STATX_BASIC_STATS | STATX_MNT_ID, &sx) != 0)
    return std::nullopt;
  Folder folder{.device = makedev(sx.stx_dev_major, sx.stx_dev_minor),
                .inode = sx.stx_ino,
                .allocated = static_cast<ByteCount>(sx.stx_blocks) * 512};
  if (sx.stx_mask & STATX_MNT_ID) {
    folder.mount = sx.stx_mnt_id;
  } else {
    auto id = mountId(fd);  // kernels before 5.8
    if (!id) return std::nullopt;
    folder.mount = *id;
  }
  return folder;
}

// Clears the protection of a file only when it is a regular file whose one link is the one
// being deleted: a hard link to a protected file elsewhere keeps its protection. With `listed`,
// only when it is that item.
bool unprotectFile(int dirfd, const std::string& name, const std::optional<Identity>& listed = std::nullopt) {
  struct stat before;
  if (::fstatat(dirfd, name.c_str(), &before, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (!S_ISREG(before.st_mode) || before.st_nlink != 1) return false;
  int fd = ::openat(dirfd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat opened;
  bool same = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_nlink == 1 &&
              opened.st_ino == before.st_ino && opened.st_dev == before.st_dev;
  if (same && listed) same = identityOf(fd) == listed;
  bool cleared = same && clearProtection(fd);
  ::close(fd);
  return cleared;
}

struct Name {
  std::string text;
  unsigned char type;
};

// One folder: its descriptor (or -1 while closed), how its parent names it, who it is, the
// names read but not yet removed, and the names that resisted (not tried again in this run).
struct Level {
  int fd = -1;
  std::string name;
  Folder folder;
  std::vector<Name> pending;
  std::set<std::string> kept;
  bool removedSinceRewind = false;
};

void closeLevel(Level& level) {
  if (level.fd >= 0) ::close(level.fd);
  level.fd = -1;
}

// Level 0 is the folder holding the item, outside it: its only name ever touched is the item's
// own. Levels 1 and deeper are the item's folders, the last one always open.
class TreeRemover {
 public:
  TreeRemover(std::string path, RemoveOptions options)
      : path_(std::move(path)), options_(options), buffer_(new char[deleteBufferSize]) {}
  ~TreeRemover() {
    for (auto& level : levels_) closeLevel(level);
  }
  TreeRemover(const TreeRemover&) = delete;
  TreeRemover& operator=(const TreeRemover&) = delete;

  Removal run(const HeldFolder& held, const std::string& name, const std::optional<Identity>& listed) {
    parent_ = &held;
    listed_ = listed;
    int fd = ::fcntl(held.fd(), F_DUPFD_CLOEXEC, 0);
    auto parent = fd >= 0 ? folderOf(fd) : std::nullopt;
    if (!parent) {
      int error = errno;
      if (fd >= 0) ::close(fd);
      return {.error = error, .failedPath = path_};
    }
    levels_.push_back({.fd = fd, .folder = *parent});
    // A signal is ending the process: the delete stops between two entries (or doesn't start), and
    // what went so far is what the record of the item says.
    if (ChildGroups::ending()) fail(0, name, ECANCELED);
    else removeEntry(0, name, DT_UNKNOWN);
    while (levels_.size() > 1 && !stopped_) {
      if (ChildGroups::ending()) {
        fail(0, name, ECANCELED);
        break;
      }
      step();
    }
    return result_;
  }

 private:
  void count(ByteCount bytes) {
    result_.freed += bytes;
    ++result_.removed;
  }

  // The full path of `name` inside level `index` (level 0's one name is the item itself).
  std::string pathOf(std::size_t index, const std::string& name) const {
    if (index == 0) return path_;
    std::string path = path_;
    for (std::size_t i = 2; i <= index; ++i) path += "/" + levels_[i].name;
    return path + "/" + name;
  }

  void fail(std::size_t index, const std::string& name, int error) {
    levels_[index].kept.insert(name);
    if (result_.error != 0) return;
    result_.error = error;
    result_.failedPath = pathOf(index, name);
  }

  // Inside the tree a name that vanished was removed by someone else: not ours to count, not an
  // error. The item itself must exist.
  void missing(std::size_t index, const std::string& name, int error) {
    if (error == ENOENT && index > 0) return;
    fail(index, name, error);
  }

  // unlinkat; when protection flags are in the way, and may be cleared, once more after clearing
  // them on the entry and on the folder holding it, each only when it lies inside the item.
  int unlinkName(std::size_t index, const std::string& name, int flags, int entryFd) {
    int dirfd = levels_[index].fd;
    if (::unlinkat(dirfd, name.c_str(), flags) == 0) return 0;
    int error = errno;
    if (error != EPERM || !options_.clearProtection) return error;
    bool cleared = entryFd >= 0 ? clearProtection(entryFd) : unprotectFile(dirfd, name);
    if (index > 0 && clearProtection(dirfd)) cleared = true;
    if (!cleared) return error;
    if (const auto seam = deleteSeams().get().afterClearingProtection) seam();
    return ::unlinkat(dirfd, name.c_str(), flags) == 0 ? 0 : errno;
  }

  // The item's own name, before it is touched, when what it was listed as is known: the listed
  // item and nothing else goes. A folder is compared once it is open (`fd`), so what is entered is
  // what was compared; anything else as removeListed moves it.
  bool notListed(std::size_t index, const std::string& name, int fd) {
    if (index > 0 || !listed_) return false;
    const auto now = fd >= 0 ? identityOf(fd) : identityAt(levels_[index].fd, name);
    if (!now) return false;  // gone: the steps below tell it as they would
    if (*now == *listed_) return false;
    leftChanged(name, std::nullopt);
    return true;
  }

  void leftChanged(const std::string& name, std::optional<std::string> setAside) {
    levels_[0].kept.insert(name);
    result_.error = ESTALE;
    result_.failedPath = path_;
    result_.changed = true;
    result_.refusal = Failure{"what its name holds now isn't what was listed"};
    result_.setAside = std::move(setAside);
  }

  // The listed item when it is no folder. Linux has no unlink that takes a name only while it
  // holds a given inode, and a file swapped into the name between a comparison and an unlink by
  // that name would go in its place; so the item is first moved to a name of Orvane's own in the
  // same folder, which no one else knows, compared as it arrives there (platform::moveListed
  // moves anything else back), and unlinked at that name. Killed between the move and the unlink,
  // Orvane leaves the item under that name (".orvane-removing-…"), which no list shows: the name
  // chosen before the delete (RemoveOptions::ownName) is in the history's opening of the item, and
  // the next Orvane puts it back at its name from there.
  void removeListed(const std::string& name) {
    const int dirfd = levels_[0].fd;
    const HeldFolder& folder = *parent_;
    ListedMove moved;
    std::string own;
    bool unprotected = false;
    for (int attempt = 0; attempt < ownNameAttempts; ++attempt) {
      own = options_.ownName ? *options_.ownName : std::string(ownRemovalPrefix) + newUUID();
      moved = moveListed(folder, name, folder, own, *listed_);
      // Protection flags keep a name from moving as from going; cleared once on the listed item,
      // which is then compared again as it moves.
      if (moved.error == EPERM && options_.clearProtection && !unprotected &&
          (unprotected = unprotectFile(dirfd, name, listed_))) {
        if (const auto seam = deleteSeams().get().afterClearingProtection) seam();
        continue;
      }
      if (moved.error != EEXIST || options_.ownName) break;
    }
    if (moved.changed) return leftChanged(name, moved.setAside);
    if (moved.error != 0) return fail(0, name, moved.error);
    if (const auto seam = deleteSeams().get().afterOwnName) seam(joinPath(parent_->path(), own));
    struct stat st;
    const bool looked = ::fstatat(dirfd, own.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (::unlinkat(dirfd, own.c_str(), 0) != 0) {
      const int error = errno;
      fail(0, name, error);
      if (moveBetween(dirfd, own, dirfd, name) != 0) result_.failedPath = joinPath(parent_->path(), own);
      return;
    }
    // The blocks go back to the disk only with the last link.
    count(looked && st.st_nlink == 1 ? static_cast<ByteCount>(st.st_blocks) * 512 : 0);
  }

  // Removes one name of level `index`: anything but a real folder is unlinked as itself, a
  // folder is entered. Between looking and acting the name may be swapped for something else;
  // each attempt decides again with O_NOFOLLOW, so a folder turned into a link is unlinked as
  // a link and never entered.
  void removeEntry(std::size_t index, const std::string& name, unsigned char type) {
    for (int attempt = 0; attempt < swapAttempts; ++attempt) {
      int dirfd = levels_[index].fd;
      if (type != DT_DIR) {
        struct stat st;
        if (::fstatat(dirfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return missing(index, name, errno);
        if (!S_ISDIR(st.st_mode)) {
          if (index == 0 && listed_) return removeListed(name);
          int error = unlinkName(index, name, 0, -1);
          if (error == 0) {
            // The blocks go back to the disk only with the last link.
            count(st.st_nlink == 1 ? static_cast<ByteCount>(st.st_blocks) * 512 : 0);
            levels_[index].removedSinceRewind = true;
            return;
          }
          if (error != EISDIR) return missing(index, name, error);
        }
      }
      int fd = ::openat(dirfd, name.c_str(), directoryFlags);
      if (fd >= 0 && notListed(index, name, fd)) {
        ::close(fd);
        return;
      }
      if (fd >= 0) return enter(index, name, fd);
      if (errno != ENOTDIR && errno != ELOOP) return missing(index, name, errno);
      type = DT_UNKNOWN;
    }
    fail(index, name, EAGAIN);
  }

  // Another mount is never entered: not below the item, and not as the item itself.
  void enter(std::size_t index, const std::string& name, int fd) {
    auto folder = folderOf(fd);
    if (!folder || !folder->sameMount(levels_[index].folder)) {
      int error = folder ? EXDEV : errno;
      ::close(fd);
      return fail(index, name, error);
    }
    levels_.push_back({.fd = fd, .name = name, .folder = *folder});
    if (levels_.size() > openLevels + 1) closeLevel(levels_[levels_.size() - 1 - openLevels]);
  }

  void step() {
    std::size_t index = levels_.size() - 1;
    if (levels_[index].pending.empty()) {
      // ENOENT: the folder was removed while it was read (another cleaner emptied it first): it
      // has nothing left to read, and its name is gone too.
      if (int error = refill(levels_[index]); error != 0 && error != ENOENT) fail(index - 1, levels_[index].name, error);
      if (levels_[index].pending.empty()) return finishLevel();
    }
    Name next = std::move(levels_[index].pending.back());
    levels_[index].pending.pop_back();
    if (!levels_[index].kept.count(next.text)) removeEntry(index, next.text, next.type);
  }

  // Reads the next batch of names. At the end of the folder it starts over once more when
  // anything was removed meanwhile, which catches entries added (or skipped) during the pass.
  int refill(Level& level) {
    for (;;) {
      ssize_t filled = ::getdents64(level.fd, buffer_.get(), deleteBufferSize);
      if (filled < 0 && errno == EINTR) continue;
      if (filled < 0) return errno;
      if (filled == 0) {
        if (!level.removedSinceRewind) return 0;
        level.removedSinceRewind = false;
        if (::lseek(level.fd, 0, SEEK_SET) != 0) return errno;
        continue;
      }
      for (ssize_t at = 0; at < filled;) {
        auto* record = reinterpret_cast<dirent64*>(buffer_.get() + at);
        at += record->d_reclen;
        std::string name = record->d_name;
        if (name != "." && name != ".." && !level.kept.count(name))
          level.pending.push_back({std::move(name), record->d_type});
      }
      if (!level.pending.empty()) return 0;
    }
  }

  // A folder closed on the way down is opened again from its child through "..", and used only
  // when it is still the folder that was entered: a tree moved meanwhile is never left.
  bool reopenParent(const Level& child) {
    std::size_t index = levels_.size() - 1;
    Level& parent = levels_[index];
    int fd = ::openat(child.fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    auto folder = fd >= 0 ? folderOf(fd) : std::nullopt;
    if (!folder || !folder->same(parent.folder)) {
      if (fd >= 0) ::close(fd);
      fail(index, child.name, ESTALE);
      return false;
    }
    parent.fd = fd;
    parent.removedSinceRewind = true;  // a fresh descriptor reads from the start
    return true;
  }

  // The last level is empty (or holds only what resisted): remove it from its parent.
  void finishLevel() {
    Level done = std::move(levels_.back());
    levels_.pop_back();
    std::size_t index = levels_.size() - 1;
    if (levels_[index].fd < 0 && !reopenParent(done)) {
      closeLevel(done);
      stopped_ = true;
      return;
    }
    int error = unlinkName(index, done.name, AT_REMOVEDIR, done.fd);
    closeLevel(done);
    if (error == 0) {
      count(done.folder.allocated);
      levels_[index].removedSinceRewind = true;
    } else if (error != ENOENT && error != ENOTDIR) {
      // ENOENT or ENOTDIR: the emptied folder was moved away meanwhile, and whatever now holds
      // its name is met again when the parent is read once more.
      fail(index, done.name, error);
    }
  }

  const HeldFolder* parent_ = nullptr;
  std::string path_;
  RemoveOptions options_;
  std::unique_ptr<char[]> buffer_;
  std::vector<Level> levels_;
  Removal result_;
  bool stopped_ = false;
  std::optional<Identity> listed_;
};

}  // namespace

void setDeleteSeams(DeleteSeams seams) { deleteSeams().set(std::move(seams)); }

Removal unreachedRemoval(const Unreached& failure) {
  Removal removal{.error = failure.error, .failedPath = failure.where};
  if (auto sentence = failure.sentence(); !sentence.empty()) removal.refusal = Failure{std::move(sentence)};
  return removal;
}

Removal removeTree(DeleteKey, const HeldFolder& parent, const std::string& name, RemoveOptions options) {
  if (!parent.held()) return unreachedRemoval(parent.failure());
  const std::string path = joinPath(parent.path(), name);
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
    return {.error = EINVAL, .failedPath = path};
  if (options.ownName && (!isOwnRemovalName(*options.ownName) || options.ownName->find('/') != std::string::npos))
    return {.error = EINVAL, .failedPath = path};
  return TreeRemover(path, options).run(parent, name, options.listed);
}

Removal removeTree(DeleteKey key, const HeldItem& item, RemoveOptions options) {
  return removeTree(key, item.parent, item.name, options);
}

Removal removeTree(DeleteKey key, const std::string& path, RemoveOptions options) {
  return removeTree(key, HeldItem::reach(path), options);
}

}  // namespace orvane::platform
