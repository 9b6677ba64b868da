#include <algorithm>
#include <functional>
#include <set>

#include "core/GitSafety.h"
#include "core/Wording.h"
#include "core/Safety.h"
#include "platform/Installed.h"
#include "platform/Paths.h"
#include "platform/Process.h"

// What is decided before a git child starts: where it starts, whether the repository there may be
// run, whether the removal guard accepts what the command removes or rewrites, and an environment
// that keeps git on that repository.
namespace orvane::GitSafety {

namespace {

// The options before git's command, each with the value that follows it where it takes one.
struct Leading {
  std::vector<std::string> options;
  std::size_t command = 0;  // index of the command word (the arguments' size when there is none)
};

Leading leading(const std::vector<std::string>& arguments) {
  Leading found;
  std::size_t i = 0;
  while (i < arguments.size() && arguments[i].starts_with("-")) {
    found.options.push_back(arguments[i]);
    i += arguments[i] == "-C" || arguments[i] == "-c" ? 2 : 1;
  }
  found.command = std::min(i, arguments.size());
  return found;
}

// Options that would make git use another repository than the one in its starting folder, or run
// its commands from another folder of programs.
bool leadsElsewhere(const std::string& option) {
  for (const std::string name : {"--git-dir", "--work-tree", "--exec-path", "--bare"})
    if (option == name || option.starts_with(name + "=")) return true;
  return false;
}

// What a command removes or rewrites, beside its repository's shared git folder.
enum class Rewrites { nothing, repository, namedCheckout, startingCheckout };

Rewrites rewrites(const std::vector<std::string>& words) {
  if (words.empty()) return Rewrites::nothing;
  const std::string& command = words[0];
  const std::string sub = words.size() > 1 ? words[1] : "";
  if (command == "gc" || command == "prune" || command == "prune-packed" || command == "repack" ||
      command == "maintenance")
    return Rewrites::repository;
  if ((command == "reflog" && (sub == "expire" || sub == "delete")) || (command == "lfs" && sub == "prune"))
    return Rewrites::repository;
  if (command == "worktree" && sub == "prune") return Rewrites::repository;
  if (command == "worktree" && (sub == "remove" || sub == "move")) return Rewrites::namedCheckout;
  if (command == "clean") return Rewrites::startingCheckout;
  return Rewrites::nothing;
}

// A checkout holds a ".git" entry, which keeps the guard from deleting the folder whole; git
// removing a worktree is judged like a delete of that folder otherwise: inside the home folder or
// a project root, two levels below it at least.
bool checkoutAccepted(const std::string& path) {
  auto base = OrvSafety::acceptingBase(platform::joinPath(path, ".git"));
  if (!base) return false;
  const std::string standard = platform::standardizePath(path);
  const std::string prefix = base->ends_with("/") ? *base : *base + "/";
  return standard.starts_with(prefix) && platform::splitPath(standard.substr(prefix.size())).size() >= 2;
}

// A path in a refusal is named as the user writes it, "~/…" below the home folder.
std::string refused(const std::string& path) { return "Refused to let git remove or rewrite " + homeForm(path); }

// The guard judges the path as written, and git acts on the folder the path leads to: the two are
// one only while no link stands there or on the way to it. A checkout that is gone (its folder
// too) leaves git only its record to remove.
std::optional<Failure> checkoutRefusal(const std::string& path) {
  if (!checkoutAccepted(path)) return Failure{refused(path)};
  const auto reached = platform::HeldFolder::reach(path);
  if (reached.held() || reached.failure().kind == platform::Unreached::Kind::missing) return std::nullopt;
  return Failure{refused(path) + ": " + homeSentence(reached.failure())};
}

// The first word after the subcommand that is no option: the worktree `worktree remove` and
// `worktree move` act on.
std::optional<std::string> namedWorktree(const std::vector<std::string>& words) {
  for (std::size_t i = 2; i < words.size(); ++i)
    if (!words[i].starts_with("-")) return words[i];
  return std::nullopt;
}

// Commands known to open no file of the work tree below its top (they read the git folder, and
// at most the top files that settingsRefusal checks); any other may read a .gitignore or
// .gitattributes in every folder of it.
bool readsWorkTree(const std::vector<std::string>& words) {
  static const std::set<std::string> topOnly = {
      "count-objects", "rev-list", "rev-parse", "log",  "show-ref", "for-each-ref", "symbolic-ref",
      "cat-file",      "merge-base", "remote",  "config", "gc",     "prune",        "prune-packed",
      "repack",        "reflog",   "version"};
  static const std::set<std::string> worktreeTopOnly = {"list", "prune", "remove", "move", "lock", "unlock"};
  if (words.size() > 1 && words[0] == "worktree") return !worktreeTopOnly.count(words[1]);
  return !words.empty() && !topOnly.count(words[0]);
}

std::vector<std::string> commandWords(const std::vector<std::string>& arguments) {
  return {arguments.begin() + static_cast<long>(leading(arguments).command), arguments.end()};
}

// The folder the leading -C folders lead to from `cwd`, as text: nothing on disk is looked at.
std::string startPath(const std::vector<std::string>& arguments, const std::string& cwd) {
  std::string folder = cwd;
  const auto found = leading(arguments);
  for (std::size_t i = 0; i < found.command; i += arguments[i] == "-C" || arguments[i] == "-c" ? 2 : 1) {
    if (arguments[i] != "-C" || i + 1 >= arguments.size()) continue;
    const std::string& next = arguments[i + 1];
    if (!next.empty()) folder = next.front() == '/' ? next : platform::joinPath(folder, next);
  }
  return platform::standardizePath(folder);
}

}  // namespace

std::string commandName(const std::vector<std::string>& arguments) {
  const auto words = commandWords(arguments);
  if (words.empty()) return "git";
  const bool subcommand = words.size() > 1 && (words[0] == "worktree" || words[0] == "reflog" || words[0] == "lfs");
  return "git " + words[0] + (subcommand ? " " + words[1] : "");
}

std::optional<std::string> startFolder(const std::vector<std::string>& arguments, const std::string& cwd) {
  std::string folder = startPath(arguments, cwd);
  if (!platform::HeldFolder::reach(folder).held()) return std::nullopt;
  return folder;
}

std::optional<Failure> removalRefusal(const std::vector<std::string>& arguments, const Repository& repository) {
  const std::vector<std::string> words = commandWords(arguments);
  const Rewrites what = rewrites(words);
  if (what == Rewrites::nothing) return std::nullopt;
  const std::string& folder = repository.location().folder;
  const auto& common = repository.location().common;
  if (!common) return Failure{"Refused to run git " + words[0] + ": " + homeForm(folder) + " holds no git repository"};
  if (!OrvSafety::canRemove(*common)) return Failure{refused(*common)};
  if (auto why = repository.storeRefusal()) return Failure{refused(*common) + ": " + why->why};
  if (what == Rewrites::startingCheckout) return checkoutRefusal(folder);
  if (what != Rewrites::namedCheckout) return std::nullopt;
  // Git also takes a worktree's unique last folder name; Orvane names worktrees by full path only,
  // so the guard judges the folder git will act on.
  auto named = namedWorktree(words);
  if (!named || named->empty() || named->front() != '/')
    return Failure{"Refused to run git worktree " + words[1] + " without the full path of the worktree"};
  if (auto refusal = checkoutRefusal(*named)) return refusal;
  // Git checks this itself before it removes a worktree; a repository planted beside the user's
  // could otherwise name the user's own checkout in one of its records.
  if (auto why = repository.linkedWorktreeRefusal(*named))
    return Failure{"Refused to run git worktree " + words[1] + ": " + homeForm(*named) + " is no worktree of " +
                   homeForm(*common) + " (" + why->why + ")"};
  return std::nullopt;
}

namespace {

using Anchor = platform::Landlock::Anchor;

// The folders a command that removes or rewrites may change, held open from before the checks.
struct Held {
  Confined confined;
  std::vector<std::string> paths;  // the name each writable folder had, in the same order
};

std::shared_ptr<const Anchor> hold(Held& held, std::shared_ptr<const Anchor> anchor, const std::string& path) {
  if (anchor) {
    held.confined.writable.push_back(anchor);
    held.paths.push_back(path);
  }
  return anchor;
}

// The checkout a worktree removal names, reached from the root following no link, and held when
// it is a folder; a link there or on the way leaves it unheld, and checkoutRefusal says why.
Held holdFolders(Rewrites what, const std::vector<std::string>& words, const Repository::Location& location,
                 const platform::HeldFolder& start) {
  Held held;
  if (location.common) hold(held, Anchor::open(*location.common), *location.common);
  if (what == Rewrites::startingCheckout) hold(held, Anchor::of(start.duplicate()), location.folder);
  if (what == Rewrites::namedCheckout)
    if (auto named = namedWorktree(words); named && !named->empty() && named->front() == '/') {
      const std::string checkout = platform::standardizePath(*named);
      held.confined.checkout = hold(held, Anchor::open(checkout), checkout);
      held.confined.checkoutPath = checkout;
      // The worktree record its .git file leads to.
      if (held.confined.checkout) held.confined.record = Repository::Location::of(checkout).gitFolder.value_or("");
    }
  held.confined.runsLfs = words.size() > 1 && words[0] == "lfs";
  return held;
}

// Whether each folder still has the name it had when it was opened, after the checks looked at it
// by that name. A repository common folder that couldn't be opened at all holds nothing to confine
// git to.
bool stillNamed(const Held& held) {
  if (held.paths.empty()) return false;
  for (std::size_t i = 0; i < held.paths.size(); ++i)
    if (!held.confined.writable[i]->namedBy(held.paths[i])) return false;
  return true;
}

// Why what the command names is not what was listed: each listed path is compared with the folder
// held for it (where git starts, the checkout a removal names), or else with what it holds now.
std::optional<Failure> unlisted(const std::vector<platform::ListedPath>& listed, const std::string& folder,
                                const platform::HeldFolder& start, const Confined* confined) {
  for (const auto& entry : listed) {
    const std::string path = platform::standardizePath(entry.path);
    std::optional<platform::Identity> now;
    if (path == folder) {
      now = start.identity();
    } else if (confined && confined->checkout && path == confined->checkoutPath) {
      now = platform::identityOf(confined->checkout->fd());
    } else {
      const auto reached = platform::HeldItem::reach(path);
      if (!reached.held()) return Failure{homeSentence(reached.parent.failure())};
      now = reached.now;
    }
    if (now == entry.identity) continue;
    return Failure{entry.identity ? homeForm(path) + " is no longer the folder that was listed"
                                  : homeForm(path) + " is there again since the list was made"};
  }
  return std::nullopt;
}

Installed<std::function<void()>>& afterChecksHook() {
  static Installed<std::function<void()>> hook;
  return hook;
}

// Runs the test's hook, where one is installed, once every check has passed.
void checked() {
  if (auto hook = afterChecksHook().get()) hook();
}

// What git is given: the leading -C folders left out, and in their place the folder they lead to
// as the folder held for it, passed to git as an open descriptor (git starts elsewhere, and goes
// there first); and the checkout a worktree removal names as the folder held for it, passed the
// same way. No link put in the place of either later can stand for it.
std::vector<std::string> givenArguments(const std::vector<std::string>& arguments, const Confined* confined) {
  const auto found = leading(arguments);
  std::vector<std::string> given = {"-C", platform::passedPath(0)};
  for (std::size_t i = 0; i < found.command; ++i) {
    if (arguments[i] == "-C") {
      ++i;
      continue;
    }
    given.push_back(arguments[i]);
    if (arguments[i] == "-c" && i + 1 < found.command) given.push_back(arguments[++i]);
  }
  const std::size_t command = given.size();
  given.insert(given.end(), arguments.begin() + static_cast<long>(found.command), arguments.end());
  if (confined && confined->checkout) {
    const std::vector<std::string> words(given.begin() + static_cast<long>(command), given.end());
    for (std::size_t i = 2; i < words.size(); ++i)
      if (!words[i].starts_with("-")) {
        given[command + i] = platform::passedPath(1);
        break;
      }
  }
  return given;
}

}  // namespace

void setAfterChecks(std::function<void()> hook) { afterChecksHook().set(std::move(hook)); }

std::optional<Failure> confinementMissing() {
  if (platform::Landlock::abi() > 0) return std::nullopt;
  return Failure{"the kernel can't hold git to the folders it may change (no Landlock)"};
}

namespace {

// Why `path` no longer names `folder`: what stands in its place or on the way to it, or that it is
// gone (where `goneAsAsked`, a removal's checkout, that is what git was run for).
std::optional<Failure> renamed(const std::string& path, int folder, bool goneAsAsked = false) {
  const auto reached = platform::HeldItem::reach(path);
  if (!reached.held()) return Failure{homeSentence(reached.parent.failure())};
  if (!reached.now && goneAsAsked) return std::nullopt;
  const auto held = platform::identityOf(folder);
  if (held && reached.holds(*held)) return std::nullopt;
  const auto there = platform::HeldFolder::reach(path);
  if (!there.held()) return Failure{homeSentence(there.failure())};
  return Failure{homeForm(path) + " is another folder now"};
}

}  // namespace

std::optional<Failure> changedWhileRunning(const Repository& again, const Start& start) {
  const std::string changed = "the repository changed while git ran, and git was kept inside it: ";
  if (start.held && start.folder)
    if (auto why = renamed(*start.folder, start.held->fd())) return Failure{changed + why->why};
  if (start.confined && start.confined->checkout)
    if (auto why = renamed(start.confined->checkoutPath, start.confined->checkout->fd(), true))
      return Failure{changed + why->why};
  if (const auto& refusal = again.settingsRefusal())
    return Failure{changed + refusal->reason + " (" + homeForm(refusal->file) + ")"};
  if (const auto& why = again.storeRefusal()) return Failure{changed + why->why};
  return std::nullopt;
}

bool finishRemoval(const Confined& confined) {
  if (!confined.checkout || confined.record.empty()) return false;
  return confined.checkout->removeIfEmptyAt(confined.checkoutPath) && !platform::lexists(confined.record);
}

Start start(const std::vector<std::string>& arguments, const std::string& cwd,
            const std::vector<platform::ListedPath>& listed) {
  for (const auto& option : leading(arguments).options)
    if (leadsElsewhere(option)) return {std::nullopt, Failure{"Orvane runs git only on the repository of the folder it starts in, not with " + option}};
  const std::string folder = startPath(arguments, cwd);
  // Held before anything in it is looked at: git starts in this very folder, whatever takes its
  // name later.
  auto held = std::make_shared<platform::HeldFolder>(platform::HeldFolder::reach(folder));
  if (!held->held()) {
    const auto& failure = held->failure();
    if (failure.kind == platform::Unreached::Kind::missing || failure.kind == platform::Unreached::Kind::notFolder)
      return {std::nullopt, Failure{"Git wasn't run: the folder to run it in doesn't exist"}};
    return {std::nullopt, Failure{"Git wasn't run: " + homeSentence(failure)}};
  }
  const auto words = commandWords(arguments);
  const Rewrites what = rewrites(words);
  auto location = Repository::Location::of(folder);
  // Opened before the repository is walked, so that what git may change is what the checks looked at.
  std::optional<Held> holding;
  if (what != Rewrites::nothing) holding = holdFolders(what, words, location, *held);
  const Confined* confined = holding ? &holding->confined : nullptr;
  auto repository = std::make_shared<const Repository>(Repository::walk(std::move(location)));
  const auto notRun = [&](const std::string& why) { return Start{std::nullopt, Failure{why}, std::nullopt, repository}; };
  const auto unread = [&](const Refusal& refusal) {
    return notRun("Git wasn't run in " + homeForm(folder) + ": " + refusal.reason + " (" + homeForm(refusal.file) +
                  ")");
  };
  if (auto why = unlisted(listed, folder, *held, confined)) return notRun("Git wasn't run: " + why->why);
  // GIT_CEILING_DIRECTORIES is a list split at colons, so a parent with one can't stop git.
  if (platform::parentPath(folder).find(':') != std::string::npos)
    return notRun("Git wasn't run in " + homeForm(folder) +
                  ": a \":\" in the path above it keeps git from being held to it");
  if (const auto& refusal = repository->settingsRefusal()) return unread(*refusal);
  if (auto refusal = removalRefusal(arguments, *repository)) return notRun(refusal->why);
  if (readsWorkTree(words))
    if (auto refusal = workTreeRefusal(folder)) return unread(*refusal);
  // Git deletes the worktree it removes with whatever is mounted inside it.
  if (confined && confined->checkout)
    if (auto refusal = workTreeRefusal(confined->checkoutPath, {.refuseMounts = true})) return unread(*refusal);
  // The checks looked at the folder by its name: it must still be the one git starts in.
  const auto startNamed = [&] { return platform::HeldItem::reach(folder).holds(held->identity().value_or(platform::Identity{})); };
  Start allowed{folder, std::nullopt, std::nullopt, repository, held, givenArguments(arguments, confined)};
  if (!holding) {
    if (!startNamed())
      return notRun("Git wasn't run in " + homeForm(folder) + ": the folder changed while Orvane checked it");
    checked();
    return allowed;
  }
  const std::string refused = "Refused to run " + commandName(arguments) + ": ";
  if (auto missing = confinementMissing()) return notRun(refused + missing->why);
  if (!stillNamed(*holding) || !startNamed()) return notRun(refused + "its folders changed while Orvane checked them");
  checked();
  allowed.confined = std::move(holding->confined);
  return allowed;
}

std::vector<std::string> pinned(std::vector<std::string> environment, const std::string& folder) {
  // Variables that choose a repository, its parts or how far discovery climbs; what the user set
  // for git otherwise (GIT_CONFIG_GLOBAL, GIT_CONFIG_PARAMETERS …) is the user's and stays.
  static const std::vector<std::string> repositoryVariables = {
      "GIT_DIR",          "GIT_WORK_TREE",     "GIT_COMMON_DIR",         "GIT_INDEX_FILE",
      "GIT_OBJECT_DIRECTORY", "GIT_ALTERNATE_OBJECT_DIRECTORIES", "GIT_CEILING_DIRECTORIES",
      "GIT_DISCOVERY_ACROSS_FILESYSTEM", "GIT_IMPLICIT_WORK_TREE", "GIT_PREFIX", "GIT_SHALLOW_FILE",
      "GIT_GRAFT_FILE",   "GIT_CONFIG",        "GIT_NAMESPACE"};
  std::erase_if(environment, [](const std::string& entry) {
    const auto name = entry.substr(0, entry.find('='));
    return std::find(repositoryVariables.begin(), repositoryVariables.end(), name) != repositoryVariables.end();
  });
  // Git looks for a repository in its starting folder and then in each folder above; stopping it
  // below the parent keeps it on the folder whose settings were read, and a folder with no
  // repository stays one instead of borrowing an enclosing repository's settings.
  environment.push_back("GIT_CEILING_DIRECTORIES=" + platform::parentPath(folder));
  return environment;
}

}  // namespace orvane::GitSafety
