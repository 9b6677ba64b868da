/*
 * Finds sets of identical files under the configured roots that sit on volumes able to clone, and
 * turns them into items whose actions make the copies share the kept file's disk space in place.
 * Loader ties each file to an owner folder: the nearest discovered project above it, or else the
 * first folder under its root. Sets with the same owner list are gathered into one group. load
 * only lists the sets for choosing. cleanWhileScanning shares each set as the scan finds it and
 * records each one as a finished item.
 */
#include <algorithm>
#include <future>
#include <map>
#include <mutex>
#include <unordered_set>

#include "core/Safety.h"
#include "core/Wording.h"
#include "platform/Clone.h"
#include "platform/Names.h"
#include "platform/Paths.h"
#include "providers/developer/Dedupe.h"
#include "providers/developer/DedupeWalk.h"
#include "providers/developer/Projects.h"
#include "providers/developer/ProviderKit.h"
#include "platform/Text.h"

namespace orvane::Dedupe {

namespace {

// Per group, at most this many sets get an item each; any beyond it are folded into one restItem.
constexpr std::size_t kShownSets = 200;
const char* const kNothingFound = "No duplicate files found in your project folders.";

// The part of `path` below `root`, when the root contains it.
std::optional<std::string> relativeTo(const std::string& path, const std::string& root) {
  // The trailing slash keeps a sibling such as "/a/bc" out of root "/a/b", while "/a/b/c/d" gives
  // "c/d"; root "/" needs no slash added.
  const std::string prefix = root == "/" ? "/" : root + "/";
  if (!path.starts_with(prefix)) return std::nullopt;
  return path.substr(prefix.size());
}

std::vector<std::string> normalisedRoots() {
  std::vector<std::string> roots = OrvSettings::roots();
  for (auto& root : roots)
    if (root.size() >= 2 && root.back() == '/') root.pop_back();
  return roots;
}

// The first path is kept and every other copy's allocation is counted as freed: 4 paths of 8192
// bytes give 24576.
ByteCount saving(const DupSet& set) { return static_cast<ByteCount>(set.paths.size() - 1) * set.alloc; }

// Every file is in one set only, so the sets of a run share side by side: the kernel compares
// one set's copies on one processor, and a run of one set after another leaves the others idle.
OrvAction sharing(std::function<Road::Outcome()> body) {
  OrvAction action = OrvAction::counting(std::move(body));
  action.independent = true;
  return action;
}

class Loader {
 public:
  explicit Loader(std::vector<std::string> cloneRoots)
      : roots_(std::move(cloneRoots)), home_(platform::homeDir()) {
    // Longest first, so rootOf returns the deepest root when roots nest; the stable sort keeps the
    // settings' order among roots of equal length.
    std::stable_sort(roots_.begin(), roots_.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
  }

  std::vector<GroupPtr> groups(const std::vector<std::string>& scanRoots) {
    // Both only read; finding the projects while the scan waits on the disk costs nothing extra.
    auto discovered = std::async(std::launch::async, [&] { return Projects::discover(scanRoots); });
    auto sets = scan(scanRoots);
    // projects_ must be filled before ownersOf runs below, so the discovery is awaited before sets
    // are grouped by owner.
    for (const auto& project : discovered.get()) projects_.insert(project);
    std::map<std::vector<std::string>, std::vector<DupSet>> byOwners;
    // ownersOf sorts and dedupes, so sets spread over the same folders, in any order, land under
    // one key.
    for (auto& set : sets) byOwners[ownersOf(set)].push_back(std::move(set));
    std::vector<GroupPtr> groups;
    for (auto& [owners, ownedSets] : byOwners) groups.push_back(group(owners, std::move(ownedSets)));
    return ProviderKit::byTotal(std::move(groups));
  }

  // The item a listed set becomes; its first path stays.
  OrvItem setItem(const DupSet& set) const {
    const auto n = static_cast<ByteCount>(set.paths.size());
    std::vector<std::string> examples;
    // Up to three example paths; the detail adds an ellipsis when there are more, e.g. "5 copies ·
    // e.g. a, b, c, …".
    for (std::size_t i = 0; i < std::min<std::size_t>(3, set.paths.size()); ++i) examples.push_back(shown(set.paths[i]));
    const std::string& keep = set.paths.front();
    std::vector<platform::ListedPath> copies;
    for (std::size_t i = 1; i < set.paths.size(); ++i) copies.push_back(set.listed(i));
    OrvItem item;
    item.id = "dedupe:" + keep;
    item.name = platform::lastComponent(keep);
    item.detail = std::to_string(n) + " copies · e.g. " + joined(examples, ", ") + (n > 3 ? ", \u2026" : "");
    item.size = n * set.alloc;
    item.freeable = (n - 1) * set.alloc;
    item.badges = {{std::to_string(n) + " copies", Badge::Tone::info}};
    item.selected = true;
    // The lambda copies the kept listing and the copies, so the action still works after the
    // DupSet is gone.
    item.action = sharing([keep = set.listed(0), copies] { return share(keep, copies); });
    item.revealPath = keep;
    item.restoreHint = "Nothing was deleted: " + std::to_string(n) +
                       " identical copies now share disk space as clones. Each file stays in place and un-shares "
                       "automatically when edited.";
    return item;
  }

 private:
  std::optional<std::string> rootOf(const std::string& path) const {
    for (const auto& root : roots_)
      if (relativeTo(path, root)) return root;
    return std::nullopt;
  }

  std::string owner(const std::string& path) const {
    // Walks up from the file's folder, and the nearest discovered project wins. The loop stops
    // once the folder is shorter than two characters, so "/" is never tested.
    for (std::string folder = platform::parentPath(path); folder.size() >= 2; folder = platform::parentPath(folder))
      if (projects_.count(folder)) return folder;
    auto root = rootOf(path);
    // A path under no root is owned by its own folder.
    if (!root) return platform::parentPath(path);
    auto pieces = platform::splitPath(*relativeTo(path, *root));
    // Below a root, the first folder is the owner: with root "/r", "/r/a/b/f" gives "/r/a", and a
    // file directly in "/r" gives "/r".
    return pieces.size() < 2 ? *root : childPath(*root, pieces.front());
  }

  std::vector<std::string> ownersOf(const DupSet& set) const {
    std::vector<std::string> owners;
    for (const auto& path : set.paths) owners.push_back(owner(path));
    std::sort(owners.begin(), owners.end());
    owners.erase(std::unique(owners.begin(), owners.end()), owners.end());
    return owners;
  }

  std::string tilde(const std::string& path) const {
    return platform::tildeForm(path, home_);
  }

  std::string shown(const std::string& path) const {
    // Paths are shown relative to their root when they have one, otherwise in tilde form.
    if (auto root = rootOf(path)) return *relativeTo(path, *root);
    return tilde(path);
  }

  static std::string title(const std::vector<std::string>& owners) {
    std::vector<std::string> names;
    for (const auto& owner : owners) names.push_back(platform::lastComponent(owner));
    // Up to three names are joined in full. With five owners the title reads "a + b + 3 more".
    if (names.size() < 4) return joined(names, " + ");
    return names[0] + " + " + names[1] + " + " + std::to_string(names.size() - 2) + " more";
  }

  std::string place(const std::vector<std::string>& owners) const {
    if (owners.size() == 1) return tilde(owners.front());
    return "Identical files across " + std::to_string(owners.size()) + " folders";
  }

  // One item for every set past the shown ones, with their files, sizes and savings summed. A
  // single action shares them all, and it has no path to reveal.
  static OrvItem restItem(const std::vector<std::string>& owners, std::vector<DupSet> rest) {
    long files = 0;
    ByteCount size = 0, freeable = 0;
    for (const auto& set : rest) {
      files += static_cast<long>(set.paths.size());
      size += static_cast<ByteCount>(set.paths.size()) * set.alloc;
      freeable += saving(set);
    }
    OrvItem item;
    item.id = "dedupe-rest:" + joined(owners, "|");
    item.name = counted(static_cast<long long>(rest.size()), "smaller duplicate set", "smaller duplicate sets");
    item.detail = std::to_string(files) + " files, each identical to at least one other";
    item.size = size;
    item.freeable = freeable;
    item.badges = {{std::to_string(files) + " files", Badge::Tone::info}};
    item.selected = true;
    item.action = sharing([rest = std::move(rest)] { return share(rest); });
    item.restoreHint = "Nothing was deleted: " + std::to_string(files) + " identical files now share disk space as clones.";
    return item;
  }

  GroupPtr group(const std::vector<std::string>& owners, std::vector<DupSet> sets) const {
    // Sorting first makes the shown sets the ones that save most. With 250 sets there are 200
    // items plus one rest item for 50.
    sortBySaving(sets);
    std::vector<OrvItem> items;
    for (std::size_t i = 0; i < std::min(kShownSets, sets.size()); ++i) items.push_back(setItem(sets[i]));
    if (sets.size() > kShownSets)
      items.push_back(restItem(owners, std::vector<DupSet>(sets.begin() + kShownSets, sets.end())));
    std::string subtitle = place(owners) + " · " + counted(static_cast<long long>(sets.size()), "duplicate set", "duplicate sets");
    return makeGroup("dedupe:" + joined(owners, "|"), title(owners), subtitle, "square.on.square", std::vector<Badge>{},
                     std::move(items), std::nullopt, std::nullopt);
  }

  std::vector<std::string> roots_;  // longest first
  std::string home_;
  std::unordered_set<std::string> projects_;
};

std::optional<std::string> note(std::size_t skipped, bool empty) {
  // Nothing to say when no folder was skipped and sets were found; if nothing was found, only the
  // fixed sentence is returned.
  if (skipped == 0) return empty ? std::optional<std::string>(kNothingFound) : std::nullopt;
  const auto count = static_cast<long long>(skipped);
  // With two skipped roots the text reads "2 folders aren't on … and were skipped.", appended
  // after kNothingFound when nothing was found.
  std::string text = counted(count, "folder", "folders") + " " + std::string(agreeing(count, "isn't", "aren't")) + " on " +
                     platform::facilityNames().cloneFileSystem + " and " + std::string(agreeing(count, "was", "were")) +
                     " skipped.";
  return empty ? std::string(kNothingFound) + " " + text : text;
}

std::vector<std::string> cloneRootsOf(const std::vector<std::string>& roots) {
  std::vector<std::string> cloneRoots;
  for (const auto& root : roots)
    if (platform::volumeCanClone(root)) cloneRoots.push_back(root);
  return cloneRoots;
}

std::string cloneOnly() { return "Duplicate files can only share space on " + platform::facilityNames().cloneFileSystem + "."; }

}  // namespace

ProviderResult load() {
  auto roots = normalisedRoots();
  auto cloneRoots = cloneRootsOf(roots);
  // With no root able to clone, nothing is scanned and only the explanation comes back.
  if (cloneRoots.empty()) return {{}, cloneOnly()};
  // The roots able to clone serve both as the scan's roots and as the roots that owners and shown
  // paths are measured from.
  auto groups = Loader(cloneRoots).groups(cloneRoots);
  // Skipped roots are those that failed volumeCanClone: configured roots minus roots able to
  // clone.
  auto text = note(roots.size() - cloneRoots.size(), groups.empty());
  return {std::move(groups), text};
}

SharingRun cleanWhileScanning() {
  auto roots = normalisedRoots();
  auto cloneRoots = cloneRootsOf(roots);
  if (cloneRoots.empty()) return {{}, {}, cloneOnly()};
  const Loader loader(cloneRoots);
  Road::Stream road;
  std::mutex lock;
  std::vector<OrvItem> items;
  // Unlike load, each set becomes its own item here, with no grouping by owner and no cap at
  // kShownSets.
  scanSharing(cloneRoots, [&](const DupSet& set, Road::Outcome outcome) {
    OrvItem item = loader.setItem(set);
    Road::Item step = Road::itemOf(item, "Developer");
    // The copies were shared as the scan went; what is left is to record the set as its item's work.
    step.work = [outcome = std::move(outcome)] { return outcome; };
    // The items and the road's own list keep the same order.
    std::lock_guard<std::mutex> guard(lock);
    items.push_back(std::move(item));
    road.add(std::move(step));
  });
  // Called only after scanSharing has returned, so every set's step is already on the road.
  auto result = road.finish();
  auto text = note(roots.size() - cloneRoots.size(), items.empty());
  return {std::move(items), std::move(result), std::move(text)};
}

}  // namespace orvane::Dedupe
