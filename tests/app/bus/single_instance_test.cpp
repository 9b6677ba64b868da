// Runs under dbus-run-session (ctest starts it so), on a session bus of its own.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include <QApplication>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVirtualObject>
#include <QMessageBox>
#include <QProcess>
#include <QTimer>

#include "../support/QtApp.h"
#include "FakePortal.h"
#include "app/MainWindow.h"
#include "app/OrvaneApp.h"
#include "app/SingleInstance.h"
#include "app/StartRefusal.h"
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

  // `program` is Orvane's executable as the start knows it: the built orvane, which the holders
  // below (copies of this test program) don't run.
  Start(const QString& connection, const std::string& name, bool login = false, const std::string& token = {},
        const std::string& program = ORVANE_BINARY)
      : bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connection)) {
    instance = std::make_unique<SingleInstance>(
        SingleInstance::Options{.bus = bus, .name = name, .login = login, .activationToken = token,
                                .timeoutMilliseconds = 2000, .program = program},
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
// ever comes), "ends" (it ends when asked, without answering), "late" (it answers Start as Orvane
// does, but only after the start's time-out of two seconds) or "activates" (it answers
// org.freedesktop.Application's Activate and nothing else, as another program of that name may).
class Holder : public QDBusVirtualObject {
 public:
  Holder(std::string name, std::string how) : name_(std::move(name)), how_(std::move(how)) {}
  QString introspect(const QString&) const override { return {}; }
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (how_ == "ends") ::_exit(0);
    if (how_ == "late" && message.member() == "Start") {
      QTimer::singleShot(4000, [connection, reply = message.createReply(QString::fromStdString(name_))] {
        QDBusConnection(connection).send(reply);
      });
      return true;
    }
    if (how_ != "activates" || message.interface() != "org.freedesktop.Application" || message.member() != "Activate")
      return false;
    connection.send(message.createReply());
    return true;
  }

 private:
  std::string name_;
  std::string how_;
};

const Role holder{"name-holder", [](const Words& words) {
  int argc = 1;
  char program[] = "name-holder";
  char* argv[] = {program, nullptr};
  QCoreApplication application(argc, argv);
  Holder object(words.at(0), words.at(1));
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.registerVirtualObject(SingleInstance::objectPath(words.at(0)), &object) ||
      !bus.registerService(QString::fromStdString(words.at(0))))
    return 1;
  if (words.at(1) == "stops") {
    // A stopped process is sent SIGHUP and SIGCONT by the kernel when its process group is left
    // orphaned: in the group of the test run, that happens whenever whatever runs the suite lets
    // go of it (its shell ends while the run goes on), and the holder dies of the SIGHUP. In a
    // group of its own, whose one link out is this test program, it stays stopped as long as the
    // test that started it runs.
    ::setpgid(0, 0);
    ::raise(SIGSTOP);
  }
  return QCoreApplication::exec();
}};

// A holder started, once it holds the name (and, one that stops, once it has stopped).
struct HeldName {
  pid_t pid;
  HeldName(const std::string& name, const std::string& how, const CopyOptions& options = {})
      : pid(startCopy(holder, {name, how}, options)) {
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
// program, one that answers only after the time-out, a connection with nothing there) ends a
// start, saying so and naming its process; one whose owner ends while it is asked takes the name
// itself. An owner that doesn't answer is called Orvane only where it runs Orvane's program; one
// that runs another program is named by it, and one whose program can't be read is said to be
// unknown.
TEST(SingleInstance, AnOwnerThatDoesNotAnswerAsOrvaneEndsTheStart) {
  if (!busAvailable()) GTEST_SKIP() << "no session bus: this test runs under dbus-run-session (Debian's dbus package)";
  const std::string name = "org.orvane.Test.Held";
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const struct {
    const char* how;
    std::string program;  // Orvane's, as the start knows it
    SingleInstance::Role role;
    std::string said;
  } cases[] = {
      {"stops", ORVANE_BINARY, SingleInstance::Role::refused, "another program (process {}: " + self + ") holds"},
      {"late", ORVANE_BINARY, SingleInstance::Role::refused, "another program (process {}: " + self + ") holds"},
      {"stops", self, SingleInstance::Role::refused, "Orvane is already running (process {})"},
      {"stops", "/nonexistent/orvane", SingleInstance::Role::refused, "whether it is Orvane can't be told"},
      {"activates", ORVANE_BINARY, SingleInstance::Role::refused, "another program (process {}) holds"},
      {"ends", ORVANE_BINARY, SingleInstance::Role::first, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.how) + ", Orvane's program " + c.program);
    HeldName held(name, c.how);
    Start start("start", name, false, {}, c.program);
    const std::string& why = start.instance->why();
    EXPECT_EQ(start.instance->role(), c.role) << why;
    std::string said = c.said;
    if (auto at = said.find("{}"); at != std::string::npos) said.replace(at, 2, std::to_string(held.pid));
    EXPECT_NE(why.find(said), std::string::npos) << why;
    if (c.role == SingleInstance::Role::refused) {
      EXPECT_NE(why.find(std::to_string(held.pid)), std::string::npos) << why;
    }
    if (c.program != self) {
      EXPECT_EQ(why.find("Orvane is already running"), std::string::npos) << why;
    }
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

// An Orvane started before an upgrade replaced its program runs a file that no name leads to any
// more, which the system names by its path with " (deleted)" after it: one that stops answering is
// an earlier Orvane, and said to be. What only looks so is another program: one started from
// another path since replaced, and one whose file is named so.
TEST(SingleInstance, AnOrvaneWhoseProgramWasReplacedIsAnEarlierOne) {
  if (!busAvailable()) GTEST_SKIP() << "no session bus: this test runs under dbus-run-session (Debian's dbus package)";
  const std::string name = "org.orvane.Test.Earlier";
  TempDir dir;
  const std::string base = std::filesystem::canonical(dir.path()).string();  // as the system names a program
  const std::string orvane = base + "/orvane";
  const std::string other = base + "/other";
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
  const struct {
    const char* what;
    std::string startedFrom;  // the holder's program, replaced by another file once it runs
    bool replaced;
    std::string said;
  } cases[] = {
      {"replaced since", orvane, true,
       "an earlier Orvane is still running (process {}, started before " + orvane + " was replaced)"},
      {"replaced at another path", other, true, "another program (process {}: " + other + " (deleted)) holds"},
      {"named as a replaced one is", orvane + " (deleted)", false,
       "another program (process {}: " + orvane + " (deleted)) holds"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::error_code linked;
    std::filesystem::create_hard_link(self, c.startedFrom, linked);
    if (linked) std::filesystem::copy_file(self, c.startedFrom);
    if (c.startedFrom != orvane) writeFile(orvane, "#!/bin/sh\n");  // this start's program
    HeldName held(name, "stops", {.program = c.startedFrom});
    if (c.replaced) {
      writeFile(base + "/new", "#!/bin/sh\n");
      ASSERT_EQ(std::rename((base + "/new").c_str(), c.startedFrom.c_str()), 0);
    }
    Start start("start", name, false, {}, orvane);
    const std::string& why = start.instance->why();
    EXPECT_EQ(start.instance->role(), SingleInstance::Role::refused) << why;
    std::string said = c.said;
    said.replace(said.find("{}"), 2, std::to_string(held.pid));
    EXPECT_NE(why.find(said), std::string::npos) << why;
    EXPECT_EQ(why.find("Orvane is already running"), std::string::npos) << why;
    std::filesystem::remove(c.startedFrom);
    std::filesystem::remove(orvane);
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

// A terminal for a started program's standard error: what it writes there is read back from the
// terminal's other side.
struct Terminal {
  int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  Terminal() {
    EXPECT_GE(master, 0);
    EXPECT_EQ(::grantpt(master), 0);
    EXPECT_EQ(::unlockpt(master), 0);
  }
  ~Terminal() {
    if (master >= 0) ::close(master);
  }
  QString device() const { return QString::fromLocal8Bit(::ptsname(master)); }
  // What was written so far.
  std::string written() const {
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
    return text;
  }
};

// The built orvane, started as the desktop starts it, on this bus and in the test's fixture home:
// with no terminal, or, as from a terminal, with its standard error on `terminal`.
struct App {
  QProcess process;

  explicit App(const QStringList& words = {}, const Terminal* terminal = nullptr) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("ORVANE_PANE", "overview");
    for (const char* name : {"ORVANE_DEMO", "ORVANE_SNAPSHOT", "ORVANE_APPEARANCE"}) environment.remove(name);
    process.setProcessEnvironment(environment);
    // In a group of its own, as the holder above: stopped by a test, it waits for the test's SIGCONT
    // or SIGKILL, not for the hang-up of the run's group.
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
    if (terminal) process.setStandardErrorFile(terminal->device());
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
    Terminal terminal;
    App second({}, &terminal);
    EXPECT_TRUE(second.process.waitForFinished(60'000));
    EXPECT_EQ(second.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.process.exitCode(), 1);
    const std::string said = terminal.written();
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
    Terminal terminal;
    App stranger({}, &terminal);
    EXPECT_TRUE(stranger.process.waitForFinished(60'000));
    EXPECT_EQ(stranger.process.exitCode(), 1);
    const std::string said = terminal.written();
    EXPECT_NE(said.find("another program (process " + std::to_string(held.pid) + ")"), std::string::npos) << said;
  }
  App next;
  EXPECT_TRUE(processEventsUntil([&] { return ownerPid(name) == next.pid(); }, std::chrono::seconds(90)))
      << next.process.readAllStandardError().toStdString();
  EXPECT_EQ(next.process.state(), QProcess::Running);
}

// A start that ends says why on standard error; one without a terminal to show that (from the
// desktop's menu, or at login) says it in a window too, as plain text, and ends once the window
// is closed.
TEST(StartRefusal, WithoutATerminalTheReasonShowsInAWindow) {
  const std::string why = "another program (process 12: /usr/bin/<b>python3</b>) holds Orvane's name "
                          "org.orvane.Test on the session bus and doesn't answer; not starting";
  for (const bool terminal : {false, true}) {
    SCOPED_TRACE(terminal ? "from a terminal" : "from the menu");
    std::vector<QString> shown;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      EXPECT_EQ(box->textFormat(), Qt::PlainText);
      shown = {box->windowTitle(), box->text(), box->informativeText()};
      box->done(QMessageBox::Close);
    });
    closer.start(10);
    ::testing::internal::CaptureStderr();
    StartRefusal::tell(why, terminal);
    // Qt may add its own lines once the window shows.
    EXPECT_TRUE(::testing::internal::GetCapturedStderr().starts_with("orvane: " + why + "\n"));
    closer.stop();
    if (terminal) {
      EXPECT_TRUE(shown.empty());
    } else {
      const std::vector<QString> expected = {"Orvane", "Orvane didn't start",
                                             "Another program (process 12: /usr/bin/<b>python3</b>) holds Orvane's "
                                             "name org.orvane.Test on the session bus and doesn't answer; not starting."};
      EXPECT_EQ(shown, expected);
    }
  }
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
