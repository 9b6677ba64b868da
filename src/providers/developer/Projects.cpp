#include <map>
#include <mutex>
#include <set>

#include "core/DiskScanner.h"
#include "core/CleanupList.h"
#include "core/Parallel.h"
#include "core/ProjectRoots.h"
#include "core/Safety.h"
#include "platform/FileDates.h"
#include "platform/Paths.h"
#include "platform/Roots.h"
#include "platform/Text.h"
#include "providers/developer/ProviderKit.h"
#include "providers/developer/Projects.h"

namespace orvane::Projects {

namespace {

constexpr auto untouchedAfter = std::chrono::seconds(2592000);  // 30 days

struct Triple {
  std::string root;
  std::string path;
  std::string hint;
};

std::vector<Found> walkAll(const std::vector<std::string>& projects, Markers markers) {
  std::vector<Found> found;
  std::mutex lock;
  parallelFor(projects.size(), [&](std::size_t i) {
    auto mine = artifacts(projects[i], markers);
    std::lock_guard<std::mutex> guard(lock);
    for (auto& entry : mine) found.push_back(std::move(entry));
  });
  return found;
}

// Overlapping roots (the home folder and a code folder inside it) find the same project twice;
// each artifact is listed once, so totals aren't doubled and item ids stay unique.
std::vector<Triple> flatten(const std::vector<Found>& found) {
  std::vector<Triple> triples;
  std::set<std::string> seen;
  for (const auto& project : found)
    for (const auto& artifact : project.artifacts)
      if (seen.insert(artifact.path).second)
        triples.push_back({project.root, artifact.path, artifact.hint});
  return triples;
}

// Named by its path inside its project ("node_modules", "packages/web/.next") on every face and in
// `--json`, where a script looks for the name its tools give the folder; the group it is listed
// in names the project.
OrvItem makeItem(const Triple& triple, const Measuring& found) {
  OrvItem item = OrvItem::measured(triple.path, triple.path.substr(triple.root.size() + 1), found);
  item.detail = triple.hint;
  if (found.usage->freeable < found.usage->size / 2) item.badges.push_back({"mostly shared", Badge::Tone::info});
  return item;
}

// A project last active before `idleBefore` has all its artifacts pre-selected; the badge still
// says what the screen's own 30 days say.
GroupPtr makeProjectGroup(const std::string& root, std::vector<OrvItem> items, const std::string& home,
                          Markers markers, TimePoint idleBefore) {
  std::vector<std::string> artifacts;
  for (const auto& item : items) artifacts.push_back(item.id);
  auto last = lastActivity(root, artifacts, markers);
  const bool untouched = last && Clock::now() - *last > untouchedAfter;
  const bool idle = last && *last < idleBefore;
  std::string subtitle = platform::displayPath(root, home);
  std::optional<DatedText> dated;
  if (last) dated = DatedText{subtitle + " · last active ", *last, ""};
  std::vector<Badge> badges;
  if (untouched) badges.push_back({"untouched 30+ days", Badge::Tone::warn});
  items = ProviderKit::bySavings(std::move(items));
  if (idle)
    for (auto& item : items) item.selected = true;
  GroupPtr group = makeGroup(root, platform::lastComponent(root), dated ? dated->at(Clock::now()) : subtitle,
                             "folder.badge.gearshape", std::move(badges), std::move(items), last, std::nullopt);
  group->datedSubtitle = dated;
  return group;
}

void takeNewer(std::optional<TimePoint>& newest, const std::string& path) {
  auto dates = platform::fileDates(path);
  if (dates && dates->modified > *newest) newest = dates->modified;
}

}  // namespace

// Times are read without following links: a link planted in a project says nothing of its activity.
std::optional<TimePoint> lastActivity(const std::string& project, const std::vector<std::string>& artifacts,
                                     Markers markers) {
  auto newest = lastActive(project, markers);
  if (!newest) return newest;  // unknown stays unknown, so it is never taken for untouched
  std::set<std::string> folders{project};
  for (const auto& artifact : artifacts) {
    folders.insert(platform::parentPath(artifact));
    takeNewer(newest, artifact);
  }
  for (const auto& folder : folders) {
    for (const auto& name : manifests()) takeNewer(newest, folder + "/" + name);
    for (const auto& name : lockFiles()) takeNewer(newest, folder + "/" + name);
  }
  return newest;
}

namespace {

// What the listing says of the roots it searched: where each that a link of the user's takes
// elsewhere lies, and why each stored root that the roots rule refuses for where it leads isn't
// searched. A folder that isn't there (a disk not plugged in) says nothing.
std::vector<std::string> rootNotes(const std::string& home) {
  using ProjectRoots::Refusal;
  std::vector<platform::TrustedRoot> searched;
  std::vector<std::string> notes;
  for (const auto& stored : OrvSettings::storedRoots()) {
    const ProjectRoots::Check checked = ProjectRoots::check(stored, home);
    if (checked.refusal == Refusal::outside || checked.refusal == Refusal::untrusted)
      notes.push_back(ProjectRoots::refusalText(platform::tildeForm(stored, home), checked.refusal, checked.detail));
    else if (checked.folder)
      searched.push_back(platform::projectRoot(platform::standardizePath(stored)));
  }
  if (auto linked = ProviderKit::linkedRoots(searched, home)) notes.insert(notes.begin(), *linked);
  return notes;
}

ProviderResult load(Markers markers, TimePoint idleBefore) {
  auto projects = discoverOnce(OrvSettings::roots(), markers);
  auto triples = flatten(walkAll(projects, markers));
  std::vector<std::string> paths;
  for (const auto& triple : triples) paths.push_back(triple.path);
  const auto found = ProviderKit::listedAndMeasured(paths);

  std::string home = ProviderKit::home();
  std::map<std::string, std::vector<OrvItem>> byRoot;
  for (std::size_t i = 0; i < triples.size(); ++i) {
    if (found[i].usage->empty()) continue;
    byRoot[triples[i].root].push_back(makeItem(triples[i], found[i]));
  }
  std::vector<GroupPtr> groups;
  for (auto& [root, items] : byRoot)
    groups.push_back(makeProjectGroup(root, std::move(items), home, markers, idleBefore));

  ProviderResult result;
  result.groups = ProviderKit::byTotal(std::move(groups));
  std::vector<std::string> notes = rootNotes(home);
  if (projects.empty()) notes.insert(notes.begin(), "No projects found. Add the folders where you keep your code.");
  if (!notes.empty()) result.note = joined(notes, " ");
  return result;
}

}  // namespace

ProviderResult load() {
  return load(Markers::anyone, Clock::now() - std::chrono::duration_cast<Clock::duration>(untouchedAfter));
}

ProviderResult loadUnattended(TimePoint idleBefore) { return load(Markers::usersOwn, idleBefore); }

}  // namespace orvane::Projects
