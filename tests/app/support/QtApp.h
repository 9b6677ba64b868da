#pragma once

#include <deque>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include <QApplication>

#include "fixtures/Fixtures.h"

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

// Runs the event loop until `done` holds or five seconds pass; true when it held.
bool processEventsUntil(const std::function<bool()>& done);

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
