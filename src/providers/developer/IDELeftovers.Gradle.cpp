/*
 * Finds superseded Gradle versions in the Gradle home and turns them into one group of removable
 * items. gradle() gathers candidates from the wrapper distributions and from the per-version
 * folders under caches and daemon, measures all their paths in one call, drops those measured
 * empty and orders the rest by savings. Within each kind the newest version is held back; older
 * distributions start unselected, older per-version folders selected. When GRADLE_USER_HOME chose
 * the home, a folder is offered only if it shows Gradle's own layout.
 */
#include <cstdlib>
#include <regex>
#include <set>

#include "platform/Paths.h"
#include "providers/developer/IDELeftovers.Finders.h"
#include "providers/developer/ProviderKit.h"

namespace orvane::IDELeftovers {

namespace {

// One path to offer, with the item's name, detail, badge and whether it starts selected.
struct Candidate {
  std::string path;
  std::string name;
  std::string detail;
  Badge badge;
  bool selected = false;
};

// A kind of per-version folder: the folder below the Gradle home that holds one entry per version,
// and the label used in each item's name.
struct PerVersion {
  std::string folder;
  std::string label;
  std::set<std::string> marks;  // entries of which one stands in every such folder Gradle made
};

// The Gradle home, and whether GRADLE_USER_HOME chose it: such a folder may be any folder, so
// only what carries Gradle's own layout is offered from it.
struct GradleHome {
  std::string path;
  bool named = false;
};

// The variable's value, or an empty string when it is unset, goes to platform::environmentFolder
// with the home folder; a folder it returns becomes a named home, otherwise ~/.gradle is used.
GradleHome gradleHome() {
  const char* variable = std::getenv("GRADLE_USER_HOME");
  if (auto folder = platform::environmentFolder(variable ? variable : "", ProviderKit::home())) return {*folder, true};
  return {ProviderKit::home() + "/.gradle", false};
}

bool holdsAny(const std::string& folder, const std::set<std::string>& names) {
  for (const auto& name : ProviderKit::allChildren(folder))
    if (names.count(name)) return true;
  return false;
}

// An unpacked wrapper distribution: dists/gradle-8.5-bin/<hash>/gradle-8.5 (with its .zip.ok).
bool isDistribution(const std::string& folder, const std::string& version) {
  // Each entry ProviderKit::children lists is taken as a hash folder; any name in one starting
  // with gradle-<version> counts, so gradle-8.5 or gradle-8.5.zip.ok below
  // dists/gradle-8.5-bin/<hash> both do.
  for (const auto& hash : ProviderKit::children(folder))
    for (const auto& name : ProviderKit::allChildren(folder + "/" + hash))
      if (name.rfind("gradle-" + version, 0) == 0) return true;
  return false;
}

// Requires a non-empty list, as front() is read; both callers return before calling it with none.
// Of equal versions the first stays.
std::string newestOf(const std::vector<std::string>& versions) {
  auto newest = versions.front();
  for (const auto& version : versions)
    if (ProviderKit::versionLess(newest, version)) newest = version;
  return newest;
}

// Wrapper distributions other than the newest version; a project that still pins one downloads it
// again, so none is pre-selected.
void distributions(const GradleHome& home, std::vector<Candidate>& out) {
  static const std::regex namePattern("^gradle-(.+)-(bin|all)$");
  static const std::regex kindSuffix("-(bin|all)$");
  auto dists = home.path + "/wrapper/dists";
  std::vector<std::string> names, versions;
  for (const auto& name : ProviderKit::children(dists)) {
    if (!std::regex_search(name, namePattern)) continue;
    // Drops the seven characters of "gradle-" and then the kind: gradle-8.5-all gives 8.5-all,
    // then 8.5.
    auto version = std::regex_replace(name.substr(7), kindSuffix, "");
    if (home.named && !isDistribution(dists + "/" + name, version)) continue;
    names.push_back(name);
    versions.push_back(version);
  }
  if (names.empty()) return;
  auto newest = newestOf(versions);
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Compared by version alone, so both the bin and the all distribution of the newest version
    // are kept.
    if (versions[i] == newest) continue;
    auto kind = names[i].size() >= 4 && names[i].compare(names[i].size() - 4, 4, "-all") == 0 ? "all" : "bin";
    out.push_back({dists + "/" + names[i], "Gradle " + versions[i] + " distribution (" + kind + ")",
                   "Re-downloaded if a project's wrapper still asks for " + versions[i], {"older", Badge::Tone::info},
                   false});
  }
}

void perVersionFolders(const GradleHome& home, const PerVersion& kind, std::vector<Candidate>& out) {
  // Only names starting with two dot-separated numbers count as versions, e.g. 8.5 or 8.5-rc-1;
  // entries such as modules-2 are passed over.
  static const std::regex versionPattern(R"(^\d+\.\d+)");
  auto dir = home.path + "/" + kind.folder;
  std::vector<std::string> names;
  for (const auto& name : ProviderKit::children(dir)) {
    auto path = dir + "/" + name;
    if (!std::regex_search(name, versionPattern) || !platform::isDirectory(path)) continue;
    if (home.named && !holdsAny(path, kind.marks)) continue;
    names.push_back(name);
  }
  if (names.empty()) return;
  // The newest is chosen per kind, so caches and daemon may each keep a different version.
  auto newest = newestOf(names);
  for (const auto& name : names)
    if (name != newest)
      out.push_back({dir + "/" + name, "Gradle " + name + " " + kind.label, "Newest is " + newest,
                     {"older version", Badge::Tone::ok}, true});
}

OrvItem candidateItem(const Candidate& candidate, Measuring found) {
  // A Gradle home elsewhere (GRADLE_USER_HOME) lies outside the removal guard's bases.
  found.toTrash = candidate.path.rfind(ProviderKit::home() + "/", 0) != 0;
  OrvItem item = OrvItem::measured(candidate.path, candidate.name, found);
  item.detail = candidate.detail;
  item.badges = {candidate.badge};
  item.selected = candidate.selected;
  item.restoreHint = "Downloaded again on the next Gradle build";
  return item;
}

}  // namespace

// Built from the same home as gradle(), listed whether or not the folders exist.
std::vector<std::string> gradleFolders() {
  const auto home = gradleHome().path;
  return {home + "/wrapper/dists", home + "/caches", home + "/daemon"};
}

GroupPtr gradle() {
  auto home = gradleHome();
  if (!platform::isDirectory(home.path)) return nullptr;
  std::vector<Candidate> candidates;
  // Candidates run distributions first, then caches, then daemon; found is read at the same index
  // as candidates.
  distributions(home, candidates);
  const PerVersion kinds[] = {
      {"caches", "cache", {"fileHashes", "executionHistory", "generated-gradle-jars", "kotlin-dsl", "file-changes",
                           "scripts", "transforms", "md-rule", "md-supplier"}},
      {"daemon", "daemon logs", {"registry.bin", "registry.bin.lock", "gc.properties"}},
  };
  for (const auto& kind : kinds) perVersionFolders(home, kind, candidates);
  std::vector<std::string> paths;
  for (const auto& candidate : candidates) paths.push_back(candidate.path);
  const auto found = ProviderKit::listedAndMeasured(paths);
  std::vector<OrvItem> items;
  for (std::size_t i = 0; i < candidates.size(); ++i)
    if (!found[i].usage->empty()) items.push_back(candidateItem(candidates[i], found[i]));
  if (items.empty()) return nullptr;
  return makeGroup("gradle-versions", "Gradle Versions", displayForm(home.path), "cube.box", std::vector<Badge>{},
                   ProviderKit::bySavings(std::move(items)), std::nullopt, std::nullopt);
}

}  // namespace orvane::IDELeftovers
