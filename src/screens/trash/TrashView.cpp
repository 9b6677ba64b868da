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
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/design/Confirm.h"
#include "app/AccessSettings.h"
#include "app/Reveal.h"
#include "app/ScreenTable.h"
#include "app/Symbols.h"
#include "app/design/Band.h"
#include "app/design/Colors.h"
#include "app/design/EmptyState.h"
#include "app/design/RangeSelection.h"
#include "app/design/ScreenHeader.h"
#include "app/design/SkeletonRows.h"
#include "app/design/SymbolLabel.h"
#include "platform/Format.h"
#include "platform/Names.h"
#include "screens/trash/TrashFooter.h"
#include "screens/trash/TrashList.h"
#include "screens/trash/TrashTexts.h"

namespace orvane {

namespace {

QString deniedTitle() { return turnOnAccess() + " to see the Trash"; }

// Linux has no privacy setting to send the user to: the remedy is the folder's own permissions,
// and "Refresh" lists the folders again once they are mended.
QString deniedMessage() {
  return QString::fromStdString("Orvane can't read your Trash folder. " + platform::facilityNames().folderAccessAdvice +
                                " Then choose Refresh.");
}

}  // namespace

std::string TrashView::Confirm::identity() const {
  switch (kind) {
    case Kind::remove: return "delete";
    case Kind::empty: return "empty";
    case Kind::finder: return "finder";
  }
  return "";
}

TrashView::TrashView(TrashModel& model, std::function<void()> onChange, QWidget* parent)
    : QWidget(parent), model_(model), onChange_(std::move(onChange)) {
  setObjectName("trash");
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(buildToolbarRow());
  column->addWidget(buildContent(), 1);
  footer_ = new TrashFooter(model_,
                            {.putBack = [this] { model_.putBack(model_.selectedItems()); },
                             .remove = [this] { ask({Confirm::Kind::remove, model_.selectedItems()}); },
                             .empty = [this] { ask({Confirm::Kind::empty, {}}); },
                             .emptyWithFinder = [this] { ask({Confirm::Kind::finder, {}}); },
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
  model_.changed.disconnect(observer_);
  if (isVisible()) window()->setWindowTitle("Orvane");
}

QMessageBox* TrashView::confirmation() const { return confirmation_; }
QWidget* TrashView::deniedState() const { return denied_; }

TrashView::Content TrashView::content() const {
  if (model_.denied() && model_.items().empty()) return Content::denied;
  if (!model_.loaded()) return Content::loading;
  return model_.items().empty() ? Content::empty : Content::list;
}

QWidget* TrashView::buildToolbarRow() {
  auto* bar = new Band(Band::Fill::window, false, this);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(14, 8, 14, 8);
  row->setSpacing(10);
  row->addWidget(symbolLabel("magnifyingglass", 14, Colors::secondary(palette()), bar));
  search_ = new QLineEdit(bar);
  search_->setObjectName("search");
  search_->setFrame(false);
  search_->setPlaceholderText("Search names or original location");
  connect(search_, &QLineEdit::textEdited, this, [this](const QString& text) { model_.setSearch(text.toStdString()); });
  row->addWidget(search_, 1);
  olderOnly_ = new QCheckBox("Deleted 30+ days ago", bar);
  connect(olderOnly_, &QCheckBox::toggled, this, [this](bool on) { model_.setOlderOnly(on); });
  row->addWidget(olderOnly_);

  sortButton_ = new QToolButton(bar);
  sortButton_->setObjectName("sort");
  sortButton_->setPopupMode(QToolButton::InstantPopup);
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
  refresh_->setText("Refresh");
  refresh_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  refresh_->setIcon(QIcon(Symbols::tinted("arrow.clockwise", 14, Colors::label(palette()), devicePixelRatioF())));
  Symbols::tag(refresh_, "arrow.clockwise");
  connect(refresh_, &QToolButton::clicked, this, [this] { model_.load(); });
  row->addWidget(refresh_);
  return bar;
}

QWidget* TrashView::buildContent() {
  content_ = new QStackedWidget(this);
  denied_ = new EmptyState("lock.shield", deniedTitle(), deniedMessage(), QString("Open Privacy Settings"),
                           [this] { openAccessSettings(this); }, content_);
  denied_->setObjectName("denied");
  skeleton_ = new SkeletonRows(8, content_);
  empty_ = new EmptyState("trash", "Trash is empty",
                          "Items you delete in Finder show up here, with where they came from and how much space they "
                          "take.",
                          std::nullopt, nullptr, content_);
  empty_->setObjectName("emptyTrashState");
  listPage_ = new QWidget(content_);
  auto* column = new QVBoxLayout(listPage_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  header_ = new ScreenHeader("", "", false, nullptr, listPage_);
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
  if (property == "items" || property == "search" || property == "olderOnly" || property == "sort") listStale_ = true;
  scheduleRefresh();
}

// Measuring publishes a change per folder in each batch; the screen redraws once per batch.
void TrashView::scheduleRefresh() {
  if (refreshPending_) return;
  refreshPending_ = true;
  QTimer::singleShot(0, this, [this] {
    refreshPending_ = false;
    refresh();
  });
}

void TrashView::refreshNow() { refresh(); }

void TrashView::refresh() {
  switch (content()) {
    case Content::denied: content_->setCurrentWidget(denied_); break;
    case Content::loading: content_->setCurrentWidget(skeleton_); break;
    case Content::empty: content_->setCurrentWidget(empty_); break;
    case Content::list: content_->setCurrentWidget(listPage_); break;
  }
  header_->setValue(QString::fromStdString(byteFormatter(model_.total())));
  header_->setCaption(caption());
  header_->setBusy(model_.sizing() || model_.busy());
  if (listStale_) {
    list_->rows()->reload();
    listStale_ = false;
  } else {
    list_->rows()->refresh();
  }
  list_->spin(model_.sizing());
  footer_->refresh();
  refresh_->setEnabled(!model_.loading() && !model_.busy());
  if (search_->text().toStdString() != model_.search()) search_->setText(QString::fromStdString(model_.search()));
  olderOnly_->setChecked(model_.olderOnly());
  sortButton_->setText("Sort: " + QString::fromStdString(TrashModel::rawValue(model_.sort())));
  for (QAction* choice : sortButton_->menu()->actions())
    choice->setChecked(choice->data().toInt() == static_cast<int>(model_.sort()));
}

QString TrashView::caption() const { return TrashTexts::caption(model_.items().size(), model_.sizing()); }

std::vector<TrashItem> TrashView::targets(const TrashItem& item) const {
  return TrashTexts::targets(item, model_.selectedItems(), model_.selection().count(item.path) > 0);
}

void TrashView::selectVisible(bool on) {
  auto selection = model_.selection();
  for (const auto& item : list_->rows()->items()) {
    if (on) selection.insert(item.path);
    else selection.erase(item.path);
  }
  model_.setSelection(std::move(selection));
  anchor_.reset();
}

void TrashView::setSelected(bool on, int row, bool shift) {
  const auto& rows = list_->rows()->items();
  const auto range = RangeSelection::rangeFor(row, anchor_, shift, static_cast<int>(rows.size()));
  auto selection = model_.selection();
  for (int i = range.first; i <= range.last && i < static_cast<int>(rows.size()); ++i) {
    if (on) selection.insert(rows[i].path);
    else selection.erase(rows[i].path);
  }
  model_.setSelection(std::move(selection));
  anchor_ = row;
}

std::vector<std::pair<QString, bool>> TrashView::rowMenuEntries(const TrashItem& item) const {
  return {{"Put Back", item.origin.has_value()},
          {QString::fromStdString("Reveal in " + platform::facilityNames().finder), true},
          {"Delete Immediately…", true}};
}

void TrashView::putBackRow(const TrashItem& item) { model_.putBack(targets(item)); }
void TrashView::deleteRow(const TrashItem& item) { ask({Confirm::Kind::remove, targets(item)}); }

void TrashView::showRowMenu(const TrashItem& item, QPoint global) {
  const auto entries = rowMenuEntries(item);
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->addAction(entries[0].first, this, [this, item] { putBackRow(item); })->setEnabled(entries[0].second);
  menu->addAction(entries[1].first, this, [path = item.path] { Reveal::inFileManager(path); });
  menu->addSeparator();
  menu->addAction(entries[2].first, this, [this, item] { deleteRow(item); });
  menu->popup(global);
}

void TrashView::ask(Confirm confirm) {
  if (confirmation_) return;
  Confirmation question;
  switch (confirm.kind) {
    case Confirm::Kind::remove:
      question = {TrashTexts::deleteTitle(confirm.items.size()), "They're deleted permanently. This can't be undone.",
                  "Delete"};
      break;
    case Confirm::Kind::empty:
      question = {TrashTexts::emptyTitle(model_.items().size(), model_.total()),
                  "Everything in the Trash is deleted permanently. This can't be undone.", "Empty Trash"};
      break;
    case Confirm::Kind::finder:
      question = {TrashTexts::finderTitle(), TrashTexts::finderMessage(), "Empty Trash"};
      break;
  }
  confirm_ = confirm;
  confirmation_ = orvane::confirm(
      this, question,
      [this] {
        auto answered = confirm_;
        confirm_.reset();
        if (answered) confirmed(*answered);
      },
      [this] { confirm_.reset(); });
}

// The operation starts and the alert is gone at once; `onChange` runs when it ends, even when
// this screen has been left by then, so it carries no pointer to the screen.
void TrashView::confirmed(const Confirm& confirm) {
  switch (confirm.kind) {
    case Confirm::Kind::remove: model_.deleteItems(confirm.items, onChange_); break;
    case Confirm::Kind::empty: model_.deleteItems(model_.items(), onChange_); break;
    case Confirm::Kind::finder: model_.emptyWithFinder(onChange_); break;
  }
}

void TrashView::showAccessAdvice() {
  QMessageBox::information(this, "Orvane",
                           QString::fromStdString(platform::facilityNames().os) +
                               " has no setting that lets Orvane delete protected items. Check whether the item is "
                               "marked immutable (lsattr) or its disk is mounted read-only, then try again.");
}

void TrashView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  window()->setWindowTitle("Trash");
  // Loaded before (by the dashboard or an earlier visit): shown as it is, without a new listing.
  if (!model_.loaded()) model_.load();
}

void TrashView::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  window()->setWindowTitle("Orvane");
}

QWidget* makeTrashScreen(const ScreenContext& context, QWidget* parent) {
  return new TrashView(context.models->trash, context.onChange, parent);
}

}  // namespace orvane
