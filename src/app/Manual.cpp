#include "app/Manual.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QWidget>

#include "app/MenuTexts.h"
#include "platform/Installed.h"

namespace orvane {

namespace {

Installed<std::string>& opener() {
  static Installed<std::string> chosen;
  return chosen;
}

// The opener under way, the window that last asked for the manual, and the box that says how else
// to read it: one of each for the application.
struct Asked {
  QPointer<QProcess> opener;
  QPointer<QWidget> window;
  QPointer<QMessageBox> box;
};

Asked& asked() {
  static Asked state;
  return state;
}

// The one box, made on the window that asked where there is none yet, else brought forward with
// what it says now.
void say(const QString& text) {
  Asked& state = asked();
  if (!state.box) {
    if (!state.window) return;
    auto* box = new QMessageBox(state.window);
    box->setObjectName("manualBox");
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(MenuTexts::manualTitle());
    box->setTextFormat(Qt::PlainText);
    box->setStandardButtons(QMessageBox::Close);
    state.box = box;
  }
  state.box->setText(text);
  state.box->open();
  state.box->raise();
  state.box->activateWindow();
}

void ended(QProcess* process, bool opened) {
  process->deleteLater();
  Asked& state = asked();
  if (state.opener == process) state.opener = nullptr;
  // A box that said the manual was on its way, or that no browser opens it, says nothing true once
  // it has opened.
  if (!opened) say(MenuTexts::manualUnavailable());
  else if (state.box) state.box->close();
}

}  // namespace

void setManualOpener(std::string program) { opener().set(std::move(program)); }

// The opener belongs to the application, not to the window: on a desktop without a launcher of its
// own xdg-open waits for the help browser it started, and closing the window that asked must not
// end it. What it says reaches a window only while one that asked is there. While it runs, asking
// again starts no second one (an opener that never ends would leave one more behind at each
// press): the box says that the manual is on its way and how else to read it.
void openManual(QWidget* parent) {
  Asked& state = asked();
  state.window = parent;
  if (state.opener) {
    say(MenuTexts::manualPending());
    return;
  }
  const std::string chosen = opener().get();
  auto* process = new QProcess(QCoreApplication::instance());
  process->setObjectName("manualOpener");
  process->setProgram(QString::fromStdString(chosen.empty() ? "xdg-open" : chosen));
  process->setArguments({QStringLiteral("man:orvane")});
  process->setStandardInputFile(QProcess::nullDevice());
  process->setStandardOutputFile(QProcess::nullDevice());
  process->setStandardErrorFile(QProcess::nullDevice());
  QObject::connect(process, &QProcess::finished, process, [process](int code, QProcess::ExitStatus status) {
    ended(process, status == QProcess::NormalExit && code == 0);
  });
  // A crash ends in `finished` too; a program that never started doesn't.
  QObject::connect(process, &QProcess::errorOccurred, process, [process](QProcess::ProcessError error) {
    if (error == QProcess::FailedToStart) ended(process, false);
  });
  state.opener = process;
  process->start();
}

}  // namespace orvane
