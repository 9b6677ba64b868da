#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/Model.h"
#include "platform/Types.h"

namespace orvane::Toolchains {

// Provider of the toolchains screen: language runtimes, SDKs, Xcode archives and caches, and the
// Homebrew download cache. Runs `brew --cache` at most once.
ProviderResult load();

// The folders the version groups list versions from, "~" expanded, whether they exist or not.
std::vector<std::string> versionFolders();

using CurrentTest = std::function<bool(const std::string& version)>;
using ActionMaker = std::function<OrvAction(const std::string& version, const std::string& path)>;

// One item per version folder (measuring more than 0 bytes) in `folder` ("~" = the home folder).
std::vector<OrvItem> versions(const std::string& folder, const std::string& manager,
                              const CurrentTest& current = nullptr,
                              const ActionMaker& action = nullptr);

// The Homebrew group, or absent when brew is missing or its cache is empty.
GroupPtr homebrew();

// A file below the home folder ("/..."), trimmed; "" when it can't be read.
std::string read(const std::string& relative);

// A size text such as "1.2GB" or "512MB" (decimal units, case-sensitive) in bytes; 0 when it
// can't be read.
ByteCount parseSize(const std::string& text);

}  // namespace orvane::Toolchains
