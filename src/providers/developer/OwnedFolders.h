#pragma once

#include <string>
#include <vector>

// The folders below the cache, settings, data and log folders that a developer screen lists from
// (the IDE versions, the editors' workspace storage, the toolchain versions, the AI models),
// whether they exist or not. Smart Clean leaves them to their screen: it would offer them whole,
// the part the screen keeps (the IDE version in use) included, and count their bytes a second time.
namespace orvane::OwnedFolders {

std::vector<std::string> list(const std::string& home);

}  // namespace orvane::OwnedFolders
