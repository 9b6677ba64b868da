#include "providers/general/TrashRemoval.h"

#include <cerrno>

#include "core/Disk.h"
#include "core/DiskScanner.h"
#include "core/Parallel.h"
#include "platform/Mounts.h"
#include "platform/Paths.h"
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

// What the user put in the Trash may carry protection flags; inside a trashed item they are
// cleared so that emptying the Trash works without the administrator.
platform::Removal removeBelow(const std::string& path, const std::string& base) {
  platform::Removal removal = Disk::current()->removeTree(path, base, {.clearProtection = true});
  // Gone before this delete reached it: removed by the units before, or by another process.
  if (removal.error == ENOENT && removal.removed == 0) return {};
  return removal;
}

}  // namespace

bool remove(const std::string& path) {
  auto base = trashFolderAbove(path);
  return base && platform::lexists(path) && removeBelow(path, *base).complete();
}

std::vector<std::string> units(const std::vector<std::string>& targets) {
  std::vector<std::string> result;
  for (const auto& target : targets) {
    // lstat decides: a link to a folder is one unit, removed as the link itself. A folder that
    // is another mount stays one unit too, so that the delete itself refuses it: its children,
    // reached through it, would otherwise look like a tree of their own.
    std::optional<std::vector<Entry>> children;
    if (platform::folderStatus(target).isDirectory && platform::onParentMount(target))
      children = DiskScanner::list(target);
    if (!children) {
      result.push_back(target);
      continue;
    }
    for (const auto& child : *children) result.push_back(target + "/" + child.name);
  }
  return result;
}

std::vector<platform::Removal> removeAll(const std::vector<std::string>& targets,
                                         const std::function<void()>& onUnitDone) {
  // Each unit is deleted below the Trash folder of its target, found once per target here.
  std::vector<std::string> work, workBase;
  std::vector<std::size_t> owner;
  for (std::size_t t = 0; t < targets.size(); ++t) {
    std::string base = platform::parentPath(targets[t]);
    for (auto& unit : units({targets[t]})) {
      work.push_back(std::move(unit));
      workBase.push_back(base);
      owner.push_back(t);
    }
  }
  std::vector<platform::Removal> done(work.size());
  parallelFor(work.size(), [&](std::size_t i) {
    done[i] = removeBelow(work[i], workBase[i]);
    if (onUnitDone) onUnitDone();
  });
  // The last pass over each target decides whether it is gone (it also clears what the units
  // could not: the protection of the target folder itself); every pass counts what it freed.
  std::vector<platform::Removal> results(targets.size());
  for (std::size_t t = 0; t < targets.size(); ++t)
    results[t] = removeBelow(targets[t], platform::parentPath(targets[t]));
  for (std::size_t i = 0; i < work.size(); ++i) {
    results[owner[i]].freed += done[i].freed;
    results[owner[i]].removed += done[i].removed;
  }
  return results;
}

Road::Done removeItem(const std::string& path, const std::vector<TrashDir>& trashes, bool splitUnits,
                      const std::function<void()>& onUnitDone) {
  if (!TrashFolders::isInTrash(path, trashes))
    return Road::Done::leftBehind(Road::Done::Why::refused, "Refused to delete " + path);
  if (!platform::lexists(path)) return Road::Done::alreadyGone();
  const platform::Removal removal =
      splitUnits ? removeAll({path}, onUnitDone).front() : removeBelow(path, platform::parentPath(path));
  Road::Done done = Road::doneOf(path, removal);
  if (done.state == Road::Done::State::done) TrashFolders::forgetRecord(path, trashes);
  return done;
}

ByteCount removeOrphanRecords() {
  const auto disk = Disk::current();
  ByteCount freed = 0;
  for (const auto& trash : TrashFolders::dirs())
    if (trash.records == TrashDir::Records::trashInfo) freed += disk->removeOrphanRecords(platform::parentPath(trash.dir));
  return freed;
}

}  // namespace orvane::TrashRemoval
