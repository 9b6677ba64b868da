#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/Roots.h"
#include "platform/Types.h"
#include "providers/general/PutBack.h"

namespace orvane {

// One Trash folder of the user, the folder that directly holds the trashed items.
struct TrashDir {
  // How the folder records where its items came from: freedesktop.org .trashinfo files in a
  // sibling "info" folder, or the put-back records of a .DS_Store inside it.
  enum class Records { trashInfo, dsStore };

  std::string dir;         // no trailing "/"
  std::string volumeRoot;  // "/" for the home folder's Trash folders, else the volume's top folder
  Records records = Records::dsStore;

  std::string infoDir() const;  // the .trashinfo folder of a freedesktop Trash
};

namespace TrashFolders {

// Where other volumes are found. Tests point these at fixture folders.
struct Places {
  std::string volumes = "/Volumes";            // <volumes>/<name>/.Trashes/<uid>
  std::vector<std::string> volumeParents;      // also searched like /Volumes; default /media/<user>, /mnt
  std::string mountTable = "/proc/self/mounts";  // <mount point>/.Trash-<uid>, <mount point>/.Trash/<uid>
};
void setPlaces(std::optional<Places> places);  // nullopt restores the defaults

// The home folder's freedesktop Trash folder itself ($XDG_DATA_HOME/Trash, which holds "files" and
// "info"), named only: nothing is made or checked.
std::string homeTrashRoot();
// The home folder's freedesktop Trash ($XDG_DATA_HOME/Trash/files), created when missing as the
// freedesktop rules allow, so a user who never trashed anything still has an (empty) Trash.
TrashDir homeTrash();
// Whether the home Trash, its "files" and its "info" are real folders (not links) of the user.
// Otherwise it is not used at all: a "files" linked elsewhere would make emptying the Trash a
// delete of that folder.
bool homeTrashTrusted();

// Every Trash folder of the user: the home freedesktop Trash first, then ~/.Trash when it exists,
// then the freedesktop Trash folders of mounted volumes, then each volume's .Trashes/<uid>.
// Folders reached through a symbolic link, or owned by someone else, are not trusted and left
// out, the home Trash included; so is a volume's Trash whose way someone else may write in, as
// any root of the user's (platform/Roots.h).
std::vector<TrashDir> dirs();
// The volumes' Trash folders left out for where they lie, each saying why (TrustedRoot::sentence).
std::vector<platform::TrustedRoot> unusedVolumeTrashes();

// The Trash folder that `path` lies directly inside, when its last component is a real name.
std::optional<TrashDir> folderOf(const std::string& path);
// The guard of every destructive Trash operation: true only for an item directly inside a Trash
// folder (not the folder itself, nothing deeper, no "." or ".." as the name).
bool isInTrash(const std::string& path);
// The same against Trash folders listed once (`dirs()`) for a run over many items: listing them
// reads the mount table, which a run of a hundred thousand items must not read for each.
std::optional<TrashDir> folderOf(const std::string& path, const std::vector<TrashDir>& trashes);
bool isInTrash(const std::string& path, const std::vector<TrashDir>& trashes);

// Put-back records of the named entries of a Trash folder, from whichever kind of record it keeps.
std::map<std::string, PutBack> putBackInfo(const TrashDir& trash, const std::set<std::string>& names);

// The absolute path an entry came from, built from its record; absent without a location, or
// when the record would place it outside its volume.
std::optional<std::string> origin(const TrashDir& trash, const PutBack& record, const std::string& entryName);

// When the item was trashed: the record's date, else the time its inode last changed (moving it
// into the Trash changed it).
std::optional<TimePoint> dateAdded(const PutBack* record, const std::string& path);

// Drops the .trashinfo of an item that has left a freedesktop Trash (deleted or put back).
void forgetRecord(const std::string& path);
void forgetRecord(const std::string& path, const std::vector<TrashDir>& trashes);

}  // namespace TrashFolders

}  // namespace orvane
