#include "core/GitSafety.Repository.h"

#include "core/GitSafety.Walks.h"
#include "core/Wording.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Text.h"

namespace orvane::GitSafety {

using namespace Walks;

Repository::Location Repository::Location::of(const std::string& folder) {
  Location location{.folder = folder};
  auto git = gitFolderIn(folder);
  location.gitFolder = git ? platform::resolvedPath(*git) : std::nullopt;
  if (location.gitFolder) location.common = commonOf(*location.gitFolder);
  return location;
}

Repository Repository::walk(Location location) {
  Repository repository(std::move(location));
  Trees trees(repository.location_.common);
  repository.settingsRefusal_ = Walks::settingsRefusal(repository.location_.folder, trees);
  repository.storeRefusal_ = Walks::storeRefusal(repository.location_, trees);
  if (const auto& common = repository.location_.common) {
    const auto borrowing = Walks::alternatesRefusal(*common);
    repository.borrowsObjects_ = borrowing && borrowing->why.starts_with("it borrows");
  }
  if (const Tree* common = trees.common()) {
    repository.usage_ = common->usage();
    repository.parts_ = common->parts();
  }
  return repository;
}

std::vector<std::string> Repository::linkedCheckouts() const {
  std::vector<std::string> checkouts;
  if (!location_.common) return checkouts;
  for (const auto& folder : linkedFolders(*location_.common))
    if (auto checkout = linkedCheckout(folder)) checkouts.push_back(*checkout);
  return checkouts;
}

std::optional<Failure> Repository::linkedWorktreeRefusal(const std::string& checkout) const {
  return notLinkedWorktree(location_.common, checkout);
}

DiskScanner::Usage Repository::usage(const std::string& part) const {
  if (part.empty()) return usage_;
  auto found = parts_.find(part);
  return found == parts_.end() ? DiskScanner::Usage{} : found->second;
}

namespace Walks {

std::optional<Failure> notLinkedWorktree(const std::optional<std::string>& common, const std::string& checkout) {
  if (!platform::lexists(checkout)) return std::nullopt;  // git removes only its record; the guard judged that
  const std::string dotGit = platform::joinPath(checkout, ".git");
  if (platform::typeAt(dotGit, false) != EntryType::regular) return Failure{"its .git is not the file that a linked worktree holds"};
  // Both records may be relative (git's worktree.useRelativePaths): each is read from its own folder.
  auto recorded = recordedPath(dotGit, "gitdir: ", checkout);
  auto record = recorded ? platform::resolvedPath(*recorded) : std::nullopt;
  auto shared = common ? platform::resolvedPath(*common) : std::nullopt;
  if (!record || !shared || platform::parentPath(*record) != *shared + "/worktrees")
    return Failure{"its .git file doesn't lead to a worktree record of this repository"};
  auto back = recordedPath(platform::joinPath(*record, "gitdir"), "", *record);
  auto backTo = back ? platform::resolvedPath(*back) : std::nullopt;
  if (!backTo || backTo != platform::resolvedPath(dotGit)) return Failure{"the repository's record of it leads elsewhere"};
  return std::nullopt;
}

namespace {

std::string anotherMount(const std::string& shown) { return shown + " is another file system mounted there"; }

// What git would write that isn't the repository's own, among what it rewrites in the shared
// folder as the walk found it: every entry must be a plain file or folder on the folder's own
// mount, so that nothing leads out of it.
std::optional<Failure> rewrittenRefusal(const std::string& common, const Tree& tree) {
  const std::string shown = platform::lastComponent(common) + "/";
  for (const auto& name : rewritten()) {
    auto offence = tree.firstOffence(name);
    if (!offence) continue;
    using What = Tree::Offence::What;
    const std::string entry = shown + offence->entry;
    if (offence->what == What::link) return Failure{"git would write through a link: " + entry + " is a symbolic link"};
    if (offence->what == What::mounted) return Failure{"git would write outside it: " + anotherMount(entry)};
    return Failure{"git would write to " + entry + ", which is not a regular file or folder"};
  }
  if (!tree.complete()) return Failure{"more files in " + homeForm(common) + " than Orvane checks"};
  return std::nullopt;
}

}  // namespace

// Objects borrowed from another repository's store (git clone --shared, --reference): git gc and
// repack read them as the repository's own, and a prune there decides what it still needs by
// them. Git under Orvane reads nothing outside the repository, so it would fail half-way, and a
// repository planted beside the user's can borrow the user's objects.
std::optional<Failure> alternatesRefusal(const std::string& common) {
  const std::string shown = platform::lastComponent(common) + "/";
  for (const std::string name : {"objects/info/alternates", "objects/info/http-alternates"}) {
    const std::string path = platform::joinPath(common, name);
    if (!platform::lexists(path)) continue;
    auto text = platform::readFile(path, largestRecord);
    if (!text) return Failure{shown + name + " can't be read"};
    for (const auto& line : splitNonEmpty(*text, '\n'))
      if (!trim(line).empty() && trim(line).front() != '#')
        return Failure{"it borrows objects from another repository (" + shown + name + ")"};
  }
  return std::nullopt;
}

std::optional<Failure> storeRefusal(const Repository::Location& location, const Trees& trees) {
  // The git folder git takes from the folder, which must be the repository's own: a link in the
  // place of .git would hand git another repository to rewrite.
  const std::string dotGit = platform::joinPath(location.folder, ".git");
  const auto type = platform::typeAt(dotGit, false);
  if (type == EntryType::link) return Failure{"git would write through a link: .git is a symbolic link"};
  if (type && type != EntryType::folder && type != EntryType::regular) return Failure{".git is not a regular file or folder"};
  const Tree* tree = trees.common();
  if (!location.common || !tree) return Failure{"its git folder can't be found"};
  const std::string& common = *location.common;
  // A file system mounted at a checkout's .git (the user's own repository bound there) is what git
  // would rewrite; a bare repository may be a disk of its own.
  const auto mount = tree->mount();
  if (!mount) return Failure{"its git folder can't be looked at"};
  if (platform::lastComponent(common) == ".git" && platform::mountAt(platform::parentPath(common)) != mount)
    return Failure{"git would write outside it: " + anotherMount(".git")};
  // A .git file is a linked worktree's: it leads to a worktree record of the shared folder, which
  // leads back. (Submodules have one too, but Orvane never asks git to rewrite in a submodule.)
  if (type == EntryType::regular) {
    if (auto why = notLinkedWorktree(location.common, location.folder)) return Failure{"git would write outside it: " + why->why};
  } else if (location.gitFolder != location.common) {
    return Failure{"git would write outside it: its git folder shares another repository's"};
  }
  if (auto why = rewrittenRefusal(common, *tree)) return why;
  return alternatesRefusal(common);
}

}  // namespace Walks

}  // namespace orvane::GitSafety
