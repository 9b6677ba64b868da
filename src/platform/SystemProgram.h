#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/Failure.h"

namespace orvane::platform {

struct SystemProgram {
  std::optional<std::string> path;  // the candidate to run, as named (a multi-call program tells by its name)
  // Otherwise why not: what is wrong with the first candidate that exists ("/usr/bin/pkexec can be
  // changed by users other than root"); absent when one is taken or none of them exists.
  std::optional<Failure> refusal;
};

// A program that runs with the administrator's rights, or asks for them, is taken only from the
// system: from the first of `candidates` (fixed absolute paths) that is a regular, executable file
// belonging to root that no one else may change, in folders only root may change (a folder anyone
// may write into counts when it is root's and sticky: no one else can swap what root put there).
// Never a search of PATH or of folders the user's tools install into (~/.local/bin, ~/.cargo/bin,
// /usr/local/bin), where anything the user runs can drop a look-alike that shows a fake password
// dialog.
SystemProgram systemProgram(const std::vector<std::string>& candidates);

}  // namespace orvane::platform
