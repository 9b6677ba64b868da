#include <map>
#include <set>

#include "core/DiskScanner.h"
#include "platform/FileDates.h"
#include "platform/Files.h"
#include "platform/Owner.h"
#include "platform/Paths.h"
#include "providers/developer/Projects.h"
#include "platform/Text.h"

namespace orvane::Projects {

namespace {

// Discovery stops descending here: a root and six levels below it can be projects.
constexpr int discoverDepth = 6;
// The artifact walk descends from folders up to this depth, so it lists down to depth 10.
constexpr int artifactDepth = 9;

NameSet namesOf(const std::vector<Entry>& entries) {
  NameSet names;
  names.reserve(entries.size());
  for (const auto& entry : entries) names.insert(entry.name);
  return names;
}

bool isProject(const NameSet& names) {
  if (names.count(".git")) return true;
  for (const auto& marker : manifests())
    if (names.count(marker)) return true;
  return false;
}

// The home folder (or a folder above it) holding a .git (a dotfiles repository) or a manifest is
// no project: taking it as one would stop discovery there, make every project below it its
// artifact area, hidden folders included, and date them all by the dotfiles' last commit.
bool isHomeOrAbove(const std::string& path, const std::string& realHome) {
  auto real = platform::resolvedPath(path);
  return real && (*real == realHome || *real == "/" || realHome.rfind(*real + "/", 0) == 0);
}

struct Discovery {
  std::string realHome;
  Markers markers;
  std::vector<std::string> found;

  void walk(const std::string& path, int depth) {
    auto entries = DiskScanner::list(path);
    if (!entries) return;
    if (isProject(countedMarkers(path, namesOf(*entries), markers)) && !isHomeOrAbove(path, realHome)) {
      found.push_back(path);
      return;
    }
    if (depth >= discoverDepth) return;
    for (const auto& entry : *entries) {
      if (!entry.isDir || entry.name[0] == '.' || skip().count(entry.name) || isBundle(entry.name)) continue;
      walk(path + "/" + entry.name, depth + 1);
    }
  }
};

struct ArtifactWalk {
  std::string project;
  Markers markers;
  std::map<std::string, Found> found;

  void walk(const std::string& path, int depth, std::string owner) {
    auto entries = DiskScanner::list(path);
    if (!entries) return;
    NameSet siblings = countedMarkers(path, namesOf(*entries), markers);
    if (path != project && siblings.count(".git")) {
      found.emplace(path, Found{path, {}});
      owner = path;
    }
    for (const auto& entry : *entries) {
      if (!entry.isDir || entry.name == ".git") continue;
      std::string child = path + "/" + entry.name;
      if (const Rule* rule = match(entry.name, siblings, child, markers)) {
        found[owner].artifacts.push_back({child, rule->hint});
      } else if (depth <= artifactDepth && entry.name != "node_modules" && !isBundle(entry.name)) {
        walk(child, depth + 1, owner);
      }
    }
  }
};

// A file the markers don't count gives no date.
std::optional<TimePoint> countedTime(const std::string& path, Markers markers) {
  if (markers == Markers::usersOwn && !platform::ownedByUser(path)) return std::nullopt;
  return platform::modifiedTime(path);
}

std::optional<TimePoint> gitDirTime(const std::string& gitDir, Markers markers) {
  if (auto index = countedTime(gitDir + "/index", markers)) return index;
  return countedTime(gitDir + "/HEAD", markers);
}

// The "gitdir:" target of a worktree's or submodule's .git file, relative paths resolved.
std::optional<std::string> gitDirFromFile(const std::string& project, const std::string& text) {
  for (const auto& line : splitNonEmpty(text, '\n')) {
    if (!line.starts_with("gitdir:")) continue;
    std::string dir = trim(line.substr(7), " \t");
    return dir.starts_with("/") ? dir : project + "/" + dir;
  }
  return std::nullopt;
}

std::optional<TimePoint> gitTime(const std::string& project, Markers markers) {
  std::string git = project + "/.git";
  if (platform::isDirectory(git)) return gitDirTime(git, markers);
  auto text = platform::readFile(git);
  if (!text) return platform::modifiedTime(project);
  auto dir = gitDirFromFile(project, *text);
  if (!dir) return platform::modifiedTime(project);
  return gitDirTime(*dir, markers);
}

}  // namespace

std::vector<std::string> discover(const std::vector<std::string>& roots, Markers markers) {
  auto home = platform::homeDir();
  Discovery discovery{platform::resolvedPath(home).value_or(home), markers, {}};
  for (const auto& root : roots) discovery.walk(root, 0);
  return std::move(discovery.found);
}

std::vector<std::string> discoverOnce(const std::vector<std::string>& roots, Markers markers) {
  std::vector<std::string> once;
  std::set<std::string> seen;
  for (auto& project : discover(roots, markers))
    if (seen.insert(platform::resolvedPath(project).value_or(project)).second) once.push_back(std::move(project));
  return once;
}

std::vector<Found> artifacts(const std::string& project, Markers markers) {
  ArtifactWalk walk{project, markers, {}};
  walk.found.emplace(project, Found{project, {}});
  walk.walk(project, 0, project);
  std::vector<Found> result;
  for (auto& [root, found] : walk.found) result.push_back(std::move(found));
  return result;
}

std::optional<TimePoint> lastActive(const std::string& project, Markers markers) {
  std::string git = project + "/.git";
  const bool counted = markers == Markers::anyone || platform::ownedByUser(git);
  if (!platform::exists(git) || !counted) return platform::modifiedTime(project);
  auto time = gitTime(project, markers);
  if (markers == Markers::anyone || !time) return time;
  auto own = platform::modifiedTime(project);
  return own && *own > *time ? own : time;
}

}  // namespace orvane::Projects
