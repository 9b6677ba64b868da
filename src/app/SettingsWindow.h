#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QWidget>

#include "app/Addresses.h"
#include "app/Background.h"
#include "app/Schedule.h"
#include "platform/Failure.h"

class QCheckBox;
class QComboBox;
class QKeyEvent;
class QLabel;
class QPushButton;
class QSpinBox;
class QTabWidget;

namespace orvane {

class Updater;

// The settings window: General (login item, tray icon, low-space warning), Automation (the rules,
// their schedule and Run Now), Updates (the check-only updater, only where the build names a feed)
// and Privacy. Every control writes
// its settings key the moment it changes; there is no Save, and the scheduler reads the keys at
// its next tick.
class SettingsWindow : public QWidget {
 public:
  enum class Tab { general, automation, updates, privacy };
  // "general", "automation", "updates" or "privacy"; anything else gives nothing.
  static std::optional<Tab> tabNamed(const std::string& name);

  // The side effects, each taken from the application when left empty.
  struct Seams {
    std::function<bool(bool notify, Background::Completion completion)> runRules;
    std::function<bool()> loginEnabled;                           // read again after every change
    std::function<std::optional<Failure>(bool on)> setLogin;      // absent on success, else why not
    std::function<void()> menuBarChanged;                         // the tray icon follows its settings
    std::function<bool()> trayAvailable;                          // whether the desktop shows tray icons
    Updater* updater = nullptr;  // no Updates tab when it has no feed
    std::shared_ptr<const Services> services;  // the application's when empty: whether the login switch writes
    std::optional<Addresses> addresses;        // the application's (or the build's) when empty
  };

  SettingsWindow();
  explicit SettingsWindow(Seams seams, QWidget* parent = nullptr);

  void showTab(Tab tab);  // a tab the window doesn't have (Updates without a feed) changes nothing
  QTabWidget* tabs() const { return tabs_; }

 protected:
  // Escape closes the window, as it closes a dialog: every setting is already saved.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QWidget* buildTab(Tab tab);
  QWidget* buildGeneral();
  QWidget* buildAutomation();
  QWidget* buildUpdates();
  QWidget* buildPrivacy();
  QCheckBox* toggle(QWidget* parent, const char* key, const QString& title);
  QSpinBox* stepper(QWidget* parent, const char* key, const Schedule::Range& range, const QString& suffix);
  void refreshEnabled();
  void runNow();
  void checkNow();

  Seams seams_;
  QTabWidget* tabs_;
  QCheckBox* menuBar_ = nullptr;
  QCheckBox* showFree_ = nullptr;
  QCheckBox* lowSpaceAlert_ = nullptr;
  QSpinBox* lowSpaceGB_ = nullptr;
  QCheckBox* ruleLeftovers_ = nullptr;
  QSpinBox* leftoverDays_ = nullptr;
  QPushButton* runNow_ = nullptr;
  QLabel* runStatus_ = nullptr;
  QLabel* updateStatus_ = nullptr;
};

}  // namespace orvane
