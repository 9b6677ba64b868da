#include "screens/history/HistoryView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/Paths.h"
#include "screens/history/HistoryDelegate.h"
#include "screens/history/HistoryModel.h"
#include "screens/history/HistoryTexts.h"
#include "ui/ScanCacheWatch.h"
#include "ui/Symbols.h"
#include "ui/design/Band.h"
#include "ui/design/Colors.h"
#include "ui/design/Confirm.h"
#include "ui/design/EmptyState.h"
#include "ui/design/Fonts.h"
#include "ui/design/Metrics.h"
#include "ui/design/SymbolLabel.h"
#include "ui/design/TextLabel.h"

namespace orvane::screens {

QWidget* makeHistory(const ScreenContext& context, QWidget* parent) { return new HistoryView(context.services, parent); }

HistoryView::HistoryView(std::shared_ptr<const Services> services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)), model_(new HistoryModel(this)) {
  setObjectName("history");
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(buildBar());
  pages_ = new QStackedWidget(this);
  empty_ = new EmptyState("clock.arrow.circlepath", emptyTitle(), emptyMessage(), std::nullopt, nullptr,
                          pages_);
  pages_->addWidget(empty_);
  // Until the first read is in, the list shows nothing rather than say that nothing was cleaned.
  pages_->setCurrentIndex(pages_->addWidget(buildList()));
  column->addWidget(pages_, 1);
  load();
  removals_ = watchRemovals(this, [this](const Removals::Change&) { load(); });
}

// The window's toolbar stands in a bar at the top of the screen: the title and Refresh.
QWidget* HistoryView::buildBar() {
  auto* bar = new QWidget(this);
  auto* line = new QHBoxLayout(bar);
  // The title lines up with the screen's, Refresh sits nearer the window's edge like a toolbar's.
  constexpr int top = 10, trailing = 12, bottom = 6;
  line->setContentsMargins(Metrics::screenEdge, top, trailing, bottom);
  auto* title = new QLabel(historyTitle(), bar);
  title->setFont(orvane::font(TextStyle::headline));
  line->addWidget(title);
  line->addStretch(1);
  refresh_ = new QToolButton(bar);
  refresh_->setObjectName("refresh");
  refresh_->setText(refreshTitle());
  refresh_->setToolTip(refreshTitle());
  setButtonSymbol(refresh_, "arrow.clockwise", Metrics::symbolRow, Colors::label);
  refresh_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  refresh_->setAutoRaise(true);
  connect(refresh_, &QToolButton::clicked, this, [this] { load(); });
  line->addWidget(refresh_);
  return bar;
}

QWidget* HistoryView::buildList() {
  auto* page = new QWidget(pages_);
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  list_ = new QListView(page);
  list_->setObjectName("historyList");
  list_->setModel(model_);
  list_->setItemDelegate(new HistoryDelegate(list_));
  list_->setFrameShape(QFrame::NoFrame);
  // Nothing in it is chosen, but the keyboard moves along its rows, and the list scrolls with it.
  list_->setSelectionMode(QAbstractItemView::NoSelection);
  list_->setFocusPolicy(Qt::StrongFocus);
  list_->setUniformItemSizes(false);
  list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  // Rows are as wide as the list, and as tall as their hint takes at that width: laid out again
  // when the list's width changes and when the vertical scroll bar takes some of it (the viewport's,
  // which eventFilter follows), so no horizontal one comes up over the last row and every hint
  // keeps all its lines.
  list_->setResizeMode(QListView::Adjust);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->viewport()->setBackgroundRole(QPalette::Window);
  list_->viewport()->installEventFilter(this);
  column->addWidget(list_, 1);
  column->addWidget(buildSummary(page));
  return page;
}

QWidget* HistoryView::buildSummary(QWidget* parent) {
  auto* bar = new Band({.fill = Band::Fill::shade, .divider = Band::Edge::top}, parent);
  auto* line = new QHBoxLayout(bar);
  line->setContentsMargins(Metrics::screenEdge, Metrics::barEdge, Metrics::screenEdge, Metrics::barEdge);
  summary_ = textLabel(QString(), {.tone = Colors::Tone::secondary}, bar);
  summary_->setObjectName("summary");
  line->addWidget(summary_);
  line->addStretch(1);
  clearButton_ = new QPushButton(clearTitle(), bar);
  clearButton_->setObjectName("clearHistory");
  connect(clearButton_, &QPushButton::clicked, this, [this] { askToClear(); });
  line->addWidget(clearButton_);
  return bar;
}

// Read whole each time, in the order stored, off the window's thread: reading it looks in the
// Trash for each move to it. The grouping sorts for display. Only the latest read is shown, and
// none started before a Clear.
void HistoryView::load() {
  const std::uint64_t started = ++loads_;
  life_.run([services = services_] { return services->history(); }, [this, started](History::Read history) {
    if (started != loads_) return;
    model_->setEntries(std::move(history), platform::homeDir());
    showEntries();
  });
}

void HistoryView::showEntries() {
  shown_ = loads_;
  const bool empty = model_->entries().empty();
  pages_->setCurrentWidget(empty ? static_cast<QWidget*>(empty_) : list_->parentWidget());
  summary_->setText(summaryLine(model_->history()));
}

bool HistoryView::showsEmptyState() const { return pages_->currentWidget() == empty_; }

bool HistoryView::loading() const { return shown_ != loads_; }

void HistoryView::askToClear() {
  if (confirmation_) return;
  confirmation_ = confirm(this, {clearQuestion(), clearMessage(), clearAction()},
                          [this] { clear(); });
}

// Demonstration runs leave the real file alone (their services clear nothing); the list empties
// either way, and the next load shows whatever there is to read.
void HistoryView::clear() {
  ++loads_;
  services_->clearHistory();
  model_->setEntries(History::Read{}, platform::homeDir());
  showEntries();
}

bool HistoryView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == list_->viewport() && event->type() == QEvent::Resize &&
      static_cast<QResizeEvent*>(event)->oldSize().width() != static_cast<QResizeEvent*>(event)->size().width())
    QTimer::singleShot(0, list_, [list = list_] { list->doItemsLayout(); });
  return QWidget::eventFilter(watched, event);
}

void HistoryView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (event->spontaneous()) return;
  if (shownOnce_) load();
  shownOnce_ = true;
}

}  // namespace orvane::screens
