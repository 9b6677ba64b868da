#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/CleanupList.h"
#include "core/Model.h"

namespace orvane::testing {

// Holds a worker until the test opens it, so a test can look at a screen while its pane loads or
// while an item's action runs.
class Gate {
 public:
  void open();
  void close();
  void pass();  // waits while closed
  bool waiting() const { return waiting_ > 0; }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  bool open_ = true;
  std::atomic<int> waiting_ = 0;
};

// A pane whose provider builds fresh groups from `groups` on every load (a rescan gives new group
// objects, as a real provider does) and waits at `gate` first.
struct FakePane {
  explicit FakePane(std::function<std::vector<GroupPtr>()> groups, std::optional<std::string> note = std::nullopt,
                    std::optional<std::string> cacheKey = std::nullopt);

  std::shared_ptr<Gate> gate = std::make_shared<Gate>();
  std::shared_ptr<std::atomic<int>> loads = std::make_shared<std::atomic<int>>(0);
  std::unique_ptr<CleanupList> pane;
};

// Items and groups for fixtures: an item with an id and name, 1000 freeable bytes and an action
// that only counts that it ran.
OrvItem fakeItem(const std::string& name, bool selected = false);
GroupPtr fakeGroup(const std::string& id, std::vector<OrvItem> items, std::optional<TimePoint> lastActive = std::nullopt,
                   std::optional<std::string> note = std::nullopt);
// `count` groups of `perGroup` items each, none selected.
std::vector<GroupPtr> fakeGroups(int count, int perGroup);

// Runs the event loop until the pane has loaded and isn't loading again; fails the test otherwise.
void waitLoaded(CleanupList& pane);

}  // namespace orvane::testing
