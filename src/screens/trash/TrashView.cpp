#include "screens/trash/TrashView.h"

#include <QActionGroup>
#include <QCheckBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/Format.h"
#include "platform/Mounts.h"
#include "platform/Paths.h"
#include "screens/trash/TrashFooter.h"
#include "screens/trash/TrashList.h"
#include "screens/trash/TrashTexts.h"
#include "ui/AccessSettings.h"
#include "ui/Reveal.h"
#include "ui/ScreenContext.h"
#include "ui/Symbols.h"
#include "ui/WindowModels.h"
#include "ui/design/Band.h"
#include "ui/design/Colors.h"
#include "ui/design/Confirm.h"
#include "ui/design/EmptyState.h"
#include "ui/design/MenuButton.h"
#include "ui/design/Metrics.h"
#include "ui/design/RangeSelection.h"
#include "ui/design/RowAnchor.h"
#include "ui/design/ScreenHeader.h"
#include "ui/design/SkeletonRows.h"
#include "ui/design/SymbolLabel.h"

namespace orvane::screens {

std::string TrashView::Confirm::identity() const {
  switch (kind) {
    case Kind::remove: return "delete";
    case Kind::empty: return "empty";
    case Kind::emptyWholeTrash: return "emptyWholeTrash";
  }
  return "";
}

TrashView::TrashView(TrashModel& model, std::function<void()> onChange,
                     std::function<std::optional<AccessProblem>()> probe, QWidget* parent)
    : QWidget(parent), model_(model), onChange_(std::move(onChange)), probe_(std::move(probe)) {
  if (!probe_) probe_ = [] { return accessProblem(); };
  setObjectName("trash");
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(buildToolbarRow());
  column->addWidget(buildContent(), 1);
  // The selection goes to a run as the model shares it: a run of half a million items copies none.
  footer_ = new TrashFooter(model_,
                            {.putBack = [this] { model_.putBackShared(model_.chosen()); },
                             .remove = [this] { ask({.kind = Confirm::Kind::remove, .chosen = model_.chosen()}); },
                             .empty = [this] { ask({Confirm::Kind::empty, {}}); },
                             .emptyWholeTrash = [this] { ask({Confirm::Kind::emptyWholeTrash, {}}); },
                             .deleteWithPassword = [this] { model_.deleteWithAdmin(onChange_); },
                             .allowInSettings = [this] { showAccessAdvice(); }},
                            this);
  column->addWidget(footer_);
  // The model belongs to the window: its listings and size batches can arrive after this screen
  // is gone, so the connection ends with the screen.
  observer_ = model_.changed.connect([this](const std::string& property) { observe(property); });
  refresh();
}

TrashView::~TrashView() {
}

QMessageBox* TrashView::confirmation() const { return confirmation_; }
QWidget* TrashView::deniedState() const { return denied_; }

TrashView::Content TrashView::content() const {
  if (model_.denied() && model_.items().empty()) return Content::denied;
  if (!model_.loaded()) return Content::loading;
  return model_.items().empty() ? Content::empty : Content::list;
}

QWidget* TrashView::buildToolbarRow() {
  auto* bar = new Band({.fill = Band::Fill::window}, this);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(Metrics::toolbarEdge, Metrics::toolbarPadding, Metrics::toolbarEdge, Metrics::toolbarPadding);
  row->setSpacing(Metrics::toolbarSpacing);
  row->addWidget(symbolLabel("magnifyingglass", Metrics::symbolInline, Colors::secondary, bar));
  search_ = new QLineEdit(bar);
  search_->setObjectName("search");
  search_->setFrame(false);
  search_->setPlaceholderText(TrashTexts::searchPlaceholder());
  connect(search_, &QLineEdit::textEdited, this, [this](const QString& text) { model_.setSearch(text.toStdString()); });
  row->addWidget(search_, 1);
  olderOnly_ = new QCheckBox(TrashTexts::olderOnly(), bar);
  connect(olderOnly_, &QCheckBox::toggled, this, [this](bool on) { model_.setOlderOnly(on); });
  row->addWidget(olderOnly_);

  sortButton_ = new MenuButton(QString(), bar);
  sortButton_->setObjectName("sort");
  auto* sorts = new QMenu(sortButton_);
  auto* group = new QActionGroup(sorts);
  for (TrashModel::Sort sort : TrashModel::allSorts()) {
    QAction* choice = sorts->addAction(QString::fromStdString(TrashModel::rawValue(sort)));
    choice->setCheckable(true);
    choice->setData(static_cast<int>(sort));
    group->addAction(choice);
    connect(choice, &QAction::triggered, this, [this, sort] { model_.setSort(sort); });
  }
  sortButton_->setMenu(sorts);
  row->addWidget(sortButton_);

  refresh_ = new QToolButton(bar);
  refresh_->setObjectName("refresh");
  refresh_->setText(TrashTexts::refresh());
  refresh_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  setButtonSymbol(refresh_, "arrow.clockwise", Metrics::symbolInline, Colors::label);
  connect(refresh_, &QToolButton::clicked, this, [this] { model_.load(); });
  row->addWidget(refresh_);
  return bar;
}

QWidget* TrashView::buildContent() {
  content_ = new QStackedWidget(this);
  // What keeps the folder shut is looked up only when the state shows.
  denied_ = makeDenied(std::nullopt);
  skeleton_ = new SkeletonRows(8, content_);
  empty_ = new EmptyState("trash", TrashTexts::emptyStateTitle(), TrashTexts::emptyStateMessage(), std::nullopt,
                          nullptr, content_);
  empty_->setObjectName("emptyTrashState");
  listPage_ = new QWidget(content_);
  auto* column = new QVBoxLayout(listPage_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  header_ = new ScreenHeader({}, listPage_);
  column->addWidget(header_);
  list_ = new TrashList(model_,
                        {.toggle = [this](bool on, int row) {
                           setSelected(on, row, QGuiApplication::keyboardModifiers() & Qt::ShiftModifier);
                         },
                         .selectVisible = [this](bool on) { selectVisible(on); },
                         .menu = [this](const TrashItem& item, QPoint global) { showRowMenu(item, global); }},
                        listPage_);
  column->addWidget(list_, 1);
  for (QWidget* page : {static_cast<QWidget*>(denied_), static_cast<QWidget*>(skeleton_),
                        static_cast<QWidget*>(empty_), listPage_})
    content_->addWidget(page);
  return content_;
}

void TrashView::observe(const std::string& property) {
  // The rows follow the arrangement the model makes off the main thread, not the items themselves.
  if (property == "shown") listStale_ = true;
  if (property == "selection") selectionStale_ = true;
  refreshSoon_.request();
}

void TrashView::refreshNow() { refresh(); }

EmptyState* TrashView::makeDenied(std::optional<AccessProblem> problem) {
  deniedProblem_ = std::move(problem);
  deniedWhy_ = model_.deniedWhy();
  const std::string home = platform::homeDir();
  auto* state = new EmptyState("lock.shield", TrashTexts::deniedTitle(),
                               TrashTexts::deniedMessage(deniedProblem_, home, platform::userName(), deniedWhy_),
                               TrashTexts::deniedButton(deniedProblem_, home),
                               [this] {
                                 if (deniedProblem_) openProblemFolder(*deniedProblem_);
                                 else model_.load();
                               },
                               content_);
  state->setObjectName("denied");
  return state;
}

// Looked up each time the state shows, so it names what is wrong now.
void TrashView::showDenied() {
  if (auto problem = probe_(); problem != deniedProblem_ || model_.deniedWhy() != deniedWhy_) {
    EmptyState* fresh = makeDenied(std::move(problem));
    content_->insertWidget(content_->indexOf(denied_), fresh);
    content_->removeWidget(denied_);
    denied_->deleteLater();
    denied_ = fresh;
  }
  content_->setCurrentWidget(denied_);
}

void TrashView::refresh() {
  switch (content()) {
    case Content::denied: showDenied(); break;
    case Content::loading: content_->setCurrentWidget(skeleton_); break;
    case Content::empty: content_->setCurrentWidget(empty_); break;
    case Content::list: content_->setCurrentWidget(listPage_); break;
  }
  header_->setValue(QString::fromStdString(byteFormatter(model_.total())));
  header_->setCaption(caption());
  header_->setBusy(model_.sizing() || model_.busy());
  if (listStale_) {
    reloadRows();
    listStale_ = false;
  } else {
    list_->rows()->refresh(selectionStale_);
  }
  selectionStale_ = false;
  list_->spin(model_.sizing());
  footer_->refresh();
  refresh_->setEnabled(!model_.loading() && !model_.busy());
  if (search_->text().toStdString() != model_.search()) search_->setText(QString::fromStdString(model_.search()));
  olderOnly_->setChecked(model_.olderOnly());
  sortButton_->setText(TrashTexts::sortTitle(TrashModel::rawValue(model_.sort())));
  for (QAction* choice : sortButton_->menu()->actions())
    choice->setChecked(choice->data().toInt() == static_cast<int>(model_.sort()));
}

// Rows that a reload from elsewhere kept in their order (TrashModel::shown) stay where they stood
// in the view too (RowAnchor): the row under the pointer, else the first in view, found again by
// the item it shows.
void TrashView::reloadRows() {
  TrashListModel& rows = *list_->rows();
  const auto place = RowAnchor::find(*list_);
  const int was = place ? place->row.row() : -1;
  const std::optional<TrashItem> item =
      was > 0 && was <= static_cast<int>(rows.items().size()) ? std::optional(rows.items()[was - 1]) : std::nullopt;
  const std::uint64_t listing = rows.listing();
  rows.reload();
  if (!place || rows.listing() == listing || !model_.shown()->order()) return;
  const int now = item ? rows.rowOf(*item, was) : 0;
  if (now >= 0) RowAnchor::restore(*list_, rows.index(now), place->top);
}

QString TrashView::caption() const {
  return TrashTexts::caption(model_.items().size(), model_.sizing(), model_.homeLinked());
}

std::vector<TrashItem> TrashView::targets(const TrashItem& item) const { return *sharedTargets(item); }

// What a row's "Put Back" and "Delete Immediately…" act on: the whole selection (hidden items
// included, in model order) when the row is selected, shared as the model holds it rather than
// copied; else the row's item alone.
TrashModel::Items TrashView::sharedTargets(const TrashItem& item) const {
  if (model_.isSelected(item)) return model_.chosen();
  return std::make_shared<const std::vector<TrashItem>>(std::vector<TrashItem>{item});
}

void TrashView::selectVisible(bool on) {
  anchor_.reset();
  if (!list_->rows()->current()) return;
  // Every item shown is every item listed: the model selects them all, or none, without a set of
  // their paths made here.
  if (list_->rows()->items().size() == model_.items().size()) {
    if (on) model_.selectAll();
    else model_.setSelection({});
    return;
  }
  auto selection = model_.selection();
  for (const auto& item : list_->rows()->items()) {
    if (on) selection.insert_or_assign(item.path, item.identity);
    else selection.erase(item.path);
  }
  model_.setSelection(std::move(selection));
  anchor_.reset();
}

void TrashView::setSelected(bool on, int row, bool shift) {
  // Rows of an earlier listing wait for their arrangement: what they show may be gone.
  if (!list_->rows()->current()) return;
  const auto& rows = list_->rows()->items();
  const auto range = RangeSelection::rangeFor(row, anchor_, shift, static_cast<int>(rows.size()));
  const int last = std::min(range.last, static_cast<int>(rows.size()) - 1);
  if (range.first >= 0 && range.first <= last)
    model_.setSelected(rows, static_cast<std::size_t>(range.first), static_cast<std::size_t>(last - range.first + 1), on);
  anchor_ = row;
}

// While a run goes on the model starts no other (the footer is disabled meanwhile): a row's menu
// doesn't offer one either, rather than take an answer it would drop.
std::vector<std::pair<QString, bool>> TrashView::rowMenuEntries(const TrashItem& item) const {
  return {{TrashTexts::putBack(), item.origin.has_value() && !model_.busy()},
          {Reveal::entryTitle(), true},
          {TrashTexts::deleteImmediately(), !model_.busy()}};
}

void TrashView::putBackRow(const TrashItem& item) { model_.putBackShared(sharedTargets(item)); }
void TrashView::deleteRow(const TrashItem& item) { ask({.kind = Confirm::Kind::remove, .chosen = sharedTargets(item)}); }

void TrashView::showRowMenu(const TrashItem& item, QPoint global) {
  const auto entries = rowMenuEntries(item);
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->addAction(entries[0].first, this, [this, item] { putBackRow(item); })->setEnabled(entries[0].second);
  menu->addAction(entries[1].first, this, [path = item.path] { Reveal::inFileManager(path); });
  menu->addSeparator();
  menu->addAction(entries[2].first, this, [this, item] { deleteRow(item); })->setEnabled(entries[2].second);
  menu->popup(global);
}

// What of a delete's items the list doesn't show, and why: the selection is asked about whole,
// those the search or the filter hides included, and the question says so.
TrashTexts::Hiding TrashView::hiding(const Confirm& confirm) const {
  const std::vector<TrashItem>& items = confirm.chosen ? *confirm.chosen : confirm.items;
  // The question is about the selection, or about a row's own item, which the user aimed at.
  const bool selection = !items.empty() && items.size() == model_.selectedCount() && model_.isSelected(items.front());
  if (!selection) return {};
  const std::size_t shown = static_cast<std::size_t>(model_.selectedAmong(*model_.shown()));
  const std::size_t count = confirm.count();
  return {.hidden = count > shown ? count - shown : 0,
          .search = !model_.search().empty(),
          .olderOnly = model_.olderOnly()};
}

void TrashView::ask(Confirm confirm) {
  if (confirmation_) return;
  Confirmation question;
  switch (confirm.kind) {
    case Confirm::Kind::remove:
      question = {TrashTexts::deleteTitle(TrashTexts::chosenOf(confirm.chosen ? *confirm.chosen : confirm.items)),
                  TrashTexts::deleteMessage(confirm.count(), hiding(confirm)), TrashTexts::deleteButton()};
      break;
    case Confirm::Kind::empty:
      // What is listed now is what the question names, and what the answer deletes: a listing that
      // arrives meanwhile (another program changed the Trash) changes neither.
      confirm.chosen = model_.listed();
      question = {TrashTexts::emptyTitle(TrashTexts::chosenOf(*confirm.chosen)), TrashTexts::emptyMessage(confirm.count()),
                  TrashTexts::emptyButton()};
      break;
    case Confirm::Kind::emptyWholeTrash:
      confirm.chosen = model_.listed();
      question = {TrashTexts::wholeTitle(), TrashTexts::wholeMessage(confirm.count()),
                  TrashTexts::emptyButton()};
      break;
  }
  confirm_ = std::move(confirm);
  confirmation_ = orvane::confirm(
      this, question,
      [this] {
        // Moved, not copied: what was asked about may be the whole Trash.
        auto answered = std::move(confirm_);
        confirm_.reset();
        if (answered) confirmed(std::move(*answered));
      },
      [this] { confirm_.reset(); });
}

// The operation starts and the alert is gone at once; `onChange` runs when it ends, even when
// this screen has been left by then, so it carries no pointer to the screen.
void TrashView::confirmed(Confirm confirm) {
  switch (confirm.kind) {
    case Confirm::Kind::remove:
      if (confirm.chosen) model_.deleteShared(std::move(confirm.chosen), onChange_);
      else model_.deleteItems(std::move(confirm.items), onChange_);
      break;
    case Confirm::Kind::empty: model_.deleteShared(std::move(confirm.chosen), onChange_); break;
    case Confirm::Kind::emptyWholeTrash: model_.emptyWholeTrash(onChange_, std::move(confirm.chosen)); break;
  }
}

void TrashView::showAccessAdvice() {
  QMessageBox::information(this, "Orvane", TrashTexts::protectedAdvice(model_.adminCommand()));
}

void TrashView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Loaded before (by the dashboard or an earlier visit): shown as it is, without a new listing.
  if (!model_.loaded()) model_.load();
}

QWidget* makeTrashScreen(const ScreenContext& context, QWidget* parent) {
  return new TrashView(context.models->trash, context.onChange, context.services->accessProblem, parent);
}

}  // namespace orvane::screens
