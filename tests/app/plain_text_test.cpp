#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QHelpEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTextDocument>
#include <QToolTip>

#include "app/MainWindow.h"
#include "app/ScreenTable.h"
#include "core/History.h"
#include "core/Safety.h"
#include "fixtures/Fixtures.h"
#include "fixtures/PastedBash.h"
#include "fixtures/TrashHome.h"
#include "platform/Mounts.h"
#include "screens/lens/LensList.h"
#include "screens/lens/LensView.h"
#include "screens/lens/TreemapView.h"
#include "screens/list/ListScreen.h"
#include "screens/overview/OverviewView.h"
#include "screens/overview/RecommendationsSection.h"
#include "screens/trash/TrashView.h"
#include "support/QtApp.h"
#include "ui/AccessProbe.h"
#include "ui/AccessSettings.h"
#include "ui/WindowModels.h"

using namespace orvane;
using namespace orvane::screens;
using namespace orvane::testing;

namespace {

// Names a crafted file or folder may have: markup tags, an entity, and a line that closes a quote
// and runs a command once rendered. Each is one name (no "/"), found by its word in whatever text
// shows it.
struct Name {
  QString full, word;
};
const std::vector<Name> names = {{"<b>orvbold", "orvbold"},
                                 {"<i>orvtilt", "orvtilt"},
                                 {"orvamp&amp;b", "orvamp"},
                                 {"<i>&#39;;touch${IFS}orvtouch;&#39;<", "orvtouch"}};

// What the user reads of a text a widget shows in `format`.
QString readable(Qt::TextFormat format, const QString& text) {
  if (format == Qt::PlainText || (format == Qt::AutoText && !Qt::mightBeRichText(text))) return text;
  QTextDocument document;
  document.setHtml(text);
  return document.toPlainText();
}

// Every text on screen that shows a name, checked to show it as it is. Item rows are painted as
// plain text by their delegates: for them the text handed to the painter is checked.
struct Walk {
  std::map<std::string, std::set<std::string>> seen;  // per screen, the kinds of text a name showed in

  void text(const std::string& screen, const std::string& kind, const QWidget* widget, Qt::TextFormat format,
            const QString& text) {
    for (const Name& name : names) {
      if (!text.contains(name.word)) continue;
      seen[screen].insert(kind);
      EXPECT_TRUE(readable(format, text).contains(name.full))
          << screen << ", " << kind << " " << widget->metaObject()->className() << " "
          << widget->objectName().toStdString() << ": " << text.toStdString() << "\nreads "
          << readable(format, text).toStdString();
    }
  }

  // The tooltip Qt shows for a help event at `at`: a label of its own, hidden again at once.
  void tooltip(const std::string& screen, QWidget* widget, QPoint at) {
    hideTooltip();
    QHelpEvent help(QEvent::ToolTip, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &help);
    if (QLabel* tip = tooltipLabel()) text(screen, "tooltip", widget, tip->textFormat(), tip->text());
    hideTooltip();
  }
  static QLabel* tooltipLabel() {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top->objectName() == "qtooltip_label" && top->isVisible()) return qobject_cast<QLabel*>(top);
    return nullptr;
  }
  static void hideTooltip() {
    if (QLabel* tip = tooltipLabel()) tip->hide();
  }

  void items(const std::string& screen, QAbstractItemView* view) {
    QAbstractItemModel* model = view->model();
    if (!model) return;
    std::function<void(const QModelIndex&)> rows = [&](const QModelIndex& parent) {
      for (int row = 0; row < model->rowCount(parent); ++row)
        for (int column = 0; column < model->columnCount(parent); ++column) {
          const QModelIndex index = model->index(row, column, parent);
          text(screen, "item", view, Qt::PlainText, index.data().toString());
          const QRect rect = view->visualRect(index);
          if (rect.isValid() && view->viewport()->rect().contains(rect.center()))
            tooltip(screen, view->viewport(), rect.center());
          if (column == 0) rows(index);
        }
    };
    rows(QModelIndex());
  }

  // Every window shown now: its labels, message boxes, tooltips and item rows.
  void everything(const std::string& screen) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (!top->isVisible() || top->objectName() == "qtooltip_label") continue;
      const std::string kind = qobject_cast<QMessageBox*>(top) ? "message box" : "label";
      for (QLabel* label : top->findChildren<QLabel*>())
        if (label->window() == top && label->isVisible()) text(screen, kind, label, label->textFormat(), label->text());
      for (QWidget* widget : top->findChildren<QWidget*>()) {
        if (widget->window() != top || !widget->isVisible()) continue;
        if (!widget->toolTip().isEmpty()) tooltip(screen, widget, widget->rect().center());
        if (auto* view = qobject_cast<QAbstractItemView*>(widget)) items(screen, view);
        // Views that draw their own items (the treemap) answer help events by position.
        else if (dynamic_cast<TreemapView*>(widget))
          for (int y = 4; y < widget->height(); y += 12)
            for (int x = 4; x < widget->width(); x += 12) tooltip(screen, widget, {x, y});
      }
    }
  }
};

bool holdsName(const std::string& text) {
  for (const Name& name : names)
    if (QString::fromStdString(text).contains(name.word)) return true;
  return false;
}

// The confirmation the screen asks before it removes a named item; null where it shows none.
QMessageBox* askToRemoveANamedItem(MainWindow& window, Pane pane) {
  QWidget* detail = window.detail();
  if (auto* list = dynamic_cast<ListScreen*>(detail)) {
    for (const GroupPtr& group : window.models().pane(pane)->groups())
      for (const OrvItem& item : group->items())
        if (holdsName(item.name)) {
          list->ask(item, item.action, "Remove");
          return list->confirmation();
        }
  }
  if (auto* trash = dynamic_cast<TrashView*>(detail)) {
    for (const TrashItem& item : window.models().trash.items())
      if (holdsName(item.name)) {
        trash->ask({.kind = TrashView::Confirm::Kind::remove, .items = {item}});
        return trash->confirmation();
      }
  }
  if (auto* lens = dynamic_cast<LensView*>(detail)) {
    const std::vector<NodePtr>& items = lens->list()->rows()->items();
    for (std::size_t i = 0; i < items.size(); ++i)
      if (holdsName(items[i]->name)) {
        lens->setSelected(true, static_cast<int>(i), items, false);
        lens->askToMove();
        return lens->confirmation();
      }
  }
  return nullptr;
}

}  // namespace

// Every screen of the main window on a home whose files and folders are named with markup: each
// label, message box, tooltip and item row that shows such a name shows it as it is, and so does
// the advice that mends a Trash folder in the way, whose command reads as it was built.
TEST(PlainText, EveryScreenShowsNamesAsTheyAre) {
  TrashHome t;
  const FixtureHome& home = t.home;
  keepTheDashboardIdle();
  for (const Name& name : names) {
    const std::string n = name.full.toStdString();
    t.trash(n, home / ("Documents/" + n + "/" + n));
    writeFile(home / (".cache/" + n + "/data"), "cache");
    writeFile(home / ("Downloads/" + n + ".deb"), "deb");
    writeFile(home / ("code/" + n + "/package.json"), "{}");
    writeFile(home / ("code/" + n + "/node_modules/x/index.js"), "x");
    allocateFile(home / ("Documents/" + n + "/" + n + ".bin"), 2 << 20);  // Darur Adur lists from 1 MiB
    (void)History::record("Trash", home / ("Documents/" + n), 1000, std::nullopt);
  }
  OrvSettings::setRoots({home.path(), home / ("code/" + names[0].full.toStdString())});  // a chip of the roots bar names it
  MainWindow window({}, Services::real());
  window.resize(1200, 900);
  window.show();
  runQueuedEvents();
  Walk walk;
  for (const ScreenEntry& entry : screenTable()) {
    SCOPED_TRACE(entry.title);
    window.setPane(entry.pane);
    if (OrvPane* pane = window.models().pane(entry.pane)) {
      pane->load();
      ASSERT_TRUE(processEventsUntil([&] { return pane->loaded() && !pane->loading(); }));
    }
    QWidget* detail = window.detail();
    if (entry.pane == Pane::trash) {
      ASSERT_TRUE(processEventsUntil([&] { return window.models().trash.loaded(); }));
    }
    // The named folders lie in Documents, where Darur Adur is opened.
    if (auto* lens = dynamic_cast<LensView*>(detail)) {
      lens->scanHome();
      ASSERT_TRUE(processEventsUntil([&] { return !window.models().lens.scanning() && window.models().lens.current(); }));
      for (const NodePtr& child : window.models().lens.current()->children)
        if (child->name == "Documents") lens->openFolder(child);
    }
    ASSERT_TRUE(waitForUpdates(detail));
    ASSERT_TRUE(waitForLayout(&window));
    walk.everything(entry.title);
    if (QPointer<QMessageBox> box = askToRemoveANamedItem(window, entry.pane)) {
      ASSERT_TRUE(waitForLayout(box));
      walk.everything(entry.title);
      box->reject();
      ASSERT_TRUE(processEventsUntil([&] { return !box || !box->isVisible(); }));
    }
  }

  // The data folder in a folder named to close the command's quote, its Trash a file: each place
  // that advises the command shows it as it was built, and pasted, it does only that.
  const std::string data = home / "<i>&#39;;touch${IFS}orvtouch;&#39;</i>";
  ScopedEnv dataHome("XDG_DATA_HOME", data);
  writeFile(data + "/Trash", "not a folder");
  const auto problem = accessProblem();
  ASSERT_TRUE(problem);
  const QString command = mendCommand(*problem, home.path(), platform::userName());
  ASSERT_FALSE(command.isEmpty());
  // What the user reads, and copies, of the command where it is advised: from "mv" on.
  std::vector<std::string> copied;
  const auto copy = [&] {
    for (QWidget* top : QApplication::topLevelWidgets())
      for (QLabel* label : top->findChildren<QLabel*>())
        if (label->isVisible() && label->text().contains(command)) {
          const QString shown = readable(label->textFormat(), label->text());
          return shown.mid(std::max<qsizetype>(shown.indexOf("mv "), 0)).toStdString();
        }
    return std::string();
  };
  window.setPane(std::nullopt);
  window.refreshAccess();
  window.openOnboarding();
  ASSERT_TRUE(window.onboardingOpen());
  ASSERT_TRUE(waitForLayout(&window));
  walk.everything("welcome sheet");
  copied.push_back(copy());
  QPointer<QDialog> sheet = window.findChild<QDialog*>("onboarding");
  ASSERT_TRUE(sheet);
  sheet->reject();
  ASSERT_TRUE(processEventsUntil([&] { return !window.onboardingOpen(); }));

  window.setPane(Pane::trash);
  auto* trash = dynamic_cast<TrashView*>(window.detail());
  ASSERT_TRUE(trash);
  window.models().trash.load();
  ASSERT_TRUE(processEventsUntil([&] { return trash->content() == TrashView::Content::denied; }));
  ASSERT_TRUE(waitForUpdates(trash));
  ASSERT_TRUE(waitForLayout(&window));
  walk.everything("Trash, denied");
  copied.push_back(copy());

  window.setPane(std::nullopt);
  auto* overview = dynamic_cast<OverviewView*>(window.detail());
  ASSERT_TRUE(overview);
  ASSERT_TRUE(processEventsUntil([&] { return overview->recommendations()->button(Recommendation::Kind::access); }));
  overview->recommendations()->button(Recommendation::Kind::access)->click();
  QPointer<QMessageBox> advice = window.findChild<QMessageBox*>("accessSettings");
  ASSERT_TRUE(advice);
  ASSERT_TRUE(waitForLayout(advice));
  walk.everything("How to Fix");
  copied.push_back(copy());
  advice->close();

  std::vector<std::string> pasted = {"mv() { printf '%s\\n' \"$@\"; }"};
  std::string moves;
  for (const std::string& line : copied) {
    EXPECT_EQ(line, command.toStdString());
    pasted.push_back(line);
    moves += "-n\n-T\n" + data + "/Trash\n" + data + "/Trash.old\n";
  }
  EXPECT_EQ(pasteIntoBash(pasted, home.path()), moves);
  EXPECT_FALSE(exists(home / "orvtouch"));

  // Each screen that shows these names showed them somewhere the walk could see.
  using Kinds = std::set<std::string>;
  const std::map<std::string, Kinds> expected = {
      {"Smart Clean", {"item", "message box"}},
      {"Darur Adur", {"item", "tooltip"}},
      {"Trash", {"item"}},
      {"Projects", {"item", "label", "tooltip"}},
      {"History", {"item", "tooltip"}},
      {"welcome sheet", {"label"}},
      {"Trash, denied", {"label"}},
      {"How to Fix", {"message box"}},
  };
  for (const auto& [screen, kinds] : expected)
    for (const std::string& kind : kinds) EXPECT_TRUE(walk.seen[screen].count(kind)) << screen << ": no " << kind;
}
