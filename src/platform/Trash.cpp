#include "platform/Trash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <fmt/format.h>

#include "platform/Files.h"
#include "platform/Format.h"
#include "platform/Paths.h"

namespace orvane::platform {

namespace {

constexpr int maxNameBytes = 255;
constexpr int highestSuffix = 10000;

struct Place {
  std::string path;    // absolute, the folder part resolved, the name itself untouched
  std::string folder;  // the resolved parent folder
  dev_t device = 0;    // the parent folder's device: a rename moves the name within it
};

std::optional<Place> placeOf(const std::string& path) {
  std::string name = lastComponent(path);
  if (name.empty() || name == "/" || name == "." || name == "..") return std::nullopt;
  std::string parent = parentPath(path);
  auto folder = resolvedPath(parent.empty() ? "." : parent);
  struct stat st;
  if (!folder || ::stat(folder->c_str(), &st) != 0) return std::nullopt;
  return Place{joinPath(*folder, name), *folder, st.st_dev};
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

std::string volumeTrash(const Place& place) {
  return joinPath(topDirectory(place.folder, place.device), ".Trash-" + std::to_string(::getuid()));
}

// A per-volume Trash that is a link, or that someone else owns, could hand our files to another
// user; it is refused rather than used.
bool makeTrashFolder(const std::string& path, bool mustBeOwn) {
  if (::mkdir(path.c_str(), 0700) == 0) return true;
  if (errno != EEXIST) return false;
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  return !mustBeOwn || st.st_uid == ::getuid();
}

bool prepareTrash(const std::string& trash, bool isHome) {
  if (isHome) makeDirectories(parentPath(trash));
  return makeTrashFolder(trash, !isHome) && makeTrashFolder(joinPath(trash, "files"), !isHome) &&
         makeTrashFolder(joinPath(trash, "info"), !isHome);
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
  if (stem.size() > room) {
    stem.resize(room);
    while (!stem.empty() && (static_cast<unsigned char>(stem.back()) & 0xC0) == 0x80) stem.pop_back();
    if (!stem.empty() && static_cast<unsigned char>(stem.back()) >= 0xC0) stem.pop_back();
  }
  return stem + suffix + extension;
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

// File systems without RENAME_NOREPLACE (some network and FUSE ones) get a checked plain rename.
int moveWithoutReplacing(const std::string& from, int filesFd, const std::string& name) {
  if (::renameat2(AT_FDCWD, from.c_str(), filesFd, name.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL) return errno;
  struct stat st;
  if (::fstatat(filesFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
  return ::renameat(AT_FDCWD, from.c_str(), filesFd, name.c_str()) == 0 ? 0 : errno;
}

struct TrashFolders {
  int files = -1;
  int info = -1;
  ~TrashFolders() {
    if (files >= 0) ::close(files);
    if (info >= 0) ::close(info);
  }
};

// The record goes first, claimed with O_EXCL so two processes never share a name; the item
// follows with a rename that never replaces. Whatever fails, the record is taken back.
std::optional<std::string> moveIntoTrash(const Place& place, const std::string& trash, const std::string& recorded) {
  TrashFolders folders;
  folders.files = ::open(joinPath(trash, "files").c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  folders.info = ::open(joinPath(trash, "info").c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  struct stat st;
  if (folders.files < 0 || folders.info < 0 || ::fstat(folders.files, &st) != 0) return std::nullopt;
  if (st.st_dev != place.device) return std::nullopt;  // the Trash never copies across volumes
  std::string contents = trashInfo(recorded);
  std::string name = lastComponent(place.path);
  for (int number = 1; number <= highestSuffix; ++number) {
    std::string candidate = candidateName(name, number);
    std::string infoName = candidate + ".trashinfo";
    int error = 0;
    if (!writeInfo(folders.info, infoName, contents, error)) {
      if (error == EEXIST) continue;
      return std::nullopt;
    }
    int moved = moveWithoutReplacing(place.path, folders.files, candidate);
    if (moved == 0) return joinPath(joinPath(trash, "files"), candidate);
    ::unlinkat(folders.info, infoName.c_str(), 0);
    if (moved != EEXIST && moved != ENOTEMPTY) return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

std::string trashFolderFor(const std::string& path) {
  auto place = placeOf(path);
  if (!place || onHomeVolume(*place)) return homeTrash();
  return volumeTrash(*place);
}

std::optional<std::string> trashItem(const std::string& path) {
  auto place = placeOf(path);
  if (!place || !lexists(place->path)) return std::nullopt;
  bool home = onHomeVolume(*place);
  std::string trash = home ? homeTrash() : volumeTrash(*place);
  if (!prepareTrash(trash, home)) return std::nullopt;
  // A volume's own Trash records the path relative to the volume's top, so the record still
  // holds when the volume is mounted elsewhere.
  std::string recorded = home ? place->path : relativeTo(parentPath(trash), place->path);
  return moveIntoTrash(*place, trash, recorded);
}

}  // namespace orvane::platform
