/*
 * Runs the lens screen, a stack of three faces (start, progress and browser) chosen from the
 * shared LensModel's state. The model's change notifications pass through observe and lead to an
 * immediate progress repaint, a selection update or a coalesced full refresh. User actions write
 * into the model rather than into the widgets: scan targets, checkbox and Shift-range selection,
 * select all, the row menu, the move-to-Trash confirmation and the changes sheet. The resulting
 * notification then redraws the screen. The confirmation and the changes sheet are held through
 * QPointer members, so a second one is not opened while one is up.
 */
#include "screens/lens/LensView.h"

#include <cstdlib>

#include <QFileDialog>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/NodePath.h"
#include "platform/Paths.h"
#include "screens/lens/ChangesSheet.h"
#include "screens/lens/LensList.h"
#include "screens/lens/LensRules.h"
#include "screens/lens/LensTexts.h"
#include "ui/Reveal.h"
#include "ui/ScreenContext.h"
#include "ui/ShownTicker.h"
#include "ui/WindowModels.h"
#include "ui/design/Confirm.h"
#include "ui/design/PlainText.h"

namespace orvane::screens {

// All three faces are built before the observer connects and before refresh runs, because both
// write into their widgets.
LensView::LensView(LensModel& model, std::function<void()> onChange, std::string home, QWidget* parent)
    : QWidget(parent), model_(model), onChange_(std::move(onChange)), home_(std::move(home)) {
  setObjectName("lens");
  faces_ = new QStackedWidget(this);
  start_ = buildStart();
  progress_ = buildProgress();
  browser_ = buildBrowser();
  faces_->addWidget(start_);
  faces_->addWidget(progress_);
  faces_->addWidget(browser_);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(faces_);

  // The model belongs to the window and outlives this screen; the connection ends with the
  // screen, so no figure of a running scan reaches a screen that is gone.
  observer_ = model_.changed.connect([this](const std::string& property) { observe(property); });
  new ShownTicker(this, [this] { tellTimesAgain(); });
  // Shows the right face at once, because the longer-lived model may already be scanning or
  // holding a finished tree when the screen is created.
  refresh();
  // A zero timer defers the sheet until construction has returned and the view exists as its
  // parent.
  if (model_.showChanges()) QTimer::singleShot(0, this, [this] { openChangesSheet(); });
}

LensView::~LensView() {
}

QMessageBox* LensView::confirmation() const { return confirmation_; }
ChangesSheet* LensView::changesSheet() const { return sheet_; }

// Scanning wins over everything else. A rescan started while browsing shows progress even though a
// current folder still exists.
LensView::Face LensView::face() const {
  if (model_.scanning()) return Face::progress;
  return model_.current() ? Face::browser : Face::start;
}

void LensView::observe(const std::string& property) {
  // The progress figures change ten times a second while a scan runs: they repaint at once.
  if (property == "items" || property == "bytes" || property == "currentPath" || property == "elapsed") {
    // Outside a scan, the same properties can arrive as several fields change in a row, so they
    // join the coalesced refresh instead.
    if (model_.scanning()) refreshProgress();
    else refreshSoon_.request();
    return;
  }
  // Selection changes go to refreshSelection alone rather than through a full refresh.
  if (property == "selection") return refreshSelection();
  // The tree changed in place (a move to the Trash): the list shows the folder's own children,
  // so it takes them again before anything repaints.
  if (property == "rev") return refresh();
  if (property == "showChanges") {
    // Only the switch to true opens the sheet here. The sheet's finished signal is what clears the
    // flag again.
    if (model_.showChanges()) openChangesSheet();
    return;
  }
  refreshSoon_.request();
}

void LensView::refresh() {
  const Face shown = face();
  // The Scan menus on every face are disabled during a scan, so no second scan can be started from
  // them.
  for (auto* button : scanButtons_) button->setEnabled(!model_.scanning());
  switch (shown) {
    case Face::start: faces_->setCurrentWidget(start_); break;
    case Face::progress:
      faces_->setCurrentWidget(progress_);
      refreshProgress();
      break;
    case Face::browser:
      // The browser is refreshed before it becomes current, so it is never shown with stale
      // content.
      refreshBrowser();
      faces_->setCurrentWidget(browser_);
      break;
  }
}

void LensView::scanHome() { model_.scan(platform::homeDir()); }
// The whole disk is scanned from the filesystem root.
void LensView::scanDisk() { model_.scan("/"); }

// The folder dialog is non-blocking and deletes itself on close. Only a non-empty chosen folder
// starts a scan.
void LensView::chooseFolder() {
  auto* dialog = new QFileDialog(this, LensTexts::chooseFolderTitle());
  dialog->setFileMode(QFileDialog::Directory);
  dialog->setOption(QFileDialog::ShowDirsOnly);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  connect(dialog, &QFileDialog::fileSelected, this, [this](const QString& folder) {
    if (!folder.isEmpty()) model_.scan(folder.toStdString());
  });
  dialog->open();
}

void LensView::setSelected(bool on, int index, const std::vector<NodePtr>& items, bool shift) {
  const auto range = RangeSelection::rangeFor(index, anchor_, shift, static_cast<int>(items.size()));
  std::vector<NodePtr> movable;
  // Rows are taken from range.first to range.last, clamped to the list's size. When turning rows
  // on, any row with a trash refusal is skipped; turning rows off takes every row in the range.
  // For example, with rows 2 to 5 and row 4 refused, turning on adds rows 2, 3 and 5.
  for (int i = range.first; i <= range.last && i < static_cast<int>(items.size()); ++i)
    if (!on || !LensModel::trashRefusal(*items[i])) movable.push_back(items[i]);
  model_.setSelection(LensRules::allApplied(model_.selection(), movable, on));
  // The clicked row becomes the anchor for the next Shift-click, whether or not this click used
  // Shift.
  anchor_ = index;
}

void LensView::toggleFromList(bool on, int index) {
  // The Shift key is read at the moment of the click.
  const bool shift = QGuiApplication::keyboardModifiers() & Qt::ShiftModifier;
  setSelected(on, index, list_->rows()->items(), shift);
}

// Applies to every row of the shown list and skips refused rows when turning on. The anchor is
// cleared because no single row was clicked.
void LensView::selectAll(bool on) {
  std::vector<NodePtr> items;
  for (const auto& item : list_->rows()->items())
    if (!on || !LensModel::trashRefusal(*item)) items.push_back(item);
  model_.setSelection(LensRules::allApplied(model_.selection(), items, on));
  anchor_.reset();
}

void LensView::openFolder(const NodePtr& folder) {
  if (folder) model_.setCurrent(folder);
}

// The order of these entries must match the order in which showRowMenu reads them: Open for
// folders only, then Reveal, then the move entry.
std::vector<QString> LensView::rowMenuEntries(int item) const {
  const NodePtr node = list_->rows()->items().at(item);
  std::vector<QString> entries;
  if (node->isDir) entries.push_back(LensTexts::open());
  entries.push_back(Reveal::entryTitle());
  entries.push_back(LensTexts::moveEntry(model_.selection(), node));
  return entries;
}

void LensView::moveRow(int item) {
  const NodePtr node = list_->rows()->items().at(item);
  // A refused row does nothing. When movesSelection says the row does not move the current
  // selection, the selection becomes that row alone before the question is asked.
  if (list_->rows()->refusal(item)) return;
  if (!LensRules::movesSelection(model_.selection(), node)) model_.setSelection({node});
  askToMove();
}

void LensView::showRowMenu(int item, QPoint global) {
  const NodePtr node = list_->rows()->items().at(item);
  const auto entries = rowMenuEntries(item);
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  // at walks the entries in the order rowMenuEntries built them, so each action's title stays
  // aligned whether or not Open is present.
  std::size_t at = 0;
  if (node->isDir) menu->addAction(entries[at++], this, [this, node] { openFolder(node); });
  // The path is computed now and captured in the lambda.
  menu->addAction(entries[at++], this, [path = nodePath(*node)] { Reveal::inFileManager(path); });
  QAction* move = menu->addAction(entries[at], this, [this, item] { moveRow(item); });
  // A refused row keeps a disabled move entry and gains a disabled line that gives the reason.
  if (const auto& why = list_->rows()->refusal(item)) {
    move->setEnabled(false);
    menu->addAction(buttonText(shownName(why->why)))->setEnabled(false);  // it may name the item
  }
  menu->popup(global);
}

void LensView::askToMove() {
  // Nothing is asked while a confirmation is up, while nothing is selected, or while a move is
  // running.
  if (confirmation_ || model_.selection().empty() || model_.moving()) return;
  // The window's refresh runs once the move is done, also when this screen has gone by then. What
  // moves is what the question named when it was asked.
  LensModel::Question question = model_.ask();
  const QString title = LensTexts::confirmTitle(question.nodes.size(), model_.selectedSize());
  // confirmation_ is a QPointer, so it reads null again once the box is destroyed.
  confirmation_ = confirm(this, {title, {}, LensTexts::moveToTrash()},
                          [this, question = std::move(question)] { model_.trash(question, onChange_); });
}

void LensView::showChanges() { model_.setShowChanges(true); }

void LensView::openChangesSheet() {
  // Only one sheet is open at a time, and only while the model's flag asks for it.
  if (sheet_ || !model_.showChanges()) return;
  // While no comparison exists the sheet is empty.
  const bool compared = model_.changesSince().has_value();
  auto* sheet = new ChangesSheet(model_.changesSince().value_or(TimePoint{}),
                                 compared ? model_.changes() : std::vector<ScanChange>{},
                                 [this](const std::string& path) { model_.reveal(path); }, home_, this);
  sheet->setAttribute(Qt::WA_DeleteOnClose);
  // However the sheet is closed, its finished signal clears the model's flag, and that lets a
  // later showChanges open a new sheet.
  connect(sheet, &QDialog::finished, this, [this] { model_.setShowChanges(false); });
  sheet_ = sheet;
  sheet->open();
}

void LensView::setRealSpace(bool on) { model_.setRealSpace(on); }

// On each showing, the folder named by the ORVANE_LENS_SCAN environment variable is scanned. This
// only happens while the model has no root and no scan runs, so a later showing does not scan it
// again.
void LensView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Nothing scanned yet: the folder named from outside is scanned, as it is.
  if (const char* folder = std::getenv("ORVANE_LENS_SCAN"); folder && !model_.root() && !model_.scanning())
    model_.scan(folder);
}

// Builds the screen over the window's shared lens model, with the context's change callback and
// home folder.
QWidget* makeLensScreen(const ScreenContext& context, QWidget* parent) {
  return new LensView(context.models->lens, context.onChange, context.services->home, parent);
}

}  // namespace orvane::screens
