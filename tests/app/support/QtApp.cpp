#include "QtApp.h"

#include <atomic>
#include <tuple>
#include <utility>
#include <vector>

#include <QApplication>
#include <QDeadlineTimer>
#include <QLocale>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "app/OrvaneApp.h"
#include "core/LifeToken.h"
#include "core/MainQueue.h"
#include "core/ScanCache.h"
#include "ui/design/PlainText.h"

namespace orvane::testing {

namespace {
int argc = 1;
char name[] = "orvane-test";
char* argv[] = {name, nullptr};

std::atomic<int> posted = 0;

// The application's queue (installEventLoopQueue: each task a queued call on the application),
// counting the tasks that wait in it, so that a test can wait for the answers of background work
// instead of for a number of turns of the loop.
void countPostedWork() {
  MainQueue::setExecutor([](MainQueue::Task task) {
    auto* app = QCoreApplication::instance();
    if (!app) return;
    ++posted;
    QMetaObject::invokeMethod(
        app,
        [task = std::move(task)] {
          --posted;  // what the task posts in turn counts before it returns
          task();
        },
        Qt::QueuedConnection);
  });
}

bool coalescedUpdatePending(const QObject* owner) {
  for (const QTimer* timer : owner->findChildren<QTimer*>())
    if (timer->isSingleShot() && timer->interval() == 0 && timer->isActive()) return true;
  return false;
}

}  // namespace

void QtEnvironment::SetUp() {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  home_ = std::make_unique<FixtureHome>();
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  application_ = std::make_unique<QApplication>(argc, argv);
  installPlainTextRule(application_.get());  // as the application does
  installEventLoopQueue();
  countPostedWork();
}

// As the application does at its end: the work still running is waited for before the event loop
// it reports to goes.
void QtEnvironment::TearDown() {
  joinBackgroundWork();
  application_.reset();
  home_.reset();
}

bool processEventsUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  return QTest::qWaitFor(done, static_cast<int>(timeout.count()));
}

void runQueuedEvents() {
  QObject marker;
  bool called = false, timed = false;
  QMetaObject::invokeMethod(&marker, [&] { called = true; }, Qt::QueuedConnection);
  QTimer timer;
  timer.setSingleShot(true);
  QObject::connect(&timer, &QTimer::timeout, &marker, [&] { timed = true; });
  timer.start(0);
  EXPECT_TRUE(processEventsUntil([&] { return called && timed; })) << "the event loop stopped turning";
}

bool waitForUpdates(const QObject* owner) {
  runQueuedEvents();
  return processEventsUntil([owner] { return !coalescedUpdatePending(owner); });
}

bool waitForLayout(const QWidget* widget) {
  // A child's size hint is in the shape too: a text set in a turn (a figure worked out off the
  // window's thread arriving) changes no geometry in that turn, only the hint, and the layout it
  // asks for comes a turn later; without the hint that turn would pass for a quiet one.
  auto shape = [widget] {
    std::vector<std::tuple<QRect, bool, QSize>> found{{widget->geometry(), widget->isVisible(), widget->sizeHint()}};
    for (const QWidget* child : widget->findChildren<QWidget*>())
      found.emplace_back(child->geometry(), child->isVisible(), child->sizeHint());
    return found;
  };
  // Two quiet turns in a row: what one turn's layout posts is laid out in the next.
  const QDeadlineTimer deadline(std::chrono::seconds(60));
  int quiet = 0;
  while (quiet < 2) {
    if (deadline.hasExpired()) return false;
    const auto before = shape();
    runQueuedEvents();
    quiet = shape() == before ? quiet + 1 : 0;
  }
  return true;
}

bool waitForPostedWork() {
  return processEventsUntil([] { return posted == 0; });
}

bool finishBackgroundWork() {
  joinBackgroundWork();
  return waitForPostedWork();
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
