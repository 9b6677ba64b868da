#include "unguarded/RoadDelete.h"

#include <cerrno>
#include <vector>

#include "core/Parallel.h"
#include "platform/Listing.h"
#include "platform/Mounts.h"

namespace orvane::Road {

namespace {

// Gone before this delete reached it (removed by the units before, or by another process): nothing
// of it is left, and nothing this delete removed.
platform::Removal removeBelow(platform::DeleteKey key, const platform::HeldFolder& parent, const std::string& name,
                              const std::optional<platform::Identity>& listed, bool clearProtection,
                              const std::optional<std::string>& ownName = std::nullopt) {
  platform::Removal removal =
      platform::removeTree(key, parent, name, {.clearProtection = clearProtection, .listed = listed, .ownName = ownName});
  if (removal.error == ENOENT && removal.removed == 0) return {};
  return removal;
}

bool onOneMount(const platform::HeldFolder& parent, const platform::HeldFolder& folder) {
  const auto above = platform::mountId(parent.fd()), below = platform::mountId(folder.fd());
  return above && below && *above == *below;
}

// The delete Road::Split asks for. The units are the entries of the item's folder, which is held
// open from before they are listed until the item itself goes, compared with it.
platform::Removal removeSplit(platform::DeleteKey key, const platform::HeldItem& held,
                              const std::optional<platform::Identity>& listed, const Deleting& how) {
  const platform::HeldFolder folder = held.parent.folder(held.name);
  const auto identity = folder.identity();
  std::optional<std::vector<Entry>> children;
  if (identity && (!listed || *identity == *listed) && onOneMount(held.parent, folder))
    children = platform::listDirectory(folder, {.privateSizes = false});
  if (!children) return removeBelow(key, held.parent, held.name, listed, how.clearProtection, how.ownName);
  std::vector<platform::Removal> removals(children->size());
  parallelFor(children->size(), [&](std::size_t i) {
    removals[i] = removeBelow(key, folder, (*children)[i].name, std::nullopt, how.clearProtection);
    if (how.split.onUnitDone) how.split.onUnitDone();
  });
  // The last pass decides whether it is gone (it also clears what the units could not: the
  // protection of the item's folder itself); every pass counts what it freed.
  platform::Removal result = removeBelow(key, held.parent, held.name, folder.identity(), how.clearProtection, how.ownName);
  for (const auto& unit : removals) {
    result.freed += unit.freed;
    result.removed += unit.removed;
  }
  return result;
}

}  // namespace

platform::Removal removeReached(platform::DeleteKey key, const platform::HeldItem& item,
                                const std::optional<platform::Identity>& listed, const Deleting& how) {
  if (how.split.units && item.held()) return removeSplit(key, item, listed, how);
  return platform::removeTree(key, item.parent, item.name,
                              {.clearProtection = how.clearProtection, .listed = listed, .ownName = how.ownName});
}

}  // namespace orvane::Road
