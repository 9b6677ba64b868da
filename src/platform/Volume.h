#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace orvane::platform {

struct VolumeFigures {
  std::string name;            // the root volume's label, else "Root"
  std::int64_t total = 0;      // f_blocks × f_frsize
  std::int64_t free = 0;       // f_bavail × f_frsize (nothing is purgeable on Linux)
  std::int64_t available = 0;  // same as free
  // (f_blocks − f_bfree) × f_frsize, as df counts it: the blocks kept for root are neither used
  // nor free, so used + free falls short of total. Absent where the system doesn't say.
  std::optional<std::int64_t> used;
};

std::optional<VolumeFigures> rootVolume();

// The figures of the volume that holds the path, without a name.
std::optional<VolumeFigures> volumeFigures(const std::string& path);

// The root volume's label, else "Root"; looked up once per process.
const std::string& rootVolumeName();

}  // namespace orvane::platform
