#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <map>
#include <memory>

#include <nlohmann/json.hpp>

#include <QAbstractButton>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include "CliCapture.h"
#include "cli/CLI.h"
#include "core/CleanupList.h"
#include "core/History.h"
#include "core/HistoryTrace.h"
#include "fixtures/Fixtures.h"
#include "platform/Format.h"
#include "platform/Trash.h"
#include "ui/TrashModel.h"
#include "screens/history/DayGroups.h"
#include "screens/history/HistoryDelegate.h"
#include "screens/history/HistoryModel.h"
#include "screens/history/HistoryTexts.h"
#include "screens/history/HistoryView.h"
#include "support/QtApp.h"
#include "ui/design/Fonts.h"

using namespace orvane;
using namespace orvane::screens;
using namespace orvane::testing;
using namespace std::chrono_literals;

namespace {

// UTC+10 all year: a grouping done in UTC puts the entries below on other days.
class FixedZone {
 public:
  FixedZone() : zone_("TZ", "<+10>-10") { tzset(); }
  ~FixedZone() { tzset(); }

 private:
  ScopedEnv zone_;
};

TimePoint utc(const std::string& text) {
  TimePoint date;
  EXPECT_TRUE(platform::parseIsoDate(text, date)) << text;
  return date;
}

HistoryEntry entry(const std::string& name, TimePoint date, ByteCount bytes = 1'000) {
  return {.id = name, .date = date, .category = "Developer", .name = name, .bytes = bytes};
}

std::vector<std::string> names(const std::vector<HistoryEntry>& entries) {
  std::vector<std::string> found;
  for (const auto& e : entries) found.push_back(e.name);
  return found;
}

}  // namespace

// Local midnight of 10 March is 14:00 on 9 March in UTC.
TEST(HistoryByDay, GroupsByLocalDayNewestFirstKeepingTheOrderOfEqualDates) {
  FixedZone zone;
  const std::vector<HistoryEntry> stored = {
      entry("before midnight", utc("2026-03-09T13:59:59Z")),
      entry("at midnight", utc("2026-03-09T14:00:00Z")),
      entry("evening", utc("2026-03-10T11:00:00Z")),
      entry("same moment 1", utc("2026-03-10T02:00:00Z")),
      entry("same moment 2", utc("2026-03-10T02:00:00Z")),
      entry("week before", utc("2026-03-02T01:00:00Z")),
  };
  const auto groups = byDay(stored);
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[0].day, utc("2026-03-09T14:00:00Z"));
  EXPECT_EQ(names(groups[0].items), (std::vector<std::string>{"evening", "same moment 1", "same moment 2", "at midnight"}));
  EXPECT_EQ(groups[1].day, utc("2026-03-08T14:00:00Z"));
  EXPECT_EQ(names(groups[1].items), std::vector<std::string>{"before midnight"});
  EXPECT_EQ(names(groups[2].items), std::vector<std::string>{"week before"});
  EXPECT_TRUE(byDay(std::vector<HistoryEntry>{}).empty());
}

// On the day the clocks go forward the day still starts at its midnight and holds 23 hours.
TEST(HistoryByDay, ADayWithAClockChangeStaysOneDay) {
  ScopedEnv zone("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
  tzset();
  const auto groups = byDay({entry("early", utc("2026-03-28T23:30:00Z")), entry("late", utc("2026-03-29T21:30:00Z"))});
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].day, utc("2026-03-28T23:00:00Z"));
  EXPECT_EQ(names(groups[0].items), (std::vector<std::string>{"late", "early"}));
}

TEST(HistoryTexts, NamesTimesAndTheSummary) {
  FixedZone zone;
  const std::string home = "/home/ann";
  const struct {
    std::string name;
    QString shown;
  } names[] = {
      {"/home/ann/Developer/app/node_modules", "~/Developer/app/node_modules"},
      {"/home/ann", "~"},
      {"/home/ann2/notes", "/home/ann2/notes"},  // a sibling, not inside the home folder
      {"/opt/cache", "/opt/cache"},
      {"Docker images", "Docker images"},
  };
  for (const auto& n : names) EXPECT_EQ(displayName(n.name, home), n.shown) << n.name;

  EXPECT_EQ(dayHeading(utc("2026-03-09T14:00:00Z")), "Tuesday, March 10, 2026");
  EXPECT_EQ(timeOfDay(utc("2026-03-09T13:59:00Z")), "11:59 PM");
  EXPECT_EQ(summaryLine({.entries = {entry("one", Clock::now(), 1'000)}}), "Freed 1 KB in total · 1 item");
  EXPECT_EQ(summaryLine({}), "Freed 0 bytes in total · 0 items");
}

// The footer counts what left the disk: moves to the Trash are summed apart while they are there,
// and not at all once put back, neither in bytes nor among the items; their row says so.
TEST(HistoryTexts, MovesToTheTrashAreSummedApartAndPutBacksDropOut) {
  const TimePoint now = Clock::now();
  HistoryEntry deleted = entry("node_modules", now, 5'000'000);
  HistoryEntry moved = entry("old.iso", now, 3'000'000);
  moved.restore = "In the Trash until emptied";
  HistoryEntry putBack = entry("film.mov", now, 2'000'000);
  putBack.restore = "In the Trash until it's emptied";
  putBack.putBack = true;
  EXPECT_EQ(summaryLine({.entries = {deleted, moved, putBack}}), "Freed 5 MB in total · 2 items · 3 MB moved to the Trash");
  EXPECT_EQ(summaryLine({.entries = {moved}}), "Freed 0 bytes in total · 1 item · 3 MB moved to the Trash");
  EXPECT_EQ(summaryLine({.entries = {putBack}}), "Freed 0 bytes in total · 0 items");
  EXPECT_EQ(restoreText(moved), "In the Trash until emptied");
  EXPECT_EQ(restoreText(putBack), "Put back from the Trash");
}

// Each day's heading reckons as the footer does: a file moved to the Trash and emptied the same
// day is freed once, by its emptying, and what is still in the Trash is said apart from what was
// freed. The move's row says where its item went.
TEST(HistoryTexts, EachDayReckonsAsTheFooterDoes) {
  FixedZone zone;
  const TimePoint now = utc("2026-03-10T02:00:00Z");
  HistoryEntry moved = entry("/home/ann/Downloads/film.mov", now - 3min, 260'000'000);
  moved.restore = "In the Trash until emptied";
  HistoryEntry emptied = entry("/home/ann/Downloads/film.mov", now - 2min, 260'000'000);
  emptied.category = "Trash";
  HistoryEntry stillThere = entry("/home/ann/old.iso", now - 1min, 40'000'000);
  stillThere.restore = "In the Trash until emptied";
  std::vector<HistoryEntry> day = {moved, emptied, stillThere, entry("/home/ann/a/node_modules", now, 100'000'000),
                                   entry("/home/ann/b/target", now - 4min, 63'100'000)};
  History::trace(day);
  EXPECT_EQ(summaryLine({.entries = day}), "Freed 423.1 MB in total · 5 items · 40 MB moved to the Trash");

  HistoryModel model;
  model.setEntries({.entries = day}, "/home/ann");
  ASSERT_EQ(model.groups().size(), 1u);
  EXPECT_EQ(model.index(0).data(HistoryModel::bytesRole).toString(), "Freed 423.1 MB · 40 MB moved to the Trash");
  EXPECT_EQ(model.index(4).data().toString(), "~/Downloads/film.mov");
  EXPECT_EQ(model.index(4).data(HistoryModel::restoreRole).toString(), "Emptied from the Trash");
  EXPECT_EQ(dayTotal({.items = {entry("/home/ann/a/node_modules", now, 1'000)}}), "Freed 1 KB");
}

// A removal that went only in part (a delete that stopped, a run cut short) counts what went,
// and its row wears a badge that says so; the footer counts such removals. One cut short whose
// size couldn't be measured says so on its row and in the footer, counting nothing; a record of an
// earlier build that says partial with nothing gone is no partial removal.
TEST(HistoryTexts, PartialRemovalsAreBadgedAndCounted) {
  const TimePoint now = Clock::now();
  HistoryEntry whole = entry("node_modules", now, 5'000'000);
  HistoryEntry part = entry("build", now - 1min, 2'000'000);
  part.partial = true;
  HistoryEntry unknown = entry("target", now - 2min, 0);
  unknown.partial = unknown.unmeasured = true;
  HistoryEntry none = entry("dist", now - 3min, 0);
  none.partial = true;
  EXPECT_EQ(summaryLine({.entries = {whole, part}}), "Freed 7 MB in total · 2 items · 1 partly removed");
  EXPECT_EQ(summaryLine({.entries = {whole}}), "Freed 5 MB in total · 1 item");
  EXPECT_EQ(summaryLine({.entries = {whole, unknown, none}}), "Freed 5 MB in total · 3 items · 1 of unknown size");

  HistoryModel model;
  model.setEntries({.entries = {whole, part, unknown, none}}, "/home/ann");
  std::map<QString, std::pair<QString, QString>> rows;  // badge, size
  for (int row = 0; row < model.rowCount(); ++row) {
    const QModelIndex index = model.index(row);
    if (index.data(HistoryModel::kindRole).toInt() == static_cast<int>(HistoryModel::Kind::entry))
      rows[index.data().toString()] = {index.data(HistoryModel::partialRole).toString(),
                                       index.data(HistoryModel::bytesRole).toString()};
  }
  const std::map<QString, std::pair<QString, QString>> expected = {{"node_modules", {"", "5 MB"}},
                                                                   {"build", {"Partly removed", "2 MB"}},
                                                                   {"target", {"Cut short", "Size unknown"}},
                                                                   {"dist", {"", "0 bytes"}}};
  EXPECT_EQ(rows, expected);
}

// A history that let its oldest entries go (as many as it keeps, or fewer where their size reached
// the file's limit first) says that its sums cover the newest entries it holds, counts in plain
// decimal as the summary writes them; and each day it cut short says so: the day of the newest
// entry let go and any before it, or the oldest day where that date isn't known.
TEST(HistoryTexts, ACutHistorySaysWhatItsSumsCover) {
  FixedZone zone;
  const TimePoint now = utc("2026-03-10T02:00:00Z");
  std::vector<HistoryEntry> entries;
  for (int i = 0; i < 4'064; ++i) entries.push_back(entry("item-" + std::to_string(i), now - std::chrono::minutes(i), 1'000));
  const QString freed = QString::fromStdString(byteFormatter(4'064'000));
  EXPECT_EQ(summaryLine({.entries = entries}), "Freed " + freed + " in total · 4064 items");
  EXPECT_EQ(summaryLine({.entries = entries, .cut = true}), "Freed " + freed + " in the newest 4064 entries · 4064 items");

  const struct {
    const char* what;
    History::Read read;
    std::vector<bool> cut;  // each day's, newest first
  } cases[] = {
      {"nothing let go", {.entries = entries}, {false, false, false, false}},
      {"let go through the oldest day", {.entries = entries, .cut = true, .cutThrough = now - 4'065min}, {false, false, false, true}},
      {"let go through a day it holds more of", {.entries = entries, .cut = true, .cutThrough = now - 1'500min}, {false, true, true, true}},
      {"let go before its oldest day", {.entries = entries, .cut = true, .cutThrough = now - 10'000min}, {false, false, false, false}},
      {"let go when, unknown", {.entries = entries, .cut = true}, {false, false, false, true}},
  };
  for (const auto& c : cases) {
    HistoryModel model;
    model.setEntries(c.read, "/home/ann");
    ASSERT_EQ(model.groups().size(), c.cut.size()) << c.what;
    int row = 0;
    for (std::size_t day = 0; day < c.cut.size(); ++day) {
      const DayGroup& group = model.groups()[day];
      const QString kept = c.cut[day] ? " in its newest " + QString::number(group.items.size()) + " entries" : "";
      EXPECT_EQ(model.index(row).data(HistoryModel::bytesRole).toString(),
                "Freed " + QString::fromStdString(byteFormatter(static_cast<ByteCount>(group.items.size()) * 1'000)) + kept)
          << c.what << ", day " << day;
      row += 1 + static_cast<int>(group.items.size());
    }
  }
}

// --- the screen ---

namespace {

struct HistoryScreenTest : ::testing::Test {
  FixtureHome home;

  // The screen reads the history off the window's thread.
  static void read(const HistoryView& view) { ASSERT_TRUE(processEventsUntil([&] { return !view.loading(); })); }

  // The screen shown `width` wide, its history read and its layout at rest.
  static std::unique_ptr<HistoryView> shownAt(int width) {
    auto view = std::make_unique<HistoryView>();
    view->resize(width, 420);
    view->show();
    read(*view);
    EXPECT_TRUE(waitForLayout(view.get()));
    return view;
  }

  // Removals of `count` projects' node_modules, as one run records them.
  std::vector<History::Removal> projectRemovals(int count) const {
    std::vector<History::Removal> removals;
    for (int i = 0; i < count; ++i)
      removals.push_back({"Developer", home / ("code/app" + std::to_string(i) + "/node_modules"), 1'000 + i, "npm install"});
    return removals;
  }

  std::vector<QString> shownNames(const HistoryView& view) {
    std::vector<QString> found;
    const HistoryModel* model = view.model();
    for (int row = 0; row < model->rowCount(); ++row) {
      const QModelIndex index = model->index(row);
      if (index.data(HistoryModel::kindRole).toInt() == static_cast<int>(HistoryModel::Kind::entry))
        found.push_back(index.data().toString());
    }
    return found;
  }

  QAbstractButton* confirmationButton(const HistoryView& view, const QString& text) {
    if (!view.confirmation()) return nullptr;
    for (QAbstractButton* button : view.confirmation()->buttons())
      if (button->text() == text) return button;
    return nullptr;
  }
};

}  // namespace

// A removal made through a screen's model lands in the history file, and the history screen
// lists it as the user would read it.
TEST_F(HistoryScreenTest, AFreshRemovalIsListed) {
  HistoryView view;
  read(view);
  EXPECT_TRUE(view.showsEmptyState());

  allocateFile(home / "Developer/app/node_modules/pkg/index.js", 65'536);
  const long long before = duBytes(home / "Developer/app/node_modules");
  OrvItem item{.id = "node_modules", .name = "node_modules", .detail = "app", .freeable = before,
               .selected = true, .action = OrvAction::removePaths({home / "Developer/app/node_modules"}),
               .revealPath = home / "Developer/app/node_modules", .restoreHint = "npm install"};
  CleanupList pane([] { return ProviderResult{}; }, std::nullopt);
  bool done = false;
  pane.perform({item}, std::nullopt, [&] { done = true; });
  // The model scans again after a removal; it must be done before it goes.
  ASSERT_TRUE(processEventsUntil([&] { return done && pane.loaded(); }));
  ASSERT_FALSE(exists(home / "Developer/app/node_modules"));

  view.refreshButton()->click();
  read(view);
  EXPECT_FALSE(view.showsEmptyState());
  EXPECT_EQ(shownNames(view), std::vector<QString>{"~/Developer/app/node_modules"});
  const QModelIndex row = view.model()->index(1);
  EXPECT_EQ(row.data(HistoryModel::categoryRole).toString(), "Developer");
  EXPECT_EQ(row.data(HistoryModel::restoreRole).toString(), "npm install");
  EXPECT_EQ(row.data(HistoryModel::bytesRole).toString().toStdString(), byteFormatter(before));
  EXPECT_EQ(view.summary()->text().toStdString(), "Freed " + byteFormatter(before) + " in total · 1 item");

  // A screen built afterwards reads it at once.
  HistoryView later;
  read(later);
  EXPECT_EQ(shownNames(later), std::vector<QString>{"~/Developer/app/node_modules"});
}

// A Put Back on the Trash screen shows on a history screen that stays open, without a Refresh,
// and one that found the item's name taken says the name it went back as, here and in
// `orvane history --json`.
TEST_F(HistoryScreenTest, AnOpenScreenFollowsAPutBackDoneElsewhere) {
  const struct {
    bool taken;
    std::string says, as;
  } cases[] = {{false, "Put back from the Trash", ""},
               {true, "Put back from the Trash as old 2.iso", home / "Downloads/old 2.iso"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    const std::string file = home / "Downloads/old.iso";
    writeFile(file, "iso");
    ASSERT_TRUE(platform::trashItem(file));
    EXPECT_FALSE(History::record("Darur Adur", file, 3, "In the Trash until it's emptied"));
    if (c.taken) writeFile(file, "another");
    HistoryView view;  // it reads the file as it is built
    view.show();
    read(view);
    ASSERT_EQ(shownNames(view), std::vector<QString>{"~/Downloads/old.iso"});
    const auto restore = [&] { return view.model()->index(1).data(HistoryModel::restoreRole).toString(); };
    EXPECT_EQ(restore(), "In the Trash until it's emptied");

    TrashModel trash;
    trash.load();
    ASSERT_TRUE(processEventsUntil([&] { return trash.loaded() && !trash.sizing() && trash.items().size() == 1; }));
    trash.putBack(trash.items());
    ASSERT_TRUE(processEventsUntil([&] { return !trash.busy(); }));
    ASSERT_EQ(readFile(c.taken ? c.as : file), "iso");
    EXPECT_TRUE(processEventsUntil([&] { return restore().toStdString() == c.says; })) << restore().toStdString();
    // What was put back is on disk again: its row shows no size and its day adds nothing for it,
    // as the summary below the list doesn't.
    EXPECT_EQ(view.model()->index(1).data(HistoryModel::bytesRole).toString(), "");
    EXPECT_EQ(view.model()->index(0).data(HistoryModel::bytesRole).toString(), "Freed 0 bytes");
    const auto listed = capture([] { return CLI::run({"history", "--json"}); });
    const auto entry = nlohmann::json::parse(listed.out)["entries"][0];
    EXPECT_EQ(entry.value("putBackAs", ""), c.as) << listed.out;

    History::clear();
    std::filesystem::remove_all(home / "Downloads");
  }
}

// Both faces say their totals cover only the newest entries when older ones were let go, and only
// then: a history of exactly as many entries as the file keeps reads "in total" until one more is
// recorded. Counts are plain digits on both.
TEST_F(HistoryScreenTest, OnlyAHistoryThatLetEntriesGoSaysItCoversTheNewest) {
  nlohmann::json file = nlohmann::json::array();
  for (std::size_t i = 0; i + 1 < History::limit; ++i)
    file.push_back({{"id", platform::newUUID()}, {"date", "2024-03-01T10:00:00Z"}, {"category", "Developer"},
                    {"name", home / ("item-" + std::to_string(i))}, {"bytes", 1'000}});
  writeFile(History::path(), file.dump());
  const struct {
    const char* what;
    std::string covered;  // as the window says it, and the command line
  } rounds[] = {{"exactly as many as it keeps", "in total"}, {"one more", "in the newest 5000 entries"}};
  for (const auto& round : rounds) {
    SCOPED_TRACE(round.what);
    ASSERT_FALSE(History::record("Developer", home / "newest", 1'000, std::nullopt));
    const std::string freed = byteFormatter(static_cast<ByteCount>(History::limit) * 1'000);
    HistoryView view;
    read(view);
    EXPECT_EQ(view.summary()->text().toStdString(), "Freed " + freed + " " + round.covered + " · 5000 items");
    const auto listed = capture([] { return CLI::run({"history"}); });
    EXPECT_NE(listed.out.find("\nShowing 20 of 5000 entries · " + freed + " freed " + round.covered + ".\n"),
              std::string::npos)
        << listed.out.substr(listed.out.rfind("Showing"));
  }
}

// A history longer than the window scrolls down to its last row whole: no horizontal scroll bar
// comes up over it when the vertical one takes its width, narrow window or wide.
TEST_F(HistoryScreenTest, TheLastRowShowsWholeOnceTheListScrolls) {
  ASSERT_FALSE(History::record(projectRemovals(40)));
  for (const int width : {420, 700, 1100}) {
    const auto view = shownAt(width);
    QListView* list = view->list();
    ASSERT_TRUE(list->verticalScrollBar()->isVisible()) << width;
    list->scrollToBottom();
    QCoreApplication::processEvents();
    const QModelIndex last = view->model()->index(view->model()->rowCount() - 1);
    EXPECT_FALSE(list->horizontalScrollBar()->isVisible()) << width;
    EXPECT_LE(list->visualRect(last).bottom(), list->viewport()->height()) << width;
    EXPECT_LE(list->visualRect(last).right(), list->viewport()->width()) << width;
  }
}

// A hint longer than its line (a removed worktree's command that checks it out again) shows whole,
// on as many lines as it takes, in a narrow window as in a wide one, and in the row's tooltip under
// its name. The keyboard reaches the list and every row of it, the list scrolling to each.
TEST_F(HistoryScreenTest, ALongHintShowsWholeAndTheKeyboardReachesEveryRow) {
  const std::string repo = home / "code/app", worktree = repo + "/.worktrees/feature-search";
  const std::string hint = "The branch feature/search and its commits stay in " + repo +
                           "; to check it out there again: git -C " + repo + " worktree add " + worktree + " feature/search";
  std::vector<History::Removal> removals = projectRemovals(30);
  removals.push_back({"Developer", worktree, 5'000, hint});
  ASSERT_FALSE(History::record(removals));
  const int lineSpacing = QFontMetrics(orvane::font(TextStyle::caption)).lineSpacing();
  for (const int width : {420, 1100}) {
    SCOPED_TRACE(width);
    const auto owned = shownAt(width);
    HistoryView& view = *owned;
    QListView* list = view.list();
    QModelIndex removed, shortHint;  // the worktree's row, and another
    for (int row = 0; row < view.model()->rowCount(); ++row) {
      const QModelIndex index = view.model()->index(row);
      if (index.data().toString() == "~/code/app/.worktrees/feature-search") removed = index;
      else if (index.data(HistoryModel::restoreRole).toString() == "npm install") shortHint = index;
    }
    ASSERT_TRUE(removed.isValid() && shortHint.isValid());
    const QStringList lines = HistoryDelegate::hintLines(removed, list->viewport()->width());
    EXPECT_GT(lines.size(), 1);
    EXPECT_EQ(lines.join("").remove(' '), QString::fromStdString(hint).remove(' '));
    EXPECT_EQ(HistoryDelegate::hintLines(shortHint, list->viewport()->width()), QStringList{"npm install"});
    EXPECT_GE(list->visualRect(removed).height(), list->visualRect(shortHint).height() + (lines.size() - 1) * lineSpacing);
    EXPECT_EQ(removed.data(Qt::ToolTipRole).toString().toStdString(), worktree + "\n" + hint);

    QApplication::setActiveWindow(&view);
    view.refreshButton()->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(view.refreshButton(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), list);
    EXPECT_EQ(list->currentIndex().row(), 0);
    const int last = view.model()->rowCount() - 1;
    for (const auto& [key, row] : std::vector<std::pair<Qt::Key, int>>{{Qt::Key_Down, 1}, {Qt::Key_Down, 2}, {Qt::Key_End, last},
                                                                        {Qt::Key_PageUp, -1}, {Qt::Key_Home, 0}}) {
      const int before = list->currentIndex().row();
      QTest::keyClick(list, key);
      QCoreApplication::processEvents();
      if (row >= 0) EXPECT_EQ(list->currentIndex().row(), row) << key;
      else EXPECT_LT(list->currentIndex().row(), before) << key;
      const QRect shown = list->visualRect(list->currentIndex());
      EXPECT_GE(shown.top(), 0) << key;
      EXPECT_LE(shown.bottom(), list->viewport()->height()) << key;
    }
  }
}

TEST_F(HistoryScreenTest, ClearAsksThenEmptiesTheListAndTheFile) {
  EXPECT_FALSE(History::record("Smart Clean", home / ".cache/pip", 5'000, std::nullopt));
  HistoryView view;
  view.show();
  read(view);
  ASSERT_FALSE(view.showsEmptyState());

  view.clearButton()->click();
  ASSERT_NE(view.confirmation(), nullptr);
  EXPECT_EQ(view.confirmation()->text(), "Clear the cleanup history?");
  EXPECT_EQ(view.confirmation()->informativeText(), "This only clears the list; nothing on disk changes.");
  confirmationButton(view, "Cancel")->click();
  // The question closes; until it is gone no other is asked.
  ASSERT_TRUE(processEventsUntil([&] { return view.confirmation() == nullptr; }));
  EXPECT_FALSE(view.showsEmptyState());
  EXPECT_TRUE(exists(History::path()));

  view.clearButton()->click();
  QAbstractButton* clear = confirmationButton(view, "Clear");
  ASSERT_NE(clear, nullptr);
  EXPECT_EQ(view.confirmation()->buttonRole(clear), QMessageBox::DestructiveRole);
  clear->click();
  EXPECT_TRUE(view.showsEmptyState());
  EXPECT_FALSE(exists(History::path()));
  view.refreshButton()->click();
  read(view);
  EXPECT_TRUE(view.showsEmptyState());
}

TEST_F(HistoryScreenTest, AnUnreadableFileShowsTheEmptyState) {
  EXPECT_FALSE(History::record("Trash", home / "Downloads/x.dmg", 5, std::nullopt));
  writeFile(History::path(), "{ not a list");
  HistoryView view;
  read(view);
  EXPECT_TRUE(view.showsEmptyState());
}

// With the demonstration services: the sample entries, and a Clear that empties the list but
// leaves the real file alone.
TEST(HistoryDemo, ShowsTheSamplesAndLeavesTheRealFile) {
  FixtureHome home;
  writeFile(History::path(), "[]");
  HistoryView view(Services::samples());
  ASSERT_TRUE(processEventsUntil([&] { return !view.loading(); }));
  EXPECT_EQ(view.model()->groups().size(), 3u);
  EXPECT_EQ(view.summary()->text(), "Freed 11.88 GB in total · 5 items");
  view.clearButton()->click();
  for (QAbstractButton* button : view.confirmation()->buttons())
    if (button->text() == "Clear") button->click();
  EXPECT_TRUE(view.showsEmptyState());
  EXPECT_TRUE(exists(History::path()));
  view.refreshButton()->click();
  ASSERT_TRUE(processEventsUntil([&] { return !view.loading(); }));
  EXPECT_EQ(view.model()->entries().size(), 5u);
}
