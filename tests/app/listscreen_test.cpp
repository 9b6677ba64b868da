// The cleanup list screen through its widgets: its states against a pane that loads when the test
// says so, the rows' boxes and expansion, the footer, the confirmation and what it hands the pane.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <map>

#include <QApplication>
#include <QCursor>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolTip>
#include <QTreeView>

#include "core/History.h"
#include "core/Safety.h"
#include "core/ScanCache.h"
#include "fixtures/CurrentGit.h"
#include "fixtures/EverydayGit.h"
#include "fixtures/TrashHome.h"
#include "platform/Landlock.h"
#include "providers/developer/GitRepos.h"
#include "platform/Format.h"
#include "providers/general/SmartClean.h"
#include "screens/list/ListDelegate.h"
#include "screens/list/ListModel.h"
#include "screens/list/ListScreen.h"
#include "sources/SourceTable.h"
#include "support/FakePane.h"
#include "core/Shell.h"
#include "support/QtApp.h"
#include "support/QtPrint.h"
#include "ui/ShownTicker.h"
#include "ui/design/ActionFooter.h"
#include "ui/design/EmptyState.h"
#include "ui/design/ScreenHeader.h"
#include "ui/design/Metrics.h"
#include "ui/design/SkeletonRows.h"
#include "ui/design/TextLabel.h"

using namespace orvane;
using namespace orvane::screens;
using namespace orvane::testing;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

using Content = ListLayout::Content;

// Builds a ListScreen over a given pane with fixed fields. The confirmation and result texts in
// later tests read "Remove Worktrees" and "Lists the git worktrees." because of these fields.
// onChange is passed through so tests can count its calls.
struct Screen {
  explicit Screen(CleanupList& pane, std::function<void()> onChange = nullptr) {
    widget = std::make_unique<ListScreen>(ListScreen::Fields{.pane = &pane,
                                                             .title = "Worktrees",
                                                             .blurb = "Lists the git worktrees.",
                                                             .icon = "arrow.triangle.branch",
                                                             .actionLabel = "Remove Worktrees",
                                                             .junk = true,
                                                             .onChange = std::move(onChange)});
    // A fixed size gives the tree real row geometry, so visualRect and clicks land on rows.
    widget->resize(900, 700);
  }
  // Lets a test write screen->… as if Screen were the ListScreen itself.
  ListScreen* operator->() const { return widget.get(); }
  std::unique_ptr<ListScreen> widget;
};

QString captionOf(const ListScreen& screen) {
  // The caption is the header's second QLabel and the value is its first, in findChildren order.
  // This relies on the order in which the header creates them.
  return screen.header()->findChildren<QLabel*>().at(1)->text();
}
QString valueOf(const ListScreen& screen) { return screen.header()->findChildren<QLabel*>().at(0)->text(); }

void waitIdle(CleanupList& pane) {
  // Used after a removal: the pane must be neither busy nor loading and must have loaded, since a
  // removal is followed by a reload.
  ASSERT_TRUE(processEventsUntil([&] { return !pane.busy() && pane.loaded() && !pane.loading(); }));
}

void click(ListScreen& screen, const QModelIndex& index, Qt::KeyboardModifiers modifiers = {}) {
  // An invalid rect means the row is not laid out, for example scrolled out or under a closed
  // group. The ASSERT then ends only this helper, and the caller carries on.
  const QRect row = screen.tree()->visualRect(index);
  ASSERT_TRUE(row.isValid());
  // Clicks the centre of the row's check box, not the row's centre, so the click toggles the tick
  // rather than selecting the row.
  QTest::mouseClick(screen.tree()->viewport(), Qt::LeftButton, modifiers, ListDelegate::boxRect(row).center());
}

std::vector<bool> flags(const OrvGroup& group) {
  std::vector<bool> result;
  for (const auto& item : group.items()) result.push_back(item.selected);
  return result;
}

QMessageBox* waitForConfirmation(ListScreen& screen) {
  // The wait's result is ignored. The return can be null when no dialog appeared in time, so
  // callers check it.
  processEventsUntil([&] { return screen.confirmation() && screen.confirmation()->isVisible(); });
  return screen.confirmation();
}

// Shows the screen, removes what it has selected through the footer's button and the confirmation,
// and waits until it shows the result.
void removeSelected(Screen& screen, CleanupList& pane) {
  // Every ASSERT in here only leaves this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
  // stop the test as well.
  screen->show();
  waitLoaded(pane);
  screen->footer()->button()->click();
  // The confirming button is found by its object name, "destructive", and not by its text, which
  // depends on the action label.
  waitForConfirmation(*screen.widget)->findChild<QPushButton*>("destructive")->click();
  waitIdle(pane);
  ASSERT_TRUE(waitForUpdates(screen.widget.get()));
}

OrvItem warned(const std::string& name, bool selected = true) {
  OrvItem item = fakeItem(name, selected);
  // The warning is the item name plus a fixed suffix, which the confirmation test expects to see
  // listed as "• wtN: …".
  item.warning = name + ": uncommitted or unpushed work";
  return item;
}

}  // namespace

TEST(ListScreenStates, ScansOnFirstShowingThenListsAndRescansInPlace) {
  // Two items of 1 KB each with only "a" ticked: the header total is 2 KB and the footer reads 1
  // selected, 1 KB.
  FakePane fake([] { return std::vector<GroupPtr>{fakeGroup("repo", {fakeItem("a", true), fakeItem("b")})}; });
  CleanupList& pane = *fake.pane;
  // With the gate closed, the provider blocks inside the load, so the screen can be checked in its
  // scanning state.
  fake.gate->close();
  Screen screen(pane);
  EXPECT_EQ(screen->layout().content, Content::scan) << "before it is shown nothing has started";

  screen->show();
  ASSERT_TRUE(processEventsUntil([&] { return fake.gate->waiting(); }));
  // The layout is (header shown, content kind, third flag). The third flag is true only once a
  // footer can show, which happens after the load.
  EXPECT_EQ(screen->layout(), (ListLayout{true, Content::skeleton, false}));
  EXPECT_NE(dynamic_cast<SkeletonRows*>(screen->content()), nullptr);
  EXPECT_EQ(valueOf(*screen.widget), "Scanning…");
  EXPECT_EQ(captionOf(*screen.widget), "Looking for things you can safely remove");
  EXPECT_TRUE(screen->header()->busy());
  EXPECT_FALSE(screen->rescanButton()->isEnabled());

  fake.gate->open();
  waitLoaded(pane);
  EXPECT_EQ(screen->layout(), (ListLayout{true, Content::list, true}));
  EXPECT_EQ(screen->content(), screen->tree());
  EXPECT_EQ(valueOf(*screen.widget), "2 KB");
  EXPECT_THAT(captionOf(*screen.widget).toStdString(), HasSubstr("can be freed · 2 items · scanned in "));
  ASSERT_NE(screen->footer(), nullptr);
  EXPECT_EQ(screen->footer()->summaryLabel()->text(), "1 selected · 1 KB");
  EXPECT_TRUE(screen->footer()->button()->isEnabled());
  EXPECT_EQ(screen->footerLeading()->objectName(), "selectAll");

  // Rescan keeps the list, total and caption while the header's bar runs.
  fake.gate->close();
  screen->rescanButton()->click();
  ASSERT_TRUE(processEventsUntil([&] { return fake.gate->waiting(); }));
  EXPECT_EQ(screen->layout().content, Content::list);
  EXPECT_TRUE(screen->header()->busy());
  EXPECT_FALSE(screen->rescanButton()->isEnabled());
  EXPECT_FALSE(screen->footer()->button()->isEnabled());
  EXPECT_EQ(valueOf(*screen.widget), "2 KB");
  fake.gate->open();
  waitLoaded(pane);
  EXPECT_EQ(*fake.loads, 2);
}

TEST(ListScreenStates, APaneAlreadyLoadedOrLoadingIsLeftAlone) {
  FakePane fake([] { return std::vector<GroupPtr>{fakeGroup("g", {fakeItem("a")})}; });
  // Loads the pane before any screen exists, so showing the screen must not start a second load.
  // The load count stays at 1.
  fake.pane->load();
  waitLoaded(*fake.pane);
  Screen screen(*fake.pane);
  screen->show();
  EXPECT_FALSE(fake.pane->loading()) << "showing the screen started a scan";
  EXPECT_EQ(*fake.loads, 1);
  EXPECT_EQ(screen->layout().content, Content::list);
}

TEST(ListScreenStates, FirstScanShowsTheLastRunFromTheScanCache) {
  FixtureHome home;
  // Stores a previous run of 3,000,000 bytes and 1204 items under the key that the pane is given
  // below. The caption reads this as "3 MB in 1,204 items".
  ScanCache::save("worktrees-test", 3'000'000, 1204);
  FakePane fake([] { return std::vector<GroupPtr>{}; }, std::nullopt, "worktrees-test");
  fake.gate->close();
  Screen screen(*fake.pane);
  screen->show();
  ASSERT_TRUE(processEventsUntil([&] { return fake.gate->waiting(); }));
  EXPECT_EQ(captionOf(*screen.widget), "Last time: 3 MB in 1,204 items, 1 second ago. Updating…");
  fake.gate->open();
  waitLoaded(*fake.pane);
}

// A time a row tells ("Last commit 5 seconds ago", a project's "last active …") is told from the
// moment it is drawn, not from when the list was made; the screen redraws its rows while it shows.
TEST(ListScreenStates, RowsTellTheirTimesFromNow) {
  // One time point is shared by the provider and the test, so ages are measured from a known
  // moment.
  const TimePoint listed = Clock::now();
  FakePane fake([listed] {
    OrvItem commit = fakeItem("feature");
    commit.setDatedDetail({"Last commit ", listed - std::chrono::seconds(5), " · ~/src/app"});
    OrvItem undated = fakeItem("undated");
    undated.detail = "~/src/app/old";
    GroupPtr project = fakeGroup("app", {commit, undated});
    project->datedSubtitle = DatedText{"~/src/app · last active ", listed - std::chrono::hours(3), ""};
    return std::vector<GroupPtr>{project};
  });
  Screen screen(*fake.pane);
  screen->show();
  waitLoaded(*fake.pane);
  TimePoint now = listed;
  // Replaces the model's clock, so the details are rendered at a time the test controls instead of
  // the real time.
  screen->model()->setClock([&] { return now; });
  auto detail = [&](const QModelIndex& index) { return index.data(ListModel::DetailRole).toString().toStdString(); };
  EXPECT_EQ(detail(screen->model()->itemIndex(0, 0)), "Last commit 5 seconds ago · ~/src/app");
  EXPECT_EQ(detail(screen->model()->groupIndex(0)), "~/src/app · last active 3 hours ago");
  // At 90 minutes later, the commit is 90 min 5 s old and reads "2 hours". The project is 4.5 h
  // old and reads "5 hours". Halves round up, to the nearest hour.
  now += std::chrono::minutes(90);
  EXPECT_EQ(detail(screen->model()->itemIndex(0, 0)), "Last commit 2 hours ago · ~/src/app");
  EXPECT_EQ(detail(screen->model()->groupIndex(0)), "~/src/app · last active 5 hours ago");
  EXPECT_EQ(detail(screen->model()->itemIndex(0, 1)), "~/src/app/old");
  EXPECT_TRUE(screen->timeTicker()->running());
  screen->hide();
  EXPECT_FALSE(screen->timeTicker()->running()) << "a hidden screen tells nothing";
}

// While a rescan runs, the caption's "Last time: …, 1 second ago" ages with the clock.
TEST(ListScreenStates, TheLastScansAgeIsToldAgainWhileItShows) {
  FixtureHome home;
  ScanCache::save("worktrees-aging", 3'000'000, 12);
  FakePane fake([] { return std::vector<GroupPtr>{}; }, std::nullopt, "worktrees-aging");
  fake.gate->close();
  Screen screen(*fake.pane);
  screen->show();
  ASSERT_TRUE(processEventsUntil([&] { return fake.gate->waiting(); }));
  const QString first = captionOf(*screen.widget);
  EXPECT_EQ(first, "Last time: 3 MB in 12 items, 1 second ago. Updating…");
  // No test clock is set here, so this waits on the real clock, for up to ten seconds, until the
  // caption's age text changes.
  EXPECT_TRUE(processEventsUntil([&] { return captionOf(*screen.widget) != first; }, std::chrono::seconds(10)));
  EXPECT_TRUE(captionOf(*screen.widget).endsWith("seconds ago. Updating…")) << captionOf(*screen.widget).toStdString();
  fake.gate->open();
  waitLoaded(*fake.pane);
}

TEST(ListScreenStates, EmptyResultsAllClearOrTheGroupsNotes) {
  struct Case {
    const char* what;
    std::function<std::vector<GroupPtr>()> groups;
    std::optional<std::string> note;
    ListLayout layout;
    QString message;  // of the "All clear" state
  };
  // An empty result shows the fixed sentence followed by the blurb. A pane note replaces that
  // sentence. A group with no items but a note keeps the list layout, so its note row can show.
  const std::vector<Case> cases = {
      {"nothing at all", [] { return std::vector<GroupPtr>{}; }, std::nullopt, {false, Content::allClear, false},
       "Nothing to clean here right now. Lists the git worktrees."},
      {"the pane's note", [] { return std::vector<GroupPtr>{fakeGroup("empty", {})}; }, "Docker isn't running.",
       {false, Content::allClear, false}, "Docker isn't running."},
      {"a group note without items",
       [] { return std::vector<GroupPtr>{fakeGroup("g", {}, std::nullopt, std::string("Nothing stale."))}; },
       std::nullopt, {false, Content::list, false}, ""},
  };
  for (const auto& c : cases) {
    FakePane fake(c.groups, c.note);
    Screen screen(*fake.pane);
    screen->show();
    waitLoaded(*fake.pane);
    EXPECT_EQ(screen->layout(), c.layout) << c.what;
    EXPECT_EQ(screen->header()->isVisible(), c.layout.header) << c.what;
    EXPECT_EQ(screen->footer(), nullptr) << c.what;
    // Only the "All clear" cases have an empty state with a message and a button to check.
    if (c.layout.content != Content::allClear) continue;
    auto* state = dynamic_cast<EmptyState*>(screen->content());
    ASSERT_NE(state, nullptr) << c.what;
    // The message is the empty state's third QLabel, in findChildren order.
    EXPECT_EQ(state->findChildren<QLabel*>().at(2)->text(), c.message) << c.what;
    ASSERT_NE(state->button(), nullptr);
    EXPECT_EQ(state->button()->text(), "Scan Again");
    // Scan Again must start a second load of the same pane.
    state->button()->click();
    waitLoaded(*fake.pane);
    EXPECT_EQ(*fake.loads, 2) << c.what;
  }
}

// A note longer than its row is cut short where the row ends: its tooltip reads it whole, the
// pane's and a group's alike.
TEST(ListRows, ANoteCutShortIsReadWholeInItsTooltip) {
  const std::string paneNote = "Through links: ~/.cache → /mnt/big/cache, ~/.local/share → /mnt/big/share.",
                    groupNote = "Orvane doesn't follow the link /home/ann/.cache: /home/ann can be written by "
                                "other users, so someone else could have made it.";
  FakePane fake([&] { return std::vector<GroupPtr>{fakeGroup("g", {fakeItem("a")}, std::nullopt, groupNote)}; },
                paneNote);
  Screen screen(*fake.pane);
  screen->show();
  waitLoaded(*fake.pane);
  const ListModel& model = *screen->model();
  const QModelIndex top = model.index(0, 0);
  // The pane's note is the model's first top-level row, ahead of the groups.
  ASSERT_EQ(model.data(top, ListModel::KindRole).toInt(), static_cast<int>(ListModel::Kind::paneNote));
  EXPECT_EQ(model.data(top, Qt::ToolTipRole).toString().toStdString(), paneNote);
  // A group's note is the first child row under that group, ahead of its items.
  const QModelIndex note = model.index(0, 0, model.groupIndex(0));
  ASSERT_EQ(model.data(note, ListModel::KindRole).toInt(), static_cast<int>(ListModel::Kind::groupNote));
  EXPECT_EQ(model.data(note, Qt::ToolTipRole).toString().toStdString(), groupNote);
}

// Why an item's work doesn't run leads its second line, and the tooltip over its text reads it
// whole; the size column keeps its own tooltip, and an item without a note shows none.
TEST(ListRows, AnItemsNoteLeadsItsDetailAndIsReadWholeInItsTooltip) {
  const std::string note = "git gc isn't run: your setting repack.cruftwindow in ~/.gitconfig decides what git keeps, "
                           "and Orvane can't tell what it keeps";
  FakePane fake([&] {
    OrvItem noted = fakeItem("app"), plain = fakeItem("lib");
    noted.detail = plain.detail = "~/code/app · 3 loose objects";
    noted.note = note;
    OrvItem bare = fakeItem("bare");
    bare.note = note;
    return std::vector<GroupPtr>{fakeGroup("g", {noted, plain, bare})};
  });
  Screen screen(*fake.pane);
  screen->show();
  waitLoaded(*fake.pane);
  const ListModel& model = *screen->model();
  const auto detail = [&](int item) { return model.itemIndex(0, item).data(ListModel::DetailRole).toString().toStdString(); };
  // An item with a note and a detail reads note, " · ", then detail. Without a note, only the
  // detail shows. Without a detail, only the note shows.
  EXPECT_EQ(detail(0), note + " · ~/code/app · 3 loose objects");
  EXPECT_EQ(detail(1), "~/code/app · 3 loose objects");
  EXPECT_EQ(detail(2), note);
  // Sends a synthetic tooltip event either a third of the way into the row, over its text, or at
  // the centre of the size column. It returns what QToolTip shows, then hides the tooltip and
  // waits, so the next call starts with no tooltip visible.
  const auto tooltipAt = [&](int item, bool onSize) {
    const QRect row = screen->tree()->visualRect(model.itemIndex(0, item));
    const QPoint at = onSize ? ListDelegate::sizeRect(row).center() : QPoint(row.left() + row.width() / 3, row.center().y());
    QHelpEvent tip(QEvent::ToolTip, at, screen->tree()->viewport()->mapToGlobal(at));
    QApplication::sendEvent(screen->tree()->viewport(), &tip);
    const std::string text = QToolTip::isVisible() ? QToolTip::text().toStdString() : "";
    QToolTip::hideText();
    EXPECT_TRUE(processEventsUntil([] { return !QToolTip::isVisible(); }));
    return text;
  };
  EXPECT_EQ(tooltipAt(0, false), note);
  // The size column's tooltip is its own, starting with "Takes 1 KB · frees 1 KB", and never the
  // item's note.
  EXPECT_THAT(tooltipAt(0, true), ::testing::StartsWith("Takes 1 KB · frees 1 KB"));
  EXPECT_EQ(tooltipAt(1, false), "");
}

TEST(ListScreenStates, ScreenClosedWhileItsPaneLoads) {
  FakePane fake([] { return std::vector<GroupPtr>{fakeGroup("g", {fakeItem("a")})}; });
  fake.gate->close();
  {
    // The screen is destroyed at the end of this block while its pane is still blocked in a load.
    Screen screen(*fake.pane);
    screen->show();
    ASSERT_TRUE(processEventsUntil([&] { return fake.gate->waiting(); }));
  }
  fake.gate->open();
  waitLoaded(*fake.pane);  // publishes to no screen at all
  // Once released, the load still finishes and the pane keeps its one item, even though no screen
  // is left to show it.
  EXPECT_EQ(fake.pane->itemCount(), 1);
}

TEST(ListRows, SixGroupsOpenSevenStayClosedAndTheStaleFilterCrossesTheLine) {
  // 60 days old, so the stale filter keeps the groups that carry this date.
  const TimePoint old = Clock::now() - std::chrono::hours(24 * 60);
  FakePane fake([old] {
    // Seven groups of two items. Only the first six get the old date, so the stale filter keeps
    // exactly six.
    auto groups = fakeGroups(7, 2);
    std::vector<GroupPtr> dated;
    for (std::size_t i = 0; i < groups.size(); ++i)
      dated.push_back(fakeGroup(groups[i]->id, groups[i]->items(),
                                i < 6 ? std::optional<TimePoint>(old) : std::optional<TimePoint>()));
    return dated;
  });
  Screen screen(*fake.pane);
  screen->show();
  waitLoaded(*fake.pane);
  // With seven groups shown, none opens by default. With six or fewer, as after the filter below,
  // all open.
  for (int g = 0; g < 7; ++g) EXPECT_FALSE(screen->groupExpanded(g)) << g;

  // Opened by hand, one group keeps its state when the filter changes the default of the others.
  QTest::mouseClick(screen->tree()->viewport(), Qt::LeftButton, {},
                    screen->tree()->visualRect(screen->model()->groupIndex(1)).center());
  EXPECT_TRUE(screen->groupExpanded(1));
  // After filtering, six groups remain and all of them open by default, except where the user has
  // already chosen.
  fake.pane->setStaleOnly(true);
  ASSERT_EQ(screen->model()->groups().size(), 6u);
  for (int g = 0; g < 6; ++g) EXPECT_TRUE(screen->groupExpanded(g)) << g;
  QTest::mouseClick(screen->tree()->viewport(), Qt::LeftButton, {},
                    screen->tree()->visualRect(screen->model()->groupIndex(2)).center());
  EXPECT_FALSE(screen->groupExpanded(2));
  // Back to seven groups: group 1, opened by hand, and group 2, closed by hand, keep their state.
  // Group 3 falls back to closed.
  fake.pane->setStaleOnly(false);
  EXPECT_TRUE(screen->groupExpanded(1)) << "opened by hand";
  EXPECT_FALSE(screen->groupExpanded(2)) << "closed by hand";
  EXPECT_FALSE(screen->groupExpanded(3)) << "back to the default of seven groups";

  // The rescan returns the same group ids, and the hand choices are matched by id.
  fake.pane->load();
  waitLoaded(*fake.pane);
  EXPECT_TRUE(screen->groupExpanded(1)) << "a rescan returning the same group ids keeps the choices";
}

TEST(ListRows, BoxesGroupBoxesAndShiftRanges) {
  FakePane fake([] {
    std::vector<OrvItem> items;
    for (int i = 0; i < 6; ++i) items.push_back(fakeItem("a" + std::to_string(i)));
    return std::vector<GroupPtr>{fakeGroup("a", items), fakeGroup("b", {fakeItem("b0"), fakeItem("b1"), fakeItem("b2")})};
  });
  Screen screen(*fake.pane);
  screen->show();
  waitLoaded(*fake.pane);
  ListModel& model = *screen->model();
  const OrvGroup& a = *model.groups()[0];
  const OrvGroup& b = *model.groups()[1];

  // Group a has items a0–a5 and group b has b0–b2, all unticked. Clicking a2 and then
  // Shift-clicking a5 ticks a2 to a5: four items of 1 KB each. The group's box turns to the partly
  // ticked symbol.
  click(*screen.widget, model.itemIndex(0, 2));
  click(*screen.widget, model.itemIndex(0, 5), Qt::ShiftModifier);
  EXPECT_THAT(flags(a), ElementsAre(false, false, true, true, true, true));
  EXPECT_EQ(model.data(model.groupIndex(0), ListModel::SymbolRole).toString(), "minus.square.fill");
  EXPECT_EQ(screen->footer()->summaryLabel()->text(), "4 selected · 4 KB");

  // A Shift-click in a group other than the anchor's only toggles that one item, and moves the
  // anchor to it.
  click(*screen.widget, model.itemIndex(1, 1), Qt::ShiftModifier);
  EXPECT_THAT(flags(b), ElementsAre(false, true, false)) << "a Shift-click in another group changes one item";
  EXPECT_EQ(screen->anchor(), (Selection::Anchor{"b", 1}));

  // Clicking a partly ticked group's box ticks all of its items. A second click clears them all.
  click(*screen.widget, model.groupIndex(0));
  EXPECT_THAT(flags(a), ElementsAre(true, true, true, true, true, true));
  EXPECT_EQ(model.data(model.groupIndex(0), ListModel::SymbolRole).toString(), "checkmark.square.fill");
  click(*screen.widget, model.groupIndex(0));
  EXPECT_THAT(flags(a), ElementsAre(false, false, false, false, false, false));
  EXPECT_EQ(model.data(model.groupIndex(0), ListModel::SymbolRole).toString(), "square");

  auto* link = qobject_cast<QPushButton*>(screen->footerLeading());
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->text(), "Select All");
  link->click();
  // Select All ticks every item in both groups: 6 plus 3 makes 9.
  EXPECT_EQ(fake.pane->selectedItems().size(), 9u);
  // The leading footer widget is replaced when its label changes, so it is fetched again instead
  // of reusing the old pointer.
  link = qobject_cast<QPushButton*>(screen->footerLeading());
  EXPECT_EQ(link->text(), "Deselect All");
  link->click();
  EXPECT_TRUE(fake.pane->selectedItems().empty());
  EXPECT_FALSE(screen->footer()->button()->isEnabled());
}

// Another program adds an item that would sort into the middle of the rows in view and takes away
// one above them, and the list reloads: the row under the pointer (or, with the pointer elsewhere,
// the first row in view) and every row in view stay where they were, so a click aimed at a row
// lands on it; what is new waits below them, at the end of its group. A scan the user asks for
// sorts the list afresh.
TEST(ListRows, AReloadFromElsewhereMovesNoRowInView) {
  struct Case {
    const char* name;
    // When false, the pointer is moved outside the screen, and the first row in view must hold its
    // place instead.
    bool pointed;  // the pointer rests on a row in view
  };
  for (const Case& c : {Case{"pointer on a row", true}, Case{"pointer elsewhere", false}}) {
    SCOPED_TRACE(c.name);
    auto changed = std::make_shared<std::atomic<bool>>(false);
    // After the change, item3, which is above the rows in view, is gone, and a newcomer comes just
    // before item16, inside the rows in view. The total stays at 60 items.
    FakePane fake([changed] {
      std::vector<OrvItem> items;
      for (int i = 0; i < 60; ++i) {
        if (*changed && i == 3) continue;
        if (*changed && i == 16) items.push_back(fakeItem("newcomer"));
        items.push_back(fakeItem("item" + std::to_string(i)));
      }
      return std::vector<GroupPtr>{fakeGroup("g", items)};
    });
    Screen screen(*fake.pane);
    screen->show();
    waitLoaded(*fake.pane);
    QTreeView* tree = screen->tree();
    const ListModel& model = *screen->model();
    // Scrolls so item10 is the top row. The ASSERT below makes sure item10 to item20 are all
    // visible.
    tree->scrollTo(model.itemIndex(0, 10), QAbstractItemView::PositionAtTop);
    ASSERT_TRUE(tree->viewport()->rect().contains(tree->visualRect(model.itemIndex(0, 20))))
        << "the rows from item10 to item20 are in view";
    const QPoint pointer = tree->visualRect(model.itemIndex(0, 14)).center();
    QCursor::setPos(c.pointed ? tree->viewport()->mapToGlobal(pointer) : screen->mapToGlobal(QPoint(-50, -50)));
    std::map<std::string, int> shown;  // where each row in view stands
    // Records the top pixel of each visible row by item id, so their positions can be compared
    // after the reload.
    for (int i = 10; i <= 20; ++i) shown[model.item(model.itemIndex(0, i))->id] = tree->visualRect(model.itemIndex(0, i)).top();

    *changed = true;
    // A reload driven by a change elsewhere, not a scan the user asked for. This is the kind of
    // reload that must keep rows in place.
    fake.pane->follow({.back = {"/elsewhere"}});
    waitLoaded(*fake.pane);
    ASSERT_TRUE(waitForUpdates(screen.widget.get()));
    ASSERT_EQ(model.groups()[0]->items().size(), 60u);
    EXPECT_EQ(model.groups()[0]->items().back().id, "newcomer");
    // Reads the row at the old pointer position, in both cases. Since every row in view stays put,
    // item14 is still there even though item3 above it was removed.
    EXPECT_EQ(model.item(tree->indexAt(pointer))->id, "item14");
    for (int i = 0; i < 60; ++i) {
      const QModelIndex index = model.itemIndex(0, i);
      const auto was = shown.find(model.item(index)->id);
      if (was != shown.end()) {
        EXPECT_EQ(tree->visualRect(index).top(), was->second) << was->first;
      }
    }

    // A scan the user asks for sorts afresh. In provider order, items 0–2 and 4–15 make 15 items,
    // so the newcomer lands at index 15.
    fake.pane->load();
    waitLoaded(*fake.pane);
    EXPECT_EQ(model.groups()[0]->items()[15].id, "newcomer") << "a rescan lists in the provider's order";
  }
}

TEST(ListConfirmation, ListsTheWarningsAndPerformsWhatTheQuestionNamed) {
  auto ran = std::make_shared<std::atomic<int>>(0);
  FakePane fake([ran] {
    std::vector<OrvItem> items;
    for (int i = 0; i < 7; ++i) {
      OrvItem item = warned("wt" + std::to_string(i));
      // Each of the seven actions counts its runs and reports success, so the test can tell how
      // many items the removal acted on.
      item.action = OrvAction::custom([ran] {
        ++*ran;
        return std::optional<Failure>();
      });
      items.push_back(item);
    }
    return std::vector<GroupPtr>{fakeGroup("repo", items)};
  });
  int changes = 0;
  Screen screen(*fake.pane, [&] { ++changes; });
  screen->show();
  waitLoaded(*fake.pane);

  screen->footer()->button()->click();
  QMessageBox* box = waitForConfirmation(*screen.widget);
  ASSERT_NE(box, nullptr);
  // Seven items of 1 KB each. The question uses the screen's action label and the total size.
  EXPECT_EQ(box->text(), "Remove Worktrees 7 items (7 KB)?");
  // Warnings are listed up to wt5, and the rest are summed up as "…and 1 more", so the list shows
  // six at most.
  EXPECT_THAT(box->informativeText().toStdString(), HasSubstr("• wt5: uncommitted or unpushed work\n• …and 1 more\n\n"));
  EXPECT_THAT(box->informativeText().toStdString(), ::testing::Not(HasSubstr("wt6")));
  auto* destructive = box->findChild<QPushButton*>("destructive");
  ASSERT_NE(destructive, nullptr);
  EXPECT_EQ(destructive->text(), "Remove Worktrees");

  // The question named seven items: a tick changed while it is open changes nothing of them.
  click(*screen.widget, screen->model()->itemIndex(0, 6));
  destructive->click();
  waitIdle(*fake.pane);
  EXPECT_EQ(*ran, 7);
  // onChange fires once for the whole removal, not once per item.
  EXPECT_EQ(changes, 1);
  EXPECT_FALSE(screen->single().has_value());
  ASSERT_EQ(screen->footerLeading()->objectName(), "result");
  EXPECT_EQ(screen->footerLeading()->findChild<QLabel*>("message")->text(), "Freed 7 KB.");
  EXPECT_EQ(screen->footerLeading()->findChildren<QLabel*>().at(0)->property("symbol").toString(), "checkmark.circle");
}

// Smart Clean's question is open when another program moves a file to the Trash (its record first,
// then the file): the Trash watch reloads the list and the newcomer takes its group's tick, but the
// confirmed clean deletes what the question named and says what that freed; the newcomer stays,
// for the next question.
TEST(ListConfirmation, WhatArrivesWhileTheQuestionIsOpenWaitsForTheNextOne) {
  TrashHome home;
  // A 20,000-byte file is moved to the fixture Trash. Its size as measured on disk is what the
  // question and the result must report.
  const std::string old = home.trash("old.txt", home.home / "old.txt", std::string(20'000, 'o'));
  const ByteCount oldBytes = duBytes(old);
  CleanupList pane([] { return SmartClean::load(); }, std::nullopt);
  Screen screen(pane);
  screen->show();
  pane.load();
  waitLoaded(pane);
  ASSERT_EQ(pane.selectedItems().size(), 1u);

  screen->footer()->button()->click();
  QMessageBox* box = waitForConfirmation(*screen.widget);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->text().toStdString(), "Remove Worktrees 1 item (" + byteFormatter(oldBytes) + ")?");
  // The newcomer arrives while the question is still open.
  const std::string arrived = home.trash("NEW.pdf", home.home / "Documents/NEW.pdf", std::string(400'000, 'n'));
  // Follows a change to the Trash's files folder, as the window's watch would report it.
  pane.follow({.changed = {home.files()}});  // as the window's Trash watch tells it
  ASSERT_TRUE(processEventsUntil([&] { return pane.itemCount() == 2 && !pane.loading(); }));
  ASSERT_EQ(pane.selectedItems().size(), 2u) << "the newcomer takes its group's tick";

  box->findChild<QPushButton*>("destructive")->click();
  waitIdle(pane);
  // Only what the question named is deleted. The newcomer survives, and the pane keeps it as its
  // one remaining item.
  EXPECT_FALSE(exists(old));
  EXPECT_TRUE(exists(arrived));
  EXPECT_EQ(screen->footerLeading()->findChild<QLabel*>("message")->text().toStdString(),
            "Freed " + byteFormatter(oldBytes) + ".");
  ASSERT_EQ(pane.itemCount(), 1);
  EXPECT_EQ(pane.groups()[0]->items()[0].name, "NEW.pdf");
}

// A removal that takes everything the screen listed leaves "All clear" above the footer, which
// still says what the removal freed; the next removal's start is what takes that line away.
TEST(ListConfirmation, ARemovalThatEmptiesTheScreenKeepsItsResultLine) {
  auto removed = std::make_shared<std::atomic<bool>>(false);
  FakePane fake([removed] {
    // After the one action has run, the provider returns nothing, so the reload that follows the
    // removal empties the screen.
    if (*removed) return std::vector<GroupPtr>{};
    OrvItem only = fakeItem("cache", true);
    only.action = OrvAction::custom([removed] {
      *removed = true;
      return std::optional<Failure>();
    });
    return std::vector<GroupPtr>{fakeGroup("g", {only})};
  });
  Screen screen(*fake.pane);
  ASSERT_NO_FATAL_FAILURE(removeSelected(screen, *fake.pane));

  // No header, "All clear" as the content, and the footer still shown, holding the result line.
  EXPECT_EQ(screen->layout(), (ListLayout{false, Content::allClear, true}));
  ASSERT_NE(dynamic_cast<EmptyState*>(screen->content()), nullptr);
  ASSERT_NE(screen->footer(), nullptr);
  EXPECT_TRUE(screen->footer()->isVisible());
  ASSERT_EQ(screen->footerLeading()->objectName(), "result");
  EXPECT_EQ(screen->footerLeading()->findChild<QLabel*>("message")->text(), "Freed 1 KB.");
  EXPECT_FALSE(screen->footer()->button()->isEnabled()) << "nothing left to act on";
}

// At the window's least width the result takes the room beside the button: a sentence that fits
// in it reads on one line, not in a narrow column of its own; one longer than two lines ends in an
// ellipsis, and its tooltip holds it whole.
TEST(ListConfirmation, TheResultTakesTheFooterWidthAndCutsWhatItCannotShow) {
  for (const bool longReason : {false, true}) {
    SCOPED_TRACE(longReason ? "long" : "short");
    // The short reason fits on one line. The long one is 60 x's followed by 60 copies of
    // "permission denied ", far more than two lines at this width.
    const std::string reason = longReason ? std::string(60, 'x') + " " + [] {
      std::string words;
      for (int i = 0; i < 60; ++i) words += "permission denied ";
      return words;
    }() : "permission denied";
    FakePane fake([reason] {
      OrvItem stuck = fakeItem("node_modules", true);
      // Only "node_modules" is ticked, and its action always fails with the reason, so the result
      // line carries that reason.
      stuck.action = OrvAction::custom([reason] { return std::optional(Failure{reason}); });
      return std::vector<GroupPtr>{fakeGroup("g", {stuck, fakeItem("other")})};
    });
    Screen screen(*fake.pane);
    // Sets the screen to the window's least width, minus the sidebar.
    screen->resize(920 - Metrics::sidebarWidth, 620);
    ASSERT_NO_FATAL_FAILURE(removeSelected(screen, *fake.pane));
    ASSERT_EQ(screen->footerLeading()->objectName(), "result");
    auto* message = dynamic_cast<LinesLabel*>(screen->footerLeading()->findChild<QLabel*>("message"));
    ASSERT_NE(message, nullptr);
    EXPECT_THAT(message->text().toStdString(), HasSubstr(reason));
    // Never more than two lines tall, plus a 2-pixel margin.
    EXPECT_LE(message->height(), 2 * message->fontMetrics().lineSpacing() + 2);
    if (!longReason) {
      EXPECT_GE(message->width(), message->fontMetrics().horizontalAdvance(message->text())) << "one line";
      EXPECT_FALSE(message->cut());
      continue;
    }
    // The long result takes more than half the footer's width, not a narrow column of its own, and
    // is marked as cut.
    EXPECT_GT(message->width(), screen->footer()->width() / 2);
    EXPECT_TRUE(message->cut());
    const QPoint at = message->rect().center();
    QHelpEvent tip(QEvent::ToolTip, at, message->mapToGlobal(at));
    QApplication::sendEvent(message, &tip);
    EXPECT_EQ(QToolTip::text(), message->text());
    QToolTip::hideText();
  }
}

// A tool's failure reads in the footer as the tool's lines, each once: not as "\n", nor a line the
// tool repeated ten times.
TEST(ListConfirmation, AToolsFailureShowsAsItsLinesEachOnce) {
  std::string said;
  // Ten identical version lines and one fatal line, passed as the third field of the result given
  // to Shell::failureText.
  for (int i = 0; i < 10; ++i) said += "git version 2.55.GIT\n";
  said += "fatal: not a git repository\n";
  FakePane fake([said] {
    OrvItem stuck = fakeItem("repo", true);
    stuck.action = OrvAction::custom([said] { return std::optional(Failure{Shell::failureText({1, "", said})}); });
    return std::vector<GroupPtr>{fakeGroup("g", {stuck})};
  });
  Screen screen(*fake.pane);
  ASSERT_NO_FATAL_FAILURE(removeSelected(screen, *fake.pane));
  const std::string text = screen->footerLeading()->findChild<QLabel*>("message")->text().toStdString();
  EXPECT_THAT(text, HasSubstr("git version 2.55.GIT\nfatal: not a git repository"));
  EXPECT_THAT(text, Not(HasSubstr("\\n")));
  // The first and last positions of "git version" are the same, so the line appears exactly once.
  EXPECT_EQ(text.find("git version"), text.rfind("git version")) << text;
}

TEST(ListConfirmation, CancelPerformsNothing) {
  FakePane fake([] { return std::vector<GroupPtr>{fakeGroup("g", {fakeItem("a", true)})}; });
  int changes = 0;
  Screen screen(*fake.pane, [&] { ++changes; });
  screen->show();
  waitLoaded(*fake.pane);
  // Asks about one item directly, the way a row's own entry would, instead of using the footer's
  // button.
  screen->ask(fake.pane->groups()[0]->items()[0], fake.pane->groups()[0]->items()[0].action, "Remove");
  QMessageBox* box = waitForConfirmation(*screen.widget);
  ASSERT_NE(box, nullptr);
  box->button(QMessageBox::Cancel)->click();
  // The dialog must be gone, the pending single item cleared, and the pane idle, with onChange
  // never called.
  ASSERT_TRUE(processEventsUntil([&] { return screen->confirmation() == nullptr; }));
  EXPECT_FALSE(screen->single().has_value());
  EXPECT_FALSE(fake.pane->busy());
  EXPECT_EQ(changes, 0);
}

TEST(ListConfirmation, ContextMenuEntriesGoThroughTheConfirmation) {
  auto erased = std::make_shared<std::atomic<int>>(0);
  FakePane fake([erased] {
    // The first item has an extra "Erase" action that always fails. The second has a path to
    // reveal, so the two menus differ.
    OrvItem device = fakeItem("iPhone 17", true);
    device.extra = {{"Erase", OrvAction::custom([erased] {
                       ++*erased;
                       return std::optional(Failure{"device is booted"});
                     })}};
    OrvItem revealed = fakeItem("DerivedData");
    revealed.revealPath = "/tmp/DerivedData";
    return std::vector<GroupPtr>{fakeGroup("g", {device, revealed})};
  });
  Screen screen(*fake.pane);
  screen->show();
  waitLoaded(*fake.pane);
  // contextMenu hands the menu to the caller, so this lambda deletes it after reading its entries.
  // Separators are written as a dash.
  auto titles = [](QMenu* menu) {
    std::vector<std::string> texts;
    for (QAction* action : menu->actions()) texts.push_back(action->isSeparator() ? "—" : action->text().toStdString());
    delete menu;
    return texts;
  };
  const auto& items = fake.pane->groups()[0]->items();
  // An item with a reveal path gets the reveal and copy entries, then a separator, then the
  // removal entry.
  EXPECT_THAT(titles(screen->contextMenu(items[1])),
              ElementsAre("Reveal in the file manager", "Copy Path", "—", "Remove This Item"));
  QMenu* menu = screen->contextMenu(items[0]);
  std::vector<std::string> texts;
  for (QAction* action : menu->actions()) texts.push_back(action->text().toStdString());
  EXPECT_THAT(texts, ElementsAre("Erase", "Remove This Item"));

  // Choosing the extra entry goes through the same confirmation, with the entry's name as both the
  // question and the button text.
  menu->actions().at(0)->trigger();
  QMessageBox* box = waitForConfirmation(*screen.widget);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->text(), "Erase: iPhone 17?");
  EXPECT_EQ(box->findChild<QPushButton*>("destructive")->text(), "Erase");
  box->findChild<QPushButton*>("destructive")->click();
  waitIdle(*fake.pane);
  // The test owns this menu, and it is only deleted once the action it started has finished.
  delete menu;
  EXPECT_EQ(*erased, 1);
  ASSERT_EQ(screen->footerLeading()->objectName(), "result");
  // A failed action gives a warning symbol and "Done. 1 failed: name: reason". The Select All link
  // is absent while the result shows.
  EXPECT_EQ(screen->footerLeading()->findChild<QLabel*>("message")->text(),
            "Done. 1 failed: iPhone 17: device is booted");
  EXPECT_EQ(screen->footerLeading()->findChildren<QLabel*>().at(0)->property("symbol").toString(),
            "exclamationmark.triangle");
  EXPECT_EQ(screen->footerLeading()->findChild<QPushButton*>("selectAll"), nullptr);
}

// One item removed from its row's menu while twelve are ticked: the caption counts the one.
TEST(ListConfirmation, BusyCaptionCountsWhatTheRemovalActsOn) {
  // The gate blocks the first item's action until the test opens it, so the busy state can be
  // inspected.
  auto held = std::make_shared<Gate>();
  FakePane fake([held] {
    std::vector<OrvItem> items;
    for (int i = 0; i < 12; ++i) items.push_back(fakeItem("i" + std::to_string(i), true));
    items[0].action = OrvAction::custom([held] {
      held->pass();
      return std::optional<Failure>();
    });
    return std::vector<GroupPtr>{fakeGroup("g", items)};
  });
  Screen screen(*fake.pane);
  screen->show();
  waitLoaded(*fake.pane);
  held->close();
  const OrvItem first = fake.pane->groups()[0]->items()[0];
  // Twelve items are ticked, but only the first is asked about. The busy caption must count just
  // this one.
  screen->ask(first, first.action, "Remove");
  waitForConfirmation(*screen.widget)->findChild<QPushButton*>("destructive")->click();
  ASSERT_TRUE(processEventsUntil([&] { return held->waiting(); }));
  EXPECT_EQ(captionOf(*screen.widget), "Working… 0 of 1 done");
  EXPECT_FALSE(screen->footer()->button()->isEnabled());
  EXPECT_EQ(screen->footerLeading()->objectName(), "selectAll") << "no result while busy";
  // Releases the held action so the removal and its reload can finish before the test ends.
  held->open();
  waitIdle(*fake.pane);
}

namespace {

// The git screen's list over a fixture home whose git is the flavour's (Debian's, or the current one
// found first), with `code` as the only project root.
class GitScreenRows : public ::testing::TestWithParam<GitFlavour> {
 protected:
  FixtureHome home;
  // The only project root for the git provider, set in SetUp.
  const std::string code = home / "code";
  // Filled by chooseGit with the path of the git binary that the flavour uses.
  std::string realGit;
  // Filled only for the current flavour, by putGitFirst, when that git is placed first.
  std::optional<ScopedEnv> path;
  // Each of these three ScopedEnv members is built with std::nullopt for one of git's
  // configuration-location variables. That leaves the fixture home's own files as the
  // configuration the tests rely on.
  ScopedEnv global{"GIT_CONFIG_GLOBAL", std::nullopt}, system{"GIT_CONFIG_SYSTEM", std::nullopt},
      noSystem{"GIT_CONFIG_NOSYSTEM", std::nullopt};

  void SetUp() override {
    // Skips the test when the Landlock ABI level is 0.
    if (platform::Landlock::abi() == 0) GTEST_SKIP() << "this kernel doesn't offer Landlock";
    // chooseGit returns a reason when this flavour's git can't be used, and the test is skipped
    // with that reason.
    if (auto why = chooseGit(GetParam(), home.path(), realGit)) GTEST_SKIP() << *why;
    if (GetParam().current) putGitFirst(home.path(), realGit, path);
    makeDirs(code);
    // The settings roots are limited to code, so the provider lists only the repository made under
    // it. The history is then cleared.
    OrvSettings::setRoots({code});
    History::clear();
  }
};

}  // namespace

// Under the ~/.gitconfig that developers commonly keep, the window's git screen pre-selects a
// bloated repository and cleans it through its confirmation. A key of git's own that Orvane can't
// judge, among those settings, is named on the repository's row: ahead of its detail, and whole in
// the tooltip over its text.
TEST_P(GitScreenRows, TheEverydaySettingsLeaveTheBloatedRepositoryPreselectedAndCleaned) {
  const std::string repo = code + "/app";
  bloatedRepository(realGit, repo);
  writeEverydayGitConfig(home.path());
  // Appends a repack.cruftWindow key to .gitconfig.local. This is the key that the row's note must
  // name, lower-cased, together with that file.
  writeFile(home / ".gitconfig.local", readFile(home / ".gitconfig.local") + "[repack]\n\tcruftWindow = 50\n");
  CleanupList pane([] { return GitRepos::load(); }, std::nullopt);
  Screen screen(pane);
  screen->show();
  waitLoaded(pane);
  ASSERT_EQ(pane.groups().size(), 1u);
  ASSERT_EQ(pane.groups()[0]->items().size(), 1u);
  // With that key present, the bloated repository is listed but not ticked.
  EXPECT_FALSE(pane.groups()[0]->items()[0].selected);
  const std::string note = "git gc isn't run: your setting repack.cruftwindow in ~/.gitconfig.local decides what git "
                           "keeps, and Orvane can't tell what it keeps";
  const QModelIndex row = screen->model()->itemIndex(0, 0);
  EXPECT_THAT(row.data(ListModel::DetailRole).toString().toStdString(), ::testing::StartsWith(note + " · ~/code/app · "));
  const QRect rect = screen->tree()->visualRect(row);
  const QPoint at(rect.left() + rect.width() / 3, rect.center().y());
  QHelpEvent tip(QEvent::ToolTip, at, screen->tree()->viewport()->mapToGlobal(at));
  QApplication::sendEvent(screen->tree()->viewport(), &tip);
  EXPECT_EQ(QToolTip::text().toStdString(), note);
  QToolTip::hideText();

  // Rewrites the configuration without the appended key. After the reload, the same repository
  // comes back ticked.
  writeEverydayGitConfig(home.path());
  pane.load();
  waitLoaded(pane);
  ASSERT_EQ(pane.groups().size(), 1u);
  ASSERT_EQ(pane.groups()[0]->items().size(), 1u);
  ASSERT_TRUE(pane.groups()[0]->items()[0].selected) << pane.groups()[0]->items()[0].warning.value_or("");
  ASSERT_NO_FATAL_FAILURE(removeSelected(screen, pane));
  EXPECT_EQ(screen->footerLeading()->objectName(), "result");
  // Runs count-objects with the global configuration turned off. A first line of "count: 0" means
  // no loose objects are left after the clean.
  EXPECT_TRUE(sh("GIT_CONFIG_GLOBAL=/dev/null '" + realGit + "' -C '" + repo + "' count-objects -v").starts_with("count: 0\n"));
}

// Runs the suite once with the current git and once with Debian's, naming each instance after its
// flavour.
INSTANTIATE_TEST_SUITE_P(Gits, GitScreenRows, ::testing::Values(GitFlavour{"current", true}, GitFlavour{"debian", false}),
                         [](const auto& info) { return std::string(info.param.name); });
