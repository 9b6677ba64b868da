#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/Model.h"

// The "ide" screen: old JetBrains IDE versions, superseded editor extensions, editor data of
// deleted projects and old Gradle versions, largest group first.
namespace orvane::IDELeftovers {

ProviderResult load();

// The folders this screen lists from: below the cache, settings, data and log folders each
// JetBrains folder whole, the Android Studio folders among Google's and the editors' workspace
// storage, and in the Gradle home its distributions, caches and daemons. They hold the current
// version's data too, which this screen keeps, so no other screen may offer them whole.
std::vector<std::string> ownedFolders();

// Google's folders, which hold Android Studio's folders beside those of Google's other programs:
// only the Android Studio ones are this screen's.
std::vector<std::string> sharedFolders();

// The local folder or workspace file that an editor's workspace.json names; absent when the file
// can't be read, names nothing, or names something other than a file URL.
std::optional<std::string> workspaceTarget(const std::string& workspaceJson);

// Whether a workspace's folder lies on a disk that isn't mounted, so its data is kept rather than
// called orphaned: below /Volumes/<disk> when that folder is gone, or below /media, /run/media or
// /mnt when none of `mountPoints` (mount points at or below those folders) holds it.
bool onUnpluggedDisk(const std::string& target, const std::vector<std::string>& mountPoints);

}  // namespace orvane::IDELeftovers
