/*
 * Schedules the background work from the main thread. A repeating timer and one early shot both
 * call tick, which checks free space and then starts the rules when they are due. runRules takes
 * the permit and records the date, then hands the run to the LifeToken, whose reply reaches
 * finish. The permit is moved into the worker closure and dropped there when the run ends.
 */
#include "app/Background.h"

#include <QTimer>

#include "app/Notify.h"
#include "app/OrvaneApp.h"
#include "app/Schedule.h"
#include "core/CleanupLock.h"
#include "platform/Text.h"
#include "ui/Prefs.h"

namespace orvane {

namespace {

// Every empty seam gets the system's own. The default sources read the services' cleanups, so
// services must be filled before them.
Background::Seams filled(Background::Seams seams) {
  if (!seams.now) seams.now = [] { return Clock::now(); };
  if (!seams.disk) seams.disk = [] { return DiskInfo::current(); };
  if (!seams.notify) seams.notify = Notify::send;
  if (!seams.services) seams.services = appServices();
  if (!seams.sources) seams.sources = [services = seams.services] { return services->cleanups; };
  return seams;
}

}  // namespace

Background& Background::shared() {
  // Lives until the process ends, as the timer it arms does; it takes the services of the
  // application running when it is first asked for.
  static Background* instance = new Background();
  return *instance;
}

// life_ is declared after seams_, so it is built from the starter that has already been moved in.
Background::Background(Seams seams, QObject* parent)
    : QObject(parent), seams_(filled(std::move(seams))), life_(seams_.startWork) {}

void Background::start() {
  Prefs::registerDefaults();
  // Deleting any earlier timer lets start be called again without two timers ticking.
  delete timer_;
  timer_ = new QTimer(this);
  timer_->setInterval(Schedule::tickSeconds * 1000);
  connect(timer_, &QTimer::timeout, this, &Background::tick);
  timer_->start();
  QTimer::singleShot(Schedule::firstTickSeconds * 1000, this, &Background::tick);
}

void Background::tick() {
  checkLowSpace();
  const auto interval = Prefs::intValue(Prefs::Key::ruleIntervalDays);
  if (Prefs::anyRuleOn() && Schedule::rulesDue(seams_.now(), Prefs::date(Prefs::Key::lastRuleRun), interval))
    runRules(true);
}

bool Background::runRules(bool notify, Completion completion) {
  auto refuse = [&](const std::string& why) {
    if (completion) completion(escapeName(why));
    return false;
  };
  if (running_) return refuse(CleanupLock::busyMessage());
  auto asked = AutoClean::permit(*seams_.services);
  if (!asked.permit) {
    // A scheduled run is tried again at every tick; a lock that can't be used is told once a launch.
    if (notify && !asked.busy && !toldUnusableLock_) {
      toldUnusableLock_ = true;
      seams_.notify(Schedule::autoCleanTitle, asked.refusal->why);
    }
    return refuse(asked.refusal->why);
  }
  running_ = true;
  Prefs::setDate(Prefs::Key::lastRuleRun, seams_.now());
  life_.run(
      [sources = seams_.sources(), permit = std::move(*asked.permit)]() mutable {
        Road::Result result = AutoClean::runRules(sources);
        permit = {};  // the next run may start as soon as this one's removals are on disk and recorded
        return result;
      },
      [this, notify, completion = std::move(completion)](const Road::Result& result) {
        finish(result, notify, completion);
      });
  return true;
}

void Background::finish(const Road::Result& result, bool notify, const Completion& completion) {
  running_ = false;
  const AutoClean::Report report = AutoClean::report(result);
  if (notify && report.notifies) seams_.notify(Schedule::autoCleanTitle, report.message);
  // The notification words the raw result, while the completion words it through Road::shown, as a
  // status line of the window does.
  if (completion) completion(AutoClean::report(Road::shown(result)).message);
}

void Background::checkLowSpace() {
  if (!Prefs::boolValue(Prefs::Key::lowSpaceAlert)) return;
  const ByteCount free = seams_.disk().free;
  const TimePoint now = seams_.now();
  const int gigabytes = Schedule::lowSpaceGigabytes(Prefs::intValue(Prefs::Key::lowSpaceGB));
  if (!Schedule::lowSpaceDue(free, gigabytes, now, Prefs::date(Prefs::Key::lastLowSpaceAlert)))
    return;
  // The alert's date is stored before the notification, and lowSpaceDue spaces the next alert from
  // that date.
  Prefs::setDate(Prefs::Key::lastLowSpaceAlert, now);
  seams_.notify(Schedule::lowSpaceTitle(), Schedule::lowSpaceBody(free));
}

}  // namespace orvane
