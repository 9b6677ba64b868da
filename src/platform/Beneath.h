#pragma once

#include <string>

namespace orvane::platform {

// The folder holding `path`, reached from `base` through folders opened with O_NOFOLLOW at every
// component below it, so a symbolic link anywhere below the base stops the walk instead of
// leading elsewhere. `base` itself is trusted as the caller names it.
struct Beneath {
  int fd = -1;       // the parent folder, owned (closed on destruction); -1 on failure
  std::string name;  // the final component of `path`
  int error = 0;     // EINVAL when `path` isn't strictly below `base` or has "." or "..", else errno

  Beneath(const std::string& path, const std::string& base);
  ~Beneath();
  Beneath(const Beneath&) = delete;
  Beneath& operator=(const Beneath&) = delete;
};

}  // namespace orvane::platform
