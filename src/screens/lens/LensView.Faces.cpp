/*
 * Builds two of the lens screen's stacked faces and fills the progress face's labels from the
 * model. The start face is offered before any scan, and the progress face is shown while one runs.
 * Both faces carry a Scan menu button from scanMenuButton, which records each button in
 * scanButtons_ so refresh can enable or disable them all together. buildProgress stores its three
 * labels in members, so it has to run before refreshProgress is first called. The buttons and menu
 * entries lead into scanHome, scanDisk, chooseFolder and the model's stop.
 */
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/Format.h"
#include "screens/lens/LensTexts.h"
#include "screens/lens/LensView.h"
#include "ui/Symbols.h"
#include "ui/design/Colors.h"
#include "ui/design/Fonts.h"
#include "ui/design/MenuButton.h"
#include "ui/design/Metrics.h"
#include "ui/design/Spinner.h"
#include "ui/design/SymbolLabel.h"
#include "ui/design/TextLabel.h"

namespace orvane::screens {

namespace {

// The progress face's own column: how far its lines stand apart, how wide the path under them runs.
constexpr int progressSpacing = 14, progressPathWidth = 500;

// Centres the text inside the label's own box. Callers still pass Qt::AlignHCenter when adding the
// label, so the box itself is centred in the column.
QLabel* centred(const QString& text, const TextOptions& options, QWidget* parent) {
  auto* label = textLabel(text, options, parent);
  label->setAlignment(Qt::AlignCenter);
  return label;
}

// A row pinned to the top of a face, with the Scan menu at its trailing end.
QHBoxLayout* toolbarRow(QPushButton* scan) {
  auto* row = new QHBoxLayout;
  // There is no bottom margin because the face's body follows directly below. The leading stretch
  // pushes the one button to the trailing end.
  row->setContentsMargins(Metrics::listRowEdge, Metrics::toolbarPadding, Metrics::listRowEdge, 0);
  row->addStretch(1);
  row->addWidget(scan);
  return row;
}

}  // namespace

// Each call makes a new button with its own menu, so every face gets a separate one. Pushing it
// onto scanButtons_ is what lets refresh disable every copy while a scan runs.
QPushButton* LensView::scanMenuButton(QWidget* parent) {
  auto* button = new MenuButton(LensTexts::scan(), parent);
  button->setObjectName("scanMenu");
  setButtonSymbol(button, "magnifyingglass", Metrics::symbolInline, Colors::label);
  // The menu is parented to the button and goes with it. Its actions use this as their context
  // object, so they stop firing once the view is gone.
  auto* menu = new QMenu(button);
  menu->addAction(LensTexts::homeFolder(), this, [this] { scanHome(); });
  menu->addAction(LensTexts::diskEntry(), this, [this] { scanDisk(); });
  menu->addAction(LensTexts::chooseFolder(), this, [this] { chooseFolder(); });
  button->setMenu(menu);
  scanButtons_.push_back(button);
  return button;
}

// The start face places an icon, a title, a wrapped message and two scan buttons between equal
// stretches, so the group sits vertically centred below the toolbar row.
QWidget* LensView::buildStart() {
  auto* face = new QWidget(this);
  face->setObjectName("start");
  auto* column = new QVBoxLayout(face);
  column->setContentsMargins(0, 0, 0, 0);
  // The toolbar row is added without stretch and the body with stretch 1, so the row stays pinned
  // to the top of the face.
  column->addLayout(toolbarRow(scanMenuButton(face)));

  auto* body = new QVBoxLayout;
  body->setContentsMargins(Metrics::emptyStateEdge, Metrics::emptyStateEdge, Metrics::emptyStateEdge,
                           Metrics::emptyStateEdge);
  body->setSpacing(Metrics::spacingRegular);
  body->addStretch(1);
  body->addWidget(symbolLabel("chart.pie", Metrics::symbolEmpty, Colors::tertiary, face), 0,
                  Qt::AlignHCenter);
  body->addWidget(centred(LensTexts::startTitle(), {.style = TextStyle::title2, .weight = QFont::DemiBold}, face), 0,
                  Qt::AlignHCenter);
  // Aligned in the column, a wrapped label gets the height of its one-line hint; centred by
  // stretches beside it instead, the column asks its height for its width.
  auto* centring = new QHBoxLayout;
  centring->addStretch(1);
  centring->addWidget(centred(LensTexts::startMessage(),
                              {.tone = Colors::Tone::secondary, .wrap = true, .width = Metrics::emptyMessageWidth}, face));
  centring->addStretch(1);
  body->addLayout(centring);

  auto* home = new QPushButton(LensTexts::scanHome(), face);
  home->setObjectName("scanHome");
  home->setDefault(true);
  auto* disk = new QPushButton(LensTexts::scanDisk(), face);
  disk->setObjectName("scanDisk");
  // Both buttons share one minimum height, so the pair lines up even when their texts differ.
  for (auto* button : {home, disk}) button->setMinimumHeight(Metrics::buttonHeight);
  connect(home, &QPushButton::clicked, this, [this] { scanHome(); });
  connect(disk, &QPushButton::clicked, this, [this] { scanDisk(); });
  auto* buttons = new QHBoxLayout;
  // This top margin separates the buttons from the message above them, on top of the body's own
  // spacing.
  buttons->setContentsMargins(0, Metrics::spacingTight, 0, 0);
  buttons->addStretch(1);
  buttons->addWidget(home);
  buttons->addWidget(disk);
  buttons->addStretch(1);
  body->addLayout(buttons);
  body->addStretch(1);
  column->addLayout(body, 1);
  return face;
}

// The progress face shows a spinner, a large byte count, a line of items and elapsed time, the
// current path and a Stop button. The three labels start empty and stay in members for
// refreshProgress to fill.
QWidget* LensView::buildProgress() {
  auto* face = new QWidget(this);
  face->setObjectName("progress");
  auto* column = new QVBoxLayout(face);
  column->setContentsMargins(0, 0, 0, 0);
  column->addLayout(toolbarRow(scanMenuButton(face)));

  auto* body = new QVBoxLayout;
  body->setSpacing(progressSpacing);
  body->addStretch(1);
  body->addWidget(new Spinner(Metrics::spinnerFace, face), 0, Qt::AlignHCenter);
  progressBytes_ = centred("", {}, face);
  QFont large = orvane::font(TextStyle::largeNumber);
  // The large-number style's font is kept, but its pixel size is fixed at 40, so the byte count
  // does not follow that style's size.
  large.setPixelSize(40);
  progressBytes_->setFont(large);
  body->addWidget(progressBytes_, 0, Qt::AlignHCenter);
  progressLine_ = centred("", {.tone = Colors::Tone::secondary}, face);
  body->addWidget(progressLine_, 0, Qt::AlignHCenter);
  // The path label is given a width of progressPathWidth. refreshProgress elides the path against
  // this label's width rather than letting a long path widen the face.
  progressPath_ =
      centred("", {.style = TextStyle::caption, .tone = Colors::Tone::tertiary, .width = progressPathWidth}, face);
  body->addWidget(progressPath_, 0, Qt::AlignHCenter);
  auto* stop = new QPushButton(LensTexts::stop(), face);
  stop->setObjectName("stop");
  // Stop only asks the model. The face switches later, when the model's change notifications lead
  // to refresh.
  connect(stop, &QPushButton::clicked, this, [this] { model_.stop(); });
  body->addWidget(stop, 0, Qt::AlignHCenter);
  body->addStretch(1);
  column->addLayout(body, 1);
  return face;
}

// Reads every figure straight from the model on each call. It runs on each progress notification
// during a scan and whenever refresh shows the progress face.
void LensView::refreshProgress() {
  progressBytes_->setText(QString::fromStdString(byteFormatter(model_.bytes())));
  progressLine_->setText(LensTexts::progressLine(model_.items(), model_.elapsed()));
  const QString path = QString::fromStdString(model_.currentPath());
  // The width is read at every update, so the middle elision follows the label's laid-out size. A
  // path too long for the label keeps its start and end, with an ellipsis between them.
  progressPath_->setText(progressPath_->fontMetrics().elidedText(path, Qt::ElideMiddle, progressPath_->width()));
}

}  // namespace orvane::screens
