#include "providers/general/Uninstaller.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <thread>

#include "core/DiskScanner.h"
#include "core/CleanupList.h"
#include "core/Parallel.h"
#include "core/Road.h"
#include "core/Wording.h"
#include "platform/FileDates.h"
#include "platform/Paths.h"
#include "platform/Processes.h"
#include "providers/developer/ProviderKit.h"
#include "platform/Text.h"

namespace orvane::Uninstaller {

namespace {

constexpr auto sixMonths = std::chrono::seconds(15'724'800);
constexpr auto quitWait = std::chrono::milliseconds(5000);

// Linux lists running programs by executable, not by bundle identifier: a copy of the app runs
// when a process's executable lies inside its bundle.
bool running(const App& app) { return app.bundleID && !platform::processesInside(app.path).empty(); }

struct Census {
  std::set<std::string> installed;
  std::map<std::string, int> idCount;
  std::set<std::string> sharedNames;
};

Census census(const std::vector<App>& apps) {
  Census c;
  std::map<std::string, int> nameCount;
  for (const auto& app : apps) {
    if (app.bundleID) {
      c.installed.insert(lowercased(*app.bundleID));
      ++c.idCount[lowercased(*app.bundleID)];
    }
    std::set<std::string> folded;
    for (const auto& name : app.names) folded.insert(lowercased(name));
    for (const auto& name : folded) ++nameCount[name];
  }
  for (const auto& [name, count] : nameCount)
    if (count >= 2) c.sharedNames.insert(name);
  return c;
}

bool sharedID(const App& app, const Census& c) {
  return app.bundleID && c.idCount.at(lowercased(*app.bundleID)) >= 2;
}

// The app and its leftovers are the paths it frees, so the open screens drop or measure again
// whatever lists one of them; what it counts is what its moves counted.
OrvAction uninstallAction(const App& app, const std::vector<std::string>& left) {
  std::vector<Road::Listed> leftovers;
  for (const auto& path : left) leftovers.push_back(Road::listing(path));
  OrvAction action = OrvAction::counting([name = app.name, listed = Road::listing(app.path), bid = app.bundleID, leftovers] {
    return uninstall(name, listed, bid, leftovers);
  });
  action.frees = {app.path};
  action.frees.insert(action.frees.end(), left.begin(), left.end());
  return action;
}

OrvItem appItem(const App& app, const std::vector<std::string>& left, const std::optional<TimePoint>& used,
                bool shared, DiskScanner::Usage sum, TimePoint now) {
  // "v2.1 · last opened 3 days ago · no leftovers found": the time between the parts around it.
  const std::string version = app.version ? "v" + *app.version + " · " : "";
  std::string rest;
  if (shared) rest = "another copy is installed, so its data is kept";
  else if (left.empty()) rest = "no leftovers found";
  else rest = counted(static_cast<long long>(left.size()), "leftover location", "leftover locations");

  OrvItem item{.id = app.path, .name = app.name, .detail = version + rest, .size = sum.size, .freeable = sum.freeable,
               .selected = false,
               .action = uninstallAction(app, left),
               .revealPath = app.path,
               // No App Store to reinstall from here: a bundle comes back from where it was downloaded.
               .restoreHint = "In the Trash until emptied; reinstall from the developer's site"};
  if (used) item.setDatedDetail({version + "last opened ", *used, " · " + rest});
  if (running(app)) {
    item.badges.push_back({"running", Badge::Tone::danger});
    item.warning = app.name + " is running and will be asked to quit";
  }
  if (used && *used < now - sixMonths) item.badges.push_back({"not opened in 6+ months", Badge::Tone::warn});
  if (platform::lexists(app.path + "/Contents/_MASReceipt")) item.badges.push_back({"App Store", Badge::Tone::info});
  return item;
}

std::optional<OrvItem> orphanItem(const Orphan& orphan, DiskScanner::Usage sum) {
  if (sum.empty()) return std::nullopt;
  std::vector<std::string> folders;
  std::optional<TimePoint> newest;
  for (const auto& path : orphan.paths) {
    std::string folder = platform::lastComponent(platform::parentPath(path));
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
    if (auto modified = platform::modifiedTime(path))
      if (!newest || *modified > *newest) newest = modified;
  }
  std::string detail = folders.front();
  for (std::size_t i = 1; i < folders.size(); ++i) detail += ", " + folders[i];
  OrvItem item{.id = "orphan:" + orphan.bid, .name = orphan.bid, .detail = detail, .size = sum.size,
               .freeable = sum.freeable, .selected = false, .action = OrvAction::trash(orphan.paths),
               .revealPath = orphan.paths.front(), .restoreHint = "In the Trash until emptied"};
  if (newest) item.setDatedDetail({detail + " · last changed ", *newest, ""});
  return item;
}

bool anyAlive(const std::vector<platform::ProcessHandle>& copies) {
  return std::any_of(copies.begin(), copies.end(), [](const platform::ProcessHandle& p) { return p.alive(); });
}

}  // namespace

ProviderResult load() {
  auto apps = findApps();
  Census c = census(apps);
  std::vector<std::vector<std::string>> left;
  for (const auto& app : apps)
    left.push_back(sharedID(app, c) ? std::vector<std::string>{}
                                    : leftovers(app.bundleID, app.names, c.installed, c.sharedNames));
  auto gone = orphans(c.installed);
  std::vector<std::optional<TimePoint>> used(apps.size());
  parallelFor(apps.size(), [&](std::size_t i) { used[i] = platform::lastUsed(apps[i].path); });
  // One group of paths per app (the app, then its leftovers), then one per orphan, all measured
  // in one parallel pass.
  std::vector<std::vector<std::string>> measured;
  for (std::size_t i = 0; i < apps.size(); ++i) {
    measured.push_back({apps[i].path});
    measured.back().insert(measured.back().end(), left[i].begin(), left[i].end());
  }
  for (const auto& orphan : gone) measured.push_back(orphan.paths);
  auto sums = ProviderKit::measure(measured);
  auto now = Clock::now();

  std::vector<OrvItem> appItems, orphanItems;
  for (std::size_t i = 0; i < apps.size(); ++i)
    appItems.push_back(appItem(apps[i], left[i], used[i], sharedID(apps[i], c), sums[i], now));
  for (std::size_t j = 0; j < gone.size(); ++j)
    if (auto item = orphanItem(gone[j], sums[apps.size() + j])) orphanItems.push_back(std::move(*item));

  std::vector<GroupPtr> groups;
  if (!appItems.empty())
    groups.push_back(makeGroup("apps", "Applications", "Moves the app and its support files to the Trash.",
                               "square.grid.2x2", std::vector<Badge>{}, ProviderKit::bySavings(std::move(appItems)),
                               std::optional<TimePoint>(), std::optional<std::string>()));
  if (!orphanItems.empty())
    groups.push_back(makeGroup("orphans", "Leftovers of apps you already deleted",
                               "Support files whose app is no longer installed.", "archivebox", std::vector<Badge>{},
                               ProviderKit::bySavings(std::move(orphanItems)), std::optional<TimePoint>(),
                               std::optional<std::string>()));
  std::optional<std::string> note;
  // The folders it looked in are the macOS ones; programs installed the Linux ways are removed with
  // the tool that installed them.
  if (apps.empty()) note = noAppBundles;
  return {std::move(groups), std::move(note)};
}

// Each path takes the road's own move to the Trash, guard included, and counts what moved: a
// leftover swapped for a link since it was listed moves as that link, and one that stays counts
// nothing and is named with why. The failure is worded to follow the app's name, which the road
// puts before it.
Road::Outcome uninstall(const std::string& name, const Road::Listed& listed, const std::optional<std::string>& bundleID,
                        const std::vector<Road::Listed>& leftovers) {
  using State = Road::Outcome::State;
  const std::string& path = listed.path;
  if (bundleID) {
    auto copies = platform::processesInside(path);
    if (anyAlive(copies)) {
      for (const auto& copy : copies) copy.terminate();
      auto deadline = std::chrono::steady_clock::now() + quitWait;
      while (anyAlive(copies) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      if (anyAlive(copies))
        return Road::Outcome::leftBehind(Road::Outcome::Why::refused, "It's still running. Quit " + name + ", then try again.");
    }
  }
  bool acted = false;
  ByteCount moved = 0;
  std::vector<TrashPlace> places;
  Road::Outcome app = Road::moveToTrash(listed);
  // While the app stays, its support files stay with it.
  if (app.state == State::left) return app;
  if (app.state == State::whole) {
    acted = true;
    moved += app.bytes;
    places = app.trashed;
  }
  std::vector<std::string> stuck;
  for (const auto& leftover : leftovers) {
    const Road::Outcome trashed = Road::moveToTrash(leftover);
    // Several leftovers share the app's name (~/.config/X, ~/.local/share/X): where it lies tells which.
    if (trashed.state == State::left)
      stuck.push_back(platform::displayPath(leftover.path, platform::homeDir()) + ": " + trashed.failure);
    if (trashed.state != State::whole) continue;
    acted = true;
    moved += trashed.bytes;
    places.insert(places.end(), trashed.trashed.begin(), trashed.trashed.end());
  }
  Road::Outcome outcome = acted ? Road::Outcome::finished(moved) : Road::Outcome::alreadyGone();
  outcome.moved = true;
  outcome.trashed = places;
  if (stuck.empty()) return outcome;
  std::string failure = (app.state == State::whole ? "Moved to the Trash, but " : "") +
                        counted(static_cast<long long>(stuck.size()), "leftover location", "leftover locations") +
                        (app.state == State::whole ? " stayed: " : " couldn't be moved: ");
  for (std::size_t i = 0; i < stuck.size(); ++i) failure += (i ? " · " : "") + stuck[i];
  Road::Outcome left = Road::Outcome::leftBehind(Road::Outcome::Why::notMoved, failure, acted, moved);
  left.moved = true;
  left.trashed = std::move(places);
  return left;
}

}  // namespace orvane::Uninstaller
