/*
 * Builds the Large Files screen: large files, old downloads, old screenshots, mobile builds,
 * Messages attachments and Mail downloads, plus a closing note. load runs the home walk first and
 * then lists Downloads and Mail Downloads. Next it gathers every folder whose size some group
 * needs and measures them all in a single parallel pass. It then builds the groups in a fixed
 * order, reading sizes from that shared Measured map instead of measuring again. Items go to the
 * Trash and are sorted largest first. Walk hits lying inside an old download are left to that
 * download's item.
 */
#include "providers/general/LargeFiles.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "core/CleanupList.h"
#include "core/DiskScanner.h"
#include "core/Parallel.h"
#include "platform/FileDates.h"
#include "platform/Format.h"
#include "platform/HomeLayout.h"
#include "platform/Names.h"
#include "platform/Paths.h"
#include "platform/Roots.h"
#include "providers/developer/ProviderKit.h"

namespace orvane {

namespace LargeFiles {

namespace {

// 90 × 86,400 s, compared with secondsSince as a double.
constexpr double oldDownloadAge = 7'776'000;  // 90 days
const std::string trashHint = "In the Trash until emptied";

// A top-level Downloads entry, its listing, and the newest date touchedDate found for it.
struct OldEntry {
  std::string path;
  DiskScanner::Entry entry;
  TimePoint touched;
};

// Fractional seconds from the date to now; positive for past dates.
double secondsSince(TimePoint date) { return std::chrono::duration<double>(Clock::now() - date).count(); }

std::string displayFolder(const std::string& path) {
  return platform::displayPath(platform::parentPath(path), home());
}

using SizePair = DiskScanner::Usage;

// Each folder measured, once, with what it held before it was measured.
using Measured = std::map<std::string, Measuring>;

// Each distinct path listed and measured once, all in one parallel loop.
Measured measure(const std::vector<std::string>& paths) {
  // Sorting and unique leave one copy of each path, so a path gathered twice is measured once.
  std::vector<std::string> distinct(paths.begin(), paths.end());
  std::sort(distinct.begin(), distinct.end());
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  // The results are assumed to line up index by index with distinct.
  auto found = ProviderKit::listedAndMeasured(distinct);
  Measured result;
  for (std::size_t i = 0; i < distinct.size(); ++i) result[distinct[i]] = std::move(found[i]);
  return result;
}

// The newest of the date added, the modification time and the last use: a file fetched today
// with the server's old modification time is not an old download.
std::optional<TimePoint> touchedDate(const std::string& path) {
  // Example: a file added today with a modification time years ago gets today, so it is not old.
  // lastUsed replaces the result only when it is newer, and with no dates at all the result is
  // empty.
  std::optional<TimePoint> newest;
  if (auto dates = platform::fileDates(path)) newest = std::max(platform::dateAdded(*dates), dates->modified);
  if (auto used = platform::lastUsed(path); used && (!newest || *used > *newest)) newest = used;
  return newest;
}

std::vector<OldEntry> oldDownloads(const std::optional<std::vector<DiskScanner::Entry>>& listing,
                                   const std::string& downloads) {
  std::vector<OldEntry> old;
  // Downloads that couldn't be listed gives no old entries.
  if (!listing) return old;
  for (const auto& entry : *listing) {
    if (entry.name.front() == '.') continue;
    std::string path = downloads + "/" + entry.name;
    auto touched = touchedDate(path);
    // An entry with no readable date is never counted as old.
    if (touched && secondsSince(*touched) > oldDownloadAge) old.push_back({path, entry, *touched});
  }
  return old;
}

SizePair measured(const Measured& sizes, const std::string& path) {
  auto found = sizes.find(path);
  // A path never measured, or whose measurement failed, reads as an empty pair.
  return found == sizes.end() ? SizePair{} : found->second.usage.value_or(SizePair{});
}

SizePair fileSizes(const DiskScanner::Entry& entry) {
  // Freeable is counted only for a single-link file, because another hard link would keep the
  // blocks.
  return {.size = entry.size, .freeable = entry.links < 2 ? entry.privateSize : 0};
}

SizePair entrySizes(const DiskScanner::Entry& entry, const Measured& sizes, const std::string& path) {
  return entry.isDir ? measured(sizes, path) : fileSizes(entry);
}

// A folder as it was measured; a file as its listing measured it.
Measuring entryFound(const DiskScanner::Entry& entry, const Measured& sizes, const std::string& path) {
  // A file is identified by the device and file ID from its listing. A folder that was never
  // measured gets no identity and an empty usage.
  if (!entry.isDir) return Measuring::ofEntry(path, entry.device, entry.fileID, fileSizes(entry));
  auto found = sizes.find(path);
  return found == sizes.end() ? Measuring{.listed = platform::ListedPath{path, std::nullopt}, .usage = SizePair{}}
                              : found->second;
}

OrvItem trashItem(const std::string& path, std::string name, std::string detail, Measuring found, std::string hint) {
  // Marks the removal as a move to the Trash.
  found.toTrash = true;
  OrvItem item = OrvItem::measured(path, std::move(name), found);
  item.detail = std::move(detail);
  item.restoreHint = std::move(hint);
  return item;
}

OrvItem oldDownloadItem(const OldEntry& old, const Measured& sizes) {
  OrvItem item = trashItem(old.path, old.entry.name, "", entryFound(old.entry, sizes, old.path), trashHint);
  // The detail reads, e.g., "Folder · last touched <date>".
  item.setDatedDetail({std::string(old.entry.isDir ? "Folder" : "File") + " · last touched ", old.touched, ""});
  return item;
}

// A Mail Downloads folder holding exactly one visible entry is shown by that entry's name. Any
// other folder, including one that can't be listed, is shown by its own name.
std::string mailDisplayName(const DiskScanner::Entry& entry, const std::string& path) {
  if (!entry.isDir) return entry.name;
  auto inside = DiskScanner::list(path);
  if (!inside) return entry.name;
  std::vector<std::string> visible;
  for (const auto& e : *inside)
    if (e.name.front() != '.') visible.push_back(e.name);
  return visible.size() == 1 ? visible.front() : entry.name;
}

std::optional<OrvItem> mailItem(const DiskScanner::Entry& entry, const std::string& folder, const Measured& sizes) {
  std::string path = folder + "/" + entry.name;
  // Empty or unmeasured entries are dropped.
  if (entrySizes(entry, sizes, path).empty()) return std::nullopt;
  OrvItem item = trashItem(path, mailDisplayName(entry, path), "", entryFound(entry, sizes, path),
                           trashHint + "; Mail downloads attachments again when you open them");
  if (auto dates = platform::fileDates(path)) item.setDatedDetail({"Saved ", dates->modified, ""});
  return item;
}

// True for the old download itself or any path below it. Such hits are left out so the same bytes
// are not listed twice.
bool covered(const std::string& path, const std::vector<OldEntry>& old) {
  return std::any_of(old.begin(), old.end(), [&](const OldEntry& o) {
    return path == o.path || path.rfind(o.path + "/", 0) == 0;
  });
}

// needSize drops zero-size hits. Only the builds group asks for this.
std::vector<OrvItem> hitItems(const std::vector<Hit>& hits, const std::vector<OldEntry>& old, bool needSize) {
  std::vector<OrvItem> items;
  for (const auto& hit : hits)
    if (!covered(hit.path, old) && (!needSize || hit.size > 0)) items.push_back(fileItem(hit));
  return sorted(std::move(items));
}

GroupPtr group(const std::string& id, const std::string& title, const std::string& subtitle, const std::string& icon,
               std::vector<OrvItem> items, std::optional<std::string> note = {}) {
  return makeGroup(id, title, subtitle, icon, std::vector<Badge>{}, std::move(items), std::optional<TimePoint>(),
                   std::move(note));
}

std::string photosSentence(const std::string& library, const SizePair& size) {
  const std::string advice =
      "Manage it in Photos (e.g. Settings › iCloud › Optimize Mac Storage) — never delete files inside it.";
  std::string name = platform::lastComponent(library);
  // An unmeasured or empty library gets the sentence without a size.
  if (size.empty()) return "You have a Photos library (“" + name + "”). " + advice;
  return "Your Photos library “" + name + "” takes " + byteFormatter(size.size) + ". " + advice;
}

struct Places {
  std::string downloads, messages, attachments, mailContainer, mailDownloads;
};

Places places() {
  // Messages and Mail keep these folders only on a Mac; elsewhere they are absent and their groups with them.
  std::string messages = platform::macFolder(platform::HomePlace::messages);
  std::string mail = platform::macFolder(platform::HomePlace::containers) + "/com.apple.mail";
  // Messages keeps its attachments in Attachments, and Mail keeps its downloads deep inside its
  // container.
  return {home() + "/Downloads", messages, messages + "/Attachments", mail, mail + "/Data/Library/Mail Downloads"};
}

std::optional<GroupPtr> messagesGroup(const Places& at, const Measured& sizes) {
  // Three outcomes. No Messages folder gives no group. Attachments absent from the sizes, because
  // pathsToMeasure couldn't list it, gives a group holding only an access note. Attachments
  // measured empty gives no group.
  if (!platform::lexists(at.messages)) return std::nullopt;
  if (!sizes.count(at.attachments))
    return group("messages", "Messages attachments", "Photos, videos and files saved by Messages.", "message", {},
                 "Grant Orvane " + platform::facilityNames().accessGrant + " to measure Messages attachments.");
  const SizePair attachments = measured(sizes, at.attachments);
  if (attachments.empty()) return std::nullopt;
  return group("messages", "Messages attachments",
               byteFormatter(attachments.size) + " of photos, videos and files.", "message", {},
               "To free this space, open Messages › Settings › General and set Keep messages to 1 year or 30 days, "
               "or review large attachments in System Settings › General › Storage › Messages. Deleting the files "
               "directly breaks your conversations.");
}

std::optional<GroupPtr> mailGroup(const Places& at, const std::optional<std::vector<DiskScanner::Entry>>& listing,
                                  const Measured& sizes) {
  // When Mail Downloads can't be listed, a missing container gives nothing, and a present
  // container gives a group holding only the access note.
  if (!listing) {
    if (!platform::lexists(at.mailContainer)) return std::nullopt;
    return group("mail", "Mail downloads", "Attachments Mail saved when you opened them.", "envelope", {},
                 "Grant Orvane " + platform::facilityNames().accessGrant + " to see Mail downloads.");
  }
  std::vector<OrvItem> items;
  for (const auto& entry : *listing)
    if (entry.name.front() != '.')
      if (auto item = mailItem(entry, at.mailDownloads, sizes)) items.push_back(std::move(*item));
  // Without a non-empty item there is no group.
  if (items.empty()) return std::nullopt;
  return group("mail", "Mail downloads", "Attachments Mail saved when you opened them.", "envelope",
               sorted(std::move(items)));
}

std::vector<std::string> pathsToMeasure(const std::vector<OldEntry>& old, const Collector& collector,
                                        const Places& at, const std::optional<std::vector<DiskScanner::Entry>>& mail) {
  std::vector<std::string> paths;
  // Only folders are measured; files use the sizes from their listing.
  for (const auto& o : old)
    if (o.entry.isDir) paths.push_back(o.path);
  paths.insert(paths.end(), collector.libraries.begin(), collector.libraries.end());
  // Added only when listable, which is how messagesGroup tells an unreadable folder from an empty
  // one.
  if (DiskScanner::list(at.attachments)) paths.push_back(at.attachments);
  if (mail)
    for (const auto& entry : *mail)
      if (entry.isDir) paths.push_back(at.mailDownloads + "/" + entry.name);
  return paths;
}

std::optional<std::string> screenNote(const std::vector<GroupPtr>& groups, const Collector& collector,
                                      const Measured& sizes) {
  std::vector<std::string> sentences;
  // Library sentences come first. The empty-screen sentence is added only when no group holds an
  // item, and a group with only a note counts as empty.
  for (const auto& library : collector.libraries) sentences.push_back(photosSentence(library, measured(sizes, library)));
  bool anyItem = std::any_of(groups.begin(), groups.end(), [](const GroupPtr& g) { return !g->items().empty(); });
  if (!anyItem) sentences.push_back("No large or old files found in your home folder.");
  if (sentences.empty()) return std::nullopt;
  std::string note = sentences.front();
  // Sentences are joined with single spaces.
  for (std::size_t i = 1; i < sentences.size(); ++i) note += " " + sentences[i];
  return note;
}

}  // namespace

OrvItem fileItem(const Hit& hit) {
  const std::string folder = displayFolder(hit.path);
  // Uses the last-used date, or the access time when that is missing.
  std::optional<TimePoint> date = platform::lastUsed(hit.path);
  if (!date)
    if (auto dates = platform::fileDates(hit.path)) date = dates->accessed;
  OrvItem item = trashItem(hit.path, platform::lastComponent(hit.path), folder,
                           Measuring::ofEntry(hit.path, hit.device, hit.inode, {hit.size, hit.freeable}), trashHint);
  if (date) item.setDatedDetail({folder + " · last opened ", *date, ""});
  // Warns when the file sits inside a folder libraryFolder treats as an app's library.
  if (auto library = libraryFolder(hit.path)) {
    item.badges.push_back({"inside a library", Badge::Tone::warn});
    item.warning = "part of “" + *library + "” — the app that uses it may break";
  }
  return item;
}

std::optional<std::string> libraryFolder(const std::string& path) {
  std::string prefix = home() + "/";
  // Walks up from the parent and stops at the home itself, which doesn't start with home + "/".
  // The first folder whose extension is 1–12 letters wins, e.g. "~/Music/Music
  // Library.musiclibrary/x" gives "Music Library.musiclibrary"; "v1.2" has a digit and doesn't
  // count.
  for (std::string folder = platform::parentPath(path); folder.rfind(prefix, 0) == 0;
       folder = platform::parentPath(folder)) {
    std::string name = platform::lastComponent(folder);
    auto dot = name.rfind('.');
    if (dot == std::string::npos) continue;
    std::string ext = name.substr(dot + 1);
    bool letters = !ext.empty() && ext.size() <= 12 &&
                   std::all_of(ext.begin(), ext.end(), [](unsigned char c) { return std::isalpha(c); });
    if (letters) return name;
  }
  return std::nullopt;
}

std::vector<OrvItem> sorted(std::vector<OrvItem> items) {
  // Largest first, with a missing size counting as 0. Stable, so ties keep their incoming order.
  std::stable_sort(items.begin(), items.end(),
                   [](const OrvItem& a, const OrvItem& b) { return a.size.value_or(0) > b.size.value_or(0); });
  return items;
}

ProviderResult load() {
  Collector collector;
  // The walk must finish first, since the measured paths include the libraries it recorded.
  walk(collector);
  Places at = places();
  // Downloads linked elsewhere where someone else could have made the link is not listed: nothing
  // found there could be reached to be removed.
  const auto unfollowed = platform::unfollowedRootHolding(at.downloads);
  // A Downloads that is not followed is never listed, so it yields no old entries, only the
  // sentence below.
  auto downloadsListing = unfollowed ? std::nullopt : DiskScanner::list(at.downloads);
  auto old = oldDownloads(downloadsListing, at.downloads);
  auto mailListing = DiskScanner::list(at.mailDownloads);
  // A single measurement pass serves the downloads, library, Messages and Mail results alike.
  auto sizes = measure(pathsToMeasure(old, collector, at, mailListing));

  std::vector<GroupPtr> groups;
  // Large files inside an old download are left to that download's item.
  if (auto items = hitItems(collector.large, old, false); !items.empty())
    groups.push_back(group("large", "Large files (500 MB+)", "Big files in your home folder.", "doc.badge.ellipsis",
                           std::move(items)));
  std::vector<OrvItem> downloads;
  // Old downloads measuring empty are dropped.
  for (const auto& o : old)
    if (!entrySizes(o.entry, sizes, o.path).empty()) downloads.push_back(oldDownloadItem(o, sizes));
  std::optional<std::string> downloadsNote;
  // An unfollowed link explains itself. Otherwise an existing but unreadable Downloads gets the
  // access advice.
  if (unfollowed)
    downloadsNote = unfollowed->sentence() + ".";
  else if (!downloadsListing && platform::lexists(at.downloads))
    downloadsNote = "Orvane can't read Downloads. " + platform::facilityNames().folderAccessAdvice;
  // The group appears when it has items or a note, so an empty group can still carry its note.
  if (!downloads.empty() || downloadsNote)
    groups.push_back(group("downloads", "Old downloads (not touched in 90+ days)", "Top-level items in Downloads.",
                           "arrow.down.circle", sorted(std::move(downloads)), downloadsNote));
  if (auto items = hitItems(collector.shots, old, false); !items.empty())
    groups.push_back(group("screenshots", "Screenshots & screen recordings",
                           "Older than 30 days, on the Desktop and in Downloads and Documents.", "camera.viewfinder",
                           std::move(items)));
  // Builds alone drop zero-size hits.
  if (auto items = hitItems(collector.builds, old, true); !items.empty())
    groups.push_back(group("builds", "Mobile app builds", "iOS and Android packages (.ipa, .apk, .aab).",
                           "iphone.and.arrow.forward", std::move(items)));
  if (auto messages = messagesGroup(at, sizes)) groups.push_back(*messages);
  if (auto mail = mailGroup(at, mailListing, sizes)) groups.push_back(*mail);
  // Built last, because it looks at which groups ended up holding items.
  auto note = screenNote(groups, collector, sizes);
  return {std::move(groups), std::move(note)};
}

}  // namespace LargeFiles

}  // namespace orvane
