#pragma once

#include <string>

namespace orvane::platform {

// Moves `from` to `to` only when nothing is at `to` (renameat2 with RENAME_NOREPLACE), so a move
// can never overwrite. Returns 0, else the errno: EEXIST when the name is taken, EXDEV when the
// two lie on different file systems (nothing is copied then).
int renameNoReplace(const std::string& from, const std::string& to);

}  // namespace orvane::platform
