#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Model.h"
#include "platform/Files.h"

// The cleanups that act without a dialog: the scheduled rules (and Run Now) and the tray's Quick
// Clean. They run on a worker thread, perform their items one after another, skip an item that
// fails, and record each removal in the history under a category that names their origin.
namespace orvane::AutoClean {

// Where the items of each kind come from.
struct Sources {
  std::function<std::vector<OrvItem>()> smartClean;
  std::function<std::vector<OrvItem>()> derivedData;
  std::function<std::vector<OrvItem>(int days)> projectLeftovers;
  std::function<std::vector<OrvItem>()> mergedWorktrees;
};
Sources diskSources();    // the rules' own sources (Rules::…)
// Demonstration mode changes nothing on disk: the samples of the matching screens, whose actions
// do nothing and succeed, so a Quick Clean or Run Now shows what it would free.
Sources sampleSources();
Sources sources();        // the samples in demonstration mode, else the disk

// What a source gives; nothing when it throws (it runs on a worker thread).
std::vector<OrvItem> gather(const std::function<std::vector<OrvItem>()>& source);

// The rules in the order a run takes them.
struct Rule {
  const char* key;       // the settings key that switches it on
  const char* category;  // the history category of its removals
};
const std::vector<Rule>& rules();
inline constexpr const char* quickCleanCategory = "Quick Clean";

struct Tally {
  long items = 0;       // items that went completely
  ByteCount bytes = 0;  // what left the disk, parts of items that stopped half-way included
  std::optional<std::string> unwritten;  // why the history couldn't be written, when it couldn't
};

// Performs the items in order. What the core's delete counted is what is tallied and recorded
// (the item's freeable bytes for a tool that can't tell); an item another cleaner removed first
// counts nothing and is not recorded; a failing item is skipped, recorded only for the part that
// went.
Tally perform(const std::vector<OrvItem>& items, const std::string& category);

// Every switched-on rule, each key read when the run reaches it.
Tally runRules(const Sources& sources);

// "Auto-clean freed X (n items)." or nothing found; "Freed X." Each says so when the history
// couldn't be written.
std::string resultMessage(const Tally& tally);
std::string quickCleanMessage(const Tally& tally);

// Leave for one run: holds the cross-process cleanup lock until the last copy is gone (no lock in
// demonstration mode, which changes nothing on disk).
struct Permit {
  std::shared_ptr<platform::FileLock> lock;
};
struct Asked {
  std::optional<Permit> permit;  // absent while another run holds the lock, or its file can't be used
  std::string refusal;           // then what the user is told
  bool busy = false;             // another run holds it: a refusal that clears by itself
};
Asked permit();

}  // namespace orvane::AutoClean
