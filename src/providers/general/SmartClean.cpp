#include "providers/general/SmartClean.h"

#include "core/DiskScanner.h"
#include "platform/Paths.h"
#include "providers/developer/ProviderKit.h"
#include "providers/general/JunkModel.h"
#include "providers/general/TrashFolders.h"
#include "providers/general/TrashHistory.h"
#include "providers/general/TrashRemoval.h"

namespace orvane::SmartClean {

namespace {

// The guarded delete, which counts what left the disk, followed by the Trash record's removal. The
// delete is of what the path held when it was listed, before it was measured: only that goes.
OrvAction removal(const platform::ListedPath& listed) {
  const std::string& path = listed.path;
  const OrvAction remove = OrvAction::removeListed({listed});
  OrvAction action = OrvAction::counting([path, remove] {
    Road::Outcome outcome = remove.act();  // within the counting action's own gate
    // An item of a freedesktop Trash leaves its .trashinfo behind unless we drop it too.
    if (outcome.state != Road::Outcome::State::left) TrashFolders::forgetRecord(path);
    return outcome;
  });
  action.frees = {path};
  action.named = remove.listing();
  action.failureNamesItem = true;  // the delete's failure names the item, and the item is named by its path
  return action;
}

// An item of the Trash goes as the Trash screen deletes it, by the same work: through the Trash's
// own guard, which reaches the Trash folders of mounted volumes too, then its record goes. What it
// was when listed, before it was measured, is what goes.
OrvAction trashRemoval(const platform::ListedPath& item) {
  const std::string& path = item.path;
  const auto& listed = item.identity;
  OrvAction action = OrvAction::counting([path, listed] {
    if (!listed) return Road::Outcome::alreadyGone();
    return TrashRemoval::removeHeld(path, platform::HeldItem::reach(path), listed, TrashFolders::dirs(), true);
  });
  action.frees = {path};
  action.named = {{path, listed}};
  action.failureNamesItem = true;  // the delete's failure names the item, and the item is named by its path
  return action;
}

// What removing it frees, as every other screen counts: a file with a hard link elsewhere keeps
// its blocks, in the Trash as in a cache. The history records a deleted item as Smart Clean's, with
// its category's hint; one of the Trash as the Trash screen records it.
OrvItem makeItem(const JunkCategory& category, const std::string& path, Measuring found, const std::string& home,
                 const std::vector<TrashDir>& trashes) {
  const bool trashed = category.id == "trash";
  found.action = trashed ? trashRemoval(*found.listed) : removal(*found.listed);
  OrvItem item = OrvItem::measured(path, platform::lastComponent(path), found);
  item.detail = platform::displayPath(path, home);
  item.selected = category.defaultSelected;
  if (std::string hint = category.hintFor(path); !hint.empty()) item.restoreHint = std::move(hint);
  if (trashed) {
    const Road::Record record = TrashHistory::deletedRecord(path, TrashHistory::originOf(path, trashes));
    item.historyCategory = record.category;
    item.historyName = record.name;
  } else {
    item.historyCategory = "Smart Clean";
  }
  return item;
}

std::vector<OrvItem> measuredItems(const JunkCategory& category, const std::vector<std::string>& paths,
                                   const std::string& home, const std::vector<TrashDir>& trashes) {
  const auto found = ProviderKit::listedAndMeasured(paths);
  std::vector<OrvItem> items;
  for (std::size_t i = 0; i < paths.size(); ++i)
    if (!found[i].usage->empty()) items.push_back(makeItem(category, paths[i], found[i], home, trashes));
  return ProviderKit::bySavings(std::move(items));
}

}  // namespace

ProviderResult load() {
  const std::string home = platform::homeDir();
  ProviderResult result;
  const std::vector<TrashDir> trashes = TrashFolders::dirs();
  for (const auto& category : JunkModel::makeCategories()) {
    auto found = category.finder();
    auto items = measuredItems(category, found.paths, home, trashes);
    if (items.empty() && !found.note) continue;
    result.groups.push_back(makeGroup(category.id, category.title, category.detail, category.icon,
                                      std::vector<Badge>{}, std::move(items), std::nullopt, found.note));
    result.groups.back()->inTrash = category.id == "trash";
  }
  // Something moved to the Trash from another screen shows in the Trash category, also when the
  // Trash was empty and the category not listed.
  for (const TrashDir& trash : trashes) result.watched.push_back(trash.dir);
  result.groups = ProviderKit::byTotal(std::move(result.groups));
  result.note = JunkModel::linkedRootsNote(home);
  return result;
}

}  // namespace orvane::SmartClean
