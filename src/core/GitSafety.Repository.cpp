#include <map>
#include <set>

#include "core/GitConfig.h"
#include "core/GitSafety.Files.h"
#include "core/GitSafety.h"
#include "platform/Files.h"
#include "platform/Listing.h"
#include "platform/Paths.h"
#include "platform/Text.h"

// Which configuration files apply to a repository, found the way git finds them, and whether
// every key they set is on the allowlist. Git runs in a repository's worktrees and submodules
// too (worktree remove asks git status in the worktree, status may ask each submodule), so they
// are all read: a refusal anywhere in the repository holds for all of it.
namespace orvane::GitSafety {

namespace {

// Submodules nest, and submodule names hold slashes; past these a repository is taken as
// unreadable rather than walked without end.
constexpr int deepestNesting = 8;
constexpr int mostRepositories = 256;
constexpr int mostModuleFolders = 4096;
// ".git" files, "commondir" and "gitdir" records hold one path.
constexpr std::size_t largestRecord = 64 * 1024;
constexpr std::size_t largestModulesFile = 1024 * 1024;
// A git folder holds a file per loose object and ref; a work tree a file per source file. Past
// these, a folder is taken as made to hold the walk rather than walked without end.
constexpr long mostGitFolderEntries = 2'000'000;
constexpr long mostWorkTreeEntries = 2'000'000;

std::string notChecked(const std::string& what) { return "repository settings not checked: " + what; }
std::string filesNotChecked(const std::string& what) { return "repository files not checked: " + what; }

// The files git opens at the top of a work tree, whatever command it runs: ignore and attribute
// rules, the submodule list, the author map that git log reads, and Git LFS's own settings.
const std::vector<std::string>& workTreeTopFiles() {
  static const std::vector<std::string> names = {".gitignore", ".gitattributes", ".gitmodules", ".mailmap", ".lfsconfig"};
  return names;
}

std::string under(const std::string& folder, const std::string& path) {
  return !path.empty() && path.front() == '/' ? path : platform::joinPath(folder, path);
}

// The path a one-line record holds ("gitdir: <path>" with `prefix`), trailing line ends dropped,
// relative to `folder`. Absent when the record can't be read or doesn't say so.
std::optional<std::string> recordedPath(const std::string& path, const std::string& prefix, const std::string& folder) {
  auto text = platform::readFile(path, largestRecord);
  if (!text || !text->starts_with(prefix)) return std::nullopt;
  std::string target = text->substr(prefix.size());
  while (!target.empty() && (target.back() == '\n' || target.back() == '\r')) target.pop_back();
  if (target.empty()) return std::nullopt;
  return under(folder, target);
}

// Git's own test of a folder holding a repository's files: HEAD, and objects and refs folders
// (in the shared folder that a "commondir" record names).
bool holdsRepository(const std::string& folder) {
  if (!platform::lexists(platform::joinPath(folder, "HEAD"))) return false;
  if (platform::lexists(platform::joinPath(folder, "commondir"))) return true;
  return platform::isDirectory(platform::joinPath(folder, "objects")) && platform::isDirectory(platform::joinPath(folder, "refs"));
}

// The checkout of a linked worktree, from the record in its git folder ("gitdir" holds
// "<checkout>/.git", relative to that git folder when git writes relative paths).
std::optional<std::string> linkedCheckout(const std::string& linkedGitFolder) {
  auto dotGit = recordedPath(platform::joinPath(linkedGitFolder, "gitdir"), "", linkedGitFolder);
  if (!dotGit) return std::nullopt;
  return platform::parentPath(*dotGit);
}

bool isEmptyFolder(const std::string& path) {
  auto entries = platform::listDirectory(path);
  return entries && entries->empty();
}

// Entries of `folder` that are folders, links to folders included (git follows them).
std::vector<std::string> folderNames(const std::string& folder) {
  std::vector<std::string> names;
  auto entries = platform::listDirectory(folder);
  if (!entries) return names;
  for (const auto& entry : *entries)
    if (entry.isDir || platform::isDirectory(platform::joinPath(folder, entry.name))) names.push_back(entry.name);
  return names;
}

// The git folders of a repository's linked worktrees (<common>/worktrees/<id>).
std::vector<std::string> linkedFolders(const std::string& common) {
  std::vector<std::string> folders;
  for (const auto& name : folderNames(common + "/worktrees")) folders.push_back(common + "/worktrees/" + name);
  return folders;
}

// How a reason names the files of a git folder: a linked worktree's from the shared folder
// ("worktrees/<id>/HEAD"), others' by their own names.
std::string shownPrefix(const std::string& gitFolder) {
  if (platform::lastComponent(platform::parentPath(gitFolder)) != "worktrees") return "";
  return "worktrees/" + platform::lastComponent(gitFolder) + "/";
}

// Whether git can open what is at `path` (of `kind`, as lstat sees it) without waiting; a link is
// judged by where it leads, since git follows it.
bool opens(const std::string& path, Files::Kind kind) {
  return Files::opensWithoutWaiting(kind == Files::Kind::link ? Files::kindAt(path, true) : kind);
}

class Walk {
 public:
  explicit Walk(std::string home) : home_(std::move(home)) {}

  std::optional<Refusal> refusal;

  // The repository git finds when started in `folder`: the one its .git entry leads to, and the
  // folder itself where it holds a bare repository's files. Where git could take either, both
  // are read.
  void checkout(const std::string& folder, int depth) {
    const std::string dotGit = platform::joinPath(folder, ".git");
    if (platform::lexists(dotGit)) {
      topFiles(folder);
      if (!opens(dotGit, Files::kindAt(dotGit, false)))
        return refuse(filesNotChecked(".git is not a regular file"), dotGit);
      if (platform::isDirectory(dotGit)) {
        repository(dotGit, depth);
      } else if (auto target = recordedPath(dotGit, "gitdir: ", folder)) {
        repository(*target, depth);
      } else {
        refuse(notChecked(dotGit + " doesn't name a git folder"), dotGit);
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
    if (!opens(record, Files::kindAt(record, false)))
      return refuse(filesNotChecked(shownPrefix(*real) + "commondir is not a regular file"), record);
    auto common = commonFolder(*real);
    if (!common) return refuse(notChecked(*real + "/commondir leads nowhere"), *real + "/commondir");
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
    auto end = Files::walk(folder, gitFolderEntriesLeft_, [&](const std::string& relative, Files::Kind kind) {
      if (relative == "modules" || relative == "worktrees") return Files::Step::skip;
      if (opens(platform::joinPath(folder, relative), kind)) return Files::Step::next;
      refuse(filesNotChecked(shown + relative + " is not a regular file"), platform::joinPath(folder, relative));
      return Files::Step::stop;
    });
    if (end == Files::End::tooMany) refuse(filesNotChecked("more files in " + folder + " than Orvane reads"), folder);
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
      if (!opens(path, Files::kindAt(path, false)))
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
    if (read.failure) refuse(notChecked(*read.failure), read.failedFile);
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
    if (parsed.errorLine) return refuse(notChecked(listing + " couldn't be read"), listing);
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
    auto git = gitFolder(*target);
    auto leadsHere = git ? commonFolder(*git) : std::nullopt;
    return leadsHere == common;
  }

  std::string home_;
  long gitFolderEntriesLeft_ = mostGitFolderEntries;
  std::set<std::string> seen_;
  std::map<std::string, bool> perWorktreeConfig_;  // by shared folder
  int repositories_ = 0;
  int moduleFolders_ = 0;
};

}  // namespace

std::optional<std::string> gitFolder(const std::string& folder) {
  const std::string dotGit = platform::joinPath(folder, ".git");
  if (platform::isDirectory(dotGit)) return dotGit;
  if (platform::lexists(dotGit)) return recordedPath(dotGit, "gitdir: ", folder);
  if (holdsRepository(folder)) return folder;
  return std::nullopt;
}

std::optional<std::string> commonFolder(const std::string& gitFolder) {
  const std::string record = platform::joinPath(gitFolder, "commondir");
  if (!platform::lexists(record)) return platform::resolvedPath(gitFolder);
  auto common = recordedPath(record, "", gitFolder);
  return common ? platform::resolvedPath(*common) : std::nullopt;
}

std::vector<std::string> linkedCheckouts(const std::string& commonFolder) {
  std::vector<std::string> checkouts;
  for (const auto& folder : linkedFolders(commonFolder))
    if (auto checkout = linkedCheckout(folder)) checkouts.push_back(*checkout);
  return checkouts;
}

std::optional<Refusal> settingsRefusal(const std::string& folder) {
  Walk walk(platform::homeDir());
  walk.checkout(folder, 0);
  return walk.refusal;
}

namespace {

std::string anotherMount(const std::string& shown) { return shown + " is another file system mounted there"; }

// Git deletes a worktree it removes whole, nested repositories included, and with them whatever
// is mounted anywhere inside it: the first entry on another mount than the checkout.
std::optional<Refusal> mountRefusal(const std::string& checkout) {
  const auto mount = Files::mountOf(checkout);
  if (!mount) return Refusal{filesNotChecked(checkout + " can't be looked at"), checkout};
  long budget = mostWorkTreeEntries;
  std::optional<Refusal> found;
  auto end = Files::walk(checkout, budget, [&](const std::string& relative, Files::Kind kind) {
    if (kind != Files::Kind::mounted) return Files::Step::next;
    found = Refusal{filesNotChecked(anotherMount(relative)), platform::joinPath(checkout, relative)};
    return Files::Step::stop;
  }, {.mount = mount});
  if (end == Files::End::tooMany)
    return Refusal{filesNotChecked("more files in " + checkout + " than Orvane reads"), checkout};
  return found;
}

}  // namespace

std::optional<Refusal> workTreeRefusal(const std::string& checkout, WorkTreeWalk options) {
  if (options.refuseMounts)
    if (auto refusal = mountRefusal(checkout)) return refusal;
  long budget = mostWorkTreeEntries;
  std::optional<Refusal> found;
  auto end = Files::walk(checkout, budget, [&](const std::string& relative, Files::Kind kind) {
    const std::string name = platform::lastComponent(relative);
    const std::string path = platform::joinPath(checkout, relative);
    if (name == ".git") return Files::Step::skip;
    // Git passes over a nested repository (a submodule, or one of the user's inside the tree).
    if (kind == Files::Kind::folder) return platform::lexists(path + "/.git") ? Files::Step::skip : Files::Step::next;
    if (name != ".gitignore" && name != ".gitattributes") return Files::Step::next;
    if (opens(path, kind)) return Files::Step::next;
    found = Refusal{filesNotChecked(relative + " is not a regular file"), path};
    return Files::Step::stop;
  });
  if (end == Files::End::tooMany)
    return Refusal{filesNotChecked("more files in " + checkout + " than Orvane reads"), checkout};
  return found;
}

std::optional<std::string> linkedWorktreeRefusal(const std::string& common, const std::string& checkout) {
  if (!platform::lexists(checkout)) return std::nullopt;  // git removes only its record; the guard judged that
  const std::string dotGit = platform::joinPath(checkout, ".git");
  if (Files::kindAt(dotGit, false) != Files::Kind::regular)
    return "its .git is not the file that a linked worktree holds";
  // Both records may be relative (git's worktree.useRelativePaths): each is read from its own folder.
  auto recorded = recordedPath(dotGit, "gitdir: ", checkout);
  auto record = recorded ? platform::resolvedPath(*recorded) : std::nullopt;
  auto shared = platform::resolvedPath(common);
  if (!record || !shared || platform::parentPath(*record) != *shared + "/worktrees")
    return "its .git file doesn't lead to a worktree record of this repository";
  auto back = recordedPath(platform::joinPath(*record, "gitdir"), "", *record);
  auto backTo = back ? platform::resolvedPath(*back) : std::nullopt;
  if (!backTo || backTo != platform::resolvedPath(dotGit)) return "the repository's record of it leads elsewhere";
  return std::nullopt;
}

std::optional<std::string> storeRefusal(const std::string& folder) {
  // The git folder git takes from `folder`, which must be the repository's own: a link in the
  // place of .git would hand git another repository to rewrite.
  const std::string dotGit = platform::joinPath(folder, ".git");
  const auto kind = Files::kindAt(dotGit, false);
  std::optional<std::string> git;
  switch (kind) {
    case Files::Kind::folder: git = dotGit; break;
    case Files::Kind::regular: git = recordedPath(dotGit, "gitdir: ", folder); break;
    case Files::Kind::absent:
      if (holdsRepository(folder)) git = folder;  // a bare repository
      break;
    case Files::Kind::link: return "git would write through a link: .git is a symbolic link";
    default: return ".git is not a regular file or folder";
  }
  auto real = git ? platform::resolvedPath(*git) : std::nullopt;
  auto common = real ? commonFolder(*real) : std::nullopt;
  if (!common) return "its git folder can't be found";
  // A file system mounted at a checkout's .git (the user's own repository bound there) is what git
  // would rewrite; a bare repository may be a disk of its own.
  const auto mount = Files::mountOf(*common);
  if (!mount) return "its git folder can't be looked at";
  if (platform::lastComponent(*common) == ".git" && Files::mountOf(platform::parentPath(*common)) != mount)
    return "git would write outside it: " + anotherMount(".git");
  // A .git file is a linked worktree's: it leads to a worktree record of the shared folder, which
  // leads back. (Submodules have one too, but Orvane never asks git to rewrite in a submodule.)
  if (kind == Files::Kind::regular) {
    if (auto why = linkedWorktreeRefusal(*common, folder)) return "git would write outside it: " + *why;
  } else if (*real != *common) {
    return "git would write outside it: its git folder shares another repository's";
  }

  // What git removes or rewrites in the shared folder, the guard having accepted that folder as it
  // resolves: every entry must be a plain file or folder, so that nothing leads out of it.
  static const std::vector<std::string> rewritten = {
      "objects", "refs", "reftable", "logs", "packed-refs", "worktrees", "index", "shallow", "info", "lfs",
      "rr-cache", "HEAD", "ORIG_HEAD", "config", "config.worktree", "gc.pid", "gc.log"};
  const std::string shown = platform::lastComponent(*common) + "/";
  std::optional<std::string> found;
  const auto judge = [&](const std::string& relative, Files::Kind kind) {
    if (kind == Files::Kind::regular || kind == Files::Kind::folder || kind == Files::Kind::absent) return Files::Step::next;
    if (kind == Files::Kind::link) found = "git would write through a link: " + shown + relative + " is a symbolic link";
    else if (kind == Files::Kind::mounted) found = "git would write outside it: " + anotherMount(shown + relative);
    else found = "git would write to " + shown + relative + ", which is not a regular file or folder";
    return Files::Step::stop;
  };
  long budget = mostGitFolderEntries;
  for (const auto& name : rewritten) {
    const std::string path = platform::joinPath(*common, name);
    auto kind = Files::kindAt(path, false);
    if (kind != Files::Kind::absent && Files::mountOf(path) != mount) kind = Files::Kind::mounted;
    if (judge(name, kind) == Files::Step::stop) return found;
    if (kind != Files::Kind::folder) continue;
    const auto end = Files::walk(path, budget, [&](const std::string& relative, Files::Kind inner) {
      return judge(name + "/" + relative, inner);
    }, {.mount = mount});
    if (found) return found;
    if (end == Files::End::tooMany) return "more files in " + *common + " than Orvane checks";
  }

  // Objects borrowed from another repository's store: git gc and repack act on them as on its own.
  for (const std::string name : {"objects/info/alternates", "objects/info/http-alternates"}) {
    const std::string path = platform::joinPath(*common, name);
    if (!platform::lexists(path)) continue;
    auto text = platform::readFile(path, largestRecord);
    if (!text) return shown + name + " can't be read";
    for (const auto& line : splitNonEmpty(*text, '\n'))
      if (!trim(line).empty() && trim(line).front() != '#')
        return "git would act on another repository's objects: " + shown + name + " names one";
  }
  return std::nullopt;
}

}  // namespace orvane::GitSafety
