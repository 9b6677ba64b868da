// The Trash screen's window under a large Trash: how long the main thread (the window) is held at
// most while it sits idle on the Trash screen (the access check runs every ten seconds), and while
// Put Back, Delete Immediately and Empty Trash run on every item; also as it first lists them and as
// every item is selected. A timer ticks every millisecond on the main thread; the longest time
// between two ticks is the window's longest gap. Then what the process holds once the items are
// listed and shown (resident, MB) and the most it held so far; the last column is how long the
// whole count took, making its Trash three times included.
//
//   orvane_trash_window [FOLDER] [COUNT...]     default: $TMPDIR, 100000 500000
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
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

// A figure of /proc/self/status in MB: "VmRSS" what the process holds now, "VmHWM" the most so far.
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

// The longest time the main thread went without turning its event loop, from now until `done`
// holds and `settle` more seconds have passed.
struct Heartbeat {
  QTimer timer;
  QElapsedTimer clock;
  qint64 last = 0, longest = 0;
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

  std::printf("%8s %10s %10s %10s %10s %10s %10s %8s %8s %8s   (longest gap of the window, seconds; MB held once "
              "listed, and at most; took: the whole count)\n",
              "items", "listing", "idle", "select all", "Put Back", "Delete", "Empty", "listed", "peak", "took");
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
    // Each figure is printed as it is taken: a run of half a million items takes a while.
    const auto show = [](double seconds) {
      std::printf(" %10.3f", seconds);
      std::fflush(stdout);
    };
    std::printf("%8d", count);
    std::fflush(stdout);
    {
      MainWindow window({.pane = Pane::trash, .onboarding = false}, Services::real());
      window.resize(1200, 800);
      window.show();
      TrashModel& model = window.models().trash;
      auto ready = [&] {
        return model.loaded() && !model.loading() && !model.sizing() && !model.busy() && !model.arranging();
      };
      auto* view = trashScreen(window);
      Heartbeat beat;
      show(beat.measure([] {}, ready, 0.5));
      const double listed = statusMegabytes("VmRSS");
      // Two turns of the window's ten-second refresh.
      show(beat.measure([] {}, [] { return true; }, 21));
      // Selecting every item is a click of its own, with the window turning before the next one.
      show(beat.measure([&] { view->selectVisible(true); }, [] { return true; }, 0.5));
      show(beat.measure([&] { view->footer()->putBackButton()->click(); },
          [&] { return ready() && model.items().empty(); }, 1));
      if (!fillTrash(home, count)) return 1;
      model.load();
      beat.measure([] {}, ready, 0.5);
      beat.measure([&] { view->selectVisible(true); }, [] { return true; }, 0.5);
      show(beat.measure(
          [&] {
            view->footer()->deleteButton()->click();
            confirmNow(view);
          },
          [&] { return ready() && model.items().empty(); }, 1));
      if (!fillTrash(home, count)) return 1;
      model.load();
      beat.measure([] {}, ready, 0.5);
      show(beat.measure(
          [&] {
            view->footer()->emptyButton()->click();
            confirmNow(view);
          },
          [&] { return ready() && model.items().empty(); }, 1));
      std::printf(" %8.0f %8.0f", listed, statusMegabytes("VmHWM"));
    }
    if (std::system(("rm -rf '" + home + "'").c_str()) != 0) std::fprintf(stderr, "couldn't remove %s\n", home.c_str());
    std::printf(" %7.0fs\n", took.elapsed() / 1e3);
    std::fflush(stdout);
  }
  joinBackgroundWork();
  return 0;
}
