#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/DiskScanner.h"
#include "core/History.h"
#include "core/Model.h"
#include "core/Snapshots.h"
#include "providers/general/TrashItem.h"

// The fixed sample content shown while demonstration mode is on (Demo::on() in core/Demo.h):
// every cleanup screen's groups, the history, the Trash, the Darur Adur tree and its changes.
// Nothing here reads or writes a file; every function only builds values, on any thread.
namespace orvane::DemoData {

// Hands the samples down to core and the providers, which can't reach this library themselves.
// The process entry calls it once, before either face starts; calling it again is harmless.
void install();

// The user's home folder, read once: the sample history and Trash point into it, while the
// sample tree and changes use the made-up home Demo::sampleHome (core/Demo.h).
const std::string& home();

// The folder of the home that holds the sample code projects.
inline constexpr const char* codeFolder = "Developer";

// --- cleanup screens ---

struct ItemOptions {
  std::optional<ByteCount> freeable;  // the size when absent
  std::vector<Badge> badges;
  bool selected = false;
  std::optional<std::string> warning;
};
// A sample item: a fresh id and an action that does nothing and succeeds.
OrvItem item(std::string name, std::string detail, ByteCount size, ItemOptions options = {});

struct GroupOptions {
  std::vector<Badge> badges;
  std::optional<TimePoint> active;
  std::optional<std::string> note;
};
// A sample group, its title as id, its items stably sorted by freeable bytes, largest first
// (a missing value counting 0).
GroupPtr group(std::string title, std::string subtitle, std::string icon, std::vector<OrvItem> items,
               GroupOptions options = {});

struct Artefact {
  std::string name;
  std::string detail;
  ByteCount size = 0;
};
// A sample code project under ~/Developer, last active `days` ago, its items named as below the
// project ("node_modules"): untouched for more than 30 days, it carries a badge and has every
// artefact preselected.
GroupPtr project(const std::string& name, double days, const std::vector<Artefact>& artefacts);

// Each cleanup screen's sample groups, built anew (new ids, dates relative to now). The table of
// sources names each screen's builder; a screen of what can't exist here (app bundles, System
// Data) has none, only the note its real screen shows.
namespace Samples {
std::vector<GroupPtr> clean();
std::vector<GroupPtr> large();
std::vector<GroupPtr> projects();
std::vector<GroupPtr> worktrees();
std::vector<GroupPtr> git();
std::vector<GroupPtr> simulators();
std::vector<GroupPtr> toolchains();
std::vector<GroupPtr> ide();
std::vector<GroupPtr> docker();
std::vector<GroupPtr> ai();
std::vector<GroupPtr> dedupe();
}  // namespace Samples

// --- history and Trash ---

std::vector<HistoryEntry> history();  // five entries, built anew on each call
std::vector<TrashItem> trash();       // five items, built anew on each call

// --- Darur Adur ---

// A sample folder: freeable equal to size, an item count from its own size alone, the children
// sorted largest first with their parent links set.
NodePtr folder(std::string name, ByteCount size, std::vector<NodePtr> children = {});
NodePtr file(std::string name, ByteCount size);
NodePtr lensTree();  // a new tree rooted at sampleHome on every call
// Dated one week before its first use, and the same for the rest of the process.
const Snapshots::Comparison& changes();

}  // namespace orvane::DemoData
