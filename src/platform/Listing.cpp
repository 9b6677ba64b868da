#include "platform/Listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <linux/stat.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/FolderNames.h"
#include "platform/Paths.h"

namespace orvane {

namespace platform {

namespace {

constexpr std::size_t listingBufferSize = 65536;
constexpr unsigned mountIdUnique = 0x4000;  // STATX_MNT_ID_UNIQUE, newer than these headers
constexpr unsigned statxMask = STATX_TYPE | STATX_INO | STATX_NLINK | STATX_BLOCKS | STATX_MNT_ID | mountIdUnique;
constexpr int statxFlags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | AT_STATX_DONT_SYNC;

// The first version of XFS's geometry request; its layout has been fixed since the beginning, and
// the kernel fills `flags` (which tells reflink support) for every version. One ioctl per device
// is the cheapest reliable test: XFS without reflink looks the same as XFS with it to statfs.
struct XfsGeometryV1 {
  std::uint32_t blocksize, rtextsize, agblocks, agcount, logblocks, sectsize, inodesize, imaxpct;
  std::uint64_t datablocks, rtblocks, rtextents, logstart;
  unsigned char uuid[16];
  std::uint32_t sunit, swidth;
  std::int32_t version;
  std::uint32_t flags, logsectsize, rtsectsize, dirblocksize;
};
constexpr unsigned long xfsGeometryV1Request = _IOR('X', 100, XfsGeometryV1);
constexpr std::uint32_t xfsReflinkFlag = 1u << 20;

bool fileSystemSharesBlocks(int fd) {
  struct statfs info;
  if (::fstatfs(fd, &info) != 0) return false;
  if (info.f_type == BTRFS_SUPER_MAGIC) return true;
  if (info.f_type != XFS_SUPER_MAGIC) return false;
  XfsGeometryV1 geometry{};
  // Should the request fail, FIEMAP still gives the right answer on XFS, only at a cost.
  if (::ioctl(fd, xfsGeometryV1Request, &geometry) != 0) return true;
  return (geometry.flags & xfsReflinkFlag) != 0;
}

// A device number alone is reused when a volume is unmounted and another (say a loop image
// without reflink) is mounted, so the answer is kept per mount as well. The mount id comes free
// with each statx.
struct Volume {
  dev_t device = 0;
  std::uint64_t mount = 0;
  bool operator==(const Volume&) const = default;
};

struct VolumeHash {
  std::size_t operator()(const Volume& volume) const {
    return std::hash<std::uint64_t>()(volume.device * 1000003 ^ volume.mount);
  }
};

Volume volumeOf(const struct statx& info) {
  return {makedev(info.stx_dev_major, info.stx_dev_minor), info.stx_mnt_id};
}

struct DeviceSharing {
  std::mutex lock;
  std::unordered_map<Volume, bool, VolumeHash> byVolume;
};

DeviceSharing& deviceSharing() {
  static DeviceSharing sharing;
  return sharing;
}

// A scan stays on one device almost always, so each thread remembers its last answer and takes
// the shared lock only when the device changes.
struct LastVolume {
  Volume volume;
  bool known = false;
  bool shares = false;
};
thread_local LastVolume lastVolume;

std::optional<bool> knownSharing(const Volume& volume) {
  if (lastVolume.known && lastVolume.volume == volume) return lastVolume.shares;
  auto& sharing = deviceSharing();
  std::lock_guard guard(sharing.lock);
  auto found = sharing.byVolume.find(volume);
  if (found == sharing.byVolume.end()) return std::nullopt;
  lastVolume = {volume, true, found->second};
  return found->second;
}

bool decideSharing(const Volume& volume, int fd) {
  bool shares = fileSystemSharesBlocks(fd);
  auto& sharing = deviceSharing();
  std::lock_guard guard(sharing.lock);
  auto [stored, added] = sharing.byVolume.emplace(volume, shares);
  lastVolume = {volume, true, stored->second};
  return stored->second;
}

ByteCount privateSizeOf(int dirfd, const char* name, const struct statx& info, ByteCount size) {
  if (!S_ISREG(info.stx_mode) || size == 0) return size;
  Volume volume = volumeOf(info);
  auto shares = knownSharing(volume);
  if (shares && !*shares) return size;
  int fd = openForExtents(dirfd, name);
  if (fd < 0) return size;
  ByteCount result = size;
  if (shares || decideSharing(volume, fd)) result = privateBytes(fd, size);
  ::close(fd);
  return result;
}

// A folder's own blocks (its list of names: 4 KiB and up on ext4, more for a folder of thousands)
// are freed with it, so they count as du counts them. Its link count only tells how many
// subfolders it has, so it is never taken for hard links.
EntryType typeOfMode(unsigned mode) {
  if (S_ISREG(mode)) return EntryType::regular;
  if (S_ISDIR(mode)) return EntryType::folder;
  if (S_ISLNK(mode)) return EntryType::link;
  if (S_ISSOCK(mode)) return EntryType::socket;
  return EntryType::other;
}

bool fillFromStatx(int dirfd, const char* name, Entry& entry, ListingOptions options = {}) {
  struct statx info;
  if (::statx(dirfd, name, statxFlags, statxMask, &info) != 0) return false;
  entry.fileID = info.stx_ino;
  entry.size = static_cast<ByteCount>(info.stx_blocks) * 512;
  entry.device = makedev(info.stx_dev_major, info.stx_dev_minor);
  entry.type = typeOfMode(info.stx_mode);
  entry.mount = info.stx_mask & (STATX_MNT_ID | mountIdUnique) ? info.stx_mnt_id : 0;
  if (S_ISDIR(info.stx_mode)) {
    entry.isDir = true;
    entry.privateSize = entry.size;
    return true;
  }
  entry.links = info.stx_nlink;
  entry.privateSize = options.privateSizes ? privateSizeOf(dirfd, name, info, entry.size) : entry.size;
  return true;
}

char* listingBuffer() {
  thread_local std::unique_ptr<char[]> buffer;
  if (!buffer) buffer.reset(new char[listingBufferSize]);  // new aligns to 16, enough for dirent64
  return buffer.get();
}

}  // namespace

std::optional<std::vector<Entry>> listDirectory(const std::string& path, ListingOptions options) {
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  auto entries = listDirectory(fd, options);
  ::close(fd);
  return entries;
}

std::optional<std::vector<Entry>> listDirectory(int dirfd, ListingOptions options) {
  std::vector<Entry> entries;
  forEachEntry(dirfd, [&](Entry& entry) { entries.push_back(std::move(entry)); }, options);
  return entries;
}

std::optional<std::vector<Entry>> listDirectory(const HeldFolder& folder, ListingOptions options) {
  const int fd = folder.openToList();
  if (fd < 0) return std::nullopt;
  auto entries = listDirectory(fd, options);
  ::close(fd);
  return entries;
}

void forEachEntry(int dirfd, const std::function<void(Entry&)>& visit, ListingOptions options) {
  Entry entry;
  forEachName(dirfd, listingBuffer(), listingBufferSize, [&](const char* name) {
    entry.name.assign(name);  // keeps the capacity of earlier names: no allocation
    entry.isDir = false;
    entry.links = 1;
    if (fillFromStatx(dirfd, name, entry, options)) visit(entry);  // else gone or unreadable
  }, options.ownNames);
}

// O_NOATIME keeps a scan from touching access times, which other screens read as "last used";
// the kernel allows it only to the file's owner, so anyone else opens without it.
int openForExtents(int dirfd, const char* name) {
  constexpr int flags = O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
  int fd = ::openat(dirfd, name, flags | O_NOATIME);
  if (fd < 0 && errno == EPERM) fd = ::openat(dirfd, name, flags);
  return fd;
}

bool volumeSharesBlocks(int fd) {
  struct statx info;
  if (::statx(fd, "", AT_EMPTY_PATH, STATX_MNT_ID | mountIdUnique, &info) != 0) return false;
  Volume volume = volumeOf(info);
  if (auto known = knownSharing(volume)) return *known;
  return decideSharing(volume, fd);
}

ByteCount privateBytes(int fd, ByteCount allocated) {
  constexpr unsigned batch = 64;
  alignas(fiemap) char storage[sizeof(fiemap) + batch * sizeof(fiemap_extent)];
  auto* map = reinterpret_cast<fiemap*>(storage);
  ByteCount unshared = 0;
  std::uint64_t start = 0;
  for (;;) {
    std::memset(storage, 0, sizeof storage);
    map->fm_start = start;
    map->fm_length = FIEMAP_MAX_OFFSET - start;
    map->fm_extent_count = batch;
    if (::ioctl(fd, FS_IOC_FIEMAP, map) != 0) return allocated;  // no extent map: all its own
    if (map->fm_mapped_extents == 0) break;
    const fiemap_extent* last = nullptr;
    for (unsigned i = 0; i < map->fm_mapped_extents; ++i) {
      last = &map->fm_extents[i];
      if (!(last->fe_flags & FIEMAP_EXTENT_SHARED)) unshared += static_cast<ByteCount>(last->fe_length);
    }
    if (last->fe_flags & FIEMAP_EXTENT_LAST) break;
    start = last->fe_logical + last->fe_length;
  }
  // Extent lengths count whole blocks past the end and, when compressed, logical bytes.
  return std::min(unshared, allocated);
}

std::optional<Entry> entryAt(const std::string& path) {
  Entry entry{.name = lastComponent(path)};
  if (!fillFromStatx(AT_FDCWD, path.c_str(), entry)) return std::nullopt;
  return entry;
}

std::optional<Entry> entryAt(int folder, const std::string& name) {
  Entry entry{.name = name};
  if (!fillFromStatx(folder, name.c_str(), entry)) return std::nullopt;
  return entry;
}

std::optional<EntryType> typeAt(const std::string& path, bool follow) {
  struct stat st;
  if ((follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0) return std::nullopt;
  return typeOfMode(st.st_mode);
}

Directory Directory::open(const std::string& path) {
  return Directory(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

Directory Directory::held(const HeldFolder& folder) { return Directory(folder.openToList()); }

Directory Directory::child(const std::string& name) const {
  if (fd_ < 0) return Directory(-1);
  return Directory(::openat(fd_, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

Directory& Directory::operator=(Directory&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

Directory::~Directory() {
  if (fd_ >= 0) ::close(fd_);
}

std::optional<std::vector<std::string>> entryNames(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return std::nullopt;
  std::vector<std::string> names;
  errno = 0;
  while (dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != ".." && !isOwnRemovalName(name)) names.emplace_back(name);
  }
  const bool failed = errno != 0;
  ::closedir(dir);
  if (failed) return std::nullopt;
  return names;
}

}  // namespace platform

}  // namespace orvane
