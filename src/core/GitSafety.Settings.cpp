#include <map>
#include <set>

#include "core/GitConfig.h"
#include "core/GitSafety.Walks.h"
#include "core/GitSafety.h"
#include "core/Wording.h"
#include "platform/Files.h"
#include "platform/Paths.h"

// Which configuration files apply to a repository, found the way git finds them, and whether
// every key they set is on the allowlist. Git runs in a repository's worktrees and submodules
// too (worktree remove asks git status in the worktree, status may ask each submodule), so they
// are all read: a refusal anywhere in the repository holds for all of it.
namespace orvane::GitSafety::Walks {

namespace {

// Submodules nest, and submodule names hold slashes; past these a repository is taken as
// unreadable rather than walked without end.
constexpr int deepestNesting = 8;
constexpr int mostRepositories = 256;
constexpr int mostModuleFolders = 4096;
constexpr std::size_t largestModulesFile = 1024 * 1024;

std::string notChecked(const std::string& what) { return "repository settings not checked: " + what; }
std::string filesNotChecked(const std::string& what) { return "repository files not checked: " + what; }

bool isEmptyFolder(const std::string& path) {
  auto entries = platform::listDirectory(path, {.privateSizes = false, .ownNames = true});
  return entries && entries->empty();
}

// How a reason names the files of a git folder: a linked worktree's from the shared folder
// ("worktrees/<id>/HEAD"), others' by their own names.
std::string shownPrefix(const std::string& gitFolder) {
  if (platform::lastComponent(platform::parentPath(gitFolder)) != "worktrees") return "";
  return "worktrees/" + platform::lastComponent(gitFolder) + "/";
}

class Walk {
 public:
  Walk(std::string home, Trees& trees) : home_(std::move(home)), trees_(trees) {}

  std::optional<Refusal> refusal;

  // The repository git finds when started in `folder`: the one its .git entry leads to, and the
  // folder itself where it holds a bare repository's files. Where git could take either, both
  // are read.
  void checkout(const std::string& folder, int depth) {
    const std::string dotGit = platform::joinPath(folder, ".git");
    if (platform::lexists(dotGit)) {
      topFiles(folder);
      if (!opensWithoutWaiting(dotGit))
        return refuse(filesNotChecked(".git is not a regular file"), dotGit);
      if (platform::isDirectory(dotGit)) {
        repository(dotGit, depth);
      } else if (auto target = recordedPath(dotGit, "gitdir: ", folder)) {
        repository(*target, depth);
      } else {
        refuse(notChecked(homeForm(dotGit) + " doesn't name a git folder"), dotGit);
      }
    }
    if (holdsRepository(folder)) repository(folder, depth);
  }

 private:
  void refuse(const std::string& reason, const std::string& file) {
    if (!refusal) refusal = Refusal{reason, file};
  }

  // One git folder: the repository it shares with its worktrees, and its own per-worktree files.
  void repository(const std::string& gitFolder, int depth) {
    if (refusal) return;
    auto real = platform::resolvedPath(gitFolder);
    if (!real || !platform::isDirectory(*real)) return;  // git finds no repository there either
    const std::string record = *real + "/commondir";
    if (!opensWithoutWaiting(record))
      return refuse(filesNotChecked(shownPrefix(*real) + "commondir is not a regular file"), record);
    auto common = commonOf(*real);
    if (!common) return refuse(notChecked(homeForm(*real + "/commondir") + " leads nowhere"), *real + "/commondir");
    if (depth > deepestNesting || ++repositories_ > mostRepositories)
      return refuse(notChecked("submodules nest deeper than Orvane reads"), *real);
    if (seen_.insert(*common).second) shared(*common, depth);
    if (*real != *common && seen_.insert(*real).second) perWorktree(*real, depth, perWorktreeConfig_[*common]);
  }

  // The configuration every worktree reads, each linked worktree's, and the submodules of all.
  void shared(const std::string& common, int depth) {
    gitFiles(common, "");
    auto settings = read(common + "/config");
    const auto linked = linkedFolders(common);
    bool perWorktreeConfig = false;
    for (const auto& found : settings)
      if (found.key == "extensions.worktreeconfig" && !GitConfig::isFalse(found.value)) perWorktreeConfig = true;
    perWorktreeConfig_[common] = perWorktreeConfig;
    if (perWorktreeConfig) append(settings, read(common + "/config.worktree"));
    std::optional<std::string> mainCheckout;
    for (const auto& found : settings) {
      if (refusal) return;
      if (found.key == "core.worktree") {
        if (!checkoutAccepted(found.value, common, linked.empty())) refuse(notChecked(found.key), found.file);
        else mainCheckout = platform::resolvedPath(under(common, *found.value));
      } else if (found.key == "extensions.partialclone") {
        if (!namesRemote(found.value, settings)) refuse(notChecked(found.key), found.file);
      } else if (!allowedSetting(found.key, found.value)) {
        refuse(notChecked(found.key), found.file);
      }
    }
    if (!mainCheckout && platform::lastComponent(common) == ".git") mainCheckout = platform::parentPath(common);
    modules(common + "/modules", depth + 1, 0);
    if (mainCheckout) workTreeTop(*mainCheckout, depth);
    for (const auto& folder : linked) {
      if (seen_.insert(folder).second) perWorktree(folder, depth, perWorktreeConfig);
      if (auto checkout = linkedCheckout(folder)) workTreeTop(*checkout, depth);
    }
  }

  // What belongs to one linked worktree alone: its own files, its config.worktree (git reads it
  // when the repository turns per-worktree configuration on) and the submodules it checked out.
  void perWorktree(const std::string& folder, int depth, bool perWorktreeConfig) {
    gitFiles(folder, shownPrefix(folder));
    if (perWorktreeConfig) judge(read(folder + "/config.worktree"));
    modules(folder + "/modules", depth + 1, 0);
  }

  // extensions.partialClone names the remote that missing objects are fetched from; git takes a
  // name it finds no remote of as an address of its own (a path to another repository), so the
  // value must name a remote this same configuration sets.
  static bool namesRemote(const std::optional<std::string>& value, const std::vector<GitConfig::Found>& settings) {
    if (!value || value->empty()) return false;
    for (const auto& found : settings) {
      auto key = GitConfig::split(found.key);
      if (key && key->section == "remote" && key->subsection == *value && key->variable == "url") return true;
    }
    return false;
  }

  // Every entry of a git folder, as git may open any of them: HEAD, index, packed-refs, refs and
  // logs, objects, info/exclude, commondir, gitdir. A FIFO or a device there would hold git (and
  // the screen waiting on it) for good, so one refuses the repository. Submodule and worktree
  // folders below it are walked as git folders of their own.
  void gitFiles(const std::string& folder, const std::string& shown) {
    if (refusal) return;
    const auto waiting = trees_.covering(folder).firstWaiting(folder);
    if (waiting.entry)
      refuse(filesNotChecked(shown + *waiting.entry + " is not a regular file"), platform::joinPath(folder, *waiting.entry));
    else if (waiting.unknown)
      refuse(filesNotChecked("more files in " + homeForm(folder) + " than Orvane reads"), folder);
  }

  // The files at the top of a checkout that git opens whatever it is asked, and the submodules
  // checked out there.
  void workTreeTop(const std::string& folder, int depth) {
    topFiles(folder);
    unabsorbedSubmodules(folder, depth);
  }

  void topFiles(const std::string& folder) {
    for (const auto& name : workTreeTopFiles()) {
      if (refusal) return;
      const std::string path = platform::joinPath(folder, name);
      if (!opensWithoutWaiting(path))
        refuse(filesNotChecked(name + " is not a regular file"), path);
    }
  }

  void judge(const std::vector<GitConfig::Found>& settings) {
    for (const auto& found : settings) {
      if (refusal) return;
      if (!allowedSetting(found.key, found.value)) refuse(notChecked(found.key), found.file);
    }
  }

  std::vector<GitConfig::Found> read(const std::string& path) {
    auto read = GitConfig::read(path, home_);
    if (read.failure) refuse(notChecked(read.failure->why), read.failedFile);
    return std::move(read.settings);
  }

  static void append(std::vector<GitConfig::Found>& to, std::vector<GitConfig::Found> more) {
    for (auto& found : more) to.push_back(std::move(found));
  }

  // Absorbed submodules: git folders below <git folder>/modules, under names that may hold
  // slashes; each one's own modules folder holds its nested submodules.
  void modules(const std::string& folder, int depth, int level) {
    for (const auto& name : folderNames(folder)) {
      if (refusal) return;
      const std::string path = platform::joinPath(folder, name);
      if (++moduleFolders_ > mostModuleFolders || level > deepestNesting)
        return refuse(notChecked("too many submodule folders to read"), path);
      if (holdsRepository(path)) repository(path, depth);
      else modules(path, depth, level + 1);
    }
  }

  // Submodules checked out with a .git of their own inside a checkout, where .gitmodules lists
  // them. (One a crafted index lists without .gitmodules is checked when git is asked to run in
  // it; git itself never starts in a submodule for the commands Orvane runs.)
  void unabsorbedSubmodules(const std::string& folder, int depth) {
    if (refusal) return;
    const std::string listing = platform::joinPath(folder, ".gitmodules");
    auto file = platform::readWholeFile(listing, largestModulesFile);
    if (file.failure == platform::ReadFailure::missing) return;
    auto parsed = file.contents ? GitConfig::parse(*file.contents) : GitConfig::Parsed{.errorLine = 0};
    if (parsed.errorLine) return refuse(notChecked(homeForm(listing) + " couldn't be read"), listing);
    for (const auto& setting : parsed.settings) {
      auto key = GitConfig::split(setting.key);
      if (!key || key->section != "submodule" || !key->subsection || key->variable != "path" || !setting.value) continue;
      // Git refuses submodule paths that climb out of the checkout; they name nothing of it.
      if (setting.value->empty() || setting.value->front() == '/' || platform::hasDotComponent(*setting.value)) continue;
      checkout(platform::joinPath(folder, *setting.value), depth + 1);
    }
  }

  // core.worktree tells git to work on another folder than the one it was started in. git
  // submodule writes it into a submodule's git folder, pointing back at the checkout that uses
  // it. Anywhere else Orvane would ask git about one folder and hear about another, so it passes
  // only when it leads to a checkout of this repository, or to a place git can't work in (gone,
  // or an empty folder as git submodule deinit leaves), and no linked worktree shares it.
  static bool checkoutAccepted(const std::optional<std::string>& value, const std::string& common, bool noLinked) {
    if (!value || value->empty() || !noLinked) return false;
    auto target = platform::resolvedPath(under(common, *value));
    if (!target) return true;
    if (!platform::lexists(platform::joinPath(*target, ".git"))) return isEmptyFolder(*target);
    auto git = gitFolderIn(*target);
    auto leadsHere = git ? commonOf(*git) : std::nullopt;
    return leadsHere == common;
  }

  std::string home_;
  Trees& trees_;
  std::set<std::string> seen_;
  std::map<std::string, bool> perWorktreeConfig_;  // by shared folder
  int repositories_ = 0;
  int moduleFolders_ = 0;
};

}  // namespace

std::optional<Refusal> settingsRefusal(const std::string& folder, Trees& trees) {
  Walk walk(platform::homeDir(), trees);
  walk.checkout(folder, 0);
  return walk.refusal;
}

}  // namespace orvane::GitSafety::Walks
