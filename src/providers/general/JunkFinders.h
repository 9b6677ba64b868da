#pragma once

#include <functional>
#include <string>
#include <vector>

#include "providers/general/JunkCategory.h"

// The listing steps the Smart Clean finders are made of. Every function takes the home folder it
// was bound to, so a finder called later lists the same folders again. Where a macOS folder lives
// on this system comes from the home-layout table; no two finders return the same path, nor one
// path inside another's.
namespace orvane::JunkFinders {

// A leading "~" replaced by the home folder; any other path unchanged.
std::string expand(const std::string& path, const std::string& home);

// "<folder>/<name>" for each entry of the folder but ".DS_Store" that the filter keeps, in listing
// order; nothing when the folder can't be listed.
std::vector<std::string> kids(const std::string& folder, const std::string& home,
                              const std::function<bool(const std::string&)>& keep = nullptr);

// The paths of the list that exist, in list order.
std::vector<std::string> existing(const std::vector<std::string>& paths, const std::string& home);

// Entries of the cache folders, less those that the developer caches claim, those that hold or
// lie in a folder a developer screen lists from (OwnedFolders), and those where setups keep what
// can't be downloaded again (platform::keptCacheEntries); a folder that holds such folders beside
// other programs' (Google's) gives its other entries one by one.
FinderResult userCaches(const std::string& home);

// Cache folders one to four levels below each application-support folder, each returned whole;
// the walk stays out of the folders a developer screen lists from.
std::vector<std::string> appCaches(const std::string& home);

// Entries of ~/Library/Logs, and the logs that tools keep in the state folder (a log file or log
// folder at its top or in a tool's own folder there); the state folder's other entries (shell
// history, undo files, window layouts) are not logs. A developer screen's folder (the IDE versions'
// logs) is left to it.
FinderResult logs(const std::string& home);

FinderResult xcode(const std::string& home);
FinderResult developer(const std::string& home);
// Whether a path the developer finder returned is a build's cache (Go's, ccache's …), which the
// next build makes again, rather than a download.
bool madeByBuilds(const std::string& path);
// Every entry the Trash screen lists, of every Trash folder of the user (the home folder's and those
// of mounted volumes); a note when the home Trash can't be read.
FinderResult trash(const std::string& home);
FinderResult installers(const std::string& home);

// Whether a name is that of a log: "log", "logs", a ".log" file, or a rotated one ("x.log.1").
bool isLogName(const std::string& name);

}  // namespace orvane::JunkFinders
