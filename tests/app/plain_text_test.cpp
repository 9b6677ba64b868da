#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <map>
#include <set>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTextDocument>
#include <QToolButton>
#include <QToolTip>

#include "app/MainWindow.h"
#include "app/ScreenTable.h"
#include "core/History.h"
#include "core/Safety.h"
#include "fixtures/Fixtures.h"
#include "fixtures/PastedBash.h"
#include "fixtures/TrashHome.h"
#include "platform/Mounts.h"
#include "screens/history/HistoryView.h"
#include "screens/lens/LensList.h"
#include "screens/lens/LensView.h"
#include "screens/lens/TreemapView.h"
#include "screens/list/ListScreen.h"
#include "screens/overview/OverviewView.h"
#include "screens/overview/RecommendationsSection.h"
#include "screens/trash/TrashView.h"
#include "support/QtApp.h"
#include "ui/design/PlainText.h"
#include "ui/AccessProbe.h"
#include "ui/AccessSettings.h"
#include "ui/WindowModels.h"

using namespace orvane;
using namespace orvane::screens;
using namespace orvane::testing;

namespace {

// Names a crafted file or folder may have: markup tags, an entity, and a line that closes a quote
// and runs a command once rendered; an '&' Qt would take for a keyboard mnemonic, a right-to-left
// override that draws "rtlexe.txt" for it, and a line break that draws only the line after it.
// Each is one name (no "/"), found by its word in whatever text shows it; `shown` is how every
// text shows it: as it is, with the characters that don't show written as the command line
// writes them.
struct Name {
  QString full, word, shown;
};
const std::vector<Name> names = {{"<b>orvbold", "orvbold", "<b>orvbold"},
                                 {"<i>orvtilt", "orvtilt", "<i>orvtilt"},
                                 {"orvamp&amp;b", "orvamp", "orvamp&amp;b"},
                                 {"<i>&#39;;touch${IFS}orvtouch;&#39;<", "orvtouch", "<i>&#39;;touch${IFS}orvtouch;&#39;<"},
                                 {"orvR&D", "orvR", "orvR&D"},
                                 {"orvrtl\u202etxt.exe", "orvrtl", "orvrtl\\u202etxt.exe"},
                                 {"orvline1\norvline2", "orvline1", "orvline1\\norvline2"}};

// The three names whose look Qt changes unless told: the '&', the override and the line break.
bool drawnDifferently(const Name& name) { return name.word == "orvR" || name.word == "orvrtl" || name.word == "orvline1"; }

// The texts a widget paints, run by run as they reach the paint engine, which draws nothing: what
// the user sees of a button (its '&' taken for a mnemonic or not), a row a delegate paints, or a
// treemap tile, whatever text the widget holds.
class PaintedTexts : public QPaintDevice {
 public:
  explicit PaintedTexts(QSize size) : size_(size) {}
  ~PaintedTexts() override = default;
  QPaintEngine* paintEngine() const override { return &engine_; }
  const QStringList& texts() const { return engine_.texts; }

 protected:
  int metric(PaintDeviceMetric metric) const override {
    switch (metric) {
      case PdmWidth: return size_.width();
      case PdmHeight: return size_.height();
      case PdmWidthMM: return size_.width() * 254 / 960;
      case PdmHeightMM: return size_.height() * 254 / 960;
      case PdmNumColors: return std::numeric_limits<int>::max();
      case PdmDepth: return 32;
      case PdmDpiX:
      case PdmDpiY:
      case PdmPhysicalDpiX:
      case PdmPhysicalDpiY: return 96;
      case PdmDevicePixelRatio: return 1;
      case PdmDevicePixelRatioScaled: return static_cast<int>(devicePixelRatioFScale());
      default: return 0;
    }
  }

 private:
  struct Engine : QPaintEngine {
    Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawTextItem(const QPointF&, const QTextItem& item) override { texts << item.text(); }
    Type type() const override { return User; }
    QStringList texts;
  };
  mutable Engine engine_;
  QSize size_;
};

// What Qt shows of a text where '&' marks a mnemonic: "&&" is an '&', a single '&' goes.
QString withoutMnemonics(const QString& text) {
  QString shown;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 1 < text.size()) ++i;
    else if (text[i] == '&') continue;
    shown += text[i];
  }
  return shown;
}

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

  std::map<std::string, std::set<QString>> painted;     // per screen, the words of the names painted whole

  void text(const std::string& screen, const std::string& kind, const QWidget* widget, Qt::TextFormat format,
            const QString& text) {
    for (const Name& name : names) {
      if (!text.contains(name.word)) continue;
      seen[screen].insert(kind);
      EXPECT_TRUE(readable(format, text).contains(name.shown))
          << screen << ", " << kind << " " << widget->metaObject()->className() << " "
          << widget->objectName().toStdString() << ": " << text.toStdString() << "\nreads "
          << readable(format, text).toStdString();
    }
  }

  // Each run of text `top` paints that holds a name's word holds the name as shown from there on,
  // up to where the run ends cut short ("…") when the name doesn't fit.
  void paint(const std::string& screen, QWidget* top) {
    PaintedTexts device(top->size());
    top->render(&device);
    for (const QString& run : device.texts())
      for (const Name& name : names) {
        const qsizetype at = run.indexOf(name.word);
        if (at < 0) continue;
        QString tail = run.mid(at);
        const qsizetype cut = tail.indexOf(QChar(0x2026));
        if (cut >= 0) tail.truncate(cut);
        const QString whole = name.shown.mid(name.shown.indexOf(name.word));
        const bool fits = cut >= 0 ? whole.startsWith(tail) : tail.startsWith(whole);
        EXPECT_TRUE(fits) << screen << ", painted in " << top->metaObject()->className() << " "
                          << top->objectName().toStdString() << ": " << run.toStdString() << "\nwhere "
                          << whole.toStdString() << " was due";
        if (fits && cut < 0) painted[screen].insert(name.word);
      }
  }

  // The entries of a menu where Qt reads '&' as a mnemonic.
  void actions(const std::string& screen, const QWidget* owner, const QList<QAction*>& entries) {
    for (const QAction* entry : entries) {
      if (entry->menu()) actions(screen, owner, entry->menu()->actions());
      text(screen, "menu entry", owner, Qt::PlainText, withoutMnemonics(entry->text()));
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
    std::vector<QPointer<QWidget>> tops;
    for (QWidget* top : QApplication::topLevelWidgets()) tops.emplace_back(top);
    for (QWidget* top : tops) {
      if (!top || !top->isVisible() || top->objectName() == "qtooltip_label") continue;
      const std::string kind = qobject_cast<QMessageBox*>(top) ? "message box" : "label";
      for (QLabel* label : top->findChildren<QLabel*>())
        if (label->window() == top && label->isVisible()) text(screen, kind, label, label->textFormat(), label->text());
      paint(screen, top);
      if (auto* menu = qobject_cast<QMenu*>(top)) actions(screen, menu, menu->actions());
      for (QAbstractButton* button : top->findChildren<QAbstractButton*>())
        if (button->window() == top && button->isVisible())
          text(screen, "button", button, Qt::PlainText, withoutMnemonics(button->text()));
      for (QTabBar* tabs : top->findChildren<QTabBar*>())
        for (int i = 0; tabs->window() == top && tabs->isVisible() && i < tabs->count(); ++i)
          text(screen, "tab", tabs, Qt::PlainText, withoutMnemonics(tabs->tabText(i)));
      // A help event may rebuild what it reaches (the path bar fits its buttons again): each widget
      // is looked at only while it is still there.
      std::vector<QPointer<QWidget>> widgets;
      for (QWidget* widget : top->findChildren<QWidget*>()) widgets.emplace_back(widget);
      for (QWidget* widget : widgets) {
        if (!widget || widget->window() != top || !widget->isVisible()) continue;
        if (auto* button = qobject_cast<QToolButton*>(widget); button && button->menu())
          actions(screen, button, button->menu()->actions());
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
// A message of several lines keeps its line breaks; within each line, what doesn't show is
// written out as in a name.
TEST(PlainText, AMessageKeepsItsLinesAndEscapesTheRest) {
  const std::pair<std::string, QString> cases[] = {
      {"git version 2.55.GIT\nfatal: bad object", "git version 2.55.GIT\nfatal: bad object"},
      {"orvrtl\u202etxt\n\x1b[2Jcleared\r", "orvrtl\\u202etxt\n\\x1b[2Jcleared\\r"},
      {"last\n", "last\n"},
      {"", ""},
  };
  for (const auto& [text, shown] : cases) EXPECT_EQ(shownLines(text), shown) << text;
}

TEST(PlainText, EveryScreenShowsNamesAsTheyAre) {
  TrashHome t;
  const FixtureHome& home = t.home;
  keepTheDashboardIdle();
  // A Trash record writes a line break in its path escaped, as every trasher does.
  const auto recorded = [](std::string path) {
    for (std::size_t at; (at = path.find('\n')) != std::string::npos;) path.replace(at, 1, "%0A");
    return path;
  };
  for (const Name& name : names) {
    const std::string n = name.full.toStdString();
    t.trash(n, recorded(home / ("Documents/" + n + "/" + n)));
    writeFile(home / (".cache/" + n + "/data"), "cache");
    writeFile(home / ("Downloads/" + n + ".deb"), "deb");
    writeFile(home / ("code/" + n + "/package.json"), "{}");
    writeFile(home / ("code/" + n + "/node_modules/x/index.js"), "x");
    allocateFile(home / ("Documents/" + n + "/" + n + ".bin"), 2 << 20);  // Darur Adur lists from 1 MiB
    (void)History::record("Trash", home / ("Documents/" + n), 1000, std::nullopt);
  }
  // A chip of the roots bar names each, or the list its "more" button opens.
  std::vector<std::string> roots = {home.path()};
  for (const Name& name : names)
    if (name.word == "orvbold" || drawnDifferently(name)) roots.push_back(home / ("code/" + name.full.toStdString()));
  OrvSettings::setRoots(roots);
  MainWindow window({}, Services::real());
  window.resize(1200, 900);
  window.show();
  runQueuedEvents();
  Walk walk;
  for (const ScreenEntry& entry : screenTable()) {
    SCOPED_TRACE(entry.title);
    window.setPane(entry.pane);
    if (CleanupList* pane = window.models().pane(entry.pane)) {
      pane->load();
      ASSERT_TRUE(processEventsUntil([&] { return pane->loaded() && !pane->loading(); }));
    }
    QWidget* detail = window.detail();
    if (entry.pane == Pane::trash) {
      ASSERT_TRUE(processEventsUntil([&] { return window.models().trash.loaded(); }));
    }
    if (auto* history = dynamic_cast<HistoryView*>(detail)) {
      ASSERT_TRUE(processEventsUntil([&] { return !history->loading(); }));
    }
    // The named folders lie in Documents, where Darur Adur is opened; opened in turn, each names
    // a button of the path bar.
    std::vector<NodePtr> opened;
    if (auto* lens = dynamic_cast<LensView*>(detail)) {
      lens->scanHome();
      ASSERT_TRUE(processEventsUntil([&] { return !window.models().lens.scanning() && window.models().lens.current(); }));
      for (const NodePtr& child : window.models().lens.current()->children)
        if (child->name == "Documents") lens->openFolder(child);
      for (const NodePtr& child : window.models().lens.current()->children)
        for (const Name& name : names)
          if (drawnDifferently(name) && child->name == name.full.toStdString()) opened.push_back(child);
    }
    ASSERT_TRUE(waitForUpdates(detail));
    ASSERT_TRUE(waitForLayout(&window));
    walk.everything(entry.title);
    for (const NodePtr& folder : opened) {
      auto* lens = dynamic_cast<LensView*>(detail);
      const NodePtr documents = window.models().lens.current();
      lens->openFolder(folder);
      ASSERT_TRUE(waitForUpdates(detail));
      ASSERT_TRUE(waitForLayout(&window));
      walk.everything(entry.title);
      lens->openFolder(documents);
      ASSERT_TRUE(waitForUpdates(detail));
    }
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
      {"Darur Adur", {"item", "tooltip", "button"}},
      {"Trash", {"item"}},
      {"Projects", {"item", "label", "tooltip"}},
      {"History", {"item", "tooltip"}},
      {"welcome sheet", {"label"}},
      {"Trash, denied", {"label"}},
      {"How to Fix", {"message box"}},
  };
  for (const auto& [screen, kinds] : expected)
    for (const std::string& kind : kinds) EXPECT_TRUE(walk.seen[screen].count(kind)) << screen << ": no " << kind;
  // And each painted the names Qt would draw differently, whole, as they are.
  for (const std::string screen : {"Smart Clean", "Darur Adur", "Trash", "Projects", "History"})
    for (const Name& name : names)
      if (drawnDifferently(name)) {
        EXPECT_TRUE(walk.painted[screen].count(name.word)) << screen << ": " << name.shown.toStdString() << " not painted";
      }
}
