#pragma once

#include <functional>
#include <string>

// What kind of file git would meet at a path of a repository, and a walk over a repository's
// folders that looks at every entry without opening any file. Shared by GitSafety's own source
// files only.
namespace orvane::GitSafety::Files {

enum class Kind { absent, regular, folder, link, socket, other };

// The entry at `path` itself, or with `follow` where a link there leads (a dangling link is absent).
Kind kindAt(const std::string& path, bool follow);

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

// Visits every entry below `folder` (the folder itself followed when it is a link, no link below
// it), handing `visit` the entry's path relative to `folder` and its kind. Each entry spends one
// of `budget`; a walk that runs out of it, or meets folders nested deeper than Orvane walks, ends
// with tooMany. A folder that can't be listed is passed over.
End walk(const std::string& folder, long& budget, const std::function<Step(const std::string&, Kind)>& visit);

}  // namespace orvane::GitSafety::Files
