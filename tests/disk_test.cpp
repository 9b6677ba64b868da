#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include <nlohmann/json.hpp>

#include "core/CleanupList.h"
#include "core/Demo.h"
#include "core/Disk.h"
#include "core/History.h"
#include "core/LensModel.h"
#include "core/MainQueue.h"
#include "core/Model.h"
#include "core/Road.h"
#include "core/ScanCache.h"
#include "core/Snapshots.h"
#include "fixtures/Fixtures.h"
#include "fixtures/TrashHome.h"
#include "platform/Paths.h"
#include "ui/TrashModel.h"
#include "providers/general/TrashFolders.h"
#include "providers/general/TrashRemoval.h"

// The disk a process is handed decides what a demonstration may do: the real one changes the
// user's files and Orvane's own, the demonstration's changes neither, whoever asks it.

namespace orvane {
namespace {

using testing::exists;
using testing::writeFile;

// Hands this process a disk for the test's length; the chosen one comes back after.
struct ScopedDisk {
  explicit ScopedDisk(std::shared_ptr<const Disk> disk) { Disk::use(std::move(disk)); }
  ~ScopedDisk() { Disk::use(nullptr); }
};

// One change a disk guards: what it is asked to do in a fixture home, and whether the fixture
// shows it done.
struct Change {
  const char* name;
  std::function<void(const Disk& disk, const testing::TrashHome& t)> ask;
  std::function<bool(const testing::TrashHome& t)> happened;
};

std::string marker(const testing::TrashHome& t) { return t.home / "written"; }

const std::vector<Change>& changes() {
  static const std::vector<Change> table = {
      {"a work of the road",
       [](const Disk& disk, const testing::TrashHome& t) {
         disk.change([&t] {
           std::filesystem::remove(t.home / "item");
           return Road::Outcome::finished(1);
         });
       },
       [](const testing::TrashHome& t) { return !exists(t.home / "item"); }},
      {"the Trash's orphan records",
       [](const Disk& disk, const testing::TrashHome& t) { disk.removeOrphanRecords(platform::parentPath(t.files())); },
       [](const testing::TrashHome& t) { return !exists(t.info() + "/orphan.trashinfo"); }},
      {"a write of the history",
       [](const Disk& disk, const testing::TrashHome& t) {
         (void)disk.writeHistory([&t] {
           writeFile(marker(t), "");
           return History::Unwritten();
         });
       },
       [](const testing::TrashHome& t) { return exists(marker(t)); }},
      {"a stored setting",
       [](const Disk& disk, const testing::TrashHome&) { disk.store("diskTest", nlohmann::json{{"kept", 1}}); },
       [](const testing::TrashHome& t) { return exists(t.home / ".config/Orvane/settings.json"); }},
      {"a snapshot",
       [](const Disk& disk, const testing::TrashHome& t) {
         disk.changesSince([&t] {
           writeFile(marker(t), "");
           return Disk::Changes();
         });
       },
       [](const testing::TrashHome& t) { return exists(marker(t)); }},
  };
  return table;
}

void makeFixture(const testing::TrashHome& t) {
  writeFile(t.home / "item", "data");
  writeFile(t.home / "tree/below/file", "data");
  testing::makeDirs(t.files());
  writeFile(t.info() + "/orphan.trashinfo", "[Trash Info]\nPath=/x/gone\nDeletionDate=2024-03-01T09:30:00\n");
  testing::setAge(t.info() + "/orphan.trashinfo", 3600);
}

TEST(Disk, TheRealOneMakesEachChangeTheDemonstrationsNone) {
  for (const auto& change : changes()) {
    for (const bool real : {true, false}) {
      testing::TrashHome t;
      makeFixture(t);
      change.ask(real ? *Disk::real() : *Disk::demonstration(), t);
      EXPECT_EQ(change.happened(t), real) << change.name << (real ? " on the real disk" : " in a demonstration");
    }
  }
}

// A refusal is told as the demonstration's, never as a failure of the disk's, and what the
// demonstration was asked to store is there for the rest of its run.
TEST(Disk, TheDemonstrationTellsItsRefusalAndKeepsWhatItStores) {
  testing::FixtureHome home;
  const auto demonstration = Disk::demonstration();
  bool ran = false;
  const Road::Outcome outcome = demonstration->change([&] {
    ran = true;
    return Road::Outcome::finished(1);
  });
  EXPECT_FALSE(ran);
  EXPECT_EQ(outcome.state, Road::Outcome::State::left);
  EXPECT_EQ(outcome.why, Road::Outcome::Why::demonstration);
  EXPECT_EQ(outcome.failure, Demo::refusal());

  demonstration->store("diskTestKept", nlohmann::json{{"kept", 2}});
  EXPECT_EQ(demonstration->stored("diskTestKept"), (nlohmann::json{{"kept", 2}}));
  EXPECT_FALSE(Disk::real()->stored("diskTestKept"));
}

// Handed the demonstration's disk in a process whose own switch is off, the road, the history,
// the scan cache, the snapshots, Darur Adur and the Trash's deletes ask that disk and nothing
// else: a hand check of the switch anywhere on the way would change the fixture.
TEST(Disk, EveryoneAsksTheDiskTheyAreHanded) {
  ASSERT_FALSE(Demo::on());
  testing::TrashHome t;
  makeFixture(t);
  const std::string trashed = t.trash("kept", t.home / "kept");
  writeFile(t.home / ".cache/app/blob", "data");
  ASSERT_FALSE(History::record("Test", "written for real", 1, std::nullopt));
  const std::string history = testing::readFile(History::path());
  const ScopedDisk demonstration(Disk::demonstration());

  Road::Plan plan;
  plan.items.push_back({.name = "tree", .work = [&] { return Road::removeTree(Road::listing(t.home / "tree")); },
                        .record = Road::Record{"Test", t.home / "tree", std::nullopt}});
  plan.items.push_back({.name = "blob", .work = [&] { return Road::moveToTrash(Road::listing(t.home / ".cache/app/blob")); },
                        .record = Road::Record{"Test", t.home / ".cache/app/blob", std::nullopt}});
  const Road::Result result = Road::run(plan);
  EXPECT_EQ(result.left, 2);
  for (const auto& outcome : result.items) EXPECT_EQ(outcome.why, Road::Outcome::Why::demonstration);
  EXPECT_EQ(Road::moveToTrash(Road::listing(t.home / "item")).why, Road::Outcome::Why::demonstration);

  // The road's deletes ask the disk themselves, called from a plan or not.
  EXPECT_EQ(Road::removeTree(Road::listing(t.home / "tree/below")).why, Road::Outcome::Why::demonstration);
  const platform::HeldItem inTrash = platform::HeldItem::reach(trashed);
  for (const bool split : {false, true})
    EXPECT_EQ(TrashRemoval::removeHeld(trashed, inTrash, inTrash.now, TrashFolders::dirs(), split).why,
              Road::Outcome::Why::demonstration);
  EXPECT_EQ(TrashRemoval::removeOrphanRecords(), 0);
  EXPECT_FALSE(History::record("Test", "item", 1, std::nullopt));
  History::clear();
  ScanCache::save("diskTest", 1, 1);
  EXPECT_TRUE(ScanCache::all().count("diskTest"));
  FSNode scanned(t.home.path(), true, 1, 1);
  EXPECT_FALSE(Snapshots::compareAndSave(scanned)) << "no sample changes are installed here";

  for (const auto& path : {t.home / "item", t.home / "tree/below/file", t.home / ".cache/app/blob", trashed,
                           t.info() + "/orphan.trashinfo"})
    EXPECT_TRUE(exists(path)) << path;
  EXPECT_EQ(testing::readFile(History::path()), history) << "neither recorded to nor cleared";
  EXPECT_FALSE(exists(t.home / ".config/Orvane/settings.json"));
  EXPECT_FALSE(exists(t.home / ".local/share/Orvane/snapshots"));
}

// What the models show comes from the disk too: the sample home stands in for Darur Adur's scan
// (the guard's refusal of a path outside home is no reason to hold back a sample's move), the
// Trash lists the samples (none are installed here) rather than what is in it, and a list's scan
// shows the time the demonstration gives it.
TEST(Disk, TheModelsShowTheSamplesOfTheDiskTheyAreHanded) {
  testing::TrashHome t;
  const testing::FixtureHome& home = t.home;
  writeFile(home / "folder/file", "data");
  t.trash("kept", home / "kept");
  const ScopedDisk demonstration(Disk::demonstration());
  MainQueue::setMode(MainQueue::Mode::queued);

  TrashModel trash;
  trash.load();
  EXPECT_TRUE(trash.loaded());
  EXPECT_TRUE(trash.items().empty());

  Provider twoGroups = [] {
    std::vector<GroupPtr> groups;
    for (const char* title : {"One", "Two"}) {
      OrvItem item;
      item.name = title;
      groups.push_back(makeGroup(title, title, "", "folder", std::vector<Badge>{}, std::vector<OrvItem>{item},
                                 std::nullopt, std::nullopt));
    }
    return ProviderResult{groups, std::nullopt};
  };
  CleanupList pane(twoGroups, std::nullopt);
  pane.load();
  ASSERT_TRUE(MainQueue::runUntil([&] { return pane.loaded(); }));
  EXPECT_DOUBLE_EQ(pane.scanTime(), 2 * 0.7 + 0.6);
  LensModel model;
  model.scan(home.path());
  MainQueue::drain();
  ASSERT_TRUE(model.root());
  EXPECT_EQ(model.root()->name, Demo::sampleHome);
  EXPECT_FALSE(model.scanning());
  EXPECT_DOUBLE_EQ(model.elapsed(), 3.8);
  EXPECT_EQ(LensModel::trashRefusal(FSNode("/etc", true, 0, 0)), std::nullopt);
  EXPECT_FALSE(exists(home / ".local/share/Orvane/snapshots"));
  EXPECT_EQ(DiskInfo::current().total, Demo::sampleDisk().total);
  EXPECT_EQ(DiskInfo::current().free, Demo::sampleDisk().free);
}

}  // namespace
}  // namespace orvane
