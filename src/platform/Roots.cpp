#include "platform/Roots.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

#include "platform/Paths.h"
#include "platform/Roots.Links.h"

namespace orvane::platform {

namespace {

using RootLinks::Resolution;

// The roots resolved so far. Each settled root is kept as its links lead; a followed one is then
// compared with all the others, and that judgement is kept until another root settles.
struct Registry {
  std::mutex lock;
  std::map<std::string, Resolution> resolved;
  std::map<std::string, TrustedRoot> judged;
  unsigned long generation = 0;  // counts the roots settled, so a judgement made meanwhile isn't kept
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

// `name` resolved as its links lead, before it is compared with the other roots; kept once settled
// when `keep` is set.
Resolution resolution(const std::string& name, bool keep = true) {
  Registry& kept = registry();
  {
    std::lock_guard guard(kept.lock);
    if (auto found = kept.resolved.find(name); found != kept.resolved.end()) return found->second;
  }
  // Resolved outside the lock: two threads asking at once find the same folders.
  Resolution fresh = RootLinks::resolve(name);
  if (!fresh.settled || !keep) return fresh;
  std::lock_guard guard(kept.lock);
  const auto [at, added] = kept.resolved.emplace(name, std::move(fresh));
  if (added) {
    kept.judged.clear();
    ++kept.generation;
  }
  return at->second;
}

// A root of the user's, and what a refusal calls it.
struct UserRoot {
  std::string name;
  std::string what;  // "your data folder"
  // Roots of one kind may share folders: the walks treat what is in them alike. Desktop,
  // Documents and Downloads are one kind (a user may link two of them to one folder), as the
  // project roots are another (one may be a link to another, or lie in it); each base folder is a
  // kind of its own.
  std::string kind;
};

// The home folder and the XDG base folders as the environment names them now.
std::vector<UserRoot> baseRoots() {
  std::vector<UserRoot> roots;
  const std::pair<std::string, const char*> named[] = {{homeDir(), "your home folder"},
                                                       {cacheHome(), "your cache folder"},
                                                       {dataHome(), "your data folder"},
                                                       {configHome(), "your settings folder"},
                                                       {stateHome(), "your state folder"}};
  for (const auto& [name, what] : named)
    if (!name.empty() && name != "/") roots.push_back({name, what, what});
  return roots;
}

// ~/Desktop, ~/Documents and ~/Downloads.
std::vector<UserRoot> homeFolderRoots() {
  std::vector<UserRoot> roots;
  if (const std::string home = homeDir(); !home.empty() && home != "/")
    for (const std::string name : {"Desktop", "Documents", "Downloads"})
      roots.push_back({joinPath(home, name), "your " + name + " folder", "the home's folders"});
  return roots;
}

bool leadsElsewhere(const TrustedRoot& root, const std::string& home, const std::string& realHome) {
  if (!root.followed() || root.name == home) return false;
  if (!isInside(root.name, home)) return true;
  return root.real != joinPath(realHome, root.name.substr(home.size() + 1));
}

// A root as the others are compared with it.
struct Compared {
  std::string name, real;  // `real` as its links lead, before the roots are compared
  std::string what, kind;  // as UserRoot's; both empty for a root that isn't one of the user's: a project root
  bool leads = false;      // a link of its own takes it elsewhere: it is judged
};

enum class Overlap { none, holds, inside };

// How `root`'s real folder stands to `other`'s where their names don't say so: it is the other's
// or holds it, or it lies inside it. Then one root's entries are another's folders (~/.cache made a
// link to ~/.local/share would clean the data folder's keyrings as caches), or the other's folder
// is an entry of it. A root named inside another may lie anywhere in it but not at or above it; a
// root named above another may hold it anywhere but not lie in it.
Overlap overlap(const Compared& root, const Compared& other) {
  if (root.kind == other.kind) return Overlap::none;
  const bool namedInside = isInside(root.name, other.name), namedAbove = isInside(other.name, root.name);
  if (root.real == other.real || (isInside(other.real, root.real) && !namedAbove)) return Overlap::holds;
  if (isInside(root.real, other.real) && !namedInside) return Overlap::inside;
  return Overlap::none;
}

std::string overlapWords(const Compared& root, const Compared& other) {
  const std::string what = other.what.empty() ? "one of your project roots" : other.what;
  if (root.real == other.real) return "it leads to " + other.real + ", " + what;
  if (isInside(root.real, other.real)) return "it leads into " + other.real + ", " + what;
  return "it leads to " + root.real + ", which holds " + (other.what.empty() ? other.real + ", " + what : what);
}

// Why `root` can't lead where it does, among `all` the roots (itself too); absent when it can.
// First a root that leads to another's folder or above it; then one that leads inside another's,
// compared with where that one's walks go: a root refused for what it holds no longer holds it.
std::optional<std::string> overlapWith(const Compared& root, const std::vector<Compared>& all) {
  const auto holdsAnother = [&](const Compared& some) {
    return some.leads && std::any_of(all.begin(), all.end(), [&](const Compared& other) {
      return overlap(some, other) == Overlap::holds;
    });
  };
  for (const Compared& other : all)
    if (overlap(root, other) == Overlap::holds) return overlapWords(root, other);
  for (Compared other : all) {
    if (holdsAnother(other)) other.real = other.name;
    if (overlap(root, other) == Overlap::inside) return overlapWords(root, other);
  }
  return std::nullopt;
}

// The cache folder's entries are caches by lying there, cleaned as such; so where another root
// leads to it or into it, that root's folder would be cleaned as caches, whether its link is
// followed or not (the data folder made a link into the cache folder: its keyrings). The other
// roots' walks take what they hold by what it is, not by where it lies.
bool takesWhatItHolds(const std::string& root) { return root == cacheHome(); }

// Why `root`, no link itself, can't be used: another root leads to it or into it.
std::optional<std::string> ledInto(const Compared& root, const std::vector<Compared>& all) {
  for (const Compared& other : all) {
    if (!other.leads || overlap(root, other) != Overlap::holds) continue;
    const std::string what = (other.what.empty() ? "one of your project roots" : other.what) + ", " + other.name + ",";
    if (root.real == other.real) return "it is where " + what + " leads";
    return "it holds " + other.real + ", where " + what + " leads";
  }
  return std::nullopt;
}

// `found` as the other roots leave it, and the registry's generation it was compared with. It is
// compared with each of the user's roots, resolved here where they weren't yet (but not kept: a
// walk that asks adds no root), and with every other root resolved so far; a root that settles
// later has the judgements made again. So the order in which roots are first asked for changes no
// answer once main has resolved them all at start.
std::pair<TrustedRoot, unsigned long> judged(const Resolution& found) {
  const std::string home = homeDir();
  const std::string realHome = resolution(home).root.real;
  std::vector<Compared> all;
  const auto take = [&](const TrustedRoot& root, const std::string& what, const std::string& kind) {
    if (root.name == "/") return;
    for (const Compared& known : all)
      if (known.name == root.name) return;
    all.push_back({root.name, root.real, what, kind, leadsElsewhere(root, home, realHome)});
  };
  for (const auto& roots : {baseRoots(), homeFolderRoots()})
    for (const UserRoot& user : roots) take(resolution(user.name, false).root, user.what, user.kind);
  take(found.root, "", "");
  Registry& kept = registry();
  unsigned long generation = 0;
  {
    std::lock_guard guard(kept.lock);
    generation = kept.generation;
    for (const auto& [name, resolved] : kept.resolved) take(resolved.root, "", "");
  }
  TrustedRoot root = found.root;
  const auto self = std::find_if(all.begin(), all.end(), [&](const Compared& some) { return some.name == root.name; });
  if (self == all.end()) return {root, generation};
  if (!self->leads) {
    if (auto why = takesWhatItHolds(self->name) ? ledInto(*self, all) : std::nullopt)
      root = {.name = root.name, .real = root.name, .link = "", .refusal = Failure{std::move(*why)}};
    return {root, generation};
  }
  if (auto why = overlapWith(*self, all))
    root = {.name = root.name, .real = root.name, .link = found.firstLink, .refusal = Failure{std::move(*why)}};
  return {root, generation};
}

std::vector<TrustedRoot> rootsOf(const std::vector<UserRoot>& roots) {
  std::vector<TrustedRoot> trusted;
  for (const UserRoot& root : roots) trusted.push_back(trustedRoot(root.name));
  return trusted;
}

}  // namespace

std::string TrustedRoot::sentence() const {
  if (!refused()) return "";
  if (link.empty()) return "Orvane doesn't use " + name + ": " + refusal->why;
  return "Orvane doesn't follow the link " + link + ": " + refusal->why;
}

TrustedRoot trustedRoot(const std::string& name) {
  const Resolution found = resolution(name);
  // A root no link takes elsewhere is as its name says, but for the cache folder, whose entries
  // are what another root's link may lead to.
  if (found.root.refused() || (!found.root.followed() && !takesWhatItHolds(name))) return found.root;
  Registry& kept = registry();
  {
    std::lock_guard guard(kept.lock);
    if (auto judgement = kept.judged.find(name); judgement != kept.judged.end()) return judgement->second;
  }
  auto [root, generation] = judged(found);
  if (!found.settled) return root;
  std::lock_guard guard(kept.lock);
  if (kept.generation == generation) kept.judged.emplace(name, root);
  return root;
}

std::vector<TrustedRoot> userRoots() { return rootsOf(baseRoots()); }

std::vector<TrustedRoot> userFolders() { return rootsOf(homeFolderRoots()); }

bool linksElsewhere(const TrustedRoot& root) {
  const std::string home = homeDir();
  return leadsElsewhere(root, home, resolution(home).root.real);
}

std::optional<TrustedRoot> rootHolding(const std::string& path) {
  if (const std::string home = homeDir(); !home.empty()) resolution(home);
  std::optional<std::string> innermost;
  {
    Registry& kept = registry();
    std::lock_guard guard(kept.lock);
    for (const auto& [name, resolved] : kept.resolved)
      if (name != "/" && sameOrInside(path, name) && (!innermost || name.size() > innermost->size())) innermost = name;
  }
  if (!innermost) return std::nullopt;
  return trustedRoot(*innermost);
}

std::optional<TrustedRoot> unfollowedRootHolding(const std::string& path) {
  auto root = rootHolding(path);
  if (root && root->refused()) return root;
  return std::nullopt;
}

}  // namespace orvane::platform
