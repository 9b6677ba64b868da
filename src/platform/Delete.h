#pragma once

#include <string>

namespace orvane::platform {

// Deletes `path` and everything below it without following a symbolic link at any depth: every
// component below `trustedBase` is opened with O_NOFOLLOW, folders are emptied through
// descriptors, and a link is removed as itself. `path` must lie below `trustedBase`.
// Returns 0 on success, else the errno of the first failure.
int removeTree(const std::string& path, const std::string& trustedBase);

}  // namespace orvane::platform
