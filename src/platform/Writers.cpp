#include "platform/Writers.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/Text.h"

namespace orvane::platform {

namespace {

// Buffers for the databases and the access list grow to this and no further.
constexpr std::size_t bufferLimit = 1 << 20;

// The access list as the kernel hands it over in system.posix_acl_access (linux/posix_acl_xattr.h):
// a little-endian version, 2, then entries of a tag, permissions and an id.
constexpr std::uint32_t aclVersion = 2;
constexpr std::size_t aclHeader = 4, aclEntrySize = 8;
constexpr std::uint16_t namedUser = 0x02, owningGroup = 0x04, namedGroup = 0x08, aclMask = 0x10, aclOther = 0x20;
constexpr std::uint16_t aclWrite = 2;

struct AclEntry {
  std::uint16_t tag;
  std::uint16_t permissions;
  std::uint32_t id;
};

std::uint32_t littleEndian(const unsigned char* bytes, int count) {
  std::uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = value << 8 | bytes[i];
  return value;
}

// The attribute `get` reads into a buffer it is given; absent with errno set when it can't be read.
std::optional<std::vector<unsigned char>> attribute(const std::function<ssize_t(void*, std::size_t)>& get) {
  std::vector<unsigned char> bytes(aclHeader + 16 * aclEntrySize);
  for (;;) {
    const ssize_t length = get(bytes.data(), bytes.size());
    if (length >= 0) {
      bytes.resize(static_cast<std::size_t>(length));
      return bytes;
    }
    if (errno != ERANGE || bytes.size() >= bufferLimit) return std::nullopt;
    bytes.resize(bytes.size() * 4);
  }
}

// The folder's access list; empty where it has none beyond its mode (or its file system keeps
// none); absent when it can't be read or isn't in the kernel's format.
std::optional<std::vector<AclEntry>> accessList(int folder) {
  constexpr const char* name = "system.posix_acl_access";
  // Through /proc the descriptor itself is asked, O_PATH or not, with no right to read the folder
  // needed; a system without /proc opens the folder to read it.
  const std::string held = "/proc/self/fd/" + std::to_string(folder);
  auto bytes = attribute([&](void* buffer, std::size_t size) { return ::getxattr(held.c_str(), name, buffer, size); });
  if (!bytes && errno == ENOENT) {
    const int readable = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (readable < 0) return std::nullopt;
    bytes = attribute([&](void* buffer, std::size_t size) { return ::fgetxattr(readable, name, buffer, size); });
    const int error = errno;
    ::close(readable);
    errno = error;
  }
  if (!bytes) {
    if (errno == ENODATA || errno == ENOTSUP || errno == EOPNOTSUPP) return std::vector<AclEntry>{};
    return std::nullopt;
  }
  if (bytes->size() < aclHeader || (bytes->size() - aclHeader) % aclEntrySize != 0 ||
      littleEndian(bytes->data(), 4) != aclVersion)
    return std::nullopt;
  std::vector<AclEntry> entries;
  for (std::size_t at = aclHeader; at < bytes->size(); at += aclEntrySize) {
    const unsigned char* entry = bytes->data() + at;
    entries.push_back({.tag = static_cast<std::uint16_t>(littleEndian(entry, 2)),
                       .permissions = static_cast<std::uint16_t>(littleEndian(entry + 2, 2)),
                       .id = littleEndian(entry + 4, 4)});
  }
  return entries;
}

// A database entry read with a reentrant call `read` into a buffer that grows as it asks; absent
// when there is none, `failed` set when it couldn't be read.
template <typename Entry>
std::optional<std::pair<Entry, std::vector<char>>> lookUp(const std::function<int(Entry*, char*, std::size_t, Entry**)>& read,
                                                           bool& failed) {
  failed = false;
  std::pair<Entry, std::vector<char>> kept{Entry{}, std::vector<char>(16384)};
  for (;;) {
    Entry* found = nullptr;
    const int error = read(&kept.first, kept.second.data(), kept.second.size(), &found);
    if (error == ERANGE && kept.second.size() < bufferLimit) {
      kept.second.resize(kept.second.size() * 4);
      continue;
    }
    if (error == 0 && found) return kept;  // moved: the entry's texts stay in its buffer
    failed = error != 0 && error != ENOENT;
    return std::nullopt;
  }
}

std::optional<std::pair<passwd, std::vector<char>>> accountOf(uid_t uid, bool& failed) {
  return lookUp<passwd>([uid](passwd* entry, char* buffer, std::size_t size, passwd** found) {
    return ::getpwuid_r(uid, entry, buffer, size, found);
  }, failed);
}

// Reads every entry of a database NSS enumerates, one at a time through `next` (getpwent_r,
// getgrent_r, between the caller's set and end calls), until `visit` returns false or the entries
// end; false when they can't be read.
template <typename Entry>
bool everyEntry(int (*next)(Entry*, char*, std::size_t, Entry**), const std::function<bool(const Entry&)>& visit) {
  std::vector<char> buffer(16384);
  for (;;) {
    Entry entry{};
    Entry* found = nullptr;
    const int error = next(&entry, buffer.data(), buffer.size(), &found);
    if (error == ERANGE && buffer.size() < bufferLimit) {
      buffer.resize(buffer.size() * 4);  // the same entry is read again
      continue;
    }
    if (error == ENOENT || (error == 0 && !found)) return true;
    if (error != 0) return false;
    if (!visit(*found)) return true;
  }
}

// Whether an account other than `user` has `gid` as its primary group; absent when the accounts
// can't be listed. They are listed through NSS as the kernel's callers (login, su, sshd) find them:
// /etc/passwd, and the accounts of LDAP, SSSD, NIS or systemd's user records where NSS is set up
// to enumerate them (SSSD and many LDAP set-ups don't, and list none of theirs).
std::optional<bool> anothersPrimaryGroup(gid_t gid, uid_t user) {
  // setpwent and getpwent_r share one place in the databases for the whole process.
  static std::mutex walking;
  std::lock_guard guard(walking);
  ::setpwent();
  bool another = false;
  const bool read = everyEntry<passwd>(::getpwent_r, [&](const passwd& entry) {
    another = entry.pw_gid == gid && entry.pw_uid != user;
    return !another;
  });
  ::endpwent();
  if (!read) return std::nullopt;
  return another;
}

// Whether an entry of the group database other than the user's gives `gid` to anyone but the
// user: every entry of every source NSS enumerates (/etc/group, and LDAP, SSSD, NIS or systemd's
// groups where NSS lists them), since a second entry on one gid (groupadd -o) gives its members
// that group as much as the first, while getgrgid_r returns the first alone. `found` is set when
// an entry with the gid was listed. Absent when the groups can't be listed.
std::optional<bool> anotherMember(gid_t gid, uid_t user, const std::string& userName, bool& found) {
  // setgrent and getgrent_r share one place in the databases for the whole process.
  static std::mutex walking;
  std::lock_guard guard(walking);
  found = false;
  std::vector<std::string> members;
  ::setgrent();
  const bool read = everyEntry<struct group>(::getgrent_r, [&](const struct group& entry) {
    if (entry.gr_gid != gid) return true;
    found = true;
    for (char** member = entry.gr_mem; member && *member; ++member)
      if (userName != *member) members.push_back(*member);
    return true;
  });
  ::endgrent();
  if (!read) return std::nullopt;
  // Each member named otherwise than the user is asked for once the walk is over: an account of
  // the user's id under another name is the user.
  for (const std::string& name : members) {
    bool failed = false;
    const auto account = lookUp<passwd>([&name](passwd* entry, char* buffer, std::size_t size, passwd** result) {
      return ::getpwnam_r(name.c_str(), entry, buffer, size, result);
    }, failed);
    if (failed) return std::nullopt;
    if (!account || account->first.pw_uid != user) return true;
  }
  return false;
}

// Whether `gid` is the user's own group: named as the user, no entry with that gid listing anyone
// but the user, and no one else's primary group. Where the group can be asked for by its gid but
// isn't listed among the groups (a source that doesn't enumerate), who else it holds can't be told.
OthersWrite groupOthers(gid_t gid, uid_t user) {
  bool failed = false;
  const auto account = accountOf(user, failed);
  if (failed) return OthersWrite::unknown;
  if (!account || !account->first.pw_name) return OthersWrite::yes;
  const std::string userName = account->first.pw_name;
  const auto group = lookUp<struct group>([gid](struct group* entry, char* buffer, std::size_t size, struct group** found) {
    return ::getgrgid_r(gid, entry, buffer, size, found);
  }, failed);
  if (failed) return OthersWrite::unknown;
  if (!group || !group->first.gr_name || userName != group->first.gr_name) return OthersWrite::yes;
  bool listed = false;
  const auto member = anotherMember(gid, user, userName, listed);
  if (!member || !listed) return OthersWrite::unknown;
  if (*member) return OthersWrite::yes;
  const auto another = anothersPrimaryGroup(gid, user);
  if (!another) return OthersWrite::unknown;
  return *another ? OthersWrite::yes : OthersWrite::no;
}

// The worse of two answers: anyone else beats not knowing, which beats no one.
OthersWrite worse(OthersWrite a, OthersWrite b) {
  if (a == OthersWrite::yes || b == OthersWrite::yes) return OthersWrite::yes;
  if (a == OthersWrite::unknown || b == OthersWrite::unknown) return OthersWrite::unknown;
  return OthersWrite::no;
}

// What lets others write in a folder, each as the command that takes it away names it.
struct Grant {
  enum class Kind { modeOthers, modeGroup, owningGroup, namedUser, namedGroup } kind;
  std::uint32_t id = 0;
  std::uint16_t permissions = 0;  // an access-list entry's
};

struct Writing {
  OthersWrite answer = OthersWrite::no;
  std::vector<Grant> grants;  // those that let anyone else write; some may be missing when unknown
};

Writing othersWriting(int folder, const struct stat& status, uid_t user) {
  Writing writing;
  const auto grant = [&](Grant given, OthersWrite answer) {
    if (answer == OthersWrite::yes) writing.grants.push_back(given);
    writing.answer = worse(writing.answer, answer);
  };
  if (status.st_mode & S_IWOTH) grant({Grant::Kind::modeOthers}, OthersWrite::yes);
  const auto entries = accessList(folder);
  if (!entries) {
    writing.answer = worse(writing.answer, OthersWrite::unknown);
    return writing;
  }
  if (entries->empty()) {
    if (status.st_mode & S_IWGRP) grant({Grant::Kind::modeGroup, status.st_gid}, groupOthers(status.st_gid, user));
    return writing;
  }
  std::uint16_t mask = 07;
  for (const AclEntry& entry : *entries)
    if (entry.tag == aclMask) mask = entry.permissions;
  for (const AclEntry& entry : *entries) {
    const bool writes = entry.permissions & aclWrite;
    const bool masked = entry.tag == namedUser || entry.tag == owningGroup || entry.tag == namedGroup;
    if (!writes || (masked && !(mask & aclWrite))) continue;
    // The access list's "other" entry is the mode's other bits, taken above where they agree.
    if (entry.tag == aclOther && !(status.st_mode & S_IWOTH)) grant({Grant::Kind::modeOthers}, OthersWrite::yes);
    if (entry.tag == namedUser && entry.id != user && entry.id != 0)
      grant({Grant::Kind::namedUser, entry.id, entry.permissions}, OthersWrite::yes);
    if (entry.tag == owningGroup)
      grant({Grant::Kind::owningGroup, status.st_gid, entry.permissions}, groupOthers(status.st_gid, user));
    if (entry.tag == namedGroup) grant({Grant::Kind::namedGroup, entry.id, entry.permissions}, groupOthers(entry.id, user));
  }
  return writing;
}

// A name as setfacl takes it: the account's or group's name, else its number.
std::string userNamed(uid_t uid) {
  bool failed = false;
  const auto account = accountOf(uid, failed);
  return account && account->first.pw_name ? account->first.pw_name : std::to_string(uid);
}

std::string groupNamed(gid_t gid) {
  bool failed = false;
  const auto group = lookUp<struct group>([gid](struct group* entry, char* buffer, std::size_t size, struct group** found) {
    return ::getgrgid_r(gid, entry, buffer, size, found);
  }, failed);
  return group && group->first.gr_name ? group->first.gr_name : std::to_string(gid);
}

std::string permissionLetters(std::uint16_t permissions) {
  return std::string(permissions & 4 ? "r" : "-") + "-" + (permissions & 1 ? "x" : "-");
}

}  // namespace

OthersWrite othersMayWrite(int folder, const struct stat& status, uid_t user) {
  return othersWriting(folder, status, user).answer;
}

std::optional<std::string> stoppingOthers(int folder, const struct stat& status, uid_t user, const std::string& written) {
  const Writing writing = othersWriting(folder, status, user);
  if (writing.answer != OthersWrite::yes) return std::nullopt;
  std::string who;  // the chmod letters
  std::vector<std::string> removed, changed;  // setfacl's -x and -m entries
  for (const Grant& grant : writing.grants) {
    switch (grant.kind) {
      case Grant::Kind::modeOthers: who += "o"; break;
      case Grant::Kind::modeGroup: who = "g" + who; break;
      case Grant::Kind::namedUser: removed.push_back("u:" + userNamed(grant.id)); break;
      case Grant::Kind::namedGroup: removed.push_back("g:" + groupNamed(grant.id)); break;
      case Grant::Kind::owningGroup: changed.push_back("g::" + permissionLetters(grant.permissions)); break;
    }
  }
  const auto joined = [](const std::vector<std::string>& entries) {
    std::string list;
    for (const auto& entry : entries) list += (list.empty() ? "" : ",") + entry;
    return shellWord(list);
  };
  std::vector<std::string> commands;
  if (!who.empty()) commands.push_back("chmod " + who + "-w " + written);
  if (!removed.empty()) commands.push_back("setfacl -x " + joined(removed) + " " + written);
  if (!changed.empty()) commands.push_back("setfacl -m " + joined(changed) + " " + written);
  if (commands.empty()) return std::nullopt;
  std::string command;
  for (const auto& part : commands) command += (command.empty() ? "" : " && ") + part;
  return command;
}

}  // namespace orvane::platform
