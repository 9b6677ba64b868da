#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Types.h"

namespace orvane::Dedupe {

// One file that the walk kept as a possible duplicate.
struct Candidate {
  std::int32_t dir = 0;  // index into Walked::dirs
  std::string name;
  ByteCount alloc = 0;
  std::uint64_t dev = 0;  // device of the walked root
  std::uint64_t fileID = 0;
};

struct Walked {
  std::vector<std::string> dirs;
  std::vector<Candidate> files;

  std::string path(const Candidate& file) const;
};

inline constexpr ByteCount kMinimumAlloc = 32768;

// Breadth-first over the roots, one level at a time in parallel, never crossing a device, keeping
// each file object at most once.
Walked walk(const std::vector<std::string>& roots);

// What a listing of `folder` saw of leftovers of older versions: its names that begin with
// OrvSafety::leftoverClonePrefix. Sharing the files found there then looks for leftovers without listing it again.
void noteListing(const std::string& folder, const std::vector<std::string>& prefixedNames);

// "/" + name below "/", else folder + "/" + name.
std::string childPath(const std::string& folder, const std::string& name);
bool isMutableKind(const std::string& name);

}  // namespace orvane::Dedupe
