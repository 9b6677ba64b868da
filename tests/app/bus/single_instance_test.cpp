// Runs under dbus-run-session (ctest starts it so), on a session bus of its own.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVirtualObject>
#include <QProcess>

#include "../support/QtApp.h"
#include "FakePortal.h"
#include "app/MainWindow.h"
#include "app/OrvaneApp.h"
#include "app/SingleInstance.h"
#include "entry/Launch.h"
#include "fixtures/Copies.h"
#include "fixtures/Fixtures.h"
#include "ui/AppInfo.h"

using namespace orvane;
using namespace orvane::testing;

namespace {

bool busAvailable() { return QDBusConnection::sessionBus().isConnected(); }

// A start of its own: a connection to the session bus of its own, as another process has.
struct Start {
  QDBusConnection bus;
  std::vector<std::string> activations;
  std::unique_ptr<SingleInstance> instance;

  Start(const QString& connection, const std::string& name, bool login = false, const std::string& token = {})
      : bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connection)) {
    instance = std::make_unique<SingleInstance>(
        SingleInstance::Options{.bus = bus, .name = name, .login = login, .activationToken = token,
                                .timeoutMilliseconds = 2000},
        [this](const std::string& given) { activations.push_back(given); });
  }
  ~Start() {
    const QString name = bus.name();
    instance.reset();
    QDBusConnection::disconnectFromBus(name);
  }
};

uint ownerPid(const std::string& name) {
  const QDBusReply<uint> pid = QDBusConnection::sessionBus().interface()->servicePid(QString::fromStdString(name));
  return pid.isValid() ? pid.value() : 0;
}

}  // namespace

TEST(SingleInstance, TheObjectPathIsTheApplicationIds) {
  EXPECT_EQ(SingleInstance::objectPath("example.orvane.Orvane"), "/example/orvane/Orvane");
  const QString id = QString::fromStdString(applicationId());
  EXPECT_EQ(SingleInstance::objectPath(applicationId()), "/" + QString(id).replace('.', '/'));
}

// The first start owns the name; a later one asks it to come forward, handing on its activation
// token, and ends; one at login asks nothing and ends too. When the first ends, however it ends,
// the next start is first.
TEST(SingleInstance, ALaterStartHandsOverToTheFirst) {
  if (!busAvailable()) GTEST_SKIP() << "no session bus: this test runs under dbus-run-session (Debian's dbus package)";
  const std::string name = "org.orvane.Test.HandsOver";
  auto first = std::make_unique<Start>("first", name);
  EXPECT_EQ(first->instance->role(), SingleInstance::Role::first);
  {
    Start second("second", name, false, "token-2");
    EXPECT_EQ(second.instance->role(), SingleInstance::Role::handedOver) << second.instance->why();
  }
  EXPECT_TRUE(processEventsUntil([&] { return first->activations.size() == 1; }));
  {
    Start login("login", name, true);
    EXPECT_EQ(login.instance->role(), SingleInstance::Role::handedOver);
  }
  {
    Start third("third", name);
    EXPECT_EQ(third.instance->role(), SingleInstance::Role::handedOver);
  }
  runQueuedEvents();
  EXPECT_EQ(first->activations, (std::vector<std::string>{"token-2", ""}));

  first.reset();
  Start next("next", name);
  EXPECT_EQ(next.instance->role(), SingleInstance::Role::first);
}

namespace {

// The application id's name on the bus held by another process, which answers a later start as
// `how` says. Words: the name, then "stops" (it stops itself once it holds the name: no answer
// ever comes), "ends" (it ends when asked, without answering) or "activates" (it answers
// org.freedesktop.Application's Activate and nothing else, as another program of that name may).
class Holder : public QDBusVirtualObject {
 public:
  explicit Holder(std::string how) : how_(std::move(how)) {}
  QString introspect(const QString&) const override { return {}; }
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (how_ == "ends") ::_exit(0);
    if (how_ != "activates" || message.interface() != "org.freedesktop.Application" || message.member() != "Activate")
      return false;
    connection.send(message.createReply());
    return true;
  }

 private:
  std::string how_;
};

const Role holder{"name-holder", [](const Words& words) {
  int argc = 1;
  char program[] = "name-holder";
  char* argv[] = {program, nullptr};
  QCoreApplication application(argc, argv);
  Holder object(words.at(1));
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.registerVirtualObject(SingleInstance::objectPath(words.at(0)), &object) ||
      !bus.registerService(QString::fromStdString(words.at(0))))
    return 1;
  if (words.at(1) == "stops") ::raise(SIGSTOP);
  return QCoreApplication::exec();
}};

// A holder started, once it holds the name (and, one that stops, once it has stopped).
struct HeldName {
  pid_t pid;
  HeldName(const std::string& name, const std::string& how) : pid(startCopy(holder, {name, how})) {
    if (how == "stops") {
      int status = 0;
      EXPECT_EQ(::waitpid(pid, &status, WUNTRACED), pid);
      EXPECT_TRUE(WIFSTOPPED(status));
    }
    EXPECT_TRUE(processEventsUntil([&] { return ownerPid(name) == static_cast<uint>(pid); }));
  }
  ~HeldName() {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
};

}  // namespace

// A name held by what doesn't answer as Orvane (an Orvane that hangs or is stopped, another
// program, a connection with nothing there) ends a start, saying so and naming its process; one
// whose owner ends while it is asked takes the name itself.
TEST(SingleInstance, AnOwnerThatDoesNotAnswerAsOrvaneEndsTheStart) {
  if (!busAvailable()) GTEST_SKIP() << "no session bus: this test runs under dbus-run-session (Debian's dbus package)";
  const std::string name = "org.orvane.Test.Held";
  const struct {
    const char* how;
    SingleInstance::Role role;
    const char* said;
  } cases[] = {
      {"stops", SingleInstance::Role::refused, "Orvane is already running (process "},
      {"activates", SingleInstance::Role::refused, "another program (process "},
      {"ends", SingleInstance::Role::first, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    HeldName held(name, c.how);
    Start start("start", name);
    EXPECT_EQ(start.instance->role(), c.role) << start.instance->why();
    EXPECT_NE(start.instance->why().find(c.said), std::string::npos) << start.instance->why();
    if (c.role == SingleInstance::Role::refused)
      EXPECT_NE(start.instance->why().find(std::to_string(held.pid)), std::string::npos) << start.instance->why();
    EXPECT_TRUE(start.activations.empty());
  }
  {
    SCOPED_TRACE("a connection with nothing at the object's path");
    QDBusConnection squatter = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "squatter");
    ASSERT_TRUE(squatter.registerService(QString::fromStdString(name)));
    {
      Start start("start", name);
      EXPECT_EQ(start.instance->role(), SingleInstance::Role::refused);
      EXPECT_NE(start.instance->why().find("another program (process " + std::to_string(::getpid()) + ")"),
                std::string::npos)
          << start.instance->why();
    }
    QDBusConnection::disconnectFromBus("squatter");
  }
}

// A start that hands over brings the running application's main window forward, also when that
// one started at login and showed none.
TEST(SingleInstance, TheRunningApplicationShowsItsWindow) {
  FixtureHome home;
  ScopedEnv pane{"ORVANE_PANE", "overview"};
  keepTheDashboardIdle();
  OrvaneApp shell({.words = {std::string(Launch::loginArgument)}, .trayAvailable = [] { return true; }});
  shell.launch();
  ASSERT_EQ(shell.mainWindows().size(), 1u);
  EXPECT_FALSE(shell.mainWindows().front()->isVisible());
  shell.activate();
  EXPECT_TRUE(shell.mainWindows().front()->isVisible());
  shell.mainWindows().front()->close();
}

namespace {

// The built orvane, started as the desktop starts it, on this bus and in the test's fixture home.
struct App {
  QProcess process;

  explicit App(const QStringList& words = {}) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("ORVANE_PANE", "overview");
    for (const char* name : {"ORVANE_DEMO", "ORVANE_SNAPSHOT", "ORVANE_APPEARANCE"}) environment.remove(name);
    process.setProcessEnvironment(environment);
    process.start(ORVANE_BINARY, words);
    EXPECT_TRUE(process.waitForStarted(10'000));
  }
  ~App() {
    if (process.state() == QProcess::NotRunning) return;
    process.terminate();
    if (!process.waitForFinished(20'000)) process.kill();
    process.waitForFinished(5'000);
  }
  qint64 pid() const { return process.processId(); }
};

}  // namespace

// As started from the menu: the second start ends at once with status 0, leaving the first
// running with the name; so does one at login. While the first doesn't answer (stopped here), a
// start says so, naming its process, and ends with status 1 rather than run beside it. A first one
// killed outright leaves the name to the next start, which then stays; a name held by another
// program ends a start too, saying so. The command line is no application and never asks.
TEST(SingleInstance, OneApplicationPerSession) {
  if (!busAvailable()) GTEST_SKIP() << "no session bus: this test runs under dbus-run-session (Debian's dbus package)";
  FixtureHome home;
  const std::string name = applicationId();
  auto first = std::make_unique<App>();
  ASSERT_TRUE(processEventsUntil([&] { return ownerPid(name) == first->pid(); }, std::chrono::seconds(90)))
      << first->process.readAllStandardError().toStdString();
  for (const QStringList& words : {QStringList{}, QStringList{"--login"}}) {
    App second(words);
    EXPECT_TRUE(second.process.waitForFinished(60'000)) << words.join(' ').toStdString();
    EXPECT_EQ(second.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.process.exitCode(), 0) << second.process.readAllStandardError().toStdString();
    EXPECT_EQ(first->process.state(), QProcess::Running);
    EXPECT_EQ(ownerPid(name), first->pid());
  }
  const RunResult status = runOrvane({"status"});
  EXPECT_EQ(status.code, 0) << status.err;

  ::kill(static_cast<pid_t>(first->pid()), SIGSTOP);
  {
    App second;
    EXPECT_TRUE(second.process.waitForFinished(60'000));
    EXPECT_EQ(second.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.process.exitCode(), 1);
    const std::string said = second.process.readAllStandardError().toStdString();
    EXPECT_NE(said.find("orvane: Orvane is already running (process " + std::to_string(first->pid()) + ")"),
              std::string::npos)
        << said;
  }
  ::kill(static_cast<pid_t>(first->pid()), SIGCONT);
  EXPECT_EQ(ownerPid(name), first->pid());

  ::kill(static_cast<pid_t>(first->pid()), SIGKILL);
  first->process.waitForFinished(10'000);
  first.reset();
  {
    HeldName held(name, "activates");
    App stranger;
    EXPECT_TRUE(stranger.process.waitForFinished(60'000));
    EXPECT_EQ(stranger.process.exitCode(), 1);
    const std::string said = stranger.process.readAllStandardError().toStdString();
    EXPECT_NE(said.find("another program (process " + std::to_string(held.pid) + ")"), std::string::npos) << said;
  }
  App next;
  EXPECT_TRUE(processEventsUntil([&] { return ownerPid(name) == next.pid(); }, std::chrono::seconds(90)))
      << next.process.readAllStandardError().toStdString();
  EXPECT_EQ(next.process.state(), QProcess::Running);
}

// A start at login asks the desktop's portal for its light or dark choice; one from the menu a
// moment later is answered while that question is still open, and ends, rather than wait for it
// and run beside the first.
TEST(SingleInstance, AStartWaitingForThePortalAnswersTheNext) {
  if (!busAvailable()) GTEST_SKIP() << "no session bus: this test runs under dbus-run-session (Debian's dbus package)";
  FixtureHome home;
  const std::string name = applicationId();
  Portal portal({"1", "--hold"});
  App first({"--login"});
  ASSERT_TRUE(portal.waitFor("asked", 90'000)) << first.process.readAllStandardError().toStdString();
  ASSERT_TRUE(processEventsUntil([&] { return ownerPid(name) == first.pid(); }, std::chrono::seconds(90)));
  {
    App second;
    EXPECT_TRUE(second.process.waitForFinished(60'000));
    EXPECT_EQ(second.process.exitCode(), 0) << second.process.readAllStandardError().toStdString();
  }
  portal.process.write("answer\n");
  EXPECT_TRUE(portal.waitFor("answered"));
  EXPECT_EQ(first.process.state(), QProcess::Running);
  EXPECT_EQ(ownerPid(name), first.pid());
}
