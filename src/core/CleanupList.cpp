#include "core/CleanupList.h"

#include <map>

#include <algorithm>
#include <exception>
#include <utility>

#include "core/Disk.h"
#include "core/History.h"
#include "core/KeptOrder.h"
#include "core/Road.h"
#include "core/ScanCache.h"
#include "core/Wording.h"
#include "platform/Format.h"
#include "platform/Text.h"

namespace orvane {

namespace {

constexpr auto staleAge = std::chrono::seconds(2'592'000);  // 30 days

// A provider that fails outright leaves the screen empty with the reason as its note, rather
// than ending the program from a background thread.
// A provider that fails found out nothing: its empty list is no "all clear".
ProviderResult loadCatching(const Provider& provider) {
  const Failure unchecked{"Couldn't be checked"};
  try {
    return provider();
  } catch (const std::exception& error) {
    return {.note = std::string("This screen couldn't be loaded: ") + error.what(), .unchecked = unchecked};
  } catch (...) {
    return {.note = "This screen couldn't be loaded.", .unchecked = unchecked};
  }
}

// A screen's extra action on an item (the other thing its menu offers) is no removal of the item:
// it is neither counted, nor recorded, nor announced.
Road::Item extraItem(const OrvItem& item, const OrvAction& action) {
  // The road gates the work: the action runs ungated.
  return {.name = item.name, .work = [action] {
            const Road::Outcome outcome = action.act();
            if (outcome.state == Road::Outcome::State::gone) return outcome;
            if (outcome.state == Road::Outcome::State::whole) return Road::Outcome::finished(0);
            Road::Outcome left = Road::Outcome::leftBehind(outcome.why, outcome.failure);
            left.namesItem = false;  // the message puts the item's name before it, whatever the failure says
            return left;
          }};
}

}  // namespace

CleanupList::CleanupList(Provider provider, std::optional<std::string> cacheKey, std::string category)
    : provider_(std::move(provider)), cacheKey_(std::move(cacheKey)), category_(std::move(category)) {}

template <class T>
void CleanupList::assign(T& field, T value, const char* name) {
  if (field == value) return;
  field = std::move(value);
  changed.emit(name);
}

void CleanupList::setStaleOnly(bool on) { assign(staleOnly_, on, "staleOnly"); }
void CleanupList::setLoaded(bool on) { assign(loaded_, on, "loaded"); }
void CleanupList::setProgress(int value) { assign(progress_, value, "progress"); }

std::vector<GroupPtr> CleanupList::visibleGroups() const {
  if (!staleOnly_) return groups_;
  auto cutoff = Clock::now() - staleAge;
  std::vector<GroupPtr> visible;
  for (const auto& group : groups_)
    if (group->lastActive && *group->lastActive < cutoff) visible.push_back(group);
  return visible;
}

std::vector<OrvItem> CleanupList::selectedItems() const {
  std::vector<OrvItem> selected;
  for (const auto& group : visibleGroups())
    for (const auto& item : group->items())
      if (item.selected) selected.push_back(item);
  return selected;
}

ByteCount CleanupList::selectedTotal() const { return freeableTotal(selectedItems()); }

ByteCount CleanupList::total() const {
  ByteCount sum = 0;
  for (const auto& group : visibleGroups()) sum += group->total();
  return sum;
}

ByteCount CleanupList::trashTotal() const {
  ByteCount sum = 0;
  for (const auto& group : visibleGroups())
    if (group->inTrash) sum += group->total();
  return sum;
}

int CleanupList::itemCount() const {
  int count = 0;
  for (const auto& group : visibleGroups()) count += static_cast<int>(group->items().size());
  return count;
}

namespace {

// A new listing keeps the ticks the user left: an item listed again is ticked as it was, and one a
// run acted on that stayed is shown unticked, as the Trash screen shows it; an item new to the
// list, or one that now carries a warning it didn't, takes the screen's default. A tick belongs to
// the item it was put on, not to its name: what took the name of a listed item since (another
// program deleted it and made another) is shown unticked, whatever the default.
void keepTicks(const std::vector<GroupPtr>& before, std::vector<GroupPtr>& after, const std::set<std::string>& acted) {
  std::map<std::pair<std::string, std::string>, const OrvItem*> was;
  for (const auto& group : before)
    for (const auto& item : group->items()) was[{group->id, item.id}] = &item;
  if (was.empty()) return;
  for (auto& group : after)
    for (auto& item : group->mutableItems()) {
      const auto found = was.find({group->id, item.id});
      if (found == was.end()) continue;
      if (!sameListed(*found->second, item)) item.selected = false;
      else if (found->second->warning == item.warning) item.selected = acted.count(item.id) ? false : found->second->selected;
    }
}

// A reload that a change from elsewhere set off keeps the rows the list shows where they are
// (keptOrder): the groups listed again keep their order, a new group comes at the end of the
// list; in each, the items listed again keep theirs and what is new, an item that took the name
// of one shown included, comes at the end of its group.
void keepOrder(const std::vector<GroupPtr>& before, std::vector<GroupPtr>& after) {
  if (before.empty()) return;
  const auto idsOf = [](const auto& elements, const auto& id) {
    std::vector<std::string_view> ids;
    ids.reserve(elements.size());
    for (const auto& element : elements) ids.push_back(id(element));
    return ids;
  };
  const auto groupId = [](const GroupPtr& group) -> std::string_view { return group->id; };
  const auto itemId = [](const OrvItem& item) -> std::string_view { return item.id; };
  after = inOrder(std::move(after), keptOrder(idsOf(before, groupId), idsOf(after, groupId),
                                              [](std::size_t, std::size_t) { return true; }));
  std::map<std::string_view, const OrvGroup*> shownGroups;
  for (const auto& group : before) shownGroups.emplace(group->id, group.get());
  for (auto& group : after) {
    const auto was = shownGroups.find(group->id);
    if (was == shownGroups.end()) continue;
    const auto& shown = was->second->items();
    auto& items = group->mutableItems();
    const auto order = keptOrder(idsOf(shown, itemId), idsOf(items, itemId),
                                 [&](std::size_t b, std::size_t a) { return sameListed(shown[b], items[a]); });
    items = inOrder(std::move(items), order);
  }
}

}  // namespace

void CleanupList::load(std::function<void()> then) {
  if (then) waiters_.push_back(std::move(then));
  if (loading_) return;
  assign(loading_, true, "loading");
  auto started = std::chrono::steady_clock::now();
  life_.run([provider = provider_] { return loadCatching(provider); },
            [this, started](ProviderResult result) {
              keepTicks(groups_, result.groups, std::exchange(acted_, {}));
              if (std::exchange(keepOrder_, false)) keepOrder(groups_, result.groups);
              groups_ = std::move(result.groups);
              watched_ = std::move(result.watched);
              changed.emit("groups");
              assign(note_, std::move(result.note), "note");
              assign(unchecked_, std::move(result.unchecked), "unchecked");
              double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
              assign(scanTime_, Disk::current()->scanTime(groups_.size(), elapsed), "scanTime");
              checkedAt_ = Clock::now();
              assign(loading_, false, "loading");
              assign(loaded_, true, "loaded");
              if (cacheKey_ && !unchecked_) ScanCache::save(*cacheKey_, total(), itemCount(), trashTotal());
              auto waiting = std::move(waiters_);
              waiters_.clear();
              for (auto& waiter : waiting) waiter();
              if (std::exchange(reloadAfterLoad_, false)) load();
            });
}

void CleanupList::follow(const Removals::Change& change) {
  if (busy_) return;  // its perform rescans when it ends
  if (loading_) {
    reloadAfterLoad_ = true;
    keepOrder_ = true;
    return;
  }
  if (!loaded_) {
    if (cacheKey_ && ScanCache::all().count(*cacheKey_)) load();
    return;
  }
  bool reload = Removals::mayRaise(watched_, change);
  std::vector<std::pair<GroupPtr, std::vector<OrvItem>>> shrunk;
  for (const auto& group : groups_) {
    std::vector<OrvItem> kept;
    for (const auto& item : group->items()) {
      const auto effect = Removals::effectOn(Removals::pathsOf(item), change);
      if (effect == Removals::Effect::changed) reload = true;
      if (effect != Removals::Effect::gone) kept.push_back(item);
    }
    if (kept.size() != group->items().size()) shrunk.emplace_back(group, std::move(kept));
  }
  if (!shrunk.empty()) {
    for (auto& [group, kept] : shrunk) group->setItems(std::move(kept));
    changed.emit("groups");
    if (cacheKey_ && !reload) ScanCache::save(*cacheKey_, total(), itemCount(), trashTotal());
  }
  if (!reload) return;
  keepOrder_ = true;
  load();
}

void CleanupList::perform(std::vector<OrvItem> items, std::optional<OrvAction> override,
                          std::function<void()> completion) {
  if (items.empty()) return;
  assign(progressTotal_, progressTotal_ + static_cast<int>(items.size()), "progressTotal");
  queued_.push_back({std::move(items), std::move(override), std::move(completion)});
  if (busy_) return;  // it runs once the removal under way has ended
  assign(busy_, true, "busy");
  setProgress(0);
  assign(message_, std::optional<std::string>(), "message");
  runNext();
}

void CleanupList::runNext() {
  Asked asked = std::move(queued_.front());
  queued_.pop_front();
  const int before = progress_;  // what the runs before it did
  // Removals run to their end even when the model goes meanwhile: only the reports stop, and what
  // was asked for after them doesn't start. The work itself touches no member; `this` is for what
  // it posts, which runs while the model lives.
  life_.start([this, asked = std::move(asked), category = category_, before](const LifeToken::Handle& life) {
    const auto& items = asked.items;
    const auto& override = asked.override;
    Road::Plan plan{.parallel = !override && mayRunTogether(items)};
    for (const auto& item : items) plan.items.push_back(override ? extraItem(item, *override) : Road::itemOf(item, category));
    Road::Result result = Road::run(plan, [this, &life, before](std::size_t finished, std::size_t) {
      life.post([this, before, finished] { setProgress(before + static_cast<int>(finished)); });
    });
    std::set<std::string> acted;
    for (const auto& item : items) acted.insert(item.id);
    life.post([this, result = std::move(result), completion = asked.completion, acted = std::move(acted),
               done = before + static_cast<int>(items.size())]() mutable {
      acted_.merge(acted);
      ran_.add(std::move(result));
      if (completion) completions_.push_back(std::move(completion));
      setProgress(done);
      if (!queued_.empty()) return runNext();
      ended();
    });
  });
}

void CleanupList::ended() {
  // Worded as the screen shows it: no name found on disk breaks the line it stands in.
  const std::string line = resultLine(Road::shown(std::exchange(ran_, {})));
  auto completions = std::exchange(completions_, {});
  keepOrder_ = true;
  assign(busy_, false, "busy");
  assign(progressTotal_, 0, "progressTotal");
  assign(message_, std::optional<std::string>(line), "message");
  assign(loaded_, false, "loaded");
  load();
  for (const auto& completion : completions) completion();
}

std::string resultLine(const Road::Result& result) {
  // What moved to the Trash still takes its space there: it is told as moved, never as freed.
  const ByteCount freed = result.bytes - result.moved;
  std::string line;
  if (freed > 0 && result.moved > 0)
    line = "Freed " + byteFormatter(freed) + " and moved " + byteFormatter(result.moved) + " to the Trash.";
  else if (result.moved > 0) line = "Moved " + byteFormatter(result.moved) + " to the Trash.";
  else if (freed > 0) line = "Freed " + byteFormatter(freed) + ".";
  else if (result.goneNames.empty() || result.unwritten) line = "Done.";
  if (!line.empty()) line = History::withUnwritten(line, result.unwritten);
  return joinedSentences({line, Road::goneSentence(result, result.bytes < 1), Road::leftAloneSentence(result),
                          Road::failedSentence(result)});
}

std::string ago(TimePoint date) { return ago(date, Clock::now()); }

std::string ago(TimePoint date, TimePoint now) {
  auto latest = now - std::chrono::seconds(1);
  if (date > latest) date = latest;
  return platform::relativeTime(std::chrono::duration<double>(now - date).count());
}

}  // namespace orvane
