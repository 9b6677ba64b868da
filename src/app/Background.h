#pragma once

#include <functional>
#include <memory>
#include <string>

#include <QObject>

#include "app/AutoClean.h"
#include "core/DiskScanner.h"
#include "core/LifeToken.h"
#include "platform/Types.h"

class QTimer;

namespace orvane {

// The scheduler of the running application: every 15 minutes (and once half a minute after
// start) it warns when free space runs low and, when the rules are due, runs the switched-on rules
// on a worker thread and tells what they freed in a notification. Run Now in the settings window
// starts the same run without the notification. All of it is driven from the main thread.
class Background : public QObject {
 public:
  // The side effects, each taken from the system when left empty.
  struct Seams {
    std::function<TimePoint()> now;
    std::function<DiskInfo()> disk;
    std::function<void(const std::string& title, const std::string& body)> notify;
    std::shared_ptr<const Services> services;  // the application's; they decide the lock and the sources
    std::function<AutoClean::Sources()> sources;  // the services' cleanups when empty
    LifeToken::Starter startWork;  // runs the rule run off the main thread; a thread of its own when empty
  };
  // Told the run's message, or why none started, as a status line shows it (AutoClean::shown).
  using Completion = std::function<void(const std::string& shown)>;

  static Background& shared();
  explicit Background(Seams seams = {}, QObject* parent = nullptr);

  // Registers the defaults and (re)arms the timer, with one tick 30 seconds from now.
  void start();
  // One wake-up: the low-space check, then the rules when any is on and the interval has passed.
  void tick();
  // Starts a run and returns true; false without doing anything while a run is going in this
  // process or another (the cleanup lock) or the lock's file can't be used, and then the
  // completion is called at once with why. The date of the run is stored before any work, so a
  // run that finds nothing still counts.
  bool runRules(bool notify, Completion completion = {});
  void checkLowSpace();

  bool running() const { return running_; }
  QTimer* timer() const { return timer_; }

 private:
  void finish(const Road::Result& result, bool notify, const Completion& completion);

  Seams seams_;
  QTimer* timer_ = nullptr;
  bool running_ = false;
  bool toldUnusableLock_ = false;
  LifeToken life_;  // the rule runs report through it
};

}  // namespace orvane
