#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/Failure.h"

// The user's own roots: the folders Orvane's walks (platform/Held.h) start from on the user's
// behalf — the home folder, each XDG base folder (and so the home Trash), the home's Desktop,
// Documents and Downloads, and each project root. People move them: ~/.cache made a link to a
// bigger disk, ~/Downloads to /mnt/data/Downloads, ~/code to /mnt/data/code. A link on the
// way to a root is followed once, when the root is resolved (main resolves them all at start, a
// listing of project roots resolves those it names), and only when no one but the user or root
// could have made it or could change where it leads: every folder from "/" to the link's own, and
// from "/" to the folder the links lead to, that one included, belongs to the user or root, and
// no one else may write in it as the kernel decides it (platform/Writers.h: the mode, the access
// list, every member of a group that may write; a group the user alone makes up counts as the
// user). A folder above the link's own, or above the folder it leads to, may be sticky, like /tmp:
// no one else can then rename the user's folder in it. The folder the links lead to becomes the
// root's real folder, which walks go to, following no link below it. Nor is a link followed that
// takes a root to another root's real folder, into it or above it, where their names don't say so
// (~/.cache made a link to ~/.local/share, whose keyrings would be cleaned as caches), but between
// roots of one kind (Desktop, Documents and Downloads; the project roots), which are walked alike.
// A root no link is on is judged from "/" to its own folder the same way, since whoever else may
// write on that way could rename another of the user's folders into its name (~/Documents into
// ~/.cache); a home others may write in leaves every root in it unused, each saying the home's one
// sentence with the command that mends it. A setting that names a base folder elsewhere than its
// usual place (XDG_CACHE_HOME) takes it there as a link would, and a cache folder, whose entries
// are cleaned as caches (~/.cache too where XDG_CACHE_HOME names another folder), isn't used where
// it is another root, holds one or lies in one but the home. A walk to a root that isn't used stops there, saying why (paths below the home as ~/…). A walk never resolves a root
// itself (but the home, which it resolves as it always has): a link that appears after the listing
// stops it.
namespace orvane::platform {

struct TrustedRoot {
  std::string name;     // as the user names it, absolute and plain: /home/me/.cache
  std::string real;     // where walks go for it: what the links on the way named, else `name`
  std::string link;     // the link on the way that isn't followed (its real path); empty when none
  // Why it isn't, a part of sentence(): "/tmp/box can be written by other users, so someone else
  // could have made it", "it leads to /home/me/.local/share, your data folder"; absent when none.
  std::optional<Failure> refusal;
  // The root whose refusal this is, when it is another's: the home folder, for a root in a home
  // that isn't used. Every root in it then says the home's one sentence.
  std::string within;

  bool followed() const { return !refusal && real != name; }
  bool refused() const { return refusal.has_value(); }
  // For people: "Orvane doesn't follow the link /tmp/box/code: /tmp/box can be written by other
  // users, so someone else could have made it"; for a root refused though no link is on its way,
  // "Orvane doesn't use /home/me/.cache: it holds /home/me/.cache/data, where your data folder,
  // /home/me/.local/share, leads" (no full stop, as Unreached::sentence).
  std::string sentence() const;
};

// `name` resolved as the header says, the first time it is asked for, and kept for the process; a
// root that isn't there yet, with no link on its way, is resolved again until it is. A followed
// root is compared with the user's roots and every other root resolved so far, and again once
// another root is resolved, so the order in which they are first asked for changes no answer.
TrustedRoot trustedRoot(const std::string& name);

// The same for a project root, which is then compared with the other roots as a project root
// even where it is also one of the user's (XDG_CACHE_HOME naming it too).
TrustedRoot projectRoot(const std::string& name);

// The home folder and the XDG base folders (cache, data, config, state) as the environment names
// them now, and ~/.cache where XDG_CACHE_HOME names another folder (HomeLayout.h, dotCacheApart),
// each as trustedRoot gives it.
std::vector<TrustedRoot> userRoots();

// The folders of the home that Orvane reaches by name, ~/Desktop, ~/Documents and ~/Downloads,
// each as trustedRoot gives it: a user who moved Downloads to a bigger disk made that link.
std::vector<TrustedRoot> userFolders();

// Whether a link the user made takes the root somewhere a listing should name: any followed link,
// but for a root in the home folder only one below it (a home reached through /home → /var/home
// is no news about ~/.cache), and never for the home folder itself.
bool linksElsewhere(const TrustedRoot& root);

// The innermost of the roots resolved so far (and the home folder) that is `path` or holds it,
// compared name by name as written; absent when none does. Walks ask it: it resolves no other root.
std::optional<TrustedRoot> rootHolding(const std::string& path);
// That root when its link isn't followed: nothing at `path` can then be reached, and its
// sentence() says why. Absent when no root holds `path` or its link is followed.
std::optional<TrustedRoot> unfollowedRootHolding(const std::string& path);

}  // namespace orvane::platform
