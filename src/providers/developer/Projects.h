#pragma once

#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/Model.h"
#include "platform/Types.h"

namespace orvane::Projects {

// A folder inside a project that its tools can rebuild.
struct Rule {
  std::unordered_set<std::string> names;  // folder names the rule applies to (exact)
  // Names of which at least one must stand beside the folder; one beginning with "." is matched
  // as a suffix of a sibling's name (".xcodeproj" is met by App.xcodeproj). Empty: no requirement.
  std::vector<std::string> required;
  std::optional<std::string> contains;  // must exist inside the folder
  std::string hint;                     // what it is and how it comes back
};

struct Artifact {
  std::string path;
  std::string hint;
};

// One project (or a repository nested in one) with its artifact folders.
struct Found {
  std::string root;
  std::vector<Artifact> artifacts;
};

using NameSet = std::unordered_set<std::string>;

// Which markers (a .git, a manifest, the files an artifact rule needs beside or inside a folder)
// count. The screen takes every one, as the user looks over what it lists. An unattended removal
// takes only the user's own: whoever can write into a shared folder could otherwise plant a
// manifest or an old .git there and have the user's folders beside it deleted unseen.
enum class Markers { anyone, usersOwn };

const std::vector<Rule>& rules();
const NameSet& manifests();   // entries that mark a folder as a project
const NameSet& lockFiles();   // files a package manager rewrites when it installs
const NameSet& skip();        // folder names discovery never enters
const NameSet& bundleExts();  // lower-case extensions of package folders no walk enters

// Whether a folder name's lower-cased extension marks a package folder (Tool.app, Tool.APP).
bool isBundle(const std::string& name);

// Project folders under the roots, walk order, each root in turn; duplicates are kept. The home
// folder and the folders above it are never projects: discovery goes on below them.
std::vector<std::string> discover(const std::vector<std::string>& roots, Markers markers = Markers::anyone);

// As discover, each project once (by its resolved path, the first finding kept): overlapping
// roots such as the home folder and a code folder inside it find the same projects twice.
std::vector<std::string> discoverOnce(const std::vector<std::string>& roots, Markers markers = Markers::anyone);

// The project and each repository nested in it, with their artifacts; no defined order.
std::vector<Found> artifacts(const std::string& project, Markers markers = Markers::anyone);

// The first rule that applies to folder `name` among `siblings` (its parent's entry names).
const Rule* match(const std::string& name, const NameSet& siblings, const std::string& path,
                  Markers markers = Markers::anyone);

// The names less the markers among them that `markers` doesn't count (those in `folder` that
// someone other than the user owns, for Markers::usersOwn).
NameSet countedMarkers(const std::string& folder, NameSet names, Markers markers);

// When the project was last worked on: git's index or HEAD time, else the folder's own time.
// With Markers::usersOwn, git's times count only from a .git and files the user owns, and the
// folder's own time counts too, whichever is later: a folder touched today is in use whatever an
// index says.
std::optional<TimePoint> lastActive(const std::string& project, Markers markers = Markers::anyone);

// lastActive, or a later modification of the manifests and lock files beside the project or beside
// one of its artifacts, or of an artifact folder itself: a project whose dependencies were
// installed today is active, whatever git says. Absent when lastActive is.
std::optional<TimePoint> lastActivity(const std::string& project, const std::vector<std::string>& artifacts,
                                     Markers markers = Markers::anyone);

// Provider of the projects screen: the artifacts of a project untouched for 30 days are
// pre-selected.
ProviderResult load();
// The same for a removal nobody reviews (the automatic cleanup): only the user's own markers make
// projects and artifacts (Markers::usersOwn), their activity is dated as lastActivity says, and
// what is pre-selected is every artifact of a project last active before `idleBefore` (the days
// the user gave the rule, not the screen's 30).
ProviderResult loadUnattended(TimePoint idleBefore);

}  // namespace orvane::Projects
