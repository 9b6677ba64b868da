#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/GitConfig.h"
#include "core/GitKeyRules.h"
#include "core/GitKeys.h"

// The user's own git configuration (the system's file, the global ones, and what they include) is
// the user's set-up, and git under Orvane keeps what it keeps: a commit the user's reflog expiry
// keeps, a worktree record the user's prune expiry keeps. It is still no place to name a command
// for a git that Orvane confines, nor somewhere else to reach. So git is given the user's settings
// only through a filter: each is judged by what it is known to do, and git reads a configuration
// Orvane wrote from the ones that pass, instead of the user's files.
namespace orvane::GitUserConfig {

using Kind = GitKeyRules::Kind;  // honoured, withheld or undecided, as GitKeyRules says of each key

struct Judgement {
  Kind kind = Kind::undecided;
  std::string why;  // for an undecided setting: why, for the user, after "your setting <key> in <file> "
};

// What becomes of the user's setting `key` (as GitConfig::parse gives it) set to `value`: what
// its rule (GitKeyRules) says of the user's settings. A key whose rule leaves it to git, or that no
// rule names, is judged for the git whose list of the keys it reads is `known` (GitKeys::of): left
// out where that list shows that git doesn't read it (nor does git lfs, whose keys are lfs.*), and
// undecided where git reads it or the list couldn't be had.
Judgement judge(const std::string& key, const std::optional<std::string>& value, const GitKeys::Known& known = {});

// Why git that removes or rewrites doesn't run: a setting of the user's that can't be honoured nor
// left out, or why the settings couldn't be read or written, with the file it is in.
struct Undecided {
  std::optional<std::string> key;  // the setting, where one is the reason
  std::string why;                 // after "your setting <key> in <file> ", else the whole reason
  std::string file;

  // For the user, the file as `shown` names it ("~/.gitconfig"): "your setting github.user in
  // ~/.gitconfig decides what git keeps, …", else "<why> (~/.gitconfig)".
  std::string said(const std::string& shown) const;
};

// The files the user's git reads, in its order, found as git finds them from Orvane's environment
// (which the user set up before starting it): the system's file (GIT_CONFIG_SYSTEM, else the one
// `git` was built to read; none with GIT_CONFIG_NOSYSTEM), then GIT_CONFIG_GLOBAL, else
// $XDG_CONFIG_HOME/git/config (~/.config/git/config) and ~/.gitconfig. A variable set to nothing
// names no file, and without HOME git reads no file of the home.
struct Locations {
  std::vector<std::string> files;
  std::optional<Failure> failure;  // set when where git reads the system's settings can't be told
};
Locations locate(const std::string& git);

// The configuration git runs with, written for it.
struct Filtered {
  // The file GIT_CONFIG_GLOBAL names for git, then the files its includeIf sections name (each
  // user's file that an includeIf names, filtered, so that git itself decides whether it applies,
  // as the user's own git does). Empty when nothing could be written.
  std::vector<std::string> files;
  // The first of the user's settings that can't be honoured nor left out (its file beside it), or
  // why the settings couldn't be read or written. Git that removes or rewrites doesn't run then;
  // git that only reads runs with what was honoured.
  std::optional<Undecided> undecided;
  // What git is given, with the file of the user's each came from (or the variable of the
  // environment: "the environment's GIT_CONFIG_PARAMETERS").
  std::vector<GitConfig::Found> honoured;
  // What git is given at command scope, above every file as the user's environment gives it to
  // their git (GIT_CONFIG_COUNT's pairs, then GIT_CONFIG_PARAMETERS): the environment's settings
  // that passed, in git's order, and its includes, each naming the file written for it.
  std::vector<GitConfig::Setting> commandScope;

  struct Written;
  std::shared_ptr<const Written> written;  // the folder the files are in, kept while this is
};

// The user's settings as `git` is given them now: the files' and the environment's, judged alike.
// Built again only when the files' contents or the environment changed since the last call, so
// every git of a run reads the same files.
std::shared_ptr<const Filtered> filtered(const std::string& git);

// `environment` ("NAME=value" entries) leading git to `filtered` alone: GIT_CONFIG_GLOBAL names its
// file (/dev/null where none was written), GIT_CONFIG_NOSYSTEM keeps git from the system's file,
// which it holds, and XDG_CONFIG_HOME names no folder, so that git finds none of the user's other
// files (attributes, ignore rules, credentials) there. GIT_CONFIG_PARAMETERS holds its command
// scope alone, in place of what the environment held there and in GIT_CONFIG_COUNT's pairs. SUDO_UID stays: as root under sudo, git
// takes the invoking user's repositories for its own, as the user's git does.
std::vector<std::string> leadingTo(std::vector<std::string> environment, const Filtered& filtered);

}  // namespace orvane::GitUserConfig
