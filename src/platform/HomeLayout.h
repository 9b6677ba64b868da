#pragma once

#include <string>
#include <vector>

namespace orvane::platform {

// The folders of a macOS home that cleanup rules name, by what they hold. The rules say what to
// look for in them; this table says where each one lives on the system Orvane runs on.
enum class HomePlace {
  caches,                 // ~/Library/Caches
  applicationSupport,     // ~/Library/Application Support
  preferences,            // ~/Library/Preferences
  logs,                   // ~/Library/Logs
  pnpm,                   // ~/Library/pnpm (pnpm's home and store)
  androidSdk,             // ~/Library/Android/sdk
  javaVirtualMachines,    // ~/Library/Java/JavaVirtualMachines
  dockerDesktop,          // ~/Library/Containers/com.docker.docker/Data
  // Places with no counterpart here: only the macOS folder, when it exists.
  containers,             // ~/Library/Containers
  groupContainers,        // ~/Library/Group Containers
  applicationScripts,     // ~/Library/Application Scripts
  savedApplicationState,  // ~/Library/Saved Application State
  httpStorages,           // ~/Library/HTTPStorages
  webKit,                 // ~/Library/WebKit
  cookies,                // ~/Library/Cookies
  launchAgents,           // ~/Library/LaunchAgents
  developer,              // ~/Library/Developer (Xcode, simulators)
  messages,               // ~/Library/Messages
  iTunes,                 // ~/Library/iTunes
};

// Where the place lives, in the order to look: this system's own folders first (the XDG base
// folders, each variable read with its default), then the macOS folder when something exists
// there (a home shared with a Mac, a fixture). No folder appears twice. A folder that is the home
// folder or holds it never stands in for a place, and a cache or state folder that shares ground
// with another base folder is left out: Smart Clean offers those folders' entries for deletion
// whole, so they must hold nothing but caches and logs.
std::vector<std::string> homeFolders(HomePlace place);

// Each folder of homeFolders with `below` joined to it ("JetBrains", "Code/User/workspaceStorage").
std::vector<std::string> homePaths(HomePlace place, const std::string& below);

// The macOS folder itself (the home folder + "/Library/…"), whether it exists or not.
std::string macFolder(HomePlace place);

// The folder that texts name for the place: this system's first folder, else the macOS one.
std::string shownFolder(HomePlace place);

// Where programs keep their data, for walks that stay out of it: this system's base folders that
// stand where ~/Library stands on a Mac (cache, settings, data and state), and the Mac folders of
// the table that exist (a home laid out as a Mac's).
std::vector<std::string> libraryStandIns();

// An entry of the cache folder that some setups fill with what can't be downloaded again, and
// why. Smart Clean offers the cache folder's entries for deletion whole, these excepted.
struct KeptCacheEntry {
  const char* name;  // directly in the cache folder
  const char* why;
};
const std::vector<KeptCacheEntry>& keptCacheEntries();
bool isKeptCacheEntry(const std::string& name);

// ~/.cache when it shares no ground with this system's base folders (XDG_CACHE_HOME points
// elsewhere), else empty. Programs started without the variable (an IDE launched from the desktop
// while a shell profile sets it) still keep their caches there.
std::string dotCacheApart();

}  // namespace orvane::platform
