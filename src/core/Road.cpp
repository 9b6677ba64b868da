#include "core/Road.h"

#include <atomic>
#include <exception>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "core/Disk.h"
#include "core/DiskScanner.h"
#include "core/HistoryTally.h"
#include "core/Model.h"
#include "core/Parallel.h"
#include "core/Safety.h"
#include "platform/ChildGroups.h"
#include "platform/Installed.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "platform/Trash.h"
#include "unguarded/RoadDelete.h"

namespace orvane::Road {

namespace {

using State = Outcome::State;
namespace Ending = platform::ChildGroups;

const std::string trashHint = "In the Trash until emptied";

void add(Removals::Change& into, const Removals::Change& change) {
  into.gone.insert(into.gone.end(), change.gone.begin(), change.gone.end());
  into.changed.insert(into.changed.end(), change.changed.begin(), change.changed.end());
  into.back.insert(into.back.end(), change.back.begin(), change.back.end());
}

Installed<Seams>& installed() {
  static Installed<Seams> seams;
  return seams;
}

// The tool commands one run has done. Items that name the same command (one image in two groups)
// would otherwise run it again on what it already removed, and fail there: the first runs it, the
// others wait for it and take its outcome. The key is the argument vectors themselves, since two
// different commands can read the same.
class RanCommands {
 public:
  using Command = std::vector<std::vector<std::string>>;

  Outcome once(const Command& command, const std::function<Outcome()>& run) {
    std::shared_ptr<Ran> ran;
    {
      std::lock_guard guard(lock_);
      auto& slot = ran_[command];
      if (!slot) slot = std::make_shared<Ran>();
      ran = slot;
    }
    std::call_once(ran->flag, [&] { ran->outcome = run(); });
    return ran->outcome;
  }

 private:
  struct Ran {
    std::once_flag flag;
    Outcome outcome;
  };
  std::mutex lock_;
  std::map<Command, std::shared_ptr<Ran>> ran_;
};

// The commands of the run whose item this thread is working on; none outside a run, where each
// work runs its own.
thread_local RanCommands* currentRun = nullptr;

class InRun {
 public:
  explicit InRun(RanCommands& run) : outer_(std::exchange(currentRun, &run)) {}
  ~InRun() { currentRun = outer_; }
  InRun(const InRun&) = delete;
  InRun& operator=(const InRun&) = delete;

 private:
  RanCommands* outer_;
};

Outcome actOnce(const OrvAction& action) {
  if (action.kind != OrvAction::Kind::commands || !currentRun) return action.act();
  return currentRun->once(action.commands, [&action] { return action.act(); });
}

// A move to the Trash passes the same guard as a delete (which also lets it into disks mounted
// below /media, /run/media and /mnt) and reaches the item the same way, from the root without
// following links: the Trash is no road around the guard. What it frees once the Trash is
// emptied is measured where it landed, which is what really moved.
Outcome trashMove(const Listed& listed) {
  const std::string& path = listed.path;
  const std::string doing = "Couldn't move " + platform::lastComponent(path) + " to the Trash";
  // A dangling link is still a name to move.
  if (!platform::lexists(path))
    return notFound(doing, platform::HeldItem::reach(platform::standardizePath(path)), listed.identity);
  auto base = OrvSafety::forTrash(path).base;
  if (!base) return Outcome::leftBehind(Outcome::Why::refused, "Refused to move " + path + " to the Trash");
  const platform::HeldItem item = platform::HeldItem::reach(platform::standardizePath(path));
  if (!item.held() || !item.now) return notFound(doing, item, listed.identity);
  if (!listed.identity) return Outcome::leftBehind(Outcome::Why::changed, appearedFailure(path));
  if (!item.holds(*listed.identity)) return Outcome::leftBehind(Outcome::Why::changed, changedFailure(path));
  const platform::Trashed trashed = platform::trashHeld(item);
  if (trashed.moved.changed) return Outcome::leftBehind(Outcome::Why::changed, changedFailure(path, trashed.moved.setAside));
  const auto& moved = trashed.path;
  if (!moved) {
    if (!platform::lexists(path)) return Outcome::alreadyGone();
    return Outcome::leftBehind(Outcome::Why::notMoved, "Couldn't move " + platform::lastComponent(path) + " to the Trash");
  }
  Outcome outcome = Outcome::finished(DiskScanner::usage(*moved).freeable, {.gone = {path}, .changed = {platform::parentPath(*moved)}});
  outcome.moved = true;
  // What it is in the Trash, taken there: the move changed its change time.
  outcome.trashed = {{.path = *moved,
                      .identity = platform::HeldItem::reach(*moved).now,
                      .origin = platform::standardizePath(path),
                      .bytes = outcome.bytes}};
  return outcome;
}

// What an action deletes or moves whole. Not the folders a tool compacts in place: what they
// still hold tells nothing of what the tool freed.
std::vector<std::string> removedPaths(const OrvAction& action) {
  switch (action.kind) {
    case OrvAction::Kind::removePaths:
    case OrvAction::Kind::trash: return action.paths;
    case OrvAction::Kind::admin: return action.adminRemoves;
    case OrvAction::Kind::custom:
    case OrvAction::Kind::commands: return action.frees;
  }
  return {};
}

// Works run on worker threads, where an escaping exception would end the program.
Outcome catching(const std::function<Outcome()>& work) {
  Outcome threw;
  try {
    return work();
  } catch (const std::exception& error) {
    threw = Outcome::leftBehind(Outcome::Why::threw, std::string("Failed: ") + error.what());
  } catch (...) {
    threw = Outcome::leftBehind(Outcome::Why::threw, "Failed for an unknown reason");
  }
  threw.namesItem = false;
  return threw;
}

// The opening of an item that is recorded, written before its work starts.
std::optional<History::Opened> opened(const Item& item, History::Unwritten& unwritten) {
  if (!item.record) return std::nullopt;
  const Record& record = *item.record;
  auto opening = History::open({record.category, record.name, item.expected, record.restore, record.paths});
  unwritten = std::move(opening.unwritten);
  return opening;
}

// Where a recorded item lies in the Trash: where a move put it, or, for a delete from the Trash,
// the item it removed there, as its opening found it.
std::vector<TrashPlace> placesOf(const Record& record, const Outcome& outcome, const std::optional<History::Opened>& opening) {
  if (!outcome.trashed.empty() || record.category != History::trashCategory || !opening) return outcome.trashed;
  std::vector<TrashPlace> places;
  for (std::size_t i = 0; i < record.paths.size() && i < opening->identities.size(); ++i)
    places.push_back({.path = record.paths[i], .identity = opening->identities[i]});
  return places;
}

// The work of one item, opened in the history before it starts and recorded the moment it is
// done: a run stopped half-way keeps the record of everything it finished, and a process killed
// half-way the opening of every item it had started.
Outcome perform(const Item& item, History::Unwritten& unwritten) {
  if (!item.work) return Outcome::finished(item.expected);
  const auto opening = opened(item, unwritten);
  const auto id = opening ? std::optional(opening->id) : std::nullopt;
  // The tests' seam changes the disk as another process would, behind the gate like the work.
  Outcome outcome = guarded([&item] {
    if (auto beforeWork = installed().get().beforeWork) beforeWork(item);
    return item.work();
  });
  if (outcome.went() && item.record)
    History::keepFirst(unwritten, History::append({item.record->category, item.record->name, outcome.bytes,
                                                   item.record->restore, outcome.state == State::left, id,
                                                   placesOf(*item.record, outcome, opening)}));
  else if (id)
    History::keepFirst(unwritten, History::close(*id));
  if (outcome.state == State::whole && item.putBackOf) {
    const auto& back = outcome.change.back;
    History::keepFirst(unwritten, History::appendPutBack(*item.putBackOf, back.empty() ? std::nullopt
                                                                                        : std::optional(back.front())));
  }
  return outcome;
}

// What a run's items did, counted, and the history compacted once for them all.
Result tallied(const std::vector<Item>& items, std::vector<Outcome> outcomes, const std::vector<History::Unwritten>& unwritten) {
  const std::size_t total = items.size();
  Result result;
  result.items = std::move(outcomes);
  for (std::size_t i = 0; i < total; ++i) {
    const Outcome& outcome = result.items[i];
    const Item& item = items[i];
    History::keepFirst(result.unwritten, unwritten[i]);
    add(result.change, outcome.change);
    switch (outcome.state) {
      case State::whole: ++result.whole; break;
      case State::gone:
        ++result.gone;
        result.goneNames.push_back(item.name);
        break;
      case State::left:
        ++result.left;
        if (outcome.partial) ++result.partial;
        result.leftNames.push_back(item.name);
        result.failures.push_back(failureLine(item.name, outcome));
        break;
    }
    result.bytes += outcome.bytes;
    if (outcome.moved) result.moved += outcome.bytes;
  }
  if (result.recorded() > 0) History::keepFirst(result.unwritten, History::compact());
  Removals::announce(result.change);
  return result;
}

}  // namespace

Outcome guarded(const std::function<Outcome()>& work) { return Disk::current()->change([&work] { return catching(work); }); }

void setSeams(Seams seams) { installed().set(std::move(seams)); }

std::vector<Result::Stayed> Result::stayed() const {
  std::vector<Stayed> stayed;
  for (const Outcome& outcome : items)
    if (outcome.state == State::left && stayed.size() < leftNames.size()) stayed.push_back({leftNames[stayed.size()], outcome});
  return stayed;
}

void Result::add(Result later) {
  std::move(later.items.begin(), later.items.end(), std::back_inserter(items));
  whole += later.whole;
  gone += later.gone;
  left += later.left;
  partial += later.partial;
  bytes += later.bytes;
  moved += later.moved;
  std::move(later.goneNames.begin(), later.goneNames.end(), std::back_inserter(goneNames));
  std::move(later.leftNames.begin(), later.leftNames.end(), std::back_inserter(leftNames));
  std::move(later.failures.begin(), later.failures.end(), std::back_inserter(failures));
  History::keepFirst(unwritten, std::move(later.unwritten));
  Road::add(change, later.change);
}

Result run(const Plan& plan, const Progress& progress) {
  const std::size_t total = plan.items.size();
  std::vector<Outcome> outcomes(total);
  std::vector<History::Unwritten> unwritten(total);
  std::atomic<std::size_t> finished = 0;
  RanCommands commands;
  // A SIGINT or SIGTERM in the middle of an item ends the process only once the item has stopped
  // and its record (the part that went) is written; no item starts after it.
  Disk::current()->holdEndings();
  auto one = [&](std::size_t i) {
    const Ending::Hold hold;
    if (Ending::ending()) return;
    const InRun in(commands);
    if (plan.starting) plan.starting(i);
    outcomes[i] = perform(plan.items[i], unwritten[i]);
    const std::size_t count = ++finished;
    if (progress) progress(count, total);
  };
  if (plan.parallel) {
    parallelFor(total, one);
  } else {
    for (std::size_t i = 0; i < total; ++i) one(i);
  }
  // The records of the items in flight are written: nothing is left to tell.
  if (Ending::ending()) Ending::waitForTheEnd();
  return tallied(plan.items, std::move(outcomes), unwritten);
}

struct Stream::Hold {
  Ending::Hold held;
  RanCommands commands;
};

Stream::Stream() {
  Disk::current()->holdEndings();
  hold_ = std::make_unique<Hold>();
}

Stream::~Stream() = default;

Outcome Stream::add(Item item) {
  History::Unwritten unwritten;
  const InRun in(hold_->commands);
  Outcome outcome = perform(item, unwritten);
  std::lock_guard<std::mutex> guard(lock_);
  items_.push_back(std::move(item));
  outcomes_.push_back(outcome);
  unwritten_.push_back(std::move(unwritten));
  return outcome;
}

Result Stream::finish() {
  if (Ending::ending()) Ending::waitForTheEnd();
  hold_.reset();
  std::lock_guard<std::mutex> guard(lock_);
  return tallied(items_, std::move(outcomes_), unwritten_);
}

Listed listing(const std::string& path) { return {path, platform::HeldItem::reach(platform::standardizePath(path)).now}; }

namespace {

// The delete of what a guard accepted, at the path it accepted, through the disk's gate: a
// demonstration refuses it wherever it is called from.
Outcome removeAccepted(const Listed& listed, const std::string& accepted, const Deleting& how = {}) {
  return Disk::current()->change([&] {
    const platform::HeldItem item = platform::HeldItem::reach(accepted);
    // Nothing was there when the list was made: whatever is there now is no item the user chose.
    if (!listed.identity && item.held())
      return item.now ? Outcome::leftBehind(Outcome::Why::changed, appearedFailure(listed.path)) : Outcome::alreadyGone();
    Outcome outcome = outcomeOf(accepted, removeReached(platform::DeleteKey(), item, listed.identity, how));
    if (outcome.state == State::gone)
      outcome = notFound("Couldn't delete " + platform::lastComponent(listed.path), item, listed.identity);
    if (outcome.state == State::whole) outcome.change.gone = {listed.path};
    return outcome;
  });
}

}  // namespace

Outcome removeTree(const Listed& item) {
  if (!platform::lexists(item.path))  // not even a dangling link left
    return notFound("Couldn't delete " + platform::lastComponent(item.path),
                    platform::HeldItem::reach(platform::standardizePath(item.path)), item.identity);
  if (!OrvSafety::acceptingBase(item.path)) return Outcome::leftBehind(Outcome::Why::refused, "Refused to delete " + item.path);
  return removeAccepted(item, platform::standardizePath(item.path));
}

Outcome removeTree(const Listed& item, const OrvSafety::Verdict& verdict, const Split& split) {
  if (!verdict.accepted)
    return Outcome::leftBehind(Outcome::Why::refused, "Refused to delete " + platform::lastComponent(item.path) + ": " +
                                                          (verdict.refusal ? verdict.refusal->why : "its guard refused it"));
  // A verdict goes with the path it was asked of, never another's item.
  if (*verdict.accepted != platform::standardizePath(item.path))
    return Outcome::leftBehind(Outcome::Why::refused,
                               "Refused to delete " + platform::lastComponent(item.path) + ": its guard judged another path");
  return removeAccepted(item, *verdict.accepted, {.clearProtection = verdict.clearsProtection, .split = split});
}

Outcome moveToTrash(const Listed& item) {
  // Not only a run's items call it (the Apps screen's uninstall, a public call, moves each of its
  // paths through it), so the move itself passes the disk's gate too.
  return Disk::current()->change([&item] { return trashMove(item); });
}

Item itemOf(const OrvItem& item, const std::string& category) {
  Item road{.name = item.name, .expected = item.freeable.value_or(0)};
  std::optional<std::string> restore = item.restoreHint ? item.restoreHint : std::optional<std::string>(item.detail);
  // A move to the Trash is recorded as one, which the history's reckoning reads from the hint: what
  // went there still takes its space, and can come back.
  if (item.action.kind == OrvAction::Kind::trash && !History::saysInTrash(item.restoreHint))
    restore = item.restoreHint ? trashHint + "; " + *item.restoreHint : trashHint;
  road.record = Record{item.historyCategory.value_or(category), item.historyName.value_or(item.revealPath.value_or(item.name)),
                       restore, removedPaths(item.action)};
  if (item.action.touchesNothing()) return road;
  road.work = [item] {
    // The road gates the work: the action runs ungated.
    Outcome outcome = actOnce(item.action);
    outcome.change = changeOf(item, outcome);
    // A tool's failure is its own words, which the road's messages put after the item's name.
    if (outcome.state == State::left) outcome.namesItem = item.action.failureNamesItem;
    if (outcome.state == State::whole && !outcome.measured) outcome.bytes = item.freeable.value_or(0);
    return outcome;
  };
  return road;
}

}  // namespace orvane::Road
