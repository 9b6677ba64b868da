#include "platform/Trash.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <vector>

#include <fmt/format.h>

#include "platform/Files.h"
#include "platform/FolderNames.h"
#include "platform/Format.h"
#include "platform/Paths.h"
#include "platform/Text.h"

namespace orvane::platform {

namespace {

constexpr int maxNameBytes = 255;
constexpr int highestSuffix = 10000;

// The item to move: its path as recorded, its parent folder held (so the move acts on the folder
// that was reached) and the device of that folder (a rename moves the name within it).
struct Place {
  std::string path;    // absolute
  std::string folder;  // the parent folder's path
  dev_t device = 0;
  const HeldItem* item = nullptr;

  int fd() const { return item->parent.fd(); }
  const std::string& name() const { return item->name; }
};

std::optional<Place> placeOf(const HeldItem& item) {
  struct stat st;
  if (!item.held() || ::fstat(item.parent.fd(), &st) != 0) return std::nullopt;
  return Place{.path = item.path(), .folder = item.parent.path(), .device = st.st_dev, .item = &item};
}

std::optional<dev_t> deviceOfNearest(std::string path) {
  struct stat st;
  while (::stat(path.c_str(), &st) != 0) {
    if (path == "/" || path.empty()) return std::nullopt;
    path = parentPath(path);
  }
  return st.st_dev;
}

// The highest folder above `folder` still on the same device: the volume's top directory.
std::string topDirectory(std::string folder, dev_t device) {
  while (folder != "/") {
    std::string parent = parentPath(folder);
    struct stat st;
    if (::stat(parent.c_str(), &st) != 0 || st.st_dev != device) break;
    folder = parent;
  }
  return folder;
}

std::string homeTrash() { return joinPath(dataHome(), "Trash"); }

bool onHomeVolume(const Place& place) {
  auto device = deviceOfNearest(homeTrash());
  return device && *device == place.device;
}

// The Trash folders a volume offers, in the order the other desktop tools try them. An
// administrator's shared $topdir/.Trash comes first, but only when it is a real folder of this
// volume with the sticky bit: without the bit any user could rename our folder inside it, and a
// link or a mount could send our files elsewhere. The private $topdir/.Trash-$uid is the fallback.
std::vector<std::string> volumeTrashes(const std::string& top, dev_t device) {
  const std::string uid = std::to_string(::getuid());
  std::vector<std::string> trashes;
  struct stat st;
  std::string shared = joinPath(top, ".Trash");
  if (::lstat(shared.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) && st.st_dev == device)
    trashes.push_back(joinPath(shared, uid));
  trashes.push_back(joinPath(top, ".Trash-" + uid));
  return trashes;
}

// A Trash folder that isn't there yet would be made; one that is there must be a real folder of ours.
bool usableTrashFolder(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT;
  return S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
}

// A Trash folder that is a link, or that someone else owns, could hand our files to another user
// or put them somewhere else entirely; it is refused rather than used. It is made where missing
// (mkdirat never follows a link at the name it makes) and then held.
HeldFolder madeTrashFolder(const HeldFolder& parent, const std::string& name) {
  if (!parent.held()) return HeldFolder();
  if (::mkdirat(parent.fd(), name.c_str(), 0700) != 0 && errno != EEXIST) return HeldFolder();
  HeldFolder folder = parent.folder(name);
  struct stat st;
  if (!folder.held() || ::fstat(folder.fd(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
    return HeldFolder();
  return folder;
}

// The Trash's own "files" and "info", reached from the root like the item, and made where missing.
struct TrashFolders {
  HeldFolder files;
  HeldFolder info;
};

std::optional<TrashFolders> preparedTrash(const std::string& trash, bool isHome) {
  if (isHome) makeDirectories(parentPath(trash));
  HeldFolder root = madeTrashFolder(HeldFolder::reach(parentPath(trash)), lastComponent(trash));
  TrashFolders folders{.files = madeTrashFolder(root, "files"), .info = madeTrashFolder(root, "info")};
  if (!folders.files.held() || !folders.info.held()) return std::nullopt;
  return folders;
}

std::string relativeTo(const std::string& top, const std::string& path) {
  return path.substr(top == "/" ? 1 : top.size() + 1);
}

// The Path key as a URL path: unreserved characters and "/" stay, every other byte is %XX.
std::string percentEncoded(const std::string& text) {
  std::string encoded;
  for (unsigned char c : text) {
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                 c == '_' || c == '.' || c == '~' || c == '/';
    encoded += plain ? std::string(1, static_cast<char>(c)) : fmt::format("%{:02X}", c);
  }
  return encoded;
}

std::string trashInfo(const std::string& originalPath) {
  return "[Trash Info]\nPath=" + percentEncoded(originalPath) + "\nDeletionDate=" + localSecondDate(Clock::now()) +
         "\n";
}

// "report.pdf", "report 2.pdf", "report 3.pdf" ...; the stem is shortened (at a character
// boundary) so that the name with ".trashinfo" still fits in one directory entry.
std::string candidateName(const std::string& name, int number) {
  std::size_t dot = name.rfind('.');
  bool hasExtension = dot != std::string::npos && dot > 0 && dot + 1 < name.size();
  std::string stem = hasExtension ? name.substr(0, dot) : name;
  std::string extension = hasExtension ? name.substr(dot) : "";
  std::string suffix = number > 1 ? " " + std::to_string(number) : "";
  std::size_t room = maxNameBytes - std::string(".trashinfo").size() - suffix.size() - extension.size();
  if (extension.size() > 64) {
    stem = name, extension = "";
    room = maxNameBytes - std::string(".trashinfo").size() - suffix.size();
  }
  return cutAtCharacter(stem, room) + suffix + extension;
}

bool writeInfo(int infoFd, const std::string& infoName, const std::string& contents, int& error) {
  int fd = ::openat(infoFd, infoName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = errno;
    return false;
  }
  bool written = ::write(fd, contents.data(), contents.size()) == static_cast<ssize_t>(contents.size());
  written = ::fsync(fd) == 0 && written;
  written = ::close(fd) == 0 && written;
  if (!written) {
    error = EIO;
    ::unlinkat(infoFd, infoName.c_str(), 0);
  }
  return written;
}

// The record goes first, claimed with O_EXCL so two processes never share a name; the item
// follows with a rename that never replaces. Whatever fails, the record is taken back, unless
// what the move took by mistake (another item swapped into the name) stays in the Trash under it:
// the record names where it came from, so it can be put back.
Trashed moveIntoTrash(const Place& place, const TrashFolders& folders, const std::string& recorded) {
  struct stat st;
  if (::fstat(folders.files.fd(), &st) != 0) return {};
  if (st.st_dev != place.device) return {};  // the Trash never copies across volumes
  std::string contents = trashInfo(recorded);
  for (int number = 1; number <= highestSuffix; ++number) {
    std::string candidate = candidateName(place.name(), number);
    std::string infoName = candidate + ".trashinfo";
    int error = 0;
    if (!writeInfo(folders.info.fd(), infoName, contents, error)) {
      if (error == EEXIST) continue;
      return {};
    }
    const std::string path = joinPath(folders.files.path(), candidate);
    Trashed trashed{.moved = moveListed(place.item->parent, place.name(), folders.files, candidate, *place.item->now)};
    if (trashed.moved.error == 0 && !trashed.moved.changed) {
      trashed.path = path;
      return trashed;
    }
    if (trashed.moved.setAside != path) ::unlinkat(folders.info.fd(), infoName.c_str(), 0);
    if (trashed.moved.changed) return trashed;
    if (trashed.moved.error != EEXIST && trashed.moved.error != ENOTEMPTY) return {};
  }
  return {};
}

}  // namespace

std::string trashFolderFor(const std::string& path) {
  const HeldItem item = HeldItem::reach(path);
  auto place = placeOf(item);
  if (!place || onHomeVolume(*place)) return homeTrash();
  auto trashes = volumeTrashes(topDirectory(place->folder, place->device), place->device);
  auto usable = std::find_if(trashes.begin(), trashes.end(), usableTrashFolder);
  return usable == trashes.end() ? trashes.back() : *usable;
}

namespace {

Trashed trashPlace(const Place& place) {
  if (!place.item->now) return {};
  if (onHomeVolume(place)) {
    auto folders = preparedTrash(homeTrash(), true);
    return folders ? moveIntoTrash(place, *folders, place.path) : Trashed{};
  }
  // A volume's own Trash records the path relative to the volume's top, so the record still
  // holds when the volume is mounted elsewhere.
  std::string top = topDirectory(place.folder, place.device);
  for (const auto& trash : volumeTrashes(top, place.device))
    if (auto folders = preparedTrash(trash, false)) return moveIntoTrash(place, *folders, relativeTo(top, place.path));
  return {};
}

}  // namespace

Trashed trashHeld(const HeldItem& item) {
  auto place = placeOf(item);
  return place ? trashPlace(*place) : Trashed{};
}

std::optional<std::string> trashItem(const std::string& path) { return trashHeld(HeldItem::reach(path)).path; }

namespace {

const std::string recordSuffix = ".trashinfo";
// Longer than any trasher takes between writing a record and moving its item.
constexpr auto recordGrace = std::chrono::seconds(10);

bool folderOfUser(int fd) {
  struct stat st;
  return fd >= 0 && ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
}

std::vector<std::string> namesIn(const HeldFolder& folder) {
  std::vector<std::string> names;
  int listed = folder.openToList();
  DIR* dir = listed >= 0 ? ::fdopendir(listed) : nullptr;
  if (!dir) {
    if (listed >= 0) ::close(listed);
    return names;
  }
  while (const dirent* entry = ::readdir(dir)) names.emplace_back(entry->d_name);
  ::closedir(dir);
  return names;
}

}  // namespace

ByteCount removeOrphanRecords(const std::string& trash) {
  const HeldFolder root = HeldFolder::reach(trash);
  if (!folderOfUser(root.fd())) return 0;
  const HeldFolder files = root.folder("files"), info = root.folder("info");
  if (!folderOfUser(files.fd()) || !folderOfUser(info.fd())) return 0;
  // An item under a name of Orvane's own is a delete under way, or one cut short that the history
  // puts back at its name: its record isn't an orphan, and which one it is can't be told here.
  for (const auto& name : namesIn(files))
    if (isOwnRemovalName(name)) return 0;
  const std::time_t settled = Clock::to_time_t(Clock::now() - recordGrace);
  ByteCount freed = 0;
  for (const auto& name : namesIn(info)) {
    if (name.size() <= recordSuffix.size() || !name.ends_with(recordSuffix)) continue;
    struct stat record;
    if (::fstatat(info.fd(), name.c_str(), &record, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(record.st_mode) ||
        record.st_mtime > settled)
      continue;
    std::string item = name.substr(0, name.size() - recordSuffix.size());
    struct stat st;
    if (::fstatat(files.fd(), item.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT) continue;
    if (::unlinkat(info.fd(), name.c_str(), 0) == 0 && record.st_nlink == 1) freed += record.st_blocks * 512;
  }
  return freed;
}

}  // namespace orvane::platform
