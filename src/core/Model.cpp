/*
 * Builds the actions and items the cleanup screens list, and the checks made on them later. Each
 * delete or Trash action keeps, beside each path at the same index, what the path held when the
 * action was made (Road::listing's identity). `OrvItem::measured` takes that before it measures
 * the path. `sameListed` compares those records between two listings, and `changeOf` turns an
 * item's outcome into the paths the open screens drop or measure again.
 */
#include "core/Model.h"

#include <algorithm>

#include "core/CleanupList.h"
#include "core/Road.h"
#include "platform/Paths.h"
#include "platform/Trash.h"

namespace orvane {

namespace {

// What each path holds now, reached as the removal will reach it.
std::vector<std::optional<platform::Identity>> identitiesOf(const std::vector<std::string>& paths) {
  std::vector<std::optional<platform::Identity>> identities;
  identities.reserve(paths.size());
  // One entry per path, in the same order; an entry is absent where Road::listing found no
  // identity.
  for (const auto& path : paths) identities.push_back(Road::listing(path).identity);
  return identities;
}

}  // namespace

OrvAction OrvAction::removePaths(std::vector<std::string> paths) {
  OrvAction action;
  action.kind = Kind::removePaths;
  // Taken before `paths` is moved below; in the other order it would see an emptied vector.
  action.listed = identitiesOf(paths);
  action.paths = std::move(paths);
  // Only a plain delete sets this; `trash` leaves it false.
  action.failureNamesItem = true;
  return action;
}

OrvAction OrvAction::trash(std::vector<std::string> paths) {
  OrvAction action;
  action.kind = Kind::trash;
  action.listed = identitiesOf(paths);
  action.paths = std::move(paths);
  return action;
}

namespace {

OrvAction listedAction(OrvAction action, const std::vector<platform::ListedPath>& listed) {
  for (const auto& each : listed) {
    // Paths and identities are appended in pairs, so `paths[i]` and `listed[i]` keep describing
    // the same item.
    action.paths.push_back(each.path);
    action.listed.push_back(each.identity);
  }
  return action;
}

}  // namespace

OrvAction OrvAction::removeListed(const std::vector<platform::ListedPath>& listed) {
  // Built from `removePaths` of no paths, so it also carries `failureNamesItem`.
  return listedAction(removePaths({}), listed);
}

OrvAction OrvAction::trashListed(const std::vector<platform::ListedPath>& listed) { return listedAction(trash({}), listed); }

OrvAction OrvAction::admin(std::vector<std::string> argv, std::vector<std::string> removes) {
  OrvAction action;
  action.kind = Kind::admin;
  action.adminArgv = std::move(argv);
  action.adminRemoves = std::move(removes);
  return action;
}

OrvAction OrvAction::custom(Callback callback) {
  OrvAction action;
  action.kind = Kind::custom;
  action.callback = std::move(callback);
  return action;
}

OrvAction OrvAction::counting(std::function<Road::Outcome()> body) {
  OrvAction action;
  action.kind = Kind::custom;
  action.counted = std::move(body);
  return action;
}

// A custom action with neither callback nor `counted`, so `touchesNothing` holds for it.
OrvAction OrvAction::nothing() { return custom(nullptr); }

OrvAction OrvAction::run(std::vector<std::vector<std::string>> commands) {
  OrvAction action;
  action.kind = Kind::commands;
  action.commands = std::move(commands);
  return action;
}

Measuring Measuring::ofEntry(const std::string& path, std::uint64_t device, std::uint64_t inode, DiskScanner::Usage usage) {
  platform::ListedPath listed = Road::listing(path);
  // The path now holds another file than the one measured: for example a different inode on the
  // same device. Its identity is dropped, so the action sees nothing listed there and leaves it.
  if (listed.identity && (listed.identity->device != device || listed.identity->inode != inode)) listed.identity.reset();
  return {.listed = std::move(listed), .usage = usage};
}

OrvItem OrvItem::measured(const std::string& path, std::string name, const Measuring& how) {
  OrvItem item;
  item.id = path;
  item.name = std::move(name);
  if (how.action) {
    item.action = *how.action;
  } else {
    // Taken before the measure below, where the list didn't measure.
    const platform::ListedPath listed = how.listed ? *how.listed : Road::listing(path);
    item.action = how.toTrash ? OrvAction::trashListed({listed}) : OrvAction::removeListed({listed});
  }
  // Measured only after the identity above was taken, unless the list handed its own figures.
  const DiskScanner::Usage usage = how.usage ? *how.usage : DiskScanner::usage(path);
  item.size = usage.size;
  item.freeable = usage.freeable;
  item.revealPath = path;
  return item;
}

std::string DatedText::at(TimePoint now) const { return before + ago(date, now) + after; }

void OrvItem::setDatedDetail(DatedText text) {
  // `detail` keeps the text as it reads at this moment; `detailAt` tells it afresh from
  // `datedDetail` later.
  detail = text.at(Clock::now());
  datedDetail = std::move(text);
}

OrvGroup::OrvGroup(std::string id, std::string title, std::string subtitle, std::string icon,
                   std::vector<Badge> badges, std::vector<OrvItem> items,
                   std::optional<TimePoint> lastActive, std::optional<std::string> note)
    : id(std::move(id)),
      title(std::move(title)),
      subtitle(std::move(subtitle)),
      icon(std::move(icon)),
      lastActive(lastActive),
      badges_(std::move(badges)),
      items_(std::move(items)),
      note_(std::move(note)) {}

void OrvGroup::setItems(std::vector<OrvItem> items) {
  items_ = std::move(items);
  changed.emit("items");
}

ByteCount OrvGroup::total() const { return freeableTotal(items_); }

ByteCount freeableTotal(const std::vector<OrvItem>& items) {
  ByteCount sum = 0;
  for (const auto& item : items) sum += item.freeable.value_or(0);
  return sum;
}

bool mayRunTogether(const std::vector<OrvItem>& items) {
  // Holds for an empty list, since `all_of` over nothing is true.
  return std::all_of(items.begin(), items.end(), [](const OrvItem& item) {
    const OrvAction& action = item.action;
    return action.kind == OrvAction::Kind::removePaths || (action.kind == OrvAction::Kind::custom && action.independent);
  });
}

std::vector<platform::ListedPath> OrvAction::listing() const {
  std::vector<platform::ListedPath> listed;
  if (kind == Kind::removePaths || kind == Kind::trash)
    for (std::size_t i = 0; i < paths.size(); ++i)
      listed.push_back({paths[i], i < this->listed.size() ? this->listed[i] : std::nullopt});
  // `named` is appended for every kind, after the paths.
  listed.insert(listed.end(), named.begin(), named.end());
  return listed;
}

bool sameListed(const OrvItem& earlier, const OrvItem& later) {
  const auto before = earlier.action.listing(), after = later.action.listing();
  // Listings of different lengths, differing paths, or any identity missing on either side make
  // the items differ; two empty listings count as the same.
  if (before.size() != after.size()) return false;
  for (std::size_t i = 0; i < before.size(); ++i)
    if (before[i].path != after[i].path || !before[i].identity || !after[i].identity ||
        !(*before[i].identity == *after[i].identity))
      return false;
  return true;
}

Removals::Change changeOf(const OrvItem& item, const Road::Outcome& outcome) {
  Removals::Change change;
  const bool whole = outcome.state != Road::Outcome::State::left;  // done, or already gone before it ran
  // A step that was left and freed nothing partially changes nothing the screens show.
  if (!whole && !outcome.partial) return change;
  // A tool that works in place leaves its folders there, smaller: what lists them measures again.
  if (item.action.frees.empty() && !item.action.shrinks.empty()) {
    change.changed = item.action.shrinks;
    return change;
  }
  (whole ? change.gone : change.changed) = Removals::pathsOf(item);
  if (item.action.kind == OrvAction::Kind::trash && outcome.went())
    for (const auto& path : item.action.paths) change.changed.push_back(platform::trashFolderFor(path) + "/files");
  return change;
}

}  // namespace orvane
