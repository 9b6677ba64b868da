/*
 * Runs the Trash screen's actions through TrashActions and keeps what the screen's message needs
 * of their results. Each run (delete, administrator delete, empty, put back) does nothing while
 * busy_ is set. start() marks the model busy, clears the last message and resets progress. On
 * completion the run calls ended(), keeps a trimmed copy of the result through tell(), and lists
 * the Trash again with the rows' order kept. The delete and the put back also drop what they acted
 * on from the selection with forget(). keepRemedies prunes needsAdmin and blocked to what is still
 * listed after a listing.
 */
#include "ui/TrashModel.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "core/History.h"
#include "core/Road.h"
#include "platform/Paths.h"
#include "platform/Text.h"

// The Trash screen's runs (delete, delete with a password, empty, put back) and what the model
// keeps of them for its words.
namespace orvane {

namespace {

// One path for each item, in the items' order.
std::vector<std::string> pathsOf(const std::vector<TrashItem>& items) {
  std::vector<std::string> paths;
  for (const auto& item : items) paths.push_back(item.path);
  return paths;
}

// Of a run's result, what its words tell: its counts, what had gone, why the history wasn't
// written. Not what it changed on disk, which was announced: a path or three for each item of a
// run of half a million, copied on the window's thread.
Road::Result toldOf(const Road::Result& result) {
  // Only the fields the message tells are copied; any other field of a result stays at its default
  // in the kept copy.
  Road::Result told;
  told.whole = result.whole;
  told.gone = result.gone;
  told.left = result.left;
  told.partial = result.partial;
  told.bytes = result.bytes;
  told.moved = result.moved;
  told.goneNames = result.goneNames;
  told.unwritten = result.unwritten;
  return told;
}

// What a delete left, kept for its words: its items for the administrator are needsAdmin, not a
// second copy of each.
TrashActions::Deleted leftOf(const TrashActions::Deleted& left) {
  // The admin list is not copied, since setNeedsAdmin keeps it as needsAdmin.
  return {.result = toldOf(left.result), .changed = left.changed, .others = left.others};
}

TrashActions::AdminDeleted toldOf(const TrashActions::AdminDeleted& left) {
  // The whole administrator result is copied, and then its result part is replaced by the trimmed
  // one.
  TrashActions::AdminDeleted told = left;
  told.result = toldOf(left.result);
  return told;
}

TrashActions::PutBack toldOf(const TrashActions::PutBack& back) {
  return {.result = toldOf(back.result), .renamed = back.renamed, .unrestored = back.unrestored,
          .changed = back.changed, .refused = back.refused};
}

}  // namespace

// The message is kept behind a shared pointer to const and announced under "message".
void TrashModel::tell(Told told) { assign(told_, std::make_shared<const Told>(std::move(told)), "message"); }

void TrashModel::keepRemedies() {
  // With nothing awaiting the administrator and nothing blocked, the pass over the listing is
  // skipped.
  if (adminItems_.empty() && blocked_.empty()) return;
  // One pass over the listing for all of them: half a million items may need the administrator.
  std::unordered_set<std::string_view> wanted;
  for (const auto& item : adminItems_) wanted.insert(item.path);
  for (const auto& path : blocked_) wanted.insert(path);
  std::unordered_map<std::string_view, const platform::Identity*> listed;
  for (const auto& item : *items_)
    if (wanted.count(item.path)) listed.emplace(item.path, &item.identity);
  std::vector<TrashItem> admin;
  // An admin item survives only if its path is still listed with the same identity, so a file that
  // took its name since then is dropped.
  for (const auto& item : adminItems_)
    if (const auto found = listed.find(item.path); found != listed.end() && *found->second == item.identity)
      admin.push_back(item);
  std::vector<std::string> blocked;
  // Blocked paths are kept by path alone.
  for (const auto& path : blocked_)
    if (listed.count(path)) blocked.push_back(path);
  // If nothing has gone, no assignment is made and no change is announced.
  if (admin.size() == adminItems_.size() && blocked.size() == blocked_.size()) return;
  listed.clear();
  wanted.clear();
  setNeedsAdmin(std::move(admin));
  assign(blocked_, std::move(blocked), "blocked");
  // A message already shown is announced as changed as well, since the lists it speaks of were
  // pruned.
  if (told_) changed.emit("message");
}

// Busy is set first, then the run; the old message is cleared and progress starts at 0 of `count`.
// The returned callbacks let TrashActions revise the total and report the finished count, each as
// its own change.
TrashActions::Progress TrashModel::start(Run run, std::size_t count) {
  assign(busy_, true, "busy");
  runItems_ = count;
  assign(run_, run, "run");
  assign(told_, std::shared_ptr<const Told>(), "message");
  assign(progress_, 0, "progress");
  assign(progressTotal_, static_cast<int>(count), "progressTotal");
  return {.total = [this](int total) { assign(progressTotal_, total, "progressTotal"); },
          .finished = [this](int finished) { assign(progress_, finished, "progress"); }};
}

// The run is reset before busy is cleared.
void TrashModel::ended() {
  runItems_ = 0;
  assign(run_, Run::none, "run");
  assign(busy_, false, "busy");
}

// The run counts as the whole selection only if it has exactly as many items as are selected and,
// unless everything is selected, each of them is ticked. For example, three items with three
// selected, but one of those unticked, is not whole.
TrashModel::Chosen TrashModel::chosenNow(const std::vector<TrashItem>& items) const {
  bool whole = items.size() == selectedCount();
  if (whole && !allSelected())
    for (const auto& item : items)
      if (!isSelected(item)) {
        whole = false;
        break;
      }
  // The change count lets forget tell whether the selection was changed during the run.
  return {whole, selectionChanges_};
}

// If the run covered the whole selection and nothing changed since, clearing it is enough.
// Otherwise each run item is untied only where its path still carries the same identity, so ticks
// added meanwhile stay.
void TrashModel::forget(const std::vector<TrashItem>& items, Chosen chosen) {
  if (selectedCount() == 0) return;
  if (chosen.whole && chosen.changes == selectionChanges_) return setSelection({});
  auto kept = selection();
  for (const auto& item : items)
    if (const auto found = kept.find(item.path); found != kept.end() && found->second == item.identity) kept.erase(found);
  setSelection(std::move(kept));
}

// What the ordinary delete left for the administrator, as it was listed, so that the
// administrator's delete too acts only on what the user chose.
void TrashModel::setNeedsAdmin(std::vector<TrashItem> items) {
  adminItems_ = std::move(items);
  assign(needsAdmin_, pathsOf(adminItems_), "needsAdmin");
}

void TrashModel::deleteItems(std::vector<TrashItem> given, std::function<void()> completion) {
  deleteShared(std::make_shared<const std::vector<TrashItem>>(std::move(given)), std::move(completion));
}

void TrashModel::deleteShared(Items taken, std::function<void()> completion) {
  // A null, empty or busy call does nothing, and completion is not called.
  if (!taken || taken->empty() || busy_) return;
  const Chosen chosen = chosenNow(*taken);
  // The previous remedies are cleared before the run so they do not show alongside it.
  setNeedsAdmin({});
  assign(adminCommand_, std::optional<std::string>(), "adminCommand");
  actions_.deleteItems(taken, start(Run::deleting, taken->size()),
                       [this, taken, chosen, completion = std::move(completion)](const TrashActions::Deleted& left) {
                         ended();
                         // The items the delete left for the administrator become needsAdmin
                         // before the message is told.
                         setNeedsAdmin(left.admin);
                         tell({.kind = Told::Kind::deleted, .deleted = leftOf(left), .allWent = left.allWent()});
                         forget(*taken, chosen);
                         list(true);
                         if (completion) completion();
                       });
}

void TrashModel::deleteWithAdmin(std::function<void()> completion) {
  if (adminItems_.empty() || busy_) return;
  // The run gets its own copy of the admin items, so later changes to adminItems_ do not reach it.
  auto items = std::make_shared<const std::vector<TrashItem>>(adminItems_);
  actions_.deleteAsAdministrator(
      items, start(Run::deletingAsAdministrator, items->size()),
      [this, completion = std::move(completion)](const TrashActions::AdminDeleted& left) {
        ended();
        // A cancelled administrator run leaves needsAdmin, blocked and the command as they were.
        if (!left.cancelled()) {
          setNeedsAdmin({});
          // What stayed replaces blocked only when something stayed.
          if (!left.stayed.empty()) assign(blocked_, left.stayed, "blocked");
          if (left.command) assign(adminCommand_, left.command, "adminCommand");
        }
        tell({.kind = Told::Kind::deletedAsAdministrator, .administrator = toldOf(left)});
        list(true);
        if (completion) completion();
      });
}

void TrashModel::emptyWholeTrash(std::function<void()> completion, Items listed) {
  if (busy_) return;
  // Without a listing handed in, the current items are shared rather than copied.
  Items targeted = listed ? std::move(listed) : Items(items_);
  setNeedsAdmin({});
  assign(adminCommand_, std::optional<std::string>(), "adminCommand");
  const std::size_t count = targeted->size();
  actions_.emptyTrash(std::move(targeted), start(Run::emptyingWholeTrash, count),
                      [this, completion = std::move(completion)](const TrashActions::Deleted& left) {
                        ended();
                        // If everything went, blocked is cleared; otherwise what is left for the
                        // administrator becomes needsAdmin.
                        if (left.allWent()) assign(blocked_, std::vector<std::string>(), "blocked");
                        else setNeedsAdmin(left.admin);
                        tell({.kind = Told::Kind::emptied, .deleted = leftOf(left), .allWent = left.allWent()});
                        list(true);
                        if (completion) completion();
                      });
}

void TrashModel::putBack(std::vector<TrashItem> items) {
  putBackShared(std::make_shared<const std::vector<TrashItem>>(std::move(items)));
}

void TrashModel::putBackShared(Items given) {
  // Like deleteShared, a null, empty or busy call does nothing; a put back takes no completion.
  if (!given || given->empty() || busy_) return;
  const Chosen chosen = chosenNow(*given);
  const std::size_t count = given->size();
  actions_.putBack(given, items_ /* shared, not copied */, start(Run::puttingBack, count),
                   [this, given, chosen](const TrashActions::PutBack& back) {
                     ended();
                     tell({.kind = Told::Kind::putBack, .back = toldOf(back)});
                     forget(*given, chosen);
                     list(true);
                   });
}

}  // namespace orvane
