#include "platform/Rename.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include "platform/Installed.h"
#include "platform/Paths.h"
#include "platform/Text.h"

namespace orvane::platform {

namespace {

Installed<MoveSeams>& moveSeams() {
  static Installed<MoveSeams> seams;
  return seams;
}

int renameFlagged(int fromFolder, const std::string& fromName, int toFolder, const std::string& toName,
                  unsigned flags) {
  if (moveSeams().get().withoutRenameFlags) return EINVAL;
  return ::renameat2(fromFolder, fromName.c_str(), toFolder, toName.c_str(), flags) == 0 ? 0 : errno;
}

constexpr std::size_t maxNameBytes = 255;
// Names tried beside a taken one before the item is left where the move put it.
constexpr int keptNames = 100;

bool plainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// "<name>.orvane-kept-<n>", the name shortened where the whole would not fit in a folder entry.
std::string keptName(const std::string& name, int number) {
  const std::string suffix = ".orvane-kept-" + std::to_string(number);
  return cutAtCharacter(name, maxNameBytes - suffix.size()) + suffix;
}

// Puts what a move took by mistake at `name` of `folder`, never over anything: where the file
// system lacks RENAME_NOREPLACE, a hard link claims the name as atomically (and the name it
// arrived at, which only Orvane knows or which lies in the user's own Trash, is then dropped); a
// folder, which takes no hard link, is then not moved at all.
int placeBack(int atFolder, const std::string& at, int folder, const std::string& name) {
  const int error = renameFlagged(atFolder, at, folder, name, RENAME_NOREPLACE);
  if (error != EINVAL) return error;
  if (::linkat(atFolder, at.c_str(), folder, name.c_str(), 0) != 0) return errno;
  ::unlinkat(atFolder, at.c_str(), 0);
  return 0;
}

bool sameInode(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// What a move took by mistake goes back to `name` in `folder`, or beside it where the name was
// taken again meanwhile; where it stays when it isn't back at its name (absent when it is).
std::optional<std::string> movedBack(const HeldFolder& at, const std::string& atName, const HeldFolder& folder,
                                     const std::string& name) {
  int back = placeBack(at.fd(), atName, folder.fd(), name);
  if (back == 0) return std::nullopt;
  for (int number = 1; back == EEXIST && number <= keptNames; ++number) {
    const std::string kept = keptName(name, number);
    back = placeBack(at.fd(), atName, folder.fd(), kept);
    if (back == 0) return joinPath(folder.path(), kept);
  }
  return joinPath(at.path(), atName);
}

// moveListed with the entry held open as `pinned`.
ListedMove movePinned(int pinned, const HeldFolder& from, const std::string& name, const HeldFolder& to,
                      const std::string& toName, const Identity& listed) {
  struct stat held, arrived;
  if (::fstat(pinned, &held) != 0) return {.error = errno};
  const auto now = identityOf(pinned);
  if (!now) return {.error = EIO};
  if (!(*now == listed)) return {.changed = true};  // nothing was touched
  const MoveSeams seams = moveSeams().get();
  if (seams.afterComparing) seams.afterComparing();
  if (const int error = moveBetween(from.fd(), name, to.fd(), toName); error != 0) return {.error = error};
  if (seams.afterMoving) seams.afterMoving();
  // Gone from a name only Orvane knows (or from its own Trash) at once: not Orvane's to tell.
  if (::fstatat(to.fd(), toName.c_str(), &arrived, AT_SYMLINK_NOFOLLOW) != 0) return {.error = errno};
  // The held inode keeps its number while it is held: the same device and inode at the new name
  // is the item compared, whatever its times say after the move.
  if (sameInode(arrived, held)) return {};
  return {.changed = true, .setAside = movedBack(to, toName, from, name)};
}

}  // namespace

int renameNoReplace(const std::string& from, const std::string& to) {
  long rc = ::syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
  return rc == 0 ? 0 : errno;
}

int moveBetween(int fromFolder, const std::string& fromName, int toFolder, const std::string& toName) {
  const int error = renameFlagged(fromFolder, fromName, toFolder, toName, RENAME_NOREPLACE);
  // File systems without RENAME_NOREPLACE (some network and FUSE ones) get a checked plain rename.
  if (error != EINVAL) return error;
  struct stat st;
  if (::fstatat(toFolder, toName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
  return ::renameat(fromFolder, fromName.c_str(), toFolder, toName.c_str()) == 0 ? 0 : errno;
}

ListedMove moveListed(const HeldFolder& from, const std::string& name, const HeldFolder& to, const std::string& toName,
                      const Identity& listed) {
  if (!from.held() || !to.held()) return {.error = EBADF};
  if (!plainName(name) || !plainName(toName)) return {.error = EINVAL};
  const int pinned = ::openat(from.fd(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (pinned < 0) return {.error = errno};
  const ListedMove moved = movePinned(pinned, from, name, to, toName, listed);
  ::close(pinned);
  return moved;
}

Returned returnFromOwnName(const HeldFolder& folder, const std::string& own, const std::string& name,
                           const std::function<bool(const Identity& now)>& same) {
  if (!folder.held()) return {.error = EBADF};
  if (!plainName(own) || !plainName(name)) return {.error = EINVAL};
  const int pinned = ::openat(folder.fd(), own.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (pinned < 0) return {.error = errno};
  Returned returned;
  struct stat held, arrived;
  const auto now = ::fstat(pinned, &held) == 0 ? identityOf(pinned) : std::nullopt;
  if (!now) {
    returned.error = EIO;
  } else if (!same(*now)) {
    returned.changed = true;
  } else {
    int back = placeBack(folder.fd(), own, folder.fd(), name);
    std::string at = name;
    for (int number = 1; back == EEXIST && number <= keptNames; ++number) {
      at = keptName(name, number);
      back = placeBack(folder.fd(), own, folder.fd(), at);
    }
    if (back != 0) {
      returned.error = back;
    } else {
      if (at != name) returned.beside = joinPath(folder.path(), at);
      // Another file swapped into the name of Orvane's own between the comparison and the move went
      // instead: it is where the item would be, and the item is no longer Orvane's to tell of.
      if (::fstatat(folder.fd(), at.c_str(), &arrived, AT_SYMLINK_NOFOLLOW) != 0 || !sameInode(arrived, held))
        returned.changed = true;
    }
  }
  ::close(pinned);
  return returned;
}

void setMoveSeams(MoveSeams seams) { moveSeams().set(std::move(seams)); }

}  // namespace orvane::platform
