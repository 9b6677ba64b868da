#include "providers/general/TrashListing.h"

#include <set>

#include "core/DiskScanner.h"
#include "platform/Listing.h"
#include "platform/Paths.h"
#include "providers/general/TrashFolders.h"

namespace orvane::TrashListing {

namespace {

TrashItem makeItem(const TrashDir& trash, const Entry& entry, const PutBack* record) {
  TrashItem item;
  item.path = trash.dir + "/" + entry.name;
  // The name the item had, as the other tools show it: the one in the Trash may carry a suffix
  // that kept it apart from another item, or be shortened to fit with ".trashinfo".
  item.name = record && record->name ? *record->name : entry.name;
  item.isDir = entry.isDir;
  item.device = entry.device;
  item.inode = entry.fileID;
  item.trashed = TrashFolders::dateAdded(record, item.path);
  if (record) item.origin = TrashFolders::origin(trash, *record, entry.name);
  if (!entry.isDir) {
    item.size = entry.size;
    item.freeable = entry.links >= 2 ? 0 : entry.privateSize;
  }
  return item;
}

}  // namespace

Result read() {
  Result result;
  const std::string homePrefix = platform::homeDir() + "/";
  auto folders = TrashFolders::dirs();
  // A home Trash that isn't a real folder of the user is left out of the folders, and reads as
  // one that can't be listed.
  result.homeDenied = !TrashFolders::homeTrashTrusted();
  bool first = !result.homeDenied;
  for (const auto& trash : folders) {
    bool isHome = first || trash.dir.compare(0, homePrefix.size(), homePrefix) == 0;
    first = false;
    auto entries = DiskScanner::list(trash.dir);
    if (!entries) {
      if (isHome) result.homeDenied = true;
      continue;
    }
    std::set<std::string> names;
    for (const auto& entry : *entries) names.insert(entry.name);
    auto records = TrashFolders::putBackInfo(trash, names);
    for (const auto& entry : *entries) {
      if (entry.name == ".DS_Store" || entry.name == ".localized") continue;
      auto found = records.find(entry.name);
      result.items.push_back(makeItem(trash, entry, found == records.end() ? nullptr : &found->second));
    }
  }
  return result;
}

bool stillListed(const TrashItem& item, const std::vector<TrashDir>& trashes) {
  if (item.sample) return true;
  const auto trash = TrashFolders::folderOf(item.path, trashes);
  if (!trash) return false;
  const auto entry = platform::entryAt(item.path);
  if (!entry || entry->device != item.device || entry->fileID != item.inode) return false;
  const auto records = TrashFolders::putBackInfo(*trash, {entry->name});
  const auto found = records.find(entry->name);
  const TrashItem now = makeItem(*trash, *entry, found == records.end() ? nullptr : &found->second);
  // Without a recorded date the date shown is the inode's change time, which a delete that stopped
  // half-way changes too: only a recorded date tells one record from another.
  const bool dated = found != records.end() && found->second.deleted;
  return now.name == item.name && now.origin == item.origin && (!dated || now.trashed == item.trashed);
}

}  // namespace orvane::TrashListing
