/*
 * Wraps Linux calls for reading and comparing files. statx results become FileStatus and an
 * Identity, and FileHandle owns each descriptor it is given. openListed opens a listed file only
 * while its identity still matches, and the read helpers fill buffers and give the page cache
 * hints. shareRange sends FIDEDUPERANGE for one or more destinations, and ownExtents asks FIEMAP
 * which extents no other file shares. volumeCanClone, fileFlags and namesStartingWith tell whether
 * a volume can clone, whether a file is protected, and which names in a folder match a prefix.
 */
#include "platform/Clone.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace orvane::platform {

namespace {

FileTime fromStatx(const statx_timestamp& time) { return {time.tv_sec, time.tv_nsec}; }

// statx only tells about immutable and append-only where the file system reports those bits;
// elsewhere the inode flags are asked directly.
bool protectedFromStatx(const struct statx& sx, int fd, const char* path) {
  constexpr std::uint64_t bits = STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND;
  // The attributes are trusted only when the mask reports both bits; if either bit is unreported,
  // its absence proves nothing, so the inode flags are asked instead.
  if ((sx.stx_attributes_mask & bits) == bits) return (sx.stx_attributes & bits) != 0;
  // Other types, such as devices, FIFOs and links, count as unprotected and are never opened.
  if (!S_ISREG(sx.stx_mode) && !S_ISDIR(sx.stx_mode)) return false;
  FileHandle own;
  // Without a descriptor, the path is opened just to ask for its flags, and `own` closes it on
  // return; a failed open leaves fd negative and the answer false.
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
  // STATX_BTIME is requested, but file systems may leave it out, so the mask is checked again
  // below.
  if (::statx(dirfd, path, flags | AT_STATX_SYNC_AS_STAT, mask, &sx) != 0) return std::nullopt;
  FileStatus status;
  status.dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
  status.ino = sx.stx_ino;
  status.mode = sx.stx_mode;
  status.uid = sx.stx_uid;
  status.gid = sx.stx_gid;
  status.links = sx.stx_nlink;
  status.size = static_cast<std::int64_t>(sx.stx_size);
  // stx_blocks counts 512-byte units whatever the block size: 8 blocks give 4096 bytes.
  status.allocated = static_cast<std::int64_t>(sx.stx_blocks) * 512;
  status.blockSize = sx.stx_blksize;
  status.accessed = fromStatx(sx.stx_atime);
  status.modified = fromStatx(sx.stx_mtime);
  status.changed = fromStatx(sx.stx_ctime);
  // `created` stays empty when no birth time is reported, and identity() then falls back to the
  // change time.
  if (sx.stx_mask & STATX_BTIME) status.created = fromStatx(sx.stx_btime);
  // fileStatus(fd) passes its own descriptor here, so the flags are asked through it and the empty
  // path is never opened.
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
// _IOR folds the record's size into the request number, so these sizes are part of what the kernel
// matches.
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
  // The newer, larger request is tried first; if it is refused, the older record is read, which
  // keeps flags at the same offset.
  if (::ioctl(fd, kXfsGeometry, &geometry) == 0) return (geometry.flags & kXfsReflink) != 0;
  XfsGeometryV4 older{};
  return ::ioctl(fd, kXfsGeometryV4, &older) == 0 && (older.flags & kXfsReflink) != 0;
}

}  // namespace

bool FileStatus::isRegular() const { return S_ISREG(mode); }
bool FileStatus::isDirectory() const { return S_ISDIR(mode); }

Identity FileStatus::identity() const {
  // `born` records which of the two times was used; `type` keeps only the S_IFMT bits of the mode.
  const FileTime& time = created ? *created : changed;
  return {.device = dev,
          .inode = ino,
          .seconds = time.sec,
          .nanoseconds = static_cast<std::uint32_t>(time.nsec),
          .born = created.has_value(),
          .type = static_cast<std::uint32_t>(mode & S_IFMT)};
}

std::optional<FileStatus> fileStatus(const std::string& path) {
  // AT_SYMLINK_NOFOLLOW gives the status of a final link itself, not of its target.
  return fromStatx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, -1);
}

// AT_EMPTY_PATH with "" gives the status of the descriptor's own file.
std::optional<FileStatus> fileStatus(int fd) { return fromStatx(fd, "", AT_EMPTY_PATH, fd); }

std::optional<FileStatus> followedStatus(const std::string& path) { return fromStatx(AT_FDCWD, path.c_str(), 0, -1); }

FileHandle::~FileHandle() {
  if (fd_ >= 0) ::close(fd_);
}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  if (this != &other) {
    // This handle's descriptor is closed before it takes the other's, which release() leaves at -1
    // so it is not closed twice.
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

namespace {

constexpr int readingFlags = O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;

// Reading to compare must not make a file look recently used; O_NOATIME is only allowed to the
// file's owner (or a privileged caller), so others read it the ordinary way.
int openReading(int at, const char* path, int flags = readingFlags) {
  int fd = ::openat(at, path, flags | O_NOATIME);
  // Only EPERM is retried; any other failure returns -1 with errno from the first open.
  if (fd < 0 && errno == EPERM) fd = ::openat(at, path, flags);
  return fd;
}

}  // namespace

FileHandle openForReading(const std::string& path) { return FileHandle(openReading(AT_FDCWD, path.c_str())); }

ListedFile openListed(const ListedPath& listed) {
  ListedFile opened;
  const HeldItem item = HeldItem::reach(listed.path);
  // When the walk stopped early, a vanished folder reads as missing; a link or file in a folder's
  // place reads as unreached.
  if (!item.held()) {
    const Unreached& failure = item.parent.failure();
    opened.miss = failure.kind == Unreached::Kind::missing ? ListedFile::Miss::missing : ListedFile::Miss::unreached;
    opened.unreached = failure;
    return opened;
  }
  if (!item.now) {
    opened.miss = ListedFile::Miss::missing;
    return opened;
  }
  // The entry itself, not opened for reading yet: a FIFO or a device put at the name is only
  // looked at, and what is compared is what gets opened.
  FileHandle entry(::openat(item.parent.fd(), item.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  // A listing without an identity can't be confirmed, so it is reported as replaced even when the
  // name exists.
  if (!listed.identity || !entry || identityOf(entry.get()) != listed.identity) {
    opened.miss = !entry && errno == ENOENT ? ListedFile::Miss::missing : ListedFile::Miss::replaced;
    return opened;
  }
  // Opened again through the entry held: its /proc link, followed, leads to that very file (a
  // regular file, as it was listed), whatever took its name since. Without /proc, the name is
  // opened and compared once more.
  const std::string self = "/proc/self/fd/" + std::to_string(entry.get());
  // O_NOFOLLOW is dropped because the /proc entry is itself a link that must be followed to reach
  // the held file.
  int fd = openReading(AT_FDCWD, self.c_str(), readingFlags & ~O_NOFOLLOW);
  // Only ENOENT, meaning no /proc, falls back to the name; any other failure is kept in `error`.
  if (fd < 0 && errno == ENOENT) {
    fd = openReading(item.parent.fd(), item.name.c_str());
    if (fd >= 0 && identityOf(fd) != listed.identity) {
      ::close(fd);
      opened.miss = ListedFile::Miss::replaced;
      return opened;
    }
  }
  // With miss still none, a negative fd means the open was refused, and errno says why.
  opened.error = fd < 0 ? errno : 0;
  opened.file = FileHandle(fd);
  return opened;
}

void adviseSequential(int fd) { ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL); }

// lseek returns the new offset, so comparing it with offset also catches -1.
bool seekTo(int fd, std::int64_t offset) { return ::lseek(fd, offset, SEEK_SET) == offset; }

long long readFully(int fd, char* buffer, std::size_t size) {
  std::size_t filled = 0;
  // Reads are repeated until full or end of file: asking 16 bytes of a 10-byte file returns 10. A
  // read error returns -1 and drops the count so far.
  while (filled < size) {
    ssize_t got = ::read(fd, buffer + filled, size - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  return static_cast<long long>(filled);
}

void readAhead(int fd, std::int64_t offset, std::int64_t length) {
  ::posix_fadvise(fd, offset, length, POSIX_FADV_WILLNEED);
}

void dropCachedPages(int fd) { ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED); }

SharedRange shareRange(int source, int dest, std::int64_t offset, std::int64_t length) {
  // front() always exists: one destination gives count 1.
  return shareRange(source, std::vector<int>{dest}, offset, length).front();
}

std::vector<SharedRange> shareRange(int source, const std::vector<int>& dests, std::int64_t offset, std::int64_t length) {
  // The request is the header followed by one record per destination, as the ioctl reads it.
  const std::size_t count = std::min(dests.size(), kShareDestinations);
  alignas(file_dedupe_range) unsigned char
      storage[sizeof(file_dedupe_range) + kShareDestinations * sizeof(file_dedupe_range_info)] = {};
  auto* request = reinterpret_cast<file_dedupe_range*>(storage);
  request->src_offset = static_cast<std::uint64_t>(offset);
  request->src_length = static_cast<std::uint64_t>(length);
  request->dest_count = static_cast<std::uint16_t>(count);
  for (std::size_t i = 0; i < count; ++i) {
    request->info[i].dest_fd = dests[i];
    // Each destination is compared at the same offset as the source.
    request->info[i].dest_offset = static_cast<std::uint64_t>(offset);
  }
  int done;
  // A call interrupted by a signal is sent again whole.
  do done = ::ioctl(source, FIDEDUPERANGE, request);
  while (done != 0 && errno == EINTR);
  const int error = done != 0 ? errno : 0;
  std::vector<SharedRange> results(count);
  for (std::size_t i = 0; i < count; ++i) {
    const file_dedupe_range_info& info = request->info[i];
    SharedRange& result = results[i];
    // A failure of the whole call is given to every destination; a negative per-destination status
    // is a negated errno.
    if (error != 0) result.error = error;
    else if (info.status < 0) result.error = -info.status;
    else if (info.status == FILE_DEDUPE_RANGE_DIFFERS) result.outcome = SharedRange::Outcome::differs;
    else {
      result.outcome = SharedRange::Outcome::same;
      // bytes_deduped may be less than the length asked for.
      result.bytes = static_cast<std::int64_t>(info.bytes_deduped);
    }
  }
  return results;
}

std::optional<std::vector<Extent>> ownExtents(int fd, std::int64_t offset, std::int64_t length) {
  // Extents are fetched 64 at a time, each request covering from `start` to the end of the range.
  constexpr unsigned batch = 64;
  alignas(fiemap) char storage[sizeof(fiemap) + batch * sizeof(fiemap_extent)];
  auto* map = reinterpret_cast<fiemap*>(storage);
  const auto end = static_cast<std::uint64_t>(offset + length);
  std::vector<Extent> own;
  for (auto start = static_cast<std::uint64_t>(offset); start < end;) {
    std::memset(storage, 0, sizeof storage);
    map->fm_start = start;
    map->fm_length = end - start;
    map->fm_extent_count = batch;
    if (::ioctl(fd, FS_IOC_FIEMAP, map) != 0) return std::nullopt;
    // No mapped extents means only a hole remains up to the end.
    if (map->fm_mapped_extents == 0) break;
    const fiemap_extent* last = nullptr;
    for (unsigned i = 0; i < map->fm_mapped_extents; ++i) {
      last = &map->fm_extents[i];
      // Each extent is clipped to the range: with offset 0 and length 8192, an extent at 4096 of
      // length 8192 gives {4096, 4096}.
      const std::uint64_t from = std::max<std::uint64_t>(last->fe_logical, offset);
      const std::uint64_t to = std::min<std::uint64_t>(last->fe_logical + last->fe_length, end);
      if (!(last->fe_flags & FIEMAP_EXTENT_SHARED) && to > from)
        own.push_back({static_cast<std::int64_t>(from), static_cast<std::int64_t>(to - from)});
    }
    if (last->fe_flags & FIEMAP_EXTENT_LAST) break;
    // The next batch starts just after the last extent returned.
    start = last->fe_logical + last->fe_length;
  }
  return own;
}

std::int64_t bytesWithin(const std::vector<Extent>& extents, std::int64_t offset, std::int64_t length) {
  std::int64_t bytes = 0;
  // Each extent adds its overlap, clamped at zero: {0, 4096} within offset 2048 and length 4096
  // adds 4096 − 2048 = 2048.
  for (const auto& extent : extents)
    bytes += std::max<std::int64_t>(0, std::min(extent.offset + extent.length, offset + length) -
                                           std::max(extent.offset, offset));
  return bytes;
}

bool isCloneUnsupported(int error) {
  return error == EOPNOTSUPP || error == EXDEV || error == EINVAL || error == ENOTTY;
}

bool volumeCanClone(const std::string& path) {
  struct statfs info {};
  if (::statfs(path.c_str(), &info) != 0) return false;
  // Btrfs always counts; XFS counts only with reflink, and any other type or a failed statfs does
  // not.
  if (info.f_type == static_cast<decltype(info.f_type)>(BTRFS_SUPER_MAGIC)) return true;
  if (info.f_type != static_cast<decltype(info.f_type)>(kXfsMagic)) return false;
  // The path must open as a directory for the geometry ioctl; otherwise the answer is false.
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

bool hasProtectedFlags(unsigned flags) { return (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0; }

std::vector<std::string> namesStartingWith(const std::string& folder, const std::string& prefix) {
  std::vector<std::string> names;
  // fdopendir takes over `listing` on success, so closedir closes it; on failure it is closed
  // here.
  const int listing = HeldFolder::reach(folder).openToList();
  DIR* dir = listing >= 0 ? ::fdopendir(listing) : nullptr;
  if (!dir) {
    if (listing >= 0) ::close(listing);
    return names;
  }
  // An empty prefix matches every entry, "." and ".." included, since strncmp of zero bytes
  // returns 0.
  while (dirent* entry = ::readdir(dir))
    if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) == 0) names.emplace_back(entry->d_name);
  ::closedir(dir);
  return names;
}

std::string errorText(int error) { return std::strerror(error); }


}  // namespace orvane::platform
