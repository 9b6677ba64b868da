#pragma once

#include <string>

namespace orvane::platform {

// Clears the immutable and append-only attributes (FS_IOC_SETFLAGS, what `chattr -i -a` does)
// of `path` and everything below it, so a second delete can succeed. Walks through descriptors
// opened with O_NOFOLLOW and never follows a symbolic link. Best effort: failures are ignored
// (clearing the immutable flag needs CAP_LINUX_IMMUTABLE).
void clearProtection(const std::string& path);

}  // namespace orvane::platform
