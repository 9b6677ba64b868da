#pragma once

#include <cstdint>
#include <unordered_map>

#include "platform/Listing.h"
#include "platform/Types.h"

namespace orvane {

// The hard-linked files (two or more links) met while measuring a tree. Such a file is freed with
// the tree only when every one of its links lies inside it (Cargo links its binaries within
// target/), so its private bytes become freeable once as many links have been met as it has;
// until then it is shared with something outside. A file is forgotten as soon as it is complete,
// so the memory held is that of the files whose other links are still to be met.
class LinkTally {
 public:
  // A file is known by device and inode: inode numbers repeat across file systems.
  struct Key {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& key) const { return std::hash<std::uint64_t>()(key.inode * 1000003 ^ key.device); }
  };

  struct Change {
    ByteCount completed = 0;  // private bytes of the files whose every link has now been met
    ByteCount repeated = 0;   // allocated bytes of links met again: the file was counted already
  };

  // One link of a file with two or more links.
  Change meet(const Entry& entry);
  // The links met in another tree (a sibling folder, another path of the same item).
  Change merge(LinkTally&& other);

  bool empty() const { return open_.empty(); }
  std::size_t size() const { return open_.size(); }

 private:
  struct Open {
    std::uint32_t met = 0;
    std::uint32_t links = 0;
    ByteCount size = 0;
    ByteCount privateSize = 0;
  };

  Change add(const Key& key, const Open& seen);

  std::unordered_map<Key, Open, KeyHash> open_;
};

}  // namespace orvane
