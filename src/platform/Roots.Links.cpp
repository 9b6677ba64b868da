#include "platform/Roots.Links.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <deque>
#include <vector>

#include "platform/Paths.h"
#include "platform/Text.h"
#include "platform/Writers.h"

namespace orvane::platform::RootLinks {

namespace {

// A link to a link to … is followed this far, as the kernel follows links (ELOOP past 40).
constexpr int linkLimit = 40;

// Resolving may happen on any thread: the password database is read with the reentrant call.
std::string ownerName(uid_t uid) {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_name)
    return "user " + std::to_string(uid);
  return found->pw_name;
}

// A path as the refusals write it: below the home as ~/….
std::string shown(const std::string& path) { return displayPath(path, homeDir()); }

// A path as bash reads it back, below the home as ~/… with the ~ left for bash to expand.
std::string bashForm(const std::string& path) {
  const std::string home = homeDir();
  if (!home.empty() && home != "/" && path == home) return "~";
  if (!home.empty() && home != "/" && isInside(path, home)) return "~/" + shellWord(path.substr(home.size() + 1));
  return shellWord(path);
}

// Why a folder on the way leaves the root to someone other than the user or root.
struct Doubt {
  enum class Kind { owner, others, unknown } kind;
  std::string folder;
  std::string owner;  // the owner's name, for Kind::owner
  std::string mend;   // for Kind::others in a folder of the user's: the command that stops it
};

// Said of the folders up to a link: someone else could have made it.
std::string madeBySomeoneElse(const Doubt& doubt) {
  const std::string made = ", so someone else could have made it";
  switch (doubt.kind) {
    case Doubt::Kind::owner: return shown(doubt.folder) + " belongs to " + doubt.owner + made;
    case Doubt::Kind::others: return shown(doubt.folder) + " can be written by other users" + made;
    case Doubt::Kind::unknown: break;
  }
  return "who may write in " + shown(doubt.folder) + " can't be told" + made;
}

// Said of the folders after the last link, down to the root's real folder `real`: someone else
// could rename the user's folder into the name it leads to, or change what is in it.
std::string changedBySomeoneElse(const Doubt& doubt, const std::string& real) {
  const std::string where = "it leads " + std::string(doubt.folder == real ? "to " : "through ") + shown(doubt.folder);
  const std::string change = ", so someone else could change what is there";
  switch (doubt.kind) {
    case Doubt::Kind::owner: return where + ", which belongs to " + doubt.owner + change;
    case Doubt::Kind::others: return where + ", which can be written by other users" + change;
    case Doubt::Kind::unknown: break;
  }
  return where + ", where who may write can't be told";
}

// Said of the folders from "/" to a root no link is on, `real` the root itself: someone else could
// rename another folder into its name, or change what is in it (move the user's Documents into
// the cache folder's name). The command that stops it follows
// where the folder is the user's.
std::string lyingWhereOthersWrite(const Doubt& doubt, const std::string& real) {
  const bool itself = doubt.folder == real;
  const std::string where = itself ? "it" : "it lies in " + shown(doubt.folder) + ", which";
  std::string words;
  switch (doubt.kind) {
    case Doubt::Kind::owner: words = where + " belongs to " + doubt.owner; break;
    case Doubt::Kind::others: words = where + " can be written by other users"; break;
    case Doubt::Kind::unknown:
      return itself ? "who may write in it can't be told" : "it lies in " + shown(doubt.folder) + ", where who may write can't be told";
  }
  words += itself ? ", so someone else could change what is in it" : ", so someone else could put another folder in its place";
  if (!doubt.mend.empty()) words += " (" + doubt.mend + " stops that)";
  return words;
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

  // The first folder from "/" to the last in which someone other than the user or root could put
  // or rename something. A folder above the last may be sticky, as /tmp is: the kernel lets no one
  // else rename or remove the user's folder in it. So may the last where `lastMaySticky`: what is
  // still to be made in it (a root not there yet) is judged once it is there. Absent when there is
  // none.
  std::optional<Doubt> doubt(uid_t uid, bool lastMaySticky = false) const {
    for (std::size_t i = 0; i < folders_.size(); ++i) {
      const Folder& folder = folders_[i];
      const struct stat& st = folder.status;
      if (st.st_uid != uid && st.st_uid != 0) return Doubt{Doubt::Kind::owner, folder.path, ownerName(st.st_uid)};
      if ((i + 1 < folders_.size() || lastMaySticky) && (st.st_mode & S_ISVTX)) continue;
      switch (othersMayWrite(folder.fd, st, uid)) {
        case OthersWrite::no: break;
        case OthersWrite::yes: {
          const auto mend = st.st_uid == uid ? stoppingOthers(folder.fd, st, uid, bashForm(folder.path)) : std::nullopt;
          return Doubt{Doubt::Kind::others, folder.path, "", mend.value_or("")};
        }
        case OthersWrite::unknown: return Doubt{Doubt::Kind::unknown, folder.path, ""};
      }
    }
    return std::nullopt;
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

// The root's link `link` isn't followed (none: the root isn't used), and why; `at` the folder at
// fault.
void refuse(Resolution& result, const std::string& link, const std::string& why, const std::string& at) {
  result.root = {.name = result.root.name, .real = result.root.name, .link = link, .refusal = Failure{why}};
  result.settled = true;
  result.doubted = at;
}

// The links followed end at `real`, held by `way` up to it (or, where the rest isn't there yet, up
// to the last folder that is): whoever else may write in a folder on that side of them could
// rename the user's folder into the name they lead to, or change what is in it.
void leadsTo(Resolution& result, const Way& way, uid_t uid, const std::string& real) {
  if (const auto doubt = way.doubt(uid))
    return refuse(result, result.firstLink, changedBySomeoneElse(*doubt, real), doubt->folder);
  result.root.real = real;
  result.settled = true;
}

// No link on the way to the root, held by `way` up to it, or up to the last folder there is when
// `whole` isn't set: whoever else may write in a folder on the way could rename another folder
// into the root's name, or change what is in it, as well as through a link.
void liesIn(Resolution& result, const Way& way, uid_t uid, bool whole) {
  if (const auto doubt = way.doubt(uid, !whole))
    return refuse(result, "", lyingWhereOthersWrite(*doubt, result.root.name), doubt->folder);
  result.settled = whole;
}

}  // namespace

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
      if (links > 0) leadsTo(result, way, uid, real);
      else liesIn(result, way, uid, false);
      return result;
    }
    if (S_ISLNK(st.st_mode)) {
      const auto doubt = way.doubt(uid);
      std::string why = doubt ? madeBySomeoneElse(*doubt) : "";
      if (why.empty() && ++links > linkLimit) why = "it leads through more than " + std::to_string(linkLimit) + " links";
      const auto target = why.empty() ? linkText(way.last().fd, part) : std::nullopt;
      if (!why.empty() || !target) {
        refuse(result, joinPath(way.last().path, part), why.empty() ? "it can't be read" : why,
               doubt ? doubt->folder : "");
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
  if (links > 0) leadsTo(result, way, uid, way.last().path);
  else liesIn(result, way, uid, true);
  return result;
}

}  // namespace orvane::platform::RootLinks
