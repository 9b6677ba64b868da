#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/LifeToken.h"
#include "core/Model.h"
#include "core/Road.h"

namespace orvane {

// The observable model of one cleanup screen's list (the screen itself is a `Pane`). Everything
// but `done` lives on the main thread (MainQueue); changes notify `changed` with the property's
// name.
class CleanupList {
 public:
  // The history files what a perform removes under `category` (Source::historyCategory), unless
  // an item names its own (OrvItem::historyCategory).
  CleanupList(Provider provider, std::optional<std::string> cacheKey, std::string category = "Developer");

  const std::vector<GroupPtr>& groups() const { return groups_; }
  const std::optional<std::string>& note() const { return note_; }
  // What kept the last load from looking (ProviderResult::unchecked): its figures then count
  // nothing found, and the scan cache keeps what an earlier load found.
  const std::optional<Failure>& unchecked() const { return unchecked_; }
  bool loading() const { return loading_; }
  bool loaded() const { return loaded_; }
  bool busy() const { return busy_; }
  int progress() const { return progress_; }
  // How many items the removals under way and those asked for after them act on: what progress
  // counts towards. 0 when none runs.
  int progressTotal() const { return progressTotal_; }
  // What the last removals did, as the screen shows it (Road::shown: every name found on disk
  // written out, a tool's failure in its lines).
  const std::optional<std::string>& message() const { return message_; }
  double scanTime() const { return scanTime_; }
  const std::optional<TimePoint>& checkedAt() const { return checkedAt_; }  // when the last load ended
  bool staleOnly() const { return staleOnly_; }
  const std::optional<std::string>& cacheKey() const { return cacheKey_; }

  void setStaleOnly(bool on);
  void setLoaded(bool on);

  std::vector<GroupPtr> visibleGroups() const;
  std::vector<OrvItem> selectedItems() const;
  ByteCount selectedTotal() const;
  ByteCount total() const;
  ByteCount trashTotal() const;  // of total(), what lies in the Trash (OrvGroup::inTrash)
  int itemCount() const;

  // Starts a load unless one runs; `then` runs on the main thread after its results are applied.
  void load(std::function<void()> then = nullptr);
  // Keeps the screen true to a change made on disk by another road (Removals): a loaded screen
  // drops the items that went and reloads when one of its items changed or when the change may
  // raise its figure (Removals::mayRaise: something put back, a folder it watches gaining an item);
  // one not loaded but remembered in the scan cache reloads, so the figures shown from the cache
  // follow. A load under way when the change comes runs again once it ends. Such a reload, and the
  // one after a perform, keeps the order of what the list shows: what is new goes at the end of
  // its group, a new group at the end. Main thread only.
  void follow(const Removals::Change& change);
  // Runs the items' actions in the background, records them, sums up, then rescans. Asked for
  // while a removal runs (a row's menu stays open to the user meanwhile), it runs once that one has
  // ended, and the message sums up both: nothing the user confirmed is dropped. The completions
  // run when the last has ended.
  void perform(std::vector<OrvItem> items, std::optional<OrvAction> override,
               std::function<void()> completion);

  Signal changed;

 private:
  template <class T>
  void assign(T& field, T value, const char* name);
  void setProgress(int value);
  void runNext();  // starts the first removal asked for
  void ended();    // after the last

  std::vector<GroupPtr> groups_;
  std::optional<std::string> note_;
  std::optional<Failure> unchecked_;
  std::vector<std::string> watched_;  // of the last load
  bool loading_ = false;
  bool loaded_ = false;
  bool busy_ = false;
  int progress_ = 0;
  int progressTotal_ = 0;
  std::optional<std::string> message_;
  double scanTime_ = 0;
  std::optional<TimePoint> checkedAt_;
  bool staleOnly_ = false;
  Provider provider_;
  std::optional<std::string> cacheKey_;
  std::string category_;
  std::vector<std::function<void()>> waiters_;
  bool reloadAfterLoad_ = false;
  // The next load comes from a change made elsewhere, or from this list's own removal: it keeps the
  // order of the rows shown (what is new goes after them) rather than sorting afresh.
  bool keepOrder_ = false;
  std::set<std::string> acted_;  // ids of the items the last runs acted on, until the listing after it
  // The removals asked for that haven't started yet, the first to run first; what those that ended
  // did, told as one when the last ends; and their completions, run then.
  struct Asked {
    std::vector<OrvItem> items;
    std::optional<OrvAction> override;
    std::function<void()> completion;
  };
  std::deque<Asked> queued_;
  Road::Result ran_;
  std::vector<std::function<void()>> completions_;
  // Loads and removals report back through it; what arrives after the model is gone is dropped.
  LifeToken life_;
};

// The line a perform ends with: "Freed 1.2 GB.", "Moved 1.2 GB to the Trash." for what moved
// there (and still takes its space), "Done." when nothing was counted, "cache was already gone; nothing freed." when
// an item had gone before its action ran, then what was left alone and the first three failures.
// The first sentence says so when the history couldn't be written.
std::string resultLine(const Road::Result& result);

// Relative time in full English words, always in the past ("3 days ago", "1 second ago"), from
// `now` (the clock when absent).
std::string ago(TimePoint date);
std::string ago(TimePoint date, TimePoint now);

}  // namespace orvane
