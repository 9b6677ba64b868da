#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/Held.h"

namespace orvane::platform {

struct FileTime {
  std::int64_t sec = 0;
  std::int64_t nsec = 0;
  bool operator==(const FileTime&) const = default;
};

// One file's status as statx reports it, never following a final symbolic link.
struct FileStatus {
  std::uint64_t dev = 0;
  std::uint64_t ino = 0;
  std::uint32_t mode = 0;  // type and permission bits
  std::uint32_t uid = 0;
  std::uint32_t gid = 0;
  std::uint64_t links = 0;
  std::int64_t size = 0;
  std::int64_t allocated = 0;  // blocks × 512
  std::int64_t blockSize = 0;  // the file system's preferred unit of I/O, its block size
  FileTime accessed;
  FileTime modified;
  FileTime changed;
  std::optional<FileTime> created;  // where the file system reports a birth time
  bool isProtected = false;         // immutable or append-only

  bool isRegular() const;
  bool isDirectory() const;
  // Who the file is, as Held.h's identityOf says: the birth time where there is one, else the
  // change time.
  Identity identity() const;
};

std::optional<FileStatus> fileStatus(const std::string& path);
std::optional<FileStatus> fileStatus(int fd);
std::optional<FileStatus> followedStatus(const std::string& path);  // follows symbolic links

// An owned file descriptor, closed when destroyed.
class FileHandle {
 public:
  FileHandle() = default;
  explicit FileHandle(int fd) : fd_(fd) {}
  ~FileHandle();
  FileHandle(FileHandle&& other) noexcept : fd_(other.release()) {}
  FileHandle& operator=(FileHandle&& other) noexcept;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int release();

 private:
  int fd_ = -1;
};

// Read-only, no final link followed, close-on-exec, without touching the access time where the
// caller may; non-blocking so a FIFO swapped in for a regular file can't stall the caller.
FileHandle openForReading(const std::string& path);

// The file `listed` names, opened as openForReading opens one, only while it is the file that was
// listed: reached from the root as Held.h says, compared by its Identity, and opened through the
// entry compared, so neither a link put in the place of a folder on the way nor another file put
// at its name is ever opened.
struct ListedFile {
  enum class Miss {
    none,      // opened, or the system refused the open (`error`)
    missing,   // nothing is at its name, or a folder on the way is gone
    replaced,  // another file is at its name (or nothing was there when it was listed)
    unreached  // a link or a file took the place of a folder on the way (`why`)
  };
  FileHandle file;
  Miss miss = Miss::none;
  int error = 0;    // errno of a refused open
  Unreached unreached;  // for `unreached`: why the walk stopped ("a link took the place of <folder>")
};
ListedFile openListed(const ListedPath& listed);

bool seekTo(int fd, std::int64_t offset);

// Reads from the current offset until `size` bytes or end of file; -1 on a read error.
long long readFully(int fd, char* buffer, std::size_t size);

// Tells the kernel the file will be read from start to end, so it reads ahead further.
void adviseSequential(int fd);

// Starts reading the range into the page cache and returns without waiting (POSIX_FADV_WILLNEED);
// pages already cached cost nothing.
void readAhead(int fd, std::int64_t offset, std::int64_t length);

// Lets the kernel drop the file's cached pages once they were read (the stand-in for reading
// without the page cache).
void dropCachedPages(int fd);

// FIDEDUPERANGE: asks the kernel to share `length` bytes at `offset` of `dest` with the same bytes
// of `source`. The kernel locks both files, compares the two ranges byte for byte and shares the
// blocks only when they are equal, in place: the destination keeps its inode, metadata and dates,
// and a write that races the call lands either before the comparison or after the sharing.
struct SharedRange {
  enum class Outcome { same, differs, failed };
  Outcome outcome = Outcome::failed;
  std::int64_t bytes = 0;  // shared, when `same`; may be fewer than asked for
  int error = 0;           // errno, when `failed`
};
SharedRange shareRange(int source, int dest, std::int64_t offset, std::int64_t length);
// The same range of `source` with each of `dests` in one call (at most kShareDestinations), one
// outcome per destination in their order. The kernel takes them one after another, holding the
// source locked for each: one call spares the callers taking turns for that lock.
inline constexpr std::size_t kShareDestinations = 64;
std::vector<SharedRange> shareRange(int source, const std::vector<int>& dests, std::int64_t offset, std::int64_t length);

// The extents of a file that no other file shares, where they overlap [offset, offset + length),
// clipped to it; absent when the file system has no extent map.
struct Extent {
  std::int64_t offset = 0;
  std::int64_t length = 0;
};
std::optional<std::vector<Extent>> ownExtents(int fd, std::int64_t offset, std::int64_t length);
// Bytes of the extents that lie in [offset, offset + length).
std::int64_t bytesWithin(const std::vector<Extent>& extents, std::int64_t offset, std::int64_t length);

// Whether a clone error means that the volume (or the pair of files) can't share blocks.
bool isCloneUnsupported(int error);

// Whether the volume holding `path` can clone files: Btrfs, or XFS made with reflink.
bool volumeCanClone(const std::string& path);

// Inode flags (FS_IOC_GETFLAGS); protected means immutable or append-only.
std::optional<unsigned> fileFlags(int fd);
bool hasProtectedFlags(unsigned flags);

// Names in a folder that begin with `prefix`, from the directory entries alone (nothing is stat'ed),
// the folder reached from the root as Held.h says.
std::vector<std::string> namesStartingWith(const std::string& folder, const std::string& prefix);

std::string errorText(int error);

}  // namespace orvane::platform
