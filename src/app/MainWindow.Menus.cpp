#include <QApplication>
#include <QDesktopServices>
#include <QMenuBar>
#include <QMessageBox>
#include <QUrl>

#include "app/MainWindow.h"
#include "app/OrvaneApp.h"
#include "app/Support.h"
#include "ui/AppInfo.h"

namespace orvane {

void MainWindow::buildMenus() {
  QMenu* application = menuBar()->addMenu("&Orvane");
  application->addAction("About Orvane", this, [this] {
    QMessageBox::about(this, "About Orvane",
                       QString::fromStdString(versionLine()) + "\n\nDisk cleanup for software developers.");
  });
  QAction* updates = application->addAction("Check for Updates…", this, [] {
    if (auto* app = OrvaneApp::instance()) app->checkForUpdates();
  });
  updates->setObjectName("checkForUpdates");
  auto* app = OrvaneApp::instance();
  updates->setEnabled(app && app->canCheckForUpdates());
  application->addSeparator();
  QAction* settings = application->addAction("Settings…", QKeySequence::Preferences, this, [] {
    if (auto* app = OrvaneApp::instance()) app->openSettings();
  });
  settings->setObjectName("settings");
  application->addSeparator();
  application->addAction("Close Window", QKeySequence::Close, this, &QWidget::close);
  application->addAction("Quit Orvane", QKeySequence::Quit, qApp, &QApplication::quit);

  QMenu* help = menuBar()->addMenu("&Help");
  help->addAction("Contact Support…", this, [] { contactSupport("Orvane support"); });
  help->addAction("Orvane Guides", this, [] { QDesktopServices::openUrl(QUrl(ORVANE_GUIDES_URL)); });
}

}  // namespace orvane
