#include "providers/general/Rules.h"

#include "core/DiskScanner.h"
#include "platform/HomeLayout.h"
#include "platform/Paths.h"
#include "providers/developer/ProviderKit.h"
#include "providers/general/JunkModel.h"

namespace orvane::Rules {

namespace {

// A path deleted through the removal guard and the descriptor-based delete, which counts what
// left the disk; the same road as every list screen's removal.
OrvItem removalItem(const std::string& path, std::string name, DiskScanner::Usage usage, std::string hint) {
  OrvItem item = OrvItem::measured(path, std::move(name), {.usage = usage});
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
    for (const auto& path : category.finder().paths) {
      const ByteCount size = DiskScanner::size(path);
      items.push_back(removalItem(path, path, {size, size}, category.hintFor(path)));
    }
  }
  return items;
}

std::vector<OrvItem> derivedData() {
  const std::string folder = platform::macFolder(platform::HomePlace::developer) + "/Xcode/DerivedData";
  std::vector<OrvItem> items;
  for (const auto& name : ProviderKit::allChildren(folder)) {
    const std::string path = platform::joinPath(folder, name);
    items.push_back(removalItem(path, name, DiskScanner::usage(path), "Rebuilt on the next Xcode build"));
  }
  return items;
}

}  // namespace orvane::Rules
