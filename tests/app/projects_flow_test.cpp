// The Projects screen in the main window on a real home folder: it scans on first showing,
// pre-selects the artefacts of a project untouched for a month, asks before it deletes, deletes,
// records the removal and says what it freed; the history screen then lists it.
#include <gtest/gtest.h>

#include <set>

#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

#include "app/MainWindow.h"
#include "core/CleanupList.h"
#include "core/History.h"
#include "core/Road.h"
#include "fixtures/Fixtures.h"
#include "screens/history/HistoryModel.h"
#include "screens/history/HistoryView.h"
#include "screens/list/ListModel.h"
#include "screens/list/ListScreen.h"
#include "support/FakePane.h"
#include "support/QtApp.h"
#include "ui/Prefs.h"
#include "ui/design/ActionFooter.h"
#include "ui/design/ScreenHeader.h"

using namespace orvane;
using namespace orvane::screens;
using namespace orvane::testing;
using orvane::screens::HistoryModel;
using orvane::screens::HistoryView;

namespace {

constexpr double day = 86400;

std::vector<std::string> historyNames(const HistoryView& view) {
  std::vector<std::string> found;
  const HistoryModel* model = view.model();
  for (int row = 0; row < model->rowCount(); ++row) {
    const QModelIndex index = model->index(row);
    if (index.data(HistoryModel::kindRole).toInt() == static_cast<int>(HistoryModel::Kind::entry))
      found.push_back(index.data().toString().toStdString());
  }
  return found;
}

// The main window opened on Projects, once its screen has listed the home's projects.
struct ProjectsWindow {
  MainWindow window{MainWindow::Start{.pane = Pane::projects}};
  ListScreen* screen = nullptr;
  CleanupList& pane = *window.models().pane(Pane::projects);

  ProjectsWindow() {
    window.resize(1180, 780);
    window.show();
    screen = dynamic_cast<ListScreen*>(window.detail());
    EXPECT_TRUE(processEventsUntil([&] { return pane.loaded() && !pane.loading(); }));
  }
};

}  // namespace

TEST(ProjectsFlow, StaleArtefactsAreSelectedConfirmedDeletedAndRecorded) {
  FixtureHome home;
  keepTheDashboardIdle();
  Prefs::setBool(Prefs::Key::onboarded, true);
  // A web project untouched for two months, and one worked on today, each with its artefacts.
  writeFile(home / "Code/old-web/package.json", "{}");
  allocateFile(home / "Code/old-web/node_modules/left-pad/index.js", 200'000);
  writeFile(home / "Code/old-web/.next/cache.bin", "x");
  setTreeAge(home / "Code/old-web", 60 * day);
  writeFile(home / "Code/fresh-web/package.json", "{}");
  allocateFile(home / "Code/fresh-web/node_modules/react/index.js", 100'000);

  ProjectsWindow projects;
  ListScreen* screen = projects.screen;
  ASSERT_NE(screen, nullptr);
  CleanupList& pane = projects.pane;
  ASSERT_TRUE(pane.loaded());

  // Two groups, the stale one's artefacts selected and the fresh one's not.
  const auto& groups = screen->model()->groups();
  ASSERT_EQ(groups.size(), 2u);
  std::vector<std::string> selected;
  for (const auto& item : pane.selectedItems()) selected.push_back(item.id);
  std::sort(selected.begin(), selected.end());
  EXPECT_EQ(selected, (std::vector<std::string>{home / "Code/old-web/.next", home / "Code/old-web/node_modules"}));
  // Each row names its folder by its path in the project, under the project's own row.
  ListModel* rows = screen->model();
  int projectRows = 0;
  for (int group = 0; group < rows->rowCount(); ++group) {
    const QModelIndex parent = rows->index(group, 0);
    if (rows->data(parent, ListModel::KindRole).toInt() != static_cast<int>(ListModel::Kind::group)) continue;
    std::set<QString> names;
    for (int row = 0; row < rows->rowCount(parent); ++row) names.insert(rows->data(rows->index(row, 0, parent)).toString());
    const QString project = rows->data(parent).toString();
    const std::set<QString> expected =
        project == "old-web" ? std::set<QString>{"node_modules", ".next"} : std::set<QString>{"node_modules"};
    EXPECT_EQ(names, expected) << project.toStdString();
    ++projectRows;
  }
  EXPECT_EQ(projectRows, 2);

  ASSERT_TRUE(screen->footer()->button()->isEnabled());
  screen->footer()->button()->click();
  ASSERT_TRUE(processEventsUntil([&] { return screen->confirmation() && screen->confirmation()->isVisible(); }));
  QMessageBox* box = screen->confirmation();
  EXPECT_TRUE(box->text().startsWith("Delete Leftovers 2 items (")) << box->text().toStdString();
  // Project artefacts carry no warnings: the plain sentence.
  EXPECT_EQ(box->informativeText(),
            "This can't be undone, but everything listed here can be rebuilt, reinstalled or re-downloaded.");
  box->findChild<QPushButton*>("destructive")->click();

  ASSERT_TRUE(processEventsUntil([&] {
    return !pane.busy() && pane.loaded() && !pane.loading() && screen->footerLeading() &&
           screen->footerLeading()->objectName() == "result";
  }));
  EXPECT_FALSE(exists(home / "Code/old-web/node_modules"));
  EXPECT_FALSE(exists(home / "Code/old-web/.next"));
  EXPECT_TRUE(exists(home / "Code/old-web/package.json"));
  EXPECT_TRUE(exists(home / "Code/fresh-web/node_modules/react/index.js"));
  const QString freed = screen->footerLeading()->findChild<QLabel*>("message")->text();
  EXPECT_TRUE(freed.startsWith("Freed ")) << freed.toStdString();
  EXPECT_EQ(History::all().size(), 2u);

  projects.window.setPane(Pane::history);
  auto* history = dynamic_cast<HistoryView*>(projects.window.detail());
  ASSERT_NE(history, nullptr);
  ASSERT_TRUE(processEventsUntil([&] { return !history->loading(); }));
  auto names = historyNames(*history);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"~/Code/old-web/.next", "~/Code/old-web/node_modules"}));
}

// Two projects worked on today, nothing ticked. The user removes web's node_modules from its row's
// menu and, while that removal runs, api's the same way: the second is done once the first has
// ended, and the result tells both. Meanwhile the caption counts what is being done, never the
// ticks (none) left in the list.
TEST(ProjectsFlow, ARemovalConfirmedWhileAnotherRunsIsDoneAfterIt) {
  FixtureHome home;
  keepTheDashboardIdle();
  Prefs::setBool(Prefs::Key::onboarded, true);
  for (const std::string project : {"web", "api"}) {
    writeFile(home / ("Code/" + project + "/package.json"), "{}");
    allocateFile(home / ("Code/" + project + "/node_modules/x/index.js"), 100'000);
  }
  ProjectsWindow projects;
  ListScreen* screen = projects.screen;
  ASSERT_NE(screen, nullptr);
  CleanupList& pane = projects.pane;
  ASSERT_TRUE(pane.loaded());
  ASSERT_TRUE(pane.selectedItems().empty());
  // Each item's work waits until the test lets it go; let go before the window closes, whatever
  // happens.
  struct HeldRemovals {
    std::shared_ptr<Gate> gate = std::make_shared<Gate>();
    HeldRemovals() {
      gate->close();
      Road::setSeams({.beforeWork = [gate = gate](const Road::Item&) { gate->pass(); }});
    }
    ~HeldRemovals() {
      gate->open();
      Road::setSeams({});
    }
  } removals;
  Gate& held = *removals.gate;
  const auto caption = [&] { return screen->header()->findChildren<QLabel*>().at(1)->text().toStdString(); };
  // Its row's menu, "Remove This Item", and the question's answer.
  const auto remove = [&](const std::string& path) {
    for (const auto& group : pane.groups())
      for (const auto& item : group->items())
        if (item.id == path) {
          QMenu* menu = screen->contextMenu(item);
          menu->actions().back()->trigger();
          delete menu;
        }
    ASSERT_TRUE(processEventsUntil([&] { return screen->confirmation() && screen->confirmation()->isVisible(); }));
    screen->confirmation()->findChild<QPushButton*>("destructive")->click();
  };

  remove(home / "Code/web/node_modules");
  ASSERT_TRUE(processEventsUntil([&] { return held.waiting(); }));
  ASSERT_TRUE(waitForUpdates(screen));
  EXPECT_EQ(caption(), "Working… 0 of 1 done");
  remove(home / "Code/api/node_modules");
  ASSERT_TRUE(waitForUpdates(screen));
  EXPECT_EQ(caption(), "Working… 0 of 2 done");

  held.open();
  ASSERT_TRUE(processEventsUntil([&] {
    return !pane.busy() && pane.loaded() && !pane.loading() && screen->footerLeading() &&
           screen->footerLeading()->objectName() == "result";
  }));
  EXPECT_FALSE(exists(home / "Code/web/node_modules"));
  EXPECT_FALSE(exists(home / "Code/api/node_modules"));
  EXPECT_EQ(History::all().size(), 2u);
  const QString freed = screen->footerLeading()->findChild<QLabel*>("message")->text();
  EXPECT_TRUE(freed.startsWith("Freed ")) << freed.toStdString();
}
