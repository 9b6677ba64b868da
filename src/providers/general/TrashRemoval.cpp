#include "providers/general/TrashRemoval.h"

#include "core/Disk.h"
#include "core/DiskScanner.h"
#include "core/Safety.h"
#include "core/Wording.h"
#include "platform/Listing.h"
#include "platform/Mounts.h"
#include "platform/Paths.h"
#include "providers/general/TrashFolders.h"
#include "providers/general/TrashListing.h"

namespace orvane::TrashRemoval {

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

Road::Outcome removeHeld(const std::string& path, const platform::HeldItem& held,
                         const std::optional<platform::Identity>& listed, const std::vector<TrashDir>& trashes,
                         bool splitUnits, const std::function<void()>& onUnitDone) {
  // A walk that stopped says where first: a link in place of a Trash folder also takes that
  // folder off the Trash folders listed now.
  const std::string doing = "Couldn't delete " + platform::lastComponent(path);
  if (!held.held()) return Road::unreached(doing, held.parent.failure(), listed);
  if (!TrashFolders::isInTrash(path, trashes))
    return Road::Outcome::leftBehind(Road::Outcome::Why::refused, "Refused to delete " + homeForm(path));
  if (!held.now) return Road::notFound(doing, held, listed);
  Road::Outcome outcome =
      Road::removeTree({path, listed}, OrvSafety::inTrash(path), {.units = splitUnits, .onUnitDone = onUnitDone});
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
