#include "app/SettingsWindow.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/LoginItem.h"
#include "app/OrvaneApp.h"
#include "app/SettingsTexts.h"
#include "app/Updater.h"
#include "ui/Prefs.h"
#include "ui/Symbols.h"
#include "ui/design/Colors.h"
#include "ui/design/Metrics.h"
#include "ui/design/PaletteFollow.h"

namespace orvane {

namespace {

SettingsWindow::Seams filled(SettingsWindow::Seams seams) {
  if (!seams.runRules)
    seams.runRules = [](bool notify, Background::Completion completion) {
      return Background::shared().runRules(notify, std::move(completion));
    };
  if (!seams.services) seams.services = appServices();
  // Demonstration mode changes nothing on disk, an autostart entry included: the box keeps what
  // it was set to in memory.
  if (!seams.setLogin && !seams.services->loginItem) {
    auto on = std::make_shared<bool>(seams.loginEnabled ? seams.loginEnabled() : LoginItem::enabled());
    seams.loginEnabled = [on] { return *on; };
    seams.setLogin = [on](bool value) {
      *on = value;
      return std::optional<Failure>();
    };
  }
  if (!seams.loginEnabled) seams.loginEnabled = LoginItem::enabled;
  if (!seams.setLogin) seams.setLogin = [](bool on) { return LoginItem::set(on); };
  if (!seams.menuBarChanged)
    seams.menuBarChanged = [] { if (auto* app = OrvaneApp::instance()) app->applyMenuBarSetting(); };
  if (!seams.updater) seams.updater = &Updater::shared();
  if (!seams.addresses)
    seams.addresses = OrvaneApp::instance() ? OrvaneApp::instance()->addresses() : Addresses::built();
  if (!seams.trayAvailable) seams.trayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
  return seams;
}

struct TabInfo {
  SettingsWindow::Tab tab;
  const char* name;
  QString (*title)();
  const char* symbol;
};

constexpr TabInfo tabTable[] = {
    {SettingsWindow::Tab::general, "general", SettingsTexts::generalTab, "gearshape"},
    {SettingsWindow::Tab::automation, "automation", SettingsTexts::automationTab, "clock.arrow.circlepath"},
    {SettingsWindow::Tab::updates, "updates", SettingsTexts::updatesTab, "arrow.down.circle"},
    {SettingsWindow::Tab::privacy, "privacy", SettingsTexts::privacyTab, "hand.raised"},
};

}  // namespace

std::optional<SettingsWindow::Tab> SettingsWindow::tabNamed(const std::string& name) {
  for (const TabInfo& info : tabTable)
    if (name == info.name) return info.tab;
  return std::nullopt;
}

SettingsWindow::SettingsWindow() : SettingsWindow(Seams{}) {}

SettingsWindow::SettingsWindow(Seams seams, QWidget* parent)
    : QWidget(parent, Qt::Window), seams_(filled(std::move(seams))), tabs_(new QTabWidget(this)) {
  // The controls show the registered defaults for keys the user never set.
  Prefs::registerDefaults();
  setObjectName("settings");
  setWindowTitle(SettingsTexts::windowTitle());
  setFixedSize(Metrics::settingsWidth, Metrics::settingsHeight);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(Metrics::tabsEdge, Metrics::tabsEdge, Metrics::tabsEdge, Metrics::tabsEdge);
  layout->addWidget(tabs_);
  for (std::size_t i = 0; i < std::size(tabTable); ++i) {
    // A build without a version feed leaves updates to the package manager: nothing to set.
    if (tabTable[i].tab == Tab::updates && !seams_.updater->hasFeed()) continue;
    QWidget* page = buildTab(tabTable[i].tab);
    page->setObjectName(tabTable[i].name);
    Symbols::tag(page, tabTable[i].symbol);
    tabs_->addTab(page, tabTable[i].title());
  }
  // Each tab's symbol in the text colour, taken again when the appearance changes.
  followPalette(tabs_, "symbols", [](QWidget* widget) {
    auto* tabs = static_cast<QTabWidget*>(widget);
    for (int i = 0; i < tabs->count(); ++i) {
      const std::string symbol = tabs->widget(i)->property("symbol").toString().toStdString();
      tabs->setTabIcon(i, QIcon(Symbols::tinted(symbol, Metrics::symbolRow, Colors::label(normalPalette(tabs)),
                                                tabs->devicePixelRatioF())));
    }
  });
  refreshEnabled();
}

void SettingsWindow::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Cancel)) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

// A switch rather than a table of member pointers, which the undefined-behaviour checker of the
// compiler misreads as indexed out of bounds.
QWidget* SettingsWindow::buildTab(Tab tab) {
  switch (tab) {
    case Tab::general: return buildGeneral();
    case Tab::automation: return buildAutomation();
    case Tab::updates: return buildUpdates();
    case Tab::privacy: return buildPrivacy();
  }
  return buildGeneral();
}

void SettingsWindow::showTab(Tab tab) {
  for (const TabInfo& info : tabTable)
    for (int i = 0; info.tab == tab && i < tabs_->count(); ++i)
      if (tabs_->widget(i)->objectName() == info.name) tabs_->setCurrentIndex(i);
}

QCheckBox* SettingsWindow::toggle(QWidget* parent, const char* key, const QString& title) {
  auto* box = new QCheckBox(title, parent);
  box->setObjectName(key);
  box->setChecked(Prefs::boolValue(key));
  connect(box, &QCheckBox::toggled, this, [this, key = std::string(key)](bool on) {
    Prefs::setBool(key, on);
    refreshEnabled();
  });
  return box;
}

namespace {

// A typed value lands on the stepper's grid (its minimum plus whole steps, the nearest one, within
// the range, or the maximum itself), as the arrows would have left it: "12 GB" becomes 10 GB, "10 days" a week.
class SnappingSpinBox : public QSpinBox {
 public:
  using QSpinBox::QSpinBox;

 protected:
  int valueFromText(const QString& text) const override {
    const int typed = QSpinBox::valueFromText(text);
    if (typed >= maximum()) return maximum();  // the arrows stop there too, on the grid or not
    const int step = std::max(1, singleStep());
    const int steps = (typed - minimum() + step / 2) / step;
    int snapped = minimum() + std::max(0, steps) * step;
    while (snapped > maximum()) snapped -= step;
    return std::max(snapped, minimum());
  }
};

}  // namespace

QSpinBox* SettingsWindow::stepper(QWidget* parent, const char* key, const Schedule::Range& range,
                                  const QString& suffix) {
  auto* spin = new SnappingSpinBox(parent);
  spin->setObjectName(key);
  spin->setRange(range.minimum, range.maximum);
  spin->setSingleStep(range.step);
  spin->setSuffix(suffix);
  spin->setKeyboardTracking(false);
  // A value stored outside the range shows clamped, as the scheduler uses it, and is written only
  // when the user changes it.
  spin->setValue(range.clamp(Prefs::intValue(key)));
  connect(spin, &QSpinBox::valueChanged, this, [key = std::string(key)](int value) { Prefs::setInt(key, value); });
  return spin;
}

void SettingsWindow::refreshEnabled() {
  if (showFree_) showFree_->setEnabled(menuBar_->isChecked());
  if (lowSpaceGB_) lowSpaceGB_->setEnabled(lowSpaceAlert_->isChecked());
  if (leftoverDays_) leftoverDays_->setEnabled(ruleLeftovers_->isChecked());
  if (runNow_) runNow_->setEnabled(Prefs::anyRuleOn());
}

// A run already going (a scheduled one, or `orvane clean` in a terminal), or a cleanup lock that
// can't be used, refuses the run at once with why; the line says so rather than waiting on a
// result that never comes.
void SettingsWindow::runNow() {
  runStatus_->setText(SettingsTexts::running());
  QPointer<SettingsWindow> self(this);
  seams_.runRules(false, [self](const std::string& shown) {
    if (self) self->runStatus_->setText(QString::fromStdString(shown));
  });
}

void SettingsWindow::checkNow() {
  QPointer<SettingsWindow> self(this);
  const bool started = seams_.updater->check([self](const UpdateFeed::Result& result) {
    if (!self) return;
    QString text = QString::fromStdString(result.message).toHtmlEscaped();
    if (result.url) text += SettingsTexts::downloadLink(*result.url);
    self->updateStatus_->setText(text);
  });
  if (!started) return;
  updateStatus_->setText(SettingsTexts::checking());
  updateStatus_->show();
}

}  // namespace orvane
