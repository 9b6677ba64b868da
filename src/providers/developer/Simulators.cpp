/*
 * Builds the simulators screen from two sources: the JSON that xcrun simctl prints for devices and
 * runtimes, and the Android emulator and system-image folders under the home folder. appleGroups
 * finds xcrun, checks the shape of the device list, makes one group per runtime identifier, and
 * counts that identifier's devices. Those counts go to runtimeGroup, which badges and warns on
 * runtimes still in use. Device items are measured in parallel, and their delete and erase actions
 * shut the device down first. Android items are plain paths removed from disk. load remembers
 * whether the Apple step answered and, if not, writes a note that also says whether any Android
 * group was found.
 */
#include "providers/developer/Simulators.h"

#include <algorithm>
#include <map>
#include <optional>

#include <nlohmann/json.hpp>

#include "core/DiskScanner.h"
#include "core/Parallel.h"
#include "core/Shell.h"
#include "core/Wording.h"
#include "platform/HomeLayout.h"
#include "platform/Names.h"
#include "platform/Paths.h"
#include "providers/developer/ProviderKit.h"
#include "platform/Text.h"

namespace orvane::Simulators {

namespace {

using nlohmann::json;

// One limit shared by both simctl list calls passed to Shell::run.
constexpr double toolTimeout = 60;

struct Device {
  std::string udid;
  std::string name;
  std::string state;
  // A device whose entry has no boolean isAvailable counts as available.
  bool isAvailable = true;
  std::string folder;
};

// A tool's output parsed as a non-empty JSON object; absent when it is anything else.
std::optional<json> objectOf(const std::string& text) {
  // Parsing with exceptions off turns bad text into a discarded value rather than a throw; an
  // empty object is refused too.
  json parsed = json::parse(text, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object() || parsed.empty()) return std::nullopt;
  return parsed;
}

// Checked before any device is read, so later loops can take each array element as an object
// without further tests.
bool isObjectOfArraysOfObjects(const json& value) {
  if (!value.is_object()) return false;
  for (const auto& [key, array] : value.items()) {
    if (!array.is_array()) return false;
    for (const auto& element : array)
      if (!element.is_object()) return false;
  }
  return true;
}

bool isObjectOfObjects(const json& value) {
  if (!value.is_object()) return false;
  for (const auto& [key, element] : value.items())
    if (!element.is_object()) return false;
  return true;
}

std::string textField(const json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : "";
}

std::optional<Device> parseDevice(const json& object, const std::string& home) {
  auto udid = object.find("udid"), name = object.find("name");
  // udid and name must be strings or the device is skipped; a missing state reads as an empty
  // string.
  if (udid == object.end() || name == object.end() || !udid->is_string() || !name->is_string())
    return std::nullopt;
  Device device{udid->get<std::string>(), name->get<std::string>(), textField(object, "state")};
  auto available = object.find("isAvailable");
  if (available != object.end() && available->is_boolean()) device.isAvailable = available->get<bool>();
  auto dataPath = object.find("dataPath");
  // The device folder is the parent of dataPath. Without one it is built from the home folder and
  // the udid.
  device.folder = dataPath != object.end() && dataPath->is_string()
                      ? platform::parentPath(dataPath->get<std::string>())
                      : home + "/Library/Developer/CoreSimulator/Devices/" + device.udid;
  return device;
}

OrvItem deviceItem(const Device& device, const std::string& xcrun) {
  auto usage = DiskScanner::usage(device.folder);
  OrvItem item;
  item.id = device.udid;
  item.name = device.name;
  item.detail = device.udid;
  item.size = usage.size;
  item.freeable = usage.freeable;
  bool running = device.state == "Booted";
  if (running) item.badges.push_back({"running", Badge::Tone::ok});
  if (!device.isAvailable) item.badges.push_back({"runtime missing", Badge::Tone::danger});
  // Only a device whose runtime is missing is pre-selected.
  item.selected = !device.isAvailable;
  // Both actions start with this shutdown, so a booted device is stopped before it is deleted or
  // erased.
  std::vector<std::string> shutdown = {xcrun, "simctl", "shutdown", device.udid};
  // What the tool frees is what the device's folder lost. simctl only asks the simulator service,
  // which deletes in its own process, so no rule laid on the child would hold the delete.
  item.action = OrvAction::run({shutdown, {xcrun, "simctl", "delete", device.udid}});
  item.action.shrinks = {device.folder};
  OrvAction erase = OrvAction::run({shutdown, {xcrun, "simctl", "erase", device.udid}});
  erase.shrinks = {device.folder};
  item.extra.push_back({"Erase Contents & Settings", std::move(erase)});
  item.revealPath = device.folder;
  if (running) item.warning = device.name + " is running and will be shut down";
  return item;
}

GroupPtr deviceGroup(const std::string& identifier, const json& array, const std::string& xcrun,
                     const std::string& home) {
  std::vector<Device> devices;
  for (const auto& object : array)
    if (auto device = parseDevice(object, home)) devices.push_back(std::move(*device));
  std::vector<OrvItem> items(devices.size());
  // Each item is written at its device's index, so items line up with devices before bySavings
  // reorders them.
  parallelFor(devices.size(), [&](std::size_t i) { items[i] = deviceItem(devices[i], xcrun); });
  return makeGroup(identifier, runtimeName(identifier) + " Simulators",
                   "Delete removes the device; Erase (right-click) keeps it but wipes its apps and data.",
                   "iphone", std::vector<Badge>{}, ProviderKit::bySavings(std::move(items)), std::nullopt,
                   std::nullopt);
}

OrvItem runtimeItem(const std::string& key, const json& entry, const std::map<std::string, long>& counts,
                    const std::string& xcrun) {
  std::string identifier = textField(entry, "runtimeIdentifier");
  std::string version = textField(entry, "version");
  // An identifier with no name in it ("com.apple.", blanks) has no first word either.
  auto words = splitNonEmpty(runtimeName(identifier), ' ');
  // Gives an identifier with no name in it a label of its own.
  std::string platformName = words.empty() ? "Runtime" : words.front();
  ByteCount size = 0;
  if (auto it = entry.find("sizeBytes"); it != entry.end() && it->is_number())
    size = it->is_number_float() ? static_cast<ByteCount>(it->get<double>()) : it->get<ByteCount>();
  // counts is keyed by the runtime identifier taken from the device list; a runtime no device
  // names counts 0.
  long used = counts.count(identifier) ? counts.at(identifier) : 0;

  OrvItem item;
  item.id = key;
  // For identifier "com.apple.CoreSimulator.SimRuntime.iOS-17-2" with version "17.2", the platform
  // word is "iOS" and the name reads "iOS 17.2 (build)".
  item.name = platformName + " " + version + " (" + textField(entry, "build") + ")";
  item.detail = "Simulator runtime · re-download from Xcode › Settings › Components";
  item.size = size;
  item.freeable = size;
  if (used >= 1)
    item.badges.push_back({counted(used, "simulator", "simulators"), Badge::Tone::warn});
  // A runtime marked not deletable gets a danger badge but keeps its delete action.
  if (auto it = entry.find("deletable"); it != entry.end() && it->is_boolean() && !it->get<bool>())
    item.badges.push_back({"system", Badge::Tone::danger});
  // The runtime is deleted by its key in the runtime list, not by its runtimeIdentifier.
  item.action = OrvAction::run({{xcrun, "simctl", "runtime", "delete", key}});
  if (used >= 1)
    item.warning = "Runtime " + version + " is used by " + counted(used, "simulator", "simulators");
  return item;
}

GroupPtr runtimeGroup(const std::string& xcrun, const std::map<std::string, long>& counts) {
  auto list = Shell::run(xcrun, {"simctl", "runtime", "list", "-j"}, toolTimeout);
  auto runtimes = objectOf(list.out);
  // An unreadable runtime list drops only this group; the device groups already made stay.
  if (!runtimes || !isObjectOfObjects(*runtimes)) return nullptr;
  std::vector<OrvItem> items;
  for (const auto& [key, entry] : runtimes->items()) items.push_back(runtimeItem(key, entry, counts, xcrun));
  std::stable_sort(items.begin(), items.end(),
                   [](const OrvItem& a, const OrvItem& b) { return a.size.value_or(0) > b.size.value_or(0); });
  return makeGroup(std::string("runtimes"), std::string("Simulator Runtimes"),
                   std::string("Each iOS/watchOS/tvOS/visionOS version you've downloaded."),
                   std::string("square.stack.3d.down.right"), std::vector<Badge>{}, std::move(items),
                   std::nullopt, std::nullopt);
}

// Simulator devices and runtimes; false when the tool is missing or its device list unreadable.
bool appleGroups(const std::string& home, std::vector<GroupPtr>& groups) {
  auto xcrun = Shell::which("xcrun");
  if (!xcrun) return false;
  auto list = Shell::run(*xcrun, {"simctl", "list", "devices", "-j"}, toolTimeout);
  auto parsed = objectOf(list.out);
  // A devices value of the wrong shape fails the whole Apple step, and load then writes its note.
  if (!parsed || !parsed->contains("devices") || !isObjectOfArraysOfObjects((*parsed)["devices"])) return false;
  const json& devices = (*parsed)["devices"];

  std::vector<std::string> identifiers;
  for (const auto& [identifier, array] : devices.items()) identifiers.push_back(identifier);
  // Reverse iterators sort identifiers in descending order, so "…iOS-18-0" comes before
  // "…iOS-17-2".
  std::sort(identifiers.rbegin(), identifiers.rend());
  std::map<std::string, long> counts;
  for (const auto& identifier : identifiers) {
    const json& array = devices[identifier];
    // An identifier with no devices gets neither a group nor a count, so its runtime shows no
    // warning.
    if (array.empty()) continue;
    // The count is every array element, including any that parseDevice later skips.
    counts[identifier] = static_cast<long>(array.size());
    groups.push_back(deviceGroup(identifier, array, *xcrun, home));
  }
  if (auto runtimes = runtimeGroup(*xcrun, counts)) groups.push_back(runtimes);
  return true;
}

OrvItem pathItem(const std::string& path, const std::string& name, const std::string& detail,
                 std::vector<std::string> remove) {
  OrvItem item = OrvItem::measured(path, name, {.action = OrvAction::removePaths(std::move(remove))});
  item.detail = detail;
  return item;
}

GroupPtr virtualDevices(const std::string& home) {
  std::string folder = home + "/.android/avd";
  std::vector<OrvItem> items;
  for (const auto& entry : ProviderKit::allChildren(folder)) {
    // Only ".avd" folders count; the ".ini" of the same base name beside them is removed with each
    // one.
    if (entry.size() < 4 || entry.compare(entry.size() - 4, 4, ".avd") != 0) continue;
    std::string base = entry.substr(0, entry.size() - 4);
    std::string name = base;
    // Underscores become spaces for display: "Pixel_7" is listed as "Pixel 7".
    std::replace(name.begin(), name.end(), '_', ' ');
    std::string path = folder + "/" + entry;
    items.push_back(pathItem(path, name, path, {path, folder + "/" + base + ".ini"}));
  }
  if (items.empty()) return nullptr;
  return makeGroup(std::string("avd"), std::string("Android Emulators"), std::string(), std::string("candybarphone"),
                   std::vector<Badge>{}, ProviderKit::bySavings(std::move(items)), std::nullopt, std::nullopt);
}

std::vector<std::string> visibleEntries(const std::string& folder) {
  auto names = ProviderKit::allChildren(folder);
  std::erase_if(names, [](const std::string& name) { return name[0] == '.'; });
  return names;
}

// Images of every SDK folder: Android Studio's on this system (~/Android/Sdk) and a Mac's.
GroupPtr systemImages() {
  std::vector<OrvItem> items;
  // Images sit three levels below system-images; each level's visible entries are walked, and the
  // three names make the item's label.
  for (const auto& base : platform::homePaths(platform::HomePlace::androidSdk, "system-images"))
    for (const auto& a : visibleEntries(base))
      for (const auto& b : visibleEntries(base + "/" + a))
        for (const auto& c : visibleEntries(base + "/" + a + "/" + b)) {
          std::string path = base + "/" + a + "/" + b + "/" + c;
          items.push_back(pathItem(path, a + " · " + b + " · " + c,
                                   "Emulators built on this image stop working until it's reinstalled", {path}));
        }
  if (items.empty()) return nullptr;
  return makeGroup(std::string("sysimg"), std::string("Android System Images"), std::string(),
                   std::string("externaldrive"), std::vector<Badge>{}, ProviderKit::bySavings(std::move(items)),
                   std::nullopt, std::nullopt);
}

}  // namespace

// "com.apple.CoreSimulator.SimRuntime.iOS-17-2" keeps "iOS-17-2" after the last dot, splits to
// [iOS, 17, 2], and returns "iOS 17.2". With fewer than two pieces the text after the dot is
// returned as it is, so "com.apple." gives "".
std::string runtimeName(const std::string& identifier) {
  auto dot = identifier.rfind('.');
  std::string last = dot == std::string::npos ? identifier : identifier.substr(dot + 1);
  auto pieces = splitNonEmpty(last, '-');
  if (pieces.size() < 2) return last;
  std::string version;
  for (std::size_t i = 1; i < pieces.size(); ++i) version += (i > 1 ? "." : "") + pieces[i];
  return pieces[0] + " " + version;
}

std::string noXcode(bool androidListed) {
  // The wording depends on whether the platform names an Xcode facility.
  std::string note = platform::facilityNames().xcode ? "Xcode isn't installed, so there are no iOS simulators."
                                                     : "iOS simulators need Xcode, which runs only on macOS.";
  if (!androidListed) note += " No Android emulators or system images were found either.";
  return note;
}

ProviderResult load() {
  std::string home = ProviderKit::home();
  std::vector<GroupPtr> groups;
  const bool apple = appleGroups(home, groups);
  // Groups added after this count come from the Android steps, so a larger size later means
  // Android found something.
  const std::size_t appleCount = groups.size();
  if (auto group = virtualDevices(home)) groups.push_back(group);
  if (auto group = systemImages()) groups.push_back(group);

  ProviderResult result{std::move(groups), std::nullopt};
  // The note is written only when the Apple step failed.
  if (!apple) result.note = noXcode(result.groups.size() > appleCount);
  return result;
}

}  // namespace orvane::Simulators
