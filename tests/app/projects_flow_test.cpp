// The Projects screen in the main window on a real home folder: it scans on first showing,
// pre-selects the artefacts of a project untouched for a month, asks before it deletes, deletes,
// records the removal and says what it freed; the history screen then lists it.
#include <gtest/gtest.h>

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include "app/MainWindow.h"
#include "core/CleanupList.h"
#include "core/History.h"
#include "fixtures/Fixtures.h"
#include "screens/history/HistoryModel.h"
#include "screens/history/HistoryView.h"
#include "screens/list/ListModel.h"
#include "screens/list/ListScreen.h"
#include "support/QtApp.h"
#include "ui/Prefs.h"
#include "ui/design/ActionFooter.h"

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

  MainWindow window(MainWindow::Start{.pane = Pane::projects});
  window.resize(1180, 780);
  window.show();
  auto* screen = dynamic_cast<ListScreen*>(window.detail());
  ASSERT_NE(screen, nullptr);
  CleanupList& pane = *window.models().pane(Pane::projects);
  ASSERT_TRUE(processEventsUntil([&] { return pane.loaded() && !pane.loading(); }));

  // Two groups, the stale one's artefacts selected and the fresh one's not.
  const auto& groups = screen->model()->groups();
  ASSERT_EQ(groups.size(), 2u);
  std::vector<std::string> selected;
  for (const auto& item : pane.selectedItems()) selected.push_back(item.id);
  std::sort(selected.begin(), selected.end());
  EXPECT_EQ(selected, (std::vector<std::string>{home / "Code/old-web/.next", home / "Code/old-web/node_modules"}));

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

  window.setPane(Pane::history);
  auto* history = dynamic_cast<HistoryView*>(window.detail());
  ASSERT_NE(history, nullptr);
  ASSERT_TRUE(processEventsUntil([&] { return !history->loading(); }));
  auto names = historyNames(*history);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"~/Code/old-web/.next", "~/Code/old-web/node_modules"}));
}
