#include "providers/general/TrashActions.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <memory>
#include <mutex>
#include <variant>

#include "core/Discard.h"
#include "core/DiskScanner.h"
#include "core/History.h"
#include "core/Model.h"
#include "core/Parallel.h"
#include "core/Road.h"
#include "platform/Names.h"
#include "platform/Paths.h"
#include "platform/Held.h"
#include "platform/Memory.h"
#include "platform/Rename.h"
#include "platform/Trash.h"
#include "platform/Text.h"
#include "providers/general/TrashHistory.h"
#include "providers/general/TrashListing.h"
#include "providers/general/TrashRemoval.h"

namespace orvane {

namespace {

constexpr std::size_t progressStep = 50;
constexpr auto batchInterval = std::chrono::milliseconds(250);

using Batch = TrashActions::Sizes;
using Why = Road::Outcome::Why;
using TrashRemoval::changedSince;

bool leftForChange(const Road::Outcome& outcome) { return outcome.state == Road::Outcome::State::left && outcome.why == Why::changed; }

// An item found to be no longer the one listed. Another process acting on the same Trash (a Put
// Back or an Empty of another Orvane, a file manager) may have removed it while it was compared:
// what is no longer there is gone, not changed, and is looked for once the comparison failed.
Road::Outcome goneIfVanished(Road::Outcome outcome, const TrashItem& item) {
  if (!leftForChange(outcome)) return outcome;
  const platform::HeldItem now = platform::HeldItem::reach(item.path);
  return now.held() && !now.now ? Road::Outcome::alreadyGone() : outcome;
}

// Why an item couldn't go back; the screen words each (TrashTexts), by its Why.
enum class Unrestored { noOrigin, folderFailed, otherVolume, moveFailed };

Why whyOf(Unrestored reason) {
  switch (reason) {
    case Unrestored::noOrigin: return Why::noOrigin;
    case Unrestored::folderFailed: return Why::noFolder;
    case Unrestored::otherVolume: return Why::otherVolume;
    case Unrestored::moveFailed: return Why::notMoved;
  }
  return Why::notMoved;
}

// No words of its own: the report hands the reason back by its Why, and the screen words it.
Road::Outcome unrestored(Unrestored reason) { return Road::Outcome::leftBehind(whyOf(reason), ""); }

// "report.pdf" → ("report", ".pdf"); a leading dot alone is part of the name, not an extension.
std::pair<std::string, std::string> stemAndExtension(const std::string& name) {
  auto dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) return {name, ""};
  return {name.substr(0, dot), name.substr(dot)};
}

// Moves the held item to its origin, or to "name 2.ext", "name 3.ext" … when that is taken, into
// its original folder reached from the root the same way (and made where missing); the move itself
// refuses to overwrite, so a name taken meanwhile is skipped. Where it went, or why it couldn't.
std::variant<std::string, Unrestored> moveBack(const platform::HeldItem& from, const std::string& origin) {
  const std::string folder = platform::parentPath(origin);
  const platform::HeldFolder into = platform::HeldFolder::reachMaking(folder);
  if (!into.held()) return Unrestored::folderFailed;
  auto [stem, extension] = stemAndExtension(platform::lastComponent(origin));
  std::string name = platform::lastComponent(origin);
  for (int k = 2; k < 10'000; ++k) {
    const int error = platform::moveBetween(from.parent.fd(), from.name, into.fd(), name);
    if (error == 0) return platform::joinPath(folder, name);
    if (error == EXDEV) return Unrestored::otherVolume;
    if (error != EEXIST && error != ENOTEMPTY) return Unrestored::moveFailed;
    name = stem + " " + std::to_string(k) + extension;
  }
  return Unrestored::moveFailed;
}

// The road's work of putting one item back. What went back is no removal: it is announced (the
// item left the Trash and is there again where it came from) and marks the history entry of the
// move it undoes, but adds no record of its own. The item is reached from the root and moved from
// the folder that held it when it was compared with the listing.
Road::Outcome putBackItem(const TrashItem& item, const std::vector<TrashDir>& trashes) {
  if (!item.origin) return unrestored(Unrestored::noOrigin);
  // Looked at before the guard: a disk unmounted since the listing takes its Trash off the Trash
  // folders read now, and the item stays for that reason, not for want of a record.
  const platform::HeldItem held = platform::HeldItem::reach(item.path);
  if (!held.held() || !held.now) return Road::notFound("Couldn't put back " + item.name, held, item.identity);
  if (!TrashFolders::isInTrash(item.path, trashes)) return unrestored(Unrestored::noOrigin);
  if (!TrashListing::stillListed(item, held, trashes)) return changedSince(item);
  auto moved = moveBack(held, *item.origin);
  if (const auto* reason = std::get_if<Unrestored>(&moved)) {
    if (!platform::identityAt(held.parent.fd(), held.name)) return Road::Outcome::alreadyGone();
    return unrestored(*reason);
  }
  TrashFolders::forgetRecord(item.path, trashes);
  const std::string& target = std::get<std::string>(moved);
  return Road::Outcome::finished(0, {.gone = {item.path}, .changed = {*item.origin}, .back = {target}});
}

// The name an item went back under when its own was taken in its folder; absent when it kept it.
std::optional<std::string> renamedTo(const TrashItem& item, const Road::Outcome& outcome) {
  if (outcome.state != Road::Outcome::State::whole || !item.origin || outcome.change.back.empty()) return std::nullopt;
  const std::string name = platform::lastComponent(outcome.change.back.front());
  if (name == platform::lastComponent(*item.origin)) return std::nullopt;
  return name;
}

// A sample of a demonstration run has no work: the road answers it without touching the disk.
Road::Item roadItem(const TrashItem& item, std::function<Road::Outcome()> work) {
  return {.name = item.name, .work = item.sample ? nullptr : std::move(work), .expected = item.freeable.value_or(0)};
}

// The Trash folders as they are at the start of a run, read once for all its items, off the main
// thread: reading them reads the mount table, which a run of a hundred thousand items must not
// read for each.
using Trashes = std::shared_ptr<const std::vector<TrashDir>>;
Trashes currentTrashes() { return std::make_shared<const std::vector<TrashDir>>(TrashFolders::dirs()); }

using Items = std::shared_ptr<const std::vector<TrashItem>>;

// The outcomes of a run's items that its report tells of, kept as each item ends on the road's
// workers, with the item's place in the run: the road keeps none of them (Plan::keepsOutcomes),
// so a run of half a million items that all went holds nothing of them but their count.
class Told {
 public:
  using Tells = std::function<bool(std::size_t index, const Road::Outcome& outcome)>;
  explicit Told(Tells tells) : tells_(std::move(tells)) {}

  // The plan's `finished`, which keeps what tells_ lets through.
  static std::function<void(std::size_t, const Road::Outcome&)> keeping(const std::shared_ptr<Told>& told) {
    return [told](std::size_t index, const Road::Outcome& outcome) {
      if (!told->tells_(index, outcome)) return;
      std::lock_guard guard(told->lock_);
      told->kept_.emplace_back(index, outcome);
    };
  }
  // What was kept, in the order of the items; called once the run is over.
  std::vector<std::pair<std::size_t, Road::Outcome>> inOrder() {
    std::lock_guard guard(lock_);
    std::sort(kept_.begin(), kept_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return std::move(kept_);
  }

 private:
  Tells tells_;
  std::mutex lock_;
  std::vector<std::pair<std::size_t, Road::Outcome>> kept_;
};

bool stayed(std::size_t, const Road::Outcome& outcome) { return outcome.state == Road::Outcome::State::left; }

// A plan of `count` items, each made as its turn comes (Plan::make) and let go of once done; what
// the report tells of them is kept by `told`.
Road::Plan toldPlan(std::size_t count, std::function<Road::Item(std::size_t)> make, const std::shared_ptr<Told>& told) {
  return {.count = count, .make = std::move(make), .finished = Told::keeping(told), .keepsOutcomes = false};
}

// Deleting for good is recorded under "Trash" by where the item came from. Each item is deleted
// only while its Trash name still holds what the list showed. The items go one at a time, each
// recorded before the next starts, so a run killed half-way has a record of everything it
// finished; a folder is split among the workers, and `onUnit` runs after each of its units.
Road::Plan deletePlan(const Items& items, const Trashes& trashes, const std::shared_ptr<Told>& told,
                      std::function<void()> onUnit = nullptr) {
  return toldPlan(
      items->size(),
      [items, trashes, onUnit](std::size_t index) {
        const TrashItem& item = (*items)[index];
        Road::Item road = roadItem(item, [&item, trashes, onUnit]() -> Road::Outcome {
          return goneIfVanished(TrashRemoval::removeListed(item, *trashes, item.isDir, onUnit), item);
        });
        road.record = TrashHistory::deletedRecord(item.path, item.origin);
        return road;
      },
      told);
}

// What a delete left, sorted by why (see TrashActions::Deleted).
TrashActions::Deleted deleted(const std::vector<TrashItem>& items, Road::Result result, Told& told) {
  TrashActions::Deleted read;
  for (const auto& [i, outcome] : told.inOrder()) {
    if (leftForChange(outcome)) read.changed.push_back(items[i].name);
    else if (outcome.needsAdministrator()) read.admin.push_back(items[i]);
    else read.others.push_back({outcome.why, outcome.failure});
  }
  read.result = std::move(result);
  return read;
}

// The command that deletes the items as administrator in a terminal, each path one word.
std::string terminalCommand(const std::vector<std::string>& paths) {
  std::string command = "sudo rm -rf --one-file-system --";
  for (const auto& path : paths) command += " " + shellWord(path);
  return command;
}

// The one rm of an administrator's delete is the road's work: the first chosen item's work runs
// it for all, the others read what it did, so it passes the road's gate and runs when the road runs.
class AdminRun {
 public:
  explicit AdminRun(TrashActions::Administrator administrator) : administrator_(std::move(administrator)) {}

  void add(const std::string& path) { argv_.push_back(path); }
  Road::Outcome once() {
    std::call_once(once_, [&] {
      ran_ = administrator_.run ? administrator_.run(argv_)
                                : OrvAction::admin(argv_, {argv_.begin() + 4, argv_.end()}).act();
    });
    return ran_;
  }

 private:
  TrashActions::Administrator administrator_;
  std::vector<std::string> argv_ = {"/bin/rm", "-rf", "--one-file-system", "--"};
  std::once_flag once_;
  Road::Outcome ran_;
};

// Only what is still the item listed, directly inside a Trash folder, goes into the one argument
// vector: no shell ever sees a file name. rm stays off other file systems mounted inside (it tells
// them by device, so unlike Orvane's own delete it can't see a bind mount of the same device).
// What each item holds is measured first: the administrator's delete can't count what it frees.
// Named as what rm removes, the paths also hold it to them where Orvane is already root. What
// each item frees, absent for one left out.
std::vector<std::optional<ByteCount>> chooseForAdmin(const std::vector<TrashItem>& items,
                                                     const std::vector<TrashDir>& trashes, AdminRun& run) {
  std::vector<std::optional<ByteCount>> freed(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    const TrashItem& item = items[i];
    if (!TrashFolders::isInTrash(item.path, trashes) ||
        !TrashListing::stillListed(item, platform::HeldItem::reach(item.path), trashes))
      continue;
    freed[i] = DiskScanner::usage(item.path).freeable;
    run.add(item.path);
  }
  return freed;
}

// One item's end in the administrator's delete: one left out is gone or changed; where no password
// can be asked for, nothing runs; else the one rm runs, and the item is gone when its path is.
Road::Outcome adminItemOutcome(const TrashItem& item, std::optional<ByteCount> freed, AdminRun& run,
                               const std::optional<Failure>& unavailable, const std::vector<TrashDir>& trashes) {
  if (!freed) {
    if (!platform::lexists(item.path)) return Road::Outcome::alreadyGone();
    return changedSince(item);
  }
  if (unavailable) return Road::Outcome::leftBehind(Why::unavailable, unavailable->why);
  const Road::Outcome ran = run.once();
  if (platform::lexists(item.path))
    return ran.state == Road::Outcome::State::left ? Road::Outcome::leftBehind(ran.why, ran.failure)
                                                : Road::Outcome::leftBehind(Why::toolFailed, "protected");
  TrashFolders::forgetRecord(item.path, trashes);
  return Road::Outcome::finished(*freed, {.gone = {item.path}});
}

// The administrator's delete of the items as one rm; `unasked` learns why no password can be
// asked for, when none can: then nothing runs.
Road::Plan adminPlan(const Items& items, const Trashes& trashes, const TrashActions::Administrator& administrator,
                     std::optional<Failure>& unasked, const std::shared_ptr<Told>& told) {
  const std::optional<Failure> unavailable =
      administrator.unavailable ? administrator.unavailable() : OrvAction::administratorUnavailable();
  auto run = std::make_shared<AdminRun>(administrator);
  auto freed = std::make_shared<const std::vector<std::optional<ByteCount>>>(chooseForAdmin(*items, *trashes, *run));
  unasked = unavailable;
  return toldPlan(
      items->size(),
      [items, freed, run, unavailable, trashes](std::size_t index) -> Road::Item {
        const TrashItem& item = (*items)[index];
        return {.name = item.name,
                .work = [&item, freed = (*freed)[index], run, unavailable, trashes] {
                  return adminItemOutcome(item, freed, *run, unavailable, *trashes);
                },
                .record = TrashHistory::deletedRecord(item.path, item.origin)};
      },
      told);
}

// What the administrator's delete did (see TrashActions::AdminDeleted).
TrashActions::AdminDeleted adminDeleted(const std::vector<TrashItem>& items, Road::Result result,
                                        std::optional<Failure> unasked, Told& told) {
  TrashActions::AdminDeleted read;
  for (const auto& [i, outcome] : told.inOrder()) {
    if (leftForChange(outcome)) {
      read.changed.push_back(items[i].name);
      continue;
    }
    read.stayed.push_back(items[i].path);
    if (read.why == Why::none) {
      read.failure = outcome.failed();
      read.why = outcome.why;
    }
  }
  // No password could be asked for: what would have run is the user's to run in a terminal.
  if (!read.stayed.empty() && unasked) read.command = terminalCommand(read.stayed);
  read.unasked = std::move(unasked);
  read.result = std::move(result);
  return read;
}

constexpr Unrestored allUnrestored[] = {Unrestored::noOrigin, Unrestored::folderFailed, Unrestored::otherVolume,
                                        Unrestored::moveFailed};

// What a Put Back did (see TrashActions::PutBack).
TrashActions::PutBack putBackRead(const std::vector<TrashItem>& given, Road::Result result, Told& told) {
  TrashActions::PutBack read;
  const auto kept = told.inOrder();
  for (const auto& [i, outcome] : kept)
    if (auto name = renamedTo(given[i], outcome)) read.renamed.emplace_back(given[i].name, *name);
  for (Unrestored reason : allUnrestored) {
    std::vector<std::string> names;
    for (const auto& [i, outcome] : kept)
      if (outcome.state == Road::Outcome::State::left && outcome.why == whyOf(reason)) names.push_back(given[i].name);
    if (!names.empty()) read.unrestored.push_back({whyOf(reason), std::move(names)});
  }
  for (const auto& [i, outcome] : kept) {
    if (outcome.state != Road::Outcome::State::left) continue;
    bool unrestored = false;
    for (Unrestored reason : allUnrestored) unrestored = unrestored || outcome.why == whyOf(reason);
    if (unrestored) continue;
    if (leftForChange(outcome)) read.changed.push_back(given[i].name);
    else read.refused.push_back({outcome.why, outcome.failure});
  }
  read.result = std::move(result);
  return read;
}

}  // namespace

TrashActions::TrashActions(LifeToken::Starter startWork, Administrator administrator)
    : administrator_(std::move(administrator)), life_(std::move(startWork)) {}
TrashActions::~TrashActions() = default;

void TrashActions::list(std::function<void(TrashListing::Result)> done) {
  life_.run([] { return TrashListing::read(); }, std::move(done));
}

// Each batch and the last step come back through the main queue.
void TrashActions::measure(std::vector<std::string> folders, std::function<void(const Sizes&)> batch,
                           std::function<void()> done) {
  life_.start([folders = std::move(folders), batch = std::move(batch),
               done = std::move(done)](const LifeToken::Handle& life) {
    std::mutex lock;
    Batch pending;
    auto lastFlush = std::chrono::steady_clock::now();
    parallelFor(folders.size(), [&](std::size_t i) {
      auto usage = DiskScanner::usage(folders[i]);
      Batch taken;
      {
        std::lock_guard guard(lock);
        pending[folders[i]] = {usage.size, usage.freeable};
        auto now = std::chrono::steady_clock::now();
        if (now - lastFlush > batchInterval) {
          taken.swap(pending);
          lastFlush = now;
        }
      }
      if (!taken.empty()) life.post([batch, taken] { batch(taken); });
    });
    life.post([batch, done, rest = std::move(pending)] {
      batch(rest);
      done();
    });
  });
}

template <class Report>
void TrashActions::travel(std::function<Road::Plan(const LifeToken::Handle&)> plan, std::function<void()> afterwards,
                          Progress progress, std::function<Report(Road::Result)> read,
                          std::function<void(const Report&)> done) {
  // The road runs to its end even when the model goes meanwhile: only the reports stop.
  life_.start([plan = std::move(plan), afterwards = std::move(afterwards), progress = std::move(progress),
               read = std::move(read), done = std::move(done)](const LifeToken::Handle& life) mutable {
    // A run of one item tells its progress itself, by the units of its folder.
    Road::Result result = Road::run(plan(life), [&progress, &life](std::size_t finished, std::size_t total) {
      if (total > 1 && (finished % progressStep == 0 || finished == total))
        life.post([finishedNow = progress.finished, finished] { finishedNow(static_cast<int>(finished)); });
    });
    plan = nullptr;
    if (afterwards) afterwards();
    // Moved, not copied: the report holds the paths of every item of the run that went. It is
    // freed off the main thread once read, as are the items `done` holds; what the run itself held
    // goes back to the system now (the plan and the reading let go of the items listed here, which
    // go back to it where their last holder frees them: discard), and what they hold once freed.
    const std::size_t count = static_cast<std::size_t>(result.whole + result.gone + result.left);
    auto report = std::make_shared<Report>(read(std::move(result)));
    read = nullptr;
    platform::giveBackFreed();
    life.post([report = std::move(report), done = std::move(done), count]() mutable {
      done(*report);
      discard(std::make_shared<std::function<void(const Report&)>>(std::move(done)), count);
      discard(std::move(report), count);
    });
  });
}

// The items go to the road as the list showed them: whether each is still in a Trash folder, and
// still the item listed, is decided off the main thread, with the Trash folders read once.
void TrashActions::deleteItems(Items taken, Progress progress, std::function<void(const Deleted&)> done) {
  auto told = std::make_shared<Told>(stayed);
  auto plan = [taken, progress, told](const LifeToken::Handle& life) {
    const Trashes trashes = currentTrashes();
    const TrashItem& first = taken->front();
    if (taken->size() > 1 || first.sample || !TrashFolders::isInTrash(first.path, *trashes))
      return deletePlan(taken, trashes, told);
    // A run of one item tells its progress itself, by the units of its folder.
    const int units = static_cast<int>(TrashRemoval::units({first.path}).size()) + 1;
    life.post([total = progress.total, units] { total(units); });
    auto finished = std::make_shared<std::atomic<int>>(0);
    return deletePlan(taken, trashes, told, [life, finished, step = progress.finished] {
      const int count = ++*finished;
      if (count % static_cast<int>(progressStep) == 0) life.post([step, count] { step(count); });
    });
  };
  travel<Deleted>(
      plan, nullptr, std::move(progress),
      [taken, told](Road::Result result) { return deleted(*taken, std::move(result), *told); }, std::move(done));
}

void TrashActions::deleteAsAdministrator(Items items, Progress progress,
                                         std::function<void(const AdminDeleted&)> done) {
  // Why no password could be asked for, when none could: the plan finds it, the report tells it.
  auto unasked = std::make_shared<std::optional<Failure>>();
  auto told = std::make_shared<Told>(stayed);
  auto plan = [items, unasked, told, administrator = administrator_](const LifeToken::Handle&) {
    return adminPlan(items, currentTrashes(), administrator, *unasked, told);
  };
  travel<AdminDeleted>(
      plan, nullptr, std::move(progress),
      [items, unasked, told](Road::Result result) { return adminDeleted(*items, std::move(result), *unasked, *told); },
      std::move(done));
}

void TrashActions::emptyTrash(Items listed, Progress progress, std::function<void(const Deleted&)> done) {
  auto told = std::make_shared<Told>(stayed);
  // After the records of the deleted items went: what is left without its item is an orphan.
  travel<Deleted>([listed, told](const LifeToken::Handle&) { return deletePlan(listed, currentTrashes(), told); },
                  [] { TrashRemoval::removeOrphanRecords(); }, std::move(progress),
                  [listed, told](Road::Result result) { return deleted(*listed, std::move(result), *told); },
                  std::move(done));
}

// Shared rather than copied into each step: a Put Back of a hundred thousand items copies none.
void TrashActions::putBack(Items given, Items listed, Progress progress, std::function<void(const PutBack&)> done) {
  // What the report tells: what stayed, and what went back under another name.
  auto told = std::make_shared<Told>([given](std::size_t index, const Road::Outcome& outcome) {
    return outcome.state == Road::Outcome::State::left || renamedTo((*given)[index], outcome).has_value();
  });
  auto plan = [given, listed, told](const LifeToken::Handle&) {
    // Each item's record is read before the move drops it, and the history entries the moves undo
    // are found for all at once: each is marked as its item goes back.
    const Trashes trashes = currentTrashes();
    auto undoes = std::make_shared<const std::map<std::size_t, std::string>>(TrashHistory::entriesPutBack(
        *given, *listed, [&trashes](const TrashItem& item) -> std::optional<TimePoint> {
          if (item.sample) return std::nullopt;
          return TrashHistory::recordedDeletion(item.path, *trashes);
        }));
    return toldPlan(
        given->size(),
        [given, trashes, undoes](std::size_t index) {
          const TrashItem& item = (*given)[index];
          Road::Item road =
              roadItem(item, [&item, trashes] { return goneIfVanished(putBackItem(item, *trashes), item); });
          if (const auto undone = undoes->find(index); undone != undoes->end()) road.putBackOf = undone->second;
          return road;
        },
        told);
  };
  travel<PutBack>(std::move(plan), nullptr, std::move(progress),
                  [given, told](Road::Result result) { return putBackRead(*given, std::move(result), *told); },
                  std::move(done));
}

}  // namespace orvane
