#include <atomic>
#include <cerrno>
#include <memory>
#include <filesystem>
#include <variant>

#include "core/DiskScanner.h"
#include "core/History.h"
#include "core/Model.h"
#include "core/Road.h"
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

constexpr std::size_t progressStep = 50;

std::string itemsCount(long long count) { return counted(count, "item", "items"); }

// "1 item needs administrator rights to delete.", "2 items need …".
std::string needAdmin(long long count) {
  return itemsCount(count) + " " + std::string(agreeing(count, "needs", "need")) + " administrator rights to delete.";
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
// Where it went, or why it couldn't.
std::variant<std::string, Unrestored> moveBack(const std::string& from, const std::string& origin) {
  std::string folder = platform::parentPath(origin);
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (!platform::isDirectory(folder)) return Unrestored::folderFailed;
  auto [stem, extension] = stemAndExtension(platform::lastComponent(origin));
  std::string target = origin;
  for (int k = 2; k < 10'000; ++k) {
    if (!platform::lexists(target)) {
      int error = platform::renameNoReplace(from, target);
      if (error == 0) return target;
      if (error == EXDEV) return Unrestored::otherVolume;
      if (error != EEXIST) return Unrestored::moveFailed;
    }
    target = platform::joinPath(folder, stem + " " + std::to_string(k) + extension);
  }
  return Unrestored::moveFailed;
}

// The road's work of putting one item back. What went back is no removal: it is announced (the
// item left the Trash and is there again where it came from) and marks the history entry of the
// move it undoes, but adds no record of its own.
Road::Done putBackItem(const TrashItem& item, const std::vector<TrashDir>& trashes) {
  if (!item.origin || !TrashFolders::isInTrash(item.path, trashes))
    return Road::Done::leftBehind(reasonText(Unrestored::noOrigin));
  if (!platform::lexists(item.path)) return Road::Done::alreadyGone();
  auto moved = moveBack(item.path, *item.origin);
  if (const auto* reason = std::get_if<Unrestored>(&moved)) {
    if (!platform::lexists(item.path)) return Road::Done::alreadyGone();
    return Road::Done::leftBehind(reasonText(*reason));
  }
  TrashFolders::forgetRecord(item.path, trashes);
  const std::string& target = std::get<std::string>(moved);
  return Road::Done::finished(0, {.gone = {item.path}, .changed = {*item.origin}, .back = {target}});
}

// A sample of a demonstration run has no work: the road answers it without touching the disk.
Road::Item roadItem(const TrashItem& item, std::function<Road::Done()> work) {
  return {.name = item.name, .work = item.sample ? nullptr : std::move(work), .expected = item.freeable.value_or(0)};
}

// Deleting for good is recorded under "Trash" by where the item came from. One item's folder is
// split among the workers, and `onUnit` runs after each of its units; many items go side by side.
Road::Plan deletePlan(const std::vector<TrashItem>& items, std::function<void()> onUnit = nullptr) {
  const bool many = items.size() > 1;
  auto trashes = std::make_shared<const std::vector<TrashDir>>(TrashFolders::dirs());
  Road::Plan plan{.parallel = many};
  for (const auto& item : items) {
    Road::Item road = roadItem(item, [path = item.path, trashes, many, onUnit] {
      return TrashRemoval::removeItem(path, *trashes, !many, onUnit);
    });
    road.record = Road::Record{"Trash", item.origin.value_or(item.path), std::nullopt};
    plan.items.push_back(std::move(road));
  }
  return plan;
}

// The items a delete left, which the administrator may delete still.
std::vector<std::string> leftPaths(const std::vector<TrashItem>& items, const Road::Result& result) {
  std::vector<std::string> left;
  for (std::size_t i = 0; i < items.size(); ++i)
    if (result.items[i].state == Road::Done::State::left && result.items[i].error != 0) left.push_back(items[i].path);
  return left;
}

// What stayed for another reason than its delete (the guard, demonstration mode), in the road's words.
std::string refusedSentence(const Road::Result& result, const std::function<bool(const Road::Done&)>& told) {
  Road::Result refused;
  for (const auto& done : result.items)
    if (done.state == Road::Done::State::left && !told(done)) refused.failures.push_back(done.failure);
  return Road::failedSentence(refused);
}

std::string withGone(const std::string& text, const Road::Result& result) {
  return joinedSentences({text, Road::goneSentence(result, false)});
}

// "Deleted 3 items, freed about 2 MB." and, after it, what had already gone.
std::string deletedLine(const Road::Result& result) {
  return withGone(History::withUnwritten(
                      "Deleted " + itemsCount(result.done) + ", freed about " + byteFormatter(result.bytes) + ".",
                      result.unwritten),
                  result);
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
    const Road::Result result = Road::run(plan(life), [this, &life](std::size_t finished, std::size_t total) {
      if (total > 1 && (finished % progressStep == 0 || finished == total))
        life.post([this, finished] { assign(progress_, static_cast<int>(finished), "progress"); });
    });
    if (afterwards) afterwards();
    life.post([this, result, finish] {
      assign(busy_, false, "busy");
      finish(result);
    });
  });
}

void TrashModel::forget(const std::vector<TrashItem>& items) {
  auto kept = selection_;
  for (const auto& item : items) kept.erase(item.path);
  assign(selection_, std::move(kept), "selection");
}

void TrashModel::deleteItems(std::vector<TrashItem> given, std::function<void()> completion) {
  std::vector<TrashItem> taken;
  for (auto& item : given)
    if (item.sample || isInTrash(item.path)) taken.push_back(std::move(item));
  if (taken.empty() || busy_) return;
  assign(needsAdmin_, std::vector<std::string>(), "needsAdmin");
  auto plan = [this, taken](const LifeToken::Handle& life) {
    if (taken.size() > 1 || taken.front().sample) return deletePlan(taken);
    const int total = static_cast<int>(TrashRemoval::units({taken.front().path}).size()) + 1;
    life.post([this, total] { assign(progressTotal_, total, "progressTotal"); });
    auto done = std::make_shared<std::atomic<int>>(0);
    return deletePlan(taken, [this, life, done] {
      const int count = ++*done;
      if (count % static_cast<int>(progressStep) == 0) life.post([this, count] { assign(progress_, count, "progress"); });
    });
  };
  travel(taken.size(), plan, nullptr,
         [this, taken, completion = std::move(completion)](const Road::Result& result) {
           const std::vector<std::string> left = leftPaths(taken, result);
           assign(needsAdmin_, left, "needsAdmin");
           const std::string admin = needAdmin(static_cast<long long>(left.size()));
           const std::string refused = refusedSentence(result, [](const Road::Done& done) { return done.error != 0; });
           std::string text;
           if (left.empty()) text = joinedSentences({deletedLine(result), refused});
           else if (result.done == 0 && result.gone == 0 && refused.empty()) text = History::withUnwritten(admin, result.unwritten);
           else text = joinedSentences({deletedLine(result), admin, refused});
           assign(message_, std::optional<std::string>(text), "message");
           forget(taken);
           load();
           if (completion) completion();
         });
}

void TrashModel::deleteWithAdmin(std::function<void()> completion) {
  std::vector<std::string> paths;
  for (const auto& path : needsAdmin_)
    if (isInTrash(path)) paths.push_back(path);
  if (paths.empty() || busy_) return;
  auto plan = [paths](const LifeToken::Handle&) {
    auto trashes = std::make_shared<const std::vector<TrashDir>>(TrashFolders::dirs());
    // One argument vector, each path checked against the Trash folders just above: no shell ever
    // sees a file name. rm stays off other file systems mounted inside (it tells them by device, so
    // unlike Orvane's own delete it can't see a bind mount of the same device). What each item
    // holds is measured first: the administrator's delete can't count what it frees. Named as what
    // rm removes, the paths also hold it to them where Orvane is already root.
    std::vector<ByteCount> bytes;
    for (const auto& path : paths) bytes.push_back(DiskScanner::usage(path).freeable);
    std::vector<std::string> argv = {"/bin/rm", "-rf", "--one-file-system", "--"};
    argv.insert(argv.end(), paths.begin(), paths.end());
    const auto failure = OrvAction::admin(argv, paths).perform();
    Road::Plan made;
    for (std::size_t i = 0; i < paths.size(); ++i) {
      made.items.push_back({.name = platform::lastComponent(paths[i]),
                            .work = [path = paths[i], freed = bytes[i], failure, trashes] {
                              if (platform::lexists(path)) return Road::Done::leftBehind(failure.value_or("protected"));
                              TrashFolders::forgetRecord(path, *trashes);
                              return Road::Done::finished(freed, {.gone = {path}});
                            },
                            .record = Road::Record{"Trash", paths[i], std::nullopt}});
    }
    return made;
  };
  travel(paths.size(), plan, nullptr, [this, paths, completion = std::move(completion)](const Road::Result& result) {
    std::vector<std::string> left;
    bool cancelled = true;
    for (std::size_t i = 0; i < paths.size(); ++i) {
      const auto& done = result.items[i];
      if (done.state != Road::Done::State::left) continue;
      left.push_back(paths[i]);
      cancelled = cancelled && done.failure == "Cancelled";
    }
    if (cancelled && left.size() == paths.size()) {
      assign(message_, std::optional<std::string>("Cancelled. Nothing was deleted."), "message");
    } else if (!left.empty()) {
      assign(needsAdmin_, std::vector<std::string>(), "needsAdmin");
      assign(blocked_, left, "blocked");
      std::string what = left.size() == 1 ? platform::lastComponent(left.front()) : std::to_string(left.size()) + " apps";
      assign(message_, std::optional<std::string>(platform::facilityNames().os + " protects " + what +
                                                  " from deletion by other apps."),
             "message");
    } else {
      assign(needsAdmin_, std::vector<std::string>(), "needsAdmin");
      const std::string text = "Deleted " + counted(result.done, "protected item", "protected items") + ".";
      assign(message_, std::optional<std::string>(withGone(History::withUnwritten(text, result.unwritten), result)),
             "message");
    }
    load();
    if (completion) completion();
  });
}

void TrashModel::emptyWithFinder(std::function<void()> completion) {
  if (busy_) return;
  std::vector<TrashItem> targeted;
  for (const auto& item : items_)
    if (item.sample || isInTrash(item.path)) targeted.push_back(item);
  // After the records of the deleted items went: what is left without its item is an orphan.
  travel(targeted.size(), [targeted](const LifeToken::Handle&) { return deletePlan(targeted); },
         [] { TrashRemoval::removeOrphanRecords(); },
         [this, targeted, completion = std::move(completion)](const Road::Result& result) {
           const std::vector<std::string> left = leftPaths(targeted, result);
           const std::string refused = refusedSentence(result, [](const Road::Done& done) { return done.error != 0; });
           if (left.empty() && refused.empty()) {
             assign(blocked_, std::vector<std::string>(), "blocked");
             const std::string text = History::withUnwritten("Emptied the Trash.", result.unwritten);
             assign(message_, std::optional<std::string>(withGone(text, result)), "message");
           } else if (left.empty()) {
             assign(message_, std::optional<std::string>(joinedSentences({deletedLine(result), refused})), "message");
           } else {
             assign(needsAdmin_, left, "needsAdmin");
             const std::string text = "Couldn't empty the Trash: " + needAdmin(static_cast<long long>(left.size()));
             assign(message_, std::optional<std::string>(History::withUnwritten(text, result.unwritten)), "message");
           }
           load();
           if (completion) completion();
         });
}

void TrashModel::putBack(const std::vector<TrashItem>& chosen) {
  if (chosen.empty() || busy_) return;
  // Shared rather than copied into each step: a Put Back of a hundred thousand items copies them
  // once on the main thread.
  auto given = std::make_shared<const std::vector<TrashItem>>(chosen);
  auto listed = std::make_shared<const std::vector<TrashItem>>(items_);
  auto plan = [given, listed](const LifeToken::Handle&) {
    // Each item's record is read before the move drops it, and the history entries the moves undo
    // are found for all at once: each is marked as its item goes back.
    auto trashes = std::make_shared<const std::vector<TrashDir>>(TrashFolders::dirs());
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
      made.items.push_back(roadItem(item, [&item, given, trashes] { return putBackItem(item, *trashes); }));
    for (std::size_t k = 0; k < ids.size(); ++k) made.items[datedIndex[k]].putBackOf = ids[k];
    return made;
  };
  travel(given->size(), std::move(plan), nullptr, [this, given](const Road::Result& result) {
    std::string text = "Put back " + itemsCount(result.done) + ".";
    for (Unrestored reason : {Unrestored::noOrigin, Unrestored::folderFailed, Unrestored::otherVolume, Unrestored::moveFailed}) {
      std::vector<std::string> names;
      for (std::size_t i = 0; i < result.items.size(); ++i)
        if (result.items[i].state == Road::Done::State::left && result.items[i].failure == reasonText(reason))
          names.push_back((*given)[i].name);
      if (!names.empty()) text += " Couldn't restore: " + namesList(names) + " (" + reasonText(reason) + ").";
    }
    const std::string refused = refusedSentence(result, [](const Road::Done& done) {
      for (Unrestored reason : {Unrestored::noOrigin, Unrestored::folderFailed, Unrestored::otherVolume, Unrestored::moveFailed})
        if (done.failure == reasonText(reason)) return true;
      return false;
    });
    assign(message_, std::optional<std::string>(joinedSentences({withGone(text, result), refused})), "message");
    forget(*given);
    load();
  });
}

}  // namespace orvane
