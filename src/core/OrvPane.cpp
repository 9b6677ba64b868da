/*
 * Backs one screen: loads its groups through a provider on a background thread, filters them by
 * age, sums what is shown and selected, and performs actions on selected items with progress, a
 * result line and a reload afterwards. Every state change goes through assign, which emits
 * `changed` with the field's name only when the value really differs. load gathers callbacks until
 * the load in flight ends; perform refuses to start while busy and ends by reloading.
 */
#include "core/OrvPane.h"

#include <algorithm>
#include <atomic>
#include <exception>

#include "core/Demo.h"
#include "core/History.h"
#include "core/Parallel.h"
#include "core/ScanCache.h"
#include "platform/Format.h"

namespace orvane {

namespace {

constexpr auto staleAge = std::chrono::seconds(2'592'000);  // 30 days

// "Done." when nothing was freed (zero or less), else "Freed …."; at most the first three failures
// are listed after their count, e.g. five failures give " 5 failed: a · b · c".
std::string resultLine(ByteCount freed, const std::vector<std::string>& failures, const History::Unwritten& unwritten) {
  std::string line = History::withUnwritten(freed <= 0 ? "Done." : "Freed " + byteFormatter(freed) + ".", unwritten);
  if (failures.empty()) return line;
  line += " " + std::to_string(failures.size()) + " failed: ";
  for (std::size_t i = 0; i < failures.size() && i < 3; ++i) line += (i ? " · " : "") + failures[i];
  return line;
}

// Picks the parallel path in perform: only when each item's own action removes paths.
bool allRemovePaths(const std::vector<OrvItem>& items) {
  return std::all_of(items.begin(), items.end(),
                     [](const OrvItem& item) { return item.action.kind == OrvAction::Kind::removePaths; });
}

// A provider that fails outright leaves the screen empty with the reason as its note, rather
// than ending the program from a background thread.
ProviderResult loadCatching(const Provider& provider) {
  try {
    return provider();
  } catch (const std::exception& error) {
    return {{}, std::string("This screen couldn't be loaded: ") + error.what()};
  } catch (...) {
    return {{}, "This screen couldn't be loaded."};
  }
}

}  // namespace

OrvPane::OrvPane(Provider provider, std::optional<std::string> cacheKey)
    : provider_(std::move(provider)), cacheKey_(std::move(cacheKey)) {}

// Compared before the move, so an equal value neither replaces the field nor emits.
template <class T>
void OrvPane::assign(T& field, T value, const char* name) {
  if (field == value) return;
  field = std::move(value);
  changed.emit(name);
}

void OrvPane::setStaleOnly(bool on) { assign(staleOnly_, on, "staleOnly"); }
void OrvPane::setLoaded(bool on) { assign(loaded_, on, "loaded"); }
void OrvPane::setProgress(int value) { assign(progress_, value, "progress"); }

// With staleOnly set, a group without lastActive is hidden too; total, itemCount and selectedItems
// all go through this, so hidden groups count in none of them.
std::vector<GroupPtr> OrvPane::visibleGroups() const {
  if (!staleOnly_) return groups_;
  auto cutoff = Clock::now() - staleAge;
  std::vector<GroupPtr> visible;
  for (const auto& group : groups_)
    if (group->lastActive && *group->lastActive < cutoff) visible.push_back(group);
  return visible;
}

std::vector<OrvItem> OrvPane::selectedItems() const {
  std::vector<OrvItem> selected;
  for (const auto& group : visibleGroups())
    for (const auto& item : group->items())
      if (item.selected) selected.push_back(item);
  return selected;
}

ByteCount OrvPane::selectedTotal() const { return freeableTotal(selectedItems()); }

ByteCount OrvPane::total() const {
  ByteCount sum = 0;
  for (const auto& group : visibleGroups()) sum += group->total();
  return sum;
}

int OrvPane::itemCount() const {
  int count = 0;
  for (const auto& group : visibleGroups()) count += static_cast<int>(group->items().size());
  return count;
}

// A call during a load only queues its callback, which runs when that load ends. The provider is
// copied into the work so the background thread reads no member.
void OrvPane::load(std::function<void()> then) {
  if (then) waiters_.push_back(std::move(then));
  if (loading_) return;
  assign(loading_, true, "loading");
  auto started = std::chrono::steady_clock::now();
  life_.run([provider = provider_] { return loadCatching(provider); },
            [this, started](ProviderResult result) {
              groups_ = std::move(result.groups);
              changed.emit("groups");
              assign(note_, std::move(result.note), "note");
              double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
              // Demo mode reports a made-up time from the group count: three groups give 3 × 0.7 +
              // 0.6 = 2.7 seconds.
              assign(scanTime_, Demo::on() ? static_cast<double>(groups_.size()) * 0.7 + 0.6 : elapsed, "scanTime");
              assign(loading_, false, "loading");
              assign(loaded_, true, "loaded");
              // Saved after groups_ is replaced, so the cache holds the new total and count, as
              // filtered by staleOnly.
              if (cacheKey_) ScanCache::save(*cacheKey_, total(), itemCount());
              // Taken out before any waiter runs, so a waiter that calls load again queues for
              // that next load instead of being cleared.
              auto waiting = std::move(waiters_);
              waiters_.clear();
              for (auto& waiter : waiting) waiter();
            });
}

void OrvPane::perform(std::vector<OrvItem> items, std::optional<OrvAction> override,
                      std::function<void()> completion) {
  // An empty list or a busy model returns at once, without calling completion.
  if (items.empty() || busy_) return;
  assign(busy_, true, "busy");
  setProgress(0);
  assign(message_, std::optional<std::string>(), "message");
  // Removals run to their end even when the model goes meanwhile: only the reports stop. The
  // work itself touches no member; `this` is for what it posts, which runs while the model lives.
  life_.start([this, items = std::move(items), override = std::move(override),
               completion = std::move(completion)](const LifeToken::Handle& life) {
    ByteCount freed = 0;
    std::vector<std::string> failures;
    History::Unwritten unwritten;
    // Results are kept by index, so failures and history come out in item order however the
    // threads finish.
    if (!override && allRemovePaths(items)) {
      std::vector<OrvAction::Outcome> results(items.size());
      std::atomic<int> done = 0;
      parallelFor(items.size(), [&](std::size_t i) {
        results[i] = items[i].action.execute();
        const int finished = ++done;
        life.post([this, finished] { setProgress(finished); });
      });
      for (std::size_t i = 0; i < items.size(); ++i) {
        if (results[i].failure) failures.push_back(*results[i].failure);
        freed += freedBy(items[i], results[i]);
        History::keepFirst(unwritten, recordRemoval("Developer", items[i], results[i]));
      }
    } else {
      for (std::size_t i = 0; i < items.size(); ++i) {
        // An override runs the same action for each item; what it frees isn't counted and no
        // removal is recorded.
        const OrvAction& action = override ? *override : items[i].action;
        auto outcome = action.execute();
        if (outcome.failure) failures.push_back(items[i].name + ": " + *outcome.failure);
        if (!override) {
          freed += freedBy(items[i], outcome);
          History::keepFirst(unwritten, recordRemoval("Developer", items[i], outcome));
        }
        life.post([this, i] { setProgress(static_cast<int>(i) + 1); });
      }
    }
    life.post([this, line = resultLine(freed, failures, unwritten), completion] {
      assign(busy_, false, "busy");
      assign(message_, std::optional<std::string>(line), "message");
      assign(loaded_, false, "loaded");
      load();
      // Runs once the reload has started, not after it ends.
      if (completion) completion();
    });
  });
}

// A date in the future or within the last second is shown as one second ago.
std::string ago(TimePoint date) {
  auto latest = Clock::now() - std::chrono::seconds(1);
  if (date > latest) date = latest;
  return platform::relativeTime(std::chrono::duration<double>(Clock::now() - date).count());
}

}  // namespace orvane
