#include "providers/general/TrashRemoval.h"

#include "core/Demo.h"
#include "core/DiskScanner.h"
#include "core/Parallel.h"
#include "platform/Delete.h"
#include "platform/Mounts.h"
#include "platform/Paths.h"
#include "platform/Protection.h"
#include "providers/general/TrashFolders.h"

namespace orvane::TrashRemoval {

namespace {

// The Trash folder a path lies in, at any depth: the descriptor walk trusts nothing below it.
std::optional<std::string> trashFolderAbove(const std::string& path) {
  for (const auto& trash : TrashFolders::dirs()) {
    std::string prefix = trash.dir + "/";
    if (path.compare(0, prefix.size(), prefix) == 0 && path.size() > prefix.size()) return trash.dir;
  }
  return std::nullopt;
}

bool removeBelow(const std::string& path, const std::string& base) {
  if (platform::removeTree(path, base) == 0) return true;
  platform::clearProtection(path);
  return platform::removeTree(path, base) == 0;
}

}  // namespace

bool remove(const std::string& path) {
  if (Demo::on()) return false;  // demonstration runs change nothing on disk
  auto base = trashFolderAbove(path);
  return base && removeBelow(path, *base);
}

std::vector<std::string> units(const std::vector<std::string>& targets) {
  std::vector<std::string> result;
  for (const auto& target : targets) {
    // lstat decides: a link to a folder is one unit, removed as the link itself.
    std::optional<std::vector<Entry>> children;
    if (platform::folderStatus(target).isDirectory) children = DiskScanner::list(target);
    if (!children) {
      result.push_back(target);
      continue;
    }
    for (const auto& child : *children) result.push_back(target + "/" + child.name);
  }
  return result;
}

std::vector<std::string> removeAll(const std::vector<std::string>& targets, const std::function<void()>& onUnitDone) {
  if (Demo::on()) return targets;  // demonstration runs change nothing on disk: all stay
  // Each unit is deleted below the Trash folder of its target, found once per target here.
  std::vector<std::string> work, workBase;
  for (const auto& target : targets) {
    std::string base = platform::parentPath(target);
    for (auto& unit : units({target})) {
      work.push_back(std::move(unit));
      workBase.push_back(base);
    }
  }
  parallelFor(work.size(), [&](std::size_t i) {
    removeBelow(work[i], workBase[i]);
    if (onUnitDone) onUnitDone();
  });
  std::vector<std::string> left;
  for (const auto& target : targets) {
    if (!platform::lexists(target)) continue;
    if (!removeBelow(target, platform::parentPath(target))) left.push_back(target);
  }
  return left;
}

}  // namespace orvane::TrashRemoval
