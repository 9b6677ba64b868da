#include "platform/Clone.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace orvane::platform {

namespace {

FileTime fromStatx(const statx_timestamp& time) { return {time.tv_sec, time.tv_nsec}; }

// statx only tells about immutable and append-only where the file system reports those bits;
// elsewhere the inode flags are asked directly.
bool protectedFromStatx(const struct statx& sx, int fd, const char* path) {
  constexpr std::uint64_t bits = STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND;
  if ((sx.stx_attributes_mask & bits) == bits) return (sx.stx_attributes & bits) != 0;
  if (!S_ISREG(sx.stx_mode) && !S_ISDIR(sx.stx_mode)) return false;
  FileHandle own;
  if (fd < 0) {
    own = FileHandle(::open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    fd = own.get();
  }
  auto flags = fd >= 0 ? fileFlags(fd) : std::nullopt;
  return flags && hasProtectedFlags(*flags);
}

std::optional<FileStatus> fromStatx(int dirfd, const char* path, int flags, int fd) {
  struct statx sx {};
  constexpr unsigned mask = STATX_BASIC_STATS | STATX_BTIME;
  if (::statx(dirfd, path, flags | AT_STATX_SYNC_AS_STAT, mask, &sx) != 0) return std::nullopt;
  FileStatus status;
  status.dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
  status.ino = sx.stx_ino;
  status.mode = sx.stx_mode;
  status.uid = sx.stx_uid;
  status.gid = sx.stx_gid;
  status.links = sx.stx_nlink;
  status.size = static_cast<std::int64_t>(sx.stx_size);
  status.allocated = static_cast<std::int64_t>(sx.stx_blocks) * 512;
  status.accessed = fromStatx(sx.stx_atime);
  status.modified = fromStatx(sx.stx_mtime);
  status.changed = fromStatx(sx.stx_ctime);
  if (sx.stx_mask & STATX_BTIME) status.created = fromStatx(sx.stx_btime);
  status.isProtected = protectedFromStatx(sx, fd, path);
  return status;
}

// XFS tells whether it was made with reflink through its geometry ioctl. The record is declared
// here, to the byte, so that no XFS development headers are needed.
struct XfsGeometry {
  std::uint32_t before[23];  // sizes, counts, uuid, stripe unit and width, version
  std::uint32_t flags;       // at byte 92
  std::uint32_t after[40];
};
static_assert(sizeof(XfsGeometry) == 256);
struct XfsGeometryV4 {
  std::uint32_t before[23];
  std::uint32_t flags;
  std::uint32_t after[4];
};
static_assert(sizeof(XfsGeometryV4) == 112);
constexpr unsigned long kXfsGeometry = _IOR('X', 126, XfsGeometry);
constexpr unsigned long kXfsGeometryV4 = _IOR('X', 124, XfsGeometryV4);
constexpr std::uint32_t kXfsReflink = 1u << 20;
constexpr long kXfsMagic = 0x58465342;  // "XFSB"

bool xfsHasReflink(int fd) {
  XfsGeometry geometry{};
  if (::ioctl(fd, kXfsGeometry, &geometry) == 0) return (geometry.flags & kXfsReflink) != 0;
  XfsGeometryV4 older{};
  return ::ioctl(fd, kXfsGeometryV4, &older) == 0 && (older.flags & kXfsReflink) != 0;
}

}  // namespace

bool FileStatus::isRegular() const { return S_ISREG(mode); }
bool FileStatus::isDirectory() const { return S_ISDIR(mode); }

std::optional<FileStatus> fileStatus(const std::string& path) {
  return fromStatx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, -1);
}

std::optional<FileStatus> fileStatus(int fd) { return fromStatx(fd, "", AT_EMPTY_PATH, fd); }

std::optional<FileStatus> followedStatus(const std::string& path) { return fromStatx(AT_FDCWD, path.c_str(), 0, -1); }

FileHandle::~FileHandle() {
  if (fd_ >= 0) ::close(fd_);
}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.release();
  }
  return *this;
}

int FileHandle::release() {
  int fd = fd_;
  fd_ = -1;
  return fd;
}

FileHandle openForReading(const std::string& path) {
  constexpr int flags = O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
  // Reading to compare must not make a file look recently used; O_NOATIME is only allowed to the
  // file's owner (or a privileged caller), so others read it the ordinary way.
  int fd = ::open(path.c_str(), flags | O_NOATIME);
  if (fd < 0 && errno == EPERM) fd = ::open(path.c_str(), flags);
  return FileHandle(fd);
}

void adviseSequential(int fd) { ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL); }

bool seekTo(int fd, std::int64_t offset) { return ::lseek(fd, offset, SEEK_SET) == offset; }

long long readFully(int fd, char* buffer, std::size_t size) {
  std::size_t filled = 0;
  while (filled < size) {
    ssize_t got = ::read(fd, buffer + filled, size - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  return static_cast<long long>(filled);
}

void dropCachedPages(int fd) { ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED); }

NewClone cloneToNewFile(const std::string& source, const std::string& target) {
  NewClone result;
  FileHandle from = openForReading(source);
  if (!from) {
    result.error = errno;
    return result;
  }
  result.file = FileHandle(::open(target.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!result.file) {
    result.error = errno;
    return result;
  }
  if (::ioctl(result.file.get(), FICLONE, from.get()) != 0) {
    result.error = errno;
    result.file = FileHandle();
    ::unlink(target.c_str());
  }
  return result;
}

bool isCloneUnsupported(int error) {
  return error == EOPNOTSUPP || error == EXDEV || error == EINVAL || error == ENOTTY;
}

bool volumeCanClone(const std::string& path) {
  struct statfs info {};
  if (::statfs(path.c_str(), &info) != 0) return false;
  if (info.f_type == static_cast<decltype(info.f_type)>(BTRFS_SUPER_MAGIC)) return true;
  if (info.f_type != static_cast<decltype(info.f_type)>(kXfsMagic)) return false;
  FileHandle dir(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return dir && xfsHasReflink(dir.get());
}

std::optional<unsigned> fileFlags(int fd) {
  // The kernel reads and writes an int here, whatever the ioctl's declared type says.
  int flags = 0;
  if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) {
    // File systems without inode flags have none to keep.
    if (errno == ENOTTY || errno == EOPNOTSUPP) return 0u;
    return std::nullopt;
  }
  return static_cast<unsigned>(flags);
}

bool setFileFlags(int fd, unsigned flags) {
  int value = static_cast<int>(flags);
  return ::ioctl(fd, FS_IOC_SETFLAGS, &value) == 0;
}

bool hasProtectedFlags(unsigned flags) { return (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0; }

std::optional<std::vector<std::string>> xattrNames(int fd) {
  for (int attempt = 0; attempt < 4; ++attempt) {
    ssize_t size = ::flistxattr(fd, nullptr, 0);
    if (size < 0) return (errno == ENOTSUP) ? std::optional(std::vector<std::string>{}) : std::nullopt;
    if (size == 0) return std::vector<std::string>{};
    std::string buffer(static_cast<std::size_t>(size), '\0');
    ssize_t got = ::flistxattr(fd, buffer.data(), buffer.size());
    if (got < 0 && errno == ERANGE) continue;  // an attribute was added in between
    if (got < 0) return std::nullopt;
    std::vector<std::string> names;
    for (std::size_t start = 0; start < static_cast<std::size_t>(got);) {
      std::size_t end = buffer.find('\0', start);
      if (end == std::string::npos || end > static_cast<std::size_t>(got)) end = static_cast<std::size_t>(got);
      if (end > start) names.push_back(buffer.substr(start, end - start));
      start = end + 1;
    }
    return names;
  }
  return std::nullopt;
}

std::optional<std::string> xattrValue(int fd, const std::string& name) {
  for (int attempt = 0; attempt < 4; ++attempt) {
    ssize_t size = ::fgetxattr(fd, name.c_str(), nullptr, 0);
    if (size < 0) return std::nullopt;
    std::string value(static_cast<std::size_t>(size), '\0');
    ssize_t got = ::fgetxattr(fd, name.c_str(), value.data(), value.size());
    if (got < 0 && errno == ERANGE) continue;
    if (got != size) return std::nullopt;
    return value;
  }
  return std::nullopt;
}

std::optional<std::string> accessAcl(int fd) {
  if (::fgetxattr(fd, kAccessAclName, nullptr, 0) < 0 && (errno == ENODATA || errno == ENOTSUP))
    return std::string();
  return xattrValue(fd, kAccessAclName);
}

bool setXattr(int fd, const std::string& name, const std::string& value) {
  return ::fsetxattr(fd, name.c_str(), value.data(), value.size(), 0) == 0;
}

bool removeXattr(int fd, const std::string& name) {
  return ::fremovexattr(fd, name.c_str()) == 0 || errno == ENODATA;
}

bool setOwner(int fd, std::uint32_t uid, std::uint32_t gid) { return ::fchown(fd, uid, gid) == 0; }

bool setMode(int fd, std::uint32_t mode) { return ::fchmod(fd, mode & 07777) == 0; }

bool setTimes(int fd, FileTime accessed, FileTime modified) {
  const timespec times[2] = {{accessed.sec, accessed.nsec}, {modified.sec, modified.nsec}};
  return ::futimens(fd, times) == 0;
}

bool syncFile(int fd) { return ::fsync(fd) == 0; }

int renameFile(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

void discardFile(const std::string& path) {
  if (::unlink(path.c_str()) == 0 || errno == ENOENT) return;
  FileHandle file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  if (file) {
    setFileFlags(file.get(), 0);
    ::fremovexattr(file.get(), kAccessAclName);
    ::fchmod(file.get(), 0600);
  }
  ::unlink(path.c_str());
}

std::vector<std::string> namesStartingWith(const std::string& folder, const std::string& prefix) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return names;
  while (dirent* entry = ::readdir(dir))
    if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) == 0) names.emplace_back(entry->d_name);
  ::closedir(dir);
  return names;
}

std::string errorText(int error) { return std::strerror(error); }

unsigned effectiveUser() { return ::geteuid(); }

}  // namespace orvane::platform
