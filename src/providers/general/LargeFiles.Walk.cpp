/*
 * Walks the home folder, sorting files into old screenshots, mobile app builds and large files,
 * and recording Photos libraries it passes. walk lists the home and any Desktop, Documents or
 * Downloads linked outside it, then lists each of these tops. It then recurses into the resulting
 * second-level folders in parallel. All workers share one Collector, and every push into its lists
 * or its libraries happens under collector.lock. Hidden entries are skipped, folders are entered
 * only when shouldEnter allows, and recursion depth is capped.
 */
#include <algorithm>
#include <set>

#include "core/DiskScanner.h"
#include "core/Parallel.h"
#include "platform/FileDates.h"
#include "platform/HomeLayout.h"
#include "platform/Paths.h"
#include "platform/Plist.h"
#include "platform/Roots.h"
#include "providers/developer/Projects.h"
#include "providers/general/LargeFiles.h"
#include "platform/Text.h"

namespace orvane::LargeFiles {

namespace {

// rec stops past depth 39, and a second-level folder is depth 0. A folder up to 39 levels below a
// second-level folder is still listed; one at 40 is not.
constexpr int deepestListing = 39;
// 30 × 86,400 s.
constexpr auto screenshotAge = std::chrono::seconds(2'592'000);  // 30 days

// rfind(prefix, 0) == 0 is a starts-with test; an empty prefix would match every name.
bool startsWithAny(const std::string& name, const std::vector<std::string>& prefixes) {
  return std::any_of(prefixes.begin(), prefixes.end(),
                     [&](const std::string& prefix) { return name.rfind(prefix, 0) == 0; });
}

// Requires the exact folder or the root followed by "/", so "~/Desktop2" is not inside
// "~/Desktop".
bool insideAny(const std::string& folder, const std::vector<std::string>& roots) {
  return std::any_of(roots.begin(), roots.end(), [&](const std::string& root) {
    return folder == root || folder.rfind(root + "/", 0) == 0;
  });
}

// When the dates can't be read the file is never treated as an old screenshot. Age is measured
// from the modification time.
bool oldEnoughForScreenshot(const std::string& path) {
  auto dates = platform::fileDates(path);
  return dates && Clock::now() - dates->modified > screenshotAge;
}

// Called from parallel workers. The lock keeps two pushes into the same shared vector from racing.
void append(Collector& collector, std::vector<Hit>& list, Hit hit) {
  std::lock_guard guard(collector.lock);
  list.push_back(std::move(hit));
}

void classifyFile(const DiskScanner::Entry& entry, const std::string& path, bool inShotFolder,
                  Collector& collector, const std::vector<std::string>& prefixes) {
  // Freeable is counted only for a file with a single link, because another hard link keeps its
  // blocks after this name is removed.
  Hit hit{path, entry.size, entry.links < 2 ? entry.privateSize : 0, entry.device, entry.fileID};
  // The test order decides the list. An old file named like a screenshot inside a shot folder goes
  // to shots even if it is also large or a build. A build extension wins over size. Otherwise only
  // files of largeThreshold or more are kept, and the rest are dropped.
  if (inShotFolder && startsWithAny(entry.name, prefixes) && oldEnoughForScreenshot(path))
    append(collector, collector.shots, std::move(hit));
  else if (buildExts().count(platform::lowerExtension(entry.name)))
    append(collector, collector.builds, std::move(hit));
  else if (entry.size >= largeThreshold)
    append(collector, collector.large, std::move(hit));
}

// Linux has no package flag on folders: only the extension tables keep the walk out of bundles.
// Programs keep their data in the XDG base folders (and, in a home laid out as a Mac's, in the
// folders of ~/Library the home layout names), which the walk stays out of wherever they lie; the
// rest of a folder named Library in the home is the user's own.
bool shouldEnter(const DiskScanner::Entry& entry, const std::string& path, const Projects::NameSet& siblings,
                 Collector& collector) {
  // Folders libraryStandIns returned are matched by exact path and never entered.
  const auto& standIns = collector.libraryStandIns;
  if (std::find(standIns.begin(), standIns.end(), path) != standIns.end()) return false;
  if (skipNames().count(entry.name)) return false;
  // A folder that Projects::match recognises among its siblings is not entered.
  if (Projects::match(entry.name, siblings, path) != nullptr) return false;
  std::string ext = platform::lowerExtension(entry.name);
  // Photos libraries are recorded for the screen's note and never entered. This test must come
  // before the bundleExts check, which also holds "photoslibrary" and would otherwise skip it
  // unrecorded.
  if (ext == "photoslibrary") {
    std::lock_guard guard(collector.lock);
    collector.libraries.push_back(path);
    return false;
  }
  // A folder without an extension is entered. One with an extension is entered only if that
  // extension is not a bundle's.
  return ext.empty() || !bundleExts().count(ext);
}

void rec(const std::string& path, int depth, Collector& collector, const std::vector<std::string>& prefixes,
         const std::vector<std::string>& shotRoots) {
  if (depth > deepestListing) return;
  // Each call walks one subtree serially, so each parallel task in walk owns a separate subtree.
  for (const auto& sub : visit(path, collector, prefixes, shotRoots)) rec(sub, depth + 1, collector, prefixes, shotRoots);
}

}  // namespace

std::string home() {
  // Trailing slashes are trimmed, keeping "/" itself, so later folder + "/" + name joins never
  // double a slash.
  std::string path = platform::homeDir();
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

const std::set<std::string>& skipNames() {
  static const std::set<std::string> names = {"node_modules", "DerivedData", "Pods", ".build", "__pycache__",
                                              "bower_components"};
  return names;
}

const std::set<std::string>& bundleExts() {
  // Built once on first use from the project bundle extensions plus the media, virtual-machine and
  // plug-in packages listed here.
  static const std::set<std::string> exts = [] {
    std::set<std::string> set(Projects::bundleExts().begin(), Projects::bundleExts().end());
    for (const char* ext : {"photoslibrary", "musiclibrary", "imovielibrary", "tvlibrary", "aplibrary", "lrdata",
                            "band", "utm", "pvm", "vmwarevm", "sparsebundle", "plugin", "component", "vst3", "kext",
                            "framework"})
      set.insert(ext);
    return set;
  }();
  return exts;
}

const std::set<std::string>& buildExts() {
  static const std::set<std::string> exts = {"ipa", "apk", "aab"};
  return exts;
}

std::vector<std::string> screenshotPrefixes() {
  std::vector<std::string> prefixes = {"Screenshot", "Screen Shot", "Screen Recording", "CleanShot",
                                       "Bildschirmfoto", "Capture d’écran", "Captura de pantalla",
                                       "Schermafbeelding", "Schermata", "スクリーンショット"};
  // The first preference file with a string "name" decides, and the loop ends there. An empty name
  // adds nothing but still stops the search.
  for (const auto& file : platform::homePaths(platform::HomePlace::preferences, "com.apple.screencapture.plist")) {
    auto settings = platform::readPlist(file);
    bool named = settings && settings->is_object() && settings->contains("name") && (*settings)["name"].is_string();
    if (!named) continue;
    auto name = (*settings)["name"].get<std::string>();
    if (!name.empty()) prefixes.push_back(name);
    break;
  }
  return prefixes;
}

std::vector<std::string> visit(const std::string& folder, Collector& collector,
                               const std::vector<std::string>& prefixes, const std::vector<std::string>& shotRoots) {
  // A folder that can't be listed has nothing classified and nothing entered.
  auto entries = DiskScanner::list(folder);
  if (!entries) return {};
  // All names in the folder, so Projects::match can judge a folder by what sits beside it.
  Projects::NameSet siblings;
  for (const auto& entry : *entries) siblings.insert(entry.name);
  // Worked out once per folder. Files anywhere below Desktop, Downloads or Documents count, not
  // only those directly inside.
  bool inShotFolder = insideAny(folder, shotRoots);
  std::vector<std::string> enter;
  for (const auto& entry : *entries) {
    // Hidden files and folders alike are skipped.
    if (entry.name.front() == '.') continue;
    std::string path = folder + "/" + entry.name;
    if (!entry.isDir) classifyFile(entry, path, inShotFolder, collector, prefixes);
    else if (shouldEnter(entry, path, siblings, collector)) enter.push_back(path);
  }
  return enter;
}

void walk(Collector& collector) {
  // Must be set before the first visit, because shouldEnter reads it.
  collector.libraryStandIns = platform::libraryStandIns();
  auto prefixes = screenshotPrefixes();
  std::vector<std::string> shotRoots = {home() + "/Desktop", home() + "/Downloads", home() + "/Documents"};
  // The home's own files are classified here, and the folders it lets in become the tops.
  std::vector<std::string> tops = visit(home(), collector, prefixes, shotRoots);
  // The walk enters no link, but a Desktop, Documents or Downloads the user linked to another disk
  // is theirs: walked where it leads, named under the link as its removal reaches it. One that
  // leads elsewhere in the home is walked there, and two that lead to one folder once.
  const std::string realHome = platform::trustedRoot(home()).real;
  std::set<std::string> walked;
  // A linked user folder is added only when it was followed, its real target lies outside the real
  // home, and no earlier folder led to the same target. It is added under its link path, so its
  // items carry that name.
  for (const auto& root : platform::userFolders())
    if (root.followed() && !platform::isInside(root.real, realHome) && walked.insert(root.real).second)
      tops.push_back(root.name);
  // Two serial listing levels give enough folders to spread over the workers.
  std::vector<std::string> secondLevel;
  for (const auto& top : tops) {
    auto below = visit(top, collector, prefixes, shotRoots);
    secondLevel.insert(secondLevel.end(), below.begin(), below.end());
  }
  // Each index runs one independent subtree. Workers share only the collector, through its lock.
  parallelFor(secondLevel.size(), [&](std::size_t i) { rec(secondLevel[i], 0, collector, prefixes, shotRoots); });
}

}  // namespace orvane::LargeFiles
