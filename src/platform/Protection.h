#pragma once

namespace orvane::platform {

// Clears the immutable and append-only attributes (FS_IOC_SETFLAGS, what `chattr -i -a` does)
// of an open file or folder, so that a delete can go on. True when any was set and is now
// cleared; false otherwise (clearing the immutable flag needs CAP_LINUX_IMMUTABLE). Which files
// may be cleared is the caller's decision: the delete clears only what lies inside its item.
bool clearProtection(int fd);

}  // namespace orvane::platform
