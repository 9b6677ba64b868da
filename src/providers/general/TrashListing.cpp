#include "providers/general/TrashListing.h"

#include <set>

#include "core/Wording.h"
#include "platform/Held.h"
#include "platform/Listing.h"
#include "platform/Paths.h"
#include "platform/Roots.h"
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
  std::vector<TrashItem> items;
  Result result = read([&items](TrashItem&& item) { items.push_back(std::move(item)); });
  result.items = std::move(items);
  return result;
}

Result read(const std::function<void(TrashItem&&)>& each) {
  Result result;
  const std::string homePrefix = platform::homeDir() + "/";
  auto folders = TrashFolders::dirs();
  // A home Trash that isn't a real folder of the user is left out of the folders, and reads as
  // one that can't be listed.
  result.homeDenied = !TrashFolders::homeTrashTrusted();
  if (auto root = platform::rootHolding(TrashFolders::homeTrash().dir)) {
    if (root->refused()) result.homeUnreached = root->sentence();  // nothing was made through it
    if (platform::linksElsewhere(*root))
      result.homeLinked = platform::tildeForm(root->name, platform::homeDir()) + " → " + root->real;
  }
  bool first = !result.homeDenied;
  for (const auto& trash : folders) {
    bool isHome = first || trash.dir.compare(0, homePrefix.size(), homePrefix) == 0;
    first = false;
    // Listed through the folder held from the root, so each identity is of the entry listed.
    const platform::HeldFolder held = platform::HeldFolder::reach(trash.dir);
    const auto listed = [&](const Entry& entry, const PutBack* record) {
      if (entry.name == ".DS_Store" || entry.name == ".localized") return;
      const auto identity = platform::identityAt(held.fd(), entry.name);
      if (!identity) return;  // gone since it was listed
      each(makeItem(trash, entry, record, *identity));
    };
    const platform::Directory opened = platform::Directory::held(held);
    if (opened.valid() && trash.records == TrashDir::Records::trashInfo) {
      // Each entry's record is its own file: read with the entry, none kept past it.
      platform::forEachEntry(opened.fd(), [&](Entry& entry) {
        const auto records = TrashFolders::putBackInfo(trash, {entry.name});
        const auto found = records.find(entry.name);
        listed(entry, found == records.end() ? nullptr : &found->second);
      });
      continue;
    }
    auto entries = opened.valid() ? platform::listDirectory(opened.fd()) : std::nullopt;
    if (!entries) {
      if (!isHome) continue;
      result.homeDenied = true;
      using Kind = platform::Unreached::Kind;
      if (const auto kind = held.failure().kind; kind == Kind::link || kind == Kind::untrusted)
        result.homeUnreached = homeSentence(held.failure());
      continue;
    }
    // One .DS_Store holds the records of the whole folder: read once for all its entries.
    std::set<std::string> names;
    for (const auto& entry : *entries) names.insert(entry.name);
    auto records = TrashFolders::putBackInfo(trash, names);
    for (const auto& entry : *entries) {
      auto found = records.find(entry.name);
      listed(entry, found == records.end() ? nullptr : &found->second);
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
