#include "platform/Mounts.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <set>
#include <sstream>

#include "platform/Files.h"

namespace orvane::platform {

namespace {

const std::set<std::string>& pseudoFileSystems() {
  static const std::set<std::string> kinds = {
      "proc",   "sysfs",     "devpts",   "devtmpfs", "cgroup", "cgroup2",   "securityfs", "pstore",
      "debugfs", "tracefs",  "mqueue",   "hugetlbfs", "configfs", "fusectl", "bpf",        "autofs",
      "binfmt_misc", "efivarfs", "nsfs", "rpc_pipefs", "selinuxfs", "ramfs"};
  return kinds;
}

// The table writes blanks, tabs, newlines and backslashes in paths as three octal digits.
std::string unescapeOctal(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 3 < text.size()) {
      bool octal = true;
      int value = 0;
      for (std::size_t k = 1; k <= 3 && octal; ++k) {
        char c = text[i + k];
        octal = c >= '0' && c <= '7';
        value = value * 8 + (c - '0');
      }
      if (octal && value > 0 && value < 256) {
        out += static_cast<char>(value);
        i += 3;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

}  // namespace

std::vector<std::string> mountPoints(const std::string& table) {
  std::istringstream in(readFile(table).value_or(""));
  std::vector<std::string> points;
  std::set<std::string> seen;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string device, point, kind;
    if (!(fields >> device >> point >> kind)) continue;
    if (pseudoFileSystems().count(kind)) continue;
    point = unescapeOctal(point);
    if (seen.insert(point).second) points.push_back(point);
  }
  return points;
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
  return status;
}

}  // namespace orvane::platform
