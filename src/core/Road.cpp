#include "core/Road.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <exception>
#include <iterator>
#include <limits>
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
#include "core/Wording.h"
#include "platform/ChildGroups.h"
#include "platform/FolderAccess.h"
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

void add(Removals::Change& into, Removals::Change&& change) {
  std::move(change.gone.begin(), change.gone.end(), std::back_inserter(into.gone));
  std::move(change.changed.begin(), change.changed.end(), std::back_inserter(into.changed));
  std::move(change.back.begin(), change.back.end(), std::back_inserter(into.back));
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

// Why an item stayed that its name no longer held as listed: a refusal, told in these words.
constexpr const char* notWhatWasListed = "what its name holds now isn't what was listed";
constexpr const char* appeared = "it appeared after the list was made";

Outcome leftAloneAs(const std::string& name, const std::string& reason) {
  Outcome outcome = Outcome::leftBehind(Outcome::Why::changed, name + " was left alone: " + reason);
  outcome.cause = reason;
  return outcome;
}

// What an item whose name holds something else than was listed says, and, where that other file
// couldn't go back to the name after a move took it (ListedMove::setAside), where it is now.
Outcome changedOutcome(const std::string& name, const std::optional<std::string>& setAside = std::nullopt) {
  if (!setAside) return leftAloneAs(name, notWhatWasListed);
  return leftAloneAs(name, "what its name held isn't what was listed, and that file couldn't go back to its name: it is now " +
                               homeForm(*setAside));
}

// A move the platform couldn't make, with its reason where the kernel tells it of the folder
// holding the item: a rename out of a folder needs leave to change it, whatever else stopped it.
std::string notMovedFailure(const std::string& doing, const std::string& path) {
  const std::string folder = platform::parentPath(path);
  switch (platform::changeRefusal(folder)) {
    case EROFS: return doing + ": its disk is mounted read-only";
    case EACCES:
    case EPERM: return doing + ": you may not change " + homeForm(folder) + ", the folder it's in";
    default: return doing;
  }
}

// A move to the Trash passes the same guard as a delete (which also lets it into disks mounted
// below /media, /run/media and /mnt) and reaches the item the same way, from the root without
// following links: the Trash is no road around the guard. What it frees once the Trash is
// emptied is measured where it landed, which is what really moved.
Outcome trashMove(const Listed& listed) {
  const std::string& path = listed.path;
  const std::string name = platform::lastComponent(path);
  const std::string doing = "Couldn't move " + name + " to the Trash";
  // A dangling link is still a name to move.
  if (!platform::lexists(path))
    return notFound(doing, platform::HeldItem::reach(platform::standardizePath(path)), listed.identity);
  const auto verdict = OrvSafety::forTrash(path);
  if (!verdict.base)
    return Outcome::leftBehind(Outcome::Why::refused,
                               joinedSentences({"Refused to move " + homeForm(path) + " to the Trash.",
                                                verdict.refusal ? verdict.refusal->why : ""}));
  const platform::HeldItem item = platform::HeldItem::reach(platform::standardizePath(path));
  if (!item.held() || !item.now) return notFound(doing, item, listed.identity);
  if (!listed.identity) return leftAloneAs(name, appeared);
  if (!item.holds(*listed.identity)) return changedOutcome(name);
  const platform::Trashed trashed = platform::trashHeld(item);
  if (trashed.moved.changed) return changedOutcome(name, trashed.moved.setAside);
  const auto& moved = trashed.path;
  if (!moved) {
    if (!platform::lexists(path)) return Outcome::alreadyGone();
    return Outcome::leftBehind(Outcome::Why::notMoved, notMovedFailure(doing, path));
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

// The names of Orvane's own that the opening of the item this thread works on gave its paths, by
// path as the guards accept it: its delete moves an item that is no folder there before unlinking
// it, so that one cut short is found there (History::open). None outside an item's work.
thread_local const std::vector<std::pair<std::string, std::string>>* ownNames = nullptr;

class WithOwnNames {
 public:
  WithOwnNames(const std::vector<std::string>& paths, const std::vector<std::string>& names) : outer_(ownNames) {
    for (std::size_t i = 0; i < paths.size() && i < names.size(); ++i)
      named_.emplace_back(platform::standardizePath(paths[i]), names[i]);
    ownNames = &named_;
  }
  ~WithOwnNames() { ownNames = outer_; }
  WithOwnNames(const WithOwnNames&) = delete;
  WithOwnNames& operator=(const WithOwnNames&) = delete;

 private:
  const std::vector<std::pair<std::string, std::string>>* outer_;
  std::vector<std::pair<std::string, std::string>> named_;
};

std::optional<std::string> ownNameOf(const std::string& accepted) {
  if (!ownNames) return std::nullopt;
  for (const auto& [path, name] : *ownNames)
    if (path == accepted) return name;
  return std::nullopt;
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
  const WithOwnNames named(opening ? item.record->paths : std::vector<std::string>{},
                           opening ? opening->ownNames : std::vector<std::string>{});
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

// What a run's items did, counted as each ends, on whichever worker did it, and told once the
// run is over: the names of what had gone and what stayed in the plan's order, the history
// compacted once for them all and the change announced. Each item is held no longer than its
// work: what is kept of it is its outcome where the plan keeps outcomes, and of one that didn't go
// whole its name and words.
class Tally {
 public:
  explicit Tally(bool keepsOutcomes, std::size_t total = 0) : keeps_(keepsOutcomes) {
    if (keeps_) result_.items.resize(total);
  }

  void add(std::size_t index, const Item& item, Outcome outcome, History::Unwritten unwritten) {
    std::lock_guard guard(lock_);
    if (unwritten && index < unwrittenAt_) {
      result_.unwritten = std::move(unwritten);
      unwrittenAt_ = index;
    }
    switch (outcome.state) {
      case State::whole: ++result_.whole; break;
      case State::gone:
        ++result_.gone;
        named_.push_back({index, item.name, std::nullopt});
        break;
      case State::left:
        ++result_.left;
        if (outcome.partial) ++result_.partial;
        named_.push_back({index, item.name, failureLine(item.name, outcome), outcome.leftAlone()});
        break;
    }
    result_.bytes += outcome.bytes;
    if (outcome.moved) result_.moved += outcome.bytes;
    if (!keeps_) {
      Road::add(result_.change, std::move(outcome.change));
      return;
    }
    if (index >= result_.items.size()) result_.items.resize(index + 1);
    result_.items[index] = std::move(outcome);
  }

  Result finish() {
    std::lock_guard guard(lock_);
    std::sort(named_.begin(), named_.end(), [](const Named& a, const Named& b) { return a.index < b.index; });
    for (auto& named : named_) {
      if (!named.line) {
        result_.goneNames.push_back(std::move(named.name));
        continue;
      }
      result_.leftNames.push_back(named.name);
      if (named.leftAlone) {
        result_.leftAlone.push_back(std::move(*named.line));
        result_.leftAloneNames.push_back(std::move(named.name));
      } else {
        result_.failures.push_back(std::move(*named.line));
      }
    }
    named_.clear();
    // Gathered in the plan's order where the outcomes are kept, as they ended where not.
    if (keeps_)
      for (const Outcome& outcome : result_.items) Road::add(result_.change, outcome.change);
    if (result_.recorded() > 0) History::keepFirst(result_.unwritten, History::compact());
    Removals::announce(result_.change);
    return std::move(result_);
  }

 private:
  // An item that didn't go whole: its failure's line where it stayed, none where it had gone.
  struct Named {
    std::size_t index;
    std::string name;
    std::optional<std::string> line;
    bool leftAlone = false;
  };
  std::mutex lock_;
  bool keeps_;
  Result result_;
  std::vector<Named> named_;
  std::size_t unwrittenAt_ = std::numeric_limits<std::size_t>::max();
};

// Where inside the item it stopped is a path below the home as ~/…, as every message writes one.
std::string removalCalled(const std::string& name, const std::string& path, const platform::Removal& removal) {
  const std::string reason = removal.reason(path, [](const std::string& where) { return homeForm(where); });
  if (removal.removed > 0) return name + " was only partly deleted: " + reason;
  return "Couldn't delete " + name + ": " + reason;
}

// A delete the walk to its item refused (a link in place of a folder on the way) touched nothing:
// it was refused, not stopped by something in use or protected.
Outcome unfinishedCalled(const std::string& name, const std::string& path, const platform::Removal& removal) {
  Outcome outcome = Outcome::leftBehind(
      removal.refusal ? Outcome::Why::refused : Outcome::Why::deleteStopped, removalCalled(name, path, removal),
      removal.partial(), removal.freed,
      {.changed = removal.partial() ? std::vector<std::string>{path} : std::vector<std::string>{}});
  outcome.error = removal.error;
  outcome.cause = removal.reason(path, [](const std::string& where) { return homeForm(where); });
  outcome.stated = "Couldn't delete " + name + ": " + removal.cause();
  return outcome;
}

// outcomeOf, its sentences calling the item `name`.
Outcome outcomeCalled(const std::string& name, const std::string& path, const platform::Removal& removal) {
  if (removal.changed) return changedOutcome(name, removal.setAside);
  // Someone else was first: it was missing, or went while this delete was on its way to it.
  if (removal.removed == 0 && (removal.error == ENOENT || removal.complete())) return Outcome::alreadyGone();
  if (!removal.complete()) return unfinishedCalled(name, path, removal);
  return Outcome::finished(removal.freed, {.gone = {path}});
}

}  // namespace

Outcome outcomeOf(const std::string& path, const platform::Removal& removal) {
  return outcomeCalled(platform::lastComponent(path), path, removal);
}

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
  std::move(later.leftAlone.begin(), later.leftAlone.end(), std::back_inserter(leftAlone));
  std::move(later.leftAloneNames.begin(), later.leftAloneNames.end(), std::back_inserter(leftAloneNames));
  History::keepFirst(unwritten, std::move(later.unwritten));
  Road::add(change, later.change);
}

Result run(const Plan& plan, const Progress& progress) {
  const std::size_t total = plan.size();
  Tally tally(plan.keepsOutcomes, total);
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
    std::optional<Item> made;
    const Item& item = plan.make ? made.emplace(plan.make(i)) : plan.items[i];
    History::Unwritten unwritten;
    Outcome outcome = perform(item, unwritten);
    if (plan.finished) plan.finished(i, outcome);
    tally.add(i, item, std::move(outcome), std::move(unwritten));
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
  return tally.finish();
}

struct Stream::Hold {
  Ending::Hold held;
  RanCommands commands;
};

// The items in the order they were added.
struct Stream::Tally {
  Road::Tally counted{true};
  std::atomic<std::size_t> added = 0;
};

Stream::Stream() {
  Disk::current()->holdEndings();
  hold_ = std::make_unique<Hold>();
  tally_ = std::make_unique<Tally>();
}

Stream::~Stream() = default;

Outcome Stream::add(Item item) {
  History::Unwritten unwritten;
  const InRun in(hold_->commands);
  Outcome outcome = perform(item, unwritten);
  tally_->counted.add(tally_->added++, item, outcome, std::move(unwritten));
  return outcome;
}

Result Stream::finish() {
  if (Ending::ending()) Ending::waitForTheEnd();
  hold_.reset();
  return tally_->counted.finish();
}

Listed listing(const std::string& path) { return {path, platform::HeldItem::reach(platform::standardizePath(path)).now}; }

namespace {

// The delete of what a guard accepted, at the path it accepted, through the disk's gate: a
// demonstration refuses it wherever it is called from. Its sentences call the item `name`.
Outcome removeAccepted(const Listed& listed, const std::string& accepted, const std::string& name,
                       const Deleting& how = {}) {
  return Disk::current()->change([&] {
    const platform::HeldItem item = platform::HeldItem::reach(accepted);
    // Nothing was there when the list was made: whatever is there now is no item the user chose.
    if (!listed.identity && item.held()) return item.now ? leftAloneAs(name, appeared) : Outcome::alreadyGone();
    Deleting deleting = how;
    deleting.ownName = ownNameOf(accepted);
    Outcome outcome = outcomeCalled(name, accepted, removeReached(platform::DeleteKey(), item, listed.identity, deleting));
    if (outcome.state == State::gone) outcome = notFound("Couldn't delete " + name, item, listed.identity);
    if (outcome.state == State::whole) outcome.change.gone = {listed.path};
    return outcome;
  });
}

}  // namespace

Outcome removeTree(const Listed& item, const std::string& called) {
  const std::string name = called.empty() ? platform::lastComponent(item.path) : called;
  if (!platform::lexists(item.path))  // not even a dangling link left
    return notFound("Couldn't delete " + name, platform::HeldItem::reach(platform::standardizePath(item.path)),
                    item.identity);
  if (!OrvSafety::acceptingBase(item.path))
    return Outcome::leftBehind(Outcome::Why::refused, "Refused to delete " + homeForm(item.path));
  return removeAccepted(item, platform::standardizePath(item.path), name);
}

Outcome removeTree(const Listed& item, const OrvSafety::Verdict& verdict, const Split& split) {
  const std::string name = platform::lastComponent(item.path);
  if (!verdict.accepted)
    return Outcome::leftBehind(Outcome::Why::refused, "Refused to delete " + name + ": " +
                                                          (verdict.refusal ? verdict.refusal->why : "its guard refused it"));
  // A verdict goes with the path it was asked of, never another's item.
  if (*verdict.accepted != platform::standardizePath(item.path))
    return Outcome::leftBehind(Outcome::Why::refused, "Refused to delete " + name + ": its guard judged another path");
  return removeAccepted(item, *verdict.accepted, name, {.clearProtection = verdict.clearsProtection, .split = split});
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
  const std::string recorded = item.historyCategory.value_or(category);
  // A delete from the Trash has no way back to tell, whatever the item's detail says.
  if (recorded == History::trashCategory) restore = std::nullopt;
  road.record = Record{recorded, item.historyName.value_or(item.revealPath.value_or(item.name)), restore,
                       removedPaths(item.action)};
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
