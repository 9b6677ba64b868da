#include <gtest/gtest.h>

#include <filesystem>
#include <semaphore>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "core/Demo.h"
#include "core/History.h"
#include "core/LensModel.h"
#include "core/NodePath.h"
#include "demo/DemoData.h"
#include "fixtures/DemoChild.h"
#include "platform/Format.h"
#include "screens/lens/ChangesSheet.h"
#include "screens/lens/LensList.h"
#include "screens/lens/LensRules.h"
#include "screens/lens/LensTexts.h"
#include "screens/lens/LensView.h"
#include "ui/Services.h"
#include "screens/lens/TreemapView.h"
#include "support/QtApp.h"

#include "ui/Reveal.h"

using namespace orvane;
using namespace orvane::screens;
using namespace orvane::testing;

namespace {

constexpr long long MiB = 1'048'576;

NodePtr node(std::string name, ByteCount size, ByteCount freeable, bool isDir = true) {
  return std::make_shared<FSNode>(std::move(name), isDir, size, freeable);
}

NodePtr folderOf(std::vector<NodePtr> children) {
  auto folder = node("/f", 0, 0);
  for (auto& child : children) {
    child->parent = folder;
    folder->children.push_back(child);
  }
  return folder;
}

std::vector<std::string> names(const std::vector<NodePtr>& nodes) {
  std::vector<std::string> result;
  for (const auto& n : nodes) result.push_back(n->name);
  return result;
}

// A Darur Adur screen on its own model, shown offscreen at a usable size.
struct LensScreen {
  FixtureHome home;
  LensModel model;
  int changes = 0;
  std::unique_ptr<LensView> view;

  LensScreen() {
    view = std::make_unique<LensView>(model, [this] { ++changes; });
    view->resize(1000, 700);
    view->show();
  }
  void scan(const std::string& path) {
    model.scan(path);
    ASSERT_TRUE(processEventsUntil([&] { return !model.scanning(); }));
    ASSERT_TRUE(waitForUpdates(view.get()));
  }
  const std::vector<NodePtr>& items() const { return view->list()->rows()->items(); }
  std::set<std::string> selectedNames() const {
    std::set<std::string> chosen;
    for (const auto& n : model.selection()) chosen.insert(n->name);
    return chosen;
  }
  NodePtr item(const std::string& name) const {
    for (const auto& n : items())
      if (n->name == name) return n;
    return nullptr;
  }
};

// Six folders of 7 down to 2 MiB: rows 0 to 5 in that order.
std::string sixFolders(const FixtureHome& home) {
  const std::string root = home / "work";
  for (int i = 0; i < 6; ++i) allocateFile(root + "/f" + std::to_string(i) + "/data", (7 - i) * MiB);
  return root;
}

}  // namespace

TEST(ChangeRows, GrowthShrinkAndNoChange) {
  struct Case {
    ByteCount before, after;
    bool growth;
    std::string symbol, delta;
  };
  const Case cases[] = {
      {2'000'000'000, 9'400'000'000, true, "arrow.up.right", "+" + byteFormatter(7'400'000'000)},
      {6'000'000'000, 4'100'000'000, false, "arrow.down.right", "\u2212" + byteFormatter(1'900'000'000)},
      {5'000, 5'000, false, "arrow.down.right", "\u2212" + byteFormatter(0)},
  };
  for (const auto& c : cases) {
    auto row = LensTexts::changeRow({"/home/ann/x", c.before, c.after}, "/home/ann");
    EXPECT_EQ(row.growth, c.growth) << c.before << " → " << c.after;
    EXPECT_EQ(row.symbol, c.symbol);
    EXPECT_EQ(row.delta, c.delta);
    EXPECT_EQ(row.sizes, byteFormatter(c.before) + " → " + byteFormatter(c.after));
  }
}

// A side the snapshot didn't keep was under the threshold, whatever it held: the row says so
// instead of "0 bytes" (the 21 MB Documents folder that grew to 178.3 MB).
TEST(ChangeRows, ASideNotRecordedIsBelowTheThreshold) {
  const std::string below = "below " + byteFormatter(Snapshots::expandThreshold);
  EXPECT_EQ(below, "below 50 MB");
  struct Case {
    ScanChange change;
    std::string sizes;
  };
  const Case cases[] = {
      {{"/home/ann/Documents", 0, 178'300'000, false, true}, below + " → " + byteFormatter(178'300'000)},
      {{"/home/ann/old", 2'000'000'000, 0, true, false}, byteFormatter(2'000'000'000) + " → " + below},
      // recorded and really empty of real space (all of it shared): a true 0
      {{"/home/ann/clones", 0, 300'000'000}, byteFormatter(0) + " → " + byteFormatter(300'000'000)},
  };
  for (const auto& c : cases) EXPECT_EQ(LensTexts::changeRow(c.change, "/home/ann").sizes, c.sizes) << c.change.path;
}

TEST(ChangeRows, PathsShortenOnlyInsideTheHomeFolder) {
  const std::pair<std::string, std::string> cases[] = {
      {"/home/ann", "~"},
      {"/home/ann/Downloads", "~/Downloads"},
      {"/srv/data", "/srv/data"},
      {"/home/ann2/x", "/home/ann2/x"},  // a sibling whose name begins like the home folder
  };
  for (const auto& [path, shown] : cases) EXPECT_EQ(LensTexts::changeRow({path, 0, 1}, "/home/ann").path, shown);
  EXPECT_EQ(LensTexts::changeRow({"/Users/quill/Library", 0, 1}, "/Users/quill").path, "~/Library");
}

TEST(LensRules, BarsAreSharesOfTheFirstItemWithATwoPointFloor) {
  auto folder = folderOf({node("a", 800'000'000, 1), node("b", 400'000'000, 1), node("c", 0, 0)});
  auto items = LensRules::sorted(*folder, false);
  const ByteCount scale = LensRules::barScale(items, false);
  std::vector<double> widths;
  for (const auto& item : items) widths.push_back(LensRules::barWidth(item->size, scale));
  EXPECT_EQ(widths, (std::vector<double>{80, 40, 2}));
  EXPECT_EQ(LensRules::barScale({}, false), 1);
  EXPECT_EQ(LensRules::barWidth(0, 0), 2);
  EXPECT_EQ(names(LensRules::mapped(items, false, 60)), (std::vector<std::string>{"a", "b"})) << "the treemap skips 0";
  EXPECT_EQ(names(LensRules::mapped(items, false, 1)), (std::vector<std::string>{"a"}));
}

TEST(LensRules, RealSpaceSortsStablyAndSizeKeepsTheTreeOrder) {
  auto folder = folderOf({node("a", 300, 100), node("b", 200, 100), node("c", 100, 500)});
  EXPECT_EQ(names(LensRules::sorted(*folder, true)), (std::vector<std::string>{"c", "a", "b"}));
  EXPECT_EQ(names(LensRules::sorted(*folder, false)), (std::vector<std::string>{"a", "b", "c"}));
}

TEST(LensTexts, FiguresAsTheScreenWritesThem) {
  EXPECT_EQ(LensTexts::summary(386'000'000'000, 6'214'380, 3.8), "386 GB · 6,214,380 items · scanned in 3.8s");
  EXPECT_EQ(LensTexts::seconds(12.345), "12.3s");
  EXPECT_EQ(LensTexts::progressLine(1234, 0.04), "1,234 items · 0.0s");
  EXPECT_EQ(LensTexts::confirmTitle(3, 1'200'000'000), "Move 3 item(s) (1.2 GB) to Trash?");
  EXPECT_EQ(LensTexts::selectionLine(0, 0), "0 selected · " + QString::fromStdString(byteFormatter(0)));
  EXPECT_EQ(LensTexts::deltaSuffix(15'000'000'000), ": +15 GB");
  EXPECT_EQ(LensTexts::deltaSuffix(-2'000'000'000), ": \u22122 GB");
  EXPECT_EQ(LensTexts::deltaSuffix(0), QString::fromStdString(": +" + byteFormatter(0)));
  EXPECT_EQ(LensTexts::deltaSuffix(std::nullopt), "");
  EXPECT_EQ(LensRules::rootDelta({{"/r/x", 1, 5}, {"/r", 10, 4}}, "/r"), -6);
  EXPECT_EQ(LensRules::rootDelta({{"/r/x", 1, 5}}, "/r"), std::nullopt);
}

namespace orvane::screens::LensTexts {
inline void PrintTo(const RowSize& size, std::ostream* out) {
  *out << '"' << size.text.toStdString() << '"' << (size.secondary ? " (secondary)" : "");
}
}  // namespace orvane::screens::LensTexts

// A row's figure and its help say what deleting frees and what of it is shared: a file whose
// hard link lies elsewhere takes its space in every folder that holds a link, and frees none.
TEST(LensTexts, ARowSaysWhatIsSharedAndWhatDeletingFrees) {
  const auto b = [](ByteCount count) { return QString::fromStdString(byteFormatter(count)); };
  const struct {
    ByteCount size, freeable;
    QString help;
    LensTexts::RowSize bySize, byRealSpace;
  } cases[] = {
      {10'000'000, 10'000'000, "Size 10 MB · frees 10 MB when deleted", {"10 MB"}, {"10 MB"}},
      {5'000'000, 0, "Size 5 MB · shared with a hard link or clone elsewhere · frees " + b(0) + " when deleted",
       {"5 MB"}, {"shared", true}},
      {10'000'000, 5'000'000,
       "Size 10 MB · 5 MB of it shared with hard links or clones elsewhere · frees 5 MB when deleted", {"10 MB"},
       {"5 MB"}},
      {0, 0, "Size " + b(0) + " · frees " + b(0) + " when deleted", {b(0)}, {b(0)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.help.toStdString());
    EXPECT_EQ(LensTexts::sizeHelp(c.size, c.freeable), c.help);
    EXPECT_EQ(LensTexts::rowSize(c.size, c.freeable, false), c.bySize);
    EXPECT_EQ(LensTexts::rowSize(c.size, c.freeable, true), c.byRealSpace);
  }
}

TEST(LensScreenTest, AScanShowsTheLargestChildrenInListAndTreemap) {
  LensScreen s;
  EXPECT_EQ(s.view->face(), LensView::Face::start);
  allocateFile(s.home / "work/a/big", 5 * MiB);
  allocateFile(s.home / "work/b/mid", 3 * MiB);
  allocateFile(s.home / "work/c.bin", 2 * MiB);
  writeFile(s.home / "work/tiny", "t");
  s.scan(s.home / "work");
  ASSERT_EQ(s.view->face(), LensView::Face::browser);
  EXPECT_EQ(names(s.items()), (std::vector<std::string>{"a", "b", "c.bin"}));
  EXPECT_EQ(names(s.view->treemap()->nodes()), (std::vector<std::string>{"a", "b", "c.bin"}));
  EXPECT_EQ(s.view->list()->rows()->rowCount(), 5) << "select all, three items, the smaller items";

  auto crumbs = s.view->crumbs();
  ASSERT_EQ(crumbs.size(), 1u);
  EXPECT_EQ(crumbs[0]->text().toStdString(), s.home / "work");
  EXPECT_FALSE(s.view->backButton()->isEnabled());
  EXPECT_TRUE(s.view->summaryLabel()->text().contains(" items · scanned in "));
  EXPECT_FALSE(s.view->banner()->isVisible()) << "no earlier scan of this folder";

  s.view->openFolder(s.item("a"));
  ASSERT_TRUE(waitForUpdates(s.view.get()));
  crumbs = s.view->crumbs();
  ASSERT_EQ(crumbs.size(), 2u);
  EXPECT_EQ(crumbs[1]->text(), "a");
  EXPECT_EQ(crumbs[1]->font().weight(), QFont::DemiBold);
  EXPECT_EQ(crumbs[0]->font().weight(), QFont::Normal);
  EXPECT_TRUE(s.view->backButton()->isEnabled());
  s.view->backButton()->click();
  ASSERT_TRUE(waitForUpdates(s.view.get()));
  EXPECT_EQ(s.view->crumbs().size(), 1u);
}

// Click row 2, Shift-click row 5: rows 2 to 5 take row 5's new state. A Shift-click on row 3
// next (off) reaches back to the anchor, row 5, and leaves row 2; one on row 1 (on) then reaches
// to row 3. In another folder the anchor is gone.
TEST(LensScreenTest, ShiftClicksSetTheWholeRangeFromTheAnchor) {
  LensScreen s;
  s.scan(sixFolders(s.home));
  const auto items = s.items();
  ASSERT_EQ(names(items), (std::vector<std::string>{"f0", "f1", "f2", "f3", "f4", "f5"}));

  s.view->setSelected(true, 2, items, false);
  s.view->setSelected(true, 5, items, true);
  EXPECT_EQ(s.selectedNames(), (std::set<std::string>{"f2", "f3", "f4", "f5"}));
  s.view->setSelected(false, 3, items, true);
  EXPECT_EQ(s.selectedNames(), (std::set<std::string>{"f2"})) << "anchor 5: rows 3 to 5 off";
  s.view->setSelected(true, 1, items, true);
  EXPECT_EQ(s.selectedNames(), (std::set<std::string>{"f1", "f2", "f3"})) << "anchor 3: rows 1 to 3 on";
  s.view->setSelected(false, 0, items, false);
  EXPECT_EQ(s.selectedNames(), (std::set<std::string>{"f1", "f2", "f3"})) << "without Shift: row 0 alone";
  EXPECT_EQ(s.view->anchor(), 0);

  s.view->openFolder(s.item("f3"));
  ASSERT_TRUE(waitForUpdates(s.view.get()));
  EXPECT_EQ(s.view->anchor(), std::nullopt);
  s.view->openFolder(s.model.root());
  ASSERT_TRUE(waitForUpdates(s.view.get()));
  s.model.setSelection({});
  s.view->setSelected(true, 4, items, true);
  EXPECT_EQ(s.selectedNames(), (std::set<std::string>{"f4"})) << "no anchor: the clicked row alone";
}

TEST(LensScreenTest, SelectAllTouchesOnlyTheFolderShownAndTheFooterCountsEverything) {
  LensScreen s;
  const std::string root = sixFolders(s.home);
  allocateFile(root + "/f0/inner/x", 2 * MiB);
  s.scan(root);
  s.view->openFolder(s.item("f0"));
  ASSERT_TRUE(waitForUpdates(s.view.get()));
  s.view->selectAll(true);
  const NodePtr inner = s.model.selection().empty() ? nullptr : *s.model.selection().begin();
  ASSERT_TRUE(inner);
  EXPECT_EQ(s.selectedNames(), (std::set<std::string>{"data", "inner"}));
  s.view->openFolder(s.model.root());
  ASSERT_TRUE(waitForUpdates(s.view.get()));
  auto selectAllText = [&] { return s.view->list()->rows()->data(s.view->list()->rows()->index(0), Qt::DisplayRole); };
  EXPECT_EQ(selectAllText(), "Select all") << "what is selected in the subfolder isn't among these rows";
  s.view->setSelected(true, 1, s.items(), false);
  EXPECT_EQ(selectAllText(), "1 of 6 selected");
  s.view->selectAll(true);
  EXPECT_EQ(s.model.selection().size(), 8u) << "the subfolder's items stay selected";
  EXPECT_EQ(selectAllText(), "6 of 6 selected");
  ByteCount shown = 0;
  for (const NodePtr& item : s.items()) shown += item->size;
  EXPECT_EQ(s.view->footerLabel()->text(), LensTexts::selectionLine(8, shown))
      << "what lies inside a selected folder counts with it, once";
  // The question and the row menu name what moves: the six folders, with what they hold.
  EXPECT_EQ(s.view->rowMenuEntries(0).back(), "Move 6 Selected Items to Trash");
  s.view->moveButton()->click();
  QMessageBox* box = s.view->confirmation();
  ASSERT_TRUE(box);
  EXPECT_EQ(box->text(), LensTexts::confirmTitle(6, shown));
  box->button(QMessageBox::Cancel)->click();
  ASSERT_TRUE(processEventsUntil([&] { return s.view->confirmation() == nullptr; }));
  EXPECT_TRUE(s.view->moveButton()->isEnabled());
  s.view->selectAll(false);
  EXPECT_EQ(s.selectedNames(), (std::set<std::string>{"data", "inner"}));
  EXPECT_EQ(s.view->anchor(), std::nullopt);

  // Real space changes the sizes shown, never the selection.
  const auto before = s.model.selection();
  s.view->setRealSpace(true);
  ASSERT_TRUE(waitForUpdates(s.view.get()));
  EXPECT_EQ(s.model.selection(), before);
  EXPECT_EQ(s.view->footerLabel()->text(), LensTexts::selectionLine(2, s.model.selectedSize()));
}

TEST(LensScreenTest, TheRowMenuMovesTheSelectionOrTheRowAlone) {
  LensScreen s;
  s.scan(sixFolders(s.home));
  const auto items = s.items();
  s.model.setSelection({items[0], items[2]});
  EXPECT_EQ(s.view->rowMenuEntries(2).back(), "Move 2 Selected Items to Trash");
  EXPECT_EQ(s.view->rowMenuEntries(1).back(), "Move to Trash");
  EXPECT_EQ(s.view->rowMenuEntries(1).front(), "Open");

  s.view->moveRow(1);
  EXPECT_EQ(s.selectedNames(), (std::set<std::string>{"f1"}));
  QMessageBox* box = s.view->confirmation();
  ASSERT_TRUE(box);
  EXPECT_EQ(box->text(), LensTexts::confirmTitle(1, items[1]->size));
  box->button(QMessageBox::Cancel)->click();
  ASSERT_TRUE(processEventsUntil([&] { return s.view->confirmation() == nullptr; }));
  EXPECT_EQ(s.selectedNames(), (std::set<std::string>{"f1"})) << "Cancel leaves the selection";
  EXPECT_TRUE(exists(s.home / "work/f1"));
  EXPECT_EQ(s.changes, 0);
}

TEST(LensScreenTest, ConfirmingMovesTheSelectionOnceAndRefreshesTheDiskOnce) {
  LensScreen s;
  s.scan(sixFolders(s.home));
  const auto items = s.items();
  s.model.setSelection({items[0], items[1], items[2]});
  s.view->moveButton()->click();
  QMessageBox* box = s.view->confirmation();
  ASSERT_TRUE(box);
  EXPECT_EQ(box->text(), LensTexts::confirmTitle(3, s.model.selectedSize()));
  for (QAbstractButton* button : box->buttons())
    if (button->text() == "Move to Trash") button->click();
  // The move runs in the background; the window refreshes once it is done.
  ASSERT_TRUE(processEventsUntil([&] { return !s.model.moving(); }));
  ASSERT_TRUE(waitForUpdates(s.view.get()));
  EXPECT_EQ(s.changes, 1);
  for (const char* name : {"f0", "f1", "f2"}) {
    EXPECT_FALSE(exists(s.home / "work/" + name)) << name;
    EXPECT_TRUE(exists(s.home / ".local/share/Trash/files/" + name)) << name;
  }
  EXPECT_EQ(History::all().size(), 3u);
  EXPECT_EQ(names(s.items()), (std::vector<std::string>{"f3", "f4", "f5"}));
  EXPECT_TRUE(s.view->messageLabel()->text().startsWith("Moved to Trash (frees "));
  EXPECT_FALSE(s.view->moveButton()->isEnabled());
}

// A folder that shrank by a removal elsewhere moves down the list (which the treemap maps in order).
TEST(LensScreenTest, TheListOrdersAgainAfterARemovalElsewhere) {
  LensScreen s;
  const std::string root = sixFolders(s.home);
  s.scan(root);
  ASSERT_EQ(names(s.items()), (std::vector<std::string>{"f0", "f1", "f2", "f3", "f4", "f5"}));
  std::filesystem::remove(root + "/f0/data");
  s.model.follow({.gone = {root + "/f0/data"}});
  ASSERT_TRUE(waitForUpdates(s.view.get()));
  EXPECT_EQ(names(s.items()), (std::vector<std::string>{"f1", "f2", "f3", "f4", "f5", "f0"}));
}

// After a scan of a folder outside the home folder (as of "/"), nothing there can be selected for
// the Trash: checkboxes, Shift ranges and "select all" pass its rows by, and each says why.
TEST(LensScreenTest, WhatTheTrashGuardRefusesIsNeverOffered) {
  LensScreen s;
  TempDir system("orvane-system");
  for (const char* name : {"lib", "share"}) allocateFile(system / name + std::string("/x"), 2 * MiB);
  s.scan(system.path());
  const auto items = s.items();
  ASSERT_EQ(items.size(), 2u);
  s.view->setSelected(true, 0, items, false);
  s.view->setSelected(true, 1, items, true);
  s.view->selectAll(true);
  EXPECT_TRUE(s.model.selection().empty());
  EXPECT_FALSE(s.view->moveButton()->isEnabled());
  const auto& why = s.view->list()->rows()->refusal(0);
  ASSERT_TRUE(why);
  EXPECT_NE(why->why.find("outside your home folder"), std::string::npos);
  s.view->moveRow(0);
  EXPECT_EQ(s.view->confirmation(), nullptr);

  // The home folder's own top entries stay too; what lies deeper can go.
  allocateFile(s.home / "Downloads/old.dmg", 2 * MiB);
  s.scan(s.home.path());
  s.view->selectAll(true);
  EXPECT_TRUE(s.model.selection().empty());
  s.view->openFolder(s.item("Downloads"));
  ASSERT_TRUE(waitForUpdates(s.view.get()));
  s.view->selectAll(true);
  EXPECT_EQ(s.selectedNames(), (std::set<std::string>{"old.dmg"}));
}

// In a folder that mixes a row the guard refuses (a repository's own folder) with others, "select
// all" selects the others, the tick then reads "all", and the next click clears them: the tick
// counts the rows it can select, not every row.
TEST(LensScreenTest, SelectAllInAFolderWithARefusedRowSelectsAndClearsTheRest) {
  LensScreen s;
  const std::string root = sixFolders(s.home);
  makeDirs(root + "/f2/.git");
  s.scan(root);
  ASSERT_EQ(s.items().size(), 6u);
  ASSERT_TRUE(s.view->list()->rows()->refusal(2));
  LensList* list = s.view->list();
  auto selectAllText = [&] { return list->rows()->data(list->rows()->index(0), Qt::DisplayRole).toString(); };
  auto clickTick = [&] {
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      LensList::partsOf(list->visualRect(list->rows()->index(0))).tick.center());
  };

  clickTick();
  EXPECT_EQ(s.selectedNames(), (std::set<std::string>{"f0", "f1", "f3", "f4", "f5"}));
  EXPECT_EQ(selectAllText(), "5 of 5 selected");
  clickTick();
  EXPECT_TRUE(s.model.selection().empty()) << "all that can be selected was: the click clears";
  EXPECT_EQ(selectAllText(), "Select all");

  s.view->setSelected(true, 0, s.items(), false);
  EXPECT_EQ(selectAllText(), "1 of 5 selected");
  clickTick();
  EXPECT_EQ(s.model.selection().size(), 5u) << "some selected: the click selects the rest";
}

// A change below the snapshots' threshold (100,000,000 bytes) is no change; above it the banner
// shows the root's difference and the sheet lists the folder that grew.
TEST(LensScreenTest, ASecondScanShowsWhatGrewInTheBannerAndTheSheet) {
  LensScreen s;
  allocateFile(s.home / "work/a/base", 2 * MiB);
  allocateFile(s.home / "work/b/base", 2 * MiB);
  s.scan(s.home / "work");
  EXPECT_FALSE(s.view->banner()->isVisible());

  allocateFile(s.home / "work/a/sixty", 60'000'000);
  s.scan(s.home / "work");
  EXPECT_TRUE(s.model.changesSince().has_value());
  EXPECT_FALSE(s.view->banner()->isVisible()) << "60 MB is below the threshold";

  allocateFile(s.home / "work/a/more", 120'000'000);
  s.scan(s.home / "work");
  ASSERT_TRUE(s.view->banner()->isVisible());
  const QString banner = s.view->bannerLabel()->text();
  EXPECT_TRUE(banner.startsWith("Since your scan ")) << banner.toStdString();
  EXPECT_TRUE(banner.contains(": +1")) << banner.toStdString();
  // The snapshots keep real space, which the screen shows by size here: the change says its measure.
  EXPECT_FALSE(s.model.realSpace());
  EXPECT_TRUE(banner.endsWith(" of real space")) << banner.toStdString();
  // The banner's age is told again while it shows: "1 second ago" does not stay.
  EXPECT_TRUE(processEventsUntil([&] { return s.view->bannerLabel()->text() != banner; }, std::chrono::seconds(10)))
      << banner.toStdString();

  for (QPushButton* button : s.view->findChildren<QPushButton*>("whatChanged")) button->click();
  ASSERT_TRUE(processEventsUntil([&] { return s.view->changesSheet() != nullptr; }));
  ChangesSheet* sheet = s.view->changesSheet();
  std::vector<std::string> paths;
  for (const auto& row : sheet->rows()) paths.push_back(row.path);
  ASSERT_EQ(paths, (std::vector<std::string>{"~/work", "~/work/a"}));
  EXPECT_TRUE(sheet->subtitle().startsWith("Real space, compared with your scan ")) << sheet->subtitle().toStdString();
  EXPECT_TRUE(sheet->rows()[1].growth);

  std::vector<std::string> revealed;
  Reveal::setHandler([&](const std::string& path) { revealed.push_back(path); });
  sheet->revealRow(1);
  Reveal::setHandler(nullptr);
  EXPECT_EQ(revealed, (std::vector<std::string>{s.home / "work/a"}));
  EXPECT_TRUE(sheet->isVisible()) << "revealing leaves the sheet open";

  sheet->openRow(1);
  ASSERT_TRUE(processEventsUntil([&] { return s.view->changesSheet() == nullptr; }));
  EXPECT_EQ(s.model.current()->name, "a");
  EXPECT_FALSE(s.model.showChanges());
}

// The sheet names the folders relative to the home folder the view was given (the services'),
// not the user's own: demonstration mode shows its sample home that way.
TEST(LensScreenTest, TheSheetShortensPathsAgainstTheHomeItIsGiven) {
  LensScreen s;
  s.view = std::make_unique<LensView>(s.model, [] {}, s.home / "work");
  s.view->show();
  allocateFile(s.home / "work/a/base", 2 * MiB);
  s.scan(s.home / "work");
  allocateFile(s.home / "work/a/more", 120'000'000);
  s.scan(s.home / "work");
  for (QPushButton* button : s.view->findChildren<QPushButton*>("whatChanged")) button->click();
  ASSERT_TRUE(processEventsUntil([&] { return s.view->changesSheet() != nullptr; }));
  std::vector<std::string> paths;
  for (const auto& row : s.view->changesSheet()->rows()) paths.push_back(row.path);
  EXPECT_EQ(paths, (std::vector<std::string>{"~", "~/a"}));
}

TEST(LensScreenTest, TheStartVariableIsScannedOnlyWhileNothingIsScanned) {
  FixtureHome home;
  allocateFile(home / "work/a/x", 2 * MiB);
  ScopedEnv folder("ORVANE_LENS_SCAN", home / "work");
  LensModel model;
  auto view = std::make_unique<LensView>(model, [] {});
  view->show();
  EXPECT_TRUE(model.scanning());
  ASSERT_TRUE(processEventsUntil([&] { return model.root() != nullptr; }));
  view.reset();
  LensView again(model, [] {});
  again.show();
  EXPECT_FALSE(model.scanning()) << "a tree exists";
  EXPECT_EQ(again.face(), LensView::Face::browser);
}

// The model belongs to the window and its scan outlives a screen that was left: the figures and
// the result of a running scan must not reach the screen once it is gone.
TEST(LensScreenTest, AScreenLeftDuringAScanIsNeverTouchedAgain) {
  FixtureHome home;
  writeFile(home / "many/d/f", "x");
  // Each scan waits here until its screen is gone, however fast the disk.
  std::counting_semaphore<> held(0);
  LensModel model({.beforeScan = [&held] { held.acquire(); }});
  for (int round = 0; round < 2; ++round) {
    auto view = std::make_unique<LensView>(model, [] {});
    view->show();
    model.scan(home / "many");
    ASSERT_TRUE(processEventsUntil([&] { return view->face() == LensView::Face::progress; }));
    view.reset();
    held.release();
    ASSERT_TRUE(processEventsUntil([&] { return !model.scanning(); }));
    model.setRealSpace(round % 2 == 0);  // one more change with no screen to tell
  }
  EXPECT_TRUE(model.root());
}

TEST(Treemap, ATapOnAFolderTileOpensItOnceAndOnAFileTileNothing) {
  std::vector<NodePtr> opened;
  TreemapView map([&](const NodePtr& folder) { opened.push_back(folder); });
  map.resize(600, 400);
  auto folder = node("folder", 600, 600, true), file = node("file.iso", 400, 400, false);
  map.setNodes({folder, file}, [](const FSNode& n) { return n.size; });
  map.show();
  const auto tiles = map.tiles();
  ASSERT_EQ(tiles.size(), 2u);
  auto centre = [](const Treemap::Rect& r) { return QPoint(int(r.x + r.width / 2), int(r.y + r.height / 2)); };
  clickAt(&map, centre(tiles[1].drawn));
  EXPECT_TRUE(opened.empty());
  clickAt(&map, centre(tiles[0].drawn));
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], folder);
  EXPECT_EQ(map.tooltipOf(*folder), "folder — " + QString::fromStdString(byteFormatter(600)));
}

// What the demonstration screenshot shows: the sample home, its figures, the change since the
// sample scan a week ago, sixteen rows led by the code folder and a tile for each. The tree and the
// changes come from the core's own demonstration guard, which reads the process's switch, so this
// runs in a fresh copy of the program with ORVANE_DEMO set.
TEST(LensDemoChild, ShowsTheSampleHome) {
  if (!std::getenv("ORVANE_LENS_DEMO_CHILD")) GTEST_SKIP() << "runs inside the demonstration check only";
  ASSERT_TRUE(Demo::on());
  DemoData::install();
  FixtureHome home;
  ScopedEnv folder("ORVANE_LENS_SCAN", "/");
  LensModel model;
  LensView view(model, [] {}, Services::samples()->home);
  view.resize(1000, 700);
  view.show();
  ASSERT_TRUE(waitForUpdates(&view));
  ASSERT_EQ(view.face(), LensView::Face::browser);
  ASSERT_EQ(view.crumbs().size(), 1u);
  EXPECT_EQ(view.crumbs()[0]->text(), Demo::sampleHome);
  EXPECT_EQ(view.summaryLabel()->text(), "386 GB · 6,214,380 items · scanned in 3.8s");
  EXPECT_TRUE(view.banner()->isVisible());
  EXPECT_EQ(view.bannerLabel()->text(), "Since your scan 1 week ago: +15 GB of real space");
  const auto& items = view.list()->rows()->items();
  ASSERT_EQ(items.size(), 16u);
  EXPECT_EQ(items[0]->name, "Developer");
  EXPECT_EQ(byteFormatter(items[0]->size), "96 GB");
  EXPECT_EQ(view.treemap()->tiles().size(), 16u);
}

TEST(LensDemo, ShowsTheSampleHome) { expectPassInDemoChild("LensDemoChild.*", "ORVANE_LENS_DEMO_CHILD", 1); }
