#include "app/TrayPanel.h"

#include <QGuiApplication>
#include <QScreen>

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/DiskBar.h"
#include "app/OrvaneApp.h"
#include "app/Placement.h"
#include "app/TrayTexts.h"
#include "ui/design/Colors.h"
#include "ui/design/Fonts.h"
#include "ui/design/Metrics.h"
#include "ui/design/PlainText.h"
#include "ui/design/TextLabel.h"

namespace orvane {

namespace {

TrayPanel::Seams filled(TrayPanel::Seams seams) {
  if (!seams.services) seams.services = appServices();
  if (!seams.disk) seams.disk = [services = seams.services] { return services->disk(); };
  if (!seams.sources) seams.sources = [services = seams.services] { return services->cleanups; };
  if (!seams.openMain) seams.openMain = [] { if (auto* app = OrvaneApp::instance()) app->openMainWindow(); };
  if (!seams.openSettings) seams.openSettings = [] { if (auto* app = OrvaneApp::instance()) app->openSettings(); };
  if (!seams.quit) seams.quit = [] { QApplication::quit(); };
  return seams;
}

QString text(const std::string& words) { return QString::fromStdString(words); }

}  // namespace

TrayPanel::TrayPanel(Seams seams, QWidget* parent)
    : QFrame(parent), seams_(filled(std::move(seams))), diskBar_(new DiskBar(seams_.disk(), this)),
      life_(seams_.startWork) {
  setObjectName("trayPanel");
  setFixedWidth(Metrics::trayPanelWidth);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Metrics::trayPanelEdge, Metrics::trayPanelEdge, Metrics::trayPanelEdge,
                             Metrics::trayPanelEdge);
  column->setSpacing(Metrics::spacingRegular);
  column->addWidget(diskBar_);
  column->addWidget(divider(this));
  column->addWidget(buildQuickClean());
  column->addWidget(divider(this));
  column->addWidget(plainButton(text(TrayTexts::openMain()), [this] {
    hide();
    seams_.openMain();
  }));
  column->addWidget(plainButton(text(TrayTexts::settings()), [this] {
    hide();
    seams_.openSettings();
  }));
  column->addWidget(plainButton(text(TrayTexts::quit()), [this] { seams_.quit(); }));
  showState();
}

QWidget* TrayPanel::buildQuickClean() {
  auto* block = new QWidget(this);
  auto* column = new QVBoxLayout(block);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(Metrics::spacingSmall);
  auto* title = new QLabel(text(TrayTexts::quickClean()), block);
  title->setFont(orvane::font(TextStyle::headline));
  constexpr TextOptions captionText{.style = TextStyle::caption, .tone = Colors::Tone::secondary, .wrap = true};
  auto* caption = textLabel(text(TrayTexts::quickCleanCaption()), captionText, block);
  column->addWidget(title);
  column->addWidget(caption);

  auto* row = new QHBoxLayout;
  row->setSpacing(Metrics::spacingMedium);
  cleanButton_ = new QPushButton(block);
  cleanButton_->setObjectName("quickClean");
  cleanButton_->setDefault(true);
  connect(cleanButton_, &QPushButton::clicked, this, &TrayPanel::clean);
  spinner_ = new QProgressBar(block);
  spinner_->setRange(0, 0);  // indeterminate
  spinner_->setTextVisible(false);
  spinner_->setFixedSize(Metrics::trayProgressWidth, Metrics::meterHeight);
  row->addWidget(cleanButton_);
  row->addWidget(spinner_);
  row->addStretch(1);
  column->addLayout(row);

  status_ = textLabel(QString(), captionText, block);
  status_->setObjectName("quickCleanStatus");
  status_->setTextFormat(Qt::PlainText);  // it names what stayed, as found on disk
  status_->hide();
  column->addWidget(status_);
  return block;
}

QPushButton* TrayPanel::plainButton(const QString& title, const std::function<void()>& action) {
  auto* button = new QPushButton(title, this);
  button->setFlat(true);
  button->setStyleSheet("QPushButton { text-align: left; padding: 2px 0; }");
  connect(button, &QPushButton::clicked, this, action);
  return button;
}

// The last Quick Clean's result belongs to the opening that ran it: kept, it would stand above the
// new figure on the next one and, the panel opening above the icon, push the button from where a
// click lands. A clean still running shows its result when it ends. Each opening is sized to its
// content once shown, when its fonts are final, so the button opens in the same place every time.
void TrayPanel::showEvent(QShowEvent* event) {
  QFrame::showEvent(event);
  if (!working_) {
    status_->clear();
    status_->hide();
  }
  fitContent();
  refresh();
}

// Shown, the panel's fonts and symbols take their final size on its screen a moment later: the
// layout asks again, and the popup follows it, so every opening has the same height.
bool TrayPanel::event(QEvent* event) {
  const bool handled = QFrame::event(event);
  if (event->type() == QEvent::LayoutRequest && isVisible()) fitContent();
  return handled;
}

void TrayPanel::showState() {
  cleanButton_->setText(text(TrayTexts::quickCleanTitle(working_, quick_)));
  cleanButton_->setEnabled(TrayTexts::quickCleanEnabled(working_, quick_));
  spinner_->setVisible(working_);
}

void TrayPanel::setStatus(const QString& shown) {
  status_->setText(shown);
  status_->show();
  fitContent();
}

void TrayPanel::placeBeside(const QRect& icon) {
  icon_ = icon;
  fitContent();
}

// A popup window doesn't grow with its layout: a status line shown later would squeeze the
// wrapped caption above it. The height follows the content at the fixed width instead.
void TrayPanel::fitContent() {
  if (!isWindow()) return;
  resize(width(), heightForWidth(width()));
  const QScreen* screen = icon_.isValid() ? QGuiApplication::screenAt(icon_.center()) : nullptr;
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (screen) move(panelPosition(icon_, size(), screen->availableGeometry()));
}

QPoint panelPosition(const QRect& icon, const QSize& panel, const QRect& area) {
  if (!icon.isValid()) return keptInside({area.left() + area.width(), area.top()}, panel, area);
  const bool fitsBelow = icon.bottom() + 1 + panel.height() <= area.top() + area.height();
  const int y = fitsBelow ? icon.bottom() + 1 : icon.top() - panel.height();
  return keptInside({icon.center().x() - panel.width() / 2, y}, panel, area);
}

void TrayPanel::refresh() {
  diskBar_->setDisk(seams_.disk());
  const int token = ++measurement_;
  life_.run([sources = seams_.sources()] { return AutoClean::gather(sources.smartClean); },
            [this, token](std::vector<OrvItem> items) {
              if (token != measurement_) return;
              quick_ = freeableTotal(items);
              quickItems_ = std::move(items);
              showState();
            });
}

void TrayPanel::clean() {
  if (working_) return;
  auto asked = AutoClean::permit(*seams_.services);
  if (!asked.permit) {
    setStatus(shownName(asked.refusal->why));
    return;
  }
  working_ = true;
  showState();
  life_.run(
      [items = quickItems_, permit = std::move(*asked.permit)]() mutable {
        Road::Result result = AutoClean::perform(items, AutoClean::quickCleanCategory);
        permit = {};  // the next run may start as soon as this one's removals are on disk and recorded
        return result;
      },
      [this](const Road::Result& result) {
        working_ = false;
        setStatus(QString::fromStdString(AutoClean::quickCleanMessage(Road::shown(result))));
        showState();
        refresh();
      });
}

}  // namespace orvane
