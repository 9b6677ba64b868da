#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Types.h"

namespace orvane {

// One directory entry from a bulk listing.
struct Entry {
  std::string name;
  bool isDir = false;          // a real directory; symbolic links are not
  ByteCount size = 0;          // allocated bytes (blocks × 512); a directory's own blocks, not its content's
  std::uint64_t fileID = 0;    // inode number
  std::uint64_t device = 0;    // the entry's device (inode numbers repeat across devices)
  std::uint32_t links = 1;     // hard-link count; 1 for directories
  ByteCount privateSize = 0;   // bytes not shared with clones; equal to size where blocks can't be shared
};

namespace platform {

// Lists one directory with getdents64 into a 64 KiB buffer and one statx per entry. The path
// itself is followed when it is a link. Absent when it can't be opened.
std::optional<std::vector<Entry>> listDirectory(const std::string& path);

// Same listing from an open directory descriptor (which it does not close).
std::optional<std::vector<Entry>> listDirectory(int dirfd);

// The same listing handed over one entry at a time, so a walk keeps only what it needs of each.
// The entry is reused between calls (a visitor keeps a name by moving it out), and the visitor
// must not list another folder on the same thread, whose buffer this listing reads from.
void forEachEntry(int dirfd, const std::function<void(Entry&)>& visit);

// Whether the volume holding this descriptor can share blocks between files (Btrfs, XFS with
// reflink); decided once per mounted volume.
bool volumeSharesBlocks(int fd);

// Bytes of a regular file's extents that no other file shares (FIEMAP), capped at `allocated`.
ByteCount privateBytes(int fd, ByteCount allocated);

// The path itself as an entry (a final link is not followed; its name is the last component).
// Absent when nothing is there.
std::optional<Entry> entryAt(const std::string& path);

// An open directory descriptor, closed when destroyed. Only `open` follows a link at its path;
// `child` never follows one, so a walk through children stays inside the tree it started in.
class Directory {
 public:
  static Directory open(const std::string& path);
  Directory child(const std::string& name) const;
  Directory(Directory&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  Directory& operator=(Directory&& other) noexcept;
  ~Directory();

  bool valid() const { return fd_ >= 0; }
  int fd() const { return fd_; }

 private:
  explicit Directory(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace platform

}  // namespace orvane
