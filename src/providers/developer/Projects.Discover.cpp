#include <sys/stat.h>

#include <map>
#include <set>

#include "core/DiskScanner.h"
#include "platform/Files.h"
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
  std::vector<std::string> found;

  void walk(const std::string& path, int depth) {
    auto entries = DiskScanner::list(path);
    if (!entries) return;
    if (isProject(namesOf(*entries)) && !isHomeOrAbove(path, realHome)) {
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
  std::map<std::string, Found> found;

  void walk(const std::string& path, int depth, std::string owner) {
    auto entries = DiskScanner::list(path);
    if (!entries) return;
    NameSet siblings = namesOf(*entries);
    if (path != project && siblings.count(".git")) {
      found.emplace(path, Found{path, {}});
      owner = path;
    }
    for (const auto& entry : *entries) {
      if (!entry.isDir || entry.name == ".git") continue;
      std::string child = path + "/" + entry.name;
      if (const Rule* rule = match(entry.name, siblings, child)) {
        found[owner].artifacts.push_back({child, rule->hint});
      } else if (depth <= artifactDepth && entry.name != "node_modules" && !isBundle(entry.name)) {
        walk(child, depth + 1, owner);
      }
    }
  }
};

std::optional<TimePoint> modified(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return Clock::from_time_t(st.st_mtime);
}

std::optional<TimePoint> gitDirTime(const std::string& gitDir) {
  if (auto index = modified(gitDir + "/index")) return index;
  return modified(gitDir + "/HEAD");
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

}  // namespace

std::vector<std::string> discover(const std::vector<std::string>& roots) {
  auto home = platform::homeDir();
  Discovery discovery{platform::resolvedPath(home).value_or(home), {}};
  for (const auto& root : roots) discovery.walk(root, 0);
  return std::move(discovery.found);
}

std::vector<std::string> discoverOnce(const std::vector<std::string>& roots) {
  std::vector<std::string> once;
  std::set<std::string> seen;
  for (auto& project : discover(roots))
    if (seen.insert(platform::resolvedPath(project).value_or(project)).second) once.push_back(std::move(project));
  return once;
}

std::vector<Found> artifacts(const std::string& project) {
  ArtifactWalk walk{project, {}};
  walk.found.emplace(project, Found{project, {}});
  walk.walk(project, 0, project);
  std::vector<Found> result;
  for (auto& [root, found] : walk.found) result.push_back(std::move(found));
  return result;
}

std::optional<TimePoint> lastActive(const std::string& project) {
  std::string git = project + "/.git";
  if (!platform::exists(git)) return modified(project);
  if (platform::isDirectory(git)) return gitDirTime(git);
  auto text = platform::readFile(git);
  if (!text) return modified(project);
  auto dir = gitDirFromFile(project, *text);
  if (!dir) return modified(project);
  return gitDirTime(*dir);
}

}  // namespace orvane::Projects
