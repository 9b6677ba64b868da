#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Model.h"
#include "core/Road.h"
#include "platform/Locks.h"
#include "ui/Services.h"

// The cleanups that act without a dialog: the scheduled rules (and Run Now) and the tray's Quick
// Clean. They run on a worker thread, perform their items one after another, skip an item that
// fails, and record each removal in the history under a category that names their origin.
namespace orvane::AutoClean {

// Where the items of each kind come from: the services' (Services::cleanups).
using Sources = CleanupSources;

// What a source gives; nothing when it throws (it runs on a worker thread).
std::vector<OrvItem> gather(const std::function<std::vector<OrvItem>()>& source);

// The rules in the order a run takes them.
struct Rule {
  const char* key;       // the settings key that switches it on
  const char* category;  // the history category of its removals
};
const std::vector<Rule>& rules();
inline constexpr const char* quickCleanCategory = "Quick Clean";

// Performs the items in order on the removal road. What the core's delete counted is what is
// counted and recorded (the item's freeable bytes for a tool that can't tell); an item another
// cleaner removed first counts nothing and is not recorded; a failing item is skipped, counted and
// recorded only for the part that went, and its reason kept for the message.
Road::Result perform(const std::vector<OrvItem>& items, const std::string& category);

// Every rule that is on (Prefs::ruleOn: offered here and switched on), each key read when the run
// reaches it; their results told as one.
Road::Result runRules(const Sources& sources);

// What a run of the rules tells the user. Both count what History recorded, items that stopped
// part-way included, so the message, the notification and the History screen agree.
// Each ends with what had already gone and what was left and why, as the cleanup screens say it.
struct Report {
  std::string message;  // "Auto-clean freed X (n items)." or "Auto-clean found nothing to remove."
  bool notifies = false;  // a scheduled run posts the message only when History gained something or an item stayed
};
// Each message says so when the history couldn't be written.
Report report(const Road::Result& result);
std::string resultMessage(const Road::Result& result);      // report(result).message
std::string quickCleanMessage(const Road::Result& result);  // "Freed X."
// A status line of the window words a result through Road::shown first, as the screens do.

// Leave for one run: holds the cross-process cleanup lock until the last copy is gone (no lock
// where the services take none: demonstration mode changes nothing on disk).
struct Permit {
  std::shared_ptr<platform::FileLock> lock;
};
struct Asked {
  std::optional<Permit> permit;  // absent while another run holds the lock, or its file can't be used
  std::optional<Failure> refusal;  // then what the user is told; absent with a permit
  bool busy = false;             // another run holds it: a refusal that clears by itself
};
Asked permit(const Services& services);

}  // namespace orvane::AutoClean
