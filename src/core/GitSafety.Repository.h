#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/DiskScanner.h"
#include "platform/Failure.h"

namespace orvane::GitSafety {

// Why git may not run in a folder.
struct Refusal {
  std::string reason;  // for the user: "repository settings not checked: hook.x.command"
  std::string file;    // the configuration file it comes from
};

// The repository git takes from a folder, found once: where its git folders are, and what one
// walk of them found, so that every question about it (may git run there, may git rewrite it, how
// large is it) is answered from that walk instead of a walk of its own.
class Repository {
 public:
  // Where a repository is, read from the records that lead to it alone (nothing is walked).
  struct Location {
    std::string folder;  // where git starts
    // Its ".git" folder, the folder its ".git" file names, else the folder itself when it holds a
    // repository's files (a bare repository); links resolved. Absent when there is none.
    std::optional<std::string> gitFolder;
    // The folder that all its worktrees share (where the git folder's "commondir" file leads,
    // else the git folder itself), links resolved. Absent when it doesn't exist.
    std::optional<std::string> common;

    static Location of(const std::string& folder);
  };

  static Repository find(const std::string& folder) { return walk(Location::of(folder)); }
  // The repository at `location`, walked now: for a caller that holds the folders the location
  // names open from before the walk, so that what git may change is what the walk looked at.
  static Repository walk(Location location);

  const Location& location() const { return location_; }

  // The checkout folders of its linked worktrees as the records in its shared folder name them,
  // without asking git.
  std::vector<std::string> linkedCheckouts() const;

  // Why git must not run in the folder (a checkout, a linked worktree, a submodule or a bare
  // repository): a key that isn't on the allowlist (allowedSetting) in a configuration file of the
  // repository there, of any of its worktrees or of any of its submodules (nested ones too,
  // absorbed or not), includes followed; or such a file that exists but can't be read; or,
  // anywhere in those git folders or at the top of their checkouts (.gitignore, .gitattributes,
  // .gitmodules, .mailmap, .lfsconfig), an entry that git would wait on when it opens it (a FIFO,
  // a device, a link to one), or more entries than Orvane walks. Absent when git may run there,
  // and when no repository is there.
  const std::optional<Refusal>& settingsRefusal() const { return settingsRefusal_; }

  // Why git must not remove or rewrite in it, said for the user: what git would write is not all
  // the repository's own. Its git folder is no link (and a .git file is a linked worktree's,
  // leading back); no entry that git rewrites in the shared folder (objects, refs, logs,
  // packed-refs, worktrees, the index, shallow, info, lfs and the files git locks at its top) is a
  // link or anything but a plain file or folder, at any depth, or lies on another mount than the
  // shared folder (nor is a checkout's .git folder mounted on its own); and objects/info/alternates
  // or http-alternates name no other repository (git under Orvane may read nothing of another
  // repository, and one that borrows objects from it can't be packed or pruned without them). Absent when that holds.
  const std::optional<Failure>& storeRefusal() const { return storeRefusal_; }

  // Whether its objects/info/alternates (or http-alternates) names another repository's objects,
  // which it borrows: storeRefusal then says so.
  bool borrowsObjects() const { return borrowsObjects_; }

  // Why `checkout` is not one of its linked worktrees: a worktree is one only when its .git file
  // leads to <shared folder>/worktrees/<id> and that record's gitdir leads back to it (either may
  // be relative, as git writes them with worktree.useRelativePaths). A checkout that is gone has
  // nothing git could remove but its record, and passes. Absent when it is one.
  std::optional<Failure> linkedWorktreeRefusal(const std::string& checkout) const;

  // What the shared folder takes as the walk measured it, all of it or, with `part`, one of the
  // entries at its top that git rewrites ("lfs"); nothing where the walk didn't reach.
  DiskScanner::Usage usage(const std::string& part = "") const;

 private:
  explicit Repository(Location location) : location_(std::move(location)) {}

  Location location_;
  std::optional<Refusal> settingsRefusal_;
  std::optional<Failure> storeRefusal_;
  bool borrowsObjects_ = false;
  DiskScanner::Usage usage_;
  std::map<std::string, DiskScanner::Usage> parts_;
};

}  // namespace orvane::GitSafety
