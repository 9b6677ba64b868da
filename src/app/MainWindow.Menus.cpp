#include <QApplication>
#include <QDesktopServices>
#include <QMenuBar>
#include <QMessageBox>
#include <QUrl>

#include "app/MainWindow.h"
#include "app/Manual.h"
#include "app/MenuTexts.h"
#include "app/OrvaneApp.h"
#include "app/Support.h"
#include "ui/AppInfo.h"

namespace orvane {

namespace {

QAction* command(QMenu* menu, const QString& title, const char* name, const QKeySequence& shortcut = {}) {
  QAction* action = menu->addAction(title);
  action->setObjectName(name);
  action->setShortcut(shortcut);
  return action;
}

}  // namespace

// The layout GNOME's and KDE's programs share: File (Close Window, Quit), Edit (Settings…) and
// Help (Orvane Manual, Orvane Guides, Contact Support, Check for Updates, About); an entry whose address the build
// doesn't name is left out. Shortcuts are written out: Qt's standard keys for Preferences and
// Quit are empty under some desktops' themes, and Linux programs use these.
void MainWindow::buildMenus() {
  OrvaneApp* app = OrvaneApp::instance();
  const Addresses addresses = app ? app->addresses() : Addresses::built();

  QMenu* file = menuBar()->addMenu(MenuTexts::file());
  connect(command(file, MenuTexts::closeWindow(), "closeWindow", QKeySequence(Qt::CTRL | Qt::Key_W)),
          &QAction::triggered, this, &QWidget::close);
  file->addSeparator();
  connect(command(file, MenuTexts::quit(), "quit", QKeySequence(Qt::CTRL | Qt::Key_Q)), &QAction::triggered, qApp,
          &QApplication::quit);

  QMenu* edit = menuBar()->addMenu(MenuTexts::edit());
  connect(command(edit, MenuTexts::settings(), "settings", QKeySequence(Qt::CTRL | Qt::Key_Comma)),
          &QAction::triggered, this, [] {
            if (auto* app = OrvaneApp::instance()) app->openSettings();
          });

  QMenu* help = menuBar()->addMenu(MenuTexts::help());
  // F1 opens the manual the package installs, or the guides where the build names them.
  connect(command(help, MenuTexts::manual(), "manual",
                  addresses.guides.empty() ? QKeySequence(Qt::Key_F1) : QKeySequence()),
          &QAction::triggered, this, [this] { openManual(this); });
  if (!addresses.guides.empty()) {
    const QUrl page(QString::fromStdString(addresses.guides));
    connect(command(help, MenuTexts::guides(), "guides", QKeySequence(Qt::Key_F1)), &QAction::triggered, this,
            [page] { QDesktopServices::openUrl(page); });
  }
  if (!addresses.support.empty())
    connect(command(help, MenuTexts::contactSupport(), "contactSupport"), &QAction::triggered, this,
            [address = addresses.support] { contactSupport(address, MenuTexts::supportSubject()); });
  const bool checksForUpdates = app && app->offersUpdateCheck();
  if (checksForUpdates) {
    QAction* updates = command(help, MenuTexts::checkForUpdates(), "checkForUpdates");
    updates->setEnabled(app->canCheckForUpdates());
    connect(updates, &QAction::triggered, this, [] {
      if (auto* app = OrvaneApp::instance()) app->checkForUpdates();
    });
  }
  if (!help->isEmpty()) help->addSeparator();
  connect(command(help, MenuTexts::about(), "about"), &QAction::triggered, this, [this, checksForUpdates] {
    auto* box = new QMessageBox(this);
    box->setObjectName("aboutBox");
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(MenuTexts::aboutTitle());
    box->setIconPixmap(QApplication::windowIcon().pixmap(64));
    box->setTextFormat(Qt::PlainText);
    box->setText(MenuTexts::aboutText(versionLine(), checksForUpdates));
    box->setStandardButtons(QMessageBox::Close);
    box->open();
  });
}

}  // namespace orvane
