#include "core/GitSafety.h"

#include <set>
#include <string_view>

#include "core/GitConfig.h"
#include "core/Safety.h"
#include "platform/Paths.h"
#include "platform/Text.h"

namespace orvane::GitSafety {

namespace {

// Overrides for the commands git finds under fixed names. Hooks are looked for in /dev/null (so
// none is found, pre-auto-gc of `git gc` included); ":" is git's own no-op editor; an empty
// credential helper clears every helper configured before it; no transport may be used at all.
const std::vector<Override>& fixedOverrides() {
  static const std::vector<Override> fixed = {
      {"core.fsmonitor", "false"},
      {"core.hooksPath", "/dev/null"},
      {"core.pager", "cat"},
      {"core.editor", ":"},
      {"sequence.editor", ":"},
      {"core.askPass", ""},
      {"core.sshCommand", ""},
      {"core.alternateRefsCommand", ""},
      {"credential.helper", ""},
      {"protocol.allow", "never"},
      {"diff.external", ""},
      {"log.showSignature", "false"},
      {"gpg.program", ""},
  };
  return fixed;
}

struct Key {
  std::string section;     // lower case, as git lists it
  std::string subsection;  // as written; empty when there is none
  std::string variable;    // lower case
};

std::optional<Key> split(const std::string& name) {
  auto first = name.find('.'), last = name.rfind('.');
  if (first == std::string::npos || first == 0 || last + 1 == name.size()) return std::nullopt;
  std::string subsection = last > first ? name.substr(first + 1, last - first - 1) : "";
  return Key{lowercased(name.substr(0, first)), subsection, lowercased(name.substr(last + 1))};
}

// The override that disables what one configured key names, if it names a command.
std::optional<std::string> disabling(const Key& key) {
  static const std::set<std::pair<std::string, std::string>> commandsWithSubsection = {
      {"filter", "clean"}, {"filter", "smudge"}, {"filter", "process"}, {"diff", "textconv"},
      {"diff", "command"}, {"merge", "driver"},  {"credential", "helper"}, {"gpg", "program"},
      {"gpg", "defaultkeycommand"}};
  if (key.section == "pager") return "false";
  if (key.section == "alias") return "";  // only reached when no git-<name> exists; then it fails
  if (!key.subsection.empty() && commandsWithSubsection.count({key.section, key.variable})) return "";
  return std::nullopt;
}

// One word as git's GIT_CONFIG_PARAMETERS holds it: single-quoted, a quote inside as '\''.
std::string singleQuoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// One entry of the allowlist of repository settings. Git reads its configuration in many places
// and adds keys that run commands in new versions (hook.<name>.command, gc.recentObjectsHook), so
// only keys known to run nothing pass; every other key, today's and tomorrow's, keeps git from
// running at all. A value can matter as much as a key: where git's documentation says a key's
// value may be a path, an address or a program, either Orvane never runs a command that reads it,
// an override at command scope replaces it, or only the values that name no place pass.
struct Allowed {
  std::string_view section;                                    // lower case
  enum class Sub { none, any } subsection;                     // whether the key has a "<name>" part
  std::string_view variable;                                   // lower case; "*" for every variable
  bool (*valueAccepted)(const std::optional<std::string>&) = nullptr;  // absent: any value
};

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

const std::vector<Allowed>& allowlist() {
  using Sub = Allowed::Sub;
  static const std::vector<Allowed> list = {
      // Written by git init and git clone: format numbers and switches of git's own code; no value
      // names a file or a program.
      {"core", Sub::none, "repositoryformatversion"},  // the layout version, a number
      {"core", Sub::none, "filemode"},                 // whether executable bits are tracked
      {"core", Sub::none, "bare"},                     // whether the repository has a work tree
      {"core", Sub::none, "logallrefupdates"},         // whether ref changes are logged ("always" or a switch)
      {"core", Sub::none, "ignorecase"},               // whether file names fold case
      {"core", Sub::none, "precomposeunicode"},        // Unicode form of file names (macOS)
      {"core", Sub::none, "symlinks"},                 // whether links are checked out as links
      // Written by git sparse-checkout: which paths are checked out, and the index's format;
      // switches and a number.
      {"core", Sub::none, "sparsecheckout"},
      {"core", Sub::none, "sparsecheckoutcone"},
      {"index", Sub::none, "sparse"},
      {"index", Sub::none, "version"},
      // Set by hand: git's built-in line-ending conversion and name quoting, which run nothing;
      // words and switches.
      {"core", Sub::none, "autocrlf"},
      {"core", Sub::none, "eol"},
      {"core", Sub::none, "safecrlf"},
      {"core", Sub::none, "quotepath"},
      // Set by husky and similar tools; the value is a folder of programs. Every git child gets
      // core.hooksPath=/dev/null at command scope, which outranks every file, so the folder named
      // here is never looked in.
      {"core", Sub::none, "hookspath"},
      // Declarations of the repository's format, each with only the values that name no place:
      // the object hash, where references are stored (the bare formats only), per-worktree
      // configuration, a repository whose unreachable objects are kept, and worktree records
      // written relative to each other (git worktree add with worktree.useRelativePaths, whose
      // switch may be set here too). Git refuses a repository with an extension it doesn't know;
      // Orvane refuses one with an extension it doesn't know the values of. extensions.partialClone
      // names a remote and is judged with the configuration around it.
      {"extensions", Sub::none, "objectformat", objectFormat},
      {"extensions", Sub::none, "refstorage", refStorage},
      {"extensions", Sub::none, "worktreeconfig", boolean},
      {"extensions", Sub::none, "preciousobjects", boolean},
      {"extensions", Sub::none, "relativeworktrees", boolean},
      {"worktree", Sub::none, "userelativepaths", boolean},
      // Remotes, as git clone and git remote write them. Addresses (url, pushurl: a URL or a path
      // to another repository) and refspecs are used only when fetching or pushing, which Orvane
      // never does; protocol.allow=never at command scope also blocks every transport, the local
      // one and ext:: included, so neither the fetch a partial clone would start for a missing
      // object nor anything else reaches the place an address names.
      {"remote", Sub::any, "url"},
      {"remote", Sub::any, "pushurl"},
      {"remote", Sub::any, "fetch"},
      {"remote", Sub::any, "push"},
      {"remote", Sub::any, "mirror"},              // git clone --mirror: a switch
      {"remote", Sub::any, "tagopt"},              // git clone --mirror, --no-tags: an option word
      {"remote", Sub::any, "prune"},               // a switch
      {"remote", Sub::any, "promisor"},            // git clone --filter: a switch
      {"remote", Sub::any, "partialclonefilter"},  // git clone --filter: a filter spec, not a program
      // Per-branch records that git clone, git branch and editors write: upstream (a remote name,
      // or an address read only by pull and push), merge ref, rebase choice, description, an
      // editor's merge base. Read to name refs, and by pull, merge and push, which Orvane never
      // runs; none names a program.
      {"branch", Sub::any, "*"},
      // Written by git submodule add and init, and by git clone --recurse-submodules. The address
      // (url) is read only by submodule update and fetch, which Orvane never runs; git takes a
      // submodule's path from .gitmodules, and refuses one climbing out of the checkout; the rest
      // are a pathspec, a branch name, a word and a switch; update is checked below.
      {"submodule", Sub::any, "url"},
      {"submodule", Sub::any, "path"},
      {"submodule", Sub::any, "active"},
      {"submodule", Sub::any, "branch"},
      {"submodule", Sub::any, "ignore"},   // which changes status shows, a word
      {"submodule", Sub::any, "shallow"},  // a switch
      {"submodule", Sub::any, "update", builtInUpdateMode},
      {"submodule", Sub::none, "active"},
      // Set by hand: who makes commits (user.signingKey may name a key file, read only when a
      // commit or tag is signed, which Orvane never does), colours of git's output (words), and
      // settings of git pull and git push, which Orvane never runs.
      {"user", Sub::none, "*"},
      {"color", Sub::none, "*"},
      {"color", Sub::any, "*"},
      {"pull", Sub::none, "*"},
      {"push", Sub::none, "*"},
      // Thresholds and a strategy name of git's own housekeeping; git maintenance register writes
      // the last two. A number, a switch and a word.
      {"gc", Sub::none, "auto"},
      {"maintenance", Sub::none, "auto"},
      {"maintenance", Sub::none, "strategy"},
      // Written by git lfs install and git lfs when it authenticates: a number, and a word under a
      // subsection that is an address; git lfs reads the word only when it talks to that server,
      // which the commands Orvane runs (lfs prune, without --verify-remote) never do.
      {"lfs", Sub::none, "repositoryformatversion"},
      {"lfs", Sub::any, "access"},
      // Paths of further configuration files: followed by Orvane's reader, so what the named file
      // sets is checked as if it were written here; git only reads them.
      {"include", Sub::none, "path"},
      {"includeif", Sub::any, "path"},
  };
  return list;
}

}  // namespace

bool allowedSetting(const std::string& key, const std::optional<std::string>& value) {
  auto parts = GitConfig::split(key);
  if (!parts) return false;
  const auto sub = parts->subsection ? Allowed::Sub::any : Allowed::Sub::none;
  for (const auto& entry : allowlist()) {
    if (entry.section != parts->section || entry.subsection != sub) continue;
    if (entry.variable != "*" && entry.variable != parts->variable) continue;
    return !entry.valueAccepted || entry.valueAccepted(value);
  }
  return false;
}

bool isGit(const std::string& executable) { return platform::lastComponent(executable) == "git"; }

const std::vector<std::string>& workTreeTopFiles() {
  static const std::vector<std::string> names = {".gitignore", ".gitattributes", ".gitmodules", ".mailmap", ".lfsconfig"};
  return names;
}

std::vector<std::string> listingArguments(const std::vector<std::string>& arguments) {
  std::vector<std::string> listing;
  for (std::size_t i = 0; i + 1 < arguments.size() && arguments[i] == "-C"; i += 2) {
    listing.push_back("-C");
    listing.push_back(arguments[i + 1]);
  }
  for (const char* word : {"config", "--list", "--name-only", "-z"}) listing.push_back(word);
  return listing;
}

std::vector<std::string> parseKeys(const std::string& listing) { return splitNonEmpty(listing, '\0'); }

std::vector<Override> overrides(const std::vector<std::string>& configKeys) {
  std::vector<Override> result = fixedOverrides();
  std::set<std::string> seen;
  for (const auto& name : configKeys) {
    auto key = split(name);
    auto value = key ? disabling(*key) : std::nullopt;
    if (!value || !seen.insert(name).second) continue;
    result.push_back({name, *value});
    // An emptied filter that is marked required would fail every command that meets it.
    if (key->section == "filter" && seen.insert("filter." + key->subsection + ".required").second)
      result.push_back({"filter." + key->subsection + ".required", "false"});
  }
  return result;
}

std::vector<std::string> withOverrides(std::vector<std::string> environment, const std::vector<Override>& overrides) {
  // Git reads GIT_CONFIG_PARAMETERS after GIT_CONFIG_COUNT's entries, and each entry after the
  // ones before it, so the last word wins: `git -c core.hooksPath=.githooks <alias>` starting
  // Orvane would otherwise hand the repository's hooks back to every git it starts. Only the first
  // of two equal names counts for a child, so one entry is kept, holding the user's words first.
  const std::string name = "GIT_CONFIG_PARAMETERS=";
  std::optional<std::string> parameters;
  std::erase_if(environment, [&](const std::string& entry) {
    if (!entry.starts_with(name)) return false;
    if (!parameters) parameters = entry.substr(name.size());
    return true;
  });
  std::string words = parameters.value_or("");
  for (const auto& override : overrides) {
    if (!words.empty()) words += ' ';
    words += singleQuoted(override.key) + "=" + singleQuoted(override.value);
  }
  environment.push_back(name + words);
  return environment;
}

}  // namespace orvane::GitSafety
