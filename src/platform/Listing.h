#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Held.h"
#include "platform/Types.h"

namespace orvane {

// What a directory entry is itself (a link is not followed).
enum class EntryType : std::uint8_t {
  regular,
  folder,
  link,
  socket,
  other,  // a FIFO or a device
};

// One directory entry from a bulk listing.
struct Entry {
  std::string name;
  bool isDir = false;          // a real directory; symbolic links are not
  ByteCount size = 0;          // allocated bytes (blocks × 512); a directory's own blocks, not its content's
  std::uint64_t fileID = 0;    // inode number
  std::uint64_t device = 0;    // the entry's device (inode numbers repeat across devices)
  std::uint32_t links = 1;     // hard-link count; 1 for directories
  ByteCount privateSize = 0;   // bytes not shared with clones; equal to size where blocks can't be shared
  EntryType type = EntryType::regular;
  // The mount it lies on: a bind mount shares its source's device, so only this tells it apart.
  // 0 where the kernel's statx doesn't tell (before 5.8).
  std::uint64_t mount = 0;
};

namespace platform {

struct ListingOptions {
  // Each regular file's bytes not shared with clones, for which every one on a volume that shares
  // blocks is opened and its extents read; without, privateSize is its allocated size. A walk that
  // doesn't count bytes leaves them out.
  bool privateSizes = true;
  // The names of Orvane's own removals (platform::isOwnRemovalName), which a listing leaves out:
  // no list shows one as an item. A check of what a removal would lose lists them too.
  bool ownNames = false;
};

// Lists one directory with getdents64 into a 64 KiB buffer and one statx per entry. The path
// itself is followed when it is a link. Absent when it can't be opened.
std::optional<std::vector<Entry>> listDirectory(const std::string& path, ListingOptions options = {});

// Same listing from an open directory descriptor (which it does not close).
std::optional<std::vector<Entry>> listDirectory(int dirfd, ListingOptions options = {});
// Same listing of a folder held from the root (platform/Held.h); absent when it isn't held or
// can't be read.
std::optional<std::vector<Entry>> listDirectory(const HeldFolder& folder, ListingOptions options = {});

// The same listing handed over one entry at a time, so a walk keeps only what it needs of each.
// The entry is reused between calls (a visitor keeps a name by moving it out), and the visitor
// must not list another folder on the same thread, whose buffer this listing reads from.
void forEachEntry(int dirfd, const std::function<void(Entry&)>& visit, ListingOptions options = {});

// Whether the volume holding this descriptor can share blocks between files (Btrfs, XFS with
// reflink); decided once per mounted volume.
bool volumeSharesBlocks(int fd);

// Bytes of a regular file's extents that no other file shares (FIEMAP), capped at `allocated`.
ByteCount privateBytes(int fd, ByteCount allocated);

// The names of the entries of `folder` ("." and ".." and Orvane's own removals left out), nothing looked at but the
// listing; a link at `folder` itself is followed, as a listing by path always was. Absent when it
// can't be read.
std::optional<std::vector<std::string>> entryNames(const std::string& folder);

// The path itself as an entry (a final link is not followed; its name is the last component).
// Absent when nothing is there.
std::optional<Entry> entryAt(const std::string& path);
// The entry `name` of the open folder `folder` (an O_PATH descriptor will do), a link taken as
// itself. Absent when nothing is there.
std::optional<Entry> entryAt(int folder, const std::string& name);

// What is at `path`, or with `follow` what a link there leads to. Absent when nothing is there (a
// dangling link followed included).
std::optional<EntryType> typeAt(const std::string& path, bool follow);

// An open directory descriptor, closed when destroyed. Only `open` follows a link at its path;
// `child` never follows one, so a walk through children stays inside the tree it started in.
class Directory {
 public:
  static Directory open(const std::string& path);
  // The folder held from the root (platform/Held.h), opened to list; not valid when it can't be.
  static Directory held(const HeldFolder& folder);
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
