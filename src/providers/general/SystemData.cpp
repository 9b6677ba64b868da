/*
 * Builds the System Data screen from five separate sources: local Time Machine snapshots listed by
 * tmutil, device backups in the Mac's MobileSync folder, macOS installer apps, downloaded device
 * firmware, and the swap and sleep-image files. Each builder takes the same Places and returns
 * either a group or nothing. load runs the builders in a fixed order, sorts the groups that have
 * items by their total, and puts the item-less groups, which carry only a note, after them.
 * snapshotStamp turns a tmutil output line into the stamp that the delete command takes, and
 * parseStamp turns that stamp into a date for display.
 */
#include "providers/general/SystemData.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "core/DiskScanner.h"
#include "core/CleanupList.h"
#include "core/Parallel.h"
#include "core/Shell.h"
#include "platform/FileDates.h"
#include "platform/Format.h"
#include "platform/Names.h"
#include "platform/HomeLayout.h"
#include "platform/Paths.h"
#include "platform/Plist.h"
#include "platform/Text.h"
#include "platform/Volume.h"
#include "providers/developer/ProviderKit.h"

namespace orvane::SystemData {

namespace {

const std::string snapshotPrefix = "com.apple.TimeMachine.";
const std::string snapshotSuffix = ".local";

// Falls back to the path as given when it can't be resolved, so a broken link is still compared
// and read by its own name.
std::string resolved(const std::string& path) { return platform::resolvedPath(path).value_or(path); }

// Gives nothing when the plist wasn't read, isn't a dictionary, lacks the key, or holds another
// type there, so callers can chain value_or fallbacks.
std::optional<std::string> stringValue(const std::optional<nlohmann::json>& dict, const char* key) {
  if (!dict || !dict->is_object()) return std::nullopt;
  auto value = dict->find(key);
  if (value == dict->end() || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

std::optional<bool> booleanValue(const std::optional<nlohmann::json>& dict, const char* key) {
  if (!dict || !dict->is_object()) return std::nullopt;
  auto value = dict->find(key);
  if (value == dict->end() || !value->is_boolean()) return std::nullopt;
  return value->get<bool>();
}

// A property-list date is read as {"date": seconds}; anything else under the key (a string, a
// number, a date too far out for a clock) counts as no date.
std::optional<TimePoint> plistDate(const std::optional<nlohmann::json>& dict, const char* key) {
  if (!dict || !dict->is_object()) return std::nullopt;
  auto value = dict->find(key);
  if (value == dict->end() || !value->is_object()) return std::nullopt;
  auto seconds = value->find("date");
  if (seconds == value->end() || !seconds->is_number()) return std::nullopt;
  double count = seconds->get<double>();
  // Non-finite counts and counts larger in magnitude than 1e13 are rejected before the cast to
  // long long. The cast itself drops any fractional seconds toward zero.
  if (!std::isfinite(count) || std::abs(count) > 1e13) return std::nullopt;
  return TimePoint(std::chrono::seconds(static_cast<long long>(count)));
}

std::string shortDate(TimePoint date) {
  // %e and %l give a single-digit day or hour a leading blank, which the loop below collapses to
  // one blank.
  std::string text = platform::formatLocal(date, "%b %e, %Y at %l:%M %p");
  // %e and %l pad with a blank; fold the doubled blanks they leave.
  for (auto pos = text.find("  "); pos != std::string::npos; pos = text.find("  ")) text.erase(pos, 1);
  return text;
}

GroupPtr group(const std::string& id, const std::string& title, const std::string& subtitle, const std::string& icon,
               std::vector<OrvItem> items, std::optional<std::string> note = {}) {
  return makeGroup(id, title, subtitle, icon, std::vector<Badge>{}, std::move(items), std::optional<TimePoint>(),
                   std::move(note));
}

// Linux has no purgeable space: what is free is available.
ByteCount purgeable() {
  // Gives 0 when the home volume can't be read, and otherwise free minus available, never below
  // zero: free 10 GB with 8 GB available gives 2 GB.
  auto volume = platform::homeVolume();
  if (!volume) return 0;
  return std::max<ByteCount>(0, volume->free - volume->available);
}

// The raw tmutil line serves as the item's id, and also as its name when the stamp doesn't parse.
// Only the stamp is passed to the delete command.
OrvItem snapshotItem(const std::string& tmutil, const std::string& line, const std::string& stamp) {
  auto date = parseStamp(stamp);
  std::string name = date ? "Snapshot from " + shortDate(*date) : line;
  const std::string rest = "macOS also deletes these automatically when space runs low";
  OrvItem item{.id = line, .name = name, .detail = rest,
               .badges = {{"Time Machine", Badge::Tone::info}}, .selected = false,
               // Names nothing it removes, so it runs unconfined: the backup service deletes the
               // snapshot, not the child.
               .action = OrvAction::admin({tmutil, "deletelocalsnapshots", stamp}),
               .restoreHint = "Time Machine makes a new snapshot at its next backup"};
  // The dated detail replaces the plain detail set above only when a date was parsed.
  if (date) item.setDatedDetail({"", *date, " · " + rest});  // "3 days ago" starts with its digits
  return item;
}

std::optional<GroupPtr> snapshots(const Places& at) {
  const std::string& tmutil = at.tmutil;
  std::vector<OrvItem> items;
  // Without an executable tmutil the group can still appear, built only from purgeable space.
  if (platform::isExecutableFile(tmutil)) {
    auto run = Shell::run(tmutil, {"listlocalsnapshots", "/"}, 30);
    for (const auto& text : splitNonEmpty(run.out, '\n')) {
      std::string line = trim(text, " \t");
      // Lines that don't have the snapshot prefix and suffix, or whose stamp holds anything other
      // than digits and dashes, are dropped.
      if (auto stamp = snapshotStamp(line)) items.push_back(snapshotItem(tmutil, line, *stamp));
    }
  }
  ByteCount purge = purgeable();
  // The group is left out only when there are no snapshots and less than one byte is purgeable.
  if (items.empty() && purge < 1) return std::nullopt;
  std::string subtitle = purge >= 1 ? "About " + byteFormatter(purge) +
                                          " is purgeable: macOS frees it on its own when an app needs space."
                                    : "Sizes are unknown because snapshots share data with your disk.";
  // For stamps in the year-month-day-time form, descending text order of the ids puts the newest
  // snapshot first. stable_sort keeps equal lines in the order tmutil gave them.
  std::stable_sort(items.begin(), items.end(), [](const OrvItem& a, const OrvItem& b) { return a.id > b.id; });
  std::optional<std::string> note;
  if (items.empty()) note = "No local snapshots right now.";
  return group("tm-snapshots", "Time Machine Snapshots", subtitle, "clock.arrow.circlepath", std::move(items), note);
}

// A backup folder that is a link to "/", the home folder or a folder above it must never be
// offered: its action would move that target to the Trash.
bool dangerousTarget(const std::string& target) {
  std::string home = resolved(platform::homeDir());
  // Compares against the resolved home folder. A target that is an ancestor matches by the "/"
  // suffix: "/home" is caught for a home of "/home/user", but "/hom" is not.
  return target == "/" || target == home || home.rfind(target + "/", 0) == 0;
}

std::optional<OrvItem> backupItem(const std::string& listed) {
  // Everything about the backup (the plists, usage, the trash action) uses the resolved target,
  // while the id and the shown folder name keep the listed path.
  std::string real = resolved(listed);
  if (dangerousTarget(real)) return std::nullopt;
  auto info = platform::readPlist(real + "/Info.plist");
  auto manifest = platform::readPlist(real + "/Manifest.plist");
  auto usage = DiskScanner::usage(real);
  // A backup whose usage can't be measured or is empty is skipped entirely.
  if (usage.empty()) return std::nullopt;
  // The name falls back from "Device Name" to "Display Name" to the listed folder's own name.
  std::string device = stringValue(info, "Device Name")
                           .value_or(stringValue(info, "Display Name").value_or(platform::lastComponent(listed)));
  std::optional<TimePoint> date = plistDate(info, "Last Backup Date");
  // When Info.plist has no usable "Last Backup Date", the folder's modification time is used
  // instead.
  if (!date) date = platform::modifiedTime(real);
  std::vector<Badge> badges;
  if (auto product = stringValue(info, "Product Type")) badges.push_back({*product, Badge::Tone::info});
  if (booleanValue(manifest, "IsEncrypted").value_or(false))
    badges.push_back({"encrypted", Badge::Tone::info});
  // A resolved path that differs from the listed one means the entry is a link to a backup stored
  // elsewhere.
  if (real != listed) badges.push_back({"external", Badge::Tone::info});
  OrvItem item{.id = listed, .name = device, .detail = "Backup · " + platform::lastComponent(listed),
               .size = usage.size, .freeable = usage.freeable, .badges = badges, .selected = false,
               .action = OrvAction::trash({real}), .revealPath = real,
               .restoreHint = "Put back from the Trash, or back up " + device + " again from Finder",
               .warning = device + ": This is the only copy of this device's backup unless it's also in iCloud"};
  if (date) item.setDatedDetail({"Last backed up ", *date, " · " + platform::lastComponent(listed)});
  return item;
}

std::optional<GroupPtr> backups(const Places&) {
  // Device backups are the Mac's Finder's; no Linux folder stands in for them.
  std::string folder = platform::macFolder(platform::HomePlace::applicationSupport) + "/MobileSync/Backup";
  // A missing folder hides the group. A folder that exists but can't be listed shows the group
  // with no items and a note asking for access.
  if (!platform::exists(folder)) return std::nullopt;
  auto entries = DiskScanner::list(folder);
  if (!entries)
    return group("ios-backups", "iPhone & iPad Backups", "", "iphone", {},
                 "Give Orvane " + platform::facilityNames().accessGrant + " to see device backups.");
  std::vector<std::string> paths;
  for (const auto& entry : *entries)
    if (entry.name.front() != '.' && platform::isDirectory(folder + "/" + entry.name))
      paths.push_back(folder + "/" + entry.name);
  std::vector<std::optional<OrvItem>> slots(paths.size());
  // Each task writes only its own slot, so the slots need no lock and keep the listing's order.
  // Backups that were refused or empty leave their slot unset.
  parallelFor(paths.size(), [&](std::size_t i) { slots[i] = backupItem(paths[i]); });
  std::vector<OrvItem> items;
  for (auto& slot : slots)
    if (slot) items.push_back(std::move(*slot));
  if (items.empty()) return std::nullopt;
  return group("ios-backups", "iPhone & iPad Backups", "Moved to the Trash, so you can put them back.", "iphone",
               ProviderKit::bySavings(std::move(items)));
}

std::optional<GroupPtr> installers(const Places& at) {
  auto entries = DiskScanner::list(at.applications);
  std::vector<OrvItem> items;
  // A failed listing of the Applications folder is treated the same as an empty one.
  for (const auto& entry : entries.value_or(std::vector<DiskScanner::Entry>{})) {
    const std::string& name = entry.name;
    // The size check keeps the ".app" compare inside the name. The shown name is the bundle name
    // with that suffix removed.
    bool installer = (name.rfind("Install macOS", 0) == 0 || name.rfind("Install OS X", 0) == 0) &&
                     name.size() > 4 && name.compare(name.size() - 4, 4, ".app") == 0;
    if (!installer) continue;
    std::string path = at.applications + "/" + name;
    OrvItem item = OrvItem::measured(path, name.substr(0, name.size() - 4), {.toTrash = true});
    auto version = stringValue(platform::readPlist(path + "/Contents/Info.plist"), "DTPlatformVersion");
    std::string detail = version ? "macOS " + *version + " · " : "";
    item.detail = detail;
    item.selected = true;
    item.restoreHint = "Download again from the App Store or with softwareupdate --fetch-full-installer";
    if (auto date = platform::modifiedTime(path)) item.setDatedDetail({detail + "Downloaded ", *date, ""});
    items.push_back(std::move(item));
  }
  if (items.empty()) return std::nullopt;
  return group("installers", "macOS Installers", "Only needed to make a bootable USB installer.", "arrow.down.app",
               ProviderKit::bySavings(std::move(items)));
}

std::optional<GroupPtr> firmware(const Places&) {
  std::string base = platform::macFolder(platform::HomePlace::iTunes);
  std::vector<OrvItem> items;
  // Reads three fixed subfolders under the iTunes folder. A missing subfolder lists as empty.
  for (const std::string sub : {"iPhone Software Updates", "iPad Software Updates", "iPod Software Updates"}) {
    std::string folder = base + "/" + sub;
    for (const auto& entry : DiskScanner::list(folder).value_or(std::vector<DiskScanner::Entry>{})) {
      // The extension is matched case-insensitively, and directories are skipped even when their
      // names end in ".ipsw".
      if (entry.isDir || !lowercased(entry.name).ends_with(".ipsw")) continue;
      std::string path = folder + "/" + entry.name;
      // The item is measured from the listing entry itself, which supplies its device, file id,
      // size and private size, with no second look at the file.
      Measuring found = Measuring::ofEntry(path, entry.device, entry.fileID, {.size = entry.size, .freeable = entry.privateSize});
      found.toTrash = true;
      OrvItem item = OrvItem::measured(path, entry.name, found);
      item.detail = sub;
      item.selected = true;
      item.restoreHint = "Finder downloads it again when it next updates the device";
      if (auto date = platform::modifiedTime(path)) item.setDatedDetail({"Downloaded ", *date, ""});
      items.push_back(std::move(item));
    }
  }
  if (items.empty()) return std::nullopt;
  return group("ipsw", "Device Firmware", "Software updates Finder downloaded for iPhone or iPad.",
               "arrow.down.circle", ProviderKit::bySavings(std::move(items)));
}

std::optional<GroupPtr> vm(const Places& at) {
  ByteCount swap = 0, sleep = 0;
  bool any = false;
  for (const auto& entry : DiskScanner::list(at.vm).value_or(std::vector<DiskScanner::Entry>{})) {
    // Any non-empty file counts toward showing the group, even when it is neither the sleep image
    // nor a swap file, so such a file can show the group with an empty subtitle.
    if (entry.isDir || entry.size < 1) continue;
    any = true;
    if (entry.name == "sleepimage") sleep += entry.size;
    // Every file whose name starts with "swapfile" is added to the swap total.
    if (entry.name.rfind("swapfile", 0) == 0) swap += entry.size;
  }
  if (!any) return std::nullopt;
  std::string subtitle;
  if (swap > 0) subtitle = "swap " + byteFormatter(swap);
  if (sleep > 0) subtitle += (subtitle.empty() ? "" : " · ") + std::string("sleep image ") + byteFormatter(sleep);
  // The group has no items, only totals in its subtitle, such as "swap … · sleep image …"
  // capitalized, and a note.
  return group("vm", "Swap & Sleep Image", capitalized(subtitle), "memorychip", {},
               "macOS manages these files. Swap grows when memory is tight and shrinks after a restart.");
}

}  // namespace

std::optional<std::string> snapshotStamp(const std::string& line) {
  // Requiring more characters than the prefix and suffix together guarantees a non-empty stamp
  // between them.
  if (line.size() <= snapshotPrefix.size() + snapshotSuffix.size()) return std::nullopt;
  if (line.rfind(snapshotPrefix, 0) != 0 ||
      line.compare(line.size() - snapshotSuffix.size(), snapshotSuffix.size(), snapshotSuffix) != 0)
    return std::nullopt;
  std::string stamp = line.substr(snapshotPrefix.size(), line.size() - snapshotPrefix.size() - snapshotSuffix.size());
  // Only digits and dashes are allowed, because the stamp goes straight into tmutil's arguments.
  bool clean = std::all_of(stamp.begin(), stamp.end(), [](char c) { return (c >= '0' && c <= '9') || c == '-'; });
  if (!clean) return std::nullopt;
  return stamp;
}

std::optional<TimePoint> parseStamp(const std::string& stamp) {
  platform::DateFields f;
  char tail;
  if (stamp.size() != 17 || std::sscanf(stamp.c_str(), "%4d-%2d-%2d-%2d%2d%2d%c", &f.year, &f.month, &f.day, &f.hour,
                                        &f.minute, &f.second, &tail) != 6)
    return std::nullopt;
  return platform::dateFromFields(f, false);
}

ProviderResult load() { return load(Places{}); }

ProviderResult load(const Places& places) {
  std::vector<GroupPtr> withItems, without;
  for (auto builder : {snapshots, backups, installers, firmware, vm})
    if (auto g = builder(places)) ((*g)->items().empty() ? without : withItems).push_back(*g);
  withItems = ProviderKit::byTotal(std::move(withItems));
  // Item-less groups follow the sorted ones in builder order.
  withItems.insert(withItems.end(), without.begin(), without.end());
  std::optional<std::string> note;
  // When no builder returned anything, the result carries the shared nothing-found note.
  if (withItems.empty()) note = nothingFound;
  return {std::move(withItems), std::move(note)};
}

}  // namespace orvane::SystemData
