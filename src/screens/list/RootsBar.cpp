/*
 * Shows the stored project roots as chips above a cleanup pane and changes them in the settings.
 * Roots are read into roots_ at construction, on each show and after each change. rebuildChips
 * then builds at most twelve chips, and fitChips, rerun on every resize of the scroller, hides
 * those that don't fit and counts the rest on the more button, which opens a RootsList of all of
 * them. Adding and removing both rewrite the stored list through OrvSettings::changeRoots; reload
 * then rebuilds the chips and loads the pane again.
 */
#include "screens/list/RootsBar.h"

#include <algorithm>
#include <memory>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/CleanupList.h"
#include "core/ProjectRoots.h"
#include "core/Safety.h"
#include "platform/Paths.h"
#include "screens/list/AdvisorSheet.h"
#include "screens/list/ListScreen.h"
#include "screens/list/RootsList.h"
#include "screens/list/RootsTexts.h"
#include "ui/Symbols.h"
#include "ui/design/Colors.h"
#include "ui/design/Fonts.h"
#include "ui/design/Metrics.h"
#include "ui/design/PlainText.h"
#include "ui/design/SymbolLabel.h"
#include "ui/design/TextLabel.h"

namespace orvane::screens {

namespace {

// Chips built at most; of these, as many are shown as fit beside "and N more" and "Add Folder".
constexpr std::size_t builtChips = 12;

// A chip: the folder symbol, the label and the remove button on a capsule of the quaternary fill.
class Chip : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  // A radius of half the height makes each end a semicircle: a chip 24 high gets radius 12.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath capsule;
    capsule.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    painter.fillPath(capsule, Colors::quaternary(palette()));
  }
};

}  // namespace

std::optional<std::vector<std::string>> RootsBar::chooseFolders(QWidget* parent) {
  // The platform's own dialog picks one folder at most; Qt's own lets the user pick several. It
  // runs an event loop of its own, during which its parent may go (the application quits) and take
  // it along: it is held by a guard, never on the stack, and what it answered is read only while
  // it is there.
  QPointer<QFileDialog> dialog = new QFileDialog(parent, "Add Folder");
  dialog->setFileMode(QFileDialog::Directory);
  dialog->setOption(QFileDialog::ShowDirsOnly);
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  dialog->setLabelText(QFileDialog::Accept, "Add");
  dialog->setDirectory(QString::fromStdString(platform::homeDir()));
  // The item views can be reached only in Qt's own dialog; extended selection in them lets several
  // folders be chosen at once.
  for (auto* view : dialog->findChildren<QAbstractItemView*>())
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
  const int answer = dialog->exec();
  // The guard is null when the dialog was destroyed during exec.
  if (!dialog) return std::nullopt;
  // From here the dialog is owned and deleted on every return, accepted or not.
  const std::unique_ptr<QFileDialog> done(dialog.data());
  if (answer != QDialog::Accepted) return std::nullopt;
  std::vector<std::string> chosen;
  for (const QString& folder : done->selectedFiles()) chosen.push_back(folder.toStdString());
  return chosen;
}

RootsBar::RootsBar(CleanupList* pane, Options options, QWidget* parent)
    : Band({.fill = Band::Fill::lifted, .divider = Band::Edge::bottom}, parent), pane_(pane),
      options_(std::move(options)), home_(platform::homeDir()),
      roots_(OrvSettings::roots()) {
  setObjectName("roots");
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Metrics::toolbarEdge, Metrics::toolbarPadding, Metrics::toolbarEdge,
                             Metrics::toolbarPadding);
  column->setSpacing(Metrics::spacingTight);
  auto* row = new QHBoxLayout;
  row->setSpacing(Metrics::spacingMedium);
  column->addLayout(row);

  row->addWidget(textLabel("Look in:", {.tone = Colors::Tone::secondary}, this));

  auto* strip = new QWidget;
  chipRow_ = new QHBoxLayout(strip);
  chipRow_->setContentsMargins(0, 0, 0, 0);
  chipRow_->setSpacing(Metrics::spacingSmall);
  addButton_ = new QPushButton("Add Folder", strip);
  addButton_->setObjectName("addFolder");
  addButton_->setFlat(true);
  setButtonSymbol(addButton_, "plus", Metrics::symbolInline);
  connect(addButton_, &QPushButton::clicked, this, [this] { add(); });
  more_ = new QPushButton(strip);
  more_->setObjectName("moreRoots");
  more_->setFlat(true);
  more_->hide();
  connect(more_, &QPushButton::clicked, this, [this] { openList(); });
  // Chips are later inserted from index 0, so they come before these buttons and the stretch that
  // keeps everything to the left.
  chipRow_->addWidget(more_);
  chipRow_->addWidget(addButton_);
  chipRow_->addStretch(1);
  auto* scroller = new QScrollArea(this);
  scroller->installEventFilter(this);
  scroller_ = scroller;
  scroller->setWidget(strip);
  scroller->setWidgetResizable(true);
  scroller->setFrameShape(QFrame::NoFrame);
  // The strip never scrolls: fitChips hides the chips that don't fit, and the event filter runs it
  // on each of the scroller's resizes.
  scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroller->setFixedHeight(Metrics::chipStrip);
  scroller->viewport()->setAutoFillBackground(false);
  strip->setAutoFillBackground(false);
  row->addWidget(scroller, 1);

  if (options_.staleFilter) {
    stale_ = new QCheckBox("Only projects untouched 30+ days", this);
    stale_->setChecked(pane_->staleOnly());
    connect(stale_, &QCheckBox::toggled, this, [this](bool on) { pane_->setStaleOnly(on); });
    row->addWidget(stale_);
  }
  if (options_.advisor) {
    advisorButton_ = new QPushButton("Package Advisor", this);
    advisorButton_->setObjectName("advisor");
    setButtonSymbol(advisorButton_, "lightbulb", Metrics::symbolInline);
    advisorButton_->setToolTip("Estimate how much switching npm/Yarn projects to pnpm would save");
    connect(advisorButton_, &QPushButton::clicked, this, [this] { openAdvisor(); });
    row->addWidget(advisorButton_);
  }

  message_ = new QLabel(this);
  message_->setObjectName("rootsMessage");
  message_->setWordWrap(true);
  message_->setFont(orvane::font(TextStyle::callout));
  QPalette warning = message_->palette();
  warning.setColor(QPalette::WindowText, Colors::orange());
  message_->setPalette(warning);
  message_->hide();
  column->addWidget(message_);

  observer_ = pane_->changed.connect([this](const std::string&) { paneChanged(); });
  rebuildChips();
  paneChanged();
}

// Another screen's bar, or the settings changed outside, may have changed the roots meanwhile.
void RootsBar::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  roots_ = OrvSettings::roots();
  rebuildChips();
}

void RootsBar::paneChanged() {
  if (stale_ && stale_->isChecked() != pane_->staleOnly()) stale_->setChecked(pane_->staleOnly());
  // The advisor reads the pane's groups, so it is offered only once the pane has loaded.
  if (advisorButton_) advisorButton_->setEnabled(pane_->loaded());
}

void RootsBar::reload() {
  roots_ = OrvSettings::roots();
  rebuildChips();
  pane_->setLoaded(false);
  pane_->load();
}

// The stored roots change by the chosen folders only: a root not shown now (its disk unplugged,
// its folder renamed for a moment) stays stored and returns with its folder.
void RootsBar::add() {
  // The chooser may run its own event loop, during which the bar can be destroyed; the guard tells
  // whether it is still there.
  const QPointer<RootsBar> self(this);
  auto chosen = options_.choose(this);
  if (!self || !chosen) return;
  ProjectRoots::Addition addition;
  // The whole stored list, roots not shown included, goes in and the result is stored; the
  // addition is kept to report the refused folders.
  OrvSettings::changeRoots([&](std::vector<std::string> stored) {
    addition = ProjectRoots::add(stored, *chosen, home_);
    return addition.roots;
  });
  const QString text = RootsTexts::additionMessage(addition);
  message_->setText(text);
  message_->setVisible(!text.isEmpty());
  reload();
}

void RootsBar::remove(const std::string& path) { remove(std::set<std::string>{path}); }

void RootsBar::remove(const std::set<std::string>& paths) {
  // The bar never leaves nothing to search itself.
  if (std::all_of(roots_.begin(), roots_.end(), [&paths](const std::string& root) { return paths.count(root) > 0; }))
    return;
  // The check above looks at roots_ only: with roots {A, B}, removing {A, B} does nothing, while
  // removing {A} erases A and keeps B and every stored root not shown. An empty roots_ blocks
  // every removal.
  OrvSettings::changeRoots([&paths](std::vector<std::string> stored) {
    std::erase_if(stored, [&paths](const std::string& root) { return paths.count(root) > 0; });
    return stored;
  });
  message_->hide();
  reload();
}

AdvisorSheet* RootsBar::advisorSheet() const { return sheet_; }

RootsList* RootsBar::rootsList() const { return list_; }

RootsList* RootsBar::openList() {
  // One list at a time: the guarded list_ turns null once the list, deleted on close, is gone, so
  // the next call builds a new one.
  if (list_) return list_;
  list_ = new RootsList(this);
  list_->setAttribute(Qt::WA_DeleteOnClose);
  list_->open();
  return list_;
}

// All of the pane's groups, also those the stale filter hides.
AdvisorSheet* RootsBar::openAdvisor() {
  // sheet_ is guarded, so one sheet is open at a time; the sheet is parented to the window, not
  // the bar.
  if (sheet_) return sheet_;
  sheet_ = new AdvisorSheet(pane_->groups(), window(), options_.analyze);
  sheet_->open();
  return sheet_;
}

std::vector<QWidget*> RootsBar::allChips() const {
  std::vector<QWidget*> found;
  // Chips are told apart by their "path" property; the stretch has no widget.
  for (int i = 0; i < chipRow_->count(); ++i)
    if (QWidget* widget = chipRow_->itemAt(i)->widget(); widget && widget->property("path").isValid())
      found.push_back(widget);
  return found;
}

std::vector<QWidget*> RootsBar::chips() const {
  std::vector<QWidget*> shown = allChips();
  std::erase_if(shown, [](QWidget* chip) { return chip->isHidden(); });
  return shown;
}

bool RootsBar::eventFilter(QObject* watched, QEvent* event) {
  if (watched == scroller_ && event->type() == QEvent::Resize) fitChips();
  return QWidget::eventFilter(watched, event);
}

// The first chips that fit the strip's width together with the buttons after them; the others
// wait behind "and N more". The first chip always shows.
void RootsBar::fitChips() {
  const std::vector<QWidget*> built = allChips();
  const int room = scroller_->viewport()->width(), gap = chipRow_->spacing();
  // Counted against all roots, not the built chips, so roots past the twelfth join the "and N
  // more".
  auto hiddenWith = [&](std::size_t shown) { return roots_.size() - shown; };
  auto moreWidth = [&](std::size_t shown) {
    if (hiddenWith(shown) == 0) return 0;
    // The label is set before measuring, since its width depends on the number.
    more_->setText(RootsTexts::moreLabel(hiddenWith(shown)));
    return more_->sizeHint().width() + gap;
  };
  std::size_t shown = built.size();
  // Counting down from all built chips, the first count whose chips, gaps, more button and add
  // button fit the viewport wins; stopping at one keeps the first chip even when nothing fits.
  // With 20 roots, 12 chips built and room for 5, five show and the button reads "and 15 more".
  for (; shown > 1; --shown) {
    int width = addButton_->sizeHint().width() + moreWidth(shown);
    for (std::size_t i = 0; i < shown; ++i) width += built[i]->sizeHint().width() + gap;
    if (width <= room) break;
  }
  for (std::size_t i = 0; i < built.size(); ++i) built[i]->setVisible(i < shown);
  const std::size_t hidden = hiddenWith(std::min(shown, built.size()));
  // Set again because the loop may have left another count's text.
  more_->setText(RootsTexts::moreLabel(hidden));
  more_->setToolTip(hidden ? "Show every folder Orvane looks in" : QString());
  more_->setVisible(hidden > 0);
}

QPushButton* RootsBar::removeButton(QWidget* chip) { return chip->findChild<QPushButton*>("removeRoot"); }

void RootsBar::rebuildChips() {
  // Old chips leave the layout and are hidden now but deleted later, since a chip's own remove
  // button reaches here through remove and reload while its click is still being handled.
  for (QWidget* old : allChips()) {
    chipRow_->removeWidget(old);
    old->hide();
    old->deleteLater();
  }
  int at = 0;
  // At most builtChips chips are built, however many roots are stored.
  for (std::size_t i = 0; i < std::min(roots_.size(), builtChips); ++i) chipRow_->insertWidget(at++, chip(roots_[i]));
  fitChips();
  // An open list follows each rebuild, so it shows the same roots as the chips.
  if (list_) list_->refresh();
}

QWidget* RootsBar::chip(const std::string& path) {
  auto* chip = new Chip;
  chip->setProperty("path", QString::fromStdString(path));
  auto* row = new QHBoxLayout(chip);
  row->setContentsMargins(Metrics::chipEdge, Metrics::chipPadding, Metrics::chipEdge, Metrics::chipPadding);
  row->setSpacing(Metrics::spacingTight);
  row->addWidget(symbolLabel("folder", Metrics::symbolChip, Colors::label, chip));
  auto* label = new QLabel(RootsTexts::chipLabel(path, home_), chip);
  label->setObjectName("chipLabel");
  label->setFont(orvane::font(TextStyle::callout));
  label->setToolTip(shownName(path));
  row->addWidget(label);
  auto* removeRoot = new QPushButton(chip);
  removeRoot->setObjectName("removeRoot");
  removeRoot->setFlat(true);
  setButtonSymbol(removeRoot, "xmark.circle.fill", Metrics::symbolChip, Colors::secondary);
  removeRoot->setFixedSize(Metrics::chipButton, Metrics::chipButton);
  removeRoot->setToolTip("Stop looking in this folder");
  // The last root can't go: the bar never stores an empty list itself.
  removeRoot->setEnabled(roots_.size() != 1);
  // The path is captured by value, so the click still names its root after roots_ changes.
  connect(removeRoot, &QPushButton::clicked, this, [this, path] { remove(path); });
  row->addWidget(removeRoot);
  return chip;
}

}  // namespace orvane::screens
