/*
 * Estimates how much a shared package store would save across the node_modules folders found among
 * the projects screen's groups. analyze picks those folders out of the group items and sums them
 * into one row per project. For each folder not managed by pnpm, it then lists the package
 * folders, scoped and nested ones included, without entering links or any directory twice. Every
 * package.json is read in parallel and keyed as name@version with the folder's own size, and the
 * largest size per key is summed into the unique total.
 */
#include "providers/developer/DependencyAdvisor.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <set>

#include <nlohmann/json.hpp>

#include "core/DiskScanner.h"
#include "core/Parallel.h"
#include "platform/Clone.h"
#include "platform/Files.h"
#include "platform/Paths.h"

namespace orvane::DependencyAdvisor {

namespace {

// manager starts at the folder holding node_modules and climbs; for /a/b/c/d/e/f/g/node_modules it
// tests /a/b/c/d/e/f/g, then each parent up to /a/b.
constexpr int kFoldersTested = 6;  // the project folder and its five nearest ancestors
// The callback fires when the running count reaches a multiple of this, so it sees 500, 1000 and
// so on; a run with fewer than 500 package folders never calls it.
constexpr long kProgressEvery = 500;

// One node_modules folder taken from a group item: the group title as its project, the guessed
// manager, and the item's freeable bytes, or 0 when the item has none.
struct ModulesFolder {
  std::string project;
  std::string path;
  std::string manager;
  ByteCount size = 0;
};

using FolderIdentity = std::pair<std::uint64_t, std::uint64_t>;  // device, inode

// Only items whose reveal path ends in /node_modules are kept, so one project group may yield
// several folders and other items are ignored.
std::vector<ModulesFolder> modulesFolders(const std::vector<GroupPtr>& projects) {
  std::vector<ModulesFolder> folders;
  for (const auto& group : projects)
    for (const auto& item : group->items())
      if (item.revealPath && item.revealPath->ends_with("/node_modules"))
        folders.push_back({group->title, *item.revealPath, manager(*item.revealPath), item.freeable.value_or(0)});
  return folders;
}

// Folds the folders into one row per project title: sizes add up, and any disagreement on manager
// makes the row "mixed". For example, npm and then yarn gives mixed, and the row stays mixed after
// that.
std::vector<AdvisorRow> rows(const std::vector<ModulesFolder>& folders) {
  std::vector<AdvisorRow> rows;
  std::map<std::string, std::size_t> index;
  for (const auto& folder : folders) {
    auto [at, added] = index.emplace(folder.project, rows.size());
    if (added) {
      rows.push_back({folder.project, folder.manager, folder.size});
      continue;
    }
    auto& row = rows[at->second];
    row.size += folder.size;
    if (row.manager != folder.manager) row.manager = "mixed";
  }
  // stable_sort keeps projects of equal size in the order they were first met.
  std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.size > b.size; });
  return rows;
}

// A directory reached without following a link, identified so that a bind mount met twice is
// entered once.
std::optional<FolderIdentity> realDirectory(const std::string& path) {
  auto status = platform::fileStatus(path);
  if (!status || !status->isDirectory()) return std::nullopt;
  return FolderIdentity{status->dev, status->ino};
}

// withHidden decides whether names beginning with a dot are kept; a folder that can't be listed
// yields no names.
std::vector<std::string> directoryNames(const std::string& folder, bool withHidden) {
  std::vector<std::string> names;
  for (const auto& entry : DiskScanner::list(folder).value_or(std::vector<Entry>{}))
    if (entry.isDir && (withHidden || entry.name[0] != '.')) names.push_back(entry.name);
  return names;
}

// Each unhidden subfolder is a package, except @scope folders, whose subfolders (hidden ones too)
// are the packages. For example, @types/node gives nodeModules/@types/node, and .bin is skipped.
std::vector<std::string> levelPackages(const std::string& nodeModules) {
  std::vector<std::string> level;
  for (const auto& name : directoryNames(nodeModules, false)) {
    auto path = nodeModules + "/" + name;
    if (name[0] != '@') {
      level.push_back(path);
      continue;
    }
    for (const auto& scoped : directoryNames(path, true)) level.push_back(path + "/" + scoped);
  }
  return level;
}

// Links are never entered and each directory only once, so a link or bind-mount cycle inside
// node_modules cannot make the walk go round forever.
void collect(const std::string& nodeModules, std::set<FolderIdentity>& entered, std::vector<std::string>& out) {
  auto level = levelPackages(nodeModules);
  out.insert(out.end(), level.begin(), level.end());
  // A level's packages are appended before any of their nested trees, so out holds a level ahead
  // of what lies below it.
  for (const auto& package : level) {
    auto nested = package + "/node_modules";
    auto identity = realDirectory(nested);
    // insert(...).second is false for an identity already entered, which stops a second visit
    // through another path to the same directory.
    if (identity && entered.insert(*identity).second) collect(nested, entered, out);
  }
}

// key is "name@version", or absent when package.json is missing, unparsable or has no text name.
struct PackageRead {
  std::optional<std::string> key;
  ByteCount size = 0;
};

PackageRead readPackage(const std::string& folder) {
  auto text = platform::readFile(folder + "/package.json");
  // Parsing with exceptions off turns bad text into a discarded value, which is_object rejects
  // just like a missing file.
  auto json = text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
  if (!json.is_object() || !json.contains("name") || !json["name"].is_string()) return {};
  // A missing or non-text version becomes "?", so {"name":"left-pad"} keys as left-pad@?.
  auto version = json.contains("version") && json["version"].is_string() ? json["version"].get<std::string>() : "?";
  // ownSize leaves out nested node_modules, so a nested package's bytes are counted only by that
  // package's own read.
  return {json["name"].get<std::string>() + "@" + version, ownSize(folder)};
}

ByteCount uniqueTotal(const std::vector<PackageRead>& reads) {
  std::map<std::string, ByteCount> largest;
  for (const auto& read : reads)
    if (read.key) largest[*read.key] = std::max(largest[*read.key], read.size);
  ByteCount total = 0;
  for (const auto& [key, size] : largest) total += size;
  return total;
}

}  // namespace

// The first folder holding any mark decides. Within a folder the marks are tried in list order, so
// pnpm-lock.yaml wins over yarn.lock beside it. A .git folder, or no mark in any of the six
// folders, gives npm.
std::string manager(const std::string& nodeModules) {
  static const std::vector<std::pair<std::string, std::string>> marks = {
      {"pnpm-lock.yaml", "pnpm"}, {"bun.lockb", "bun"},        {"bun.lock", "bun"},
      {"yarn.lock", "yarn"},      {"package-lock.json", "npm"}, {".git", "npm"}};
  auto folder = platform::parentPath(nodeModules);
  for (int tested = 0; tested < kFoldersTested; ++tested, folder = platform::parentPath(folder))
    for (const auto& [name, found] : marks)
      if (platform::exists(folder + "/" + name)) return found;
  return "npm";
}

std::vector<std::string> packages(const std::string& nodeModules) {
  std::set<FolderIdentity> entered;
  // The top folder's identity is recorded first, so a nested path that resolves back to it isn't
  // walked again.
  if (auto top = realDirectory(nodeModules)) entered.insert(*top);
  std::vector<std::string> out;
  collect(nodeModules, entered, out);
  return out;
}

// Adds the listed size of each file and recurses into every subfolder except those named
// node_modules, at any depth.
ByteCount ownSize(const std::string& folder) {
  ByteCount total = 0;
  for (const auto& entry : DiskScanner::list(folder).value_or(std::vector<Entry>{})) {
    if (!entry.isDir) total += entry.size;
    else if (entry.name != "node_modules") total += ownSize(folder + "/" + entry.name);
  }
  return total;
}

AdvisorReport analyze(const std::vector<GroupPtr>& projects, const std::function<void(long)>& progress) {
  auto folders = modulesFolders(projects);
  AdvisorReport report;
  report.rows = rows(folders);
  std::vector<std::string> packageFolders;
  for (const auto& folder : folders) {
    // pnpm folders still appear in rows, but they stay out of both totals and the package count.
    if (folder.manager == "pnpm") continue;
    report.duplicatedTotal += folder.size;
    // A single folder on a cloning-capable volume is enough to set the flag.
    report.clonesPossible = report.clonesPossible || platform::volumeCanClone(folder.path);
    auto found = packages(folder.path);
    packageFolders.insert(packageFolders.end(), found.begin(), found.end());
  }
  report.packages = static_cast<long>(packageFolders.size());

  std::vector<PackageRead> reads(packageFolders.size());
  std::mutex lock;
  long done = 0;
  // Each index writes only its own slot of reads, so only the counter needs the lock. progress
  // runs outside the lock on worker threads, so counts can reach it out of order.
  parallelFor(packageFolders.size(), [&](std::size_t i) {
    reads[i] = readPackage(packageFolders[i]);
    long count = 0;
    {
      std::lock_guard<std::mutex> guard(lock);
      count = ++done;
    }
    if (count % kProgressEvery == 0 && progress) progress(count);
  });
  report.uniqueTotal = uniqueTotal(reads);
  return report;
}

}  // namespace orvane::DependencyAdvisor
