#include <algorithm>
#include <cerrno>

#include "cli/CLI.h"
#include "cli/TrashEntries.h"
#include "core/DiskScanner.h"
#include "core/History.h"
#include "core/Parallel.h"
#include "core/Road.h"
#include "core/Wording.h"
#include "platform/Delete.h"
#include "platform/Format.h"
#include "platform/Mounts.h"
#include "platform/Names.h"
#include "platform/Paths.h"
#include "providers/general/TrashFolders.h"
#include "providers/general/TrashHistory.h"
#include "providers/general/TrashListing.h"
#include "providers/general/TrashRemoval.h"

namespace orvane::CLI {

namespace {

constexpr std::size_t listedLeftovers = 10;

ByteCount totalOf(const std::vector<TrashEntry>& entries) {
  ByteCount sum = 0;
  for (const auto& entry : entries) sum += entry.freeable;
  return sum;
}

nlohmann::json entryJSON(const TrashEntry& entry) {
  nlohmann::json object = {{"path", entry.path()}, {"name", entry.name()}, {"size", entry.size}, {"freeable", entry.freeable}};
  if (entry.trashed) object["trashed"] = iso(*entry.trashed);
  if (auto origin = entry.origin()) object["origin"] = std::move(*origin);
  return object;
}

// Written as it is made: the listing of a large Trash is never one document.
void emitEntries(nlohmann::json object, const std::vector<TrashEntry>& entries) {
  emitWithList(object, "items", entries.size(), [&entries](std::size_t index) { return entryJSON(entries[index]); });
}

void printList(const std::vector<TrashEntry>& entries, ByteCount total) {
  table(
      entries.size() + 1,
      [&entries](std::size_t index) -> std::vector<std::string> {
        if (index == 0) return {"SIZE", "DELETED", "NAME", "FROM"};
        const TrashEntry& entry = entries[index - 1];
        const auto origin = entry.origin();
        return {byteFormatter(entry.freeable), entry.trashed ? tableDate(*entry.trashed) : "—",
                escapeName(entry.name()), origin ? escapeName(tilde(platform::parentPath(*origin))) : ""};
      },
      {Align::right, Align::left, Align::left, Align::left});
  printLine("\n" + plural(static_cast<long long>(entries.size()), "item") + " · " + byteFormatter(total));
}

int showPlan(const std::vector<TrashEntry>& entries, ByteCount total, const Args& args) {
  bool dryRun = args.has("dry-run");
  if (args.has("json")) {
    emitEntries({{"dryRun", true}, {"confirmed", false}, {"wouldFree", total}, {"count", entries.size()}}, entries);
  } else if (entries.empty()) {
    printLine("The Trash is already empty.");
  } else {
    printList(entries, total);
    printLine(std::string(dryRun ? "Would permanently delete" : "Will permanently delete") +
              " everything above. This can't be undone.");
  }
  if (dryRun || entries.empty()) return 0;
  return needConfirmation(args, "empty the Trash");
}

// What an emptying left of the items it targeted, in target order.
struct Leftovers {
  std::vector<std::string> paths;          // every item left, as --json lists them
  std::vector<std::string> administrator;  // of them, those only the administrator could delete
  std::vector<std::string> others;         // the rest, each with why it stayed ("~/x: why")
  std::vector<std::string> leftAlone;      // the Trash held something else under their names
};

// Up to listedLeftovers lines under `heading`.
void printLeftovers(const std::string& heading, const std::vector<std::string>& lines) {
  if (lines.empty()) return;
  printLine(heading);
  for (std::size_t i = 0; i < lines.size() && i < listedLeftovers; ++i) printLine("  " + escapeControl(lines[i]));
}

// What stayed because the Trash held something else under its name (changed since it was listed)
// is told apart: it was left alone, not tried. What needs the administrator is a list of paths and
// nothing else, which a script reads back; what no administrator would delete (a mount inside it,
// a folder moved away meanwhile) says why on its line, as that heading tells no reason.
void reportEmptied(ByteCount freed, long long deleted, const Leftovers& left, const History::Unwritten& unwritten,
                   const std::string& alreadyGone, const Args& args) {
  if (args.has("json")) {
    nlohmann::json object = {{"dryRun", false}, {"confirmed", true}, {"freed", freed}, {"deleted", deleted},
                             {"needsAdmin", left.paths}};
    if (!left.leftAlone.empty()) object["leftAlone"] = left.leftAlone;
    addUnwritten(object, unwritten);
    emit(object);
    return;
  }
  const std::string summary = "Deleted " + plural(deleted, "item") + ", freed about " + byteFormatter(freed) + ".";
  printLine(escapeControl(joinedSentences({History::withUnwritten(summary, unwritten), alreadyGone})));
  const auto count = [](const std::vector<std::string>& paths) { return static_cast<long long>(paths.size()); };
  std::vector<std::string> alone;
  for (const auto& path : left.leftAlone) alone.push_back(tilde(path));
  printLeftovers(plural(count(alone), "item") + " " + std::string(agreeing(count(alone), "was", "were")) +
                     " left alone, as the Trash holds something else under " +
                     (count(alone) == 1 ? "its name" : "their names") + " now:",
                 alone);
  std::vector<std::string> administrator;
  for (const auto& path : left.administrator) administrator.push_back(tilde(path));
  printLeftovers(plural(count(administrator), "item") + " " +
                     std::string(agreeing(count(administrator), "needs", "need")) +
                     " administrator rights; delete them from the Orvane app or with sudo:",
                 administrator);
  printLeftovers(plural(count(left.others), "item") + " could not be fully deleted:", left.others);
}

// The items go on the removal road: the freed bytes are what this process's deletes counted, an
// item another cleaner emptied first adds nothing and is not recorded, an item that stopped
// part-way adds what went and is recorded as partial. Each is reached from the root and goes only
// while its Trash name still holds what was listed.
int empty(const std::vector<TrashEntry>& entries, const Args& args) {
  // The guard is applied again now, against the Trash folders as they are at this moment.
  const std::vector<TrashDir> trashes = TrashFolders::dirs();
  std::vector<const TrashEntry*> targeted;
  for (const auto& entry : entries)
    if (TrashFolders::isInTrash(entry.path(), trashes)) targeted.push_back(&entry);
  const bool many = targeted.size() > 1;
  Road::Plan plan{.parallel = many};
  for (const TrashEntry* entry : targeted)
    plan.items.push_back({.name = entry->name(),
                          .work = [entry, many, &trashes] { return TrashRemoval::removeListed(entry->listed(), trashes, !many); },
                          .expected = entry->freeable,
                          .record = TrashHistory::deletedRecord(entry->path(), entry->origin())});
  Road::Result result;
  busy("Emptying the Trash (" + plural(static_cast<long long>(targeted.size()), "item") + ")…", args.has("json"),
       nullptr, [&] { result = Road::run(plan); });

  Leftovers left;
  for (std::size_t i = 0; i < targeted.size(); ++i) {
    const Road::Outcome& outcome = result.items[i];
    const std::string& path = targeted[i]->path();
    if (outcome.state != Road::Outcome::State::left) continue;
    if (outcome.leftAlone()) {
      left.leftAlone.push_back(path);
      continue;
    }
    left.paths.push_back(path);
    if (outcome.needsAdministrator()) left.administrator.push_back(path);
    else left.others.push_back(leftoverLine(path, outcome.reason(), outcome.partial));
  }
  // After the records of the deleted items went: what is left without its item is an orphan.
  const ByteCount freed = result.bytes + TrashRemoval::removeOrphanRecords();
  reportEmptied(freed, result.whole, left, result.unwritten, Road::goneSentence(result, false, Digits::plain), args);
  return left.paths.empty() && left.leftAlone.empty() && !result.unwritten ? 0 : 1;
}

// A link, or a folder of another user, where the home Trash belongs is refused rather than used.
std::optional<std::string> refusedHomeTrashPart() {
  std::string root = platform::parentPath(TrashFolders::homeTrash().dir);
  for (const auto& path : {root, root + "/files", root + "/info"}) {
    auto status = platform::folderStatus(path);
    if (status.isLink || (status.isDirectory && status.owner != platform::realUserId())) return path;
  }
  return std::nullopt;
}

// A link stopping the listing is named as such: no permission of the folder's would mend it.
std::string unreadableMessage(const std::string& unreached) {
  if (auto part = refusedHomeTrashPart())
    return "orvane: won't use the Trash: " + escapeControl(tilde(*part)) +
           " is a link or another user's folder, not a folder of your own.";
  if (!unreached.empty())
    return "orvane: can't list the Trash in " + escapeControl(tilde(TrashFolders::homeTrash().dir)) + ": " +
           escapeControl(unreached) + ".";
  return "orvane: can't read " + escapeControl(tilde(TrashFolders::homeTrash().dir)) + ". Give your terminal (or Orvane) " +
         platform::facilityNames().accessGrant + ", then try again.";
}

}  // namespace

std::optional<std::string> TrashEntry::origin() const {
  if (!originStem) return std::nullopt;
  return originWhole ? *originStem : *originStem + name();
}

TrashItem TrashEntry::listed() const {
  return {.path = path(), .name = name(), .isDir = isDir, .trashed = trashed, .origin = origin(), .size = size,
          .freeable = freeable, .identity = identity};
}

namespace {

// The entry of a listed item, its strings that other items share kept once in `shared`.
TrashEntry entryOf(TrashItem&& item, std::set<std::string>& shared) {
  TrashEntry entry;
  const auto slash = item.path.find_last_of('/');
  entry.folder = &*shared.insert(item.path.substr(0, slash)).first;
  entry.entryName = item.path.substr(slash + 1);
  if (item.name != entry.entryName) entry.otherName = std::move(item.name);
  if (item.origin) {
    const std::string& name = entry.name();
    const std::string& origin = *item.origin;
    entry.originWhole = !(origin.size() > name.size() && origin.compare(origin.size() - name.size(), name.size(), name) == 0 &&
                          origin[origin.size() - name.size() - 1] == '/');
    entry.originStem = &*shared.insert(entry.originWhole ? origin : origin.substr(0, origin.size() - name.size())).first;
  }
  entry.isDir = item.isDir;
  entry.trashed = item.trashed;
  entry.size = item.size.value_or(0);
  entry.freeable = item.freeable.value_or(0);
  entry.identity = item.identity;
  return entry;
}

}  // namespace

LoadedTrash loadTrash() {
  LoadedTrash loaded;
  std::vector<TrashEntry> entries;
  // Taken one at a time as the listing makes them: no list of whole items is held beside these.
  auto listing = TrashListing::read([&](TrashItem&& item) { entries.push_back(entryOf(std::move(item), *loaded.shared)); });
  if (listing.homeDenied) {
    loaded.unreached = std::move(listing.homeUnreached);
    return loaded;
  }
  entries.shrink_to_fit();
  std::vector<TrashEntry*> folders;
  for (auto& entry : entries)
    if (entry.isDir) folders.push_back(&entry);
  parallelFor(folders.size(), [&](std::size_t i) {
    const auto usage = DiskScanner::usage(folders[i]->path());
    folders[i]->size = usage.size;
    folders[i]->freeable = usage.freeable;
  });
  std::stable_sort(entries.begin(), entries.end(),
                   [](const TrashEntry& a, const TrashEntry& b) { return a.freeable > b.freeable; });
  loaded.entries = std::move(entries);
  return loaded;
}

int trash(const Args& args) {
  std::string sub = args.positional.empty() ? "list" : args.positional.front();
  if (sub == "list" && (args.has("yes") || args.has("dry-run")))
    throw UsageError("--yes and --dry-run only apply to `trash empty`");
  if (sub != "list" && sub != "empty")
    throw UsageError("unknown trash subcommand '" + sub + "' (expected 'list' or 'empty')");
  if (sub == "empty" && refusedInDemo(args, "empty the Trash")) return 1;

  LoadedTrash loaded;
  busy("Reading the Trash…", args.has("json"), nullptr, [&] { loaded = loadTrash(); });
  if (!loaded.entries) {
    printError(unreadableMessage(loaded.unreached));
    return 1;
  }
  const auto& entries = loaded.entries;
  if (!args.has("json")) {
    std::vector<std::optional<platform::TrustedRoot>> roots = {platform::rootHolding(TrashFolders::homeTrash().dir)};
    for (auto& unused : TrashFolders::unusedVolumeTrashes()) roots.emplace_back(std::move(unused));
    printRootLinks(roots);
  }
  ByteCount total = totalOf(*entries);
  if (sub == "list") {
    if (args.has("json")) emitEntries({{"total", total}, {"count", entries->size()}}, *entries);
    else if (entries->empty()) printLine("The Trash is empty.");
    else printList(*entries, total);
    return 0;
  }
  if (args.has("dry-run") || !args.has("yes")) return showPlan(*entries, total, args);
  if (!entries->empty()) {
    // Two runs emptying the same Trash side by side would each delete part of every item, record
    // it, and tell as failed what the other took.
    auto lock = cleanupLockOrRefusal();
    if (!lock) return 1;
    return empty(*entries, args);
  }
  // Nothing to list can still leave records without their items, which other tools list.
  TrashRemoval::removeOrphanRecords();
  return showPlan(*entries, total, args);
}

}  // namespace orvane::CLI
