#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include <QApplication>

#include "fixtures/Fixtures.h"
#include "app/support/QtPrint.h"

namespace orvane::testing {

// Creates the QApplication (offscreen, in a fixture home) before the first test and ends it after
// the last, so that listing the tests needs no display.
class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override;
  void TearDown() override;

 private:
  std::unique_ptr<FixtureHome> home_;
  std::unique_ptr<QApplication> application_;
};

inline ::testing::Environment* const qtEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// Runs the event loop until `done` holds or `timeout` passes; true when it held. The time-out is
// only there so that a broken test ends: on a loaded machine a worker can wait seconds for a core.
bool processEventsUntil(const std::function<bool()>& done,
                        std::chrono::milliseconds timeout = std::chrono::seconds(60));

// Runs what the event loop holds now, as its next turn would: calls queued to it (a
// QTimer::singleShot(0), a result posted through MainQueue, a deleteLater) and timers of no length
// started before. What those queue in turn is left for a later turn.
void runQueuedEvents();

// Runs the event loop until the updates `owner` and its children coalesce (ui/Coalesced, a
// single-shot timer of no length) have run, after what is queued now: the widget then shows
// everything its models told it so far.
bool waitForUpdates(const QObject* owner);

// Runs the event loop until `widget`'s layout has come to rest: two turns of the loop in a row
// moved, resized, showed or hid none of its children.
bool waitForLayout(const QWidget* widget);

// Runs the event loop until everything background work posted to the main thread (MainQueue) has
// run, including what that posted in turn.
bool waitForPostedWork();

// Waits for every worker thread started through a LifeToken to end (asking the ones that can stop
// to stop), then runs what they posted: after it nothing more arrives from work started before.
bool finishBackgroundWork();

// A dashboard shown on an empty scan cache starts Scan All on its own, and that scan outlives the
// test that showed it, writing into the next one's cache. An entry in the cache keeps it idle.
void keepTheDashboardIdle();

// A left click at `at` (in the widget's coordinates), pressed and released, as the user makes it.
void clickAt(QWidget* widget, QPoint at);

// Background work that waits until the test releases it: `start()` is the seam a scheduler or a
// panel hands its work to; `release()` runs the jobs queued so far on this thread, in order.
struct HeldWork {
  std::deque<std::function<void()>> jobs;

  std::function<void(std::function<void()>)> start() {
    return [this](std::function<void()> job) { jobs.push_back(std::move(job)); };
  }
  void release();
};

}  // namespace orvane::testing
