#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// What kind of file git would meet at a path of a repository, and a walk over a repository's
// folders that looks at every entry without opening any file. Shared by GitSafety's own source
// files only.
namespace orvane::GitSafety::Files {

// `mounted`: a file or folder on another mount than the folder a walk compares with (WalkOptions).
enum class Kind { absent, regular, folder, link, socket, other, mounted };

// The entry at `path` itself, or with `follow` where a link there leads (a dangling link is absent).
Kind kindAt(const std::string& path, bool follow);

// The id of the mount that `path` (not followed when it is a link) lies on; a bind mount shares
// its source's device, so only the mount id tells it apart. Absent when it can't be looked at.
std::optional<std::uint64_t> mountOf(const std::string& path);

// Whether git can open a file of this kind without waiting: a FIFO waits for a writer that never
// comes, and a device may wait or never end. A socket can't be opened at all, so open fails at
// once.
bool opensWithoutWaiting(Kind kind);

// What a visit tells the walk.
enum class Step {
  next,  // go on (and into the entry, when it is a folder)
  skip,  // go on, but not into this folder
  stop,  // end the walk
};

// How a walk ended.
enum class End { done, stopped, tooMany };

struct WalkOptions {
  // When set, an entry on any other mount than this one (its mount id can't be read counts as
  // another) is visited as `mounted` and not entered.
  std::optional<std::uint64_t> mount;
};

// Visits every entry below `folder` (the folder itself followed when it is a link, no link below
// it), handing `visit` the entry's path relative to `folder` and its kind. Each entry spends one
// of `budget`; a walk that runs out of it, or meets folders nested deeper than Orvane walks, ends
// with tooMany. A folder that can't be listed is passed over.
End walk(const std::string& folder, long& budget, const std::function<Step(const std::string&, Kind)>& visit,
         WalkOptions options = {});

}  // namespace orvane::GitSafety::Files
