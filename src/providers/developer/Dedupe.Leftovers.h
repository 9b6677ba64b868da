#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/Clone.h"
#include "platform/Held.h"

// Older versions made a temporary clone beside each copy and renamed it over the copy; a crash
// could leave one behind. Sharing in place makes none, so this sweep is only for those that older
// runs may have left, named as OrvSafety::isLeftoverCloneName says, nothing else.
namespace orvane::Dedupe {

// What a listing of `folder` saw of leftovers of older versions: its names that begin with
// OrvSafety::leftoverClonePrefix. Sharing the files found there then looks for leftovers without listing it again.
void noteListing(const std::string& folder, const std::vector<std::string>& prefixedNames);

// A leftover lies beside the copy whose place it was to take. One that some process holds open
// may still be in an older version's hands; it stays. Each is reached from the root, and only the
// file that was examined is removed, through the road under the guard of leftovers
// (OrvSafety::leftoverClone: its name decides, wherever it lies, and the examination that it holds
// the kept file's bytes), which reaches it again and compares it with what was examined. What the
// road left of those it was to remove, in the words of its failures.
std::vector<std::string> sweepLeftovers(const platform::ListedPath* copies, std::size_t count, int keep,
                                        const platform::FileStatus& kept);

}  // namespace orvane::Dedupe
