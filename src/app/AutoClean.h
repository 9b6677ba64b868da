#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Model.h"
#include "platform/Files.h"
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

// What a run did, counted as History records it.
struct Tally {
  long items = 0;       // items History recorded: removed whole, or part-way before a failure
  long partial = 0;     // of those, the ones that stopped part-way
  ByteCount bytes = 0;  // what left the disk, parts of items that stopped half-way included
  std::optional<std::string> unwritten;  // why the history couldn't be written, when it couldn't
  std::vector<std::string> gone;         // names of the items that had already gone
  std::vector<std::string> failures;     // why each item that stayed (in full or in part) stayed
};

// Performs the items in order on the removal road. What the core's delete counted is what is
// tallied and recorded (the item's freeable bytes for a tool that can't tell); an item another
// cleaner removed first counts nothing and is not recorded; a failing item is skipped, counted and
// recorded only for the part that went, and its reason kept for the message.
Tally perform(const std::vector<OrvItem>& items, const std::string& category);

// Every switched-on rule, each key read when the run reaches it.
Tally runRules(const Sources& sources);

// What a run of the rules tells the user. Both count what History recorded, items that stopped
// part-way included, so the message, the notification and the History screen agree.
// Each ends with what had already gone and what was left and why, as the cleanup screens say it.
struct Report {
  std::string message;  // "Auto-clean freed X (n items)." or "Auto-clean found nothing to remove."
  bool notifies = false;  // a scheduled run posts the message only when History gained something or an item stayed
};
// Each message says so when the history couldn't be written.
Report report(const Tally& tally);
std::string resultMessage(const Tally& tally);       // report(tally).message
std::string quickCleanMessage(const Tally& tally);   // "Freed X."

// Leave for one run: holds the cross-process cleanup lock until the last copy is gone (no lock
// where the services take none: demonstration mode changes nothing on disk).
struct Permit {
  std::shared_ptr<platform::FileLock> lock;
};
struct Asked {
  std::optional<Permit> permit;  // absent while another run holds the lock, or its file can't be used
  std::string refusal;           // then what the user is told
  bool busy = false;             // another run holds it: a refusal that clears by itself
};
Asked permit(const Services& services);

}  // namespace orvane::AutoClean
