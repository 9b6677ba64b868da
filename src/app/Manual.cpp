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

void sayWhereItIs(QWidget* parent) {
  auto* box = new QMessageBox(parent);
  box->setObjectName("manualBox");
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowTitle(MenuTexts::manualTitle());
  box->setTextFormat(Qt::PlainText);
  box->setText(MenuTexts::manualUnavailable());
  box->setStandardButtons(QMessageBox::Close);
  box->open();
}

}  // namespace

void setManualOpener(std::string program) { opener().set(std::move(program)); }

// The opener belongs to the application, not to the window: on a desktop without a launcher of its
// own xdg-open waits for the help browser it started, and closing the window that asked must not
// end it. What it says reaches the window only while that is there.
void openManual(QWidget* parent) {
  const std::string chosen = opener().get();
  auto* process = new QProcess(QCoreApplication::instance());
  process->setObjectName("manualOpener");
  process->setProgram(QString::fromStdString(chosen.empty() ? "xdg-open" : chosen));
  process->setArguments({QStringLiteral("man:orvane")});
  process->setStandardInputFile(QProcess::nullDevice());
  process->setStandardOutputFile(QProcess::nullDevice());
  process->setStandardErrorFile(QProcess::nullDevice());
  const QPointer<QWidget> window(parent);
  QObject::connect(process, &QProcess::finished, process, [process, window](int code, QProcess::ExitStatus status) {
    if ((status != QProcess::NormalExit || code != 0) && window) sayWhereItIs(window);
    process->deleteLater();
  });
  // A crash ends in `finished` too; a program that never started doesn't.
  QObject::connect(process, &QProcess::errorOccurred, process, [process, window](QProcess::ProcessError error) {
    if (error != QProcess::FailedToStart) return;
    if (window) sayWhereItIs(window);
    process->deleteLater();
  });
  process->start();
}

}  // namespace orvane
