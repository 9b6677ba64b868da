#include "platform/Held.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <linux/openat2.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "platform/Installed.h"
#include "platform/Paths.h"
#include "platform/Roots.h"

namespace orvane::platform {

namespace {

constexpr int stepFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// An automount point is looked at as it is, not mounted by the look.
constexpr int lookFlags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | AT_STATX_SYNC_AS_STAT;

// The inode's generation through a descriptor of it that may be read: an O_PATH descriptor (a
// held folder's, or the one opened to look at an entry) takes no ioctl, so it is opened again
// through /proc, which reopens the same inode whatever its name holds by now. O_NONBLOCK keeps
// the open from waiting on a lease. The ioctl is declared to write a long, which FUSE copies out
// whole, while ext4, XFS and Btrfs write an int into its first bytes.
std::optional<std::uint32_t> generationOf(int fd, bool folder) {
  long generation = 0;
  if (::ioctl(fd, FS_IOC_GETVERSION, &generation) == 0) return static_cast<std::uint32_t>(generation);
  if (errno != EBADF) return std::nullopt;
  const std::string proc = "/proc/self/fd/" + std::to_string(fd);
  const int readable = ::open(proc.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
  if (readable < 0) return std::nullopt;
  std::optional<std::uint32_t> read;
  if (::ioctl(readable, FS_IOC_GETVERSION, &generation) == 0) read = static_cast<std::uint32_t>(generation);
  ::close(readable);
  return read;
}

// Only files and folders are opened for it: opening a device or a FIFO may act on it.
std::optional<std::uint32_t> generationAt(int at, const char* name, int flags, const struct statx& sx) {
  const bool folder = S_ISDIR(sx.stx_mode);
  if (!folder && !S_ISREG(sx.stx_mode)) return std::nullopt;
  if (flags & AT_EMPTY_PATH) return generationOf(at, folder);
  const int fd = ::openat(at, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st;
  std::optional<std::uint32_t> generation;
  // The name may hold another file by now; its generation is no word about the one looked at.
  if (::fstat(fd, &st) == 0 && st.st_ino == sx.stx_ino && major(st.st_dev) == sx.stx_dev_major &&
      minor(st.st_dev) == sx.stx_dev_minor)
    generation = generationOf(fd, folder);
  ::close(fd);
  return generation;
}

std::optional<Identity> statxIdentity(int at, const char* name, int flags) {
  struct statx sx;
  if (::statx(at, name, flags, STATX_TYPE | STATX_INO | STATX_BTIME | STATX_CTIME, &sx) != 0) return std::nullopt;
  Identity identity{.device = makedev(sx.stx_dev_major, sx.stx_dev_minor), .inode = sx.stx_ino,
                    .type = static_cast<std::uint32_t>(sx.stx_mode & S_IFMT)};
  identity.born = (sx.stx_mask & STATX_BTIME) != 0;
  const struct statx_timestamp& time = identity.born ? sx.stx_btime : sx.stx_ctime;
  identity.seconds = time.tv_sec;
  identity.nanoseconds = time.tv_nsec;
  if (!identity.born) identity.generation = generationAt(at, name, flags, sx);
  return identity;
}

// openat2 came with Linux 5.6; a kernel without it (or a filter that refuses it) gets the step
// of O_NOFOLLOW | O_DIRECTORY, which follows no link either: one name at a time has no link
// inside it, only at its end. What openat2 adds is refusing the kernel's magic links of /proc.
bool kernelHasOpenat2() {
  static const bool has = [] {
    open_how how{};
    how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_NO_SYMLINKS;
    const long fd = ::syscall(SYS_openat2, AT_FDCWD, "/", &how, sizeof how);
    if (fd < 0) return false;
    ::close(static_cast<int>(fd));
    return true;
  }();
  return has;
}

Installed<WalkSeams>& walkSeams() {
  static Installed<WalkSeams> seams;
  return seams;
}

bool useOpenat2() { return !walkSeams().get().withoutOpenat2 && kernelHasOpenat2(); }

int openStep(int at, const char* name) {
  if (!useOpenat2()) return ::openat(at, name, stepFlags);
  open_how how{};
  how.flags = stepFlags;
  how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS | RESOLVE_BENEATH;
  return static_cast<int>(::syscall(SYS_openat2, at, name, &how, sizeof how));
}

// What stopped a step, looked at once more: O_PATH with O_NOFOLLOW opens a link as itself, and
// O_DIRECTORY then refuses it as no folder, so the errno alone can't tell a link from a file.
Unreached stopped(int at, const std::string& name, std::string where, int error) {
  Unreached failure{.kind = Unreached::Kind::failed, .where = std::move(where), .error = error};
  struct stat st;
  if (::fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT) != 0) {
    if (errno == ENOENT) failure.kind = Unreached::Kind::missing, failure.error = ENOENT;
    return failure;
  }
  if (S_ISLNK(st.st_mode) || error == ELOOP) failure.kind = Unreached::Kind::link, failure.error = ELOOP;
  else if (!S_ISDIR(st.st_mode)) failure.kind = Unreached::Kind::notFolder, failure.error = ENOTDIR;
  return failure;
}

bool plainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

bool plainAbsolute(const std::string& path) { return !path.empty() && path[0] == '/' && !hasDotComponent(path); }

}  // namespace

bool Identity::operator==(const Identity& other) const {
  if (device != other.device || inode != other.inode || born != other.born) return false;
  if (type != 0 && other.type != 0 && type != other.type) return false;
  const bool sameTime = seconds == other.seconds && nanoseconds == other.nanoseconds;
  if (born || !generation || !other.generation) return sameTime;
  return *generation == *other.generation;
}

std::optional<Identity> identityOf(int fd) { return statxIdentity(fd, "", AT_EMPTY_PATH | lookFlags); }

std::optional<Identity> identityAt(int folder, const std::string& name) {
  if (!plainName(name)) return std::nullopt;
  return statxIdentity(folder, name.c_str(), lookFlags);
}

std::string Unreached::sentence() const {
  switch (kind) {
    case Kind::none: return "";
    case Kind::link: return "a link took the place of " + where;
    case Kind::notFolder: return where + " is no longer a folder";
    case Kind::missing: return where + " isn't there any more";
    case Kind::notPlain: return where + " is not a plain absolute path";
    case Kind::failed: return where + ": " + std::strerror(error);
    case Kind::untrusted: return why;
  }
  return "";
}

void setWalkSeams(WalkSeams seams) { walkSeams().set(seams); }

int openBeneath(int root, const std::string& relative, int flags) {
  flags |= O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
  if (relative.empty()) return ::openat(root, ".", flags & ~O_NOFOLLOW);
  const auto parts = splitPath(relative);
  for (const auto& part : parts)
    if (!plainName(part)) {
      errno = EINVAL;
      return -1;
    }
  if (useOpenat2()) {
    open_how how{};
    how.flags = static_cast<std::uint64_t>(flags);
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS | RESOLVE_BENEATH;
    return static_cast<int>(::syscall(SYS_openat2, root, relative.c_str(), &how, sizeof how));
  }
  int at = root;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    const int next = ::openat(at, parts[i].c_str(), stepFlags);
    if (at != root) ::close(at);
    if (next < 0) return -1;
    at = next;
  }
  const int fd = ::openat(at, parts.back().c_str(), flags);
  const int error = errno;
  if (at != root) ::close(at);
  errno = error;
  return fd;
}

std::string trustedHome() { return trustedRoot(homeDir()).real; }

std::string reachedForm(const std::string& path) {
  const auto root = rootHolding(path);
  if (!root || !root->followed()) return path;
  const std::string rest = path.substr(root->name.size());
  if (rest.empty()) return root->real;
  return root->real == "/" ? rest : root->real + rest;
}

namespace {

// A walk to a root whose link isn't followed would stop at that link; it says why the link isn't
// followed rather than that a link took a folder's place.
std::optional<Unreached> untrustedOn(const std::string& path) {
  const auto root = unfollowedRootHolding(path);
  if (!root) return std::nullopt;
  return Unreached{.kind = Unreached::Kind::untrusted, .where = root->link, .error = ELOOP, .why = root->sentence()};
}

}  // namespace

HeldFolder::HeldFolder(HeldFolder&& other) noexcept { *this = std::move(other); }

HeldFolder& HeldFolder::operator=(HeldFolder&& other) noexcept {
  if (this == &other) return *this;
  if (fd_ >= 0) ::close(fd_);
  fd_ = other.fd_;
  other.fd_ = -1;
  path_ = std::move(other.path_);
  failure_ = std::move(other.failure_);
  return *this;
}

HeldFolder::~HeldFolder() {
  if (fd_ >= 0) ::close(fd_);
}

HeldFolder HeldFolder::unreached(Unreached failure) {
  HeldFolder folder;
  folder.path_ = failure.where;
  folder.failure_ = std::move(failure);
  return folder;
}

HeldFolder HeldFolder::step(int at, const std::string& atPath, const std::string& name) {
  std::string path = joinPath(atPath, name);
  const int fd = openStep(at, name.c_str());
  if (fd < 0) return unreached(stopped(at, name, std::move(path), errno));
  return HeldFolder(fd, std::move(path));
}

HeldFolder HeldFolder::walk(const std::string& path, std::optional<unsigned> making) {
  const std::string form = reachedForm(path);
  if (!plainAbsolute(form)) return unreached({.kind = Unreached::Kind::notPlain, .where = path, .error = EINVAL});
  if (auto untrusted = untrustedOn(form)) return unreached(std::move(*untrusted));
  // "/" is no link: the one name opened without the walk's own step.
  const int root = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (root < 0) return unreached({.kind = Unreached::Kind::failed, .where = "/", .error = errno});
  HeldFolder at(root, "/");
  for (const auto& part : splitPath(form)) {
    HeldFolder next = step(at.fd_, at.path_, part);
    if (!next.held() && making && next.failure_.kind == Unreached::Kind::missing &&
        (::mkdirat(at.fd_, part.c_str(), *making) == 0 || errno == EEXIST))
      next = step(at.fd_, at.path_, part);
    at = std::move(next);
    if (!at.held()) break;
  }
  return at;
}

HeldFolder HeldFolder::reach(const std::string& path) { return walk(path, std::nullopt); }

HeldFolder HeldFolder::reachMaking(const std::string& path, unsigned mode) { return walk(path, mode); }

HeldFolder HeldFolder::folder(const std::string& name) const {
  if (fd_ < 0) return unreached(failure_);
  if (!plainName(name))
    return unreached({.kind = Unreached::Kind::notPlain, .where = joinPath(path_, name), .error = EINVAL});
  return step(fd_, path_, name);
}

int HeldFolder::openToList() const {
  if (fd_ < 0) {
    errno = EBADF;
    return -1;
  }
  return ::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

HeldFolder HeldFolder::duplicate() const {
  if (fd_ < 0) return unreached(failure_);
  const int fd = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return unreached({.kind = Unreached::Kind::failed, .where = path_, .error = errno});
  return HeldFolder(fd, path_);
}

int HeldFolder::release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

int HeldFolder::removeFile(const std::string& name) const {
  if (fd_ < 0) return failure_.error ? failure_.error : EBADF;
  if (!plainName(name)) return EINVAL;
  // Without AT_REMOVEDIR a folder by that name stays (EISDIR).
  return ::unlinkat(fd_, name.c_str(), 0) == 0 || errno == ENOENT ? 0 : errno;
}

HeldItem HeldItem::reach(const std::string& path) {
  const std::string form = reachedForm(path);
  if (!plainAbsolute(form) || splitPath(form).empty())
    return {.parent = HeldFolder::unreached({.kind = Unreached::Kind::notPlain, .where = path, .error = EINVAL}),
            .name = lastComponent(path)};
  return in(HeldFolder::reach(parentPath(form)), lastComponent(form));
}

HeldItem HeldItem::in(HeldFolder parent, std::string name) {
  HeldItem item{.parent = std::move(parent), .name = std::move(name)};
  if (item.parent.held()) item.now = identityAt(item.parent.fd(), item.name);
  return item;
}

std::string HeldItem::path() const { return joinPath(parent.path(), name); }

bool HeldItem::holds(const Identity& listed) const { return now && *now == listed; }

ListedPath ListedPath::now(const std::string& path) { return {path, HeldItem::reach(path).now}; }

}  // namespace orvane::platform
