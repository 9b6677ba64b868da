#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <mutex>
#include <variant>

#include "core/Discard.h"
#include "core/DiskScanner.h"
#include "core/History.h"
#include "core/Model.h"
#include "core/Road.h"
#include "core/Wording.h"
#include "platform/Format.h"
#include "platform/Names.h"
#include "platform/Paths.h"
#include "platform/Held.h"
#include "platform/Trash.h"
#include "platform/Text.h"
#include "providers/general/TrashHistory.h"
#include "providers/general/TrashListing.h"
#include "providers/general/TrashModel.h"
#include "providers/general/TrashRemoval.h"

namespace orvane {

namespace {

constexpr std::size_t progressStep = 50;

std::string itemsCount(long long count) { return counted(count, "item", "items"); }

// "1 item needs administrator rights to delete.", "2 items need …".
std::string needAdmin(long long count) {
  return itemsCount(count) + " " + std::string(agreeing(count, "needs", "need")) + " administrator rights to delete.";
}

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

// "report.pdf was left alone: …", "3 items were left alone (a, b, c): …"; empty for none.
std::string changedSentence(const std::vector<std::string>& names);

// Why an item couldn't go back; each reason closes its own sentence of the message.
enum class Unrestored { noOrigin, folderFailed, otherVolume, moveFailed };

std::string reasonText(Unrestored reason) {
  switch (reason) {
    case Unrestored::noOrigin: return "no original location recorded";
    case Unrestored::folderFailed: return "its original folder couldn't be created";
    case Unrestored::otherVolume: return "its original folder is on another volume; move it by hand";
    case Unrestored::moveFailed: return "it couldn't be moved";
  }
  return "";
}

Why whyOf(Unrestored reason) {
  switch (reason) {
    case Unrestored::noOrigin: return Why::noOrigin;
    case Unrestored::folderFailed: return Why::noFolder;
    case Unrestored::otherVolume: return Why::otherVolume;
    case Unrestored::moveFailed: return Why::notMoved;
  }
  return Why::notMoved;
}

Road::Outcome unrestored(Unrestored reason) { return Road::Outcome::leftBehind(whyOf(reason), reasonText(reason)); }

std::string namesList(const std::vector<std::string>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size() && i < 3; ++i) text += (i ? ", " : "") + names[i];
  return names.size() > 3 ? text + "…" : text;
}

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

// "note.txt went back as note 2.txt: its own name was taken there.", "3 items went back under
// other names (a 2, b 2, c 2): theirs were taken there."; empty for none. Each pair is the name
// the item had and the one it has now.
std::string renamedSentence(const std::vector<std::pair<std::string, std::string>>& renamed) {
  if (renamed.empty()) return "";
  if (renamed.size() == 1)
    return renamed.front().first + " went back as " + renamed.front().second + ": its own name was taken there.";
  std::vector<std::string> names;
  for (const auto& [was, now] : renamed) names.push_back(now);
  std::sort(names.begin(), names.end());
  return itemsCount(static_cast<long long>(names.size())) + " went back under other names (" + namesList(names) +
         "): theirs were taken there.";
}

std::string changedSentence(const std::vector<std::string>& names) {
  if (names.empty()) return "";
  if (names.size() == 1)
    return names.front() + " was left alone: the Trash holds something else under its name now, or it was "
                           "trashed again, since it was listed.";
  return itemsCount(static_cast<long long>(names.size())) + " were left alone (" + namesList(names) +
         "): the Trash holds something else under their names now, or they were trashed again, since they were listed.";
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

// Deleting for good is recorded under "Trash" by where the item came from. Each item is deleted
// only while its Trash name still holds what the list showed. The items go one at a time, each
// recorded before the next starts, so a run killed half-way has a record of everything it
// finished; a folder is split among the workers, and `onUnit` runs after each of its units.
using Items = std::shared_ptr<const std::vector<TrashItem>>;

Road::Plan deletePlan(const Items& items, const Trashes& trashes, std::function<void()> onUnit = nullptr) {
  Road::Plan plan;
  plan.items.reserve(items->size());
  for (const auto& item : *items) {
    Road::Item road = roadItem(item, [&item, items, trashes, onUnit]() -> Road::Outcome {
      return goneIfVanished(TrashRemoval::removeListed(item, *trashes, item.isDir, onUnit), item);
    });
    road.record = TrashHistory::deletedRecord(item.path, item.origin);
    plan.items.push_back(std::move(road));
  }
  return plan;
}

// What a delete left, sorted by why: what the administrator may delete still (its permissions
// stopped it), what changed since it was listed, and what stayed for a reason of its own (a
// file system mounted inside, the guard, demonstration mode), in the road's words.
struct Leftovers {
  std::vector<TrashItem> admin;
  std::vector<std::string> changed;
  std::vector<std::string> others;

  Leftovers(const std::vector<TrashItem>& items, const Road::Result& result) {
    for (std::size_t i = 0; i < items.size(); ++i) {
      const Road::Outcome& outcome = result.items[i];
      if (outcome.state != Road::Outcome::State::left) continue;
      if (leftForChange(outcome)) changed.push_back(items[i].name);
      else if (outcome.needsAdministrator()) admin.push_back(items[i]);
      else others.push_back(outcome.failure);
    }
  }
  bool empty() const { return admin.empty() && changed.empty() && others.empty(); }
  std::string rest() const { return joinedSentences({changedSentence(changed), Road::failedSentence(others)}); }
};

std::vector<std::string> pathsOf(const std::vector<TrashItem>& items) {
  std::vector<std::string> paths;
  for (const auto& item : items) paths.push_back(item.path);
  return paths;
}

std::string withGone(const std::string& text, const Road::Result& result) {
  return joinedSentences({text, Road::goneSentence(result, false)});
}

// "Deleted 3 items, freed about 2 MB." and, after it, what had already gone.
std::string deletedLine(const Road::Result& result) {
  return withGone(History::withUnwritten(
                      "Deleted " + itemsCount(result.whole) + ", freed about " + byteFormatter(result.bytes) + ".",
                      result.unwritten),
                  result);
}

// What a delete of the Trash screen says: what went, then what stayed and why. A run in which
// nothing went says only why.
std::string deleteMessage(const Road::Result& result, const Leftovers& left, const std::string& adminPrefix = "") {
  const std::string admin = left.admin.empty() ? "" : adminPrefix + needAdmin(static_cast<long long>(left.admin.size()));
  if (left.empty()) return deletedLine(result);
  if (result.whole == 0 && result.gone == 0)
    return History::withUnwritten(joinedSentences({admin, left.rest()}), result.unwritten);
  return joinedSentences({deletedLine(result), admin, left.rest()});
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
  explicit AdminRun(TrashModel::Administrator administrator) : administrator_(std::move(administrator)) {}

  void add(const std::string& path) { argv_.push_back(path); }
  Road::Outcome once() {
    std::call_once(once_, [&] {
      ran_ = administrator_.run ? administrator_.run(argv_)
                                : OrvAction::admin(argv_, {argv_.begin() + 4, argv_.end()}).act();
    });
    return ran_;
  }

 private:
  TrashModel::Administrator administrator_;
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
                               const std::optional<std::string>& unavailable, const std::vector<TrashDir>& trashes) {
  if (!freed) {
    if (!platform::lexists(item.path)) return Road::Outcome::alreadyGone();
    return changedSince(item);
  }
  if (unavailable) return Road::Outcome::leftBehind(Why::unavailable, *unavailable);
  const Road::Outcome ran = run.once();
  if (platform::lexists(item.path))
    return ran.state == Road::Outcome::State::left ? Road::Outcome::leftBehind(ran.why, ran.failure)
                                                : Road::Outcome::leftBehind(Why::toolFailed, "protected");
  TrashFolders::forgetRecord(item.path, trashes);
  return Road::Outcome::finished(*freed, {.gone = {item.path}});
}

// The administrator's delete of the items as one rm; `unasked` learns why no password can be
// asked for, when none can: then nothing runs.
Road::Plan adminPlan(const Items& items, const Trashes& trashes, const TrashModel::Administrator& administrator,
                     std::optional<std::string>& unasked) {
  std::optional<std::string> unavailable;
  if (administrator.unavailable) unavailable = administrator.unavailable();
  else if (auto failed = OrvAction::administratorUnavailable()) unavailable = failed->why;
  auto run = std::make_shared<AdminRun>(administrator);
  const std::vector<std::optional<ByteCount>> freed = chooseForAdmin(*items, *trashes, *run);
  unasked = unavailable;
  Road::Plan made;
  for (std::size_t i = 0; i < items->size(); ++i) {
    const TrashItem& item = (*items)[i];
    made.items.push_back({.name = item.name,
                          .work = [&item, items, freed = freed[i], run, unavailable, trashes] {
                            return adminItemOutcome(item, freed, *run, unavailable, *trashes);
                          },
                          .record = TrashHistory::deletedRecord(item.path, item.origin)});
  }
  return made;
}

// What the administrator's delete left: the paths that stayed, the names of what changed since it
// was listed, and the first reason something stayed.
struct AdminLeftovers {
  std::vector<std::string> paths;
  std::vector<std::string> changed;
  std::string failure;
  Why why = Why::none;

  AdminLeftovers(const std::vector<TrashItem>& items, const Road::Result& result) {
    for (std::size_t i = 0; i < items.size(); ++i) {
      const auto& outcome = result.items[i];
      if (outcome.state != Road::Outcome::State::left) continue;
      if (leftForChange(outcome)) {
        changed.push_back(items[i].name);
        continue;
      }
      paths.push_back(items[i].path);
      if (why == Why::none) {
        failure = outcome.failure;
        why = outcome.why;
      }
    }
  }
  bool cancelled(const Road::Result& result) const {
    return !paths.empty() && why == Why::cancelled && result.whole == 0;
  }
};

// What the administrator's delete says: cancelled; why no password could be asked for; the
// system's own reason, as rm gave it, when even it stopped; or what went. Then what changed.
std::string adminMessage(const Road::Result& result, const AdminLeftovers& left, bool unasked) {
  const std::string changed = changedSentence(left.changed);
  if (left.cancelled(result)) return joinedSentences({"Cancelled. Nothing was deleted.", changed});
  if (!left.paths.empty() && unasked) return joinedSentences({left.failure, changed});
  if (!left.paths.empty()) {
    const std::string what = left.paths.size() == 1 ? platform::lastComponent(left.paths.front())
                                                    : itemsCount(static_cast<long long>(left.paths.size()));
    return joinedSentences({"Couldn't delete " + what + " even with administrator rights: " + left.failure, changed});
  }
  const std::string text = withGone(
      History::withUnwritten("Deleted " + counted(result.whole, "protected item", "protected items") + ".",
                             result.unwritten),
      result);
  return joinedSentences({text, changed});
}

}  // namespace

void TrashModel::travel(std::size_t count, std::function<Road::Plan(const LifeToken::Handle&)> plan,
                        std::function<void()> afterwards, std::function<void(const Road::Result&)> finish) {
  assign(busy_, true, "busy");
  assign(message_, std::optional<std::string>(), "message");
  assign(progress_, 0, "progress");
  assign(progressTotal_, static_cast<int>(count), "progressTotal");
  // The road runs to its end even when the model goes meanwhile: only the reports stop.
  life_.start([this, plan = std::move(plan), afterwards = std::move(afterwards),
               finish = std::move(finish)](const LifeToken::Handle& life) {
    // A run of one item tells its progress itself, by the units of its folder.
    Road::Result result = Road::run(plan(life), [this, &life](std::size_t finished, std::size_t total) {
      if (total > 1 && (finished % progressStep == 0 || finished == total))
        life.post([this, finished] { assign(progress_, static_cast<int>(finished), "progress"); });
    });
    if (afterwards) afterwards();
    // Moved, not copied: the result holds an entry and the paths of every item of the run. It is
    // freed off the main thread once read, as are the items `finish` holds.
    life.post([this, ran = std::make_shared<Road::Result>(std::move(result)), finish = std::move(finish)]() mutable {
      assign(busy_, false, "busy");
      finish(*ran);
      const std::size_t count = ran->items.size();
      discard(std::make_shared<std::function<void(const Road::Result&)>>(std::move(finish)), count);
      discard(std::move(ran), count);
    });
  });
}

TrashModel::Chosen TrashModel::chosenNow(const std::vector<TrashItem>& items) const {
  bool whole = items.size() == selectedCount();
  if (whole && !allSelected())
    for (const auto& item : items)
      if (!isSelected(item.path)) {
        whole = false;
        break;
      }
  return {whole, selectionChanges_};
}

void TrashModel::forget(const std::vector<TrashItem>& items, Chosen chosen) {
  if (selectedCount() == 0) return;
  if (chosen.whole && chosen.changes == selectionChanges_) return setSelection({});
  auto kept = selection();
  for (const auto& item : items) kept.erase(item.path);
  setSelection(std::move(kept));
}

// What the ordinary delete left for the administrator, as it was listed, so that the
// administrator's delete too acts only on what the user chose.
void TrashModel::setNeedsAdmin(std::vector<TrashItem> items) {
  adminItems_ = std::move(items);
  assign(needsAdmin_, pathsOf(adminItems_), "needsAdmin");
}

// The items go to the road as the list showed them: whether each is still in a Trash folder, and
// still the item listed, is decided off the main thread, with the Trash folders read once.
void TrashModel::deleteItems(std::vector<TrashItem> given, std::function<void()> completion) {
  deleteShared(std::make_shared<const std::vector<TrashItem>>(std::move(given)), std::move(completion));
}

void TrashModel::deleteShared(Items taken, std::function<void()> completion) {
  if (!taken || taken->empty() || busy_) return;
  const Chosen chosen = chosenNow(*taken);
  setNeedsAdmin({});
  assign(adminCommand_, std::optional<std::string>(), "adminCommand");
  auto plan = [this, taken](const LifeToken::Handle& life) {
    const Trashes trashes = currentTrashes();
    const TrashItem& first = taken->front();
    if (taken->size() > 1 || first.sample || !TrashFolders::isInTrash(first.path, *trashes))
      return deletePlan(taken, trashes);
    // A run of one item tells its progress itself, by the units of its folder.
    const int total = static_cast<int>(TrashRemoval::units({first.path}).size()) + 1;
    life.post([this, total] { assign(progressTotal_, total, "progressTotal"); });
    auto finished = std::make_shared<std::atomic<int>>(0);
    Items alone = std::make_shared<const std::vector<TrashItem>>(std::vector<TrashItem>{first});
    return deletePlan(alone, trashes, [this, life, finished] {
      const int count = ++*finished;
      if (count % static_cast<int>(progressStep) == 0) life.post([this, count] { assign(progress_, count, "progress"); });
    });
  };
  travel(taken->size(), plan, nullptr, [this, taken, chosen, completion = std::move(completion)](const Road::Result& result) {
    const Leftovers left(*taken, result);
    setNeedsAdmin(left.admin);
    assign(message_, std::optional<std::string>(deleteMessage(result, left)), "message");
    forget(*taken, chosen);
    load();
    if (completion) completion();
  });
}

void TrashModel::deleteWithAdmin(std::function<void()> completion) {
  if (adminItems_.empty() || busy_) return;
  auto items = std::make_shared<const std::vector<TrashItem>>(adminItems_);
  // Why no password could be asked for, when none could: the plan finds it, the message tells it.
  auto unasked = std::make_shared<std::optional<std::string>>();
  auto plan = [items, unasked, administrator = administrator_](const LifeToken::Handle&) {
    return adminPlan(items, currentTrashes(), administrator, *unasked);
  };
  travel(items->size(), plan, nullptr, [this, items, unasked, completion = std::move(completion)](const Road::Result& result) {
    const AdminLeftovers left(*items, result);
    if (!left.cancelled(result)) {
      setNeedsAdmin({});
      if (!left.paths.empty()) assign(blocked_, left.paths, "blocked");
      // No password could be asked for: what would have run is the user's to run in a terminal.
      if (!left.paths.empty() && *unasked)
        assign(adminCommand_, std::optional<std::string>(terminalCommand(left.paths)), "adminCommand");
    }
    assign(message_, std::optional<std::string>(adminMessage(result, left, unasked->has_value())), "message");
    load();
    if (completion) completion();
  });
}

void TrashModel::emptyWholeTrash(std::function<void()> completion, Items listed) {
  if (busy_) return;
  Items targeted = listed ? std::move(listed) : Items(items_);
  setNeedsAdmin({});
  assign(adminCommand_, std::optional<std::string>(), "adminCommand");
  // After the records of the deleted items went: what is left without its item is an orphan.
  travel(targeted->size(), [targeted](const LifeToken::Handle&) { return deletePlan(targeted, currentTrashes()); },
         [] { TrashRemoval::removeOrphanRecords(); },
         [this, targeted, completion = std::move(completion)](const Road::Result& result) {
           const Leftovers left(*targeted, result);
           if (left.empty()) {
             assign(blocked_, std::vector<std::string>(), "blocked");
             const std::string text = History::withUnwritten("Emptied the Trash.", result.unwritten);
             assign(message_, std::optional<std::string>(withGone(text, result)), "message");
           } else {
             setNeedsAdmin(left.admin);
             assign(message_, std::optional<std::string>(deleteMessage(result, left, "Couldn't empty the Trash: ")), "message");
           }
           load();
           if (completion) completion();
         });
}

void TrashModel::putBack(std::vector<TrashItem> items) {
  putBackShared(std::make_shared<const std::vector<TrashItem>>(std::move(items)));
}

// Shared rather than copied into each step: a Put Back of a hundred thousand items copies none.
void TrashModel::putBackShared(Items given) {
  if (!given || given->empty() || busy_) return;
  const Chosen chosen = chosenNow(*given);
  Items listed = items_;  // shared, not copied
  auto plan = [given, listed](const LifeToken::Handle&) {
    // Each item's record is read before the move drops it, and the history entries the moves undo
    // are found for all at once: each is marked as its item goes back.
    const Trashes trashes = currentTrashes();
    std::vector<TrashHistory::Restored> dated;
    std::vector<std::size_t> datedIndex;
    for (std::size_t i = 0; i < given->size(); ++i) {
      const TrashItem& item = (*given)[i];
      if (item.sample || !item.origin) continue;
      if (auto deleted = TrashHistory::recordedDeletion(item.path, *trashes)) {
        dated.push_back({item, *deleted});
        datedIndex.push_back(i);
      }
    }
    const auto ids = TrashHistory::entriesPutBack(dated, *listed);
    Road::Plan made;
    made.items.reserve(given->size());
    for (const auto& item : *given)
      made.items.push_back(
          roadItem(item, [&item, given, trashes] { return goneIfVanished(putBackItem(item, *trashes), item); }));
    for (std::size_t k = 0; k < ids.size(); ++k) made.items[datedIndex[k]].putBackOf = ids[k];
    return made;
  };
  travel(given->size(), std::move(plan), nullptr, [this, given, chosen](const Road::Result& result) {
    std::string text = "Put back " + itemsCount(result.whole) + ".";
    std::vector<std::pair<std::string, std::string>> renamed;
    for (std::size_t i = 0; i < result.items.size(); ++i)
      if (auto name = renamedTo((*given)[i], result.items[i])) renamed.emplace_back((*given)[i].name, *name);
    text = joinedSentences({text, renamedSentence(renamed)});
    for (Unrestored reason : {Unrestored::noOrigin, Unrestored::folderFailed, Unrestored::otherVolume, Unrestored::moveFailed}) {
      std::vector<std::string> names;
      for (std::size_t i = 0; i < result.items.size(); ++i)
        if (result.items[i].state == Road::Outcome::State::left && result.items[i].why == whyOf(reason))
          names.push_back((*given)[i].name);
      if (!names.empty()) text += " Couldn't restore: " + namesList(names) + " (" + reasonText(reason) + ").";
    }
    std::vector<std::string> changed;
    std::vector<std::string> refused;
    for (std::size_t i = 0; i < result.items.size(); ++i) {
      const Road::Outcome& outcome = result.items[i];
      if (outcome.state != Road::Outcome::State::left) continue;
      bool told = false;
      for (Unrestored reason : {Unrestored::noOrigin, Unrestored::folderFailed, Unrestored::otherVolume, Unrestored::moveFailed})
        told = told || outcome.why == whyOf(reason);
      if (told) continue;
      if (leftForChange(outcome)) changed.push_back((*given)[i].name);
      else refused.push_back(outcome.failure);
    }
    assign(message_,
           std::optional<std::string>(
               joinedSentences({withGone(text, result), changedSentence(changed), Road::failedSentence(refused)})),
           "message");
    forget(*given, chosen);
    load();
  });
}

}  // namespace orvane
