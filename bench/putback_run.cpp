// Puts back N items from the Trash through the Trash screen's model and prints how long the call
// held the calling (main) thread and how long the whole Put Back took, so a Put Back of a hundred
// thousand items is seen to leave the window free and to grow linearly.
//
//   orvane_putback_run [FOLDER] [COUNT...]     default: $TMPDIR, 20000 100000
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "TrashFixture.h"
#include "core/MainQueue.h"
#include "screens/trash/TrashTexts.h"
#include "ui/TrashModel.h"

namespace {

using Steady = std::chrono::steady_clock;

double since(Steady::time_point start) { return std::chrono::duration<double>(Steady::now() - start).count(); }

}  // namespace

int main(int argc, char** argv) {
  const char* tmp = std::getenv("TMPDIR");
  const std::string parent = argc > 1 ? argv[1] : (tmp && *tmp ? tmp : "/tmp");
  std::vector<int> counts;
  for (int i = 2; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
  if (counts.empty()) counts = {20000, 100000};

  orvane::MainQueue::setMode(orvane::MainQueue::Mode::queued);
  std::printf("%8s %14s %12s %10s %s\n", "items", "main thread s", "total s", "µs/item", "result");
  for (int count : counts) {
    std::string home = parent + "/orvane-putback-XXXXXX";
    if (!::mkdtemp(home.data()) || !orvane::bench::fillTrash(home, count, "x")) {
      std::fprintf(stderr, "couldn't make a Trash of %d items in %s\n", count, parent.c_str());
      return 1;
    }
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    orvane::TrashModel model;
    model.load();
    orvane::MainQueue::runUntil([&] { return model.loaded() && !model.loading() && !model.sizing(); },
                                std::chrono::minutes(10));
    const auto start = Steady::now();
    model.putBack(model.items());
    const double held = since(start);
    orvane::MainQueue::runUntil([&] { return !model.busy(); }, std::chrono::minutes(30));
    const double total = since(start);
    std::printf("%8d %14.3f %12.3f %10.1f %s\n", count, held, total, total * 1e6 / count,
                orvane::screens::TrashTexts::message(model).value_or("(no message)").c_str());
    if (std::system(("rm -rf '" + home + "'").c_str()) != 0) std::fprintf(stderr, "couldn't remove %s\n", home.c_str());
  }
  return 0;
}
