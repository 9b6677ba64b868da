/*
 * Builds the General, Automation and Updates tabs of the settings window. Most controls come from
 * the toggle and stepper helpers, which bind them to a Prefs key. The login box, the interval
 * picker and the update controls are wired here instead, because their state lives in the login
 * entry, a combo box index or the updater reached through seams_. The widgets that the window's
 * own slots touch, such as runNow_, runStatus_ and updateStatus_, are kept in members.
 */
#include <memory>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/LoginItem.h"
#include "app/SettingsTexts.h"
#include "app/SettingsWindow.h"
#include "app/Updater.h"
#include "ui/Prefs.h"
#include "ui/design/Colors.h"
#include "ui/design/Fonts.h"
#include "ui/design/Metrics.h"
#include "ui/design/TextLabel.h"

namespace orvane {

namespace {

// A tab of boxed groups, one below the other, from the top.
QVBoxLayout* pageColumn(QWidget* page) {
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(Metrics::dialogEdge, Metrics::dialogEdge, Metrics::dialogEdge, Metrics::dialogEdge);
  column->setSpacing(Metrics::spacingMedium);
  return column;
}

// Adds a group box to the page straight away and returns the box's inner column for the caller to
// fill. An empty heading gives a box with no title.
QVBoxLayout* section(QVBoxLayout* page, QWidget* parent, const QString& heading = {}) {
  auto* box = new QGroupBox(heading, parent);
  auto* column = new QVBoxLayout(box);
  column->setSpacing(Metrics::spacingMedium);
  page->addWidget(box);
  return column;
}

constexpr TextOptions footnote{.style = TextStyle::caption, .tone = Colors::Tone::secondary, .wrap = true};

// A control that belongs to the toggle above it, set in under the toggle's title.
constexpr int toggleIndent = 24;

// The fixed spacing of toggleIndent, then the control, then a stretch keep the control at its
// natural width and set in under its toggle's title. The row is returned so callers can add more
// to it.
QHBoxLayout* indented(QVBoxLayout* column, QWidget* control) {
  auto* row = new QHBoxLayout;
  row->addSpacing(toggleIndent);
  row->addWidget(control);
  row->addStretch(1);
  column->addLayout(row);
  return row;
}

// The choices of the "Run" picker.
struct Interval {
  // A function pointer rather than a QString lets the table be constexpr. `days` is the value
  // stored in ruleIntervalDays, and a month counts as 30 days.
  QString (*title)();
  int days;
};
constexpr Interval intervals[] = {
    {SettingsTexts::everyDay, 1}, {SettingsTexts::everyWeek, 7}, {SettingsTexts::everyMonth, 30}};

}  // namespace

QWidget* SettingsWindow::buildGeneral() {
  auto* page = new QWidget(this);
  QVBoxLayout* column = pageColumn(page);
  QVBoxLayout* rows = section(column, page);
  auto* login = new QCheckBox(SettingsTexts::login(), page);
  login->setObjectName("login");
  login->setChecked(seams_.loginEnabled());
  rows->addWidget(login);
  // Stays empty and hidden until a change of the login entry fails.
  QLabel* loginProblem = textLabel(QString(), footnote, page);
  loginProblem->setObjectName("loginProblem");
  loginProblem->setTextFormat(Qt::PlainText);  // it names paths
  loginProblem->setContentsMargins(toggleIndent, 0, 0, 0);
  loginProblem->hide();
  rows->addWidget(loginProblem);
  // The box shows the entry as it is on disk, read back after every change: a write that failed
  // leaves it as it was, and the reason is shown under it.
  connect(login, &QCheckBox::toggled, this, [this, login, loginProblem](bool on) {
    // setLogin returns a Failure only when the write failed. That failure is logged before the box
    // is read back.
    const std::optional<Failure> error = seams_.setLogin(on);
    if (error) LoginItem::logFailure(*error);
    // Without the blocker, setChecked would emit toggled again and call setLogin a second time
    // from inside this handler.
    const QSignalBlocker quiet(login);
    login->setChecked(seams_.loginEnabled());
    loginProblem->setText(error ? SettingsTexts::loginFailed(on, error->why) : QString());
    loginProblem->setVisible(error.has_value());
  });
  // Another Settings window changed the entry: this box shows it too. The connection ends with
  // the box.
  auto following = std::make_shared<Signal::Connection>(LoginItem::changed().connect([this, login](const std::string&) {
    const QSignalBlocker quiet(login);
    login->setChecked(seams_.loginEnabled());
  }));
  connect(login, &QObject::destroyed, [following] { following->disconnect(); });
  menuBar_ = toggle(page, Prefs::Key::menuBarEnabled, SettingsTexts::trayIcon());
  showFree_ = toggle(page, Prefs::Key::menuBarShowsFree, SettingsTexts::trayShowsFree());
  // Both tray toggles report every change to seams_.menuBarChanged, so the tray follows either
  // one.
  for (QCheckBox* box : {menuBar_, showFree_}) {
    connect(box, &QCheckBox::toggled, this, [this] { seams_.menuBarChanged(); });
    rows->addWidget(box);
  }
  // The note is added only if no tray exists while the tab is being built, and it is not revisited
  // afterwards.
  if (!seams_.trayAvailable()) {
    QLabel* note = textLabel(SettingsTexts::noTray(), footnote, page);
    note->setObjectName("noTray");
    rows->addWidget(note);
  }
  lowSpaceAlert_ = toggle(page, Prefs::Key::lowSpaceAlert, SettingsTexts::lowSpace());
  rows->addWidget(lowSpaceAlert_);
  // The stepper's ends and step come from lowSpaceRange: 5 to 500 in steps of 5 gigabytes.
  lowSpaceGB_ = stepper(page, Prefs::Key::lowSpaceGB, Schedule::lowSpaceRange, SettingsTexts::gigabytes());
  indented(rows, lowSpaceGB_);
  column->addStretch(1);
  return page;
}

QWidget* SettingsWindow::buildAutomation() {
  auto* page = new QWidget(this);
  QVBoxLayout* column = pageColumn(page);
  QVBoxLayout* rules = section(column, page, SettingsTexts::rulesHeading());
  rules->addWidget(toggle(page, Prefs::Key::ruleSmartClean, SettingsTexts::ruleSmartClean()));
  // The rule's toggle appears only where Prefs::ruleOffered allows it.
  if (Prefs::ruleOffered(Prefs::Key::ruleDerivedData))
    rules->addWidget(toggle(page, Prefs::Key::ruleDerivedData, SettingsTexts::ruleDerivedData()));
  ruleLeftovers_ = toggle(page, Prefs::Key::ruleProjectLeftovers, SettingsTexts::ruleProjectLeftovers());
  rules->addWidget(ruleLeftovers_);
  leftoverDays_ = stepper(page, Prefs::Key::ruleProjectLeftoverDays, Schedule::leftoverDaysRange, SettingsTexts::days());
  indented(rules, leftoverDays_);
  rules->addWidget(toggle(page, Prefs::Key::ruleMergedWorktrees, SettingsTexts::ruleMergedWorktrees()));
  column->addWidget(textLabel(SettingsTexts::rulesFootnote(), footnote, page));

  QVBoxLayout* schedule = section(column, page);
  auto* pickerRow = new QHBoxLayout;
  auto* picker = new QComboBox(page);
  picker->setObjectName("interval");
  for (const Interval& interval : intervals) picker->addItem(interval.title(), interval.days);
  // A value stored outside the window that is none of the choices selects nothing; the scheduler
  // still uses it.
  picker->setCurrentIndex(picker->findData(static_cast<int>(Prefs::intValue(Prefs::Key::ruleIntervalDays))));
  // activated fires only on a choice the user makes, so setting the starting index above doesn't
  // write the preference.
  connect(picker, &QComboBox::activated, this, [picker](int index) {
    Prefs::setInt(Prefs::Key::ruleIntervalDays, picker->itemData(index).toInt());
  });
  pickerRow->addWidget(new QLabel(SettingsTexts::run(), page));
  pickerRow->addWidget(picker);
  pickerRow->addStretch(1);
  schedule->addLayout(pickerRow);

  auto* runRow = new QHBoxLayout;
  runNow_ = new QPushButton(SettingsTexts::runNow(), page);
  runNow_->setObjectName("runNow");
  connect(runNow_, &QPushButton::clicked, this, &SettingsWindow::runNow);
  runStatus_ = textLabel(QString(), {.tone = Colors::Tone::secondary, .wrap = true}, page);
  runStatus_->setObjectName("runStatus");
  runStatus_->setTextFormat(Qt::PlainText);  // it names what stayed, as found on disk
  runRow->addWidget(runNow_);
  runRow->addWidget(runStatus_, 1);
  schedule->addLayout(runRow);
  column->addStretch(1);
  return page;
}

QWidget* SettingsWindow::buildUpdates() {
  auto* page = new QWidget(this);
  QVBoxLayout* column = pageColumn(page);
  QVBoxLayout* rows = section(column, page);
  auto* automatic = new QCheckBox(SettingsTexts::automaticUpdates(), page);
  automatic->setObjectName("automaticUpdates");
  // The box reads the updater's setting once, and every toggle writes the new state straight back.
  automatic->setChecked(seams_.updater->automatic());
  connect(automatic, &QCheckBox::toggled, this, [this](bool on) { seams_.updater->setAutomatic(on); });
  rows->addWidget(automatic);
  auto* check = new QPushButton(SettingsTexts::checkNow(), page);
  check->setObjectName("checkNow");
  // An inert updater leaves the check button disabled, while the automatic box stays usable.
  check->setEnabled(!seams_.updater->inert());
  connect(check, &QPushButton::clicked, this, &SettingsWindow::checkNow);
  auto* checkRow = new QHBoxLayout;
  checkRow->addWidget(check);
  checkRow->addStretch(1);
  rows->addLayout(checkRow);
  updateStatus_ = new QLabel(page);
  updateStatus_->setObjectName("updateStatus");
  updateStatus_->setWordWrap(true);
  // Rich text with external links lets the download page anchor open in the browser. The label
  // stays hidden until there is a status to show.
  updateStatus_->setTextFormat(Qt::RichText);
  updateStatus_->setOpenExternalLinks(true);
  updateStatus_->hide();
  rows->addWidget(updateStatus_);
  column->addWidget(textLabel(SettingsTexts::updatesFootnote(), footnote, page));
  column->addStretch(1);
  return page;
}

}  // namespace orvane
