#include "core/GitKeyRules.h"

#include <set>

#include "platform/Text.h"

namespace orvane::GitKeyRules {

namespace {

// Git reads a repository's configuration in many places and adds keys that run commands in new
// versions (hook.<name>.command, gc.recentObjectsHook), so a repository passes only with keys known
// to run nothing. A value can matter as much as a key: where git's documentation says a key's
// value may be a path, an address or a program, either Orvane never runs a command that reads it,
// an override at command scope replaces it, or only the values that name no place pass.
constexpr InRepository refused{}, allowed{true};
constexpr InRepository allowedIf(Accepts accepts) { return {true, accepts}; }

// The user's settings are the user's set-up: what keeps data reaches git, what runs a command,
// reaches out or bears on nothing the git commands Orvane runs keep or remove is left out (git
// loses nothing by not seeing it), and a key left to git (byList), or that no rule names, is judged
// by whether the git that runs reads it (a new git, or git-lfs, may have given it a meaning for
// what is kept).
constexpr ForUser honoured{Kind::honoured}, withheld{Kind::withheld}, byList{};
constexpr ForUser honouredIf(Accepts accepts, std::string_view why) { return {Kind::honoured, accepts, why}; }
constexpr ForUser undecided(std::string_view why) { return {Kind::undecided, nullptr, why}; }

// Overrides at command scope stand behind the checks above, for the commands known today.
constexpr AtCommand untouched{};
constexpr AtCommand always(std::string_view value) { return {AtCommand::When::always, value}; }
constexpr AtCommand whereSet(std::string_view value) { return {AtCommand::When::whereSet, value}; }

bool isFalse(const std::optional<std::string>& value) { return GitConfig::isFalse(value); }

// "!command" would run a command on `git submodule update`; the built-in modes run none.
bool builtInUpdateMode(const std::optional<std::string>& value) {
  return value && (*value == "checkout" || *value == "rebase" || *value == "merge" || *value == "none");
}

// What git reads as a boolean: a bare key, a word, or a plain number.
bool boolean(const std::optional<std::string>& value) {
  if (!value) return true;
  static const std::set<std::string> words = {"", "true", "false", "yes", "no", "on", "off"};
  if (words.count(lowercased(*value))) return true;
  std::string_view digits = *value;
  if (digits.starts_with("-") || digits.starts_with("+")) digits.remove_prefix(1);
  return !digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos;
}

bool objectFormat(const std::optional<std::string>& value) { return value && (*value == "sha1" || *value == "sha256"); }

// git 2.55 reads "files://<path>" as references stored at that path (another repository's, or any
// folder, which git gc then writes a packed-refs into); the bare formats store them in the
// repository's own git folder.
bool refStorage(const std::optional<std::string>& value) { return value && (*value == "files" || *value == "reftable"); }

constexpr std::string_view lfsRemote =
    "has git lfs prune ask the remote before it deletes, which git run by Orvane may not reach";

}  // namespace

const std::vector<Rule>& all() {
  static const std::vector<Rule> table = {
      // Commands git finds under fixed names, overridden in every git child: hooks are looked for in
      // /dev/null (so none is found, pre-auto-gc of `git gc` included), ":" is git's own no-op
      // editor, an empty credential helper (below) clears every helper configured before it, and no
      // transport may be used at all. core.hooksPath passes in a repository: husky and similar tools
      // set it to a folder of programs, which the override keeps git from ever looking in.
      {"core", Sub::none, "fsmonitor", refused, withheld, always("false")},
      {"core", Sub::none, "hooksPath", allowed, withheld, always("/dev/null")},
      {"core", Sub::none, "pager", refused, withheld, always("cat")},
      {"core", Sub::none, "editor", refused, withheld, always(":")},
      {"core", Sub::none, "askPass", refused, withheld, always("")},
      {"core", Sub::none, "sshCommand", refused, withheld, always("")},
      {"core", Sub::none, "alternateRefsCommand", refused, withheld, always("")},
      {"core", Sub::none, "fsmonitorHookVersion", refused, withheld, untouched},
      {"core", Sub::none, "gitProxy", refused, withheld, untouched},
      {"core", Sub::none, "alternateRefsPrefixes", refused, withheld, untouched},
      // Files of the user's that git under Orvane may not read anyway.
      {"core", Sub::none, "excludesFile", refused, withheld, untouched},
      {"core", Sub::none, "attributesFile", refused, withheld, untouched},
      // Written by git init and git clone: format numbers and switches of git's own code; no value
      // names a file or a program. Where reference changes are logged at all keeps data.
      {"core", Sub::none, "repositoryFormatVersion", allowed, byList, untouched},
      {"core", Sub::none, "bare", allowed, byList, untouched},
      {"core", Sub::none, "fileMode", allowed, withheld, untouched},
      {"core", Sub::none, "logAllRefUpdates", allowed, honoured, untouched},  // "always" or a switch
      {"core", Sub::none, "ignoreCase", allowed, withheld, untouched},
      {"core", Sub::none, "precomposeUnicode", allowed, withheld, untouched},  // macOS
      {"core", Sub::none, "symlinks", allowed, withheld, untouched},
      // Written by git sparse-checkout: which paths are checked out; switches.
      {"core", Sub::none, "sparseCheckout", allowed, withheld, untouched},
      {"core", Sub::none, "sparseCheckoutCone", allowed, withheld, untouched},
      // Set by hand: git's built-in line-ending conversion and name quoting, which run nothing; words
      // and switches.
      {"core", Sub::none, "autocrlf", allowed, withheld, untouched},
      {"core", Sub::none, "eol", allowed, withheld, untouched},
      {"core", Sub::none, "safecrlf", allowed, withheld, untouched},
      {"core", Sub::none, "quotePath", allowed, withheld, untouched},
      // The permissions of what git writes, and how durably it writes.
      {"core", Sub::none, "sharedRepository", refused, honoured, untouched},
      {"core", Sub::none, "fsync", refused, honoured, untouched},
      {"core", Sub::none, "fsyncMethod", refused, honoured, untouched},
      {"core", Sub::none, "fsyncObjectFiles", refused, honoured, untouched},
      // How the work tree, the index and packs are read and written, and looks.
      {"core", Sub::none, "checkRoundtripEncoding", refused, withheld, untouched},
      {"core", Sub::none, "whitespace", refused, withheld, untouched},
      {"core", Sub::none, "abbrev", refused, withheld, untouched},
      {"core", Sub::none, "commentChar", refused, withheld, untouched},
      {"core", Sub::none, "commentString", refused, withheld, untouched},
      {"core", Sub::none, "untrackedCache", refused, withheld, untouched},
      {"core", Sub::none, "splitIndex", refused, withheld, untouched},
      {"core", Sub::none, "preloadIndex", refused, withheld, untouched},
      {"core", Sub::none, "checkStat", refused, withheld, untouched},
      {"core", Sub::none, "trustctime", refused, withheld, untouched},
      {"core", Sub::none, "protectHFS", refused, withheld, untouched},
      {"core", Sub::none, "protectNTFS", refused, withheld, untouched},
      {"core", Sub::none, "longpaths", refused, withheld, untouched},
      {"core", Sub::none, "compression", refused, withheld, untouched},
      {"core", Sub::none, "looseCompression", refused, withheld, untouched},
      {"core", Sub::none, "packedGitWindowSize", refused, withheld, untouched},
      {"core", Sub::none, "packedGitLimit", refused, withheld, untouched},
      {"core", Sub::none, "deltaBaseCacheLimit", refused, withheld, untouched},
      {"core", Sub::none, "bigFileThreshold", refused, withheld, untouched},
      {"core", Sub::none, "multiPackIndex", refused, withheld, untouched},
      {"core", Sub::none, "commitGraph", refused, withheld, untouched},
      {"core", Sub::none, "notesRef", refused, withheld, untouched},
      {"core", Sub::none, "warnAmbiguousRefs", refused, withheld, untouched},
      {"core", Sub::none, "packedRefsTimeout", refused, withheld, untouched},
      {"core", Sub::none, "filesRefLockRetries", refused, withheld, untouched},
      {"core", Sub::none, "maxTreeDepth", refused, withheld, untouched},
      // core.worktree is judged with the repository around it (GitSafety::Repository).

      // Declarations of a repository's format, each with only the values that name no place: the
      // object hash, where references are stored (the bare formats only), per-worktree
      // configuration, a repository whose unreachable objects are kept, and worktree records written
      // relative to each other (git worktree add with worktree.useRelativePaths, below). Git refuses a
      // repository with an extension it doesn't know; Orvane refuses one with an extension it
      // doesn't know the values of. extensions.partialClone names a remote and is judged with the
      // configuration around it.
      {"extensions", Sub::none, "objectFormat", allowedIf(objectFormat), byList, untouched},
      {"extensions", Sub::none, "refStorage", allowedIf(refStorage), byList, untouched},
      {"extensions", Sub::none, "worktreeConfig", allowedIf(boolean), byList, untouched},
      {"extensions", Sub::none, "preciousObjects", allowedIf(boolean), byList, untouched},
      {"extensions", Sub::none, "relativeWorktrees", allowedIf(boolean), byList, untouched},
      {"worktree", Sub::none, "useRelativePaths", allowedIf(boolean), withheld, untouched},
      {"worktree", Sub::either, "*", refused, withheld, untouched},

      // How long git keeps reflog entries, unreachable objects, worktree records and rerere's
      // records (which git gc and git worktree prune otherwise remove sooner), and git gc's own
      // switches and sizes. A repository may set the threshold of automatic gc, a number.
      {"gc", Sub::none, "auto", allowed, honoured, untouched},
      {"gc", Sub::none, "reflogExpire", refused, honoured, untouched},
      {"gc", Sub::none, "reflogExpireUnreachable", refused, honoured, untouched},
      {"gc", Sub::any, "reflogExpire", refused, honoured, untouched},  // gc.<ref pattern>.reflogExpire
      {"gc", Sub::any, "reflogExpireUnreachable", refused, honoured, untouched},
      {"gc", Sub::none, "pruneExpire", refused, honoured, untouched},
      {"gc", Sub::none, "worktreePruneExpire", refused, honoured, untouched},
      {"gc", Sub::none, "rerereResolved", refused, honoured, untouched},
      {"gc", Sub::none, "rerereUnresolved", refused, honoured, untouched},
      {"gc", Sub::none, "logExpiry", refused, honoured, untouched},
      {"gc", Sub::none, "autoPackLimit", refused, honoured, untouched},
      {"gc", Sub::none, "autoDetach", refused, honoured, untouched},
      {"gc", Sub::none, "aggressiveDepth", refused, honoured, untouched},
      {"gc", Sub::none, "aggressiveWindow", refused, honoured, untouched},
      {"gc", Sub::none, "bigPackThreshold", refused, honoured, untouched},
      {"gc", Sub::none, "cruftPacks", refused, honoured, untouched},
      {"gc", Sub::none, "maxCruftSize", refused, honoured, untouched},
      {"gc", Sub::none, "packRefs", refused, honoured, untouched},
      {"gc", Sub::none, "writeCommitGraph", refused, honoured, untouched},
      // Names objects to keep by running a command: git under Orvane may run none, and would prune
      // what it names without it.
      {"gc", Sub::none, "recentObjectsHook", refused,
       undecided("keeps objects by running a command, which git run by Orvane may not run"), untouched},
      // Thresholds and a strategy name of git's own housekeeping, which git maintenance register
      // writes into a repository; a switch and a word.
      {"maintenance", Sub::none, "auto", allowed, withheld, untouched},
      {"maintenance", Sub::none, "strategy", allowed, withheld, untouched},
      {"maintenance", Sub::either, "*", refused, withheld, untouched},
      {"repack", Sub::none, "writeBitmaps", refused, withheld, untouched},
      {"repack", Sub::none, "useDeltaBaseOffset", refused, withheld, untouched},
      {"repack", Sub::none, "packKeptObjects", refused, withheld, untouched},
      {"repack", Sub::none, "useDeltaIslands", refused, withheld, untouched},
      {"repack", Sub::none, "updateServerInfo", refused, withheld, untouched},

      // Which repositories of other users git may work in: git applies these only from the user's
      // and the system's settings; so does git under Orvane, which reads them there.
      {"safe", Sub::none, "directory", refused, honoured, untouched},
      {"safe", Sub::none, "bareRepository", refused, honoured, untouched},

      // What git lfs prune keeps: recent refs and commits, the remote that counts as pushed to, the
      // paths never kept. Checking with the remote reaches out, which git under Orvane may not. A
      // repository holds the number git lfs install writes, and a word under a subsection that is an
      // address, written when git lfs authenticates: git lfs reads it only when it talks to that
      // server, which the commands Orvane runs (lfs prune, without --verify-remote) never do.
      {"lfs", Sub::none, "repositoryformatversion", allowed, byList, untouched},
      {"lfs", Sub::none, "pruneoffsetdays", refused, honoured, untouched},
      {"lfs", Sub::none, "fetchrecentrefsdays", refused, honoured, untouched},
      {"lfs", Sub::none, "fetchrecentremoterefs", refused, honoured, untouched},
      {"lfs", Sub::none, "fetchrecentcommitsdays", refused, honoured, untouched},
      {"lfs", Sub::none, "fetchrecentalways", refused, honoured, untouched},
      {"lfs", Sub::none, "fetchinclude", refused, honoured, untouched},
      {"lfs", Sub::none, "fetchexclude", refused, honoured, untouched},
      {"lfs", Sub::none, "pruneremotetocheck", refused, honoured, untouched},
      {"lfs", Sub::none, "pruneverifyremotealways", refused, honouredIf(isFalse, lfsRemote), untouched},
      {"lfs", Sub::none, "pruneverifyunreachablealways", refused, honouredIf(isFalse, lfsRemote), untouched},
      {"lfs", Sub::none, "storage", refused,
       undecided("keeps LFS files in a folder of its own, which git run by Orvane may not reach"), untouched},
      {"lfs", Sub::none, "url", refused, withheld, untouched},
      {"lfs", Sub::none, "pushurl", refused, withheld, untouched},
      {"lfs", Sub::none, "concurrenttransfers", refused, withheld, untouched},
      {"lfs", Sub::none, "locksverify", refused, withheld, untouched},
      {"lfs", Sub::none, "setlockablereadonly", refused, withheld, untouched},
      {"lfs", Sub::none, "skipdownloaderrors", refused, withheld, untouched},
      {"lfs", Sub::none, "allowincompletepush", refused, withheld, untouched},
      {"lfs", Sub::none, "cachecredentials", refused, withheld, untouched},
      {"lfs", Sub::none, "basictransfersonly", refused, withheld, untouched},
      {"lfs", Sub::none, "standalonetransferagent", refused, withheld, untouched},
      {"lfs", Sub::any, "access", allowed, withheld, untouched},
      {"lfs", Sub::any, "*", refused, withheld, untouched},  // per-server access, transfer and custom agents

      // Remotes, as git clone and git remote write them. Addresses (url, pushurl: a URL or a path to
      // another repository) and refspecs are used only when fetching or pushing, which Orvane never
      // does; protocol.allow=never at command scope also blocks every transport, the local one and
      // ext:: included, so neither the fetch a partial clone would start for a missing object nor
      // anything else reaches the place an address names.
      {"remote", Sub::any, "url", allowed, withheld, untouched},
      {"remote", Sub::any, "pushurl", allowed, withheld, untouched},
      {"remote", Sub::any, "fetch", allowed, withheld, untouched},
      {"remote", Sub::any, "push", allowed, withheld, untouched},
      {"remote", Sub::any, "mirror", allowed, withheld, untouched},              // git clone --mirror: a switch
      {"remote", Sub::any, "tagOpt", allowed, withheld, untouched},              // --mirror, --no-tags: an option word
      {"remote", Sub::any, "prune", allowed, withheld, untouched},               // a switch
      {"remote", Sub::any, "promisor", allowed, withheld, untouched},            // git clone --filter: a switch
      {"remote", Sub::any, "partialclonefilter", allowed, withheld, untouched},  // a filter spec, not a program
      {"remote", Sub::either, "*", refused, withheld, untouched},
      {"protocol", Sub::none, "allow", refused, withheld, always("never")},
      {"protocol", Sub::either, "*", refused, withheld, untouched},
      // Per-branch records that git clone, git branch and editors write: upstream (a remote name, or
      // an address read only by pull and push), merge ref, rebase choice, description, an editor's
      // merge base. Read to name refs, and by pull, merge and push, which Orvane never runs; none
      // names a program.
      {"branch", Sub::any, "*", allowed, withheld, untouched},
      {"branch", Sub::none, "*", refused, withheld, untouched},
      // Written by git submodule add and init, and by git clone --recurse-submodules. The address
      // (url) is read only by submodule update and fetch, which Orvane never runs; git takes a
      // submodule's path from .gitmodules, and refuses one climbing out of the checkout; the rest are
      // a pathspec, a branch name, a word (which changes status shows) and a switch.
      {"submodule", Sub::any, "url", allowed, withheld, untouched},
      {"submodule", Sub::any, "path", allowed, withheld, untouched},
      {"submodule", Sub::any, "active", allowed, withheld, untouched},
      {"submodule", Sub::any, "branch", allowed, withheld, untouched},
      {"submodule", Sub::any, "ignore", allowed, withheld, untouched},
      {"submodule", Sub::any, "shallow", allowed, withheld, untouched},
      {"submodule", Sub::any, "update", allowedIf(builtInUpdateMode), withheld, untouched},
      {"submodule", Sub::none, "active", allowed, withheld, untouched},
      {"submodule", Sub::either, "*", refused, withheld, untouched},
      // Set by hand: who makes commits (user.signingKey may name a key file, read only when a commit
      // or tag is signed, which Orvane never does), colours of git's output (words), and settings of
      // git pull and git push, which Orvane never runs.
      {"user", Sub::none, "*", allowed, withheld, untouched},
      {"user", Sub::any, "*", refused, withheld, untouched},
      {"color", Sub::either, "*", allowed, withheld, untouched},
      {"pull", Sub::none, "*", allowed, withheld, untouched},
      {"pull", Sub::any, "*", refused, withheld, untouched},
      {"push", Sub::none, "*", allowed, withheld, untouched},
      {"push", Sub::any, "*", refused, withheld, untouched},
      // Written by git sparse-checkout: the index's format; a switch and a number.
      {"index", Sub::none, "sparse", allowed, withheld, untouched},
      {"index", Sub::none, "version", allowed, withheld, untouched},
      {"index", Sub::either, "*", refused, withheld, untouched},
      // Paths of further configuration files. In a repository they are followed by Orvane's reader,
      // so what the named file sets is checked as if it were written here; git only reads them. The
      // user's are read in their place (GitUserConfig).
      {"include", Sub::none, "path", allowed, byList, untouched},
      {"includeIf", Sub::any, "path", allowed, byList, untouched},

      // What names a command under a name the configuration chooses (a filter's clean, smudge or
      // process command, a diff driver's textconv or command, a merge driver, a credential helper, a
      // signing program, a hook named in the settings, which core.hooksPath doesn't reach, a pager,
      // an alias): emptied or turned off wherever it is set. An alias is only reached when no
      // git-<name> exists; then it fails.
      {"filter", Sub::any, "clean", refused, withheld, whereSet("")},
      {"filter", Sub::any, "smudge", refused, withheld, whereSet("")},
      {"filter", Sub::any, "process", refused, withheld, whereSet("")},
      {"filter", Sub::either, "*", refused, withheld, untouched},
      {"diff", Sub::none, "external", refused, withheld, always("")},
      {"diff", Sub::any, "textconv", refused, withheld, whereSet("")},
      {"diff", Sub::any, "command", refused, withheld, whereSet("")},
      {"diff", Sub::either, "*", refused, withheld, untouched},
      {"merge", Sub::any, "driver", refused, withheld, whereSet("")},
      {"merge", Sub::either, "*", refused, withheld, untouched},
      {"credential", Sub::none, "helper", refused, withheld, always("")},
      {"credential", Sub::any, "helper", refused, withheld, whereSet("")},
      {"credential", Sub::either, "*", refused, withheld, untouched},
      {"gpg", Sub::none, "program", refused, withheld, always("")},
      {"gpg", Sub::any, "program", refused, withheld, whereSet("")},
      {"gpg", Sub::any, "defaultKeyCommand", refused, withheld, whereSet("")},
      {"gpg", Sub::either, "*", refused, withheld, untouched},
      {"log", Sub::none, "showSignature", refused, withheld, always("false")},
      {"log", Sub::either, "*", refused, withheld, untouched},
      {"sequence", Sub::none, "editor", refused, withheld, always(":")},
      {"sequence", Sub::either, "*", refused, withheld, untouched},
      {"hook", Sub::any, "command", refused, withheld, whereSet("")},
      {"hook", Sub::either, "*", refused, withheld, untouched},
      {"pager", Sub::either, "*", refused, withheld, whereSet("false")},
      {"alias", Sub::either, "*", refused, withheld, whereSet("")},

      // Whole sections of other commands, transports, helpers and looks.
      {"author", Sub::either, "*", refused, withheld, untouched},
      {"committer", Sub::either, "*", refused, withheld, untouched},
      {"column", Sub::either, "*", refused, withheld, untouched},
      {"advice", Sub::either, "*", refused, withheld, untouched},
      {"help", Sub::either, "*", refused, withheld, untouched},
      {"i18n", Sub::either, "*", refused, withheld, untouched},
      {"init", Sub::either, "*", refused, withheld, untouched},
      {"commit", Sub::either, "*", refused, withheld, untouched},
      {"tag", Sub::either, "*", refused, withheld, untouched},
      {"format", Sub::either, "*", refused, withheld, untouched},
      {"sendemail", Sub::either, "*", refused, withheld, untouched},
      {"imap", Sub::either, "*", refused, withheld, untouched},
      {"am", Sub::either, "*", refused, withheld, untouched},
      {"apply", Sub::either, "*", refused, withheld, untouched},
      {"blame", Sub::either, "*", refused, withheld, untouched},
      {"checkout", Sub::either, "*", refused, withheld, untouched},
      {"clone", Sub::either, "*", refused, withheld, untouched},
      {"difftool", Sub::either, "*", refused, withheld, untouched},
      {"mergetool", Sub::either, "*", refused, withheld, untouched},
      {"rerere", Sub::either, "*", refused, withheld, untouched},
      {"fetch", Sub::either, "*", refused, withheld, untouched},
      {"url", Sub::either, "*", refused, withheld, untouched},
      {"http", Sub::either, "*", refused, withheld, untouched},
      {"transfer", Sub::either, "*", refused, withheld, untouched},
      {"uploadpack", Sub::either, "*", refused, withheld, untouched},
      {"receive", Sub::either, "*", refused, withheld, untouched},
      {"ssh", Sub::either, "*", refused, withheld, untouched},
      {"interactive", Sub::either, "*", refused, withheld, untouched},
      {"status", Sub::either, "*", refused, withheld, untouched},
      {"grep", Sub::either, "*", refused, withheld, untouched},
      {"instaweb", Sub::either, "*", refused, withheld, untouched},
      {"web", Sub::either, "*", refused, withheld, untouched},
      {"browser", Sub::either, "*", refused, withheld, untouched},
      {"man", Sub::either, "*", refused, withheld, untouched},
      {"gui", Sub::either, "*", refused, withheld, untouched},
      {"guitool", Sub::either, "*", refused, withheld, untouched},
      {"rebase", Sub::either, "*", refused, withheld, untouched},
      {"stash", Sub::either, "*", refused, withheld, untouched},
      {"trailer", Sub::either, "*", refused, withheld, untouched},
      {"tar", Sub::either, "*", refused, withheld, untouched},
      {"feature", Sub::either, "*", refused, withheld, untouched},
      {"pack", Sub::either, "*", refused, withheld, untouched},
      {"fsck", Sub::either, "*", refused, withheld, untouched},
      {"versionsort", Sub::either, "*", refused, withheld, untouched},
      {"trace2", Sub::either, "*", refused, withheld, untouched},
      {"pretty", Sub::either, "*", refused, withheld, untouched},
      {"mailinfo", Sub::either, "*", refused, withheld, untouched},
      {"mailmap", Sub::either, "*", refused, withheld, untouched},
      {"add", Sub::either, "*", refused, withheld, untouched},
      {"notes", Sub::either, "*", refused, withheld, untouched},
      {"gitcvs", Sub::either, "*", refused, withheld, untouched},
      {"svn", Sub::either, "*", refused, withheld, untouched},
      {"sparse", Sub::either, "*", refused, withheld, untouched},
      {"splitindex", Sub::either, "*", refused, withheld, untouched},
      {"bundle", Sub::either, "*", refused, withheld, untouched},
      {"credentialcache", Sub::either, "*", refused, withheld, untouched},
  };
  return table;
}

namespace {

// Git folds ASCII letters in sections and variables, nothing else.
bool sameName(std::string_view ruled, std::string_view key) {
  if (ruled.size() != key.size()) return false;
  for (std::size_t i = 0; i < ruled.size(); ++i) {
    const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (fold(ruled[i]) != fold(key[i])) return false;
  }
  return true;
}

bool names(const Rule& rule, const GitConfig::Key& key) {
  if (!sameName(rule.section, key.section)) return false;
  if (rule.subsection == Sub::none && key.subsection) return false;
  if (rule.subsection == Sub::any && !key.subsection) return false;
  return rule.variable == "*" || sameName(rule.variable, key.variable);
}

}  // namespace

const Rule* find(const GitConfig::Key& key) {
  for (const auto& rule : all())
    if (names(rule, key)) return &rule;
  return nullptr;
}

}  // namespace orvane::GitKeyRules
