#pragma once

#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/Model.h"

namespace orvane {

namespace LargeFiles {

struct Hit {
  std::string path;
  ByteCount size = 0;
  ByteCount freeable = 0;
  // The file the walk measured, which the item takes as listed only while the path still holds it.
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
};

// Filled by the walk's threads; every append takes the lock.
struct Collector {
  // Folders the walk stays out of because programs keep their own data there: the XDG base
  // folders, wherever they lie, and the home layout's Mac folders that exist
  // (platform::libraryStandIns). Set before the walk starts and only read during it.
  std::vector<std::string> libraryStandIns;
  std::mutex lock;
  std::vector<Hit> large;
  std::vector<Hit> builds;
  std::vector<Hit> shots;
  std::vector<std::string> libraries;
};

constexpr ByteCount largeThreshold = 500'000'000;

std::string home();
const std::set<std::string>& skipNames();
const std::set<std::string>& bundleExts();
const std::set<std::string>& buildExts();
std::vector<std::string> screenshotPrefixes();

void walk(Collector& collector);
std::vector<std::string> visit(const std::string& folder, Collector& collector,
                               const std::vector<std::string>& prefixes, const std::vector<std::string>& shotRoots);

ProviderResult load();
OrvItem fileItem(const Hit& hit);
std::optional<std::string> libraryFolder(const std::string& path);
std::vector<OrvItem> sorted(std::vector<OrvItem> items);

}  // namespace LargeFiles

}  // namespace orvane
