/*
 * Builds and refreshes the browser face of LensView. From top to bottom it holds a breadcrumb bar,
 * a changes banner, the list and treemap side by side in a splitter, and a footer with the
 * selection and the move button. Widgets forward clicks to the view's own methods (openFolder,
 * toggleFromList, selectAll, showRowMenu, askToMove), which change model_. The refresh methods
 * then read model_ back into the widgets. refreshBrowser rebuilds the rows, the treemap and the
 * crumbs only when the folder, the measure or the model revision differs from what was last shown.
 * It always updates the back button, the picker, the summary, the banner and the footer.
 */
#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/NodePath.h"
#include "screens/lens/LensList.h"
#include "screens/lens/LensRules.h"
#include "screens/lens/LensTexts.h"
#include "screens/lens/LensView.h"
#include "screens/lens/TreemapView.h"
#include "ui/design/PlainText.h"
#include "ui/Symbols.h"
#include "ui/design/Band.h"
#include "ui/design/Colors.h"
#include "ui/design/Fonts.h"
#include "ui/design/LinkButton.h"
#include "ui/design/Metrics.h"
#include "ui/design/PaletteFollow.h"
#include "ui/design/SymbolLabel.h"
#include "ui/design/TextLabel.h"

namespace orvane::screens {

namespace {

// The list and the map start as equal halves of the screen, the map set in from the split.
constexpr int halfWidth = 470, mapPadding = 10;
// The crumb strip's scroll area is fixed to this height, so the bar does not grow with the crumbs.
constexpr int crumbHeight = 26;  // the strip of breadcrumbs

}  // namespace

QWidget* LensView::buildBrowser() {
  auto* face = new QWidget(this);
  face->setObjectName("browser");
  auto* column = new QVBoxLayout(face);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(buildBreadcrumbBar());
  column->addWidget(buildBanner());
  column->addWidget(divider(face));

  // Each list action is routed to the view method that changes the model for it.
  list_ = new LensList(model_,
                       {.toggle = [this](bool on, int index) { toggleFromList(on, index); },
                        .selectAll = [this](bool on) { selectAll(on); },
                        .open = [this](const NodePtr& folder) { openFolder(folder); },
                        .menu = [this](int item, QPoint global) { showRowMenu(item, global); }},
                       face);
  // A treemap tile opens its folder through the same openFolder as the list's chevron and the
  // crumbs.
  treemap_ = new TreemapView([this](const NodePtr& folder) { openFolder(folder); });
  auto* mapPane = new QWidget(face);
  auto* mapLayout = new QVBoxLayout(mapPane);
  mapLayout->setContentsMargins(mapPadding, mapPadding, mapPadding, mapPadding);
  mapLayout->addWidget(treemap_);
  // Keeps the splitter from squeezing the map below TreemapView::narrowest plus the padding on
  // both sides.
  mapPane->setMinimumWidth(TreemapView::narrowest + 2 * mapPadding);
  auto* split = new QSplitter(Qt::Horizontal, face);
  split->setChildrenCollapsible(false);
  split->addWidget(list_);
  split->addWidget(mapPane);
  split->setStretchFactor(0, 1);
  split->setStretchFactor(1, 1);
  // Both panes start at the same width, and the equal stretch factors share later growth evenly.
  split->setSizes({halfWidth, halfWidth});
  column->addWidget(split, 1);
  column->addWidget(buildFooter());
  return face;
}

QWidget* LensView::buildBreadcrumbBar() {
  auto* bar = new QWidget(this);
  auto* row = new QHBoxLayout(bar);
  // Set in like the list's rows, so that Back stands over the checkboxes.
  row->setContentsMargins(Metrics::listRowEdge, Metrics::toolbarPadding, Metrics::listRowEdge, Metrics::toolbarPadding);
  row->setSpacing(Metrics::spacingTight);

  back_ = new QToolButton(bar);
  back_->setObjectName("back");
  back_->setAutoRaise(true);
  setButtonSymbol(back_, "chevron.left", Metrics::symbolInline, Colors::label);
  connect(back_, &QToolButton::clicked, this, [this] {
    // At the root the expired parent would give null, but refreshBrowser disables Back there.
    if (const NodePtr shown = model_.current()) openFolder(shown->parent.lock());
  });
  row->addWidget(back_);

  auto* strip = new QScrollArea(bar);
  strip->setFrameShape(QFrame::NoFrame);
  // Neither bar is ever shown, so crumbs wider than the strip are cut off rather than scrolled by
  // a bar.
  strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  strip->setWidgetResizable(true);
  strip->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  crumbRow_ = new QWidget(strip);
  crumbRow_->setObjectName("crumbs");
  crumbLayout_ = new QHBoxLayout(crumbRow_);
  crumbLayout_->setContentsMargins(0, 0, 0, 0);
  crumbLayout_->setSpacing(Metrics::spacingHairline);
  // refreshCrumbs clears this stretch along with the crumbs and adds a new one at the end.
  crumbLayout_->addStretch(1);
  strip->setWidget(crumbRow_);
  strip->setFixedHeight(crumbHeight);
  row->addWidget(strip, 1);

  measureGroup_ = new QButtonGroup(bar);
  auto* picker = new QWidget(bar);
  picker->setToolTip(LensTexts::measureHelp());
  auto* segments = new QHBoxLayout(picker);
  segments->setContentsMargins(0, 0, 0, 0);
  segments->setSpacing(0);
  // Ids 0 and 1 mean size and real space. setRealSpace(which == 1) and refreshBrowser's
  // button(realSpace ? 1 : 0) both depend on this order.
  int id = 0;
  for (const QString& title : {LensTexts::sizeMode(), LensTexts::realSpaceMode()}) {
    auto* segment = new QToolButton(picker);
    segment->setText(title);
    segment->setCheckable(true);
    segment->setObjectName(id == 0 ? "sizeMode" : "realSpaceMode");
    measureGroup_->addButton(segment, id++);
    segments->addWidget(segment);
  }
  measureGroup_->setExclusive(true);
  // The chosen segment reads as chosen in both appearances: white on the accent colour.
  followPalette(picker, "segments", [](QWidget* widget) {
    const QString sheet = QString("QToolButton { padding: %1px %2px; } QToolButton:checked { background: %3; color: %4; "
                                  "border: none; border-radius: %5px; }")
                              .arg(Metrics::spacingHairline)
                              .arg(Metrics::spacingMedium)
                              .arg(Colors::accent(inheritedPalette(widget)).name(), Colors::onFill().name())
                              .arg(Metrics::segmentRadius);
    // The sheet is set only when it differs, so a repeated palette callback leaves the styled
    // widget alone.
    if (widget->styleSheet() != sheet) widget->setStyleSheet(sheet);
  });
  // idClicked fires on a user click but not on setChecked, so refreshBrowser checking a segment
  // does not call setRealSpace again.
  connect(measureGroup_, &QButtonGroup::idClicked, this, [this](int which) { setRealSpace(which == 1); });
  row->addWidget(picker);

  summary_ = textLabel(QString(), {.style = TextStyle::caption, .tone = Colors::Tone::secondary}, bar);
  summary_->setObjectName("summary");
  row->addSpacing(Metrics::spacingMedium);
  row->addWidget(summary_);
  row->addSpacing(Metrics::spacingTight);
  row->addWidget(scanMenuButton(bar));
  return bar;
}

QWidget* LensView::buildBanner() {
  // refreshBanner shows and hides this band.
  banner_ = new Band({.fill = Band::Fill::accentTint}, this);
  banner_->setObjectName("banner");
  auto* row = new QHBoxLayout(banner_);
  row->setContentsMargins(Metrics::listRowEdge, Metrics::spacingSmall, Metrics::listRowEdge, Metrics::spacingSmall);
  row->setSpacing(Metrics::spacingMedium);
  row->addWidget(symbolLabel("clock.arrow.2.circlepath", Metrics::symbolInline, Colors::accent, banner_));
  bannerText_ = textLabel(QString(), {.style = TextStyle::callout}, banner_);
  row->addWidget(bannerText_);
  auto* link = linkButton(LensTexts::whatChanged(), {.style = TextStyle::callout}, banner_);
  link->setObjectName("whatChanged");
  connect(link, &QPushButton::clicked, this, [this] { showChanges(); });
  row->addWidget(link);
  row->addStretch(1);
  return banner_;
}

QWidget* LensView::buildFooter() {
  auto* footer = new Band({.fill = Band::Fill::window, .divider = Band::Edge::top}, this);
  footer->setObjectName("footer");
  auto* row = new QHBoxLayout(footer);
  row->setContentsMargins(Metrics::footerEdge, Metrics::footerEdge, Metrics::footerEdge, Metrics::footerEdge);
  row->setSpacing(Metrics::spacingRegular);
  // A message wraps onto at most two lines and takes the row's spare width.
  message_ = textLabel(QString(), {.style = TextStyle::callout, .tone = Colors::Tone::secondary, .wrap = true, .maxLines = 2},
                       footer);
  message_->setObjectName("message");
  row->addWidget(message_, 1);
  selectionLine_ = new QLabel(footer);
  selectionLine_->setObjectName("selection");
  row->addWidget(selectionLine_);
  move_ = new QPushButton(LensTexts::moveToTrash(), footer);
  move_->setObjectName("moveToTrash");
  move_->setDefault(true);
  move_->setMinimumHeight(Metrics::buttonHeight);
  connect(move_, &QPushButton::clicked, this, [this] { askToMove(); });
  row->addWidget(move_);
  return footer;
}

// The crumb layout also holds chevron labels and a stretch item. qobject_cast drops both, since
// the stretch has no widget.
std::vector<QAbstractButton*> LensView::crumbs() const {
  std::vector<QAbstractButton*> buttons;
  for (int i = 0; i < crumbLayout_->count(); ++i)
    if (auto* button = qobject_cast<QAbstractButton*>(crumbLayout_->itemAt(i)->widget())) buttons.push_back(button);
  return buttons;
}

void LensView::refreshBrowser() {
  const NodePtr folder = model_.current();
  // Without a current folder none of the browser's widgets are touched.
  if (!folder) return;
  const bool realSpace = model_.realSpace();
  if (folder != shownFolder_) anchor_.reset();  // a Shift range never reaches into another folder
  // model_.rev() changes when the tree does, so a rescan rebuilds the rows even for the same
  // folder and measure.
  if (folder != shownFolder_ || realSpace != shownRealSpace_ || model_.rev() != shownRev_) {
    list_->rows()->show(folder, realSpace);
    // The map takes the list's own order, limited to tiles that measure above 0 and to
    // Treemap::maxTiles. Its measure lambda captures realSpace by value.
    treemap_->setNodes(LensRules::mapped(list_->rows()->items(), realSpace, Treemap::maxTiles),
                       [realSpace](const FSNode& node) { return LensRules::measure(node, realSpace); });
    refreshCrumbs(folder);
    shownFolder_ = folder;
    shownRealSpace_ = realSpace;
    shownRev_ = model_.rev();
  }
  // The root has no live parent, so Back is disabled there.
  back_->setEnabled(!folder->parent.expired());
  // Checking a segment here does not emit idClicked.
  measureGroup_->button(realSpace ? 1 : 0)->setChecked(true);
  summary_->setText(LensTexts::summary(LensRules::measure(*folder, realSpace), folder->itemCount, model_.elapsed()));

  refreshBanner();
  refreshFooter();
}

void LensView::refreshBanner() {
  // The banner needs both a recorded since-time and at least one change.
  const bool showBanner = model_.changesSince() && !model_.changes().empty();
  banner_->setVisible(showBanner);
  if (showBanner) {
    const NodePtr root = model_.root();
    // With no root the difference is absent, and the banner shows only the time.
    auto delta = root ? LensRules::rootDelta(model_.changes(), root->name) : std::nullopt;
    bannerText_->setText(LensTexts::banner(*model_.changesSince(), delta));
  }
}

// "Since your scan 5 minutes ago" is told again from now while the browser shows.
void LensView::tellTimesAgain() {
  // Other faces do not show the banner, so they skip the update.
  if (face() == Face::browser) refreshBanner();
}

void LensView::refreshCrumbs(const NodePtr& folder) {
  // Every item is removed, including the trailing stretch, whose widget is null, so deleting it is
  // a no-op.
  while (QLayoutItem* item = crumbLayout_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  const auto chain = nodeAncestors(folder);
  for (const auto& node : chain) {
    auto* crumb = new QPushButton(buttonText(shownName(node->name)), crumbRow_);
    crumb->setFlat(true);
    crumb->setStyleSheet("QPushButton { border: none; padding: 2px 3px; }");
    // The shown folder's crumb is set demi-bold and the others normal.
    crumb->setFont(orvane::font(TextStyle::body, node == folder ? QFont::DemiBold : QFont::Normal));
    // The crumb holds only a weak reference. If the node is gone when clicked, openFolder receives
    // null.
    connect(crumb, &QPushButton::clicked, this, [this, weak = std::weak_ptr<FSNode>(node)] { openFolder(weak.lock()); });
    crumbLayout_->addWidget(crumb);
    // A chevron follows every crumb except the shown folder's.
    if (node != folder) {
      auto* chevron = symbolLabel("chevron.right", Metrics::symbolChevron, Colors::tertiary, crumbRow_);
      crumbLayout_->addWidget(chevron);
    }
  }
  // The final stretch keeps the crumbs packed to the left of the strip.
  crumbLayout_->addStretch(1);
}

void LensView::refreshSelection() {
  // Repaints the rows in place without rebuilding them, since only the selection changed.
  list_->rows()->refresh();
  refreshFooter();
}

void LensView::refreshFooter() {
  const auto& message = model_.message();
  message_->setText(message ? shownName(*message) : QString());
  selectionLine_->setText(LensTexts::selectionLine(model_.selection().size(), model_.selectedSize()));
  // Moving is blocked both with an empty selection and while a move is still running.
  move_->setEnabled(!model_.selection().empty() && !model_.moving());
}

}  // namespace orvane::screens
