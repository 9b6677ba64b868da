#include "platform/Roots.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

#include "platform/Paths.h"

namespace orvane::platform {

namespace {

// A link to a link to … is followed this far, as the kernel follows links (ELOOP past 40).
constexpr int linkLimit = 40;

// Resolving may happen on any thread: the password and group databases are read with the
// reentrant calls.
std::optional<std::string> userNameOf(uid_t uid) {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_name)
    return std::nullopt;
  return std::string(found->pw_name);
}

std::string ownerName(uid_t uid) { return userNameOf(uid).value_or("user " + std::to_string(uid)); }

// A group named as the user and listing no one else (the user groups that Debian and Ubuntu make,
// in which a umask of 002 leaves folders group-writable) is the user.
bool usersOwnGroup(gid_t gid, uid_t uid) {
  const auto name = userNameOf(uid);
  if (!name) return false;
  std::vector<char> buffer(65536);
  group entry{};
  group* found = nullptr;
  if (::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->gr_name ||
      *name != found->gr_name)
    return false;
  for (char** member = found->gr_mem; member && *member; ++member)
    if (*name != *member) return false;
  return true;
}

// A folder held on the way, with what it was when it was opened.
struct Folder {
  int fd = -1;
  struct stat status {};
  std::string path;  // link-free
};

class Way {
 public:
  Way() { restart(); }
  Way(const Way&) = delete;
  Way& operator=(const Way&) = delete;
  ~Way() { close(0); }

  bool held() const { return !folders_.empty(); }
  const Folder& last() const { return folders_.back(); }

  // Back to "/" alone, as an absolute link asks.
  void restart() {
    close(0);
    Folder root{.fd = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC), .path = "/"};
    if (root.fd >= 0 && ::fstat(root.fd, &root.status) == 0) folders_.push_back(root);
    else if (root.fd >= 0) ::close(root.fd);
  }
  void up() {
    if (folders_.size() > 1) close(folders_.size() - 1);
  }
  bool enter(const std::string& name) {
    Folder next{.fd = ::openat(last().fd, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC),
                .path = joinPath(last().path, name)};
    if (next.fd < 0) return false;
    if (::fstat(next.fd, &next.status) != 0) {
      ::close(next.fd);
      return false;
    }
    folders_.push_back(std::move(next));
    return true;
  }

  // Why someone other than the user or root could have put a link in the last folder; empty
  // when no one could.
  std::string whoElseCouldWrite(uid_t uid) const {
    for (std::size_t i = 0; i < folders_.size(); ++i) {
      const Folder& folder = folders_[i];
      const struct stat& st = folder.status;
      if (st.st_uid != uid && st.st_uid != 0) return folder.path + " belongs to " + ownerName(st.st_uid);
      const bool others = (st.st_mode & S_IWOTH) || ((st.st_mode & S_IWGRP) && !usersOwnGroup(st.st_gid, uid));
      const bool holdsTheLink = i + 1 == folders_.size();
      if (others && (holdsTheLink || !(st.st_mode & S_ISVTX))) return folder.path + " can be written by other users";
    }
    return {};
  }

 private:
  void close(std::size_t from) {
    while (folders_.size() > from) {
      ::close(folders_.back().fd);
      folders_.pop_back();
    }
  }

  std::vector<Folder> folders_;
};

std::optional<std::string> linkText(int folder, const std::string& name) {
  std::string target(4096, '\0');
  const ssize_t length = ::readlinkat(folder, name.c_str(), target.data(), target.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) return std::nullopt;
  target.resize(static_cast<std::size_t>(length));
  return target;
}

struct Resolution {
  TrustedRoot root;
  bool settled = false;  // every folder on the way was there, or a link was refused: keep it
  std::string firstLink;  // the first link followed, by its real path
};

Resolution resolve(const std::string& name) {
  Resolution result{.root = {.name = name, .real = name}};
  if (name.empty() || name[0] != '/') return result;
  const uid_t uid = ::geteuid();
  Way way;
  std::deque<std::string> pending;
  for (auto& part : splitPath(name)) pending.push_back(std::move(part));
  int links = 0;
  while (way.held() && !pending.empty()) {
    const std::string part = std::move(pending.front());
    pending.pop_front();
    if (part == ".") continue;
    if (part == "..") {
      way.up();  // the way holds no link, so its parent is the folder above by name too
      continue;
    }
    struct stat st;
    if (::fstatat(way.last().fd, part.c_str(), &st, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT) != 0) {
      // Not there yet (a disk not plugged in): a link followed so far was judged now, and the
      // walks go where it leads once it is there; without one, the root is resolved again later.
      std::string real = joinPath(way.last().path, part);
      for (const auto& rest : pending) real = joinPath(real, rest);
      if (links > 0) {
        result.root.real = real;
        result.settled = true;
      }
      return result;
    }
    if (S_ISLNK(st.st_mode)) {
      std::string why = way.whoElseCouldWrite(uid);
      if (why.empty() && ++links > linkLimit) why = "it leads through more than " + std::to_string(linkLimit) + " links";
      const auto target = why.empty() ? linkText(way.last().fd, part) : std::nullopt;
      if (!why.empty() || !target) {
        result.root = {.name = name, .real = name, .link = joinPath(way.last().path, part),
                       .refusal = Failure{why.empty() ? "it can't be read" : why + ", so someone else could have made it"}};
        result.settled = true;
        return result;
      }
      if (result.firstLink.empty()) result.firstLink = joinPath(way.last().path, part);
      if ((*target)[0] == '/') way.restart();
      const auto named = splitPath(*target);
      pending.insert(pending.begin(), named.begin(), named.end());
      continue;
    }
    // Something else than a folder on the way: there is no root to resolve, and walks say so.
    if (!S_ISDIR(st.st_mode) || !way.enter(part)) return result;
  }
  if (!way.held()) return result;
  if (links > 0) result.root.real = way.last().path;
  result.settled = true;
  return result;
}

struct Registry {
  std::mutex lock;
  std::map<std::string, TrustedRoot> roots;
};

// Never destroyed: threads still walking while the process ends (a worker joined by a static's
// destructor) find it whole.
Registry& registry() {
  static Registry* kept = new Registry;
  return *kept;
}

bool sameOrInside(const std::string& path, const std::string& folder) {
  return path == folder || isInside(path, folder);
}

}  // namespace

std::string TrustedRoot::sentence() const {
  if (!refused()) return "";
  return "Orvane doesn't follow the link " + link + ": " + refusal->why;
}

TrustedRoot trustedRoot(const std::string& name) {
  Registry& kept = registry();
  {
    std::lock_guard guard(kept.lock);
    if (auto found = kept.roots.find(name); found != kept.roots.end()) return found->second;
  }
  // Resolved outside the lock: two threads asking at once find the same folders.
  Resolution resolution = resolve(name);
  // A root other than the home that leads to the home folder or a folder holding it would make
  // the home's own folders its entries, two levels below which everything may go.
  TrustedRoot& root = resolution.root;
  if (const std::string home = homeDir(); root.followed() && name != home) {
    const std::string realHome = trustedRoot(home).real;
    if (root.real == "/" || root.real == realHome || isInside(realHome, root.real)) {
      root.refusal = Failure{"it leads to " + root.real + ", which holds your home folder"};
      root.link = resolution.firstLink;
      root.real = name;
    }
  }
  if (!resolution.settled) return resolution.root;
  std::lock_guard guard(kept.lock);
  return kept.roots.emplace(name, std::move(resolution.root)).first->second;
}

std::vector<TrustedRoot> userRoots() {
  std::vector<TrustedRoot> roots;
  for (const std::string& name : {homeDir(), cacheHome(), dataHome(), configHome(), stateHome()})
    if (!name.empty() && name != "/") roots.push_back(trustedRoot(name));
  return roots;
}

std::vector<TrustedRoot> userFolders() {
  std::vector<TrustedRoot> roots;
  if (const std::string home = homeDir(); !home.empty() && home != "/")
    for (const char* name : {"Desktop", "Documents", "Downloads"}) roots.push_back(trustedRoot(joinPath(home, name)));
  return roots;
}

bool linksElsewhere(const TrustedRoot& root) {
  if (!root.followed()) return false;
  const std::string home = homeDir();
  if (root.name == home) return false;
  if (!isInside(root.name, home)) return true;
  return root.real != joinPath(trustedRoot(home).real, root.name.substr(home.size() + 1));
}

std::optional<TrustedRoot> rootHolding(const std::string& path) {
  std::optional<TrustedRoot> innermost;
  const auto take = [&](const TrustedRoot& root) {
    const bool holds = root.name != "/" && sameOrInside(path, root.name);
    if (holds && (!innermost || root.name.size() > innermost->name.size())) innermost = root;
  };
  if (const std::string home = homeDir(); !home.empty()) trustedRoot(home);
  Registry& kept = registry();
  std::lock_guard guard(kept.lock);
  for (const auto& [name, root] : kept.roots) take(root);
  return innermost;
}

std::optional<TrustedRoot> unfollowedRootHolding(const std::string& path) {
  auto root = rootHolding(path);
  if (root && root->refused()) return root;
  return std::nullopt;
}

}  // namespace orvane::platform
