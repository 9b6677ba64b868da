#pragma once

#include <string>
#include <vector>

// The folders below the cache, settings, data and log folders that a developer screen lists from
// (the IDE versions, the editors' workspace storage, the Gradle home's versions, the toolchain
// versions, the AI models), whether they exist or not. Smart Clean leaves them to their screen: it
// would offer them whole, the part the screen keeps (the IDE version in use) included, and count
// their bytes a second time.
namespace orvane::OwnedFolders {

std::vector<std::string> list(const std::string& home);

// Folders that hold owned folders beside other programs' (Google's holds Android Studio's and
// Chrome's): only the owned entries in them are left out. Any other folder holding an owned
// folder is left out whole.
std::vector<std::string> shared();

}  // namespace orvane::OwnedFolders
