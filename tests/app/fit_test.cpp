// Every text the windows show fits the rectangle it is given: each screen in demonstration mode at
// the window's own size, at 1× and at 2× (a child process per scale, QT_SCALE_FACTOR=2, since the
// scale is fixed when the application starts).
#include <gtest/gtest.h>

#include <cmath>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QStyleOptionToolButton>
#include <QTabWidget>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>

#include "app/MainWindow.h"
#include "app/OrvaneApp.h"
#include "app/SettingsWindow.h"
#include "app/TrayPanel.h"
#include "app/Updater.h"
#include "ui/WindowModels.h"
#include "core/Demo.h"
#include "core/ScanCache.h"
#include "demo/DemoData.h"
#include "fixtures/DemoChild.h"
#include "fixtures/Fixtures.h"
#include "support/QtApp.h"
#include "ui/design/ListRows.h"

using namespace orvane;
using namespace orvane::testing;

namespace {

QString plain(const QString& text) {
  QString shown = text;
  shown.replace("&&", QChar(0x1)).remove('&').replace(QChar(0x1), "&");
  return shown;
}

// A text elided on purpose says so by carrying the whole text in its tooltip.
bool elidedOnPurpose(const QWidget* widget, const QString& text) {
  return !widget->toolTip().isEmpty() && widget->toolTip().contains(plain(text));
}

std::string where(const QWidget* widget, const QString& text, const QSize& need, const QRect& room) {
  return std::string(widget->metaObject()->className()) + " \"" + text.toStdString() + "\" (" +
         widget->objectName().toStdString() + "): needs " + std::to_string(need.width()) + "×" +
         std::to_string(need.height()) + ", has " + std::to_string(room.width()) + "×" + std::to_string(room.height());
}

// What a label's text needs, laid out as the label lays it out: wrapped at the room's width when
// it wraps, else on its own lines.
QSize labelNeed(const QLabel* label, const QRect& room) {
  const QString text = label->text();
  const bool rich = label->textFormat() == Qt::RichText ||
                    (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
  if (rich) {
    QTextDocument document;
    document.setDocumentMargin(0);
    document.setDefaultFont(label->font());
    document.setHtml(text);
    if (label->wordWrap()) document.setTextWidth(room.width());
    const int ideal = static_cast<int>(std::ceil(document.idealWidth()));
    return {label->wordWrap() ? std::min(ideal, room.width()) : ideal,
            static_cast<int>(std::ceil(document.size().height()))};
  }
  const int flags = Qt::TextExpandTabs | (label->wordWrap() ? Qt::TextWordWrap : 0);
  const QRect bounds(0, 0, label->wordWrap() ? room.width() : 1 << 20, 1 << 20);
  return label->fontMetrics().boundingRect(bounds, flags, text).size();
}

std::optional<std::string> labelCut(const QLabel* label) {
  const QString text = label->text();
  if (text.isEmpty() || !label->pixmap().isNull() || elidedOnPurpose(label, text)) return std::nullopt;
  const int margin = label->margin();
  const QRect room = label->contentsRect().adjusted(margin, margin, -margin, -margin);
  const QSize need = labelNeed(label, room);
  if (need.width() <= room.width() && need.height() <= room.height()) return std::nullopt;
  return where(label, text, need, room);
}

// The room a button's style leaves its label, and what the text (with the icon beside it) needs.
std::optional<std::string> buttonCut(const QAbstractButton* button) {
  const QString text = plain(button->text());
  if (text.isEmpty() || elidedOnPurpose(button, text)) return std::nullopt;
  const QFontMetrics metrics = button->fontMetrics();
  const int iconWidth = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
  QSize need(metrics.horizontalAdvance(text) + iconWidth, metrics.height());
  QRect room;
  if (const auto* tool = qobject_cast<const QToolButton*>(button)) {
    // Without an icon, an icon-only tool button shows its text instead.
    if (tool->toolButtonStyle() == Qt::ToolButtonIconOnly && !tool->icon().isNull()) return std::nullopt;
    need = tool->sizeHint();
    // A drop-down that is not split in two draws its arrow in the corner, over whatever the label
    // leaves there, and its size hint counts no room for it.
    if (tool->menu() && tool->popupMode() != QToolButton::MenuButtonPopup) {
      QStyleOptionToolButton option;
      option.initFrom(tool);
      need.rwidth() += tool->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, tool);
    }
    room = tool->rect();
  } else {
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    QStyle::SubElement element = QStyle::SE_PushButtonContents;
    if (qobject_cast<const QCheckBox*>(button)) element = QStyle::SE_CheckBoxContents;
    if (qobject_cast<const QRadioButton*>(button)) element = QStyle::SE_RadioButtonContents;
    if (const auto* push = qobject_cast<const QPushButton*>(button)) {
      if (push->isFlat()) option.features |= QStyleOptionButton::Flat;
      if (push->menu()) need.rwidth() += button->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, button);
    }
    room = button->style()->subElementRect(element, &option, button);
  }
  if (need.width() <= room.width() && need.height() <= room.height()) return std::nullopt;
  return where(button, text, need, room);
}

// The "select all" row the lists of Darur Adur and the Trash paint at their top: its shortcut hint
// shows whole.
std::optional<std::string> selectAllCut(const QListView* list) {
  const QModelIndex first = list->model() ? list->model()->index(0, 0) : QModelIndex();
  if (!first.isValid()) return std::nullopt;
  const ListRows::SelectAllRow row = ListRows::selectAllRow(list->visualRect(first), first.data().toString());
  if (row.hintText == ListRows::selectHint()) return std::nullopt;
  return "the select-all hint \"" + ListRows::selectHint().toStdString() + "\" (" + list->objectName().toStdString() +
         ") shows as \"" + row.hintText.toStdString() + "\" in " + std::to_string(row.hint.width()) + " px";
}

// Every shown label and button of `root` whose text does not fit.
std::vector<std::string> cutTexts(QWidget* root) {
  std::vector<std::string> cut;
  for (QListView* list : root->findChildren<QListView*>())
    if (list->isVisible() && (list->objectName() == "lensList" || list->objectName() == "trashList"))
      if (auto found = selectAllCut(list)) cut.push_back(*found);
  for (QLabel* label : root->findChildren<QLabel*>())
    if (label->isVisible())
      if (auto found = labelCut(label)) cut.push_back(*found);
  for (QAbstractButton* button : root->findChildren<QAbstractButton*>())
    if (button->isVisible())
      if (auto found = buttonCut(button)) cut.push_back(*found);
  return cut;
}

// The screens show what their models hold and every layout has come to rest.
void settle(QWidget* root) {
  EXPECT_TRUE(waitForUpdates(root));
  EXPECT_TRUE(waitForLayout(root));
}

void expectFits(QWidget* root, const std::string& what) {
  settle(root);
  for (const std::string& cut : cutTexts(root)) ADD_FAILURE() << what << ": " << cut;
}

const char* scale() { return std::getenv("QT_SCALE_FACTOR") ? "2×" : "1×"; }

}  // namespace

// The checker itself, on widgets made to fit and made too small.
TEST(TextFit, FindsTextsCutShortAndSparesThoseElidedOnPurpose) {
  QWidget window;
  window.resize(600, 400);
  auto* whole = new QLabel("Whole and roomy.", &window);
  whole->adjustSize();
  auto* clipped = new QLabel("Cut at the right edge.", &window);
  clipped->resize(60, 20);
  auto* wrapped = new QLabel("Wrapped into three lines but given the height of one.", &window);
  wrapped->setWordWrap(true);
  wrapped->resize(120, wrapped->fontMetrics().height());  // one line for three
  auto* elided = new QLabel("Large & Old Fil…", &window);
  elided->setToolTip("Large & Old Files");
  elided->resize(20, 20);
  auto* button = new QPushButton("Package manager", &window);
  button->resize(50, 30);
  auto* roomy = new QPushButton("&Open", &window);
  roomy->resize(roomy->sizeHint());
  // A drop-down: a tool button draws its arrow in the corner, a push button beside its text.
  auto* cornered = new QToolButton(&window);
  cornered->setText("Sort: Size");
  cornered->setPopupMode(QToolButton::InstantPopup);
  cornered->setMenu(new QMenu(cornered));
  cornered->resize(cornered->sizeHint());
  auto* menuButton = new QPushButton("Sort: Name", &window);
  menuButton->setMenu(new QMenu(menuButton));
  menuButton->resize(menuButton->sizeHint());
  window.show();
  settle(&window);
  const std::vector<std::string> cut = cutTexts(&window);
  auto mentions = [&](const QWidget* widget) {
    for (const std::string& line : cut)
      if (line.find(plain(widget->property("text").toString()).toStdString()) != std::string::npos) return true;
    return false;
  };
  EXPECT_FALSE(mentions(whole));
  EXPECT_TRUE(mentions(clipped));
  EXPECT_TRUE(mentions(wrapped));
  EXPECT_FALSE(mentions(elided));
  EXPECT_TRUE(mentions(button));
  EXPECT_FALSE(mentions(roomy));
  EXPECT_TRUE(mentions(cornered));
  EXPECT_FALSE(mentions(menuButton));
}

// A text set in a turn of the loop that follows a quiet one (a figure worked out off the window's
// thread arriving, as the tray panel's Quick Clean figure does) asks for its layout only in the
// turn after: the wait for the layout sees the button's new need and waits for its new width.
TEST(TextFit, ALayoutIsAwaitedAfterATextArrivesInAQuietTurn) {
  QWidget window;
  auto* row = new QHBoxLayout(&window);
  auto* button = new QPushButton("Clean …", &window);
  row->addWidget(button);
  row->addStretch(1);
  window.resize(400, 60);
  window.show();
  ASSERT_TRUE(waitForLayout(&window));
  // The first turn of the wait is quiet; the figure comes in the next.
  QTimer::singleShot(0, &window, [&] { QTimer::singleShot(0, &window, [&] { button->setText("Clean 6.22 GB"); }); });
  ASSERT_TRUE(waitForLayout(&window));
  EXPECT_EQ(button->text(), "Clean 6.22 GB");
  EXPECT_GE(button->width(), button->sizeHint().width());
}

// Every screen as the screenshots show it: the sample Trash and the scanned sample tree come from
// the providers' and the core's own demonstration guards, which read the process's switch, so
// this runs in a fresh copy of the program (at each scale) with ORVANE_DEMO set.
TEST(TextFitDemoChild, EveryScreenAtTheWindowsSize) {
  if (!std::getenv("ORVANE_FIT_DEMO_CHILD")) GTEST_SKIP() << "runs inside the demonstration check only";
  ASSERT_TRUE(Demo::on());
  DemoData::install();
  OrvaneApp shell({});  // the windows, the settings and the tray panel take its services, the samples
  keepTheDashboardIdle();
  const std::string at = std::string(" at ") + scale();
  for (Pane pane : allPanes()) {
    MainWindow window({.pane = pane});
    window.resize(1180, 780);
    window.show();
    if (CleanupList* model = window.models().pane(pane)) {
      EXPECT_TRUE(processEventsUntil([&] { return model->loaded(); })) << rawValue(pane);
    }
    expectFits(&window, std::string(rawValue(pane)) + at);
  }

  {
    // Darur Adur once more, with the sample tree scanned.
    ScopedEnv scan("ORVANE_LENS_SCAN", "/");
    MainWindow window({.pane = Pane::lens});
    window.resize(1180, 780);
    window.show();
    EXPECT_TRUE(processEventsUntil([&] { return window.models().lens.root() != nullptr; }));
    expectFits(&window, "lens, scanned" + at);
  }

  MainWindow window({.pane = Pane::overview, .onboarding = true});
  window.resize(1180, 780);
  window.show();
  ASSERT_TRUE(processEventsUntil([&] { return window.onboardingOpen(); }));
  for (QDialog* sheet : window.findChildren<QDialog*>())
    if (sheet->isVisible()) expectFits(sheet, "onboarding" + at);

  // With a version feed, so that the Updates tab is there too.
  Updater withFeed({QUrl("http://127.0.0.1:9/version.json"), "1.0.0"});
  SettingsWindow settings({.updater = &withFeed});
  settings.show();
  for (int tab = 0; tab < settings.tabs()->count(); ++tab) {
    settings.tabs()->setCurrentIndex(tab);
    expectFits(&settings, "settings " + settings.tabs()->tabText(tab).toStdString() + at);
  }

  TrayPanel panel;
  panel.setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
  panel.placeBeside(QRect());
  panel.show();
  // Its figure is measured off the window's thread; what is checked is the button showing it.
  EXPECT_TRUE(processEventsUntil([&] { return !panel.cleanButton()->text().endsWith(QString::fromUtf8("…")); }))
      << panel.cleanButton()->text().toStdString();
  expectFits(&panel, "tray panel" + at);
}

TEST(TextFit, EveryScreenAtOneTime) {
  ScopedEnv one("QT_SCALE_FACTOR", std::nullopt);
  expectPassInDemoChild("TextFitDemoChild.*", "ORVANE_FIT_DEMO_CHILD", 1);
}

TEST(TextFit, EveryScreenAtTwice) {
  ScopedEnv twice("QT_SCALE_FACTOR", "2");
  expectPassInDemoChild("TextFitDemoChild.*", "ORVANE_FIT_DEMO_CHILD", 1);
}
