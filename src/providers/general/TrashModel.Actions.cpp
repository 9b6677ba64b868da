#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <mutex>

#include "core/Demo.h"
#include "core/History.h"
#include "core/Model.h"
#include "core/Removals.h"
#include "platform/Format.h"
#include "platform/Names.h"
#include "platform/Paths.h"
#include "platform/Rename.h"
#include "platform/Text.h"
#include "providers/general/TrashHistory.h"
#include "providers/general/TrashModel.h"
#include "providers/general/TrashRemoval.h"

namespace orvane {

namespace {

constexpr int progressStep = 50;

std::string itemsCount(long long count) { return counted(count, "item", "items"); }

// "1 item needs administrator rights to delete.", "2 items need …".
std::string needAdmin(long long count) {
  return itemsCount(count) + " " + std::string(agreeing(count, "needs", "need")) + " administrator rights to delete.";
}

// What this process removed of the item, with the bytes its delete counted; an item another
// cleaner removed first is not recorded, one that stopped part-way is recorded as partial.
History::Unwritten recordRemoval(const TrashItem& item, const platform::Removal& removal) {
  if (removal.removed == 0) return std::nullopt;
  return History::record("Trash", item.origin.value_or(item.path), removal.freed, std::nullopt, !removal.complete());
}

struct Settled {
  std::vector<std::string> left;  // the items that stayed, in full or in part
  ByteCount freed = 0;
  History::Unwritten unwritten;
};

// Records each removal and drops the .trashinfo of each item that went.
Settled settle(const std::vector<TrashItem>& items, const std::vector<platform::Removal>& removals) {
  Settled settled;
  for (std::size_t i = 0; i < items.size(); ++i) {
    settled.freed += removals[i].freed;
    History::keepFirst(settled.unwritten, recordRemoval(items[i], removals[i]));
    if (removals[i].complete()) TrashFolders::forgetRecord(items[i].path);
    else settled.left.push_back(items[i].path);
  }
  return settled;
}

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

// Moves the item to its origin, or to "name 2.ext", "name 3.ext" … when that is taken; the move
// itself refuses to overwrite, so a name taken between the test and the move is skipped too.
std::optional<Unrestored> moveBack(const std::string& from, const std::string& origin) {
  std::string folder = platform::parentPath(origin);
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (!platform::isDirectory(folder)) return Unrestored::folderFailed;
  auto [stem, extension] = stemAndExtension(platform::lastComponent(origin));
  std::string target = origin;
  for (int k = 2; k < 10'000; ++k) {
    if (!platform::lexists(target)) {
      int error = platform::renameNoReplace(from, target);
      if (error == 0) return std::nullopt;
      if (error == EXDEV) return Unrestored::otherVolume;
      if (error != EEXIST) return Unrestored::moveFailed;
    }
    target = platform::joinPath(folder, stem + " " + std::to_string(k) + extension);
  }
  return Unrestored::moveFailed;
}

}  // namespace

void TrashModel::deleteItems(std::vector<TrashItem> given, std::function<void()> completion) {
  if (Demo::on()) return deleteSamples(given, std::move(completion));
  std::vector<TrashItem> taken;
  for (auto& item : given)
    if (isInTrash(item.path)) taken.push_back(std::move(item));
  if (taken.empty() || busy_) return;
  assign(busy_, true, "busy");
  assign(message_, std::optional<std::string>(), "message");
  assign(needsAdmin_, std::vector<std::string>(), "needsAdmin");

  // The deletes run to their end even when the model goes meanwhile: only the reports stop.
  life_.start([this, taken, completion = std::move(completion)](const LifeToken::Handle& life) {
    std::vector<std::string> targets;
    for (const auto& item : taken) targets.push_back(item.path);
    int unitCount = static_cast<int>(TrashRemoval::units(targets).size());
    life.post([this, total = unitCount + static_cast<int>(targets.size())] {
      assign(progress_, 0, "progress");
      assign(progressTotal_, total, "progressTotal");
    });
    std::mutex lock;
    int done = 0;
    auto removals = TrashRemoval::removeAll(targets, [&] {
      int count;
      {
        std::lock_guard guard(lock);
        count = ++done;
      }
      if (count % progressStep == 0) life.post([this, count] { assign(progress_, count, "progress"); });
    });
    auto settled = settle(taken, removals);
    life.post([this, taken, settled, completion] {
      finishRemoval(taken, settled.left, settled.freed, settled.unwritten, completion);
    });
  });
}

void TrashModel::finishRemoval(const std::vector<TrashItem>& taken, const std::vector<std::string>& failures,
                               ByteCount freed, const History::Unwritten& unwritten, std::function<void()> completion) {
  assign(busy_, false, "busy");
  assign(needsAdmin_, failures, "needsAdmin");
  std::string text = failures.empty()
                         ? "Deleted " + itemsCount(static_cast<long long>(taken.size())) + ", freed about " + byteFormatter(freed) + "."
                         : needAdmin(static_cast<long long>(failures.size()));
  assign(message_, std::optional<std::string>(History::withUnwritten(text, unwritten)), "message");
  auto kept = selection_;
  Removals::Change deleted;
  for (const auto& item : taken) {
    kept.erase(item.path);
    deleted.gone.push_back(item.path);
  }
  assign(selection_, std::move(kept), "selection");
  load();
  Removals::announce(deleted);
  if (completion) completion();
}

void TrashModel::deleteWithAdmin(std::function<void()> completion) {
  std::vector<std::string> paths;
  for (const auto& path : needsAdmin_)
    if (isInTrash(path)) paths.push_back(path);
  if (paths.empty()) return;
  // One argument vector, each path checked against the Trash folders just above: no shell ever
  // sees a file name. rm stays off other file systems mounted inside (it tells them by device, so
  // unlike Orvane's own delete it can't see a bind mount of the same device).
  std::vector<std::string> argv = {"/bin/rm", "-rf", "--one-file-system", "--"};
  argv.insert(argv.end(), paths.begin(), paths.end());
  auto failure = OrvAction::admin(argv).perform();
  std::vector<std::string> left;
  for (const auto& path : paths)
    if (platform::lexists(path)) left.push_back(path);

  if (failure == std::optional<std::string>("Cancelled") && left.size() == paths.size()) {
    assign(message_, std::optional<std::string>("Cancelled. Nothing was deleted."), "message");
  } else if (!left.empty()) {
    assign(needsAdmin_, std::vector<std::string>(), "needsAdmin");
    assign(blocked_, left, "blocked");
    std::string what = left.size() == 1 ? platform::lastComponent(left.front()) : std::to_string(left.size()) + " apps";
    assign(message_, std::optional<std::string>(platform::facilityNames().os + " protects " + what +
                                                " from deletion by other apps."),
           "message");
  } else {
    History::Unwritten unwritten;
    for (const auto& path : paths) {
      auto found = std::find_if(items_.begin(), items_.end(), [&](const TrashItem& i) { return i.path == path; });
      const ByteCount bytes = found == items_.end() ? 0 : found->freeable.value_or(0);
      History::keepFirst(unwritten, History::record("Trash", path, bytes, std::nullopt));
      TrashFolders::forgetRecord(path);
    }
    assign(needsAdmin_, std::vector<std::string>(), "needsAdmin");
    const std::string text =
        "Deleted " + counted(static_cast<long long>(paths.size()), "protected item", "protected items") + ".";
    assign(message_, std::optional<std::string>(History::withUnwritten(text, unwritten)), "message");
  }
  load();
  Removals::announce({.gone = paths});
  if (completion) completion();
}

void TrashModel::emptyWithFinder(std::function<void()> completion) {
  if (Demo::on()) return emptySamples(std::move(completion));
  std::vector<TrashItem> before = items_;
  assign(busy_, true, "busy");
  life_.start([this, before, completion = std::move(completion)](const LifeToken::Handle& life) {
    std::vector<TrashItem> targeted;
    std::vector<std::string> targets;
    for (const auto& item : before)
      if (TrashFolders::isInTrash(item.path)) {
        targeted.push_back(item);
        targets.push_back(item.path);
      }
    auto settled = settle(targeted, TrashRemoval::removeAll(targets));
    TrashRemoval::removeOrphanRecords();
    life.post([this, before, settled, completion] { finishEmpty(before, settled.left, settled.unwritten, completion); });
  });
}

void TrashModel::finishEmpty(const std::vector<TrashItem>& before, const std::vector<std::string>& left,
                             const History::Unwritten& unwritten, std::function<void()> completion) {
  assign(busy_, false, "busy");
  std::vector<std::string> remaining;
  for (const auto& item : before)
    if (platform::lexists(item.path)) remaining.push_back(item.path);
  if (remaining.empty()) {
    assign(blocked_, std::vector<std::string>(), "blocked");
    assign(message_, std::optional<std::string>(History::withUnwritten("Emptied the Trash.", unwritten)), "message");
  } else {
    assign(needsAdmin_, left, "needsAdmin");
    const std::string text = "Couldn't empty the Trash: " + needAdmin(static_cast<long long>(remaining.size()));
    assign(message_, std::optional<std::string>(History::withUnwritten(text, unwritten)), "message");
  }
  load();
  Removals::Change emptied;
  for (const auto& item : before) emptied.gone.push_back(item.path);
  Removals::announce(emptied);
  if (completion) completion();
}

void TrashModel::putBack(const std::vector<TrashItem>& given) {
  if (Demo::on()) return putBackSamples(given);
  long restored = 0;
  Removals::Change back;  // out of the Trash, into a folder a screen may list
  std::vector<TrashHistory::Restored> dated;
  std::vector<std::pair<Unrestored, std::string>> unrestored;
  for (const auto& item : given) {
    if (!item.origin || !isInTrash(item.path)) {
      unrestored.emplace_back(Unrestored::noOrigin, item.name);
      continue;
    }
    auto deleted = TrashHistory::recordedDeletion(item.path);  // read before the record goes
    if (auto reason = moveBack(item.path, *item.origin)) {
      unrestored.emplace_back(*reason, item.name);
      continue;
    }
    TrashFolders::forgetRecord(item.path);
    back.gone.push_back(item.path);
    back.changed.push_back(*item.origin);
    ++restored;
    if (deleted) dated.push_back({item, *deleted});
  }
  History::markPutBack(TrashHistory::entriesPutBack(dated, items_));
  std::string text = "Put back " + itemsCount(restored) + ".";
  for (Unrestored reason : {Unrestored::noOrigin, Unrestored::folderFailed, Unrestored::otherVolume, Unrestored::moveFailed}) {
    std::vector<std::string> names;
    for (const auto& [why, name] : unrestored)
      if (why == reason) names.push_back(name);
    if (!names.empty()) text += " Couldn't restore: " + namesList(names) + " (" + reasonText(reason) + ").";
  }
  assign(message_, std::optional<std::string>(text), "message");
  auto kept = selection_;
  for (const auto& item : given) kept.erase(item.path);
  assign(selection_, std::move(kept), "selection");
  load();
  Removals::announce(back);
}

}  // namespace orvane
