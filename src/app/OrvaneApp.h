#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>

#include "app/Addresses.h"
#include "app/TrayPolicy.h"
#include "ui/Services.h"

namespace orvane {

class MainWindow;
class SettingsWindow;
class TrayIcon;
class Updater;

// The desktop application: registers the settings, chooses the services once (the samples in
// demonstration mode, else the real ones) for every window and the rest of the shell, opens the
// main window (or stays in the tray after a login launch), starts the scheduler and the update
// checker where the services run them, and decides whether closing the last main window quits.
class OrvaneApp : public QObject {
 public:
  struct Options {
    std::vector<std::string> words;         // the process arguments after the program path
    std::function<bool()> trayAvailable;    // whether the desktop shows tray icons; Qt's answer when empty
    std::shared_ptr<const Services> services;  // by demonstration mode when empty
    std::optional<Addresses> addresses;        // the build's when empty
  };

  explicit OrvaneApp(Options options);
  ~OrvaneApp() override;
  static OrvaneApp* instance();

  void launch();

  const std::shared_ptr<const Services>& services() const { return options_.services; }
  const Addresses& addresses() const { return *options_.addresses; }

  bool launchedAtLogin() const { return launchedAtLogin_; }
  // The extra counts as present only while the setting is on and a tray exists, both read now.
  TrayPolicy policy() const;
  bool extraPresent() const { return policy().extraPresent; }
  // Closing the last main window quits unless the extra remains to bring it back.
  void refreshQuitPolicy();

  // Shows the main window, creating it when there is none, and brings it to the front (the tray
  // panel's "open" uses it).
  MainWindow* openMainWindow();
  const std::vector<QPointer<MainWindow>>& mainWindows() const { return windows_; }
  TrayIcon* trayIcon() const { return tray_; }  // null while the extra is absent

  // The one settings window, created on first use and brought to the front; on `tab` when given
  // ("general", "automation", "updates", "privacy").
  SettingsWindow* openSettings(const std::string& tab = {});
  SettingsWindow* settingsWindow() const;
  // The tray icon appears or goes as the menu-bar setting now says, and shows the free space or not.
  void applyMenuBarSetting();

  // Another start of Orvane in this session handed over to this one: the main window comes to the
  // front, created or shown as the tray panel's "open" does; `token` is the activation token the
  // desktop gave that start (Wayland's or X11's startup notification), empty when none.
  void activate(const std::string& token = {});

  // The update check of the menu command: offered only where the build names a version feed, and
  // off where the services go nowhere online; the answer in a message box.
  bool offersUpdateCheck() const;
  bool canCheckForUpdates() const;
  void checkForUpdates();
  // The application's updater, reading the feed of its addresses; inert without one or where the
  // services go nowhere online.
  Updater& updater();

 private:
  void placeSettings(QWidget* settings);
  // The scheduler and the update checker, where the services run them.
  void startServices();

  Options options_;
  bool launchedAtLogin_ = false;
  std::vector<QPointer<MainWindow>> windows_;
  TrayIcon* tray_ = nullptr;  // a child of this object
  Updater* updater_ = nullptr;  // a child of this object, made on first use
  QPointer<QWidget> settings_;  // the SettingsWindow while it is open
};

// The running application's services; the real ones while none runs (a window built alone).
std::shared_ptr<const Services> appServices();

// Posts the core's main-thread work into Qt's event loop.
void installEventLoopQueue();

// The application road: creates the QApplication and runs the event loop until it quits.
int run(int argc, char** argv);

}  // namespace orvane
