#include "app/OrvaneApp.h"
#include "app/SettingsWindow.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <QApplication>
#include <QDBusConnection>
#include <QSystemTrayIcon>

#include "app/Appearance.h"
#include "app/DesktopAppearance.h"
#include "app/MainWindow.h"
#include "app/Notify.h"
#include "app/SingleInstance.h"
#include "app/StartRefusal.h"
#include "app/Snapshot.h"
#include "app/TrayIcon.h"
#include "app/TrayPanel.h"
#include "core/Demo.h"
#include "core/History.h"
#include "core/LifeToken.h"
#include "core/MainQueue.h"
#include "core/Safety.h"
#include "demo/DemoData.h"
#include "entry/Launch.h"
#include "platform/Terminal.h"
#include "platform/Text.h"
#include "ui/AppIcon.h"
#include "ui/AppInfo.h"
#include "ui/Prefs.h"
#include "ui/design/PlainText.h"

namespace orvane {

namespace {
OrvaneApp* current = nullptr;
}  // namespace

OrvaneApp::OrvaneApp(Options options) : options_(std::move(options)) {
  if (!options_.trayAvailable) options_.trayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
  // The one place the desktop asks for demonstration mode: everything else asks the services.
  if (!options_.services) options_.services = Demo::on() ? Services::samples() : Services::real();
  if (!options_.addresses) options_.addresses = Addresses::built();
  current = this;
  Prefs::registerDefaults();
  launchedAtLogin_ = Launch::isLoginLaunch(options_.words);
}

// The windows it made go with it, and their models with them.
OrvaneApp::~OrvaneApp() {
  for (const QPointer<MainWindow>& window : windows_) delete window.data();
  delete settings_.data();
  if (current == this) current = nullptr;
}

OrvaneApp* OrvaneApp::instance() { return current; }

std::shared_ptr<const Services> appServices() { return current ? current->services() : Services::real(); }

TrayPolicy OrvaneApp::policy() const {
  return trayPolicy(launchedAtLogin_, Prefs::boolValue(Prefs::Key::menuBarEnabled), options_.trayAvailable());
}

void OrvaneApp::refreshQuitPolicy() { QApplication::setQuitOnLastWindowClosed(policy().quitOnLastWindowClosed); }

void OrvaneApp::launch() {
  windows_.push_back(new MainWindow(MainWindow::startFromEnvironment(), services()));
  if (services()->background) startServices();
  const TrayPolicy plan = policy();
  applyMenuBarSetting();
  if (plan.showWindow) openMainWindow();
  // Screenshot mode photographs the settings window when ORVANE_SETTINGS names one of its tabs, and
  // the tray panel when ORVANE_TRAY_PANEL is set: where no tray exists (offscreen) nothing else
  // would open it, so it opens as a window of its own.
  if (const char* tab = std::getenv("ORVANE_SETTINGS")) openSettings(tab);
  if (std::getenv("ORVANE_TRAY_PANEL")) {
    auto* panel = new TrayPanel();
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->placeBeside(QRect());
    panel->show();
  }
}

void OrvaneApp::applyMenuBarSetting() {
  const TrayPolicy plan = policy();
  if (plan.extraPresent && !tray_) {
    tray_ = new TrayIcon(this);
    tray_->show();
  } else if (!plan.extraPresent && tray_) {
    delete tray_;
    tray_ = nullptr;
  }
  if (tray_) tray_->refresh();
  QApplication::setQuitOnLastWindowClosed(plan.quitOnLastWindowClosed);
}

MainWindow* OrvaneApp::openMainWindow() {
  std::erase_if(windows_, [](const QPointer<MainWindow>& window) { return window.isNull(); });
  if (windows_.empty()) windows_.push_back(new MainWindow(MainWindow::startFromEnvironment(), services()));
  MainWindow* window = windows_.front();
  window->show();
  // Offscreen (tests, screenshots) there is nothing to bring forward.
  if (QGuiApplication::platformName() != "offscreen") {
    window->raise();
    window->activateWindow();
  }
  return window;
}

void OrvaneApp::activate(const std::string& token) {
  // Wayland lets a window take the focus only with the token of the start that asked for it; Qt
  // reads it from the environment when it activates the window.
  if (!token.empty()) qputenv("XDG_ACTIVATION_TOKEN", QByteArray::fromStdString(token));
  openMainWindow();
}

void installEventLoopQueue() {
  MainQueue::setExecutor([](MainQueue::Task task) {
    // Work posted after the application is gone has nobody left to run it.
    if (auto* app = QCoreApplication::instance())
      QMetaObject::invokeMethod(app, std::move(task), Qt::QueuedConnection);
  });
  MainQueue::adoptCurrentThread();
}

namespace {

// How long a start waits for the desktop's light or dark choice before it makes its windows: a
// portal that answers late, or never, holds the first window no longer.
constexpr int startWaitMilliseconds = 2000;

// The token the desktop gave this start to bring a window forward with (Wayland's, else X11's
// startup notification). Read before Qt's platform takes it for a window of its own.
std::string activationToken() {
  for (const char* name : {"XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID"})
    if (const char* token = std::getenv(name); token && *token) return token;
  return {};
}

// Before a window lists anything: the removals an earlier Orvane was stopped in are folded into the
// history, and each item one left under a name of Orvane's own goes back to its name. The user is
// told in a notification (and on standard error, for a start from a terminal).
void takeUpCutShort() {
  const History::Recovery recovery = History::recover();
  if (recovery.told.empty()) return;
  std::string body;
  for (const auto& sentence : recovery.told) {
    std::fprintf(stderr, "orvane: %s\n", escapeControl(sentence).c_str());
    body += (body.empty() ? "" : "\n") + sentence;
  }
  Notify::send("What Orvane was stopped deleting", body);
}

}  // namespace

int run(int argc, char** argv) {
  std::vector<std::string> words(argv + 1, argv + argc);
  // The face's own copy of the layers resolves the user's roots as the process's entry did.
  OrvSettings::resolveRootsAtStart();
  const std::string token = activationToken();
  QApplication::setApplicationName("Orvane");
  // Docks and task bars match the windows to the installed menu entry by this name.
  QApplication::setDesktopFileName(QString::fromStdString(applicationId()));
  QApplication application(argc, argv);
  const Snapshot::Request request = Snapshot::requestFromEnvironment();

  // One Orvane per session: the bus name is claimed before anything slow, and a later start hands
  // over to the running one and ends. Demonstration and screenshot runs show samples and change
  // nothing, so they run beside it. A start that hands over before this one's windows are made
  // brings them forward once they are.
  std::optional<std::string> activation;
  std::unique_ptr<SingleInstance> instance;
  if (!Demo::on() && !request.path) {
    instance = std::make_unique<SingleInstance>(
        SingleInstance::Options{
            .name = applicationId(), .login = Launch::isLoginLaunch(words), .activationToken = token},
        [&activation](const std::string& given) {
          if (auto* app = OrvaneApp::instance()) app->activate(given);
          else activation = given;
        });
    switch (instance->role()) {
      case SingleInstance::Role::first: break;
      case SingleInstance::Role::handedOver: return 0;
      case SingleInstance::Role::refused:
        StartRefusal::tell(instance->why(), platform::errorIsTerminal());
        return 1;
      case SingleInstance::Role::alone:
        if (QDBusConnection::sessionBus().isConnected())
          std::fprintf(stderr, "orvane: running without the session's lock: %s\n", instance->why().c_str());
        break;
    }
  }

  QApplication::setWindowIcon(applicationIcon());
  installPlainTextRule(&application);
  installEventLoopQueue();
  DemoData::install();  // this library's own copy of the core needs the samples too
  takeUpCutShort();
  // The appearance is chosen before the first window is built where the desktop answers in time,
  // so that every widget starts in it: the one ORVANE_APPEARANCE forces, else the desktop's light
  // or dark choice, followed while running. The portal is asked without stopping the event loop,
  // so a later start is answered meanwhile; an answer that comes later is taken in place.
  applyDefaultStyle();
  const QPalette platform = QApplication::palette();
  std::unique_ptr<DesktopAppearance> desktop;
  if (!request.appearance) {
    desktop = std::make_unique<DesktopAppearance>(
        QDBusConnection::sessionBus(),
        [platform](std::optional<Appearance> choice) { applyDesktopChoice(choice, platform); });
    desktop->waitForAnswer(std::chrono::milliseconds(startWaitMilliseconds));
  }
  Snapshot::scheduleIfRequested(request, Snapshot::processExits());

  int status = 0;
  {
    OrvaneApp shell({.words = words});
    shell.launch();
    if (activation) shell.activate(*activation);
    status = QApplication::exec();
  }
  // The windows and their models are gone; work they started that still runs is asked to stop
  // and waited for (a removal finishes and is recorded) while the event loop's queue still exists.
  joinBackgroundWork();
  return status;
}

}  // namespace orvane
