/*
 * Builds and keeps current the screen of one cleanup list: a header with a Rescan button, a tree
 * view over a ListModel (or a skeleton or empty state in its place) and a footer. The constructor
 * builds the widgets, subscribes to the pane's change signal and fills the rows. A change to the
 * pane's groups, staleOnly or note rebuilds the model; any other property only refreshes the
 * header, content and footer. Each rebuild subscribes to every visible group again, reapplies each
 * group's open or closed state from expanded_ and puts back the row the view had in place, found
 * again by its ids. applyingExpansion_ is raised around expansion set by code, so that the tree's
 * expanded and collapsed signals record only the user's own clicks.
 */
#include "screens/list/ListScreen.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "core/CleanupList.h"
#include "core/ScanCache.h"
#include "platform/Paths.h"
#include "screens/list/ListDelegate.h"
#include "screens/list/ListModel.h"
#include "screens/list/ListTexts.h"
#include "screens/list/RootsBar.h"
#include "sources/SourceTable.h"
#include "ui/ScreenContext.h"
#include "ui/ShownTicker.h"
#include "ui/Symbols.h"
#include "ui/WindowModels.h"
#include "ui/design/ActionFooter.h"
#include "ui/design/EmptyState.h"
#include "ui/design/RowAnchor.h"
#include "ui/design/Metrics.h"
#include "ui/design/ScreenHeader.h"
#include "ui/design/SkeletonRows.h"
#include "ui/design/SymbolLabel.h"

namespace orvane::screens {

namespace {

// Seven or more groups start closed, so a long list opens as an overview of its groups.
constexpr int openGroupsBelow = 7;

// Reads the whole scan cache on each call and returns the entry for the pane's key; nothing when
// the pane has no key or the cache holds none for it.
std::optional<ScanCache::Entry> cachedEntry(const CleanupList& pane) {
  if (!pane.cacheKey()) return std::nullopt;
  auto all = ScanCache::all();
  auto found = all.find(*pane.cacheKey());
  if (found == all.end()) return std::nullopt;
  return found->second;
}

}  // namespace

// Copies the source row's texts into Fields; controls stays null here and is set by makeListScreen
// when the row has a bar.
ListScreen::Fields ListScreen::fieldsFor(const Source& row, CleanupList* pane, std::function<void()> onChange) {
  return {.pane = pane,
          .title = row.title,
          .blurb = row.blurb,
          .icon = row.symbol,
          .actionLabel = row.action,
          .screen = row.pane,
          .junk = row.junk,
          .onChange = std::move(onChange)};
}

// rebuildRows comes last because it reads the model, the tree and the header, which build creates.
ListScreen::ListScreen(Fields fields, QWidget* parent) : QWidget(parent), fields_(std::move(fields)) {
  setObjectName("list");
  build();
  observe();
  rebuildRows();
}

void ListScreen::build() {
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(0);
  // Reparenting makes this screen own the bar, so it is deleted along with the screen.
  if (fields_.controls) {
    fields_.controls->setParent(this);
    column_->addWidget(fields_.controls);
  }
  rescan_ = new QPushButton(ListTexts::rescan(), this);
  setButtonSymbol(rescan_, "arrow.clockwise", Metrics::symbolInline);
  connect(rescan_, &QPushButton::clicked, this, [this] { scan(); });
  header_ = new ScreenHeader({.trailing = rescan_}, this);
  column_->addWidget(header_);

  model_ = new ListModel(platform::homeDir(), this);
  tree_ = new QTreeView(this);
  tree_->setObjectName("rows");
  tree_->setModel(model_);
  tree_->setHeaderHidden(true);
  tree_->setUniformRowHeights(true);
  // The selection lives in each item's own flag and is toggled through the delegate's callbacks,
  // never through the view's selection.
  tree_->setSelectionMode(QAbstractItemView::NoSelection);
  tree_->setExpandsOnDoubleClick(false);
  tree_->setMouseTracking(true);
  tree_->setFrameShape(QFrame::NoFrame);
  tree_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  tree_->setContextMenuPolicy(Qt::CustomContextMenu);
  // The delegate reports clicks as model indexes; groupOf and itemOf turn them into positions,
  // giving -1 for rows of another kind, and the toggles return early on a negative position.
  tree_->setItemDelegate(new ListDelegate(
      model_,
      {.toggleItem = [this](const QModelIndex& index,
                            bool shift) { toggleItem(model_->groupOf(index), model_->itemOf(index), shift); },
       .toggleGroup = [this](const QModelIndex& index) { toggleGroup(model_->groupOf(index)); },
       .openOrClose = [this](const QModelIndex& index) { openOrClose(model_->groupOf(index)); }},
      tree_));
  // Without the applyingExpansion_ check, applyExpansion's own setExpanded calls would be stored
  // as user choices and would pin every group to its default.
  connect(tree_, &QTreeView::expanded, this, [this](const QModelIndex& index) {
    if (!applyingExpansion_ && model_->groupOf(index) >= 0)
      expanded_[model_->groups()[model_->groupOf(index)]->id] = true;
  });
  connect(tree_, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
    if (!applyingExpansion_ && model_->groupOf(index) >= 0)
      expanded_[model_->groups()[model_->groupOf(index)]->id] = false;
  });
  connect(tree_, &QTreeView::customContextMenuRequested, this, [this](const QPoint& at) { showContextMenu(at); });
  // Stays hidden until showContent chooses the list.
  tree_->hide();

  times_ = new ShownTicker(this, [this] { tellTimesAgain(); });

  // Holds the tree and whichever placeholder is shown; its stretch of 1 gives it all the height
  // between the header and the footer.
  contentHost_ = new QVBoxLayout;
  contentHost_->setContentsMargins(0, 0, 0, 0);
  contentHost_->addWidget(tree_);
  column_->addLayout(contentHost_, 1);
}

void ListScreen::observe() {
  paneObserver_ = fields_.pane->changed.connect([this](const std::string& property) { paneChanged(property); });
}

// A screen built while its pane is still loading (or already loaded by the dashboard) shows that
// state; only a pane nobody has scanned yet is scanned here.
void ListScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Only the first showing may start a scan; later showings change nothing.
  if (appeared_) return;
  appeared_ = true;
  if (!fields_.pane->loaded() && !fields_.pane->loading()) scan();
}

void ListScreen::scan() { fields_.pane->load(); }

void ListScreen::paneChanged(const std::string& property) {
  // These properties change which rows exist, so the model is reset; every other property leaves
  // the rows as they are.
  if (property == "groups" || property == "staleOnly" || property == "note") rebuildRows();
  else refresh();
}

namespace {

using RowKey = ListScreen::RowKey;

// The pane's note gets an empty group id, and any row that is not an item gets an empty item id.
std::optional<RowKey> keyOf(const ListModel& model, const QModelIndex& index) {
  if (!index.isValid()) return std::nullopt;
  const int group = model.groupOf(index);
  RowKey key{.kind = model.kind(index), .group = group >= 0 ? model.groups()[group]->id : std::string()};
  if (const OrvItem* item = model.item(index)) key.item = item->id;
  return key;
}

// Searches by ids, group by group, and returns an invalid index once the group or the item has
// left the list, for example an item that has been removed.
QModelIndex indexOf(const ListModel& model, const RowKey& key) {
  if (key.kind == ListModel::Kind::paneNote) return model.note() ? model.index(0, 0) : QModelIndex();
  const auto& groups = model.groups();
  for (int group = 0; group < static_cast<int>(groups.size()); ++group) {
    if (groups[group]->id != key.group) continue;
    if (key.kind == ListModel::Kind::group) return model.groupIndex(group);
    const QModelIndex header = model.groupIndex(group);
    // The group's note line is child row 0, so only a group with at least one child row gives an
    // index.
    if (key.kind == ListModel::Kind::groupNote) return model.rowCount(header) > 0 ? model.index(0, 0, header) : QModelIndex();
    const auto& items = groups[group]->items();
    for (int item = 0; item < static_cast<int>(items.size()); ++item)
      if (items[item].id == key.item) return model.itemIndex(group, item);
  }
  return {};
}

}  // namespace

// The row the view keeps in place across a reload (RowAnchor), known again by its key.
std::optional<ListScreen::Anchor> ListScreen::viewAnchor() const {
  // RowAnchor gives the row at the view's top together with its offset, and the key is taken
  // before the model changes.
  const auto place = RowAnchor::find(*tree_);
  auto key = place ? keyOf(*model_, place->row) : std::nullopt;
  if (!key) return std::nullopt;
  return Anchor{std::move(*key), place->top};
}

// The same row back where it stood, when the reload still lists it.
void ListScreen::restoreAnchor(const std::optional<Anchor>& anchor) {
  if (anchor) RowAnchor::restore(*tree_, indexOf(*model_, anchor->row), anchor->top);
}

void ListScreen::rebuildRows() {
  // Taken before the reset, since the reset invalidates every index the view holds.
  const auto anchor = viewAnchor();
  groupObservers_.clear();
  std::vector<GroupPtr> visible = fields_.pane->visibleGroups();
  // A group's own open or closed choice lasts as long as the list shows that group.
  std::map<std::string, bool> kept;
  // Keeps only the choices for groups still shown: a group hidden by a filter loses its choice and
  // takes the default again when it returns.
  for (const auto& group : visible)
    if (auto found = expanded_.find(group->id); found != expanded_.end()) kept.insert(*found);
  expanded_ = std::move(kept);
  // A shift-click range can't start in a group that is no longer listed.
  if (anchor_ && std::none_of(visible.begin(), visible.end(),
                              [this](const GroupPtr& group) { return group->id == anchor_->group; }))
    anchor_.reset();
  // The order matters: groups are watched once the model holds them, expansion needs the model's
  // group indexes, refresh chooses the content, and the anchor is restored last, once the rows
  // stand where they will stay.
  model_->reset(std::move(visible), fields_.pane->note());
  watchGroups();
  applyExpansion();
  refresh();
  restoreAnchor(anchor);
}

void ListScreen::watchGroups() {
  for (const auto& group : model_->groups()) {
    const OrvGroup* watched = group.get();
    groupObservers_.push_back(group->changed.connect([this, watched](const std::string&) { groupChanged(watched); }));
  }
}

// Finds the group's position by pointer. A true result means the model was reset, which closes
// every group in the tree, so expansion is applied again; totals and the footer are refreshed in
// every case.
void ListScreen::groupChanged(const OrvGroup* group) {
  const auto& groups = model_->groups();
  for (std::size_t i = 0; i < groups.size(); ++i)
    if (groups[i].get() == group && model_->groupChanged(static_cast<int>(i))) applyExpansion();
  refresh();
}

void ListScreen::applyExpansion() {
  const auto& groups = model_->groups();
  // With six groups each one opens by default; with seven each one starts closed.
  const bool byDefault = static_cast<int>(groups.size()) < openGroupsBelow;
  applyingExpansion_ = true;
  for (std::size_t i = 0; i < groups.size(); ++i) {
    auto choice = expanded_.find(groups[i]->id);
    tree_->setExpanded(model_->groupIndex(static_cast<int>(i)), choice != expanded_.end() ? choice->second : byDefault);
  }
  applyingExpansion_ = false;
}

bool ListScreen::groupExpanded(int group) const { return tree_->isExpanded(model_->groupIndex(group)); }

void ListScreen::openOrClose(int group) {
  if (group < 0) return;
  const bool open = !groupExpanded(group);
  // Records the choice itself, and the raised flag stops the expanded signal from recording it a
  // second time.
  expanded_[model_->groups()[group]->id] = open;
  applyingExpansion_ = true;
  tree_->setExpanded(model_->groupIndex(group), open);
  applyingExpansion_ = false;
}

void ListScreen::refresh() {
  const CleanupList& pane = *fields_.pane;
  const std::vector<GroupPtr>& visible = model_->groups();
  // The layout is computed again from the pane and its visible groups on every refresh.
  layout_ = ListLayout::of(ListLayout::inputOf(pane, visible));
  const Selection::Summary summary = model_->summary();

  header_->setVisible(layout_.header);
  header_->setValue(ListTexts::headerValue(pane.loaded(), summary.bytes));
  header_->setCaption(caption(summary));
  header_->setBusy(pane.loading() || pane.busy());
  rescan_->setEnabled(!pane.loading() && !pane.busy());
  showContent(layout_.content);
  // The footer is built anew on each refresh, with counts from the model's stored summary.
  rebuildFooter(summary);
}

QString ListScreen::caption(const Selection::Summary& summary) const {
  const CleanupList& pane = *fields_.pane;
  // The cache is read only while the pane is neither loaded nor busy, the one case in which the
  // caption tells the last scan.
  return ListTexts::caption({.busy = pane.busy(),
                             .loaded = pane.loaded(),
                             .junk = fields_.junk,
                             .progress = pane.progress(),
                             .progressTotal = pane.progressTotal(),
                             .itemCount = summary.items,
                             .scanTime = pane.scanTime(),
                             .cached = pane.loaded() || pane.busy() ? std::nullopt : cachedEntry(pane)});
}

// The times the rows and the caption tell ("Last commit 5 seconds ago", "Last time: … 2 minutes
// ago") are told again from now: the rows repaint, and the caption is written again while it tells
// the last scan's age.
void ListScreen::tellTimesAgain() {
  // A repaint makes the delegate draw the detail lines again from the model's clock.
  tree_->viewport()->update();
  if (!fields_.pane->loaded() && !fields_.pane->busy()) header_->setCaption(caption(model_->summary()));
}

void ListScreen::showContent(ListLayout::Content content) {
  const QString allClear = ListTexts::allClearMessage(fields_.pane->note(), fields_.blurb);
  // An all-clear screen is rebuilt when its message changes, because the note or the blurb can
  // change the text while the content kind stays the same.
  if (shown_ == content && (content != ListLayout::Content::allClear || allClear == shownAllClear_)) return;
  shown_ = content;
  shownAllClear_ = allClear;
  // Placeholders are deleted later; the tree is kept and only hidden.
  if (content_ && content_ != tree_) {
    content_->hide();
    content_->deleteLater();
  }
  auto load = [this] { scan(); };
  switch (content) {
    case ListLayout::Content::skeleton: content_ = new SkeletonRows(8, this); break;
    case ListLayout::Content::scan:
      content_ = new EmptyState(fields_.icon, QString::fromStdString(fields_.title),
                                QString::fromStdString(fields_.blurb), ListTexts::scan(), load, this);
      break;
    case ListLayout::Content::allClear:
      content_ = new EmptyState("checkmark.circle", ListTexts::allClear(), allClear, ListTexts::scanAgain(), load, this);
      break;
    case ListLayout::Content::list: content_ = tree_; break;
  }
  tree_->setVisible(content_ == tree_);
  if (content_ != tree_) {
    content_->setObjectName("content");
    if (content == ListLayout::Content::skeleton) contentHost_->addWidget(content_, 1, Qt::AlignTop);
    else contentHost_->addWidget(content_, 1);
    content_->show();
  }
}

// The roots bar appears for any bar other than none; its stale filter is on for roots and
// rootsAdvisor, and the advisor only for rootsAdvisor.
QWidget* makeListScreen(const ScreenContext& context, QWidget* parent) {
  CleanupList* pane = context.models->pane(context.pane);
  auto fields = ListScreen::fieldsFor(*context.row, pane, context.onChange);
  using Bar = Source::Bar;
  if (context.row->bar != Bar::none) {
    fields.controls = new RootsBar(pane, {.staleFilter = context.row->bar == Bar::roots ||
                                                         context.row->bar == Bar::rootsAdvisor,
                                          .advisor = context.row->bar == Bar::rootsAdvisor});
  }
  return new ListScreen(std::move(fields), parent);
}

}  // namespace orvane::screens
