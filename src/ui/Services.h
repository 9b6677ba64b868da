#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/DiskScanner.h"
#include "core/History.h"
#include "core/Model.h"
#include "ui/AccessProbe.h"

namespace orvane {

struct Source;

// Where the items of each automatic cleanup come from: the scheduled rules (and Run Now) and the
// tray's Quick Clean.
struct CleanupSources {
  std::function<std::vector<OrvItem>()> smartClean;
  std::function<std::vector<OrvItem>()> derivedData;
  std::function<std::vector<OrvItem>(int days)> projectLeftovers;
  std::function<std::vector<OrvItem>()> mergedWorktrees;
};

// Everything the desktop reads or changes outside its own windows, chosen once when the
// application starts: the real ones, or the samples of demonstration mode, which show fixed
// content and change nothing. The application hands one set to every window (WindowModels), the
// windows hand it to their screens (ScreenContext), and the shell asks the application for it;
// none of them looks at the demonstration switch. The core keeps its own guards below all this.
struct Services {
  // --- what the screens show ---
  std::function<Provider(const Source&)> provider;     // what a cleanup list's model runs
  std::function<History::Read()> history;  // the History screen's entries in the order stored, moves traced
  std::function<void()> clearHistory;                  // the History screen's Clear
  // The home folder the Darur Adur tree is shown in: the changes since the last scan are named
  // relative to it.
  std::string home;
  std::function<bool()> access;                                 // whether the home Trash can be listed
  std::function<std::optional<AccessProblem>()> accessProblem;  // absent while it can
  std::function<DiskInfo()> disk;                               // how full the home's volume is

  // --- what the shell does ---
  CleanupSources cleanups;
  bool cleanupLock = true;  // automatic runs take the cross-process cleanup lock
  bool loginItem = true;    // the login switch writes the autostart entry
  bool updates = true;      // the update check may go online, by hand or by itself
  bool background = true;   // the scheduler and the daily update check run

  static std::shared_ptr<const Services> real();
  static std::shared_ptr<const Services> samples();
};

}  // namespace orvane
