#include "platform/Mounts.h"

#include <fcntl.h>
#include <mntent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>

#include "platform/Files.h"
#include "platform/Listing.h"
#include "platform/Paths.h"
#include "platform/Text.h"

namespace orvane::platform {

namespace {

const std::set<std::string>& pseudoFileSystems() {
  static const std::set<std::string> kinds = {
      "proc",   "sysfs",     "devpts",   "devtmpfs", "cgroup", "cgroup2",   "securityfs", "pstore",
      "debugfs", "tracefs",  "mqueue",   "hugetlbfs", "configfs", "fusectl", "bpf",        "autofs",
      "binfmt_misc", "efivarfs", "nsfs", "rpc_pipefs", "selinuxfs", "ramfs"};
  return kinds;
}

// One line of a mount table: where a file system is mounted and what kind it is.
struct TableEntry {
  std::string point;
  std::string kind;
};

// A table in fstab's format (fstab itself, /proc/self/mounts) is read whole like any file found on
// disk (a FIFO or a huge file in its place never holds the caller), and its lines are taken apart
// by the C library's reader, which decodes the octal escapes of blanks, tabs, newlines and
// backslashes in a name and keeps every other byte, carriage returns and other controls included.
std::vector<TableEntry> tableEntries(const std::string& table) {
  auto text = readFile(table);
  std::vector<TableEntry> entries;
  if (!text || text->empty()) return entries;
  FILE* stream = ::fmemopen(text->data(), text->size(), "r");
  if (!stream) return entries;
  mntent entry;
  std::string buffer(text->size() + 1, '\0');
  while (::getmntent_r(stream, &entry, buffer.data(), static_cast<int>(buffer.size())))
    entries.push_back({entry.mnt_dir, entry.mnt_type});
  ::fclose(stream);
  return entries;
}

}  // namespace

std::vector<std::string> mountPoints(const std::string& table) {
  std::vector<std::string> points;
  std::set<std::string> seen;
  for (const auto& entry : tableEntries(table))
    if (!entry.kind.empty() && !pseudoFileSystems().count(entry.kind) && seen.insert(entry.point).second)
      points.push_back(entry.point);
  return points;
}

namespace {

// Kinds that hold no files of the user's, or none that outlive a restart: nothing is away when
// one of them isn't mounted.
bool keepsNoFiles(const std::string& kind) {
  return pseudoFileSystems().count(kind) > 0 || kind == "swap" || kind == "tmpfs";
}

// The path with repeated and trailing slashes gone; empty for one that isn't absolute or holds a
// "." or ".." (a mount point is named as it is).
std::string tidyMountPoint(const std::string& path) {
  if (path.empty() || path[0] != '/' || hasDotComponent(path)) return "";
  return "/" + joined(splitPath(path), "/");
}

void addOnce(std::vector<std::string>& to, const std::string& point) {
  if (!point.empty() && std::find(to.begin(), to.end(), point) == to.end()) to.push_back(point);
}

std::vector<std::string> fstabPoints(const std::string& fstab) {
  std::vector<std::string> points;
  for (const auto& entry : tableEntries(fstab))
    if (!keepsNoFiles(entry.kind)) addOnce(points, tidyMountPoint(entry.point));
  return points;
}

bool isHexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// A unit named after its path: "/" becomes "-" and other bytes "\xNN"; "-" alone is the root.
std::string unitNamePath(const std::string& stem) {
  if (stem == "-") return "/";
  std::string path = "/";
  for (std::size_t i = 0; i < stem.size(); ++i) {
    if (stem[i] == '-') {
      path += '/';
    } else if (stem.compare(i, 2, "\\x") == 0 && i + 3 < stem.size() && isHexDigit(stem[i + 2]) &&
               isHexDigit(stem[i + 3])) {
      path += static_cast<char>(std::stoi(stem.substr(i + 2, 2), nullptr, 16));
      i += 3;
    } else {
      path += stem[i];
    }
  }
  return path;
}

struct Unit {
  std::string where;  // the mount point, from Where= or else the unit's name
  std::string type;   // Type= of a mount unit, empty when the kernel is to find out
};

// The settings of the [Mount] or [Automount] section that say where and what.
Unit parseUnit(const std::string& text, const std::string& stem) {
  Unit unit;
  bool inSection = false;
  for (const auto& raw : splitNonEmpty(text, '\n')) {
    const std::string line = trim(raw);
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    if (line[0] == '[') {
      inSection = line == "[Mount]" || line == "[Automount]";
      continue;
    }
    const auto equals = line.find('=');
    if (!inSection || equals == std::string::npos) continue;
    const std::string key = trim(line.substr(0, equals)), value = trim(line.substr(equals + 1));
    if (key == "Where") unit.where = value;
    if (key == "Type") unit.type = value;
  }
  if (unit.where.empty() || unit.where[0] != '/') unit.where = unitNamePath(stem);
  return unit;
}

// The mount and automount units systemd would load: the first folder that has a name decides,
// and a unit masked there (a link to /dev/null, an empty file) mounts nothing. An automount whose
// mount unit is of a kind that keeps no files is left out with it.
std::vector<std::string> unitPoints(const std::vector<std::string>& folders) {
  std::map<std::string, std::optional<Unit>> units;  // by file name; absent when masked or unreadable
  for (const auto& folder : folders)
    for (const auto& entry : listDirectory(folder).value_or(std::vector<Entry>{})) {
      const std::string& name = entry.name;
      const bool mount = name.ends_with(".mount"), automount = name.ends_with(".automount");
      if ((!mount && !automount) || units.count(name)) continue;
      const std::string stem = name.substr(0, name.size() - (mount ? 6 : 10));
      auto text = readFile(joinPath(folder, name), 1024 * 1024);
      units[name] = text && !trim(*text).empty() ? std::optional(parseUnit(*text, stem)) : std::nullopt;
    }
  std::vector<std::string> points;
  for (const auto& [name, unit] : units) {
    if (!unit || keepsNoFiles(unit->type)) continue;
    if (name.ends_with(".automount")) {
      auto paired = units.find(name.substr(0, name.size() - 10) + ".mount");
      if (paired != units.end() && paired->second && keepsNoFiles(paired->second->type)) continue;
    }
    addOnce(points, tidyMountPoint(unit->where));
  }
  return points;
}

// The path and the folders above it, the path first.
std::vector<std::string> pathAndAbove(const std::string& path) {
  std::vector<std::string> folders;
  for (std::string at = path; !at.empty(); at = at == "/" ? "" : parentPath(at)) folders.push_back(at);
  return folders;
}

// The path as the kernel knows it: its nearest existing folder with its links resolved, then the
// names below it that are missing. A mount table names real paths; a path reached through a link
// (a home folder that is a link) is known by both.
std::optional<std::string> throughLinks(const std::string& path) {
  std::string rest;
  for (std::string at = path; !at.empty(); at = at == "/" ? "" : parentPath(at)) {
    if (auto real = resolvedPath(at)) return rest.empty() ? *real : joinPath(*real, rest);
    rest = rest.empty() ? lastComponent(at) : joinPath(lastComponent(at), rest);
  }
  return std::nullopt;
}

}  // namespace

std::vector<std::string> configuredMountPoints(const MountSources& sources) {
  auto points = fstabPoints(sources.fstab);
  for (const auto& point : unitPoints(sources.unitFolders)) addOnce(points, point);
  return points;
}

MountLayout MountLayout::read(const MountSources& sources) {
  return {configuredMountPoints(sources), mountPoints(sources.table)};
}

std::optional<std::string> MountLayout::unmountedAt(const std::string& path) const {
  std::vector<std::string> forms = {tidyMountPoint(path)};
  if (auto real = throughLinks(path)) addOnce(forms, tidyMountPoint(*real));
  std::optional<std::string> innermost;
  for (const auto& form : forms)
    for (const auto& folder : form.empty() ? std::vector<std::string>{} : pathAndAbove(form)) {
      const bool configuredHere = std::find(configured.begin(), configured.end(), folder) != configured.end();
      const bool mountedHere = std::find(mounted.begin(), mounted.end(), folder) != mounted.end();
      if (configuredHere && !mountedHere && (!innermost || folder.size() > innermost->size())) innermost = folder;
    }
  return innermost;
}

std::optional<std::uint64_t> mountId(int fd) {
  struct statx sx;
  if (::statx(fd, "", AT_EMPTY_PATH | AT_STATX_SYNC_AS_STAT, STATX_MNT_ID, &sx) == 0 && (sx.stx_mask & STATX_MNT_ID))
    return sx.stx_mnt_id;
  struct {
    file_handle header;
    unsigned char bytes[MAX_HANDLE_SZ];
  } handle;
  handle.header.handle_bytes = MAX_HANDLE_SZ;
  int id = 0;
  if (::name_to_handle_at(fd, "", &handle.header, &id, AT_EMPTY_PATH) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(id);
}

namespace {

std::optional<std::uint64_t> mountIdAt(const std::string& path, int flags) {
  int fd = ::open(path.c_str(), O_PATH | O_CLOEXEC | flags);
  if (fd < 0) return std::nullopt;
  auto id = mountId(fd);
  ::close(fd);
  return id;
}

}  // namespace

bool onParentMount(const std::string& path) {
  std::string parent = path.substr(0, path.find_last_of('/'));
  auto own = mountIdAt(path, O_NOFOLLOW);
  auto above = mountIdAt(parent.empty() ? "/" : parent, 0);
  return own && above && *own == *above;
}

unsigned realUserId() { return ::getuid(); }

unsigned effectiveUser() { return ::geteuid(); }

std::string userName() {
  if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_name) return entry->pw_name;
  const char* user = std::getenv("USER");
  return user ? user : "";
}

FolderStatus folderStatus(const std::string& path) {
  struct stat st;
  FolderStatus status;
  if (::lstat(path.c_str(), &st) != 0) return status;
  status.isDirectory = S_ISDIR(st.st_mode);
  status.isLink = S_ISLNK(st.st_mode);
  status.owner = st.st_uid;
  status.sticky = (st.st_mode & S_ISVTX) != 0;
  status.device = st.st_dev;
  status.inode = st.st_ino;
  return status;
}

}  // namespace orvane::platform
