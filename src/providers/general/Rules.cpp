#include "providers/general/Rules.h"

#include <functional>

#include "core/DiskScanner.h"
#include "core/Road.h"
#include "platform/HomeLayout.h"
#include "platform/Paths.h"
#include "providers/developer/ProviderKit.h"
#include "providers/general/JunkModel.h"

namespace orvane::Rules {

namespace {

// A path deleted through the removal guard and the descriptor-based delete, which counts what
// left the disk; the same road as every list screen's removal. What it holds is taken before
// `figures` measures it.
OrvItem removalItem(const std::string& path, std::string name, std::string hint,
                    const std::function<DiskScanner::Usage(const std::string&)>& figures) {
  Measuring found{.listed = Road::listing(path)};
  found.usage = figures(path);
  OrvItem item = OrvItem::measured(path, std::move(name), found);
  item.restoreHint = std::move(hint);
  return item;
}

}  // namespace

const std::set<std::string>& safeCategories() {
  static const std::set<std::string> safe = {"caches", "appcaches", "logs", "xcode", "dev"};
  return safe;
}

std::vector<OrvItem> smartClean() {
  std::vector<OrvItem> items;
  for (const auto& category : JunkModel::makeCategories()) {
    if (!safeCategories().count(category.id)) continue;
    for (const auto& path : category.finder().paths)
      items.push_back(removalItem(path, path, category.hintFor(path), [](const std::string& found) {
        const ByteCount size = DiskScanner::size(found);
        return DiskScanner::Usage{size, size};
      }));
  }
  return items;
}

std::vector<OrvItem> derivedData() {
  const std::string folder = platform::macFolder(platform::HomePlace::developer) + "/Xcode/DerivedData";
  std::vector<OrvItem> items;
  for (const auto& name : ProviderKit::allChildren(folder)) {
    const std::string path = platform::joinPath(folder, name);
    items.push_back(removalItem(path, name, "Rebuilt on the next Xcode build", DiskScanner::usage));
  }
  return items;
}

}  // namespace orvane::Rules
