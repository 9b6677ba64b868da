#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QDesktopServices>

#include "app/Background.h"
#include "app/MainWindow.h"
#include "app/OrvaneApp.h"
#include "app/Placement.h"
#include "app/SettingsWindow.h"
#include "app/Updater.h"

namespace orvane {

namespace {

// The updater's answer in a message box on the main window (or on its own), with a button to the
// download page when a newer version names one.
void showUpdateResult(QWidget* parent, const UpdateFeed::Result& result) {
  auto* box = new QMessageBox(parent);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowTitle("Software Update");
  box->setText(QString::fromStdString(result.message));
  box->setIcon(result.kind == UpdateFeed::Result::Kind::failed ? QMessageBox::Warning : QMessageBox::Information);
  if (result.url) {
    QPushButton* open = box->addButton("Open the Download Page", QMessageBox::AcceptRole);
    const QUrl page(QString::fromStdString(*result.url));
    QObject::connect(open, &QPushButton::clicked, [page] { QDesktopServices::openUrl(page); });
  }
  box->addButton(QMessageBox::Close);
  box->open();
}

}  // namespace

// Without a feed the updater is inert: no daily check is armed.
void OrvaneApp::startServices() {
  Background::shared().start();
  updater().start([this](const UpdateFeed::Result& result) {
    showUpdateResult(windows_.empty() ? nullptr : windows_.front().data(), result);
  });
}

Updater& OrvaneApp::updater() {
  if (!updater_) {
    Updater::Options options = Updater::defaults();
    options.feed = QUrl(QString::fromStdString(addresses().updateFeed));
    options.inert = !services()->updates;
    updater_ = new Updater(std::move(options), this);
  }
  return *updater_;
}

bool OrvaneApp::offersUpdateCheck() const { return !addresses().updateFeed.empty(); }

bool OrvaneApp::canCheckForUpdates() const { return offersUpdateCheck() && services()->updates; }

void OrvaneApp::checkForUpdates() {
  QPointer<MainWindow> parent = windows_.empty() ? nullptr : windows_.front();
  updater().check([parent](const UpdateFeed::Result& result) { showUpdateResult(parent, result); });
}

SettingsWindow* OrvaneApp::settingsWindow() const { return static_cast<SettingsWindow*>(settings_.data()); }

// Left to itself a window manager may put a parentless window in a corner, over the tray: it opens
// over the main window instead, or in the middle of the screen without one. Placed once shown, so
// that its frame counts.
void OrvaneApp::placeSettings(QWidget* settings) {
  std::erase_if(windows_, [](const QPointer<MainWindow>& window) { return window.isNull(); });
  const QWidget* over = windows_.empty() || !windows_.front()->isVisible() ? nullptr : windows_.front().data();
  const QScreen* screen = over ? over->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  settings->move(centredOver(over ? over->frameGeometry() : area, settings->frameGeometry().size(), area));
}

SettingsWindow* OrvaneApp::openSettings(const std::string& tab) {
  const bool made = !settings_;
  if (made) {
    settings_ = new SettingsWindow();
    settings_->setAttribute(Qt::WA_DeleteOnClose);
  }
  SettingsWindow* window = settingsWindow();
  if (auto named = SettingsWindow::tabNamed(tab)) window->showTab(*named);
  window->show();
  if (made) placeSettings(window);
  if (QGuiApplication::platformName() != "offscreen") {
    window->raise();
    window->activateWindow();
  }
  return window;
}

}  // namespace orvane
