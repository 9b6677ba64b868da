/*
 * Builds the sample values that demonstration mode shows, and hands some of them to core and the
 * providers. install passes the lens tree, the changes and the Trash builders down. item and group
 * make sample rows and sections, and project ties a group to an age in days. placeInHome and shown
 * turn a home place into the path the screens write.
 */
#include "demo/DemoData.h"

#include <algorithm>
#include <chrono>

#include "core/CleanupList.h"
#include "core/Demo.h"
#include "demo/Samples.h"
#include "platform/Format.h"
#include "platform/HomeLayout.h"
#include "platform/Paths.h"
#include "providers/general/DemoSamples.h"

namespace orvane::DemoData {

namespace {

// The age a project must strictly exceed to count as untouched: 30 days is not untouched, 30.5 is.
constexpr double untouchedDays = 30;

TimePoint daysAgo(double days) {
  // Fractional days become seconds at 86,400 a day (1.5 → 129,600 s), and duration_cast truncates
  // any part smaller than one Clock tick.
  return Clock::now() - std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(days * 86'400));
}

}  // namespace

void install() {
  // changes is wrapped in a lambda, so it runs only when core asks; its date is therefore fixed at
  // that first use.
  Demo::installSamples({.lensTree = lensTree, .changes = [] { return changes(); }});
  DemoSamples::setTrash(trash);
}

const std::string& home() {
  // A function-local static: the home folder is read on the first call only, and later calls
  // return the same string.
  static const std::string path = platform::homeDir();
  return path;
}

OrvItem item(std::string name, std::string detail, ByteCount size, ItemOptions options) {
  OrvItem made;
  made.id = platform::newUUID();
  made.name = std::move(name);
  made.detail = std::move(detail);
  made.size = size;
  // With no freeable given, the whole size counts as freeable: item("x", "", 500) frees 500.
  made.freeable = options.freeable.value_or(size);
  made.badges = std::move(options.badges);
  made.selected = options.selected;
  made.action = OrvAction::nothing();
  made.warning = std::move(options.warning);
  return made;
}

// Only a strictly larger value moves an item ahead, so equal sizes keep the order given.
GroupPtr group(std::string title, std::string subtitle, std::string icon, std::vector<OrvItem> items,
               GroupOptions options) {
  std::stable_sort(items.begin(), items.end(), [](const OrvItem& a, const OrvItem& b) {
    return a.freeable.value_or(0) > b.freeable.value_or(0);
  });
  // Copied before title is moved into makeGroup, so the id equals the title.
  std::string id = title;
  return makeGroup(std::move(id), std::move(title), std::move(subtitle), std::move(icon), std::move(options.badges),
                   std::move(items), options.active, std::move(options.note));
}

GroupPtr project(const std::string& name, double days, const std::vector<Artefact>& artefacts) {
  const TimePoint active = daysAgo(days);
  const bool untouched = days > untouchedDays;
  std::vector<OrvItem> items;
  // Named by their path inside the project, as the real screen names them.
  for (const auto& artefact : artefacts)
    items.push_back(item(artefact.name, artefact.detail, artefact.size, {.selected = untouched}));
  std::vector<Badge> badges;
  if (untouched) badges.push_back({"untouched 30+ days", Badge::Tone::warn});
  // Rendered once for now, and also kept in datedSubtitle below, so the same text can be rendered
  // again against a later time.
  const DatedText subtitle{Samples::inCode(name) + " · last active ", active, ""};
  GroupPtr made = group(name, subtitle.at(Clock::now()), "folder.badge.gearshape", std::move(items),
                        {.badges = std::move(badges), .active = active});
  made->datedSubtitle = subtitle;
  return made;
}

namespace {

// Where a home laid out by default keeps the places the samples name.
std::string byDefault(platform::HomePlace place) {
  using platform::HomePlace;
  switch (place) {
    case HomePlace::caches: return ".cache";
    case HomePlace::applicationSupport:
    case HomePlace::preferences: return ".config";
    case HomePlace::logs: return ".local/state";
    case HomePlace::androidSdk: return "Android/Sdk";
    default: return ".local/share";
  }
}

}  // namespace

std::string Samples::placeInHome(platform::HomePlace place) {
  // Example: a caches folder at <home>/.cache has the tilde form "~/.cache", and the "~/" is
  // stripped to leave ".cache".
  const std::string folder = platform::shownFolder(place);
  const std::string shown = platform::tildeForm(folder, home());
  // The macOS folder stands in only where this system has none of its own: no Linux home has it.
  if (shown.rfind("~/", 0) != 0 || folder == platform::macFolder(place)) return byDefault(place);
  return shown.substr(2);
}

std::string Samples::shown(platform::HomePlace place, const std::string& below) {
  // shown(caches, "pip") joins ".cache" and "pip" to give "~/.cache/pip".
  return "~/" + platform::joinPath(placeInHome(place), below);
}

}  // namespace orvane::DemoData
