// The Trash screen's window under a large Trash: how long the main thread (the window) is held at
// most while it sits idle on the Trash screen (the access check runs every ten seconds), as it first
// lists the items and as every item is selected, and while Put Back, Delete Immediately and Empty
// Trash run on every item. A timer ticks every millisecond on the main thread; the longest time
// between two ticks is the window's longest gap. For each run also how long it took (and so how
// many items it went through a second), the most the process held while it ran (resident, MB; the
// kernel's peak, reset as the run starts) and what it held once the run had ended and the window
// had settled; beside them `orvane trash empty --yes` on the same Trash made again: its time, rate
// and peak (the program is build/orvane beside the benchmark's folder, or $ORVANE).
//
//   orvane_trash_window [FOLDER] [COUNT...]     default: $TMPDIR, 100000 500000
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "app/MainWindow.h"
#include "app/OrvaneApp.h"
#include "TrashFixture.h"
#include "core/LifeToken.h"
#include "screens/trash/TrashFooter.h"
#include "screens/trash/TrashView.h"
#include "ui/Services.h"

using namespace orvane;

namespace {

// The files are empty: half a million of them then take no room beyond their names, and deleting
// one frees no block the file system must discard.
bool fillTrash(const std::string& home, int count) { return bench::fillTrash(home, count, ""); }

// A figure of /proc/self/status in MB: "VmRSS" what the process holds now, "VmHWM" the most since
// the peak was last reset.
double statusMegabytes(const char* key) {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (!status) return 0;
  char line[256];
  long kilobytes = 0;
  const std::size_t length = std::strlen(key);
  while (std::fgets(line, sizeof line, status))
    if (std::strncmp(line, key, length) == 0 && line[length] == ':') kilobytes = std::atol(line + length + 1);
  std::fclose(status);
  return kilobytes / 1024.0;
}

// The kernel's peak (VmHWM) starts again from what the process holds now.
void resetPeak() {
  if (std::FILE* refs = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", refs);
    std::fclose(refs);
  }
}

// The longest time the main thread went without turning its event loop, from now until `done`
// holds and `settle` more seconds have passed; and how long it took until `done` held.
struct Heartbeat {
  QTimer timer;
  QElapsedTimer clock;
  qint64 last = 0, longest = 0;
  double took = 0;
  Heartbeat() {
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(1);
    QObject::connect(&timer, &QTimer::timeout, [this] {
      const qint64 now = clock.nsecsElapsed();
      longest = std::max(longest, now - last);
      last = now;
    });
  }
  double measure(const std::function<void()>& start, const std::function<bool()>& done, double settle) {
    clock.start();
    last = 0;
    longest = 0;
    timer.start();
    start();
    const qint64 now = clock.nsecsElapsed();
    longest = std::max(longest, now - last);  // the call itself
    last = now;
    QElapsedTimer since;
    bool finished = false;
    while (true) {
      QApplication::processEvents(QEventLoop::AllEvents, 5);
      if (!finished && done()) {
        finished = true;
        took = clock.nsecsElapsed() / 1e9;
        since.start();
      }
      if (finished && since.elapsed() > settle * 1000) break;
    }
    timer.stop();
    return longest / 1e9;
  }
};

screens::TrashView* trashScreen(MainWindow& window) {
  window.setPane(Pane::trash);
  return dynamic_cast<screens::TrashView*>(window.detail());
}

void confirmNow(screens::TrashView* view) {
  if (QMessageBox* box = view->confirmation())
    if (auto* yes = box->findChild<QPushButton*>("destructive")) yes->click();
}

// What a run cost: the window's longest gap, how long it took, the most held while it ran, and
// what was held once it had ended and the window had settled.
struct Run {
  double gap = 0, took = 0, peak = 0, rest = 0;
};

Run measureRun(Heartbeat& beat, const std::function<void()>& start, const std::function<bool()>& done) {
  resetPeak();
  Run run;
  run.gap = beat.measure(start, done, 2);
  run.took = beat.took;
  run.peak = statusMegabytes("VmHWM");
  run.rest = statusMegabytes("VmRSS");
  return run;
}

void printRun(const char* name, int count, const Run& run) {
  std::printf("  %-22s %9.3f %9.1f %10.0f %9.0f %9.0f\n", name, run.gap, run.took, count / std::max(run.took, 1e-9),
              run.peak, run.rest);
  std::fflush(stdout);
}

// The command line's program: $ORVANE, else `orvane` in the folder above the benchmark's own.
std::string orvaneProgram() {
  if (const char* given = std::getenv("ORVANE"); given && *given) return given;
  char self[4096] = {};
  const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
  std::string path(self, length > 0 ? static_cast<std::size_t>(length) : 0);
  for (int up = 0; up < 2 && path.find('/') != std::string::npos; ++up) path.erase(path.rfind('/'));
  return path + "/orvane";
}

// `orvane trash empty --yes` on the Trash of `home`, its output dropped: how long it took and its
// peak resident memory, as the kernel accounted it; absent when it couldn't run or failed.
std::optional<Run> emptyOnCommandLine(const std::string& home) {
  const std::string program = orvaneProgram();
  QElapsedTimer clock;
  clock.start();
  const pid_t child = ::fork();
  if (child < 0) return std::nullopt;
  if (child == 0) {
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    ::unsetenv("QT_QPA_PLATFORM");
    const int quiet = ::open("/dev/null", O_WRONLY);
    ::dup2(quiet, STDOUT_FILENO);
    ::dup2(quiet, STDERR_FILENO);
    ::execl(program.c_str(), program.c_str(), "trash", "empty", "--yes", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  struct rusage usage {};
  if (::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s trash empty --yes failed (status %d)\n", program.c_str(), status);
    return std::nullopt;
  }
  return Run{.took = clock.nsecsElapsed() / 1e9, .peak = usage.ru_maxrss / 1024.0};
}

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  installEventLoopQueue();
  const char* tmp = std::getenv("TMPDIR");
  const std::string parent = argc > 1 ? argv[1] : (tmp && *tmp ? tmp : "/tmp");
  std::vector<int> counts;
  for (int i = 2; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
  if (counts.empty()) counts = {100000, 500000};

  std::printf("The window's longest gap (s) idle and in each run; each run's time (s), items a second, the most the "
              "process held while it ran and what it held once the window had settled (resident MB)\n");
  for (int count : counts) {
    QElapsedTimer took;
    took.start();
    std::string home = parent + "/orvane-trashwin-XXXXXX";
    if (!::mkdtemp(home.data()) || !fillTrash(home, count)) {
      std::fprintf(stderr, "couldn't make a Trash of %d items in %s\n", count, parent.c_str());
      return 1;
    }
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    std::printf("%d items\n", count);
    std::fflush(stdout);
    {
      MainWindow window({.pane = Pane::trash, .onboarding = false}, Services::real());
      window.resize(1200, 800);
      window.show();
      TrashModel& model = window.models().trash;
      auto ready = [&] {
        return model.loaded() && !model.loading() && !model.sizing() && !model.busy() && !model.arranging();
      };
      auto emptied = [&] { return ready() && model.items().empty(); };
      auto* view = trashScreen(window);
      Heartbeat beat;
      const double listing = beat.measure([] {}, ready, 0.5);
      const double listed = statusMegabytes("VmRSS");
      // Two turns of the window's ten-second refresh.
      const double idle = beat.measure([] {}, [] { return true; }, 21);
      // Selecting every item is a click of its own, with the window turning before the next one.
      const double selecting = beat.measure([&] { view->selectVisible(true); }, [] { return true; }, 0.5);
      std::printf("  listing %.3f · idle %.3f · select all %.3f (longest gaps, s) · %.0f MB held once listed\n",
                  listing, idle, selecting, listed);
      std::printf("  %-22s %9s %9s %10s %9s %9s\n", "run", "gap s", "took s", "items/s", "peak MB", "after MB");
      printRun("Put Back", count, measureRun(beat, [&] { view->footer()->putBackButton()->click(); }, emptied));
      if (!fillTrash(home, count)) return 1;
      model.load();
      beat.measure([] {}, ready, 0.5);
      beat.measure([&] { view->selectVisible(true); }, [] { return true; }, 0.5);
      // A footer button whose question is answered at once.
      const auto confirmed = [&](QPushButton* button) {
        return [button, view] {
          button->click();
          confirmNow(view);
        };
      };
      printRun("Delete", count, measureRun(beat, confirmed(view->footer()->deleteButton()), emptied));
      if (!fillTrash(home, count)) return 1;
      model.load();
      beat.measure([] {}, ready, 0.5);
      printRun("Empty Trash", count, measureRun(beat, confirmed(view->footer()->emptyButton()), emptied));
    }
    // The command line on the same Trash, made again: the rate the window's delete is held to.
    if (!fillTrash(home, count)) return 1;
    if (auto line = emptyOnCommandLine(home))
      std::printf("  %-22s %9s %9.1f %10.0f %9.0f\n", "orvane trash empty", "", line->took,
                  count / std::max(line->took, 1e-9), line->peak);
    if (std::system(("rm -rf '" + home + "'").c_str()) != 0) std::fprintf(stderr, "couldn't remove %s\n", home.c_str());
    std::printf("  (the whole count took %.0f s)\n", took.elapsed() / 1e3);
    std::fflush(stdout);
  }
  joinBackgroundWork();
  return 0;
}
