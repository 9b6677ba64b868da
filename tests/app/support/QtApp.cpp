#include "QtApp.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLocale>
#include <QMouseEvent>
#include <QWidget>

#include "app/OrvaneApp.h"
#include "core/LifeToken.h"
#include "core/ScanCache.h"

namespace orvane::testing {

namespace {
int argc = 1;
char name[] = "orvane-test";
char* argv[] = {name, nullptr};
}  // namespace

void QtEnvironment::SetUp() {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  home_ = std::make_unique<FixtureHome>();
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  application_ = std::make_unique<QApplication>(argc, argv);
  installEventLoopQueue();
}

// As the application does at its end: the work still running is waited for before the event loop
// it reports to goes.
void QtEnvironment::TearDown() {
  joinBackgroundWork();
  application_.reset();
  home_.reset();
}

bool processEventsUntil(const std::function<bool()>& done) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > 5000) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

void keepTheDashboardIdle() { ScanCache::save("overview", 0, 0); }

void clickAt(QWidget* widget, QPoint at) {
  const QPointF global = widget->mapToGlobal(QPointF(at));
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &release);
}

void HeldWork::release() {
  while (!jobs.empty()) {
    auto job = std::move(jobs.front());
    jobs.pop_front();
    job();
  }
}

}  // namespace orvane::testing
