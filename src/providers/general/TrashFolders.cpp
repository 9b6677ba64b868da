#include "providers/general/TrashFolders.h"


#include <algorithm>

#include "core/DiskScanner.h"
#include "platform/FileDates.h"
#include "platform/Files.h"
#include "platform/Held.h"
#include "platform/Installed.h"
#include "platform/Mounts.h"
#include "platform/Paths.h"
#include "platform/Roots.h"
#include "providers/general/CanonicalText.h"
#include "providers/general/DSStore.h"
#include "providers/general/TrashInfo.h"

namespace orvane {

std::string TrashDir::infoDir() const { return platform::parentPath(dir) + "/info"; }

namespace TrashFolders {

namespace {

Installed<std::optional<Places>>& chosenPlaces() {
  static Installed<std::optional<Places>> places;
  return places;
}

Places currentPlaces() {
  if (auto chosen = chosenPlaces().get()) return *chosen;
  Places places;
  places.volumeParents = {"/media/" + platform::userName(), "/mnt"};
  return places;
}

bool realDirectory(const std::string& path) { return platform::folderStatus(path).isDirectory; }

bool ownedDirectory(const std::string& path, unsigned uid) {
  auto status = platform::folderStatus(path);
  return status.isDirectory && status.owner == uid;
}

bool sameIdentity(const platform::FolderStatus& a, const platform::FolderStatus& b) {
  return a.isDirectory && b.isDirectory && a.device == b.device && a.inode == b.inode;
}

// A disk mounted twice (a bind mount of it, or of its top folder) shows one Trash under both mount
// points: it is listed once, or its items would be listed twice and every second delete find them
// gone. It keeps the mount point a user knows it by, the shortest (one not below another).
void addOnce(std::vector<TrashDir>& list, TrashDir trash) {
  const platform::FolderStatus status = platform::folderStatus(trash.dir);
  for (TrashDir& known : list) {
    if (known.dir == trash.dir) return;
    if (!sameIdentity(platform::folderStatus(known.dir), status)) continue;
    if (trash.volumeRoot.size() < known.volumeRoot.size() && known.records == trash.records) known = std::move(trash);
    return;
  }
  list.push_back(std::move(trash));
}

// The Trash folders found, and the roots of those that aren't used.
struct Found {
  std::vector<TrashDir> list;
  std::vector<platform::TrustedRoot> unused;
};

// A volume's Trash is a root of the user's as the home's folders are: what lies in it goes when
// the Trash is emptied, so it is used only where no one else could have put another folder in its
// place or could change what is in it (platform/Roots.h), from "/" to the folder `root` that
// holds it. Otherwise it is left out, and said.
void addRooted(Found& found, const std::string& root, TrashDir trash) {
  const platform::TrustedRoot trusted = platform::trustedRoot(root);
  if (!trusted.refused()) return addOnce(found.list, std::move(trash));
  for (const auto& known : found.unused)
    if (known.name == trusted.name) return;
  found.unused.push_back(trusted);
}

// The two freedesktop layouts of a volume's Trash: a shared sticky ".Trash" with one folder per
// user, and a private ".Trash-<uid>".
void addFreedesktop(Found& found, const std::string& top, unsigned uid) {
  std::string shared = top == "/" ? "/.Trash" : top + "/.Trash";
  auto status = platform::folderStatus(shared);
  std::string perUser = shared + "/" + std::to_string(uid);
  if (status.isDirectory && status.sticky && ownedDirectory(perUser, uid) && realDirectory(perUser + "/files"))
    addRooted(found, perUser, {perUser + "/files", top, TrashDir::Records::trashInfo});
  std::string own = (top == "/" ? "" : top) + "/.Trash-" + std::to_string(uid);
  if (ownedDirectory(own, uid) && realDirectory(own + "/files"))
    addRooted(found, own, {own + "/files", top, TrashDir::Records::trashInfo});
}

void addVolumesIn(Found& found, const std::string& parent, unsigned uid) {
  auto entries = DiskScanner::list(parent);
  if (!entries) return;
  for (const auto& entry : *entries) {
    std::string volume = parent + "/" + entry.name;
    std::string trashes = volume + "/.Trashes";
    if (realDirectory(trashes) && realDirectory(trashes + "/" + std::to_string(uid)))
      addRooted(found, trashes + "/" + std::to_string(uid),
                {trashes + "/" + std::to_string(uid), volume, TrashDir::Records::dsStore});
    addFreedesktop(found, volume, uid);
  }
}

bool sameFolder(const std::string& a, const std::string& b) { return CanonicalText::equivalent(a, b); }

// The folder a freedesktop Trash folder resides in, which a relative Path is relative to: the
// data folder for the home Trash, the volume's top folder for the others.
std::string residesIn(const TrashDir& trash) {
  std::string folder = platform::parentPath(platform::parentPath(trash.dir));
  return platform::lastComponent(folder) == ".Trash" ? platform::parentPath(folder) : folder;
}

// A .trashinfo Path as (location below the volume root, name); absent when it leaves the volume.
std::optional<std::pair<std::string, std::string>> splitRecordPath(const std::string& recorded, const TrashDir& trash) {
  if (!PutBackCheck::validLocation(recorded)) return std::nullopt;
  std::string path = recorded.front() == '/' ? recorded : platform::joinPath(residesIn(trash), recorded);
  const std::string& root = trash.volumeRoot;
  if (root != "/") {
    if (path.compare(0, root.size() + 1, root + "/") != 0) return std::nullopt;
    path = path.substr(root.size() + 1);
  }
  auto slash = path.find_last_of('/');
  std::string location = slash == std::string::npos ? "" : path.substr(0, slash);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (!PutBackCheck::validName(name)) return std::nullopt;
  return std::make_pair(location, name);
}

std::map<std::string, PutBack> trashInfoRecords(const TrashDir& trash, const std::set<std::string>& names) {
  std::map<std::string, PutBack> result;
  for (const auto& name : names) {
    auto text = platform::readFile(trash.infoDir() + "/" + name + ".trashinfo");
    if (!text) continue;
    auto record = TrashInfo::parse(*text);
    PutBack putBack;
    putBack.deleted = record.deleted;
    if (record.path) {
      if (auto parts = splitRecordPath(*record.path, trash)) {
        putBack.location = parts->first;
        putBack.name = parts->second;
      }
    }
    if (putBack.location || putBack.deleted) result[name] = putBack;
  }
  return result;
}

}  // namespace

void setPlaces(std::optional<Places> places) { chosenPlaces().set(std::move(places)); }

// XDG_DATA_HOME may name "/", so the name is joined, not appended.
std::string homeTrashRoot() { return platform::joinPath(platform::dataHome(), "Trash"); }

namespace {

// mkdir never follows a link at the name it creates; each folder is made only inside a parent
// already found to be a real folder of the user.
bool ensureOwnedDirectory(const std::string& path, unsigned uid) {
  if (!platform::makeFolder(path, 0700)) return false;
  return ownedDirectory(path, uid);
}

}  // namespace

TrashDir homeTrash() {
  std::string root = homeTrashRoot();
  TrashDir trash{root + "/files", "/", TrashDir::Records::trashInfo};
  // Nothing is made through a link that isn't followed: what it leads to may be someone else's.
  if (platform::unfollowedRootHolding(platform::dataHome())) return trash;
  if (!platform::lexists(trash.dir) || !platform::lexists(root + "/info")) {
    platform::makeDirectories(platform::dataHome());
    const unsigned uid = platform::realUserId();
    (void)(ensureOwnedDirectory(root, uid) && ensureOwnedDirectory(trash.dir, uid) &&
           ensureOwnedDirectory(root + "/info", uid));
  }
  return trash;
}

bool homeTrashTrusted() {
  std::string root = homeTrashRoot();
  const unsigned uid = platform::realUserId();
  return ownedDirectory(root, uid) && ownedDirectory(root + "/files", uid) && ownedDirectory(root + "/info", uid);
}

namespace {

Found found() {
  const unsigned uid = platform::realUserId();
  const Places places = currentPlaces();
  Found found;
  TrashDir home = homeTrash();
  if (homeTrashTrusted()) found.list.push_back(std::move(home));
  std::string macHome = platform::joinPath(platform::homeDir(), ".Trash");
  if (realDirectory(macHome)) addOnce(found.list, {macHome, "/", TrashDir::Records::dsStore});
  for (const auto& top : platform::mountPoints(places.mountTable)) addFreedesktop(found, top, uid);
  addVolumesIn(found, places.volumes, uid);
  for (const auto& parent : places.volumeParents) addVolumesIn(found, parent, uid);
  return found;
}

}  // namespace

std::vector<TrashDir> dirs() { return found().list; }

std::vector<platform::TrustedRoot> unusedVolumeTrashes() { return found().unused; }

std::optional<TrashDir> folderOf(const std::string& path, const std::vector<TrashDir>& trashes) {
  auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return std::nullopt;
  std::string parent = path.substr(0, slash), name = path.substr(slash + 1);
  if (!PutBackCheck::validName(name)) return std::nullopt;
  for (const auto& trash : trashes)
    if (sameFolder(trash.dir, parent)) return trash;
  return std::nullopt;
}

std::optional<TrashDir> folderOf(const std::string& path) { return folderOf(path, dirs()); }

bool isInTrash(const std::string& path) { return folderOf(path).has_value(); }
bool isInTrash(const std::string& path, const std::vector<TrashDir>& trashes) {
  return folderOf(path, trashes).has_value();
}

std::map<std::string, PutBack> putBackInfo(const TrashDir& trash, const std::set<std::string>& names) {
  if (trash.records == TrashDir::Records::trashInfo) return trashInfoRecords(trash, names);
  return DSStore::putBackInfo(trash.dir, names);
}

std::optional<std::string> origin(const TrashDir& trash, const PutBack& record, const std::string& entryName) {
  if (!record.location || !PutBackCheck::validLocation(*record.location)) return std::nullopt;
  std::string location = *record.location;
  location.erase(0, std::min(location.find_first_not_of('/'), location.size()));
  if (!location.empty() && location.back() != '/') location += '/';
  const std::string& name = record.name ? *record.name : entryName;
  if (!PutBackCheck::validName(name)) return std::nullopt;
  std::string prefix = trash.volumeRoot == "/" ? "/" : trash.volumeRoot + "/";
  return prefix + location + name;
}

std::optional<TimePoint> dateAdded(const PutBack* record, const std::string& path) {
  if (record && record->deleted) return record->deleted;
  auto dates = platform::fileDates(path);
  if (!dates) return std::nullopt;
  return dates->changed;
}

void forgetRecord(const std::string& path) { forgetRecord(path, dirs()); }

// Through the info folder reached from the root: a link in place of the Trash folder leads the
// removal nowhere.
void forgetRecord(const std::string& path, const std::vector<TrashDir>& trashes) {
  auto trash = folderOf(path, trashes);
  if (!trash || trash->records != TrashDir::Records::trashInfo) return;
  platform::HeldFolder::reach(trash->infoDir()).removeFile(platform::lastComponent(path) + ".trashinfo");
}

}  // namespace TrashFolders

}  // namespace orvane
