// The project-roots bar through its widgets (chips, adding and refusing folders, removing, the
// stale filter) and the package advisor sheet it opens, whose analysis may outlive it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <memory>

#include <QCheckBox>
#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QListView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include "core/Safety.h"
#include "platform/Settings.h"
#include "screens/list/AdvisorSheet.h"
#include "screens/list/RootsBar.h"
#include "screens/list/RootsList.h"
#include "screens/list/RootsTexts.h"
#include "support/FakePane.h"
#include "support/QtApp.h"
#include "support/QtPrint.h"

using namespace orvane;
using namespace orvane::screens;
using namespace orvane::testing;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

struct Bar {
  Bar(FakePane& fake, std::vector<std::optional<std::vector<std::string>>> answers = {}, bool advisor = false,
      AdvisorSheet::Analyzer analyze = nullptr)
      : chosen(std::move(answers)) {
    widget = std::make_unique<RootsBar>(fake.pane.get(),
                                        RootsBar::Options{.staleFilter = true,
                                                          .advisor = advisor,
                                                          .choose = [this](QWidget*) {
                                                            auto next = chosen.front();
                                                            chosen.erase(chosen.begin());
                                                            return next;
                                                          },
                                                          .analyze = std::move(analyze)});
    widget->resize(900, 60);
    widget->show();
  }
  RootsBar* operator->() const { return widget.get(); }

  std::vector<std::optional<std::vector<std::string>>> chosen;
  std::unique_ptr<RootsBar> widget;
};

std::vector<std::string> labels(const RootsBar& bar) {
  std::vector<std::string> found;
  for (QWidget* chip : bar.chips()) found.push_back(chip->findChild<QLabel*>("chipLabel")->text().toStdString());
  return found;
}

std::vector<bool> removable(const RootsBar& bar) {
  std::vector<bool> found;
  for (QWidget* chip : bar.chips()) found.push_back(RootsBar::removeButton(chip)->isEnabled());
  return found;
}

void waitLoaded(OrvPane& pane) { ASSERT_TRUE(processEventsUntil([&] { return pane.loaded() && !pane.loading(); })); }

}  // namespace

// Add Folder's file dialog runs an event loop of its own: a bar that goes meanwhile (the
// application quits from the tray) takes the dialog along, and neither is touched afterwards.
TEST(RootsBarWidgets, ABarThatGoesWhileItsFolderDialogIsOpenTakesItAlong) {
  FixtureHome home;
  FakePane fake([] { return std::vector<GroupPtr>{}; });
  auto bar = std::make_unique<RootsBar>(fake.pane.get(), RootsBar::Options{});
  bar->show();
  bool asked = false;
  QTimer::singleShot(0, [&] {
    asked = qobject_cast<QFileDialog*>(QApplication::activeModalWidget()) != nullptr;
    bar.reset();
  });
  bar->add();
  EXPECT_TRUE(asked) << "Add Folder opened no file dialog";
  EXPECT_EQ(bar, nullptr);
}

TEST(RootsBarWidgets, ChipsFromTheSettingsAndTheLastOneStays) {
  FixtureHome home;
  makeDirs(home / "Code");
  FakePane fake([] { return std::vector<GroupPtr>{}; });

  {
    Bar bar(fake);  // the settings key absent: the home folder alone, which can't be removed
    EXPECT_THAT(labels(*bar.widget), ElementsAre("Home"));
    EXPECT_THAT(removable(*bar.widget), ElementsAre(false));
  }

  OrvSettings::setRoots({home.path(), home / "Code"});
  Bar bar(fake);
  EXPECT_THAT(labels(*bar.widget), ElementsAre("Home", "~/Code"));
  EXPECT_THAT(removable(*bar.widget), ElementsAre(true, true));

  RootsBar::removeButton(bar->chips().at(0))->click();
  EXPECT_THAT(OrvSettings::roots(), ElementsAre(home / "Code"));
  EXPECT_THAT(labels(*bar.widget), ElementsAre("~/Code"));
  EXPECT_THAT(removable(*bar.widget), ElementsAre(false));
  waitLoaded(*fake.pane);
  EXPECT_EQ(*fake.loads, 1);
}

TEST(RootsBarWidgets, AddingStoresResolvedFoldersRefusesOthersAndAlwaysRescans) {
  FixtureHome home;
  makeDirs(home / "Code/app");
  makeDirs(home / "Work");
  FakePane fake([] { return std::vector<GroupPtr>{}; });
  OrvSettings::setRoots({home / "Code"});
  Bar bar(fake, {std::vector<std::string>{"/usr", home / "missing", home / "Work"},
                 std::vector<std::string>{home / "Code/app"},
                 std::nullopt});

  bar->add();
  EXPECT_THAT(OrvSettings::roots(), ElementsAre(home / "Code", home / "Work"));
  const QString refused = bar->message()->text();
  EXPECT_THAT(refused.toStdString(), HasSubstr("/usr"));
  EXPECT_THAT(refused.toStdString(), HasSubstr(home / "missing"));
  EXPECT_FALSE(bar->message()->isHidden());
  waitLoaded(*fake.pane);

  // A folder inside a root is added beside it: the rest of that root stays searched.
  bar->add();
  EXPECT_THAT(OrvSettings::roots(), ElementsAre(home / "Code", home / "Work", home / "Code/app"));
  EXPECT_THAT(labels(*bar.widget), ElementsAre("~/Code", "~/Work", "~/Code/app"));
  waitLoaded(*fake.pane);
  EXPECT_EQ(*fake.loads, 2);

  // Cancelling the chooser changes nothing and scans nothing: a rescan starts within add(), and
  // the pane would have told of it before add() returned.
  int told = 0;
  auto watching = fake.pane->changed.connect([&](const std::string&) { ++told; });
  bar->add();
  EXPECT_THAT(OrvSettings::roots(), ElementsAre(home / "Code", home / "Work", home / "Code/app"));
  EXPECT_EQ(told, 0);
  EXPECT_FALSE(fake.pane->loading());
  EXPECT_EQ(*fake.loads, 2);
}

// Roots the rule refuses now (a disk that isn't plugged in, a folder renamed for a moment) are
// not shown, and stay stored through every change the bar makes: adding or removing changes the
// chosen roots only, so each returns with its folder.
TEST(RootsBarWidgets, RootsNotShownNowStayStored) {
  FixtureHome home;
  for (const char* folder : {"code", "work", "new"}) makeDirs(home / folder);
  const std::string unplugged = "/media/orvane-unplugged-disk/projects";
  ASSERT_FALSE(exists(unplugged));
  const std::string code = home / "code", gone = home / "gone", work = home / "work", added = home / "new";
  OrvSettings::setRoots({code, unplugged, gone, work});
  auto stored = [] { return platform::Settings::shared().value("projectRoots")->get<std::vector<std::string>>(); };
  FakePane fake([] { return std::vector<GroupPtr>{}; });
  Bar bar(fake, {std::vector<std::string>{added}});
  EXPECT_THAT(labels(*bar.widget), ElementsAre("~/code", "~/work"));

  RootsBar::removeButton(bar->chips().at(0))->click();
  EXPECT_THAT(stored(), ElementsAre(unplugged, gone, work));
  EXPECT_THAT(labels(*bar.widget), ElementsAre("~/work"));
  waitLoaded(*fake.pane);

  // The last root shown stays, whatever else is stored.
  bar->remove(work);
  EXPECT_THAT(stored(), ElementsAre(unplugged, gone, work));

  bar->add();
  EXPECT_THAT(stored(), ElementsAre(unplugged, gone, work, added));
  waitLoaded(*fake.pane);

  makeDirs(gone);  // the folder is back under its name
  EXPECT_THAT(OrvSettings::roots(), ElementsAre(gone, work, added));
}

// Ten thousand roots in the settings: the bar is built of no more widgets than with twenty, its first
// roots as chips and a button for the rest, whose list is one view over them all; removing there
// stores the roots at once, and never all of them.
TEST(RootsBarWidgets, ManyRootsBuildABoundedBar) {
  // Ten thousand folders are made and removed in a moment in memory, in a minute on a busy disk.
  std::unique_ptr<ScopedEnv> memory;
  if (::access("/dev/shm", W_OK) == 0) memory = std::make_unique<ScopedEnv>("TMPDIR", "/dev/shm");
  FixtureHome home;
  std::vector<std::string> many;
  for (int i = 0; i < 10'000; ++i) {
    many.push_back(home / ("code/p" + std::to_string(i)));
    makeDirs(many.back());
  }
  FakePane fake([] { return std::vector<GroupPtr>{}; });
  auto widgets = [](const RootsBar& bar) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return bar.findChildren<QWidget*>().size();
  };
  OrvSettings::setRoots({many.begin(), many.begin() + 20});
  qsizetype few = 0;
  {
    Bar bar(fake);
    few = widgets(*bar.widget);
    EXPECT_FALSE(bar->moreButton()->isHidden());
  }

  OrvSettings::setRoots(many);
  Bar bar(fake);
  EXPECT_LE(widgets(*bar.widget), few);
  const auto shown = bar->chips().size();
  ASSERT_GE(shown, 1u);
  EXPECT_EQ(labels(*bar.widget).front(), "~/code/p0");
  EXPECT_EQ(bar->moreButton()->text(), RootsTexts::moreLabel(10'000 - shown));

  bar->moreButton()->click();
  RootsList* list = bar->rootsList();
  ASSERT_NE(list, nullptr);
  EXPECT_LT(list->findChildren<QWidget*>().size(), few);
  QAbstractItemModel* model = list->view()->model();
  ASSERT_EQ(model->rowCount(), 10'000);
  EXPECT_EQ(model->index(9'999, 0).data(Qt::ToolTipRole).toString().toStdString(), many.back());

  list->view()->selectAll();
  EXPECT_FALSE(list->removeButton()->isEnabled()) << "the last root stays";
  list->view()->clearSelection();
  for (int row : {3, 9'999})
    list->view()->selectionModel()->select(model->index(row, 0), QItemSelectionModel::Select);
  ASSERT_TRUE(list->removeButton()->isEnabled());
  list->removeButton()->click();
  const auto stored = OrvSettings::roots();
  ASSERT_EQ(stored.size(), 9'998u);
  EXPECT_EQ(std::count(stored.begin(), stored.end(), many[3]), 0);
  EXPECT_EQ(std::count(stored.begin(), stored.end(), many.back()), 0);
  EXPECT_EQ(model->rowCount(), 9'998);
  EXPECT_EQ(bar->moreButton()->text(), RootsTexts::moreLabel(9'998 - shown));
  waitLoaded(*fake.pane);
}

TEST(RootsBarWidgets, StaleFilterAndAdvisorButtonFollowThePane) {
  FixtureHome home;
  FakePane fake([] { return std::vector<GroupPtr>{fakeGroup("old", {fakeItem("a")}, Clock::now() - std::chrono::days(40)),
                                                  fakeGroup("new", {fakeItem("b")}, Clock::now())}; });
  Bar bar(fake, {}, true);
  EXPECT_FALSE(bar->advisorButton()->isEnabled());
  fake.pane->load();
  waitLoaded(*fake.pane);
  EXPECT_TRUE(bar->advisorButton()->isEnabled());

  bar->staleBox()->click();
  EXPECT_TRUE(fake.pane->staleOnly());
  EXPECT_EQ(fake.pane->visibleGroups().size(), 1u);
  EXPECT_EQ(*fake.loads, 1);  // filtering is no scan
}

namespace {

// An analysis held at a gate, reporting progress first, then a fixed report.
struct SlowAdvisor {
  std::shared_ptr<Gate> gate = std::make_shared<Gate>();
  std::shared_ptr<std::atomic<int>> projects = std::make_shared<std::atomic<int>>(-1);
  std::shared_ptr<std::atomic<bool>> finished = std::make_shared<std::atomic<bool>>(false);

  SlowAdvisor() { gate->close(); }

  AdvisorSheet::Analyzer analyzer() const {
    return [gate = gate, projects = projects, finished = finished](const std::vector<GroupPtr>& given,
                                                                    const std::function<void(long)>& progress) {
      *projects = static_cast<int>(given.size());
      progress(12'500);
      gate->pass();
      AdvisorReport report;
      report.rows = {AdvisorRow{.project = "web", .manager = "npm", .size = 900'000'000}};
      report.duplicatedTotal = 900'000'000;
      report.uniqueTotal = 300'000'000;
      report.packages = 12'500;
      *finished = true;
      return report;
    };
  }
};

}  // namespace

TEST(AdvisorSheetWidgets, CountsPackagesThenExplainsAndListsAllGroups) {
  SlowAdvisor advisor;
  std::vector<GroupPtr> groups = {fakeGroup("old", {fakeItem("a")}), fakeGroup("new", {fakeItem("b")})};
  AdvisorSheet sheet(groups, nullptr, advisor.analyzer());
  sheet.setAttribute(Qt::WA_DeleteOnClose, false);
  EXPECT_EQ(sheet.progressLabel()->text(), "Reading packages… 0");
  sheet.show();
  ASSERT_TRUE(processEventsUntil([&] { return sheet.progress() == 12'500; }));
  EXPECT_EQ(*advisor.projects, 2);
  EXPECT_FALSE(sheet.report());

  advisor.gate->open();
  ASSERT_TRUE(processEventsUntil([&] { return sheet.report().has_value(); }));
  EXPECT_FALSE(sheet.progressLabel()->isVisible());
  EXPECT_THAT(sheet.explanation()->findChild<QLabel*>("headline")->text().toStdString(),
              HasSubstr("Switching to pnpm could save about"));
  ASSERT_EQ(sheet.table()->rowCount(), 1);
  EXPECT_EQ(sheet.table()->item(0, 0)->text(), "web");
  EXPECT_EQ(sheet.table()->item(0, 1)->text(), "npm");
  // Every column header shows its whole text, however short the cells below it.
  ASSERT_TRUE(waitForLayout(&sheet));
  QHeaderView* header = sheet.table()->horizontalHeader();
  for (int column = 0; column < header->count(); ++column)
    EXPECT_GE(header->sectionSize(column), header->sectionSizeHint(column))
        << sheet.table()->horizontalHeaderItem(column)->text().toStdString();
}

// The analysis goes on after the sheet has closed and been deleted; its progress and its result
// must find nothing to write to (run under AddressSanitizer, a write into the freed sheet fails).
TEST(AdvisorSheetWidgets, ClosingDuringASlowAnalysisDropsItsResult) {
  FixtureHome home;
  FakePane fake([] { return std::vector<GroupPtr>{fakeGroup("web", {fakeItem("a")})}; });
  fake.pane->load();
  waitLoaded(*fake.pane);
  SlowAdvisor advisor;
  Bar bar(fake, {}, true, advisor.analyzer());

  for (int round = 0; round < 2; ++round) {
    *advisor.finished = false;
    AdvisorSheet* sheet = bar->openAdvisor();
    ASSERT_TRUE(sheet);
    QPointer<AdvisorSheet> watched(sheet);
    // A new sheet starts again at 0, whatever the last one read.
    EXPECT_EQ(sheet->progressLabel()->text(), "Reading packages… 0");
    ASSERT_TRUE(processEventsUntil([&] { return advisor.gate->waiting() && watched && watched->progress() == 12'500; }));
    sheet->findChild<QPushButton*>("done")->click();
    ASSERT_TRUE(processEventsUntil([&] { return watched.isNull(); }));
    EXPECT_FALSE(bar->advisorSheet());

    advisor.gate->open();
    // The analysis runs to its end and the result it posts last arrives, with no sheet to take it.
    ASSERT_TRUE(finishBackgroundWork());
    EXPECT_TRUE(advisor.finished->load());
    advisor.gate->close();
  }
}
