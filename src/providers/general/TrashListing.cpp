#include "providers/general/TrashListing.h"

#include <set>

#include "platform/Listing.h"
#include "platform/Paths.h"
#include "platform/Roots.h"
#include "providers/developer/ProviderKit.h"
#include "providers/general/TrashFolders.h"

namespace orvane::TrashListing {

namespace {

// The name the item had, as the other tools show it: the one in the Trash may carry a suffix
// that kept it apart from another item, or be shortened to fit with ".trashinfo".
std::string shownName(const std::string& entryName, const PutBack* record) {
  return record && record->name ? *record->name : entryName;
}

TrashItem makeItem(const TrashDir& trash, const Entry& entry, const PutBack* record, const platform::Identity& identity) {
  TrashItem item;
  item.path = trash.dir + "/" + entry.name;
  item.name = shownName(entry.name, record);
  item.isDir = entry.isDir;
  item.identity = identity;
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
  if (auto root = platform::rootHolding(TrashFolders::homeTrash().dir)) {
    if (root->refused()) result.homeUnreached = root->sentence();  // nothing was made through it
    if (platform::linksElsewhere(*root))
      result.homeLinked = ProviderKit::tildeForm(root->name, platform::homeDir()) + " → " + root->real;
  }
  bool first = !result.homeDenied;
  for (const auto& trash : folders) {
    bool isHome = first || trash.dir.compare(0, homePrefix.size(), homePrefix) == 0;
    first = false;
    // Listed through the folder held from the root, so each identity is of the entry listed.
    const platform::HeldFolder held = platform::HeldFolder::reach(trash.dir);
    auto entries = platform::listDirectory(held);
    if (!entries) {
      if (!isHome) continue;
      result.homeDenied = true;
      using Kind = platform::Unreached::Kind;
      if (const auto kind = held.failure().kind; kind == Kind::link || kind == Kind::untrusted)
        result.homeUnreached = held.failure().sentence();
      continue;
    }
    std::set<std::string> names;
    for (const auto& entry : *entries) names.insert(entry.name);
    auto records = TrashFolders::putBackInfo(trash, names);
    for (const auto& entry : *entries) {
      if (entry.name == ".DS_Store" || entry.name == ".localized") continue;
      auto found = records.find(entry.name);
      const auto identity = platform::identityAt(held.fd(), entry.name);
      if (!identity) continue;  // gone since it was listed
      result.items.push_back(makeItem(trash, entry, found == records.end() ? nullptr : &found->second, *identity));
    }
  }
  return result;
}

bool stillListed(const TrashItem& item, const platform::HeldItem& held, const std::vector<TrashDir>& trashes) {
  if (item.sample) return true;
  const auto trash = TrashFolders::folderOf(item.path, trashes);
  if (!trash || !held.holds(item.identity)) return false;
  const auto records = TrashFolders::putBackInfo(*trash, {held.name});
  const auto found = records.find(held.name);
  const PutBack* record = found == records.end() ? nullptr : &found->second;
  const auto origin = record ? TrashFolders::origin(*trash, *record, held.name) : std::nullopt;
  // Without a recorded date the date shown is the inode's change time, which a delete that stopped
  // half-way changes too: only a recorded date tells one record from another.
  const bool dated = record && record->deleted;
  return shownName(held.name, record) == item.name && origin == item.origin && (!dated || record->deleted == item.trashed);
}

}  // namespace orvane::TrashListing
