#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>

#include "CliCapture.h"
#include "cli/CLI.h"
#include "core/Demo.h"
#include "core/History.h"
#include "core/CleanupList.h"
#include "core/Road.h"
#include "core/Safety.h"
#include "core/LensModel.h"
#include "demo/DemoData.h"
#include "fixtures/DemoChild.h"
#include "fixtures/TrashHome.h"
#include "platform/Format.h"
#include "platform/Text.h"
#include "providers/general/TrashFolders.h"
#include "ui/TrashModel.h"
#include "screens/history/HistoryModel.h"
#include "screens/history/HistoryView.h"
#include "screens/lens/ChangesSheet.h"
#include "screens/lens/LensList.h"
#include "screens/lens/LensView.h"
#include "screens/trash/FileIcons.h"
#include "screens/trash/TrashFooter.h"
#include "screens/trash/TrashList.h"
#include "screens/trash/TrashTexts.h"
#include "screens/trash/TrashView.h"
#include "support/QtApp.h"
#include "ui/Reveal.h"
#include "ui/TrashWatch.h"
#include "ui/design/EmptyState.h"

using namespace orvane;
using namespace orvane::screens;
using namespace orvane::testing;

namespace {

// A Trash screen over its own model, shown offscreen and loaded with the folder sizes in.
struct TrashScreen {
  TrashModel model;
  int changes = 0;
  std::unique_ptr<TrashView> view;

  TrashScreen() {
    view = std::make_unique<TrashView>(model, [this] { ++changes; });
    view->resize(1000, 700);
    view->show();
    settle();
  }
  void settle() {
    EXPECT_TRUE(processEventsUntil(
        [&] { return model.loaded() && !model.loading() && !model.sizing() && !model.busy() && !model.arranging(); }));
    EXPECT_TRUE(waitForUpdates(view.get()));
  }
  // The rows follow an arrangement the model makes off the main thread.
  void arranged() {
    EXPECT_TRUE(processEventsUntil([&] { return !model.arranging(); }));
    EXPECT_TRUE(waitForUpdates(view.get()));
  }
  const TrashModel::Shown& rows() const { return view->list()->rows()->items(); }
  std::set<std::string> selectedNames() const {
    std::set<std::string> chosen;
    for (const auto& item : model.selectedItems()) chosen.insert(item.name);
    return chosen;
  }
  // The position of the row named so among the item rows; -1 for none.
  int rowOf(const std::string& name) const {
    for (std::size_t i = 0; i < rows().size(); ++i)
      if (rows()[i].name == name) return static_cast<int>(i);
    return -1;
  }
  const TrashItem& row(const std::string& name) const {
    for (const auto& item : rows())
      if (item.name == name) return item;
    throw std::runtime_error("no row " + name);
  }
  // Ticks the items listed at `paths`, each as it was listed.
  void select(const std::set<std::string>& paths) {
    TrashModel::Ticks chosen;
    for (const auto& item : model.items())
      if (paths.count(item.path)) chosen.emplace(item.path, item.identity);
    model.setSelection(std::move(chosen));
  }
  void search(const std::string& text) {
    view->searchField()->setText(QString::fromStdString(text));
    Q_EMIT view->searchField()->textEdited(view->searchField()->text());
    arranged();
  }
};

// Six items named so that the name sort puts them in order r0 … r5. They came from a folder of a
// fixed name: a search matches the origin too, and the fixture home's random name may hold the
// very letters searched for (orvane-home-sk3TR4 holds "r4").
void sixItems(TrashHome& t) {
  for (int i = 0; i < 6; ++i) {
    const std::string name = "r" + std::to_string(i);
    t.trash(name, "/x/Desktop/" + name);
  }
}

}  // namespace

// What the footer's status area shows: a running deletion outranks the protected items, those
// outrank what needs the administrator, and all three outrank a plain message.
TEST(TrashFooterStatus, TheFirstCaseThatAppliesWins) {
  using S = TrashTexts::Status;
  struct Case {
    TrashTexts::StatusInputs in;
    S shown;
  };
  const Case cases[] = {
      {{.busy = true, .blocked = true, .needsAdmin = true, .message = true, .loaded = true}, S::progress},
      {{.blocked = true, .needsAdmin = true, .message = true, .loaded = true}, S::blocked},
      {{.needsAdmin = true, .message = true, .loaded = true}, S::needsAdmin},
      {{.message = true, .loaded = true}, S::message},
      {{.message = true}, S::message},
      {{.loaded = true}, S::totals},
      {{}, S::nothing},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TrashTexts::statusOf(c.in), c.shown)
        << c.in.busy << c.in.blocked << c.in.needsAdmin << c.in.message << c.in.loaded;
}

TEST(TrashTexts, CountsInCaptionsAndTitles) {
  EXPECT_EQ(TrashTexts::caption(1, false), "in the Trash · 1 item");
  EXPECT_EQ(TrashTexts::caption(1234, false), "in the Trash · 1,234 items");
  EXPECT_EQ(TrashTexts::caption(2, true), "in the Trash · 2 items · measuring…");
  EXPECT_EQ(TrashTexts::emptyTitle({.count = 1, .bytes = 5'000'000'000}), "Empty the Trash (1 item, 5 GB)?");
  EXPECT_EQ(TrashTexts::emptyTitle({.count = 1234, .bytes = 5'000'000'000}), "Empty the Trash (1234 items, 5 GB)?");
  EXPECT_EQ(TrashTexts::emptyTitle({.count = 2, .bytes = 0, .measured = false}), "Empty the Trash (2 items)?");
  EXPECT_EQ(TrashTexts::totalsLine(1234, 5'000'000'000, true), "1,234 items · 5 GB so far…");
  EXPECT_EQ(TrashTexts::headerText(0, 0), "Select all 0");
  EXPECT_EQ(TrashTexts::headerText(3, 3), "3 of 3 selected");
}

// A confirmation counts what it deletes, and emptying says what that frees: a figure still being
// measured is a floor, and none is given for what isn't measured at all. Emptying names the items
// listed, never "everything".
// A delete asked about items the list doesn't show (the search or the filter hides them) says so
// before anything else: what is deleted isn't only what is in view.
TEST(TrashTexts, ADeleteSaysWhatTheListHides) {
  const struct {
    std::size_t count;
    TrashTexts::Hiding hiding;
    const char* message;
  } cases[] = {
      {2, {}, "They're deleted permanently. This can't be undone."},
      {1, {}, "It's deleted permanently. This can't be undone."},
      {2, {.hidden = 1, .search = true}, "1 of them is hidden by the search. They're deleted permanently. This can't be undone."},
      {3, {.hidden = 2, .olderOnly = true},
       "2 of them are hidden by the 30-day filter. They're deleted permanently. This can't be undone."},
      {1, {.hidden = 1, .search = true, .olderOnly = true},
       "It's hidden by the search and the 30-day filter. It's deleted permanently. This can't be undone."},
      {1'200, {.hidden = 1'000},
       "1000 of them aren't shown in the list now. They're deleted permanently. This can't be undone."},
  };
  for (const auto& c : cases) EXPECT_EQ(TrashTexts::deleteMessage(c.count, c.hiding).toStdString(), c.message);
}

// What a run says while it goes, by its kind, with its figures where it counts items.
TEST(TrashTexts, ARunSaysWhatItDoes) {
  using Run = TrashModel::Run;
  const struct {
    Run run;
    int done, total;
    std::size_t items;
    const char* text;
  } cases[] = {
      {Run::deleting, 1'200, 5'000, 5'000, "Deleting… 1,200 of 5,000"},
      {Run::puttingBack, 50, 120, 120, "Putting back… 50 of 120"},
      {Run::deletingAsAdministrator, 0, 2, 2, "Deleting with administrator rights… 0 of 2"},
      {Run::emptyingWholeTrash, 3, 3, 3, "Emptying the Trash… 3 of 3"},
      {Run::deleting, 150, 40, 1, "Deleting…"},  // one item: its folder's parts, not items
      {Run::puttingBack, 0, 0, 0, "Putting back…"},
  };
  for (const auto& c : cases) EXPECT_EQ(TrashTexts::progressText(c.run, c.done, c.total, c.items).toStdString(), c.text);
}

TEST(TrashTexts, AConfirmationNamesWhatItDeletes) {
  const TrashItem note{.path = "/t/note.txt", .name = "note.txt", .size = 5'500'000, .freeable = 5'500'000};
  const TrashItem photos{.path = "/t/Photos", .name = "Photos", .isDir = true};
  const TrashItem odd{.path = "/t/<b>x</b>", .name = "<b>x</b>", .size = 1'000, .freeable = 1'000};
  struct Case {
    std::vector<TrashItem> items;
    std::string title;
  };
  const Case cases[] = {
      {{note}, "Delete 1 item immediately?"},
      {{photos}, "Delete 1 item immediately?"},
      {{note, photos}, "Delete 2 items immediately?"},
      {{note, odd}, "Delete 2 items immediately?"},
      {{odd}, "Delete 1 item immediately?"},
  };
  for (const Case& c : cases) EXPECT_EQ(TrashTexts::deleteTitle(TrashTexts::chosenOf(c.items)).toStdString(), c.title);
  EXPECT_EQ(TrashTexts::emptyTitle(TrashTexts::chosenOf({note, photos})).toStdString(),
            "Empty the Trash (2 items, at least 5.5 MB)?");
  EXPECT_EQ(TrashTexts::emptyTitle(TrashTexts::chosenOf({photos})).toStdString(), "Empty the Trash (1 item)?");
  EXPECT_EQ(TrashTexts::wholeTitle().toStdString(), "Empty the whole Trash?");
  for (std::size_t count : {1u, 3u})
    for (const QString& message : {TrashTexts::emptyMessage(count), TrashTexts::wholeMessage(count)}) {
      EXPECT_FALSE(message.contains("Everything")) << message.toStdString();
      EXPECT_TRUE(message.contains(count == 1 ? "The item listed is" : "The 3 items listed are")) << message.toStdString();
    }
}

TEST(TrashTexts, WhereAnItemCameFrom) {
  const std::pair<std::optional<std::string>, QString> cases[] = {
      {"/home/ann/notes.txt", "From ~"},
      {"/home/ann/Desktop/shot.png", "From ~/Desktop"},
      {"/srv/share/x", "From /srv/share"},
      {std::nullopt, "Original location unknown"},
  };
  for (const auto& [origin, shown] : cases) {
    TrashItem item;
    item.origin = origin;
    EXPECT_EQ(TrashTexts::originLine(item, "/home/ann"), shown);
  }
}

// Click row 2, Shift-click row 5: rows 2 to 5; Shift-click the selected row 3 (off): rows 3 to 5
// off, row 2 stays, since the anchor was 5. After a search leaves fewer rows than the anchor, a
// Shift-click changes only the clicked row.
TEST(TrashScreenTest, ShiftClicksRunFromTheAnchor) {
  TrashHome t;
  sixItems(t);
  TrashScreen s;
  s.model.setSort(TrashModel::Sort::name);
  s.arranged();
  ASSERT_EQ(s.rows().size(), 6u);
  ASSERT_EQ(s.rows()[0].name, "r0");

  s.view->setSelected(true, 2, false);
  s.view->setSelected(true, 5, true);
  EXPECT_EQ(s.selectedNames(), (std::set<std::string>{"r2", "r3", "r4", "r5"}));
  s.view->setSelected(false, 3, true);
  EXPECT_EQ(s.selectedNames(), (std::set<std::string>{"r2"}));
  EXPECT_EQ(s.view->anchor(), 3);

  s.search("r1");
  ASSERT_EQ(s.rows().size(), 1u);
  s.view->setSelected(true, 0, true);
  EXPECT_EQ(s.selectedNames(), (std::set<std::string>{"r1", "r2"})) << "anchor 3 lies past the one row";
}

// Selecting everything shown, with nothing hidden, selects every item at once: the rows, the footer
// and a row's own checkbox see it like any selection, and unticking one row leaves the others.
TEST(TrashScreenTest, SelectingEverythingThenUntickingOneRow) {
  TrashHome t;
  sixItems(t);
  TrashScreen s;
  s.model.setSort(TrashModel::Sort::name);
  s.arranged();
  s.view->selectVisible(true);
  ASSERT_TRUE(waitForUpdates(s.view.get()));
  EXPECT_EQ(s.selectedNames(), (std::set<std::string>{"r0", "r1", "r2", "r3", "r4", "r5"}));
  EXPECT_EQ(s.model.selectedCount(), 6u);
  EXPECT_EQ(s.view->footer()->selectionLabel()->text(),
            TrashTexts::selectionSummary(6, s.model.selectedFreeable()));
  EXPECT_EQ(s.view->targets(s.row("r3")).size(), 6u) << "a selected row acts on the whole selection";

  s.view->setSelected(false, 2, false);
  EXPECT_EQ(s.selectedNames(), (std::set<std::string>{"r0", "r1", "r3", "r4", "r5"}));
  EXPECT_FALSE(s.model.isSelected(s.rows()[2]));
  s.view->selectVisible(false);
  EXPECT_EQ(s.model.selectedCount(), 0u);
}

// A Trash of `count` files on the screen, every one selected.
struct EveryItemSelected {
  TrashHome t;
  std::unique_ptr<TrashScreen> screen;

  explicit EveryItemSelected(int count) {
    for (int i = 0; i < count; ++i) t.trash("f" + std::to_string(i), t.home / ("back/f" + std::to_string(i)));
    screen = std::make_unique<TrashScreen>();
    screen->view->selectVisible(true);
    EXPECT_TRUE(waitForUpdates(screen->view.get()));
  }
};

// Unticking a row after "select all", and ticking it again, looks at no other item: the window
// makes no set of every path to take one out, however many are listed.
TEST(TrashScreenTest, UntickingOneRowOfEveryItemLooksAtNoOther) {
  std::map<int, std::size_t> looked;
  for (int count : {60, 240}) {
    SCOPED_TRACE(count);
    const EveryItemSelected trash(count);
    TrashScreen& s = *trash.screen;
    const std::size_t before = s.model.itemsLookedAt();
    const ByteCount all = s.model.selectedFreeable();
    s.view->setSelected(false, 3, false);
    ASSERT_TRUE(waitForUpdates(s.view.get()));
    EXPECT_EQ(s.model.selectedCount(), static_cast<std::size_t>(count - 1));
    EXPECT_FALSE(s.model.isSelected(s.rows()[3]));
    EXPECT_EQ(s.model.selectedFreeable(), all - s.rows()[3].freeable.value_or(0));
    EXPECT_EQ(s.view->list()->rows()->selectedShown(), count - 1);
    s.view->setSelected(true, 3, false);
    ASSERT_TRUE(waitForUpdates(s.view.get()));
    EXPECT_EQ(s.model.selectedCount(), static_cast<std::size_t>(count));
    looked[count] = s.model.itemsLookedAt() - before;
  }
  EXPECT_EQ(looked[60], looked[240]) << "unticking a row looks at the other items";
}

// Put Back and Delete Immediately of every item hand the run the items as the model shares them:
// from the click to the run's end the window copies none, however many there are.
TEST(TrashScreenTest, ARunOfEveryItemStartsWithoutACopyOfThem) {
  enum class Action { putBack, remove };
  for (Action action : {Action::putBack, Action::remove}) {
    std::map<int, std::size_t> looked;
    for (int count : {60, 240}) {
      SCOPED_TRACE(std::to_string(count) + (action == Action::putBack ? " put back" : " deleted"));
      const EveryItemSelected trash(count);
      TrashScreen& s = *trash.screen;
      const std::size_t before = s.model.itemsLookedAt();
      TrashFooter* footer = s.view->footer();
      (action == Action::putBack ? footer->putBackButton() : footer->deleteButton())->click();
      if (action == Action::remove) {
        ASSERT_TRUE(s.view->confirmation());
        s.view->confirmation()->findChild<QPushButton*>("destructive")->click();
      }
      ASSERT_TRUE(processEventsUntil([&] { return !s.model.busy() && s.model.items().empty(); }));
      s.settle();
      looked[count] = s.model.itemsLookedAt() - before;
    }
    EXPECT_EQ(looked[60], looked[240]) << "the items were copied for the run";
  }
}

// The selection outlives the search: hidden selected items stay selected, count in the footer
// and go with a selected row's targets; an unselected row's targets are the row alone.
TEST(TrashScreenTest, TargetsIncludeSelectedItemsTheSearchHides) {
  TrashHome t;
  sixItems(t);
  writeFile(t.files() + "/norecord", "no record");
  TrashScreen s;
  s.model.setSort(TrashModel::Sort::name);
  s.select({t.files() + "/r1", t.files() + "/r4"});
  s.search("r4");
  ASSERT_EQ(s.rows().size(), 1u);
  EXPECT_TRUE(s.view->footer()->selectionLabel()->isVisibleTo(s.view.get()));
  EXPECT_TRUE(s.view->footer()->selectionLabel()->text().startsWith("2 selected · "));

  std::vector<std::string> targets;
  for (const auto& item : s.view->targets(s.row("r4"))) targets.push_back(item.name);
  EXPECT_EQ(targets, (std::vector<std::string>{"r1", "r4"})) << "in model order, the hidden r1 too";

  s.search("");
  targets.clear();
  for (const auto& item : s.view->targets(s.row("r3"))) targets.push_back(item.name);
  EXPECT_EQ(targets, (std::vector<std::string>{"r3"}));

  // "Put Back" follows the row's own record, whatever the selection holds.
  s.select({t.files() + "/r1", t.files() + "/norecord"});
  EXPECT_FALSE(s.view->rowMenuEntries(s.row("norecord"))[0].second);
  EXPECT_TRUE(s.view->rowMenuEntries(s.row("r1"))[0].second);

  // Selecting and deselecting what is shown leaves hidden selected items alone.
  s.search("r2");
  s.view->selectVisible(true);
  s.view->selectVisible(false);
  EXPECT_EQ(s.selectedNames(), (std::set<std::string>{"r1", "norecord"}));
  EXPECT_EQ(s.view->anchor(), std::nullopt);
}

TEST(TrashScreenTest, ASearchThatMatchesNothingKeepsTheHeaderOfAllItems) {
  TrashHome t;
  sixItems(t);
  TrashScreen s;
  s.search("nothing like this");
  EXPECT_EQ(s.view->content(), TrashView::Content::list);
  EXPECT_TRUE(s.rows().empty());
  EXPECT_EQ(s.view->caption(), "in the Trash · 6 items");
  s.view->selectVisible(true);
  EXPECT_TRUE(s.model.selection().empty());
}

// Emptying takes every item, also those the search hides, and refreshes the disk figures once.
TEST(TrashScreenTest, EmptyingDeletesHiddenItemsToo) {
  TrashHome t;
  sixItems(t);
  TrashScreen s;
  s.search("r2");
  s.view->footer()->emptyButton()->click();
  QMessageBox* box = s.view->confirmation();
  ASSERT_TRUE(box);
  EXPECT_EQ(box->text(), TrashTexts::emptyTitle({.count = 6, .bytes = s.model.total()}));
  for (QAbstractButton* button : box->buttons())
    if (button->text() == "Empty Trash") button->click();
  ASSERT_TRUE(processEventsUntil([&] { return s.changes == 1; }));
  s.settle();
  EXPECT_TRUE(s.model.items().empty());
  EXPECT_EQ(s.view->content(), TrashView::Content::empty);
  EXPECT_FALSE(exists(t.files() + "/r0"));
  EXPECT_FALSE(s.view->footer()->emptyButton()->isEnabled());
}

// The footer's Delete asks about the whole selection, those the search hides too, and the
// question says how many of them the list doesn't show; a row's own item, unticked, is in view.
TEST(TrashScreenTest, ADeleteOfHiddenItemsSaysSo) {
  TrashHome t;
  sixItems(t);
  TrashScreen s;
  s.select({t.files() + "/r1", t.files() + "/r2"});
  s.search("r2");
  ASSERT_EQ(s.rows().size(), 1u);
  s.view->footer()->deleteButton()->click();
  QMessageBox* box = s.view->confirmation();
  ASSERT_TRUE(box);
  EXPECT_EQ(box->text(), "Delete 2 items immediately?");
  EXPECT_EQ(box->informativeText(), "1 of them is hidden by the search. They're deleted permanently. This can't be undone.");
  box->reject();
  ASSERT_TRUE(processEventsUntil([&] { return !s.view->confirmation(); }));
  s.model.setSelection({});
  s.view->deleteRow(s.row("r2"));
  ASSERT_TRUE(s.view->confirmation());
  EXPECT_EQ(s.view->confirmation()->informativeText(), "It's deleted permanently. This can't be undone.");
}

// Empty Trash and Empty Whole Trash delete what their question named: an item another program
// moved to the Trash while the question was open, which the list then showed, stays.
TEST(TrashScreenTest, EmptyingDeletesWhatItsQuestionNamed) {
  for (auto kind : {TrashView::Confirm::Kind::empty, TrashView::Confirm::Kind::emptyWholeTrash}) {
    SCOPED_TRACE(kind == TrashView::Confirm::Kind::empty ? "Empty Trash" : "Empty Whole Trash");
    TrashHome t;
    for (const char* name : {"a", "b"}) t.trash(name, std::string("/x/Desktop/") + name);
    TrashScreen s;
    s.view->ask({.kind = kind});
    QMessageBox* box = s.view->confirmation();
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->informativeText().startsWith("The 2 items listed are deleted permanently"))
        << box->informativeText().toStdString();
    const std::string late = t.trash("late", "/x/Desktop/late");
    s.model.load();
    s.settle();
    ASSERT_EQ(s.model.items().size(), 3u);
    for (QAbstractButton* button : box->buttons())
      if (button->text() == "Empty Trash") button->click();
    ASSERT_TRUE(processEventsUntil([&] { return s.changes == 1; }));
    s.settle();
    EXPECT_FALSE(exists(t.files() + "/a"));
    EXPECT_TRUE(exists(late)) << "deleted what the question didn't name";
    EXPECT_EQ(s.model.items().size(), 1u);
  }
}

// The user ticks s2. Another program then deletes it and trashes a different s2 (the file manager
// gives it the name the first had), or exchanges a file of the user's into the Trash under s2's
// name; the window lists the Trash again, as its watch does. The s2 listed now is no item the user
// ticked: it shows unticked, at the end of the rows as anything new does, and there is nothing for
// the footer's Delete to ask about.
TEST(TrashTicks, StayOnTheItemTheyWerePutOn) {
  enum class Swap { trashedAgain, exchanged };
  for (Swap swap : {Swap::trashedAgain, Swap::exchanged}) {
    SCOPED_TRACE(swap == Swap::trashedAgain ? "another s2 trashed" : "a file of the user's exchanged in");
    TrashHome t;
    for (const std::string name : {"s1", "s2", "s3"}) t.trash(name, "/x/Desktop/" + name, std::string(20'000, name[1]));
    const std::string notes = t.home / "Documents/notes.txt";
    writeFile(notes, "the user's own notes");
    TrashScreen s;
    s.model.setSort(TrashModel::Sort::name);
    s.arranged();
    s.view->setSelected(true, s.rowOf("s2"), false);
    ASSERT_EQ(s.selectedNames(), (std::set<std::string>{"s2"}));

    if (swap == Swap::trashedAgain) {
      std::filesystem::remove(t.files() + "/s2");
      std::filesystem::remove(t.info() + "/s2.trashinfo");
      t.trash("s2", "/x/Desktop/s2", "another s2");
    } else {
      ASSERT_EQ(::renameat2(AT_FDCWD, notes.c_str(), AT_FDCWD, (t.files() + "/s2").c_str(), RENAME_EXCHANGE), 0)
          << std::strerror(errno);
    }
    s.model.reload();
    s.settle();
    std::vector<std::string> names;
    for (const auto& item : s.rows()) names.push_back(item.name);
    EXPECT_EQ(names, (std::vector<std::string>{"s1", "s3", "s2"}));
    EXPECT_EQ(s.model.selectedCount(), 0u);
    EXPECT_TRUE(s.selectedNames().empty());
    EXPECT_FALSE(s.view->footer()->deleteButton()->isVisibleTo(s.view.get()));
    EXPECT_TRUE(exists(t.files() + "/s2"));
  }
}

// Sorted by size, with f10 at the top of the view and the pointer on f12's checkbox, another
// program changes the Trash and the window lists it again: a large file trashed meanwhile waits at
// the end of the rows rather than pushing every row down, and an item taken away above the rows in
// view leaves them where they stood on the screen. So the click aimed at f12 ticks f12, and the
// question and the delete are of f12. A sort the user asks for sorts afresh.
TEST(TrashRows, AReloadFromElsewhereMovesNoRowInView) {
  enum class Change { largeArrives, oneAboveLeaves };
  for (Change change : {Change::largeArrives, Change::oneAboveLeaves}) {
    SCOPED_TRACE(change == Change::largeArrives ? "a large file arrives" : "an item above leaves");
    TrashHome t;
    const auto name = [](int i) { return std::string(i < 10 ? "f0" : "f") + std::to_string(i); };
    for (int i = 0; i < 40; ++i) t.trash(name(i), "/x/Desktop/" + name(i), std::string(static_cast<std::size_t>(40 - i) * 4096, 'x'));
    TrashScreen s;
    ASSERT_EQ(s.model.sort(), TrashModel::Sort::size);
    ASSERT_EQ(s.rows()[0].name, "f00");
    TrashList* list = s.view->list();
    list->scrollTo(list->rows()->index(1 + s.rowOf("f10")), QAbstractItemView::PositionAtTop);
    ASSERT_TRUE(waitForUpdates(s.view.get()));
    const QRect aimed = list->visualRect(list->rows()->index(1 + s.rowOf("f12")));
    const QPoint at = TrashList::partsOf(aimed).checkbox.center();
    ASSERT_TRUE(list->viewport()->rect().contains(at)) << "f12 is in view";
    QCursor::setPos(list->viewport()->mapToGlobal(at));

    if (change == Change::largeArrives) {
      t.trash("large", "/x/Desktop/large", std::string(1'000'000, 'l'));
    } else {
      std::filesystem::remove(t.files() + "/f03");
      std::filesystem::remove(t.info() + "/f03.trashinfo");
    }
    s.model.reload();
    s.settle();
    clickAt(list->viewport(), at);
    EXPECT_EQ(s.selectedNames(), (std::set<std::string>{"f12"}));
    if (change == Change::largeArrives) {
      EXPECT_EQ(s.rows()[s.rows().size() - 1].name, "large");
    }

    s.view->footer()->deleteButton()->click();
    QMessageBox* box = s.view->confirmation();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), "Delete 1 item immediately?");
    box->findChild<QPushButton*>("destructive")->click();
    ASSERT_TRUE(processEventsUntil([&] { return s.changes == 1; }));
    s.settle();
    EXPECT_FALSE(exists(t.files() + "/f12"));
    EXPECT_TRUE(exists(t.files() + "/f11") && exists(t.files() + "/f13"));

    s.model.setSort(TrashModel::Sort::size);
    s.arranged();
    EXPECT_EQ(s.rows()[0].name, change == Change::largeArrives ? "large" : "f00") << "the user's sort";
  }
}

// Another program's change to a Trash folder (its items or its records) reaches the watch once
// however many there were, and a Trash folder found later, on a disk mounted since, is followed
// from then on.
TEST(TrashWatchTest, FollowsOtherProgramsAndTrashFoldersFoundLater) {
  TrashHome t;
  QObject owner;
  std::vector<std::vector<std::string>> calls;
  TrashWatch watch([&](const std::vector<std::string>& folders) { calls.push_back(folders); }, &owner,
                   {.gather = 100, .look = 100});
  ASSERT_TRUE(processEventsUntil([&] { return watch.watched().size() == 2; }));
  EXPECT_TRUE(calls.empty()) << "the folders found first changed nothing";

  // Written while the window's thread is held: every change is waiting when it turns again.
  for (int i = 0; i < 300; ++i) t.trash("n" + std::to_string(i), "/x/Desktop/n" + std::to_string(i));
  ASSERT_TRUE(processEventsUntil([&] { return calls.size() == 1; }));
  EXPECT_EQ(calls.front(), std::vector<std::string>{t.files()});
  processEventsUntil([] { return false; }, std::chrono::milliseconds(400));
  EXPECT_EQ(calls.size(), 1u) << "many changes, one call";

  // A record dropped alone (another tool tidying up) is a change too.
  std::filesystem::remove(t.info() + "/n0.trashinfo");
  ASSERT_TRUE(processEventsUntil([&] { return calls.size() == 2; }));

  TempDir disk{"orvane-disk"};
  const std::string files = disk / (".Trash-" + std::to_string(::getuid()) + "/files");
  makeDirs(files);
  makeDirs(disk / (".Trash-" + std::to_string(::getuid()) + "/info"));
  writeFile(t.mounts / "table", "/dev/sdz1 " + disk.path() + " ext4 rw 0 0\n");
  ASSERT_TRUE(processEventsUntil([&] { return calls.size() == 3; }));
  EXPECT_EQ(calls.back(), (std::vector<std::string>{t.files(), files}));
  ASSERT_TRUE(processEventsUntil([&] { return watch.watched().size() == 4; }));
  writeFile(files + "/dropped", "x");
  ASSERT_TRUE(processEventsUntil([&] { return calls.size() == 4; }));
}

// The home Trash can't be listed (its folder is a regular file): without items elsewhere the
// access state shows, naming the folder, what is wrong with it and the command that mends it, and
// its button opens the folder that holds it; with items in a mounted disk's Trash the list shows them.
TEST(TrashScreenTest, ADeniedTrashShowsTheAccessStateUnlessAnotherDiskHasItems) {
  TrashHome t;
  writeFile(t.home / ".local/share/Trash", "not a folder");
  {
    std::vector<std::string> revealed;
    Reveal::setHandler([&](const std::string& path) { revealed.push_back(path); });
    TrashScreen s;
    EXPECT_TRUE(s.model.denied());
    EXPECT_EQ(s.view->content(), TrashView::Content::denied);
    EXPECT_TRUE(s.view->deniedState()->isVisibleTo(s.view.get()));
    auto* state = static_cast<EmptyState*>(s.view->deniedState());
    QStringList texts;
    for (QLabel* label : state->findChildren<QLabel*>()) texts << label->text();
    EXPECT_TRUE(texts.contains("Orvane can't read your Trash folder")) << texts.join(" | ").toStdString();
    EXPECT_TRUE(texts.contains("~/.local/share/Trash is not a folder. Once it's moved aside, Orvane makes the folder "
                               "anew. The command moves it to ~/.local/share/Trash.old, a name nothing uses yet, and "
                               "replaces nothing. To mend it, run this in a terminal, then choose Refresh:\n"
                               "mv -n -T ~/.local/share/Trash ~/.local/share/Trash.old"))
        << texts.join(" | ").toStdString();
    ASSERT_TRUE(state->button());
    EXPECT_EQ(state->button()->text(), "Open ~/.local/share");
    state->button()->click();
    EXPECT_EQ(revealed, std::vector<std::string>{t.home / ".local/share/Trash"});
    EXPECT_TRUE(s.view->refreshButton()->isEnabled());

    // Mended, then broken another way: the state names what is wrong now.
    sh("rm '" + t.home / ".local/share/Trash" + "' && mkdir -p '" + t.home / ".local/share/Trash/info" + "' && touch '" +
       t.home / ".local/share/Trash/files" + "'");
    s.view->refreshNow();
    state = static_cast<EmptyState*>(s.view->deniedState());
    EXPECT_EQ(state->button()->text(), "Open ~/.local/share/Trash");
    Reveal::setHandler({});
  }
  TempDir disk("orvane-disk");
  writeFile(disk / (".Trash-" + std::to_string(::getuid()) + "/files/clip.mov"), "m");
  writeFile(t.mounts / "table", "/dev/sdz1 " + disk.path() + " ext4 rw 0 0\n");
  TrashScreen s;
  EXPECT_TRUE(s.model.denied());
  EXPECT_EQ(s.view->content(), TrashView::Content::list);
  ASSERT_EQ(s.rows().size(), 1u);
  EXPECT_EQ(s.rows()[0].name, "clip.mov");
}

// ~/.local/share made a link to another disk: the screen lists the Trash there. Made where others
// may write, the link isn't followed, and the screen says that, not that a permission is wrong.
TEST(TrashScreenTest, ADataFolderTheUserLinkedElsewhereIsListedOrSaysWhyNot) {
  for (const bool shared : {false, true}) {
    SCOPED_TRACE(shared ? "linked where others may write" : "linked by the user");
    TrashHome t;
    TempDir disk("orvane-disk");
    t.linkDataHomeTo(disk.path());
    t.trash("report.pdf", t.home / "Desktop/report.pdf");
    if (shared) {
      ASSERT_EQ(::chmod((t.home / ".local").c_str(), 0777), 0);
    }
    OrvSettings::resolveRootsAtStart();  // as main does
    TrashScreen s;
    EXPECT_EQ(s.model.denied(), shared);
    if (!shared) {
      ASSERT_EQ(s.rows().size(), 1u);
      EXPECT_EQ(s.rows()[0].name, "report.pdf");
      EXPECT_EQ(s.view->caption().toStdString(),
                "in the Trash · 1 item · ~/.local/share → " + (disk / "share"));
      continue;
    }
    ASSERT_EQ(s.view->content(), TrashView::Content::denied);
    QStringList texts;
    for (QLabel* label : s.view->deniedState()->findChildren<QLabel*>()) texts << label->text();
    EXPECT_TRUE(texts.contains(QString::fromStdString("Orvane can't list your Trash folder: Orvane doesn't follow the "
                                                      "link ~/.local/share: ~/.local can be written by other users, so "
                                                      "someone else could have made it.")))
        << texts.join(" | ").toStdString();
  }
}

// Listings, size batches and icons arrive from other threads; a screen left before they do must
// not be touched by them, while the window's model takes them all.
TEST(TrashScreenTest, ResultsArrivingAfterTheScreenIsGoneAreDropped) {
  TrashHome t;
  sixItems(t);
  for (int i = 0; i < 3; ++i) writeFile(t.files() + "/folder" + std::to_string(i) + "/inner/x", "x");
  TrashModel model;
  for (int round = 0; round < 5; ++round) {
    auto view = std::make_unique<TrashView>(model, [] {});
    view->resize(1000, 700);
    view->show();
    // Showing the screen starts the listing; whether it is back already depends on the machine.
    if (round == 0) {
      EXPECT_TRUE(model.loading());
    }
    // One turn of the loop: whatever has come back by now reaches the screen, the rest arrives
    // after it is gone.
    runQueuedEvents();
    view->list()->viewport()->repaint();
    view.reset();
    if (round % 2) model.load();
  }
  ASSERT_TRUE(processEventsUntil([&] { return model.loaded() && !model.loading() && !model.sizing(); }));
  // The icon lookups of the screens that are gone end, and what they send back finds nobody.
  ASSERT_TRUE(finishBackgroundWork());
  EXPECT_EQ(model.items().size(), 9u);

  TrashScreen s;
  EXPECT_TRUE(processEventsUntil([&] {
    s.view->list()->viewport()->repaint();
    return s.view->list()->icons()->delivered() >= 9;
  }));
}

// From Darur Adur to the Trash and back, through the widgets: a scan shows the folders; a second
// scan after one grew shows the banner and the folder in the changes sheet; the folder moved to
// the Trash gets its .trashinfo, shows on the Trash screen, and "Put Back" returns it.
TEST(TrashScreenTest, AFolderGoesFromDarurAdurToTheTrashAndBack) {
  TrashHome t;
  const std::string work = t.home / "work";
  allocateFile(work + "/a/base", 2 * 1'048'576);
  allocateFile(work + "/b/base", 3 * 1'048'576);
  LensModel lens;
  int diskRefreshes = 0;
  LensView screen(lens, [&] { ++diskRefreshes; });
  screen.resize(1000, 700);
  screen.show();
  auto scanned = [&] { return processEventsUntil([&] { return !lens.scanning() && lens.root(); }); };

  screen.findChild<QPushButton*>("scanHome")->click();
  ASSERT_TRUE(scanned());
  ASSERT_TRUE(waitForUpdates(&screen));
  EXPECT_FALSE(screen.banner()->isVisible());

  allocateFile(work + "/a/grown", 120'000'000);
  for (QAction* action : screen.findChild<QPushButton*>("scanMenu")->menu()->actions())
    if (action->text() == "Home Folder") action->trigger();
  ASSERT_TRUE(scanned());
  ASSERT_TRUE(waitForUpdates(&screen));
  ASSERT_TRUE(screen.banner()->isVisible());
  screen.findChild<QPushButton*>("whatChanged")->click();
  ASSERT_TRUE(processEventsUntil([&] { return screen.changesSheet() != nullptr; }));
  int grown = -1;
  const auto& changed = screen.changesSheet()->rows();
  for (std::size_t i = 0; i < changed.size(); ++i)
    if (changed[i].path == "~/work/a") grown = static_cast<int>(i);
  ASSERT_GE(grown, 0) << "the folder that grew is listed";
  screen.changesSheet()->openRow(grown);
  ASSERT_TRUE(processEventsUntil([&] { return screen.changesSheet() == nullptr; }));
  ASSERT_EQ(lens.current()->name, "a");

  // Back to "work" and up to the home folder; a double click on the row of "work" opens it again.
  screen.backButton()->click();
  screen.backButton()->click();
  ASSERT_TRUE(waitForUpdates(&screen));
  ASSERT_EQ(lens.current(), lens.root());
  LensList* list = screen.list();
  auto rowOf = [&](const std::string& name) {
    const auto& items = list->rows()->items();
    for (std::size_t i = 0; i < items.size(); ++i)
      if (items[i]->name == name) return list->visualRect(list->rows()->index(LensListModel::rowOf(int(i))));
    return QRect();
  };
  const QRect workRow = rowOf("work");
  ASSERT_TRUE(workRow.isValid());
  QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(workRow.center()),
                    list->viewport()->mapToGlobal(QPointF(workRow.center())), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(list->viewport(), &twice);
  ASSERT_TRUE(waitForUpdates(&screen));
  ASSERT_EQ(lens.current()->name, "work");
  const QRect a = rowOf("a");
  ASSERT_TRUE(a.isValid());
  clickAt(list->viewport(), LensList::partsOf(a).checkbox.center());
  ASSERT_EQ(lens.selection().size(), 1u);
  screen.moveButton()->click();
  ASSERT_TRUE(screen.confirmation());
  for (QAbstractButton* button : screen.confirmation()->buttons())
    if (button->text() == "Move to Trash") button->click();
  ASSERT_TRUE(processEventsUntil([&] { return !lens.moving(); }));  // the move runs in the background
  ASSERT_TRUE(waitForUpdates(&screen));
  EXPECT_EQ(diskRefreshes, 1);
  EXPECT_FALSE(exists(work + "/a"));
  ASSERT_TRUE(exists(t.files() + "/a/grown"));
  const std::string record = readFile(t.info() + "/a.trashinfo");
  EXPECT_NE(record.find("Path=" + work + "/a\n"), std::string::npos) << record;

  TrashScreen trash;
  const TrashItem& item = trash.row("a");
  EXPECT_EQ(TrashTexts::originLine(item, t.home.path()), "From ~/work");
  const QRect row = trash.view->list()->visualRect(trash.view->list()->rows()->index(1));
  clickAt(trash.view->list()->viewport(), TrashList::partsOf(row).checkbox.center());
  ASSERT_EQ(trash.selectedNames(), (std::set<std::string>{"a"}));
  trash.view->footer()->putBackButton()->click();
  trash.settle();
  EXPECT_TRUE(exists(work + "/a/grown"));
  EXPECT_FALSE(exists(t.files() + "/a"));
  EXPECT_FALSE(exists(t.info() + "/a.trashinfo"));
  EXPECT_TRUE(trash.model.items().empty());
}

// What the demonstration screenshot shows: five sample items, the largest first, with where each
// came from; nothing on disk is read. The items come from the Trash model's own demonstration
// guard, which reads the process's switch, so this runs in a fresh copy of the program with
// ORVANE_DEMO set.
TEST(TrashDemoChild, ShowsTheSampleItems) {
  if (!std::getenv("ORVANE_TRASH_DEMO_CHILD")) GTEST_SKIP() << "runs inside the demonstration check only";
  ASSERT_TRUE(Demo::on());
  DemoData::install();
  TrashHome t;
  TrashScreen s;
  EXPECT_EQ(s.view->caption(), "in the Trash · 5 items");
  ASSERT_EQ(s.rows().size(), 5u);
  EXPECT_EQ(s.rows()[0].name, "old-prototype");
  EXPECT_EQ(TrashTexts::originLine(s.rows()[0], DemoData::home()), "From ~/Developer");
}

TEST(TrashDemo, ShowsTheSampleItems) { expectPassInDemoChild("TrashDemoChild.*", "ORVANE_TRASH_DEMO_CHILD", 1); }

// Names shown as they are on disk: an '&' in a folder name shows as itself on the access advice's
// button and gives it no Alt shortcut; a line break or a direction override in a name is drawn
// visibly, as the command line writes it, in the row and where the item came from.
TEST(TrashScreenTest, NamesShowAsTheyAreOnDisk) {
  {
    TrashHome t;
    ScopedEnv dataHome("XDG_DATA_HOME", t.home / "R&D/share");
    writeFile(t.home / "R&D/share/Trash", "not a folder");
    TrashScreen s;
    ASSERT_EQ(s.view->content(), TrashView::Content::denied);
    auto* state = static_cast<EmptyState*>(s.view->deniedState());
    ASSERT_TRUE(state->button());
    EXPECT_EQ(state->button()->text(), "Open ~/R&&D/share") << "an '&' Qt shows as itself";
    EXPECT_TRUE(state->button()->shortcut().isEmpty()) << "no Alt+D";
  }
  TrashHome t;
  const struct {
    std::string name, shown;
  } cases[] = {
      {"rtl\u202etxt.exe", "rtl\\u202etxt.exe"},
      {"line1\nline2", "line1\\nline2"},
      {"R&D", "R&D"},
  };
  // The records write a line break escaped, as every trasher does.
  const auto recorded = [](std::string name) {
    for (std::size_t at; (at = name.find('\n')) != std::string::npos;) name.replace(at, 1, "%0A");
    return name;
  };
  for (const auto& c : cases) t.trash(c.name, t.home / (recorded(c.name) + "/" + recorded(c.name)));
  TrashScreen s;
  for (const auto& c : cases) {
    const TrashItem& item = s.row(c.name);
    const int at = s.rowOf(c.name) + 1;
    EXPECT_EQ(s.view->list()->rows()->data(s.view->list()->rows()->index(at), Qt::DisplayRole).toString().toStdString(),
              c.shown);
    EXPECT_EQ(TrashTexts::originLine(item, t.home.path()).toStdString(), "From ~/" + c.shown);
  }
}

// A name that isn't UTF-8 reads one way on every face, as the command line writes it ("caf\xe9"),
// and never as another name does: the one made of the characters \xe9 reads "caf\\xe9". So on the
// Trash screen, in History, in `orvane trash` and `orvane history`, tables and JSON (where the
// spelling is a string of its own, each backslash again doubled by JSON); and a Put Back finds the
// record of the move it undoes by the name's bytes, not the other's.
TEST(TrashScreenTest, ANameThatIsNotUtf8ReadsOneWayOnEveryFace) {
  TrashHome t;
  const struct {
    std::string name;   // of its folder too, with " notes"
    std::string shown;  // in a row, a cell or a line
    std::string json;   // as JSON text writes the spelling
  } names[] = {{"caf\xE9", "caf\\xe9", "caf\\\\xe9"}, {"caf\\xe9", "caf\\\\xe9", "caf\\\\\\\\xe9"}};
  const auto file = [&t](const std::string& name) { return t.home / (name + " notes/" + name + ".txt"); };
  // One after the other, each move recorded before the next: the history lists them in this order.
  for (const auto& n : names) {
    writeFile(file(n.name), n.name);
    CleanupList pane([] { return ProviderResult{}; }, std::nullopt);
    bool moved = false;
    pane.perform({OrvItem{.id = n.name, .name = n.name + ".txt", .freeable = 5, .selected = true,
                          .action = OrvAction::trash({file(n.name)}), .revealPath = file(n.name)}},
                 std::nullopt, [&] { moved = true; });
    ASSERT_TRUE(processEventsUntil([&] { return moved && pane.loaded(); }));
    ASSERT_FALSE(exists(file(n.name)));
  }

  TrashScreen trash;
  const auto* rows = trash.view->list()->rows();
  screens::HistoryView history;
  ASSERT_TRUE(processEventsUntil([&] { return !history.loading(); }));
  std::set<std::string> historyRows, historyTips;
  for (int row = 0; row < history.model()->rowCount(); ++row) {
    const QModelIndex index = history.model()->index(row);
    if (index.data(screens::HistoryModel::kindRole).toInt() != static_cast<int>(screens::HistoryModel::Kind::entry))
      continue;
    historyRows.insert(index.data().toString().toStdString());
    historyTips.insert(index.data(Qt::ToolTipRole).toString().section('\n', 0, 0).toStdString());  // the name, over the hint
  }
  const auto trashList = capture([] { return CLI::run({"trash"}); });
  const auto historyList = capture([] { return CLI::run({"history"}); });
  const auto trashJson = capture([] { return CLI::run({"trash", "--json"}); });
  const auto historyJson = capture([] { return CLI::run({"history", "--json"}); });
  for (const auto& n : names) {
    SCOPED_TRACE(n.shown);
    const TrashItem& item = trash.row(n.name + ".txt");
    const QModelIndex row = rows->index(trash.rowOf(n.name + ".txt") + 1);
    EXPECT_EQ(rows->data(row, Qt::DisplayRole).toString().toStdString(), n.shown + ".txt") << "Trash screen, its row";
    EXPECT_EQ(TrashTexts::originLine(item, t.home.path()).toStdString(), "From ~/" + n.shown + " notes")
        << "Trash screen, where it came from";
    EXPECT_TRUE(historyRows.contains("~/" + n.shown + " notes/" + n.shown + ".txt")) << "History screen";
    EXPECT_TRUE(historyTips.contains(t.home.path() + "/" + n.shown + " notes/" + n.shown + ".txt"))
        << "History screen, its tooltip";
    const struct {
      const char* command;
      std::string out, expected;
    } commands[] = {
        {"orvane trash", trashList.out, " " + n.shown + ".txt "},
        {"orvane trash", trashList.out, "~/" + n.shown + " notes\n"},
        {"orvane history", historyList.out, "~/" + n.shown + " notes/" + n.shown + ".txt\n"},
        {"orvane trash --json", trashJson.out, "/" + n.json + " notes/" + n.json + ".txt\""},
        {"orvane trash --json", trashJson.out, "\"" + n.json + ".txt\""},
        {"orvane history --json", historyJson.out, "/" + n.json + " notes/" + n.json + ".txt\""},
    };
    for (const auto& command : commands)
      EXPECT_NE(command.out.find(command.expected), std::string::npos) << command.command << ":\n" << command.out;
  }

  // The second name's item goes back; the record of the first, made earlier and named alike
  // wherever a backslash stood for itself, is not the one its Put Back undoes.
  trash.model.putBack({trash.row(names[1].name + ".txt")});
  trash.settle();
  EXPECT_EQ(readFile(file(names[1].name)), names[1].name);
  const auto entries = History::all();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, file(names[0].name));
  EXPECT_FALSE(entries[0].putBack);
  EXPECT_EQ(entries[1].name, file(names[1].name));
  EXPECT_TRUE(entries[1].putBack) << "the Put Back found the record of its move by the name's bytes";
}

// The Trash screen listing what it finds, its model's background work held until let go.
struct HeldScreen {
  HeldWork work;
  TrashModel model{work.start()};
  TrashView view{model, [] {}};

  HeldScreen() {
    view.resize(1000, 700);
    view.show();
    model.load();
  }
};

// While a run goes on, a row's menu offers neither Put Back nor Delete Immediately: the model
// starts no run while another goes on, and would take the answer to nothing.
TEST(TrashScreenTest, ARowsMenuOffersNoRemovalWhileARunGoesOn) {
  TrashHome t;
  for (const std::string name : {"a", "b"}) t.trash(name, t.home / ("back/" + name));
  HeldScreen screen;
  auto& [work, model, view] = screen;
  ASSERT_TRUE(processEventsUntil([&] {
    work.release();
    return model.loaded() && !model.loading() && !model.sizing();
  }));
  const auto offered = [&](const TrashItem& item) {
    std::vector<bool> enabled;
    for (const auto& [title, on] : view.rowMenuEntries(item)) enabled.push_back(on);
    return enabled;
  };
  const TrashItem a = model.items().at(0), b = model.items().at(1);
  EXPECT_EQ(offered(b), (std::vector<bool>{true, true, true}));
  model.deleteItems({a}, nullptr);
  ASSERT_TRUE(model.busy());
  EXPECT_EQ(offered(b), (std::vector<bool>{false, true, false}));
  ASSERT_TRUE(processEventsUntil([&] {
    work.release();
    return !model.busy() && !model.loading() && !model.sizing();
  }));
  EXPECT_EQ(offered(b), (std::vector<bool>{true, true, true}));
}

// A step of a run shows its progress and nothing else moves: the window looks at no item for it,
// however many are listed and selected, for a Put Back as for a Delete. Each run here goes on this
// thread, letting the window take what each item told it before the next starts.
TEST(TrashScreenTest, AStepOfARunLooksAtNoItem) {
  enum class Action { putBack, remove };
  for (Action action : {Action::putBack, Action::remove}) {
    std::map<int, std::size_t> looked;  // items looked at from the run's start to its end, by count
    for (int count : {120, 480}) {
      SCOPED_TRACE(std::to_string(count) + (action == Action::putBack ? " put back" : " deleted"));
      TrashHome t;
      for (int i = 0; i < count; ++i) t.trash("f" + std::to_string(i), t.home / ("back/f" + std::to_string(i)));
      HeldScreen screen;
      auto& [work, model, view] = screen;
      ASSERT_TRUE(processEventsUntil([&] {
        work.release();
        return model.loaded() && !model.loading() && !model.sizing();
      }));
      view.selectVisible(true);
      ASSERT_TRUE(waitForUpdates(&view));
      ASSERT_EQ(model.selection().size(), static_cast<std::size_t>(count));
      std::optional<std::size_t> start, end;
      auto watching = model.changed.connect([&](const std::string& property) {
        if (property != "busy") return;
        (model.busy() ? start : end) = model.itemsLookedAt();
      });
      Road::setSeams({.beforeWork = [&](const Road::Item&) { EXPECT_TRUE(waitForUpdates(&view)); }});
      if (action == Action::putBack) model.putBack(model.selectedItems());
      else model.deleteItems(model.selectedItems(), nullptr);
      work.release();
      ASSERT_TRUE(processEventsUntil([&] { return end.has_value(); }));
      Road::setSeams({});
      ASSERT_TRUE(start);
      EXPECT_GE(model.progress(), 100) << "the run went by its steps";
      looked[count] = *end - *start;
    }
    EXPECT_EQ(looked[120], looked[480]) << "a step looks at the items listed or selected";
  }
}

// The rows are arranged (copied, filtered and sorted) by background work, never on the window's
// thread, for a listing as for a change of the sort: until the work is let go the rows stay as
// they were. Rows of an earlier listing select nothing: the Trash may hold other items by now, and
// "select all" over the old rows would take an item the user never saw.
TEST(TrashScreenTest, TheRowsAreArrangedOffTheWindowsThread) {
  TrashHome t;
  for (const char* name : {"a", "b", "c"}) t.trash(name, t.home / (std::string("back/") + name));
  HeldScreen screen;
  auto& [work, model, view] = screen;
  const auto rowNames = [&] {
    std::vector<std::string> names;
    for (const auto& item : view.list()->rows()->items()) names.push_back(item.name);
    return names;
  };
  // Lets go of the work held so far, not of what its answers start.
  const auto releaseOnce = [&] {
    std::deque<std::function<void()>> held;
    held.swap(work.jobs);
    for (auto& job : held) job();
    runQueuedEvents();
    EXPECT_TRUE(waitForUpdates(&view));
  };
  releaseOnce();  // the listing
  ASSERT_EQ(model.items().size(), 3u);
  EXPECT_TRUE(model.arranging());
  EXPECT_EQ(rowNames(), std::vector<std::string>{}) << "arranged on the window's thread";
  releaseOnce();  // the arrangement
  ASSERT_FALSE(model.arranging());
  model.setSort(TrashModel::Sort::name);
  ASSERT_TRUE(waitForUpdates(&view));
  EXPECT_EQ(rowNames().size(), 3u);
  releaseOnce();
  EXPECT_EQ(rowNames(), (std::vector<std::string>{"a", "b", "c"}));

  // "a" goes and "d" comes: as many items as rows, but not the same.
  sh("rm '" + t.files() + "/a'");
  t.trash("d", t.home / "back/d");
  model.load();
  releaseOnce();
  ASSERT_EQ(model.items().size(), 3u);
  ASSERT_EQ(rowNames(), (std::vector<std::string>{"a", "b", "c"}));
  view.selectVisible(true);
  view.setSelected(true, 1, false);
  EXPECT_EQ(model.selectedCount(), 0u) << "rows of an earlier listing selected";
  releaseOnce();
  ASSERT_EQ(rowNames(), (std::vector<std::string>{"b", "c", "d"}));
  view.selectVisible(true);
  EXPECT_EQ(model.selectedCount(), 3u);
}

// Where no password can be asked for, the footer tells why and offers no Empty Whole Trash (it is
// Orvane's own delete again and would end where this did), and How to Fix names pkexec and the
// command to run, not a refusal of administrator rights or an immutable flag.
TEST(TrashScreenTest, WithoutPkexecTheFooterSaysWhatToRunInstead) {
  TrashHome t;
  const std::string path = t.trash("build-cache", "/x/build-cache");
  if (std::system(("chattr +i '" + t.files() + "' 2>/dev/null").c_str()) != 0) GTEST_SKIP() << "chattr +i not supported here";
  struct Thaw {
    std::string at;
    ~Thaw() { orvane::testing::cleanUp("chattr -i '" + at + "' 2>/dev/null"); }
  } thaw{t.files()};
  const std::string noPkexec = "Administrator rights are needed, and pkexec, which asks for them, isn't installed.";
  TrashModel model({}, {.unavailable = [&] { return std::optional<Failure>(Failure{noPkexec}); },
                        .run = [](const std::vector<std::string>&) {
                          return Road::Outcome::leftBehind(Road::Outcome::Why::toolFailed, "ran");
                        }});
  TrashView view(model, [] {});
  view.resize(1000, 700);
  view.show();
  ASSERT_TRUE(processEventsUntil([&] { return model.loaded() && !model.loading() && !model.sizing(); }));
  model.deleteItems(model.items(), nullptr);
  ASSERT_TRUE(processEventsUntil([&] { return !model.busy() && !model.needsAdmin().empty(); }));
  ASSERT_TRUE(waitForUpdates(&view));
  ASSERT_TRUE(view.footer()->passwordButton());
  view.footer()->passwordButton()->click();
  ASSERT_TRUE(processEventsUntil([&] { return !model.busy() && !model.blocked().empty(); }));
  ASSERT_TRUE(waitForUpdates(&view));
  EXPECT_EQ(view.footer()->statusText().toStdString(), noPkexec);
  EXPECT_TRUE(view.footer()->wholeTrashButton()->isHidden()) << "Empty Whole Trash would only say the same";
  const std::string advice = TrashTexts::protectedAdvice(model.adminCommand()).toStdString();
  EXPECT_NE(advice.find("pkexec"), std::string::npos) << advice;
  EXPECT_NE(advice.find("sudo rm -rf --one-file-system -- " + shellWord(path)), std::string::npos) << advice;
  for (const char* untrue : {"chattr", "refused"}) EXPECT_EQ(advice.find(untrue), std::string::npos) << untrue << ": " << advice;
  EXPECT_TRUE(exists(path));
}
