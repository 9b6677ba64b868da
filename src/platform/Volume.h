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
};

std::optional<VolumeFigures> rootVolume();

// The root volume's label, else "Root"; looked up once per process.
const std::string& rootVolumeName();

}  // namespace orvane::platform
