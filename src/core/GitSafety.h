#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/GitSafety.Repository.h"
#include "platform/Failure.h"
#include "platform/Held.h"
#include "platform/Landlock.h"

// Orvane runs git on repositories it finds on disk, which may come from anywhere (an archive
// unpacked in Downloads). A repository's configuration can name commands that git runs on its own
// (core.fsmonitor, hooks, filter and diff drivers picked by .gitattributes, pagers, credential and
// ssh helpers, askpass, editors, signature checks, aliases), and every new git version may add
// such keys. So the repository's configuration is read first, by Orvane itself, and git starts only
// when every key it sets is one known to run nothing. Behind that wall, every git child also gets
// configuration overrides of command scope, which win over every file git reads, for the commands
// known today. What each key does in each place is one rule of core/GitKeyRules.
namespace orvane::GitSafety {

// Whether git may run where a repository's configuration sets `key` (as GitConfig::parse gives
// it) to `value`: its rule allows it in a repository, and where a value could name a command, this
// one names none.
// core.worktree and extensions.partialClone depend on the repository around them and are judged
// by Repository::settingsRefusal.
bool allowedSetting(const std::string& key, const std::optional<std::string>& value);

struct WorkTreeWalk {
  bool refuseMounts = false;  // git removes the checkout: nothing in it may lie on another mount
};

// Why git must not read the work tree of `checkout`: a .gitignore or .gitattributes in one of its
// folders (nested repositories passed over, as git passes over them) that git would wait on when
// it opens it, or more files than Orvane walks; with `refuseMounts`, also an entry anywhere in it
// on another mount. Absent when git may read it.
std::optional<Refusal> workTreeRefusal(const std::string& checkout, WorkTreeWalk options = {});

// The folder git starts in with `arguments` from `cwd`, the leading "-C" folders applied in turn
// (no link resolved: git starts there only when it is reached from the root following none).
// Absent when it can't be reached so.
std::optional<std::string> startFolder(const std::vector<std::string>& arguments, const std::string& cwd);

// How the command of `arguments` is named to the user: "git gc", "git worktree remove".
std::string commandName(const std::vector<std::string>& arguments);

// For a git command that removes or rewrites (worktree remove, prune and move; gc, prune, repack,
// maintenance, reflog expire and delete, lfs prune; clean) run on `repository` (found where the
// command starts): why the removal guard refuses what it acts on, like a delete there: the
// repository's shared git folder, and the checkout it removes or cleans; why the repository's
// storeRefusal refuses it; and for worktree remove and move, why the named checkout is no linked
// worktree of it. Absent when all accept it or the command only reads.
std::optional<Failure> removalRefusal(const std::vector<std::string>& arguments, const Repository& repository);

// What a command that removes or rewrites may change, for the kernel to enforce: the checks above
// are made a moment before git starts, and git follows what it finds when it runs.
struct Confined {
  // The folders git may write beneath: the repository's shared git folder, and the checkout that
  // worktree remove or move, or clean, acts on. Each was opened before the checks and still had its
  // name after them, so a folder put in its place later is not one git may write in.
  std::vector<std::shared_ptr<const platform::Landlock::Anchor>> writable;
  // git worktree remove: the checkout it empties, and the worktree record it removes with it. The
  // checkout's own entry lies in the folder above it, where git may write nothing, so Orvane
  // removes the emptied folder itself (finishRemoval).
  std::shared_ptr<const platform::Landlock::Anchor> checkout;
  std::string checkoutPath;
  std::string record;
  bool runsLfs = false;  // git lfs: git-lfs runs too
};

// What is decided before git starts with `arguments` from `cwd`.
struct Start {
  std::optional<std::string> folder;  // where git starts, as named; absent when it may not
  std::optional<Failure> refusal;     // why not, for the user; absent when it may
  std::optional<Confined> confined;   // set for a command that removes or rewrites
  // The repository of the folder git starts in, as the checks found it (whether git may start or
  // not); null when no folder was found to look in.
  std::shared_ptr<const Repository> repository;
  // The folder git works in, held from before the checks: git goes there through the descriptor,
  // never by its name.
  std::shared_ptr<const platform::HeldFolder> held;
  // What git is given instead of `arguments`, for a git started away from the repository (in a
  // folder that holds none, Shell::neutralFolder) with `held` passed to it first and
  // Confined::checkout second: the leading -C folders replaced by "-C platform::passedPath(0)",
  // and the checkout a worktree removal names as platform::passedPath(1).
  std::vector<std::string> arguments;
};
// Git starts only in a folder reached from the root following no link (a link on the way: "a link
// took the place of <folder>"), without options that lead it to another repository or program
// folder, when what was `listed` of the folders it names (where it starts, the checkout a removal
// names) is what they hold, when the repository's settingsRefusal and removalRefusal have nothing
// against it, and, for a command that may read the work tree below its top, workTreeRefusal
// neither (of the checkout a worktree removal names too, which git checks for changes, and where
// no mount may lie). A command that removes or rewrites starts only where the kernel can confine
// it (confinementMissing), and only while the folders it may change are the ones that were
// checked.
Start start(const std::vector<std::string>& arguments, const std::string& cwd,
            const std::vector<platform::ListedPath>& listed = {});

// For tests: called once every check before a git child has passed, just before it starts, where
// a racer would change the folders it names.
void setAfterChecks(std::function<void()> hook);

// Why no command that removes or rewrites may run here: the kernel can't hold git to the folders
// its item names (no Landlock), and the checks alone lose to whoever changes the repository while
// git runs. Absent when it can.
std::optional<Failure> confinementMissing();

// After a confined command: why the repository it ran on, found again, is no longer one git could
// have started on (a link, a mount or a setting that appeared while it ran, or a link or another
// folder in the place of the folder it started in or of the checkout it removed), said for the
// user. The kernel kept git from following what appeared; this tells the user something did.
// Absent when the checks still pass.
std::optional<Failure> changedWhileRunning(const Repository& again, const Start& start);

// After a confined git worktree remove: removes the checkout's own folder when git emptied it (and
// nothing else; a folder put in its place is not touched). Whether the worktree is gone with its
// record, which is all git was asked to do.
bool finishRemoval(const Confined& confined);

// `environment` ("NAME=value" entries) for a git child started in `folder`: no variable that names
// another repository, and discovery pinned to `folder` itself, so the repository git uses is the
// one whose settings were read.
std::vector<std::string> pinned(std::vector<std::string> environment, const std::string& folder);

// One configuration override, passed through GIT_CONFIG_COUNT/KEY/VALUE.
struct Override {
  std::string key;
  std::string value;

  bool operator==(const Override&) const = default;
};

// Whether `executable` is git (its file name is "git").
bool isGit(const std::string& executable);

// The files git opens at the top of a work tree, whatever command it runs: ignore and attribute
// rules, the submodule list, the author map that git log reads, and Git LFS's own settings.
const std::vector<std::string>& workTreeTopFiles();

// The arguments that list the configuration's keys (reading it runs nothing), with the leading
// "-C <folder>" pairs of `arguments`, so that it reads the same files as the command itself.
std::vector<std::string> listingArguments(const std::vector<std::string>& arguments);

// The keys of `git config --list --name-only -z` output.
std::vector<std::string> parseKeys(const std::string& listing);

// The overrides every git child gets, then for every key of `configKeys` that names a command (a
// filter's clean, smudge or process command, a diff driver's textconv or command, a merge driver,
// a hook named in the settings, a pager, an alias, a credential helper, a signing program) the one
// its rule gives, which empties or disables it.
std::vector<Override> overrides(const std::vector<std::string>& configKeys);

// `environment` ("NAME=value" entries) with the overrides added where git reads them last: at the
// end of GIT_CONFIG_PARAMETERS, after whatever it already holds (which `git -c` exports to the
// programs it starts, and which git reads after GIT_CONFIG_COUNT's entries).
std::vector<std::string> withOverrides(std::vector<std::string> environment, const std::vector<Override>& overrides);

}  // namespace orvane::GitSafety
