#include "platform/Roots.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "platform/HomeLayout.h"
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
  std::set<std::string> projects;  // the names asked for as project roots, whatever else they are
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

// A path as the refusals write it: below the home as ~/….
std::string shown(const std::string& path) { return displayPath(path, homeDir()); }

// A root of the user's, and what a refusal calls it.
struct UserRoot {
  std::string name;
  std::string what;  // "your data folder"
  // Roots of one kind may share folders: the walks treat what is in them alike. Desktop,
  // Documents and Downloads are one kind (a user may link two of them to one folder), as the
  // project roots are another (one may be a link to another, or lie in it); each base folder is a
  // kind of its own.
  std::string kind;
  // Where it is when no setting names it (~/.cache), and the setting that may: XDG_CACHE_HOME.
  std::string usual, setting;
};

// The home folder and the XDG base folders as the environment names them now.
std::vector<UserRoot> baseRoots() {
  std::vector<UserRoot> roots;
  const std::string home = homeDir();
  const auto usual = [&](const char* below) { return home.empty() ? std::string() : joinPath(home, below); };
  const UserRoot named[] = {
      {homeDir(), "your home folder", "", home, ""},
      {cacheHome(), "your cache folder", "", usual(".cache"), "XDG_CACHE_HOME"},
      {dataHome(), "your data folder", "", usual(".local/share"), "XDG_DATA_HOME"},
      {configHome(), "your settings folder", "", usual(".config"), "XDG_CONFIG_HOME"},
      {stateHome(), "your state folder", "", usual(".local/state"), "XDG_STATE_HOME"}};
  for (UserRoot root : named) {
    if (root.name.empty() || root.name == "/") continue;
    root.kind = root.what;
    if (root.usual.empty()) root.usual = root.name;
    roots.push_back(std::move(root));
  }
  // ~/.cache where XDG_CACHE_HOME names another folder: programs started without the variable keep
  // their caches there, and its entries are cleaned as caches too. A cache folder as the other is,
  // of its kind: the two share no ground.
  if (const std::string second = dotCacheApart(); !second.empty())
    roots.push_back({second, "your second cache folder", "your cache folder", second, ""});
  return roots;
}

// The user root that a setting names elsewhere than its usual place; absent for any other root.
std::optional<UserRoot> namedBySetting(const std::string& name) {
  for (const UserRoot& root : baseRoots())
    if (root.name == name && root.usual != root.name) return root;
  return std::nullopt;
}

// ~/Desktop, ~/Documents and ~/Downloads.
std::vector<UserRoot> homeFolderRoots() {
  std::vector<UserRoot> roots;
  if (const std::string home = homeDir(); !home.empty() && home != "/")
    for (const std::string name : {"Desktop", "Documents", "Downloads"})
      roots.push_back({joinPath(home, name), "your " + name + " folder", "the home's folders", joinPath(home, name), ""});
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
  bool leads = false;      // a link of its own, or a setting, takes it elsewhere: it is judged
  // The name that says where it lies (a user root's usual place, however a setting names it), and
  // the setting that names it elsewhere when no link of its own does: their words say "is", not
  // "leads to".
  std::string named, setting;
};

enum class Overlap { none, holds, inside };

// How `root`'s real folder stands to `other`'s where their names don't say so: it is the other's
// or holds it, or it lies inside it. Then one root's entries are another's folders (~/.cache made a
// link to ~/.local/share would clean the data folder's keyrings as caches), or the other's folder
// is an entry of it. A root named inside another may lie anywhere in it but not at or above it; a
// root named above another may hold it anywhere but not lie in it.
Overlap overlap(const Compared& root, const Compared& other) {
  if (root.kind == other.kind) return Overlap::none;
  const bool namedInside = isInside(root.named, other.named), namedAbove = isInside(other.named, root.named);
  if (root.real == other.real || (isInside(other.real, root.real) && !namedAbove)) return Overlap::holds;
  if (isInside(root.real, other.real) && !namedInside) return Overlap::inside;
  return Overlap::none;
}

std::string overlapWords(const Compared& root, const Compared& other) {
  const std::string what = other.what.empty() ? "one of your project roots" : other.what;
  if (!root.setting.empty()) {
    const std::string named = root.setting + " names it as " + root.what + ", and ";
    if (root.real == other.real) return named + "it is " + what;
    if (isInside(root.real, other.real)) return named + "it lies in " + shown(other.real) + ", " + what;
    return named + "it holds " + shown(other.real) + ", " + what;
  }
  if (root.real == other.real) return "it leads to " + shown(other.real) + ", " + what;
  if (isInside(root.real, other.real)) return "it leads into " + shown(other.real) + ", " + what;
  return "it leads to " + shown(root.real) + ", which holds " + (other.what.empty() ? shown(other.real) + ", " + what : what);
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
bool takesWhatItHolds(const std::string& root) { return root == cacheHome() || root == dotCacheApart(); }

// Why `root`, no link itself, can't be used: another root leads to it or into it.
std::optional<std::string> ledInto(const Compared& root, const std::vector<Compared>& all) {
  for (const Compared& other : all) {
    if (!other.leads || !other.setting.empty() || overlap(root, other) != Overlap::holds) continue;
    const std::string what = (other.what.empty() ? "one of your project roots" : other.what) + ", " + shown(other.name) + ",";
    if (root.real == other.real) return "it is where " + what + " leads";
    return "it holds " + shown(other.real) + ", where " + what + " leads";
  }
  return std::nullopt;
}

// Why the cache folder can't be used where its real folder is another root's, holds one or lies in
// one, however either is named: its entries would be cleaned as caches (a project root named in
// ~/.cache, XDG_CACHE_HOME naming a project root or a folder in Documents). It lies in the home,
// and so in a project root that is the home or holds it, as it always does.
// A root that another root's link or setting leads to, into or above is compared where its walks
// go: refused, it is walked to by its name.
std::optional<std::string> cacheOverlap(const Compared& cache, const std::vector<Compared>& all, const std::string& realHome) {
  const auto holdsAnother = [&](const Compared& some) {
    return some.leads && std::any_of(all.begin(), all.end(), [&](const Compared& other) {
      return overlap(some, other) == Overlap::holds;
    });
  };
  for (Compared other : all) {
    if (other.kind == cache.kind) continue;
    if (holdsAnother(other)) other.real = other.name;
    const std::string what = other.what.empty() ? "one of your project roots" : other.what;
    const bool holds = cache.real == other.real || isInside(other.real, cache.real);
    const bool holdsHome = other.real == realHome || isInside(realHome, other.real);
    if (!holds && !(isInside(cache.real, other.real) && !holdsHome)) continue;
    if (cache.leads) return overlapWords(cache, other);
    if (cache.real == other.real) return "it is " + what;
    if (holds) return "it holds " + shown(other.real) + ", " + what;
    return "it lies in " + shown(other.real) + ", " + what;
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
  const auto take = [&](const TrustedRoot& root, const UserRoot& user) {
    if (root.name == "/") return;
    // One folder may be two of the user's roots (XDG_CACHE_HOME naming the home), each compared
    // with the other; a project root is one of them where it is one.
    for (const Compared& known : all)
      if (known.name == root.name && known.what == user.what) return;
    Compared compared{.name = root.name, .real = root.real, .what = user.what, .kind = user.kind,
                      .leads = leadsElsewhere(root, home, realHome), .named = user.usual.empty() ? root.name : user.usual};
    // A setting that names the root elsewhere than its usual place takes it there as a link would.
    if (compared.named != root.name) {
      const std::string usualReal = isInside(compared.named, home)
                                        ? joinPath(realHome, compared.named.substr(home.size() + 1))
                                        : compared.named;
      if (root.real != usualReal) {
        compared.leads = true;
        if (!root.followed()) compared.setting = user.setting;
      }
    }
    all.push_back(std::move(compared));
  };
  for (const auto& roots : {baseRoots(), homeFolderRoots()})
    for (const UserRoot& user : roots) take(resolution(user.name, false).root, user);
  // Every other root resolved is taken as a project root where it is no root of the user's; one
  // asked for as a project root is one whatever else it is (XDG_CACHE_HOME naming it too).
  const auto takeOther = [&](const TrustedRoot& other, bool project) {
    const bool known = std::any_of(all.begin(), all.end(), [&](const Compared& some) { return some.name == other.name; });
    if (!known || project) take(other, {});
  };
  Registry& kept = registry();
  unsigned long generation = 0;
  {
    std::lock_guard guard(kept.lock);
    generation = kept.generation;
    for (const auto& [name, resolved] : kept.resolved) takeOther(resolved.root, kept.projects.contains(name));
    takeOther(found.root, kept.projects.contains(found.root.name));
  }
  TrustedRoot root = found.root;
  const bool cache = takesWhatItHolds(root.name);
  // The cache folder is judged as the cache folder, whatever else its folder is.
  auto self = std::find_if(all.begin(), all.end(), [&](const Compared& some) {
    return some.name == root.name && (!cache || some.kind == "your cache folder");
  });
  if (self == all.end())
    self = std::find_if(all.begin(), all.end(), [&](const Compared& some) { return some.name == root.name; });
  if (self == all.end()) return {root, generation};
  std::optional<std::string> why;
  if (self->leads) why = overlapWith(*self, all);
  else if (cache) why = ledInto(*self, all);
  if (!why && cache) why = cacheOverlap(*self, all, realHome);
  if (why)
    root = {.name = root.name, .real = root.name, .link = root.followed() ? found.firstLink : "", .refusal = Failure{std::move(*why)}};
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
  if (!link.empty()) return "Orvane doesn't follow the link " + shown(link) + ": " + refusal->why;
  const std::string& about = within.empty() ? name : within;
  if (about == homeDir()) return "Orvane doesn't use your home folder, " + shown(about) + ", nor anything in it: " + refusal->why;
  return "Orvane doesn't use " + shown(about) + ": " + refusal->why;
}

TrustedRoot trustedRoot(const std::string& name) {
  // A root in a home that isn't used isn't used either, for the home's reason, said once for all.
  if (const std::string home = homeDir(); !home.empty() && home != "/" && isInside(name, home)) {
    const TrustedRoot homeRoot = resolution(home).root;
    if (homeRoot.refused())
      return {.name = name, .real = name, .link = homeRoot.link, .refusal = homeRoot.refusal, .within = home};
  }
  const Resolution found = resolution(name);
  // A root no link or setting takes elsewhere is as its name says, but for the cache folder, whose
  // entries are caches wherever they lie.
  if (found.root.refused() || (!found.root.followed() && !takesWhatItHolds(name) && !namedBySetting(name)))
    return found.root;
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

TrustedRoot projectRoot(const std::string& name) {
  {
    Registry& kept = registry();
    std::lock_guard guard(kept.lock);
    if (kept.projects.insert(name).second) {
      kept.judged.clear();
      ++kept.generation;
    }
  }
  return trustedRoot(name);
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
