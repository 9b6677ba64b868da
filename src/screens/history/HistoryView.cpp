#include "screens/history/HistoryView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QStackedWidget>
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

namespace {


}  // namespace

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
  pages_->addWidget(buildList());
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
  list_->setSelectionMode(QAbstractItemView::NoSelection);
  list_->setFocusPolicy(Qt::NoFocus);
  list_->setUniformItemSizes(false);
  list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  // Rows are as wide as the list: laid out again when the vertical scroll bar takes its width, so
  // no horizontal one comes up over the last row.
  list_->setResizeMode(QListView::Adjust);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->viewport()->setBackgroundRole(QPalette::Window);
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

// Read whole each time, in the order stored; the grouping sorts for display.
void HistoryView::load() {
  model_->setEntries(services_->history(), platform::homeDir());
  showEntries();
}

void HistoryView::showEntries() {
  const bool empty = model_->entries().empty();
  pages_->setCurrentWidget(empty ? static_cast<QWidget*>(empty_) : list_->parentWidget());
  summary_->setText(summaryLine(model_->entries()));
}

bool HistoryView::showsEmptyState() const { return pages_->currentWidget() == empty_; }

void HistoryView::askToClear() {
  if (confirmation_) return;
  confirmation_ = confirm(this, {clearQuestion(), clearMessage(), clearAction()},
                          [this] { clear(); });
}

// Demonstration runs leave the real file alone (their services clear nothing); the list empties
// either way, and the next load shows whatever there is to read.
void HistoryView::clear() {
  services_->clearHistory();
  model_->setEntries({}, platform::homeDir());
  showEntries();
}

void HistoryView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (event->spontaneous()) return;
  if (shownOnce_) load();
  shownOnce_ = true;
}

}  // namespace orvane::screens
