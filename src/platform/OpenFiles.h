#pragma once

#include <cstdint>
#include <functional>
#include <unordered_set>

namespace orvane::OpenFiles {

// One regular file that a process holds open.
struct Key {
  std::uint64_t dev = 0;
  std::uint64_t ino = 0;
  bool operator==(const Key&) const = default;
};

struct KeyHash {
  std::size_t operator()(const Key& key) const {
    return std::hash<std::uint64_t>()(key.ino) ^ (std::hash<std::uint64_t>()(key.dev) << 1);
  }
};

using KeySet = std::unordered_set<Key, KeyHash>;

// Regular files open in other processes, from /proc/<pid>/fd. Processes that can't be inspected
// are skipped; this process's own descriptors never count.
KeySet snapshot();

// The last snapshot when it is younger than `maxAge` seconds, else a new one. Callers that ask
// at the same time wait for one snapshot rather than taking several.
KeySet recent(double maxAge);

}  // namespace orvane::OpenFiles
