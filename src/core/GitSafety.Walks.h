#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/DiskScanner.h"
#include "core/GitSafety.Repository.h"
#include "platform/Listing.h"
#include "platform/TreeWalk.h"

// The records that lead to a repository's git folders, and walks of those folders that each
// question about the repository is answered from. Shared by GitSafety's own source files only.
namespace orvane::GitSafety::Walks {

// A git folder holds a file per loose object and ref. Past this many entries over all the git
// folders of one repository, a folder is taken as made to hold the walk rather than walked
// without end.
constexpr long mostGitFolderEntries = 2'000'000;

// ".git" files, "commondir" and "gitdir" records, and lists of alternates hold a path or a few.
constexpr std::size_t largestRecord = 64 * 1024;

// The path a one-line record holds ("gitdir: <path>" with `prefix`), trailing line ends dropped,
// relative to `folder`. Absent when the record can't be read or doesn't say so.
std::optional<std::string> recordedPath(const std::string& path, const std::string& prefix, const std::string& folder);

// `path` as git reads it from a record in `folder`: an absolute path as it is, else below `folder`.
std::string under(const std::string& folder, const std::string& path);

// Git's own test of a folder holding a repository's files: HEAD, and objects and refs folders
// (in the shared folder that a "commondir" record names).
bool holdsRepository(const std::string& folder);

// The git folder of the repository in `folder`, as git takes it: its ".git" folder, the folder
// its ".git" file names, else the folder itself when it holds a repository's files. Links are
// not resolved.
std::optional<std::string> gitFolderIn(const std::string& folder);

// The shared folder of a git folder: where its "commondir" record leads, else itself, links
// resolved. Absent when it doesn't exist.
std::optional<std::string> commonOf(const std::string& gitFolder);

// The git folders of a repository's linked worktrees (<common>/worktrees/<id>, links to folders
// included, as git follows them), and the checkout one of them records.
std::vector<std::string> linkedFolders(const std::string& common);
std::optional<std::string> linkedCheckout(const std::string& linkedGitFolder);

// Entries of `folder` that are folders, links to folders included (git follows them).
std::vector<std::string> folderNames(const std::string& folder);

// Whether git can open the entry at `path` without waiting: a FIFO waits for a writer that never
// comes, and a device may wait or never end; a socket can't be opened at all, so open fails at
// once. A link is judged by where it leads, since git follows it. With `type`, the entry is
// known to be of that type (as a listing tells it).
bool opensWithoutWaiting(const std::string& path);
bool opensWithoutWaiting(const std::string& path, EntryType type);

// What git removes or rewrites at the top of a repository's shared folder.
const std::vector<std::string>& rewritten();

// One git folder's tree (a repository's shared folder, or a git folder elsewhere that one of its
// settings leads to) as one walk saw it: what each question asked of it later needs.
class Tree {
 public:
  // Walks `root` (followed when it is a link), spending `budget`; with `measure`, also what each
  // entry takes on disk, clones looked at.
  Tree(std::string root, long& budget, bool measure);

  const std::string& root() const { return root_; }
  // Whether the walk saw all of `folder`: the root itself, or a folder below it reached without
  // a link on the way.
  bool covers(const std::string& folder) const;

  // The first entry below `folder`, by its path relative to it, that git would wait on when it
  // opens it, passing over the modules and worktrees folders at its top (each git folder there
  // is asked about on its own). `unknown` when there may be one the walk didn't see.
  struct Waiting {
    std::optional<std::string> entry;
    bool unknown = false;
  };
  Waiting firstWaiting(const std::string& folder) const;

  // At the root's top entry `name` or below it, in the order of the walk, the first entry that is
  // not a plain file or folder on the root's own mount.
  struct Offence {
    enum class What { mounted, link, other };
    std::string entry;  // relative to the root
    What what;
  };
  std::optional<Offence> firstOffence(const std::string& name) const;

  std::optional<std::uint64_t> mount() const { return mount_; }
  bool complete() const { return complete_; }
  const DiskScanner::Usage& usage() const { return whole_.usage; }
  // Of each top entry that git rewrites.
  std::map<std::string, DiskScanner::Usage> parts() const;

 private:
  platform::Step visit(const std::string& relative, const Entry& entry, bool measure);

  std::string root_;
  std::optional<std::uint64_t> mount_;
  std::vector<std::string> waiting_;  // in the order of the walk, the first mostWaiting of them
  bool complete_ = true;
  std::map<std::string, Offence> offences_;  // by top entry, for those git rewrites
  DiskScanner::Measured whole_;
  std::map<std::string, DiskScanner::Measured> parts_;
};

// The trees the questions about one repository walk, each once, within one budget.
class Trees {
 public:
  // The repository's shared folder, walked and measured first.
  explicit Trees(const std::optional<std::string>& common);

  // The walked tree that covers `folder`, walking it now when none does.
  const Tree& covering(const std::string& folder);
  // The shared folder's tree; null when there is none.
  const Tree* common() const { return common_; }

 private:
  long budget_ = mostGitFolderEntries;
  std::vector<std::unique_ptr<Tree>> trees_;
  const Tree* common_ = nullptr;
};

// Repository::linkedWorktreeRefusal of the repository whose shared folder is `common`.
std::optional<Failure> notLinkedWorktree(const std::optional<std::string>& common, const std::string& checkout);

// Repository::settingsRefusal for `folder`, each git folder it reads walked at most once.
std::optional<Refusal> settingsRefusal(const std::string& folder, Trees& trees);

// Why the repository whose shared folder is `common` may not be rewritten for what its
// objects/info/alternates or http-alternates says: that it borrows another repository's objects,
// or that the file can't be read.
std::optional<Failure> alternatesRefusal(const std::string& common);

// Repository::storeRefusal of the repository at `location`, whose shared folder `trees` walked.
std::optional<Failure> storeRefusal(const Repository::Location& location, const Trees& trees);

}  // namespace orvane::GitSafety::Walks
