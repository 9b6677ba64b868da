// What went into the Trash and what came back out of it shows on every face: an installer in
// ~/Downloads moved to the Trash from each face that moves things there, then put back from the
// Trash screen. After each step every screen of the window, the dashboard (live, and from the scan
// cache as after a restart) and the command line agree with the disk. And what a removal says stays
// on the screen it emptied.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "CliCapture.h"
#include "cli/CLI.h"
#include "core/DiskScanner.h"
#include "core/History.h"
#include "core/NodePath.h"
#include "core/ScanCache.h"
#include "fixtures/TrashHome.h"
#include "platform/Format.h"
#include "platform/Paths.h"
#include "screens/overview/OverviewRow.h"
#include "screens/overview/OverviewRowTexts.h"
#include "screens/overview/OverviewView.h"
#include "screens/overview/StorageCard.h"
#include "screens/trash/TrashFooter.h"
#include "screens/trash/TrashList.h"
#include "screens/trash/TrashView.h"
#include "support/QtApp.h"
#include "ui/ScanCacheWatch.h"
#include "ui/WindowModels.h"

#include <QLabel>

#include <unistd.h>

namespace orvane {
namespace {

using namespace orvane::screens;
using orvane::testing::processEventsUntil;

constexpr long long installerBytes = 520'000'000;  // a large file as Large & Old Files counts one

// Where the installer is, as each face should show it.
enum class Where { downloads, trash };

// A window's models in a fixture home, following every removal as the main window does, with the
// screens that list the installer loaded and Darur Adur showing the home folder. The Trash is
// listed in this window, or known only from the scan cache of an earlier run.
struct Window {
  WindowModels models;
  QObject owner;
  Connection following = watchRemovals(&owner, [this](const Removals::Change& change) { models.follow(change); });

  explicit Window(bool trashListed) {
    for (Pane pane : {Pane::clean, Pane::large}) models.pane(pane)->load();
    if (trashListed) {
      models.trash.load();
    } else {
      TrashModel earlier;
      earlier.load();
      EXPECT_TRUE(processEventsUntil([&] { return earlier.loaded() && !earlier.sizing(); }));
    }
    models.lens.scan(platform::homeDir());
    settle();
  }

  bool busy() const {
    for (const auto& [pane, model] : models.panes)
      if (model->loading() || model->busy()) return true;
    return models.trash.loading() || models.trash.sizing() || models.trash.busy() || models.lens.scanning() ||
           models.lens.moving();
  }
  // Runs the event loop until every model has taken in what was announced and is at rest.
  void settle() {
    ASSERT_TRUE(processEventsUntil([&] { return !busy(); }));
    ASSERT_TRUE(orvane::testing::waitForPostedWork());
    ASSERT_TRUE(processEventsUntil([&] { return !busy(); }));
  }
};

ByteCount groupTotal(const CleanupList& pane, const std::string& id) {
  for (const auto& group : pane.groups())
    if (group->id == id) return group->total();
  return 0;
}

ByteCount categoryTotal(const nlohmann::json& junk, const std::string& id) {
  for (const auto& category : junk["categories"])
    if (category["id"] == id) return category["total"].get<ByteCount>();
  return -1;
}

const OverviewRow& rowOf(const std::vector<OverviewRow>& rows, Pane pane) {
  for (const auto& row : rows)
    if (row.pane == pane) return row;
  throw std::runtime_error("no row");
}

// The dashboard's figures: its rows and what its storage card says can be freed.
struct Dashboard {
  std::vector<OverviewRow> rows;
  QString footnote;
};

Dashboard dashboardOn(WindowModels& models) {
  ScreenContext context{.pane = Pane::overview, .models = &models};
  OverviewView view(context, {.scan = ScanAll::Seams{.loadPane = [](Pane, std::function<void()>) { return false; },
                                                     .loadTrash = [] {}},
                              .access = [] { return true; }});
  return {view.rows(), view.storageCard()->footnote()->text()};
}

// Everything each face shows of the installer at `where`, `bytes` large.
void expectEveryFaceShows(Window& window, Where where, ByteCount bytes, const std::string& installer,
                          const std::string& step) {
  SCOPED_TRACE(step);
  const bool back = where == Where::downloads;
  const CleanupList& clean = *window.models.pane(Pane::clean);
  const CleanupList& large = *window.models.pane(Pane::large);
  EXPECT_EQ(groupTotal(clean, "installers"), back ? bytes : 0) << "Smart Clean's installers";
  EXPECT_EQ(groupTotal(clean, "trash"), back ? 0 : bytes) << "Smart Clean's Trash";
  EXPECT_EQ(large.total(), back ? bytes : 0) << "Large & Old Files";
  EXPECT_EQ(window.models.trash.total(), back ? 0 : bytes) << "the Trash screen";
  EXPECT_EQ(nodeAt(window.models.lens.root(), installer) != nullptr, back) << "Darur Adur";

  const QString freeable = *reclaimableNote(bytes);
  const Dashboard live = dashboardOn(window.models);
  EXPECT_EQ(rowOf(live.rows, Pane::clean).bytes, bytes) << "dashboard, live";
  EXPECT_EQ(rowOf(live.rows, Pane::trash).bytes, back ? 0 : bytes) << "dashboard, live";
  EXPECT_EQ(live.footnote.toStdString(), freeable.toStdString()) << "dashboard, live";

  WindowModels restarted;  // nothing loaded: every figure from the scan cache
  const Dashboard saved = dashboardOn(restarted);
  EXPECT_EQ(rowOf(saved.rows, Pane::clean).bytes, bytes) << "dashboard after a restart";
  EXPECT_EQ(rowOf(saved.rows, Pane::clean).inTrash, back ? 0 : bytes) << "dashboard after a restart";
  EXPECT_EQ(rowOf(saved.rows, Pane::large).bytes, back ? bytes : 0) << "dashboard after a restart";
  EXPECT_EQ(rowOf(saved.rows, Pane::trash).bytes, back ? 0 : bytes) << "dashboard after a restart";
  EXPECT_EQ(saved.footnote.toStdString(), freeable.toStdString()) << "dashboard after a restart";

  const auto run = orvane::testing::capture([] { return CLI::run({"junk", "--json"}); });
  ASSERT_EQ(run.code, 0) << run.err;
  const auto junk = nlohmann::json::parse(run.out);
  EXPECT_EQ(categoryTotal(junk, "installers"), back ? bytes : 0) << "orvane junk";
  EXPECT_EQ(categoryTotal(junk, "trash"), back ? 0 : bytes) << "orvane junk";
}

struct Face {
  const char* name;
  void (*moveToTrash)(Window& window, const std::string& installer);
  const char* category;     // what the history files the move under
  bool trashListed = true;  // the Trash screen was opened in this window before the move
};

void fromLargeFiles(Window& window, const std::string& installer) {
  CleanupList& large = *window.models.pane(Pane::large);
  std::vector<OrvItem> chosen;
  for (const auto& item : large.groups().front()->items())
    if (item.revealPath == installer) chosen.push_back(item);
  ASSERT_EQ(chosen.size(), 1u);
  large.perform(chosen, std::nullopt, nullptr);
}

void fromDarurAdur(Window& window, const std::string& installer) {
  const NodePtr node = nodeAt(window.models.lens.root(), installer);
  ASSERT_TRUE(node);
  window.models.lens.setSelection({node});
  window.models.lens.trashSelected();
}

const Face faces[] = {
    {"Large & Old Files", fromLargeFiles, "Large & Old Files"},
    {"Darur Adur", fromDarurAdur, "Darur Adur"},
    {"Darur Adur, the Trash known from an earlier run only", fromDarurAdur, "Darur Adur", false},
};

// The history's one record, the installer's, as the History screen and `orvane history` read it.
HistoryEntry onlyRecord() {
  const auto entries = History::all();
  EXPECT_EQ(entries.size(), 1u);
  return entries.empty() ? HistoryEntry{} : entries.front();
}

// The Trash starts empty, so Smart Clean lists no Trash category until the move; the put back
// brings the installer back where no screen lists anything any more. The history files the move,
// and then its put back, under the screen that made it.
TEST(RemovalFigures, WhatMovesToTheTrashAndComesBackShowsOnEveryFace) {
  for (const Face& face : faces) {
    SCOPED_TRACE(face.name);
    orvane::testing::TrashHome home;
    const std::string installer = home.home / "Downloads/big.iso";
    orvane::testing::allocateFile(installer, installerBytes);
    const ByteCount bytes = DiskScanner::usage(installer).freeable;

    Window window(face.trashListed);
    expectEveryFaceShows(window, Where::downloads, bytes, installer, "at first");

    face.moveToTrash(window, installer);
    window.settle();
    ASSERT_FALSE(platform::lexists(installer));
    expectEveryFaceShows(window, Where::trash, bytes, installer, "moved to the Trash");
    EXPECT_EQ(onlyRecord().name, installer);
    EXPECT_EQ(onlyRecord().category, face.category);

    ASSERT_EQ(window.models.trash.items().size(), 1u);
    window.models.trash.putBack(window.models.trash.items());
    window.settle();
    ASSERT_TRUE(platform::lexists(installer));
    expectEveryFaceShows(window, Where::downloads, bytes, installer, "put back");
    EXPECT_TRUE(onlyRecord().putBack);
    EXPECT_EQ(onlyRecord().category, face.category);
  }
}

const nlohmann::json* itemOf(const nlohmann::json& list, const std::string& path) {
  for (const auto& item : list)
    if (item["path"] == path) return &item;
  return nullptr;
}

// A trashed file with a second hard link outside the Trash frees nothing when the Trash is emptied:
// every face counts the Trash at what emptying it frees, and the window says "shared" of that file
// rather than count its blocks or show "0 bytes" without a reason; the command line's listings,
// whose size column is what deleting frees for a script to read, say "0 bytes".
TEST(RemovalFigures, AHardLinkOutsideTheTrashIsCountedAsSharedOnEveryFace) {
  orvane::testing::TrashHome home;
  const std::string linked = home.trash("linked.bin", home.home / "linked.bin");
  const std::string plain = home.trash("plain.bin", home.home / "plain.bin");
  orvane::testing::allocateFile(linked, 3'000'000);
  orvane::testing::allocateFile(plain, 2'000'000);
  orvane::testing::makeDirs(home.home / "Documents");
  ASSERT_EQ(::link(linked.c_str(), (home.home / "Documents/keep.bin").c_str()), 0);
  const ByteCount frees = DiskScanner::usage(plain).freeable;
  const ByteCount takes = DiskScanner::usage(linked).size;
  ASSERT_GT(frees, 0);
  ASSERT_GT(takes, 0);

  Window window(true);
  EXPECT_EQ(window.models.trash.total(), frees) << "the Trash screen";
  EXPECT_EQ(groupTotal(*window.models.pane(Pane::clean), "trash"), frees) << "Smart Clean";
  const Dashboard dashboard = dashboardOn(window.models);
  EXPECT_EQ(rowOf(dashboard.rows, Pane::trash).bytes, frees) << "the dashboard";
  EXPECT_EQ(rowOf(dashboard.rows, Pane::clean).bytes, frees) << "the dashboard";

  TrashListModel rows(window.models.trash);
  rows.reload();
  for (int row = 1; row < rows.rowCount(); ++row) {
    const bool shared = rows.items()[row - 1].path == linked;
    SCOPED_TRACE(rows.items()[row - 1].name);
    EXPECT_EQ(rows.data(rows.index(row), TrashListModel::SizeRole).toString() == "shared", shared);
    EXPECT_EQ(rows.data(rows.index(row), Qt::ToolTipRole).toString().contains("frees 0 bytes"), shared);
  }

  const auto junk = orvane::testing::capture([] { return CLI::run({"junk", "--json"}); });
  ASSERT_EQ(junk.code, 0) << junk.err;
  const auto junkJson = nlohmann::json::parse(junk.out);
  EXPECT_EQ(categoryTotal(junkJson, "trash"), frees) << "orvane junk --json";
  EXPECT_EQ(junkJson["total"], frees) << "orvane junk --json";
  for (const auto& category : junkJson["categories"])
    if (category["id"] == "trash") {
      const nlohmann::json* item = itemOf(category["items"], linked);
      ASSERT_TRUE(item) << category.dump();
      EXPECT_EQ((*item)["size"], takes) << "what it takes, as before";
      EXPECT_EQ((*item)["freeable"], 0);
    }
  const auto trash = orvane::testing::capture([] { return CLI::run({"trash", "--json"}); });
  ASSERT_EQ(trash.code, 0) << trash.err;
  EXPECT_EQ(nlohmann::json::parse(trash.out)["total"], frees) << "orvane trash --json";

  const auto junkText = orvane::testing::capture([] { return CLI::run({"junk", "--items"}); });
  EXPECT_NE(junkText.out.find("0 bytes  ~/.local/share/Trash/files/linked.bin\n"), std::string::npos) << junkText.out;
  EXPECT_NE(junkText.out.find("\nTotal " + byteFormatter(frees) + "."), std::string::npos) << junkText.out;
  // The Trash's listing gives each item's size as what deleting it frees: 0 bytes.
  const auto trashText = orvane::testing::capture([] { return CLI::run({"trash"}); });
  const auto linkedRow = trashText.out.find("  linked.bin");
  ASSERT_NE(linkedRow, std::string::npos) << trashText.out;
  const std::string row = trashText.out.substr(trashText.out.rfind('\n', linkedRow) + 1);
  EXPECT_EQ(row.substr(row.find_first_not_of(' '), 9), "0 bytes  ") << trashText.out;
  EXPECT_NE(trashText.out.find("2 items · " + byteFormatter(frees)), std::string::npos) << trashText.out;
}

// The Trash screen keeps its footer under its empty state: emptying it leaves the line that says
// what was deleted, as a cleanup screen emptied by its removal does.
TEST(RemovalMessages, TheTrashEmptiedKeepsItsResultLine) {
  orvane::testing::TrashHome home;
  home.trash("notes.txt", home.home / "notes.txt");
  TrashModel model;
  TrashView view(model, [] {});
  view.resize(1000, 700);
  view.show();
  ASSERT_TRUE(processEventsUntil([&] { return model.loaded() && !model.sizing(); }));
  bool done = false;
  model.deleteItems(model.items(), [&] { done = true; });
  ASSERT_TRUE(processEventsUntil([&] { return done && model.loaded() && !model.loading() && !model.busy(); }));
  ASSERT_TRUE(orvane::testing::waitForUpdates(&view));
  EXPECT_EQ(view.content(), TrashView::Content::empty);
  EXPECT_TRUE(view.footer()->isVisible());
  EXPECT_TRUE(view.footer()->statusText().startsWith("Deleted 1 item")) << view.footer()->statusText().toStdString();
}

}  // namespace
}  // namespace orvane
