/*
 * Implements the test pane helpers: a Gate that blocks a provider's worker until the test opens
 * it, and builders of the fake items and groups that a FakePane's provider returns on each load.
 */
#include "FakePane.h"

#include <gtest/gtest.h>

#include "QtApp.h"

namespace orvane::testing {

void Gate::open() {
  {
    std::lock_guard guard(lock_);
    open_ = true;
  }
  // The notify comes after the lock is released, so woken waiters can take it at once; close needs
  // no notify, since no waiter wakes for a shut gate.
  changed_.notify_all();
}

void Gate::close() {
  std::lock_guard guard(lock_);
  open_ = false;
}

void Gate::pass() {
  std::unique_lock guard(lock_);
  ++waiting_;
  // The predicate lets an already open gate pass at once and guards against spurious wakeups;
  // waiting_ lets a test see that a worker is held.
  changed_.wait(guard, [this] { return open_; });
  --waiting_;
}

FakePane::FakePane(std::function<std::vector<GroupPtr>()> groups, std::optional<std::string> note,
                   std::optional<std::string> cacheKey) {
  // The provider captures copies of the shared gate and counter, and calls groups anew on each
  // load.
  pane = std::make_unique<CleanupList>(
      [gate = gate, loads = loads, groups = std::move(groups), note] {
        gate->pass();
        ++*loads;
        return ProviderResult{groups(), note};
      },
      std::move(cacheKey));
}

OrvItem fakeItem(const std::string& name, bool selected) {
  return OrvItem{.id = name,
                 .name = name,
                 .size = 1000,
                 .freeable = 1000,
                 .selected = selected,
                 .action = OrvAction::custom([] { return std::optional<Failure>(); })};
}

GroupPtr fakeGroup(const std::string& id, std::vector<OrvItem> items, std::optional<TimePoint> lastActive,
                   std::optional<std::string> note) {
  return makeGroup(id, id, "", "folder", std::vector<Badge>{}, std::move(items), lastActive, std::move(note));
}

std::vector<GroupPtr> fakeGroups(int count, int perGroup) {
  std::vector<GroupPtr> groups;
  for (int g = 0; g < count; ++g) {
    std::vector<OrvItem> items;
    for (int i = 0; i < perGroup; ++i) items.push_back(fakeItem("g" + std::to_string(g) + "-" + std::to_string(i)));
    groups.push_back(fakeGroup("g" + std::to_string(g), std::move(items)));
  }
  return groups;
}

void waitLoaded(CleanupList& pane) { ASSERT_TRUE(processEventsUntil([&] { return pane.loaded() && !pane.loading(); })); }

}  // namespace orvane::testing
