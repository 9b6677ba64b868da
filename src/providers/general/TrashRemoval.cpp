#include "providers/general/TrashRemoval.h"

#include <cerrno>

#include "core/Disk.h"
#include "core/DiskScanner.h"
#include "core/Parallel.h"
#include "platform/Listing.h"
#include "platform/Mounts.h"
#include "platform/Paths.h"
#include "providers/general/TrashFolders.h"
#include "providers/general/TrashListing.h"

namespace orvane::TrashRemoval {

namespace {

// What the user put in the Trash may carry protection flags; inside a trashed item they are
// cleared so that emptying the Trash works without the administrator.
platform::Removal removeBelow(const platform::HeldFolder& parent, const std::string& name,
                              const std::optional<platform::Identity>& listed) {
  platform::Removal removal = Disk::current()->removeTree(parent, name, {.clearProtection = true, .listed = listed});
  // Gone before this delete reached it: removed by the units before, or by another process.
  if (removal.error == ENOENT && removal.removed == 0) return {};
  return removal;
}

bool onOneMount(const platform::HeldFolder& parent, const platform::HeldFolder& folder) {
  const auto above = platform::mountId(parent.fd()), below = platform::mountId(folder.fd());
  return above && below && *above == *below;
}

// A folder item's own entries are its units, deleted side by side beneath the item's folder held
// open once it is known to be the item listed; the item itself goes last, compared with that held
// folder, whose inode no other file can take while it is open. A link, a file, or a folder that is
// another mount stays one unit, which the delete itself decides on.
platform::Removal removeSplit(const platform::HeldItem& held, const std::optional<platform::Identity>& listed,
                              const std::function<void()>& onUnitDone) {
  const platform::HeldFolder folder = held.parent.folder(held.name);
  const auto identity = folder.identity();
  std::optional<std::vector<Entry>> children;
  if (identity && (!listed || *identity == *listed) && onOneMount(held.parent, folder))
    children = platform::listDirectory(folder, {.privateSizes = false});
  if (!children) return removeBelow(held.parent, held.name, listed);
  std::vector<platform::Removal> removals(children->size());
  parallelFor(children->size(), [&](std::size_t i) {
    removals[i] = removeBelow(folder, (*children)[i].name, std::nullopt);
    if (onUnitDone) onUnitDone();
  });
  // The last pass decides whether it is gone (it also clears what the units could not: the
  // protection of the item's folder itself); every pass counts what it freed.
  platform::Removal result = removeBelow(held.parent, held.name, folder.identity());
  for (const auto& unit : removals) {
    result.freed += unit.freed;
    result.removed += unit.removed;
  }
  return result;
}

}  // namespace

// At any depth below a Trash folder: the walk trusts nothing on the way.
bool remove(const std::string& path) {
  bool below = false;
  for (const auto& trash : TrashFolders::dirs()) below = below || platform::isInside(path, trash.dir);
  if (!below) return false;
  const platform::HeldItem held = platform::HeldItem::reach(path);
  return held.held() && held.now && removeBelow(held.parent, held.name, std::nullopt).complete();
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
  std::vector<platform::Removal> results;
  for (const auto& target : targets) {
    const platform::HeldItem held = platform::HeldItem::reach(target);
    if (!held.held()) results.push_back(removeBelow(held.parent, held.name, std::nullopt));
    else results.push_back(removeSplit(held, std::nullopt, onUnitDone));
  }
  return results;
}

Road::Outcome removeHeld(const std::string& path, const platform::HeldItem& held,
                         const std::optional<platform::Identity>& listed, const std::vector<TrashDir>& trashes,
                         bool splitUnits, const std::function<void()>& onUnitDone) {
  // A walk that stopped says where first: a link in place of a Trash folder also takes that
  // folder off the Trash folders listed now.
  const std::string doing = "Couldn't delete " + platform::lastComponent(path);
  if (!held.held()) return Road::unreached(doing, held.parent.failure(), listed);
  if (!TrashFolders::isInTrash(path, trashes))
    return Road::Outcome::leftBehind(Road::Outcome::Why::refused, "Refused to delete " + path);
  if (!held.now) return Road::notFound(doing, held, listed);
  const platform::Removal removal =
      splitUnits ? removeSplit(held, listed, onUnitDone) : removeBelow(held.parent, held.name, listed);
  Road::Outcome outcome = Road::outcomeOf(path, removal);
  if (outcome.state == Road::Outcome::State::whole) TrashFolders::forgetRecord(path, trashes);
  return outcome;
}

Road::Outcome changedSince(const TrashItem& item) {
  return Road::Outcome::leftBehind(Road::Outcome::Why::changed, item.name + " changed in the Trash after it was listed");
}

Road::Outcome removeListed(const TrashItem& item, const std::vector<TrashDir>& trashes, bool splitUnits,
                           const std::function<void()>& onUnitDone) {
  const platform::HeldItem held = platform::HeldItem::reach(item.path);
  if (held.held() && held.now && TrashFolders::isInTrash(item.path, trashes) &&
      !TrashListing::stillListed(item, held, trashes))
    return changedSince(item);
  return removeHeld(item.path, held, item.identity, trashes, splitUnits, onUnitDone);
}

ByteCount removeOrphanRecords() {
  const auto disk = Disk::current();
  ByteCount freed = 0;
  for (const auto& trash : TrashFolders::dirs())
    if (trash.records == TrashDir::Records::trashInfo) freed += disk->removeOrphanRecords(platform::parentPath(trash.dir));
  return freed;
}

}  // namespace orvane::TrashRemoval
