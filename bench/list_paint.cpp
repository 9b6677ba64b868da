// Shows the cleanup list screen over a loaded pane and paints it once, offscreen, for a small and
// a large number of items, and prints the median time of each and their ratio. The list is a
// model with a delegate, so the large list should cost about what the small one does: only the
// rows in view are laid out and painted.
//
//   orvane_list_paint [ROUNDS]     (QT_QPA_PLATFORM=offscreen is set when unset)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>

#include "app/OrvaneApp.h"
#include "core/CleanupList.h"
#include "screens/list/ListScreen.h"

using namespace orvane;
using namespace orvane::screens;

namespace {

// Five groups (so every group starts open) sharing `items` items.
std::vector<GroupPtr> groupsOf(int items) {
  constexpr int groups = 5;
  std::vector<GroupPtr> result;
  for (int g = 0; g < groups; ++g) {
    std::vector<OrvItem> list;
    const int count = items / groups;
    list.reserve(count);
    for (int i = 0; i < count; ++i) {
      const std::string name = "item-" + std::to_string(g) + "-" + std::to_string(i);
      list.push_back(OrvItem{.id = name,
                             .name = name,
                             .detail = "/home/someone/Developer/project-" + std::to_string(i) + "/node_modules",
                             .size = 1'000'000 + i,
                             .freeable = 1'000'000 + i,
                             .badges = {Badge{"untouched 30+ days", Badge::Tone::warn}},
                             .selected = i % 3 == 0,
                             .action = OrvAction::custom([] { return std::optional<Failure>(); })});
    }
    result.push_back(makeGroup("group-" + std::to_string(g), "Group " + std::to_string(g), "a subtitle", "folder",
                               std::vector<Badge>{}, std::move(list), std::nullopt, std::nullopt));
  }
  return result;
}

void waitFor(const std::function<bool()>& done) {
  while (!done()) QApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Milliseconds from creating the screen over a loaded pane to its first painted frame.
double showAndPaint(CleanupList& pane) {
  QElapsedTimer clock;
  clock.start();
  ListScreen screen(ListScreen::Fields{.pane = &pane,
                                       .title = "Projects",
                                       .blurb = "Build artefacts of your projects.",
                                       .icon = "folder",
                                       .actionLabel = "Delete Leftovers",
                                       .junk = true});
  screen.resize(1000, 720);
  screen.show();
  const QPixmap frame = screen.grab();
  const double elapsed = clock.nsecsElapsed() / 1e6;
  if (frame.isNull()) std::abort();
  // LIST_PAINT_FRAME=path.png keeps the last frame, to see that the rows were painted.
  if (const char* keep = std::getenv("LIST_PAINT_FRAME")) frame.save(QString::fromLocal8Bit(keep));
  return elapsed;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  installEventLoopQueue();
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;

  std::vector<std::pair<int, double>> results;
  for (int items : {100, 100'000}) {
    CleanupList pane([items] { return ProviderResult{groupsOf(items)}; }, std::nullopt);
    pane.load();
    waitFor([&] { return pane.loaded() && !pane.loading(); });
    showAndPaint(pane);  // warms fonts, symbols and the style
    std::vector<double> times;
    for (int round = 0; round < rounds; ++round) times.push_back(showAndPaint(pane));
    results.emplace_back(items, median(times));
    std::printf("%7d items: %8.2f ms (median of %d)\n", items, results.back().second, rounds);
  }
  std::printf("large / small: %.2f\n", results[1].second / results[0].second);
  return 0;
}
