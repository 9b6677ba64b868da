// The window's Trash model: what the screen lists, shows and selects, and how it words each run
// the provider does (listing, measuring, deleting, emptying, putting back).

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <sys/fanotify.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <ctime>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "CliCapture.h"
#include "cli/CLI.h"
#include "core/History.h"
#include "core/MainQueue.h"
#include "core/Road.h"
#include "core/Safety.h"
#include "core/ScanCache.h"
#include "fixtures/Fixtures.h"
#include "fixtures/ScopedMount.h"
#include "fixtures/TrashHome.h"
#include "core/Shell.h"
#include "platform/Format.h"
#include "platform/Mounts.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "platform/Trash.h"
#include "screens/trash/TrashTexts.h"
#include "providers/general/SmartClean.h"
#include "providers/general/TrashFolders.h"
#include "providers/general/TrashHistory.h"
#include "providers/general/TrashInfo.h"
#include "providers/general/TrashListing.h"
#include "providers/general/TrashRemoval.h"
#include "ui/TrashModel.h"

using namespace orvane;
using namespace orvane::testing;

namespace {

class TrashModelTest : public ::testing::Test {
 protected:
  void SetUp() override { MainQueue::setMode(MainQueue::Mode::queued); }
  // A run's end starts a listing of its own, which a test that waited for the run alone leaves
  // running: it ends here, before the next test's Trash is made.
  void TearDown() override { joinBackgroundWork(); }

  // Loads and waits until the folder sizes are in as well: a size measured while the rows are
  // arranged off the main thread is applied once that arrangement is in (TrashModel::apply).
  static bool sized(const TrashModel& model) {
    return model.loaded() && !model.loading() && !model.sizing() && !model.arranging();
  }
  static void loadFully(TrashModel& model) {
    model.load();
    ASSERT_TRUE(MainQueue::runUntil([&] { return sized(model); }));
  }

  static const TrashItem* find(const TrashModel& model, const std::string& name) {
    for (const auto& item : model.items())
      if (item.name == name) return &item;
    return nullptr;
  }

  // The items listed at `paths`, each ticked as it was listed.
  static TrashModel::Ticks ticks(const TrashModel& model, const std::set<std::string>& paths) {
    TrashModel::Ticks chosen;
    for (const auto& item : model.items())
      if (paths.count(item.path)) chosen.emplace(item.path, item.identity);
    return chosen;
  }
  static std::set<std::string> pathsOf(const TrashModel::Ticks& ticks) {
    std::set<std::string> paths;
    for (const auto& [path, identity] : ticks) paths.insert(path);
    return paths;
  }
  static bool selected(const TrashModel& model, const std::string& path) {
    for (const auto& item : model.items())
      if (item.path == path) return model.isSelected(item);
    return false;
  }
};

}  // namespace

// ---- Trash model: listing, sizing, filtering --------------------------------------------

TEST_F(TrashModelTest, EmptyTrashSavesAZeroSummary) {
  TrashHome t;
  TrashModel model;
  std::vector<std::string> sizing;
  auto watching = model.changed.connect([&](const std::string& p) {
    if (p == "sizing") sizing.push_back(model.sizing() ? "on" : "off");
  });
  loadFully(model);
  EXPECT_TRUE(model.items().empty());
  EXPECT_EQ(sizing, (std::vector<std::string>{"on", "off"}));
  auto summary = ScanCache::all().at("trash");
  EXPECT_EQ(summary.bytes, 0);
  EXPECT_EQ(summary.items, 0);
}

TEST_F(TrashModelTest, ListsItemsWithOriginsAndMeasuresFolders) {
  TrashHome t;
  t.trash("note.txt", t.home / "Desktop/note.txt");
  allocateFile(t.files() + "/folder/inner.bin", 64 * 1024);
  writeFile(t.files() + "/.DS_Store", "x");
  writeFile(t.files() + "/.localized", "");
  writeFile(t.files() + "/.hidden", "h");
  writeFile(t.files() + "/linked", "l");
  std::filesystem::create_hard_link(t.files() + "/linked", t.home / "second-link");

  TrashModel model;
  int loadingChanges = 0;
  auto watching = model.changed.connect([&](const std::string& p) { loadingChanges += p == "loading"; });
  model.load();
  model.load();  // ignored: a listing runs
  ASSERT_TRUE(MainQueue::runUntil([&] { return sized(model); }));
  EXPECT_EQ(loadingChanges, 2) << "one listing: true, then false";

  ASSERT_EQ(model.items().size(), 4u);
  EXPECT_FALSE(find(model, ".DS_Store"));
  EXPECT_FALSE(find(model, ".localized"));
  EXPECT_EQ(find(model, "note.txt")->origin, t.home / "Desktop/note.txt");
  EXPECT_EQ(find(model, ".hidden")->origin, std::nullopt);
  const TrashItem* folder = find(model, "folder");
  ASSERT_TRUE(folder && folder->isDir);
  EXPECT_EQ(folder->size, duBytes(t.files() + "/folder"));
  const TrashItem* linked = find(model, "linked");
  EXPECT_EQ(linked->freeable, 0) << "another hard link keeps the data";
  EXPECT_EQ(linked->size, allocated(t.files() + "/linked"));
  EXPECT_EQ(model.total(), *folder->freeable + *find(model, "note.txt")->freeable + *find(model, ".hidden")->freeable);
  EXPECT_EQ(ScanCache::all().at("trash").items, 4);
}

// The rows shown are the listed items themselves, not copies: a Trash of half a million items is
// held once. So they are after the folders' sizes came in, and after a search narrowed them.
TEST_F(TrashModelTest, TheRowsShownAreTheListedItemsThemselves) {
  TrashHome t;
  t.trash("note.txt", t.home / "Desktop/note.txt");
  allocateFile(t.files() + "/folder/inner.bin", 64 * 1024);
  writeFile(t.files() + "/other", "o");

  TrashModel model;
  loadFully(model);
  const auto rowsAreListed = [&](std::size_t count) {
    ASSERT_TRUE(MainQueue::runUntil([&] { return !model.arranging(); }));
    const auto& rows = *model.shown();
    ASSERT_EQ(rows.size(), count);
    const std::vector<TrashItem>& listed = model.items();
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const TrashItem* row = &rows[i];
      EXPECT_TRUE(row >= listed.data() && row < listed.data() + listed.size()) << rows[i].name << " is a copy";
    }
  };
  rowsAreListed(3);
  ASSERT_TRUE(find(model, "folder")->size) << "measured";
  model.setSearch("note");
  rowsAreListed(1);
  EXPECT_EQ((*model.shown())[0].name, "note.txt");
}

TEST_F(TrashModelTest, UnreadableHomeTrashStillListsOtherVolumes) {
  TrashHome t;
  // A file where the Trash folder should be: it can neither be created nor listed.
  writeFile(t.home / ".local/share/Trash", "not a folder");
  writeFile(t.volumes / "Backup/.Trashes/" + uid() + "/kept.txt", "k");
  ScanCache::save("trash", 1234, 5);
  TrashModel model;
  loadFully(model);
  EXPECT_TRUE(model.denied());
  ASSERT_EQ(model.items().size(), 1u);
  EXPECT_EQ(model.items()[0].name, "kept.txt");
  EXPECT_EQ(ScanCache::all().at("trash").bytes, 1234) << "no summary without access";
}

// Chosen one by one or all at once (the screen's "select all", which holds no set of paths): a
// reload keeps what is still listed and never selects an item the user hasn't seen.
TEST_F(TrashModelTest, SelectionKeepsOnlyListedPathsAfterAReload) {
  for (bool all : {false, true}) {
    SCOPED_TRACE(all ? "all at once" : "one by one");
    TrashHome t;
    auto a = t.trash("a", "/x/a"), b = t.trash("b", "/x/b");
    TrashModel model;
    loadFully(model);
    if (all) model.selectAll();
    else model.setSelection(ticks(model, {a, b}));
    EXPECT_EQ(model.selectedCount(), 2u);
    EXPECT_TRUE(selected(model, a) && selected(model, b));
    std::filesystem::remove(b);
    auto c = t.trash("c", "/x/c");
    loadFully(model);
    EXPECT_EQ(pathsOf(model.selection()), (std::set<std::string>{a}));
    EXPECT_EQ(model.selectedCount(), 1u);
    EXPECT_FALSE(selected(model, c)) << "trashed after the selection was made";
    EXPECT_EQ(model.selectedItems().size(), 1u);
  }
}

TEST(TrashView, FiltersAndSorts) {
  auto now = Clock::now();
  auto item = [](std::string name, std::optional<ByteCount> freeable, std::optional<TimePoint> trashed,
                 std::optional<std::string> origin = std::nullopt) {
    return TrashItem{"/t/" + name, name, !freeable, trashed, origin, freeable, freeable};
  };
  std::vector<TrashItem> items = {
      item("b 10.txt", 5, now - std::chrono::hours(24 * 29)),
      item("a 9.txt", 0, now - std::chrono::hours(24 * 31), "/home/me/Desktop/a 9.txt"),
      item("Folder", std::nullopt, std::nullopt),
      item("c.txt", 5, now - std::chrono::hours(1)),
      item("Résumé.pdf", 7, std::nullopt),
  };
  auto names = [&items](const std::vector<std::uint32_t>& rows) {
    std::vector<std::string> out;
    for (std::uint32_t row : rows) out.push_back(items[row].name);
    return out;
  };
  using S = TrashModel::Sort;
  using V = std::vector<std::string>;
  EXPECT_EQ(names(TrashModel::arrange(items, {S::size, "", false}, now)),
            (V{"Résumé.pdf", "b 10.txt", "c.txt", "a 9.txt", "Folder"}))
      << "unmeasured folders after 0 bytes; equal sizes keep their order";
  EXPECT_EQ(names(TrashModel::arrange(items, {S::date, "", false}, now)),
            (V{"c.txt", "b 10.txt", "a 9.txt", "Folder", "Résumé.pdf"}));
  EXPECT_EQ(names(TrashModel::arrange(items, {S::name, "", false}, now)),
            (V{"a 9.txt", "b 10.txt", "c.txt", "Folder", "Résumé.pdf"}));
  EXPECT_EQ(names(TrashModel::arrange(items, {S::size, "", true}, now)), (V{"a 9.txt"}))
      << "29 days and no date are hidden, 31 days shown";
  EXPECT_EQ(names(TrashModel::arrange(items, {S::size, "desktop", false}, now)), (V{"a 9.txt"})) << "by origin";
  EXPECT_EQ(names(TrashModel::arrange(items, {S::size, "RÉSUMÉ", false}, now)), (V{"Résumé.pdf"}));
  EXPECT_EQ(names(TrashModel::arrange(items, {S::size, "resume", false}, now)), V{}) << "accents count";
  items = {item("x 10", 1, now), item("x 9", 1, now)};
  EXPECT_EQ(names(TrashModel::arrange(items, {S::name, "", false}, now)), (V{"x 9", "x 10"}))
      << "digit runs by value";
}

// A listing that keeps the rows' order: what is listed again stands where it stood (c, a, b as
// the user saw them), what is new comes after it in the sort's order, and an item that took the
// name of one listed (c on another inode) is new.
TEST(TrashView, AKeptOrderPutsWhatIsNewAtTheEnd) {
  auto item = [](std::string name, ByteCount size, std::uint64_t inode) {
    return TrashItem{.path = "/t/" + name, .name = name, .size = size, .freeable = size,
                     .identity = {.device = 1, .inode = inode, .seconds = 7, .born = true}};
  };
  const std::vector<TrashItem> before = {item("a", 3, 1), item("b", 2, 2), item("c", 1, 3)};
  const std::vector<TrashItem> after = {item("x", 9, 7), item("b", 2, 2), item("c", 1, 8), item("y", 5, 9),
                                        item("a", 3, 1)};
  std::vector<std::string> names;
  for (std::uint32_t row : TrashModel::keptOrder(before, {2, 0, 1}, after, TrashModel::Sort::size))
    names.push_back(after[row].name);
  EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "x", "y", "c"}));
}

TEST(TrashSort, RawValues) {
  EXPECT_EQ(TrashModel::sortFromRawValue("Date Deleted"), TrashModel::Sort::date);
  EXPECT_EQ(TrashModel::sortFromRawValue("date"), std::nullopt);
  EXPECT_EQ(TrashModel::sortFromRawValue("Date"), std::nullopt);
  std::vector<std::string> raw;
  for (auto sort : TrashModel::allSorts()) raw.push_back(TrashModel::rawValue(sort));
  EXPECT_EQ(raw, (std::vector<std::string>{"Size", "Date Deleted", "Name"}));
}

// ---- Trash model: deleting, emptying, putting back --------------------------------------

TEST_F(TrashModelTest, DeletingOneFileRecordsItAndDropsItsRecord) {
  TrashHome t;
  auto path = t.trash("note.txt", t.home / "Desktop/note.txt", std::string(10000, 'n'));
  TrashModel model;
  loadFully(model);
  model.setSelection(ticks(model, {path}));
  auto item = *find(model, "note.txt");
  bool done = false;
  model.deleteItems({item}, [&] { done = true; });
  ASSERT_TRUE(MainQueue::runUntil([&] { return done; }));
  EXPECT_FALSE(exists(path));
  EXPECT_FALSE(exists(t.info() + "/note.txt.trashinfo"));
  EXPECT_EQ(screens::TrashTexts::message(model), "Deleted 1 item, freed about " + byteFormatter(*item.freeable) + ".");
  EXPECT_TRUE(model.selection().empty());
  auto history = History::all();
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0].category, "Trash");
  EXPECT_EQ(history[0].name, t.home / "Desktop/note.txt");
  EXPECT_EQ(history[0].bytes, *item.freeable);
  EXPECT_EQ(history[0].restore, std::nullopt) << "nothing brings it back";
}

// Two cleaners at once: an item the other removed first is neither counted nor recorded here.
TEST_F(TrashModelTest, AnItemAnotherCleanerRemovedFirstIsNotRecorded) {
  TrashHome t;
  auto gone = t.trash("gone.txt", t.home / "Desktop/gone.txt", std::string(10000, 'g'));
  auto note = t.trash("note.txt", t.home / "Desktop/note.txt", std::string(10000, 'n'));
  TrashModel model;
  loadFully(model);
  auto goneItem = *find(model, "gone.txt"), noteItem = *find(model, "note.txt");
  std::filesystem::remove(gone);
  bool done = false;
  model.deleteItems({goneItem, noteItem}, [&] { done = true; });
  ASSERT_TRUE(MainQueue::runUntil([&] { return done; }));
  EXPECT_FALSE(exists(note));
  EXPECT_EQ(screens::TrashTexts::message(model), "Deleted 1 item, freed about " + byteFormatter(*noteItem.freeable) +
                                 ". gone.txt was already gone.");
  auto history = History::all();
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0].name, t.home / "Desktop/note.txt");
}

TEST_F(TrashModelTest, NothingToDoCallsNoCompletion) {
  TrashHome t;
  TempDir elsewhere;
  writeFile(elsewhere / "x", "x");
  TrashModel model;
  bool called = false;
  model.deleteItems({}, [&] { called = true; });
  MainQueue::drain();
  EXPECT_FALSE(called);
  EXPECT_FALSE(model.busy());
  // What lies in no Trash folder is refused by the run's guard, off the main thread.
  model.deleteItems({TrashItem{elsewhere / "x", "x"}}, [&] { called = true; });
  ASSERT_TRUE(MainQueue::runUntil([&] { return called; }));
  EXPECT_TRUE(exists(elsewhere / "x"));
  EXPECT_EQ(screens::TrashTexts::message(model), "1 failed: Refused to delete " + (elsewhere / "x"));
  EXPECT_TRUE(History::all().empty());
}

// Background work run at once on the calling thread, or held back while `hold` is set, so a test
// can look at the model before the work and change the disk meanwhile as another process would.
struct HeldWork {
  bool hold = false;
  std::deque<std::function<void()>> jobs;
  LifeToken::Starter start() {
    return [this](std::function<void()> work) {
      if (hold) jobs.push_back(std::move(work));
      else work();
    };
  }
  void release() {
    hold = false;
    while (!jobs.empty()) {
      auto job = std::move(jobs.front());
      jobs.pop_front();
      job();
    }
  }
};

// Deleting the whole Trash while another process removes some of it and renames one: only what this
// delete removed is counted and recorded, and what had already gone from where it was listed is
// named as such.
// A Trash of `count` files f0, f1 … trashed from `from`, listed by a model whose work can be held.
struct HeldTrash {
  TrashHome t;
  HeldWork work;
  TrashModel model{work.start()};

  HeldTrash(int count, const std::string& from) {
    for (int i = 0; i < count; ++i) t.trash("f" + std::to_string(i), t.home / (from + "/f" + std::to_string(i)), "data");
    model.load();
    EXPECT_TRUE(MainQueue::runUntil([&] { return model.loaded() && !model.loading() && !model.sizing(); }));
    EXPECT_EQ(model.items().size(), static_cast<std::size_t>(count));
  }
};

// The window lists the Trash again as each run's removals come in, which may be before the run's
// own end: a listing then would find the run's "select all" still standing and make a set of
// every path on the main thread. A listing asked for while a run is on its way is left to the
// run, which lists when it ends, after its items left the selection.
TEST_F(TrashModelTest, AListingAskedForDuringARunIsLeftToTheRunsEnd) {
  HeldTrash held(3, "back");
  auto& [t, work, model] = held;
  work.hold = true;
  model.selectAll();
  model.putBack(model.items());
  ASSERT_TRUE(model.busy());
  model.load();
  EXPECT_FALSE(model.loading()) << "listed while the run was on its way";
  work.release();
  ASSERT_TRUE(MainQueue::runUntil([&] { return !model.busy() && !model.loading() && model.items().empty(); }));
  EXPECT_EQ(model.selectedCount(), 0u);
  EXPECT_TRUE(exists(t.home / "back/f2"));
}

// Another program trashed something while a listing was on its way (it had read the folder
// already): the listing asked for then is not dropped, it follows once the first is back.
TEST_F(TrashModelTest, AReloadAskedForDuringAListingFollowsIt) {
  HeldTrash held(1, "back");
  auto& [t, work, model] = held;
  work.hold = true;
  model.load();
  ASSERT_EQ(work.jobs.size(), 1u);
  auto listing = std::move(work.jobs.front());
  work.jobs.pop_front();
  listing();  // read the folder; what it found waits on the main queue
  t.trash("late", t.home / "back/late");
  model.reload();
  work.release();
  ASSERT_TRUE(MainQueue::runUntil([&] { return !model.loading() && !model.sizing() && model.items().size() == 2; }));
}

// A Put Back that found its name taken gave the item another one, and says which.
TEST_F(TrashModelTest, APutBackUnderAnotherNameSaysSo) {
  struct Case {
    int taken;
    std::string says;
  };
  const Case cases[] = {
      {0, "Put back 2 items."},
      {1, "Put back 2 items. f0 went back as f0 2: its own name was taken there."},
      {2, "Put back 2 items. 2 items went back under other names (f0 2, f1 2): theirs were taken there."},
  };
  for (const Case& c : cases) {
    HeldTrash held(2, "back");
    auto& [t, work, model] = held;
    for (int i = 0; i < c.taken; ++i) writeFile(t.home / ("back/f" + std::to_string(i)), "newer");
    model.putBack(model.items());
    ASSERT_TRUE(MainQueue::runUntil([&] { return !model.busy(); }));
    EXPECT_EQ(screens::TrashTexts::message(model), c.says) << c.taken;
  }
}

TEST_F(TrashModelTest, DeletingCountsOnlyWhatItDeletedAndNamesWhatHadGone) {
  HeldTrash held(30, "x");
  auto& [t, work, model] = held;
  work.hold = true;
  bool done = false;
  model.deleteItems(model.items(), [&] { done = true; });
  for (int i = 0; i < 5; ++i) std::filesystem::remove(t.files() + "/f" + std::to_string(i));
  std::filesystem::rename(t.files() + "/f5", t.files() + "/renamed");
  long long freed = 0;
  for (int i = 6; i < 30; ++i) freed += orvane::testing::allocated(t.files() + "/f" + std::to_string(i));
  work.release();
  ASSERT_TRUE(MainQueue::runUntil([&] { return done; }));
  EXPECT_EQ(screens::TrashTexts::message(model), "Deleted 24 items, freed about " + byteFormatter(freed) + ". 6 items were already gone.");
  EXPECT_EQ(History::all().size(), 24u);
  EXPECT_TRUE(exists(t.files() + "/renamed")) << "what another process renamed is not this delete's";
}

// A Put Back of many items runs off the main thread and shows its progress: the call returns at
// once, with nothing moved yet.
TEST_F(TrashModelTest, PutBackRunsOffTheMainThreadWithProgress) {
  HeldTrash held(120, "back");
  auto& [t, work, model] = held;
  std::vector<int> progress;
  auto watching = model.changed.connect([&](const std::string& p) {
    if (p == "progress") progress.push_back(model.progress());
  });
  work.hold = true;
  model.putBack(model.items());
  EXPECT_TRUE(model.busy());
  EXPECT_EQ(model.progressTotal(), 120);
  EXPECT_TRUE(exists(t.files() + "/f0")) << "nothing moves on the calling thread";
  work.release();
  ASSERT_TRUE(MainQueue::runUntil([&] { return !model.busy(); }));
  EXPECT_EQ(screens::TrashTexts::message(model), "Put back 120 items.");
  EXPECT_EQ(progress, (std::vector<int>{50, 100, 120}));
  for (int i = 0; i < 120; ++i) EXPECT_TRUE(exists(t.home / ("back/f" + std::to_string(i))));
}

// A run says which kind it is while it goes, for the words of its progress: a Put Back is no
// delete; and none between runs.
TEST_F(TrashModelTest, ARunSaysWhichKindItIs) {
  HeldTrash held(3, "back");
  auto& [t, work, model] = held;
  work.hold = true;
  model.putBack({model.items()[0]});
  EXPECT_EQ(model.run(), TrashModel::Run::puttingBack);
  EXPECT_EQ(model.runItems(), 1u);
  work.release();
  ASSERT_TRUE(MainQueue::runUntil([&] { return !model.busy() && !model.loading(); }));
  EXPECT_EQ(model.run(), TrashModel::Run::none);
  work.hold = true;
  model.deleteItems(model.items(), [] {});
  EXPECT_EQ(model.run(), TrashModel::Run::deleting);
  EXPECT_EQ(model.runItems(), 2u);
  work.release();
  ASSERT_TRUE(MainQueue::runUntil([&] { return !model.busy() && !model.loading(); }));
  EXPECT_EQ(model.run(), TrashModel::Run::none);
}

// What needs the administrator, or stopped even the administrator's delete, and the footer's
// words for it follow the listing: what has left the Trash since (another program deleted it) is
// no longer offered to the administrator nor counted, and the words go with the last of it.
TEST_F(TrashModelTest, WhatLeavesTheTrashLeavesTheRemediesToo) {
  TrashHome t;
  const std::string first = t.trash("a.bin", "/x/a.bin"), second = t.trash("b.bin", "/x/b.bin");
  if (std::system(("chattr +i '" + t.files() + "' 2>/dev/null").c_str()) != 0) GTEST_SKIP() << "chattr +i not supported here";
  struct Thaw {
    std::string at;
    ~Thaw() { orvane::testing::cleanUp("chattr -i '" + at + "' 2>/dev/null"); }
  } thaw{t.files()};
  TrashModel model({}, {.unavailable = [] { return std::optional<Failure>(); },
                        .run = [](const std::vector<std::string>&) {
                          return Road::Outcome::leftBehind(Road::Outcome::Why::toolFailed, "rm: cannot remove: Operation not permitted");
                        }});
  loadFully(model);
  bool done = false;
  model.deleteItems(model.items(), [&] { done = true; });
  ASSERT_TRUE(MainQueue::runUntil([&] { return done && !model.loading(); }));
  ASSERT_EQ(model.needsAdmin().size(), 2u);
  EXPECT_EQ(screens::TrashTexts::message(model), "2 items need administrator rights to delete.");

  // Another program deletes what its rights let it, one item after the other.
  const auto leaves = [&](const std::string& path) {
    sh("chattr -i '" + t.files() + "'");
    std::filesystem::remove(path);
    std::filesystem::remove(t.info() + "/" + platform::lastComponent(path) + ".trashinfo");
    sh("chattr +i '" + t.files() + "'");
    model.reload();
    ASSERT_TRUE(MainQueue::runUntil([&] { return !model.loading() && !model.sizing(); }));
  };
  leaves(first);
  EXPECT_EQ(model.needsAdmin(), std::vector<std::string>{second});
  EXPECT_EQ(screens::TrashTexts::message(model), "1 item needs administrator rights to delete.");
  leaves(second);
  EXPECT_TRUE(model.needsAdmin().empty());
  EXPECT_EQ(screens::TrashTexts::message(model), std::nullopt);

  // Even the administrator's delete couldn't: blocked, until that item too leaves the Trash.
  sh("chattr -i '" + t.files() + "'");
  const std::string third = t.trash("c.bin", "/x/c.bin");
  sh("chattr +i '" + t.files() + "'");
  loadFully(model);
  done = false;
  model.deleteItems(model.items(), [&] { done = true; });
  ASSERT_TRUE(MainQueue::runUntil([&] { return done && !model.loading(); }));
  done = false;
  model.deleteWithAdmin([&] { done = true; });
  ASSERT_TRUE(MainQueue::runUntil([&] { return done && !model.loading(); }));
  ASSERT_EQ(model.blocked(), std::vector<std::string>{third});
  EXPECT_EQ(screens::TrashTexts::message(model), "Couldn't delete c.bin even with administrator rights: rm: cannot remove: Operation not permitted");
  leaves(third);
  EXPECT_TRUE(model.blocked().empty());
  EXPECT_EQ(screens::TrashTexts::message(model), std::nullopt);
}

// Every name in a message is written out as the footer shows it, and a tool's words keep their
// lines: a line break in a file name breaks no line of the footer.
TEST_F(TrashModelTest, AMessageWritesOutEveryName) {
  TrashHome t;
  t.trash("two\nlines", t.home / "back/two%0Alines");
  t.trash("kept", t.home / "back/kept");
  TrashModel model;
  loadFully(model);
  ASSERT_EQ(model.items().size(), 2u);
  Road::setSeams({.beforeWork = [&](const Road::Item& item) {
    if (item.name == "two\nlines") std::filesystem::remove(t.files() + "/two\nlines");
  }});
  bool done = false;
  model.deleteItems(model.items(), [&] { done = true; });
  ASSERT_TRUE(MainQueue::runUntil([&] { return done; }));
  Road::setSeams({});
  ASSERT_TRUE(screens::TrashTexts::message(model));
  EXPECT_NE(screens::TrashTexts::message(model)->find("two\\nlines was already gone."), std::string::npos) << *screens::TrashTexts::message(model);
  EXPECT_EQ(screens::TrashTexts::message(model)->find('\n'), std::string::npos) << *screens::TrashTexts::message(model);
}

TEST_F(TrashModelTest, BigFolderIsSplitIntoUnitsWithProgress) {
  TrashHome t;
  for (int i = 0; i < 120; ++i) writeFile(t.files() + "/big/f" + std::to_string(i), "x");
  auto other = t.trash("other", "/x/other");
  TrashModel model;
  loadFully(model);
  std::vector<int> progress;
  auto watching = model.changed.connect([&](const std::string& p) {
    if (p == "progress") progress.push_back(model.progress());
  });
  bool done = false, secondCalled = false;
  model.deleteItems({*find(model, "big")}, [&] { done = true; });
  EXPECT_TRUE(model.busy());
  model.deleteItems({*find(model, "other")}, [&] { secondCalled = true; });  // busy: ignored
  ASSERT_TRUE(MainQueue::runUntil([&] { return done; }));
  EXPECT_EQ(model.progressTotal(), 121);
  std::vector<int> steps;
  for (int p : progress)
    if (p > 0) steps.push_back(p);
  EXPECT_EQ(steps, (std::vector<int>{50, 100}));
  EXPECT_FALSE(secondCalled);
  EXPECT_TRUE(exists(other));
  EXPECT_FALSE(exists(t.files() + "/big"));
}

TEST_F(TrashModelTest, ImmutableItemIsDeletedOnceItsFlagIsCleared) {
  TrashHome t;
  auto path = t.trash("locked", "/x/locked");
  if (std::system(("chattr +i '" + path + "' 2>/dev/null").c_str()) != 0) GTEST_SKIP() << "chattr +i not supported here";
  TrashModel model;
  loadFully(model);
  bool done = false;
  model.deleteItems({*find(model, "locked")}, [&] { done = true; });
  ASSERT_TRUE(MainQueue::runUntil([&] { return done; }));
  EXPECT_FALSE(exists(path));
  EXPECT_TRUE(model.needsAdmin().empty());
}

TEST_F(TrashModelTest, WhatResistsNeedsTheAdministratorAndThenShowsAsBlocked) {
  TrashHome t;
  auto path = t.trash("stuck", "/x/stuck");
  // An immutable Trash folder: its entries can't be unlinked, not even by root.
  if (std::system(("chattr +i '" + t.files() + "' 2>/dev/null").c_str()) != 0) GTEST_SKIP() << "chattr +i not supported here";
  TrashModel model;
  loadFully(model);
  bool done = false;
  model.deleteItems({*find(model, "stuck")}, [&] { done = true; });
  ASSERT_TRUE(MainQueue::runUntil([&] { return done; }));
  EXPECT_EQ(model.needsAdmin(), (std::vector<std::string>{path}));
  EXPECT_EQ(screens::TrashTexts::message(model), "1 item needs administrator rights to delete.");
  EXPECT_TRUE(History::all().empty());

  bool adminDone = false;
  model.deleteWithAdmin([&] { adminDone = true; });
  ASSERT_TRUE(MainQueue::runUntil([&] { return adminDone; }));
  EXPECT_EQ(model.blocked(), (std::vector<std::string>{path}));
  EXPECT_TRUE(model.needsAdmin().empty());
  ASSERT_TRUE(screens::TrashTexts::message(model));
  EXPECT_EQ(screens::TrashTexts::message(model)->rfind("Couldn't delete stuck even with administrator rights: ", 0), 0u) << *screens::TrashTexts::message(model);
  EXPECT_NE(screens::TrashTexts::message(model)->find("Operation not permitted"), std::string::npos) << *screens::TrashTexts::message(model);
  EXPECT_EQ(model.adminCommand(), std::nullopt);
  EXPECT_TRUE(History::all().empty());

  // Once the folder lets go, the administrator delete finishes the job and records the Trash path.
  sh("chattr -i '" + t.files() + "'");
  done = false;
  ASSERT_TRUE(MainQueue::runUntil([&] { return !model.loading(); }));
  model.deleteItems({*find(model, "stuck")}, [&] { done = true; });
  ASSERT_TRUE(MainQueue::runUntil([&] { return done; }));
  EXPECT_FALSE(exists(path));
}

TEST_F(TrashModelTest, AdministratorDeleteTakesPathsWithQuotesAsTheyAre) {
  TrashHome t;
  std::string odd = "it's \"quoted\" \\ $(touch pwned)";
  auto path = t.trash(odd, "/x/" + odd);
  TrashModel model;
  loadFully(model);
  if (std::system(("chattr +i '" + t.files() + "' 2>/dev/null").c_str()) != 0) GTEST_SKIP() << "chattr +i not supported here";
  bool done = false;
  model.deleteItems({*find(model, odd)}, [&] { done = true; });
  ASSERT_TRUE(MainQueue::runUntil([&] { return done; }));
  ASSERT_EQ(model.needsAdmin().size(), 1u);
  sh("chattr -i '" + t.files() + "'");
  bool adminDone = false;
  model.deleteWithAdmin([&] { adminDone = true; });
  ASSERT_TRUE(MainQueue::runUntil([&] { return adminDone; }));
  EXPECT_FALSE(exists(path));
  EXPECT_EQ(screens::TrashTexts::message(model), "Deleted 1 protected item.");
  EXPECT_FALSE(exists("pwned"));
  auto history = History::all();
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0].name, "/x/" + odd) << "named by where it came from, as any delete from the Trash";
  EXPECT_EQ(history[0].restore, std::nullopt) << "nothing brings it back";
}

TEST_F(TrashModelTest, EmptyingDeletesEverythingWithOurOwnDelete) {
  TrashHome t;
  t.trash("a", t.home / "a");
  writeFile(t.info() + "/orphan.trashinfo", "[Trash Info]\nPath=/x/orphan\n");
  setAge(t.info() + "/orphan.trashinfo", 3600);
  writeFile(t.files() + "/folder/b", "b");
  writeFile(t.volumes / "Backup/.Trashes/" + uid() + "/c", "c");
  TrashModel model;
  loadFully(model);
  bool done = false;
  model.emptyWholeTrash([&] { done = true; });
  ASSERT_TRUE(MainQueue::runUntil([&] { return done && !model.loading(); }));
  EXPECT_EQ(screens::TrashTexts::message(model), "Emptied the Trash.");
  EXPECT_FALSE(model.busy());
  EXPECT_TRUE(model.items().empty());
  EXPECT_EQ(History::all().size(), 3u) << "a record without its item is no removal of the user's";
  EXPECT_FALSE(exists(t.info() + "/orphan.trashinfo")) << "other tools would list it still";
}

// Put Back reaches the item's original folder from the root too, making what is missing: a link
// put in place of a folder on the way leads the item nowhere else, and it stays in the Trash.
TEST_F(TrashModelTest, PutBackFollowsNoLinkToTheOriginalFolder) {
  TrashHome t;
  TempDir elsewhere;
  t.trash("report.pdf", t.home / "Documents/work/report.pdf", "trashed");
  std::filesystem::create_directory_symlink(elsewhere.path(), t.home / "Documents");
  TrashModel model;
  loadFully(model);
  model.putBack({*find(model, "report.pdf")});
  ASSERT_TRUE(MainQueue::runUntil([&] { return !model.busy() && !model.loading(); }));
  EXPECT_EQ(screens::TrashTexts::message(model), "Put back 0 items. Couldn't restore: report.pdf (its original folder couldn't be created).");
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere.path()));
  EXPECT_EQ(readFile(t.files() + "/report.pdf"), "trashed");
}

TEST_F(TrashModelTest, PutBackNeverOverwritesAndRecreatesFolders) {
  TrashHome t;
  writeFile(t.home / "Desktop/report.pdf", "newer");
  writeFile(t.home / "Desktop/report 2.pdf", "also newer");
  t.trash("report.pdf", t.home / "Desktop/report.pdf", "old");
  t.trash("Photos", t.home / "Gone/Deeper/Photos", "p");
  t.trash(".bashrc", t.home / ".bashrc", "rc");
  writeFile(t.home / ".bashrc", "current");
  TrashModel model;
  loadFully(model);
  model.putBack({*find(model, "report.pdf"), *find(model, "Photos"), *find(model, ".bashrc")});
  ASSERT_TRUE(MainQueue::runUntil([&] { return !model.busy(); }));  // it runs off the main thread
  EXPECT_EQ(screens::TrashTexts::message(model),
            "Put back 3 items. 2 items went back under other names (.bashrc 2, report 3.pdf): theirs were taken there.");
  EXPECT_EQ(readFile(t.home / "Desktop/report.pdf"), "newer");
  EXPECT_EQ(readFile(t.home / "Desktop/report 3.pdf"), "old");
  EXPECT_EQ(readFile(t.home / "Gone/Deeper/Photos"), "p");
  EXPECT_EQ(readFile(t.home / ".bashrc 2"), "rc") << "a leading dot is no extension";
  EXPECT_FALSE(exists(t.info() + "/report.pdf.trashinfo"));
  EXPECT_TRUE(History::all().empty());
}

TEST_F(TrashModelTest, PutBackReportsWhatStayedAndWhy) {
  TrashHome t;
  for (int i = 1; i <= 5; ++i) writeFile(t.files() + "/loose" + std::to_string(i), "x");
  TrashModel model;
  loadFully(model);
  std::vector<TrashItem> all = model.items();
  std::sort(all.begin(), all.end(), [](auto& a, auto& b) { return a.name < b.name; });
  model.putBack(all);
  ASSERT_TRUE(MainQueue::runUntil([&] { return !model.busy(); }));  // it runs off the main thread
  EXPECT_EQ(screens::TrashTexts::message(model), "Put back 0 items. Couldn't restore: loose1, loose2, loose3… (no original location recorded).");
  for (const auto& item : all) EXPECT_TRUE(exists(item.path));
}

TEST_F(TrashModelTest, PutBackAcrossFileSystemsMovesNothing) {
  TrashHome t;
  TempDir other("orvane-other");
  struct stat a, b;
  if (::stat("/dev/shm", &b) != 0 || ::stat(t.home.path().c_str(), &a) != 0 || a.st_dev == b.st_dev)
    GTEST_SKIP() << "no second file system at /dev/shm";
  std::string target = "/dev/shm/orvane-putback-" + std::to_string(::getpid());
  auto path = t.trash("far.txt", target + "/far.txt", "far");
  TrashModel model;
  loadFully(model);
  model.putBack({*find(model, "far.txt")});
  ASSERT_TRUE(MainQueue::runUntil([&] { return !model.busy(); }));  // it runs off the main thread
  EXPECT_EQ(screens::TrashTexts::message(model),
            "Put back 0 items. Couldn't restore: far.txt (its original folder is on another volume; move it by hand).");
  EXPECT_TRUE(exists(path)) << "nothing is copied";
  EXPECT_FALSE(exists(target + "/far.txt"));
  std::filesystem::remove_all(target);
}

// ---- Put Back and the history -----------------------------------------------------------

// A Put Back through Orvane marks the history entry of the move it undoes, and no other: not the
// entry of an earlier move of the same path, nor anything for an item another tool trashed.
TEST_F(TrashModelTest, PutBackMarksTheEntryOfTheMoveItUndoes) {
  TrashHome t;
  const std::string ours = t.home / "Downloads/big.iso", theirs = t.home / "Desktop/note.txt";
  writeFile(ours, "iso");
  writeFile(theirs, "note");
  // Both paths were removed through Orvane once before, a day ago.
  writeFile(History::path(), "[{\"id\":\"11111111-1111-1111-1111-111111111111\",\"date\":\"" +
                                 platform::isoDate(daysAgo(1)) + "\",\"category\":\"Darur Adur\",\"name\":\"" +
                                 ours + "\",\"bytes\":3},{\"id\":\"22222222-2222-2222-2222-222222222222\",\"date\":\"" +
                                 platform::isoDate(daysAgo(1)) + "\",\"category\":\"Developer\",\"name\":\"" +
                                 theirs + "\",\"bytes\":4}]");
  ASSERT_TRUE(platform::trashItem(ours));
  ASSERT_FALSE(History::record("Darur Adur", ours, 3, "In the Trash until it's emptied"));
  t.trash("note.txt", theirs, "note");  // as another tool trashes it: no entry of its own
  std::filesystem::remove(theirs);

  TrashModel model;
  loadFully(model);
  model.putBack({*find(model, "big.iso"), *find(model, "note.txt")});
  ASSERT_TRUE(MainQueue::runUntil([&] { return !model.busy(); }));  // it runs off the main thread
  EXPECT_EQ(screens::TrashTexts::message(model), "Put back 2 items.");
  EXPECT_EQ(readFile(ours), "iso");
  auto history = History::all();
  ASSERT_EQ(history.size(), 3u);
  std::vector<bool> marks;
  for (const auto& entry : history) marks.push_back(entry.putBack);
  EXPECT_EQ(marks, (std::vector<bool>{false, false, true})) << "only the entry of this move";
}

// ---- Trash model: acting only on what the list showed ------------------------------------------

namespace {

// What another program does to the Trash while the list is open, with the file manager's own
// naming (`gio trash`): the Trash name of the listed item ends up holding something else.
struct Swap {
  const char* what;
  std::function<void(TrashHome&)> change;
};

std::vector<Swap> swaps() {
  return {
      {"the item was deleted and a newer one of that name trashed",
       [](TrashHome& t) {
         std::filesystem::remove(t.files() + "/report.pdf");
         std::filesystem::remove(t.info() + "/report.pdf.trashinfo");
         writeFile(t.home / "new/report.pdf", "newer");
         sh("gio trash '" + (t.home / "new/report.pdf") + "'");
       }},
      {"the item was renamed in the Trash and a newer one of that name trashed",
       [](TrashHome& t) {
         std::filesystem::rename(t.files() + "/report.pdf", t.files() + "/aside.pdf");
         std::filesystem::rename(t.info() + "/report.pdf.trashinfo", t.info() + "/aside.pdf.trashinfo");
         writeFile(t.home / "new/report.pdf", "newer");
         sh("gio trash '" + (t.home / "new/report.pdf") + "'");
       }},
      {"the same file was put back elsewhere and trashed again",
       [](TrashHome& t) {
         makeDirs(t.home / "new");
         std::filesystem::rename(t.files() + "/report.pdf", t.home / "new/report.pdf");
         std::filesystem::remove(t.info() + "/report.pdf.trashinfo");
         sh("gio trash '" + (t.home / "new/report.pdf") + "'");
       }},
  };
}

}  // namespace

// The user chose the row they saw; whatever now holds its Trash name is left alone by Delete
// Immediately, Empty Trash and Put Back, and the message says so.
TEST_F(TrashModelTest, ActionsLeaveAloneWhatTookTheNameOfTheListedItem) {
  if (!Shell::which("gio")) GTEST_SKIP() << "gio is not installed";
  enum class Action { remove, empty, putBack };
  for (const Swap& swap : swaps()) {
    for (Action action : {Action::remove, Action::empty, Action::putBack}) {
      SCOPED_TRACE(std::string(swap.what) + ", action " + std::to_string(static_cast<int>(action)));
      History::clear();
      TrashHome t;
      writeFile(t.home / "old/report.pdf", "old");
      sh("gio trash '" + (t.home / "old/report.pdf") + "'");
      TrashModel model;
      loadFully(model);
      const TrashItem listed = *find(model, "report.pdf");
      ASSERT_EQ(listed.origin, t.home / "old/report.pdf");
      swap.change(t);
      ASSERT_TRUE(exists(t.files() + "/report.pdf"));
      bool done = false;
      switch (action) {
        case Action::remove: model.deleteItems({listed}, [&] { done = true; }); break;
        case Action::empty: model.emptyWholeTrash([&] { done = true; }); break;
        case Action::putBack:
          model.putBack({listed});
          done = true;
          break;
      }
      ASSERT_TRUE(MainQueue::runUntil([&] { return done && !model.busy(); }));
      EXPECT_TRUE(exists(t.files() + "/report.pdf")) << "what now holds the name stays in the Trash";
      EXPECT_FALSE(exists(t.home / "old/report.pdf"));
      EXPECT_FALSE(exists(t.home / "old/report 2.pdf"));
      EXPECT_TRUE(History::all().empty());
      ASSERT_TRUE(screens::TrashTexts::message(model));
      EXPECT_NE(screens::TrashTexts::message(model)->find("report.pdf was left alone: the Trash holds something else under its name now, "
                                      "or it was trashed again, since it was listed."),
                std::string::npos)
          << *screens::TrashTexts::message(model);
      ASSERT_TRUE(MainQueue::runUntil([&] { return !model.loading(); }));
    }
  }
}

// The item as listed still goes, however often the list is read again meanwhile: a folder partly
// deleted before is still the item listed.
TEST_F(TrashModelTest, TheListedItemItselfStillGoes) {
  TrashHome t;
  for (int i = 0; i < 3; ++i) writeFile(t.files() + "/folder/f" + std::to_string(i), "x");
  writeFile(t.info() + "/folder.trashinfo", "[Trash Info]\nPath=" + (t.home / "folder") + "\n");
  TrashModel model;
  loadFully(model);
  const TrashItem listed = *find(model, "folder");
  std::filesystem::remove(t.files() + "/folder/f0");
  bool done = false;
  model.deleteItems({listed}, [&] { done = true; });
  ASSERT_TRUE(MainQueue::runUntil([&] { return done; }));
  EXPECT_FALSE(exists(t.files() + "/folder"));
  EXPECT_EQ(History::all().size(), 1u);
}

namespace {

// Another process acting on one Trash item at the worst moment for this one: when this one, having
// found the item still there, opens its record to compare it with the list (the `at`-th open of
// the record). A fanotify permission watch holds that open while `act` runs on a thread of its
// own, then refuses it, as the open of a record removed meanwhile fails. Every other open of the
// record is let through.
struct Meanwhile {
  int group = -1;
  int stop = -1;
  std::atomic<int> opens = 0;
  std::thread responder;

  Meanwhile(const std::string& record, int at, std::function<void()> act) {
    group = fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY);
    if (group < 0 || fanotify_mark(group, FAN_MARK_ADD, FAN_OPEN_PERM, AT_FDCWD, record.c_str()) != 0) return;
    stop = eventfd(0, EFD_CLOEXEC);
    responder = std::thread([this, at, act = std::move(act)] {
      pollfd waits[] = {{.fd = group, .events = POLLIN, .revents = 0}, {.fd = stop, .events = POLLIN, .revents = 0}};
      while (::poll(waits, 2, -1) > 0 && !(waits[1].revents & POLLIN)) {
        alignas(fanotify_event_metadata) char buffer[4096];
        const ssize_t got = ::read(group, buffer, sizeof buffer);
        auto* event = reinterpret_cast<fanotify_event_metadata*>(buffer);
        for (ssize_t left = got; FAN_EVENT_OK(event, left); event = FAN_EVENT_NEXT(event, left)) {
          const bool now = ++opens == at;
          if (now) act();
          const fanotify_response answer{.fd = event->fd, .response = static_cast<__u32>(now ? FAN_DENY : FAN_ALLOW)};
          EXPECT_EQ(::write(group, &answer, sizeof answer), static_cast<ssize_t>(sizeof answer));
          ::close(event->fd);
        }
      }
    });
  }
  bool watching() const { return responder.joinable(); }
  ~Meanwhile() {
    if (responder.joinable()) {
      const std::uint64_t one = 1;
      EXPECT_EQ(::write(stop, &one, sizeof one), static_cast<ssize_t>(sizeof one));
      responder.join();
    }
    for (int descriptor : {group, stop})
      if (descriptor >= 0) ::close(descriptor);
  }
};

}  // namespace

// Two Orvanes on one Trash: an item the other one put back or deleted while this one compared it
// with the list is already gone, and is named so, not as something the Trash holds in its place.
TEST_F(TrashModelTest, WhatAnotherProcessRemovedMeanwhileIsAlreadyGone) {
  enum class Action { empty, putBack };
  // A Put Back reads a record before it compares only where an entry of the history names where its
  // item came from (for the entry the move undoes); here none does.
  const struct {
    Action here;
    const char* there;
    int comparingOpen;
  } cases[] = {{Action::empty, "put back", 1}, {Action::empty, "deleted", 1}, {Action::putBack, "deleted", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.here == Action::empty ? "emptied" : "put back") + " here, " + c.there + " there");
    History::clear();
    TrashHome t;
    t.trash("report.pdf", t.home / "old/report.pdf");
    t.trash("notes.txt", t.home / "old/notes.txt");
    TrashModel model;
    loadFully(model);
    const std::string item = t.files() + "/report.pdf", record = t.info() + "/report.pdf.trashinfo";
    Meanwhile other(record, c.comparingOpen, [&] {
      if (std::string(c.there) == "put back") {
        makeDirs(t.home / "elsewhere");
        std::filesystem::rename(item, t.home / "elsewhere/report.pdf");
      } else {
        std::filesystem::remove(item);
      }
      std::filesystem::remove(record);
    });
    if (!other.watching()) GTEST_SKIP() << "no fanotify permission events here (they need CAP_SYS_ADMIN and a kernel with them)";
    bool done = false;
    if (c.here == Action::empty) {
      model.emptyWholeTrash([&] { done = true; });
    } else {
      model.putBack(model.items());
      done = true;
    }
    ASSERT_TRUE(MainQueue::runUntil([&] { return done && !model.busy(); }));
    EXPECT_GE(other.opens.load(), c.comparingOpen) << "the record wasn't compared";
    ASSERT_TRUE(screens::TrashTexts::message(model));
    EXPECT_NE(screens::TrashTexts::message(model)->find("report.pdf was already gone."), std::string::npos) << *screens::TrashTexts::message(model);
    EXPECT_EQ(screens::TrashTexts::message(model)->find("left alone"), std::string::npos) << *screens::TrashTexts::message(model);
    EXPECT_FALSE(exists(t.files() + "/notes.txt"));
    ASSERT_TRUE(MainQueue::runUntil([&] { return !model.loading(); }));
  }
}

// A delete, an empty and a Put Back read the Trash folders off the main thread: the home Trash,
// which reading them makes again where it is missing, is not made on the calling thread; and a
// run reads the mount table once, not once per item.
TEST_F(TrashModelTest, ActionsReadTheTrashFoldersOncePerRunOffTheMainThread) {
  enum class Action { remove, empty, putBack };
  for (Action action : {Action::remove, Action::empty, Action::putBack}) {
    SCOPED_TRACE(static_cast<int>(action));
    HeldTrash held(40, "back");
    auto& [t, work, model] = held;
    writeFile(t.mounts / "table", "");
    work.hold = true;
    const std::string trash = t.home / ".local/share/Trash";
    std::filesystem::rename(trash, trash + ".away");
    switch (action) {
      case Action::remove: model.deleteItems(model.items(), nullptr); break;
      case Action::empty: model.emptyWholeTrash(nullptr); break;
      case Action::putBack: model.putBack(model.items()); break;
    }
    EXPECT_FALSE(exists(trash)) << "the calling thread read the Trash folders";
    std::filesystem::rename(trash + ".away", trash);
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, (t.mounts / "table").c_str(), IN_OPEN), 0);
    work.release();
    ASSERT_TRUE(MainQueue::runUntil([&] { return !model.busy(); }));
    int opens = 0;
    alignas(inotify_event) char buffer[4096];
    for (ssize_t got; (got = ::read(watch, buffer, sizeof buffer)) > 0;)
      for (char* at = buffer; at < buffer + got; at += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(at)->len)
        ++opens;
    ::close(watch);
    EXPECT_LE(opens, 3) << "the mount table is read per run (the run, its orphan records, the listing after), not per item";
    ASSERT_TRUE(MainQueue::runUntil([&] { return !model.loading(); }));
    EXPECT_TRUE(model.items().empty()) << *screens::TrashTexts::message(model);
  }
}

// Every item the delete finished is in the history before the next one starts: a run killed at
// any moment has a record of everything that went.
TEST_F(TrashModelTest, EachItemIsRecordedBeforeTheNextStarts) {
  HeldTrash held(60, "x");
  auto& [t, work, model] = held;
  std::atomic<int> started = 0, behind = 0;
  Road::setSeams({.beforeWork = [&](const Road::Item&) {
    int gone = 0;
    for (int i = 0; i < 60; ++i) gone += exists(t.files() + "/f" + std::to_string(i)) ? 0 : 1;
    if (static_cast<int>(History::all().size()) != gone) ++behind;
    ++started;
  }});
  bool done = false;
  model.deleteItems(model.items(), [&] { done = true; });
  ASSERT_TRUE(MainQueue::runUntil([&] { return done; }));
  Road::setSeams({});
  EXPECT_EQ(started, 60);
  EXPECT_EQ(behind, 0) << "items had gone without their record when another started";
  EXPECT_EQ(History::all().size(), 60u);
}

// What stayed for a reason the administrator can't overcome is told by that reason, as the
// command line tells it; only a permission counts as needing administrator rights.
TEST_F(TrashModelTest, WhatStayedIsToldByTheRoadsReason) {
  TrashHome t;
  makeDirs(t.files() + "/mounted");
  writeFile(t.info() + "/mounted.trashinfo", "[Trash Info]\nPath=" + (t.home / "mounted") + "\n");
  if (std::system(("mount -t tmpfs none '" + t.files() + "/mounted' 2>/dev/null").c_str()) != 0)
    GTEST_SKIP() << "no tmpfs mount here";
  struct Unmount {
    std::string at;
    ~Unmount() { orvane::testing::cleanUp("umount '" + at + "' 2>/dev/null"); }
  } unmount{t.files() + "/mounted"};
  TrashModel model;
  loadFully(model);
  for (bool whole : {false, true}) {
    SCOPED_TRACE(whole ? "Empty Whole Trash" : "Delete");
    bool done = false;
    if (whole) model.emptyWholeTrash([&] { done = true; });
    else model.deleteItems({*find(model, "mounted")}, [&] { done = true; });
    ASSERT_TRUE(MainQueue::runUntil([&] { return done; }));
    EXPECT_TRUE(model.needsAdmin().empty());
    ASSERT_TRUE(screens::TrashTexts::message(model));
    EXPECT_EQ(screens::TrashTexts::message(model)->find("administrator"), std::string::npos) << *screens::TrashTexts::message(model);
    EXPECT_NE(screens::TrashTexts::message(model)->find("another file system is mounted there"), std::string::npos) << *screens::TrashTexts::message(model);
    ASSERT_TRUE(MainQueue::runUntil([&] { return !model.loading(); }));
  }
}

// Where no password can be asked for, Delete with Password runs nothing and says why, with what
// to run instead; How to Fix names pkexec and that command, and Empty Whole Trash isn't offered.
TEST_F(TrashModelTest, WithoutPkexecDeleteWithPasswordSaysWhyAndWhatToRun) {
  TrashHome t;
  auto path = t.trash("build-cache", "/x/build-cache");
  if (std::system(("chattr +i '" + t.files() + "' 2>/dev/null").c_str()) != 0) GTEST_SKIP() << "chattr +i not supported here";
  struct Thaw {
    std::string at;
    ~Thaw() { orvane::testing::cleanUp("chattr -i '" + at + "' 2>/dev/null"); }
  } thaw{t.files()};
  const std::string noPkexec =
      "Administrator rights are needed, and pkexec, which asks for them, isn't installed (there is no /usr/bin/pkexec "
      "or /bin/pkexec).";
  bool ran = false;
  TrashModel model({}, {.unavailable = [&] { return std::optional<Failure>(Failure{noPkexec}); },
                        .run = [&](const std::vector<std::string>&) {
                          ran = true;
                          return Road::Outcome::unmeasured();
                        }});
  loadFully(model);
  bool done = false;
  model.deleteItems({*find(model, "build-cache")}, [&] { done = true; });
  ASSERT_TRUE(MainQueue::runUntil([&] { return done; }));
  ASSERT_EQ(model.needsAdmin(), (std::vector<std::string>{path}));
  done = false;
  model.deleteWithAdmin([&] { done = true; });
  ASSERT_TRUE(MainQueue::runUntil([&] { return done; }));
  EXPECT_FALSE(ran);
  EXPECT_EQ(screens::TrashTexts::message(model), noPkexec);
  EXPECT_EQ(model.blocked(), (std::vector<std::string>{path}));
  EXPECT_EQ(model.adminCommand(), "sudo rm -rf --one-file-system -- " + shellWord(path));
  EXPECT_TRUE(exists(path));
}

// ---- a Trash on another disk, reached from the root ----------------------------------------------

namespace {

// This program's mounts are its own, taken before any thread starts: a Trash it mounts under /mnt
// is then no Trash of the test programs running beside it (whose `trash empty` would empty it),
// and theirs none of its.
const bool ownMounts = takeMountsOfItsOwn();

// A disk mounted in a fresh folder under /mnt whose Trash holds 200 items and one named `work`,
// beside a home that holds a `work` of its own. Always unmounted.
struct DiskTrash {
  FixtureHome home;
  std::string disk;  // the mount point
  std::string trash;  // its .Trash-<uid>
  std::unique_ptr<ScopedMount> mount;
  std::string why;

  DiskTrash() {
    if (!ownMounts) {
      why = sharedMounts;
      return;
    }
    char pattern[] = "/mnt/orvane-test-XXXXXX";
    if (!platform::isDirectory("/mnt") || !::mkdtemp(pattern)) {
      why = "can't make a folder in /mnt";
      return;
    }
    disk = pattern;
    mount = std::make_unique<ScopedMount>(disk);
    if (!mount->available()) {
      why = mount->why();
      return;
    }
    trash = disk + "/.Trash-" + uid();
    for (int i = 0; i < 200; ++i) trashed(fmt::format("item{:03}", i), "");
    trashed("work", "/notes.txt");
    writeFile(home / "work/thesis.txt", "precious");
  }
  ~DiskTrash() {
    mount.reset();
    if (!disk.empty()) ::rmdir(disk.c_str());
  }
  // A file, or a folder holding `inside`.
  void trashed(const std::string& name, const std::string& inside) const {
    writeFile(trash + "/files/" + name + inside, "trashed");
    writeFile(trash + "/info/" + name + ".trashinfo", "[Trash Info]\nPath=" + name + "\nDeletionDate=2024-03-01T09:30:00\n");
  }
  bool available() const { return mount && mount->available(); }
};

// What someone who can write on the disk does at the first deletion: a folder of the Trash is
// renamed and a link to the home put in its place.
struct Hijack {
  const char* what;
  std::string folder;  // below the disk's Trash: "files", or "" for the .Trash-<uid> itself
};

// How the removal is asked for: each road that deletes from the Trash.
enum class TrashRoad { command, screen, smartClean };

std::string roadName(TrashRoad road) {
  switch (road) {
    case TrashRoad::command: return "trash empty --yes";
    case TrashRoad::screen: return "the Trash screen's Empty Trash";
    case TrashRoad::smartClean: return "Smart Clean's Trash";
  }
  return "";
}

// What the road said of what stayed.
std::string travel(TrashRoad road) {
  switch (road) {
    case TrashRoad::command: {
      const auto run = capture([] { return CLI::run({"trash", "empty", "--yes"}); });
      return run.out + run.err;
    }
    case TrashRoad::screen: {
      TrashModel model;
      model.load();
      EXPECT_TRUE(MainQueue::runUntil([&] { return model.loaded() && !model.loading() && !model.sizing(); }));
      bool done = false;
      model.emptyWholeTrash([&] { done = true; });
      EXPECT_TRUE(MainQueue::runUntil([&] { return done && !model.busy() && !model.loading(); }));
      return screens::TrashTexts::message(model).value_or("");
    }
    case TrashRoad::smartClean: {
      Road::Plan plan;
      for (const auto& group : SmartClean::load().groups)
        if (group->id == "trash")
          for (const auto& item : group->items()) plan.items.push_back(Road::itemOf(item, "Smart Clean"));
      EXPECT_EQ(plan.items.size(), 201u);
      return joined(Road::run(plan).failures, "\n");
    }
  }
  return "";
}

}  // namespace

// A link put in place of the Trash's "files", or of the .Trash-<uid> itself, once the emptying
// has begun leads no delete into the home: every item is reached from the root, and each is left
// saying which folder a link took the place of. Nothing is recorded as gone. Both ways of
// walking, with openat2 and without it, hold.
TEST(TrashOnADisk, ALinkInPlaceOfTheTrashLeadsNoDeleteIntoTheHome) {
  MainQueue::setMode(MainQueue::Mode::queued);
  const Hijack hijacks[] = {{"its files folder", "files"}, {"the .Trash-<uid> itself", ""}};
  for (const bool withoutOpenat2 : {false, true}) {
    orvane::testing::ScopedSeams walk(platform::setWalkSeams, {.withoutOpenat2 = withoutOpenat2});
    for (TrashRoad road : {TrashRoad::command, TrashRoad::screen, TrashRoad::smartClean}) {
      for (const Hijack& hijack : hijacks) {
        SCOPED_TRACE(roadName(road) + ", " + hijack.what + (withoutOpenat2 ? ", without openat2" : ""));
        DiskTrash d;
        if (!d.available()) GTEST_SKIP() << d.why;
        const std::string swapped = hijack.folder.empty() ? d.trash : d.trash + "/" + hijack.folder;
        std::once_flag first;
        Road::setSeams({.beforeWork = [&](const Road::Item&) {
          std::call_once(first, [&] {
            std::filesystem::rename(swapped, swapped + ".moved");
            std::filesystem::create_directory_symlink(d.home.path(), swapped);
          });
        }});
        const std::string said = travel(road);
        Road::setSeams({});
        EXPECT_EQ(readFile(d.home / "work/thesis.txt"), "precious");
        const std::string moved = hijack.folder.empty() ? d.trash + ".moved/files" : d.trash + "/files.moved";
        EXPECT_EQ(readFile(moved + "/work/notes.txt"), "trashed") << "the item is left";
        EXPECT_NE(said.find("a link took the place of " + swapped), std::string::npos) << said;
        for (const auto& entry : History::all()) EXPECT_NE(entry.name, d.disk + "/work");
        History::clear();
      }
    }
  }
}

// A disk mounted twice (bound a second time beside itself) has one Trash: it is listed once, under
// the mount point not below the other, whichever the mount table names first; its items are
// listed and counted once, and emptying the Trash deletes each once, none of them "already gone".
TEST_F(TrashModelTest, ADiskMountedTwiceHasOneTrash) {
  if (!ownMounts) GTEST_SKIP() << sharedMounts;
  TrashHome t;
  const std::string disk = t.mounts / "disk", bound = t.mounts / "disk-bound";
  makeDirs(disk);
  makeDirs(bound);
  ScopedMount mount(disk);
  if (!mount.available()) GTEST_SKIP() << mount.why();
  ScopedMount bind(bound, disk);
  if (!bind.available()) GTEST_SKIP() << bind.why();
  const std::string trash = disk + "/.Trash-" + uid();
  for (const char* name : {"d1.txt", "d2.txt", "d3.txt"}) {
    writeFile(trash + "/files/" + name, "trashed");
    writeFile(trash + "/info/" + name + ".trashinfo",
              std::string("[Trash Info]\nPath=") + name + "\nDeletionDate=2024-03-01T09:30:00\n");
  }
  for (const bool boundFirst : {true, false}) {
    SCOPED_TRACE(boundFirst ? "the bind mount first in the table" : "the disk first in the table");
    const std::string lines[] = {"tmpfs " + disk + " tmpfs rw 0 0\n", "tmpfs " + bound + " tmpfs rw 0 0\n"};
    writeFile(t.mounts / "table", boundFirst ? lines[1] + lines[0] : lines[0] + lines[1]);
    std::vector<std::pair<std::string, std::string>> got;
    for (const auto& d : TrashFolders::dirs()) got.emplace_back(d.dir, d.volumeRoot);
    EXPECT_EQ(got, (std::vector<std::pair<std::string, std::string>>{{t.files(), "/"}, {trash + "/files", disk}}));
  }

  TrashModel model;
  loadFully(model);
  EXPECT_EQ(model.items().size(), 3u);
  const auto listed = capture([] { return CLI::run({"trash", "--json"}); });
  EXPECT_EQ(nlohmann::json::parse(listed.out)["count"], 3) << listed.out;
  const auto emptied = capture([] { return CLI::run({"trash", "empty", "--yes"}); });
  EXPECT_EQ(emptied.code, 0) << emptied.out << emptied.err;
  EXPECT_NE(emptied.out.find("Deleted 3 items"), std::string::npos) << emptied.out;
  EXPECT_EQ(emptied.out.find("already gone"), std::string::npos) << emptied.out;
  EXPECT_TRUE(std::filesystem::is_empty(trash + "/files"));
}

// A disk unmounted while a question about its Trash was open: its item is intact on the disk, not
// gone. Deleting it or putting it back from the Trash screen, or deleting it from Smart Clean's
// Trash, leaves it saying that its disk isn't mounted any more. The disk here is a tmpfs bound
// onto the folder it is used through, so that it keeps its files once unbound.
TEST_F(TrashModelTest, AnItemWhoseDiskWasUnmountedIsNotAlreadyGone) {
  if (!ownMounts) GTEST_SKIP() << sharedMounts;
  enum class Action { remove, putBack, smartClean };
  for (const Action action : {Action::remove, Action::putBack, Action::smartClean}) {
    SCOPED_TRACE(action == Action::remove ? "Delete Immediately" : action == Action::putBack ? "Put Back" : "Smart Clean");
    History::clear();
    TrashHome t;
    const std::string store = t.mounts / "store", disk = t.mounts / "disk";
    makeDirs(store);
    makeDirs(disk);
    ScopedMount kept(store);
    if (!kept.available()) GTEST_SKIP() << kept.why();
    auto mount = std::make_unique<ScopedMount>(disk, store);
    if (!mount->available()) GTEST_SKIP() << mount->why();
    const std::string trash = disk + "/.Trash-" + uid();
    writeFile(trash + "/files/d3.txt", "kept");
    writeFile(trash + "/info/d3.txt.trashinfo", "[Trash Info]\nPath=d3.txt\nDeletionDate=2024-03-01T09:30:00\n");
    writeFile(t.mounts / "table", "tmpfs " + disk + " tmpfs rw 0 0\n");

    std::string said;
    if (action == Action::smartClean) {
      Road::Plan plan;
      for (const auto& group : SmartClean::load().groups)
        if (group->id == "trash")
          for (const auto& item : group->items()) plan.items.push_back(Road::itemOf(item, "Smart Clean"));
      ASSERT_EQ(plan.items.size(), 1u);
      mount.reset();
      const Road::Result result = Road::run(plan);
      EXPECT_EQ(result.gone, 0);
      said = joined(result.failures, "\n");
    } else {
      TrashModel model;
      loadFully(model);
      ASSERT_EQ(model.items().size(), 1u);
      mount.reset();
      bool done = false;
      if (action == Action::remove) {
        model.deleteItems(model.items(), [&] { done = true; });
      } else {
        model.putBack(model.items());
        done = true;
      }
      ASSERT_TRUE(MainQueue::runUntil([&] { return done && !model.busy() && !model.loading(); }));
      said = screens::TrashTexts::message(model).value_or("");
    }
    EXPECT_NE(said.find("d3.txt: its disk isn't mounted any more"), std::string::npos) << said;
    EXPECT_EQ(said.find("already gone"), std::string::npos) << said;
    EXPECT_EQ(readFile(store + "/.Trash-" + uid() + "/files/d3.txt"), "kept");
    EXPECT_TRUE(History::all().empty());
  }
}

// ext4 gives a new file the inode number of one just deleted: a listed report.pdf deleted outside
// Orvane and a new report.pdf trashed under the same name, with the same record, has the listed
// device and inode. Its birth time tells it apart, and Delete and Put Back leave it.
TEST_F(TrashModelTest, ANewFileWithTheInodeOfTheListedOneIsLeft) {
  enum class Action { remove, putBack };
  for (Action action : {Action::remove, Action::putBack}) {
    SCOPED_TRACE(action == Action::remove ? "Delete Immediately" : "Put Back");
    TrashHome t;
    const std::string path = t.trash("report.pdf", t.home / "docs/report.pdf", "listed");
    TrashModel model;
    loadFully(model);
    TrashItem listed = *find(model, "report.pdf");
    std::filesystem::remove(path);
    writeFile(path, "newer");
    const auto now = platform::HeldItem::reach(path).now;
    ASSERT_TRUE(now);
    ASSERT_NE(now->seconds * 1'000'000'000LL + now->nanoseconds,
              listed.identity.seconds * 1'000'000'000LL + listed.identity.nanoseconds);
    // As inode reuse would: the new file's device and inode, the listed birth time.
    listed.identity.device = now->device;
    listed.identity.inode = now->inode;
    bool done = false;
    if (action == Action::remove) {
      model.deleteItems({listed}, [&] { done = true; });
    } else {
      model.putBack({listed});
      done = true;
    }
    ASSERT_TRUE(MainQueue::runUntil([&] { return done && !model.busy() && !model.loading(); }));
    EXPECT_EQ(readFile(path), "newer");
    EXPECT_FALSE(exists(t.home / "docs/report.pdf"));
    EXPECT_TRUE(exists(t.info() + "/report.pdf.trashinfo"));
    ASSERT_TRUE(screens::TrashTexts::message(model));
    EXPECT_NE(screens::TrashTexts::message(model)->find("report.pdf was left alone"), std::string::npos) << *screens::TrashTexts::message(model);
  }
}

// ~/.local/share made a link to another disk: a move to the Trash from another screen goes into
// the Trash there, which the Trash model then lists with where the item came from.
TEST_F(TrashModelTest, ADataFolderTheUserLinkedElsewhereTakesMovesAndLists) {
  TrashHome t;
  TempDir disk("orvane-disk");
  t.linkDataHomeTo(disk.path());
  OrvSettings::resolveRootsAtStart();  // as main does
  const std::string path = t.home / "Downloads/big.iso";
  writeFile(path, "iso");

  const Road::Outcome moved = Road::moveToTrash(Road::listing(path));
  EXPECT_EQ(moved.state, Road::Outcome::State::whole) << moved.failure;
  EXPECT_EQ(readFile(disk / "share/Trash/files/big.iso"), "iso");

  TrashModel model;
  loadFully(model);
  EXPECT_FALSE(model.denied());
  ASSERT_EQ(model.items().size(), 1u);
  EXPECT_EQ(model.items()[0].name, "big.iso");
  EXPECT_EQ(model.items()[0].origin, path);
}
