/*
 * Builds and refreshes the dashboard's widgets. buildColumn lays out the storage card, the "Ready
 * to clean" header and its list, the "Worth a look" list and the recommendations in a centred
 * scrolling column, and it must run before refresh, which writes through the pointers it sets.
 * Each list's row widgets are made once and kept in rowViews_ by pane. refresh rebuilds the sorted
 * rows from sources(), passes them to the storage card, and placeRows updates and reorders the
 * existing widgets. refreshHeader ties the progress label and the Scan All button to scanning_ and
 * step_.
 */
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "screens/overview/OverviewRowTexts.h"
#include "screens/overview/OverviewRowView.h"
#include "screens/overview/OverviewView.h"
#include "screens/overview/RecommendationsSection.h"
#include "screens/overview/StorageCard.h"
#include "ui/Prefs.h"
#include "ui/design/Colors.h"
#include "ui/design/Fonts.h"
#include "ui/design/Metrics.h"
#include "ui/design/TextLabel.h"

namespace orvane::screens {

namespace {

constexpr int columnWidth = 860;

constexpr TextOptions sectionTitle{.style = TextStyle::title3, .weight = QFont::DemiBold};
constexpr TextOptions explanation{.style = TextStyle::callout, .tone = Colors::Tone::secondary, .wrap = true};

}  // namespace

// A scrolling column at most 860 points wide, centred in wider windows.
QWidget* OverviewView::buildColumn() {
  auto* area = new QScrollArea(this);
  area->setFrameShape(QFrame::NoFrame);
  area->setWidgetResizable(true);
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  area->viewport()->setBackgroundRole(QPalette::Window);
  auto* page = new QWidget(area);
  auto* centring = new QHBoxLayout(page);
  centring->setContentsMargins(0, 0, 0, 0);
  auto* column = new QWidget(page);
  column->setMaximumWidth(columnWidth);
  centring->addWidget(column);

  auto* parts = new QVBoxLayout(column);
  parts->setContentsMargins(Metrics::screenEdge, Metrics::screenEdge, Metrics::screenEdge, Metrics::screenEdge);
  parts->setSpacing(Metrics::pageSpacing);
  storage_ = new StorageCard(column);
  parts->addWidget(storage_);
  parts->addWidget(buildHeader(column));
  // junkList_ is kept so that refresh and shownOrder can find this list again; buildRowList also
  // registers each junk row's widget in rowViews_.
  parts->addLayout(junkList_ = buildRowList(true, column));
  parts->addSpacing(Metrics::spacingTight);
  parts->addWidget(textLabel("Worth a look", sectionTitle, column));
  parts->addWidget(textLabel("Your own apps and files, and duplicates that can share space. Nothing here is junk, "
                             "so it's never counted above or selected for you.",
                             explanation, column));
  parts->addLayout(otherList_ = buildRowList(false, column));
  // The section starts hidden and gets its cards on the first refresh; a card's button comes back
  // here through act.
  recommendations_ = new RecommendationsSection([this](Recommendation::Kind kind) { act(kind); }, column);
  parts->addWidget(recommendations_);
  parts->addStretch(1);
  area->setWidget(page);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(area);
  // Callers can also reach the scroll area through the layout set on the dashboard itself.
  return area;
}

QWidget* OverviewView::buildHeader(QWidget* parent) {
  auto* header = new QWidget(parent);
  auto* line = new QHBoxLayout(header);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(Metrics::spacingMedium);
  line->addWidget(textLabel("Ready to clean", sectionTitle, header), 0, Qt::AlignBottom);
  progress_ = textLabel(QString(), {.style = TextStyle::callout, .tone = Colors::Tone::secondary}, header);
  progress_->setObjectName("progress");
  line->addWidget(progress_, 0, Qt::AlignBottom);
  line->addStretch(1);
  scanButton_ = new QPushButton("Scan All", header);
  scanButton_->setObjectName("scanAll");
  connect(scanButton_, &QPushButton::clicked, this, [this] { scanAll(); });
  line->addWidget(scanButton_, 0, Qt::AlignVCenter);
  return header;
}

QVBoxLayout* OverviewView::buildRowList(bool junk, QWidget* parent) {
  auto* list = new QVBoxLayout;
  list->setSpacing(0);
  // These rows are not sorted yet; the refresh at the end of the constructor puts them in sorted
  // order through placeRows.
  for (const OverviewRow& row : section(buildRows(sources()), junk)) {
    auto* view = new OverviewRowView(row, select_, parent);
    // placeRows looks each pane up with at(), which throws std::out_of_range for a pane with no
    // widget here, so both places must see the same set of panes.
    rowViews_[row.pane] = view;
    list->addWidget(view);
  }
  return list;
}

void OverviewView::refresh() {
  const RowSources now = sources();
  const std::vector<OverviewRow> sorted = sortRows(buildRows(now));
  // The storage card receives only the counted items that sources() gathered, so panes that are
  // not loaded add nothing to the footnote.
  storage_->setFigures(sorted, disk_, reclaimable(sorted, now.items));
  placeRows(junkList_, section(sorted, true), now.now);
  placeRows(otherList_, section(sorted, false), now.now);
  // Asked again on every refresh; setCards keeps the existing cards when the kinds have not
  // changed.
  recommendations_->setCards(screens::recommendations(seams_.access(), Prefs::anyRuleOn()));
  refreshHeader();
}

// The row widgets stay; only their figures and their places change.
void OverviewView::placeRows(QVBoxLayout* list, const std::vector<OverviewRow>& rows, TimePoint now) {
  // Example: the rows sorted as [trash, caches] while the layout holds [caches, trash]. At k=0,
  // trash sits at index 1, so it is removed and inserted at 0, giving [trash, caches]; at k=1,
  // caches is already at 1. Placing rows front to back leaves the first rows.size() entries in
  // sorted order.
  for (std::size_t k = 0; k < rows.size(); ++k) {
    OverviewRowView* view = rowViews_.at(rows[k].pane);
    view->setRow(rows[k], now);
    // Only the first row of each list goes without a divider.
    view->setDivided(k > 0);
    if (list->indexOf(view) != static_cast<int>(k)) {
      list->removeWidget(view);
      list->insertWidget(static_cast<int>(k), view);
    }
  }
}

void OverviewView::refreshHeader() {
  progress_->setText(scanProgress(step_));
  // The text follows step_ even while hidden; only the visibility follows scanning_.
  progress_->setVisible(scanning_);
  scanButton_->setText(scanning_ ? "Scanning…" : "Scan All");
  // Disabling the focused button would hand the focus to the next control down the page, and the
  // scroll area would scroll that one into view: the dashboard keeps the focus instead.
  if (scanning_ && scanButton_->hasFocus()) setFocus(Qt::OtherFocusReason);
  scanButton_->setEnabled(!scanning_);
}

OverviewRowView* OverviewView::rowView(Pane pane) const {
  auto found = rowViews_.find(pane);
  // Null for a pane that buildRowList made no widget for.
  return found == rowViews_.end() ? nullptr : found->second;
}

std::vector<Pane> OverviewView::shownOrder(bool junk) const {
  QVBoxLayout* list = junk ? junkList_ : otherList_;
  std::vector<Pane> order;
  for (int i = 0; i < list->count(); ++i)
    if (auto* view = dynamic_cast<OverviewRowView*>(list->itemAt(i)->widget())) order.push_back(view->row().pane);
  return order;
}

}  // namespace orvane::screens
