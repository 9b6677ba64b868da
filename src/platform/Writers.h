#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <optional>
#include <string>

namespace orvane::platform {

enum class OthersWrite { no, yes, unknown };

// Whether anyone but `user` and root may write in the folder that `folder` holds (any descriptor
// of it, O_PATH too) and whose status is `status`, as the kernel decides it: the mode bits and the
// folder's POSIX access list, whose named users and named groups may write as far as its mask
// lets them (with an access list, the mode's group bits are that mask). A group that may write
// counts as the user only when it is the user's own: named as the user, no entry of the group
// database with its gid (from every source NSS lists, a second entry made with groupadd -o too)
// listing anyone else, and no one else's primary group, as the user groups Debian and Ubuntu make
// are, in which a umask of 002 leaves folders group-writable. Unknown when that can't be told: an access list that can't be
// read or isn't the kernel's format, a group or the accounts that can't be listed. Who owns the
// folder (its owner may change all of this) is the caller's question.
OthersWrite othersMayWrite(int folder, const struct stat& status, uid_t user);

// The command that takes from everyone but `user` and root the right to write in that folder, the
// folder written as `written` (already as bash reads it back): "chmod go-w ~", "setfacl -x
// u:bob ~", several joined with "&&". Absent when no one else may write, or who may can't be told.
// The folder's owner runs it.
std::optional<std::string> stoppingOthers(int folder, const struct stat& status, uid_t user, const std::string& written);

}  // namespace orvane::platform
