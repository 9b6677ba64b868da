/*
 * Checks that demonstration mode leaves a user's real files alone, both through the built command
 * line and in process. Each test first builds a fixture home with RealFiles::create while the mode
 * is off and keeps the history file's text. Afterwards expectIntact compares every real path and
 * that text. Command-line tests pass ORVANE_DEMO to runOrvane. The DemoSafetyChild tests do their
 * work only inside a child copy of this program, started by InProcessPathsChangeNothing with the
 * marker variable set. Plans, listings and status still run in the mode, while deletes, trashing,
 * put-backs and history writes must fail with Demo::refusal().
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "core/Demo.h"
#include "core/Safety.h"
#include "core/History.h"
#include "core/LensModel.h"
#include "core/MainQueue.h"
#include "core/CleanupList.h"
#include "core/Road.h"
#include "core/Snapshots.h"
#include "demo/DemoData.h"
#include "fixtures/DemoChild.h"
#include "fixtures/Fixtures.h"
#include "ui/TrashModel.h"
#include "screens/trash/TrashTexts.h"
#include "providers/general/TrashFolders.h"
#include "providers/general/TrashRemoval.h"
#include "providers/general/Uninstaller.h"
#include "sources/SourceTable.h"

// Demonstration mode shows samples in the windows while the disk holds the user's real files.
// Nothing a demonstration run does may delete, move or rewrite them: not the command line's
// destructive commands, not an item's action, not the Trash, not the history.

namespace orvane {
namespace {

using testing::exists;
using testing::readFile;

// The real things a demonstration run must leave alone, below a home folder.
struct RealFiles {
  // Empty in a DemoSafetyChild until SetUp reads HOME; TearDown relies on that emptiness to skip
  // its check when SetUp skipped early.
  std::string home;
  // Two caches, one in the macOS Library layout and one in the XDG cache layout, so both kinds of
  // cache folder are covered.
  std::string cache() const { return home + "/Library/Caches/com.example/blob"; }
  std::string xdgCache() const { return home + "/.cache/example/blob"; }
  std::string project() const { return home + "/code/old-shop"; }
  std::string dependencies() const { return project() + "/node_modules"; }
  // A trashed file and its .trashinfo record in the freedesktop Trash layout; the record's Path
  // names home/kept.txt, which must never reappear.
  std::string trashed() const { return home + "/.local/share/Trash/files/kept.txt"; }
  std::string trashInfo() const { return home + "/.local/share/Trash/info/kept.txt.trashinfo"; }
  std::string history() const { return home + "/.local/share/Orvane/history.json"; }
  // Only ever checked for absence: a sample scan must not write its cache to this file.
  std::string settings() const { return home + "/.config/Orvane/settings.json"; }

  // Made while demonstration mode is off, so the history entry is really written.
  void create() const {
    testing::allocateFile(cache(), 65'536);
    testing::allocateFile(xdgCache(), 65'536);
    testing::writeFile(project() + "/package.json", "{}");
    testing::allocateFile(dependencies() + "/dep/index.js", 256 * 1024);
    // Ages the whole project tree by 60 × 86,400 = 5,184,000 seconds before the projects dry run
    // looks for node_modules in its output.
    testing::setTreeAge(project(), 60 * 86'400);
    testing::allocateFile(trashed(), 4096);
    testing::writeFile(trashInfo(), "[Trash Info]\nPath=" + home + "/kept.txt\nDeletionDate=2024-03-01T09:30:00\n");
    // record reports no failure; later comparisons hold the real history to exactly the text this
    // call wrote.
    EXPECT_FALSE(History::record("Smart Clean", home + "/Library/Caches/old", 123, std::nullopt));
  }

  // Takes the history text captured right after create, because the file's bytes are compared
  // whole rather than parsed.
  void expectIntact(const std::string& historyText) const {
    // Checks the deepest project file rather than its folder, so emptying node_modules without
    // removing it is caught too.
    for (const auto& path : {cache(), xdgCache(), dependencies() + "/dep/index.js", trashed(), trashInfo()})
      EXPECT_TRUE(exists(path)) << path << " was removed";
    EXPECT_EQ(readFile(history()), historyText) << "the real history changed";
    // home/kept.txt is the trashed file's recorded Path, so its absence shows no put-back reached
    // the real item.
    EXPECT_FALSE(exists(home + "/kept.txt")) << "nothing is put back either";
  }
};

// Extra environment for runOrvane; status is also run once without it, as the comparison run.
const std::map<std::string, std::string> demo = {{"ORVANE_DEMO", "1"}};

// ---- the built command line ----------------------------------------------------------------------

TEST(DemoCommandLine, DestructiveCommandsRefuseAndDeleteNothing) {
  testing::FixtureHome home;
  RealFiles real{home.path()};
  real.create();
  const std::string historyText = readFile(real.history());

  // Every destructive command carries --yes, and some add --json, so both the text and the JSON
  // output paths must refuse.
  const std::vector<std::vector<std::string>> commands = {
      {"clean", "--safe", "--yes"},
      {"clean", "--safe", "--yes", "--json"},
      {"trash", "empty", "--yes"},
      {"projects", "clean", "--selected", "--yes"},
      {"dedupe", "clean", "--selected", "--yes", "--json"},
  };
  for (const auto& words : commands) {
    // Labels failures by the first two words, e.g. "trash empty".
    SCOPED_TRACE(words.front() + " " + words[1]);
    auto run = testing::runOrvane(words, demo);
    // Exit code 1 with empty standard output: a refusal, not a summary or partial JSON.
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("changes nothing on disk. Nothing was deleted; unset ORVANE_DEMO to "), std::string::npos)
        << run.err;
    // Checked after each command, so the trace pins any loss to the command that caused it.
    real.expectIntact(historyText);
  }

  // Plans change nothing, so they still run; and they show the fixture holds what a real run
  // would delete.
  auto plan = testing::runOrvane({"clean", "--safe", "--dry-run", "--json"}, demo);
  EXPECT_EQ(plan.code, 0) << plan.err;
  // A count above zero shows the fixture holds cleanable files, so the refusals above are not
  // passes by default.
  EXPECT_GT(nlohmann::json::parse(plan.out)["count"].get<int>(), 0);
  auto trashPlan = testing::runOrvane({"trash", "empty", "--dry-run", "--json"}, demo);
  EXPECT_NE(trashPlan.out.find(real.trashed()), std::string::npos) << trashPlan.out;
  auto projectPlan = testing::runOrvane({"projects", "clean", "--selected", "--dry-run", "--json"}, demo);
  EXPECT_NE(projectPlan.out.find("node_modules"), std::string::npos) << projectPlan.out;
  real.expectIntact(historyText);
}

TEST(DemoCommandLine, HistoryListsTheSamplesAndStatusTheRealDisk) {
  testing::FixtureHome home;
  RealFiles real{home.path()};
  real.create();
  const std::string historyText = readFile(real.history());

  auto text = testing::runOrvane({"history"}, demo);
  EXPECT_EQ(text.code, 0);
  // Five sample entries whose sizes sum to 11.88 GB, matching totalBytes 11,880,000,000 in the
  // JSON run below.
  EXPECT_NE(text.out.find("Showing 5 of 5 entries · 11.88 GB freed in total."), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("~/Developer/ledger-rs/target"), std::string::npos);
  EXPECT_NE(text.out.find("~/.cache/google-chrome"), std::string::npos) << text.out;
  // The entry create wrote names Caches/old; its absence shows the real history is not read at
  // all.
  EXPECT_EQ(text.out.find("Caches/old"), std::string::npos) << "the real history stays hidden";

  // --limit 2 trims the entries list, while count and totalBytes still cover all five samples.
  auto json = nlohmann::json::parse(testing::runOrvane({"history", "--json", "--limit", "2"}, demo).out);
  EXPECT_EQ(json["count"], 5);
  EXPECT_EQ(json["totalBytes"], 11'880'000'000);
  ASSERT_EQ(json["entries"].size(), 2u);
  // Sample paths are placed under the current home, so the first entry equals home joined with the
  // sample's relative path.
  EXPECT_EQ(json["entries"][0]["name"], home / "Developer/ledger-rs/target") << "newest first, ties in given order";

  // The disk's figures are the file system's: the samples stand in for what the windows show.
  auto status = nlohmann::json::parse(testing::runOrvane({"status", "--json"}, demo).out);
  // The same command without demonstration mode, used as the reference for the disk figures.
  auto plain = nlohmann::json::parse(testing::runOrvane({"status", "--json"}).out);
  EXPECT_EQ(status["volume"], plain["volume"]);
  EXPECT_EQ(status["total"], plain["total"]);
  EXPECT_NE(status["total"], 994'662'584'320);
  real.expectIntact(historyText);
}

// ---- in process ------------------------------------------------------------------------------------

// Demonstration mode is fixed at a process's first question, so these run in a fresh copy of this
// program started with ORVANE_DEMO set (to the empty text, which counts too).
class DemoSafetyChild : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("ORVANE_DEMO_SAFETY_CHILD")) GTEST_SKIP() << "runs inside DemoSafety only";
    // Inside the child the mode must already be on from the inherited environment, before any
    // sample is installed.
    ASSERT_TRUE(Demo::on());
    DemoData::install();
    // Queued mode pairs with the runUntil and drain calls below, which the tests use to wait for
    // posted work.
    MainQueue::setMode(MainQueue::Mode::queued);
    // The parent test built the real files under this HOME before starting the child.
    real.home = std::getenv("HOME");
    historyText = readFile(real.history());
  }
  void TearDown() override {
    // Skipped when SetUp left early, since home is then still empty.
    if (!real.home.empty()) real.expectIntact(historyText);
  }

  RealFiles real;
  std::string historyText;
};

TEST_F(DemoSafetyChild, EveryRealActionIsRefused) {
  // One action of each kind; the custom and counting closures would delete the cache themselves,
  // so TearDown also proves their work never ran.
  const std::vector<OrvAction> actions = {
      OrvAction::removePaths({real.cache()}),
      OrvAction::trash({real.xdgCache()}),
      OrvAction::run({{"/bin/rm", "-rf", real.cache()}}),
      OrvAction::admin({"/bin/rm", "-rf", real.cache()}),
      OrvAction::custom([path = real.cache()] {
        std::filesystem::remove_all(path);
        return std::optional<Failure>();
      }),
      OrvAction::counting([path = real.cache()] {
        std::filesystem::remove_all(path);
        return Road::Outcome::finished(1);
      }),
  };
  for (const auto& action : actions) EXPECT_EQ(action.perform(), Failure{Demo::refusal()});
  // An action that does nothing is not refused: it returns no failure.
  EXPECT_EQ(OrvAction::nothing().perform(), std::nullopt);
}

TEST_F(DemoSafetyChild, RemovalEntryPointsRefuse) {
  EXPECT_EQ(Road::moveToTrash(Road::listing(real.cache())).failure, Demo::refusal());
  // Uninstalling takes the real cache plus a related listing of the XDG cache, and must fail with
  // the same refusal text.
  EXPECT_EQ(Uninstaller::uninstall("Cache", Road::listing(real.cache()), std::nullopt, {Road::listing(real.xdgCache())}).failure, Demo::refusal());
  // The safe clean's delete: a guard of its own, on the road like every other.
  const Road::Plan safeClean{.items = {{.name = "blob", .work = [&] {
    return Road::removeTree(Road::listing(real.cache()), OrvSafety::deepInHome(real.cache()));
  }}}};
  // The plan's whole must not be positive, meaning the item's removal freed nothing.
  EXPECT_FALSE(Road::run(safeClean).whole > 0);
  // The road's deletes, called off a plan too: the removal guard's, and the Trash's, split or not.
  EXPECT_EQ(Road::removeTree(Road::listing(real.cache())).failure, Demo::refusal());
  const platform::HeldItem trashed = platform::HeldItem::reach(real.trashed());
  // Both split settings are tried, so neither branch of removeHeld can get past the refusal.
  for (const bool split : {false, true})
    EXPECT_EQ(TrashRemoval::removeHeld(real.trashed(), trashed, trashed.now, TrashFolders::dirs(), split).failure,
              Demo::refusal());
  // clear and record both touch the history; in the child they must leave the file's text as
  // TearDown expects, yet record still reports no failure.
  History::clear();
  EXPECT_FALSE(History::record("Developer", "demo item", 99, std::nullopt));
}

TEST_F(DemoSafetyChild, ARealScreensSelectionFailsAndStays) {
  // A provider whose single selected item points at the real cache, as a real screen's item would.
  Provider realScreen = [&] {
    auto item = DemoData::item("blob", "", 65'536, {.selected = true});
    item.action = OrvAction::removePaths({real.cache()});
    return ProviderResult{{makeGroup("g", "G", "", "folder", std::vector<Badge>{}, std::vector<OrvItem>{item},
                                     std::nullopt, std::nullopt)},
                          std::nullopt};
  };
  CleanupList pane(realScreen, std::nullopt);
  pane.load();
  // load works in the background; runUntil pumps the main queue until the pane reports loaded.
  ASSERT_TRUE(MainQueue::runUntil([&] { return pane.loaded(); }));
  bool done = false;
  // Each run ends with a reload, awaited so the model outlives its background work.
  pane.perform(pane.selectedItems(), std::nullopt, [&] { done = true; });
  ASSERT_TRUE(MainQueue::runUntil([&] { return done && pane.loaded(); }));
  EXPECT_NE(pane.message()->find("1 failed: " + Demo::refusal()), std::string::npos) << *pane.message();

  done = false;
  // The same selection with a replacement action that trashes the other real cache fails as well.
  pane.perform(pane.selectedItems(), OrvAction::trash({real.xdgCache()}), [&] { done = true; });
  ASSERT_TRUE(MainQueue::runUntil([&] { return done && pane.loaded(); }));
  EXPECT_NE(pane.message()->find("1 failed"), std::string::npos) << *pane.message();
}

TEST_F(DemoSafetyChild, SampleSelectionSucceedsAndComesBackWithNewIds) {
  CleanupList pane(Sources::of(Pane::clean).samples, "clean");
  pane.load();
  ASSERT_TRUE(MainQueue::runUntil([&] { return pane.loaded() && !pane.loading(); }));
  // 5 × 0.7 + 0.6 = 4.1 seconds, the scan time the clean samples report.
  EXPECT_DOUBLE_EQ(pane.scanTime(), 5 * 0.7 + 0.6);
  auto before = pane.selectedItems();
  bool done = false;
  pane.perform(before, std::nullopt, [&] { done = true; });
  ASSERT_TRUE(MainQueue::runUntil([&] { return done && pane.loaded() && !pane.loading(); }));
  // The selected samples free 6.22 GB in total.
  EXPECT_EQ(pane.message(), "Freed 6.22 GB.");
  auto after = pane.selectedItems();
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(after.front().name, before.front().name);
  // The reload rebuilds the samples, so the same names come back with fresh ids instead of
  // disappearing.
  EXPECT_NE(after.front().id, before.front().id);
  EXPECT_FALSE(exists(real.settings())) << "the scan cache stays in memory";
}

TEST_F(DemoSafetyChild, TrashActsOnTheSamplesOnly) {
  TrashModel model;
  model.load();
  ASSERT_TRUE(model.loaded());
  ASSERT_EQ(model.items().size(), 5u);
  EXPECT_EQ(model.items().front().name, "old-prototype");
  EXPECT_FALSE(model.denied());

  TrashItem realItem{.path = real.trashed(), .name = "kept.txt", .origin = real.home + "/kept.txt",
                     .size = 4096, .freeable = 4096};
  bool done = false;
  // Mixes the first sample with the real trashed file: the sample counts as deleted, the real one
  // fails with the refusal.
  model.deleteItems({model.items().front(), realItem}, [&] { done = true; });
  EXPECT_TRUE(MainQueue::runUntil([&] { return done; }));
  EXPECT_EQ(screens::TrashTexts::message(model), "Deleted 1 item, freed about 3.2 GB. 1 failed: " + Demo::refusal());
  EXPECT_EQ(model.items().size(), 5u) << "the reload brings the samples back";

  done = false;
  // Emptying the whole Trash reports success, yet TearDown still finds the real trashed file and
  // its record.
  model.emptyWholeTrash([&] { done = true; });
  EXPECT_TRUE(MainQueue::runUntil([&] { return done; }));
  EXPECT_EQ(screens::TrashTexts::message(model), "Emptied the Trash.");

  // Put-back splits the same way: one sample restored, the real item refused, and kept.txt never
  // created.
  model.putBack({model.items().front(), realItem});
  EXPECT_TRUE(MainQueue::runUntil([&] { return !model.busy(); }));
  EXPECT_EQ(screens::TrashTexts::message(model), "Put back 1 item. 1 failed: " + Demo::refusal());
}

TEST_F(DemoSafetyChild, DarurAdurShowsTheSampleHomeAndTrashesNothing) {
  LensModel model;
  // Scanning the real home yields the sample tree after one drain, rooted at a sample path instead
  // of the fixture home.
  model.scan(real.home);
  MainQueue::drain();
  ASSERT_TRUE(model.root());
  EXPECT_EQ(model.root()->name, "/home/quill");
  EXPECT_EQ(model.current(), model.root());
  EXPECT_FALSE(model.scanning());
  EXPECT_EQ(model.items(), 6'214'380);
  EXPECT_DOUBLE_EQ(model.elapsed(), 3.8);
  EXPECT_EQ(model.changes(), DemoData::changes().changes);
  EXPECT_EQ(model.changesSince(), DemoData::changes().since);

  auto code = model.root()->children.front();
  model.setSelection({code});
  bool moved = false;
  model.trashSelected([&] { moved = true; });
  ASSERT_TRUE(MainQueue::runUntil([&] { return moved; }));
  // Trashing the first child changes only the sample tree: the root drops to 290,000,000,000 bytes
  // and .local becomes the first child.
  EXPECT_EQ(model.message(), "Moved to Trash (frees 96 GB once the Trash is emptied in Smart Clean).");
  EXPECT_EQ(model.root()->size, 290'000'000'000);
  EXPECT_EQ(model.root()->children.front()->name, ".local");

  FSNode scanned(real.home, true, 1, 1);
  // The comparison's date comes from the sample changes, and no snapshot folder is created under
  // the real home.
  auto comparison = Snapshots::compareAndSave(scanned);
  ASSERT_TRUE(comparison);
  EXPECT_EQ(comparison->since, DemoData::changes().since);
  EXPECT_FALSE(exists(real.home + "/.local/share/Orvane/snapshots")) << "no snapshot is read or written";
}

// The samples name this system's folders (the Trash, the caches) without making any of them, as
// the Trash's own helpers would when a folder is missing.
TEST(DemoSafety, BuildingTheSamplesMakesNothing) {
  testing::FixtureHome home;
  for (const Source* source : Sources::lists()) {
    const ProviderResult samples = source->samples();
    // Each source must give groups or a note, so no sample screen is left blank.
    EXPECT_FALSE(samples.groups.empty() && !samples.note) << source->raw;
  }
  EXPECT_FALSE(DemoData::history().empty());
  EXPECT_FALSE(DemoData::trash().empty());
  EXPECT_TRUE(DemoData::lensTree());
  // The fixture home starts empty, so any entry found here was made while building the samples.
  EXPECT_TRUE(std::filesystem::is_empty(home.path())) << "the samples made a file or folder";
}

TEST(DemoSafety, InProcessPathsChangeNothing) {
  testing::FixtureHome home;
  RealFiles real{home.path()};
  real.create();
  const std::string historyText = readFile(real.history());
  // The parent must be out of demonstration mode, because create's history write depends on it and
  // the mode is fixed once asked.
  ASSERT_FALSE(Demo::on());
  // Runs the DemoSafetyChild tests in a child with the marker variable set, passing the count 6,
  // which matches the six tests in that fixture.
  testing::expectPassInDemoChild("DemoSafetyChild.*", "ORVANE_DEMO_SAFETY_CHILD", 6);
  real.expectIntact(historyText);
}

}  // namespace
}  // namespace orvane
