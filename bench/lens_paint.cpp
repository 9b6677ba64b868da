// Times Darur Adur from "scan finished" to its list and treemap painted, for a tree of a given
// number of entries, offscreen; and, on a real folder, how often the progress repaints while the
// scan runs and how long the window waits at most while Move to Trash moves the folder.
//
//   orvane_lens_paint 1000000 10000        # entries per tree (default: both of these)
//   orvane_lens_paint --make FOLDER 1000000   # writes a folder of that many empty files
//   orvane_lens_paint --progress FOLDER       # scans it, timing the progress face's repaints
//   orvane_lens_paint --move FOLDER           # scans it and moves its largest child to the Trash,
//                                             # timing the window's longest gap meanwhile
//
// The finished tree is handed to the model through the sample-tree seam of demonstration runs,
// which publishes it exactly as a finished scan does (root, folder shown, changes) on the main
// thread, so the clock covers only what the window does with it: the list's rows and order, the
// treemap's nodes, the breadcrumb, and the first paint of both. Two shapes per size: "flat", every
// entry a file of at least 1 MiB directly in the scanned folder (the list's worst case), and
// "nested", folders of a thousand such files each.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>

#include "app/OrvaneApp.h"
#include "core/Demo.h"
#include "core/LensModel.h"
#include "screens/lens/LensList.h"
#include "screens/lens/LensView.h"
#include "screens/lens/TreemapView.h"

using namespace orvane;
using namespace orvane::screens;

namespace {

constexpr ByteCount mebibyte = 1'048'576;

NodePtr file(const NodePtr& folder, long i) {
  auto node = std::make_shared<FSNode>("file-" + std::to_string(i) + ".bin", false, mebibyte * (1 + i % 997),
                                       mebibyte * (1 + i % 991));
  node->itemCount = 1;
  node->parent = folder;
  return node;
}

// The scanner keeps a folder's children largest first; so does this.
void finish(FSNode& folder) {
  std::stable_sort(folder.children.begin(), folder.children.end(),
                   [](const NodePtr& a, const NodePtr& b) { return a->size > b->size; });
  for (const auto& child : folder.children) {
    folder.size += child->size;
    folder.freeable += child->freeable;
    folder.itemCount += child->itemCount;
  }
}

NodePtr flatTree(long entries) {
  auto root = std::make_shared<FSNode>("/bench", true, 0, 0);
  root->children.reserve(entries);
  for (long i = 0; i < entries; ++i) root->children.push_back(file(root, i));
  finish(*root);
  return root;
}

NodePtr nestedTree(long entries) {
  auto root = std::make_shared<FSNode>("/bench", true, 0, 0);
  long made = 0;
  for (long f = 0; made < entries; ++f) {
    auto folder = std::make_shared<FSNode>("folder-" + std::to_string(f), true, 0, 0);
    folder->parent = root;
    for (long i = 0; i < 1000 && made < entries; ++i, ++made) folder->children.push_back(file(folder, made));
    finish(*folder);
    root->children.push_back(folder);
  }
  finish(*root);
  return root;
}

struct Figures {
  double median = 0, fastest = 0;
};

// Milliseconds from publishing `tree` to both panes painted, over `runs` runs.
// Two trees of the same shape take turns, so that every run shows a folder the screen has not
// shown just before.
Figures measure(LensModel& model, LensView& view, const NodePtr (&trees)[2], int runs) {
  std::vector<double> times;
  for (int run = 0; run < runs; ++run) {
    const NodePtr& tree = trees[run % 2];
    Demo::installSamples({.lensTree = [tree] { return tree; }, .changes = {}});
    QApplication::processEvents();
    const int listBefore = view.list()->paintCount(), mapBefore = view.treemap()->paintCount();
    QElapsedTimer clock;
    clock.start();
    model.scan("/bench");
    while (view.list()->paintCount() == listBefore || view.treemap()->paintCount() == mapBefore)
      QApplication::processEvents(QEventLoop::AllEvents, 5);
    times.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
    model.setCurrent(nullptr);
    QApplication::processEvents();
  }
  std::sort(times.begin(), times.end());
  return {times[times.size() / 2], times.front()};
}

// `entries` empty files in folders of a thousand, two levels deep.
int make(const std::string& folder, long entries) {
  ::mkdir(folder.c_str(), 0755);
  for (long i = 0; i < entries; ++i) {
    const std::string group = folder + "/g" + std::to_string(i / 100'000);
    const std::string dir = group + "/d" + std::to_string(i / 1000);
    if (i % 100'000 == 0) ::mkdir(group.c_str(), 0755);
    if (i % 1000 == 0) ::mkdir(dir.c_str(), 0755);
    const int fd = ::open((dir + "/f" + std::to_string(i)).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0) {
      std::perror("open");
      return 1;
    }
    ::close(fd);
  }
  return 0;
}

// Paints of the progress face's figures, as times since the scan began.
class PaintClock : public QObject {
 public:
  explicit PaintClock(const QElapsedTimer& clock) : clock_(clock) {}
  std::vector<double> times;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) times.push_back(static_cast<double>(clock_.nsecsElapsed()) / 1e6);
    return QObject::eventFilter(watched, event);
  }

 private:
  const QElapsedTimer& clock_;
};

int progress(const std::string& folder) {
  LensModel model;
  LensView view(model, [] {});
  view.resize(1100, 720);
  view.show();
  QApplication::processEvents();
  QElapsedTimer clock;
  PaintClock paints(clock);
  view.progressLine()->installEventFilter(&paints);
  clock.start();
  model.scan(folder);
  while (model.scanning()) QApplication::processEvents(QEventLoop::AllEvents, 5);
  const double total = static_cast<double>(clock.nsecsElapsed()) / 1e6;
  std::vector<double> gaps;
  for (std::size_t i = 1; i < paints.times.size(); ++i) gaps.push_back(paints.times[i] - paints.times[i - 1]);
  std::sort(gaps.begin(), gaps.end());
  const double first = paints.times.empty() ? total : paints.times.front();
  const double median = gaps.empty() ? 0 : gaps[gaps.size() / 2];
  const double longest = gaps.empty() ? 0 : gaps.back();
  if (std::getenv("LENS_BENCH_TIMES"))
    for (double t : paints.times) std::printf("  paint at %.1f ms\n", t);
  std::printf("scanned %ld entries in %.0f ms: the progress repainted %zu times, first after %.1f ms, then %.1f ms "
              "apart (median), at most %.1f ms\n",
              model.items(), total, paints.times.size(), first, median, longest);
  return 0;
}

// Scans the folder, moves its largest child to the Trash as the Move to Trash button does, and
// prints the longest the window's thread went without turning its event loop meanwhile (a timer
// asks for a turn every millisecond), beside how long the move took in all.
int move(const std::string& folder) {
  LensModel model;
  LensView view(model, [] {});
  view.resize(1100, 720);
  view.show();
  model.scan(folder);
  while (model.scanning()) QApplication::processEvents(QEventLoop::AllEvents, 5);
  if (!model.root() || model.root()->children.empty()) {
    std::fprintf(stderr, "nothing to move in %s\n", folder.c_str());
    return 1;
  }
  const NodePtr moved = model.root()->children.front();
  model.setSelection({moved});
  QApplication::processEvents();
  QElapsedTimer clock;
  double last = 0, longest = 0;
  QTimer beat;
  beat.setInterval(1);
  QObject::connect(&beat, &QTimer::timeout, [&] {
    const double at = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    longest = std::max(longest, at - last);
    last = at;
  });
  bool done = false;
  clock.start();
  beat.start();
  model.trashSelected([&] { done = true; });
  while (!done) QApplication::processEvents(QEventLoop::AllEvents, 5);
  const double total = static_cast<double>(clock.nsecsElapsed()) / 1e6;
  longest = std::max(longest, total - last);
  std::printf("moved %s (%ld entries) to the Trash in %.0f ms: the window's longest gap %.1f ms\n",
              moved->name.c_str(), moved->itemCount, total, longest);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--make") return make(argv[2], std::atol(argv[3]));
  const bool progressMode = argc == 3 && std::string(argv[1]) == "--progress";
  const bool moveMode = argc == 3 && std::string(argv[1]) == "--move";
  // Demonstration runs have the seam that hands a finished tree over.
  if (!progressMode && !moveMode) ::setenv("ORVANE_DEMO", "1", 1);
  if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  if (progressMode || moveMode) {
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    installEventLoopQueue();
    return progressMode ? progress(argv[2]) : move(argv[2]);
  }
  std::vector<long> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::atol(argv[i]));
  if (sizes.empty()) sizes = {1'000'000, 10'000};
  int qtArgc = 1;
  QApplication application(qtArgc, argv);

  LensModel model;
  LensView view(model, [] {});
  view.resize(1100, 720);
  view.show();
  QApplication::processEvents();

  for (long entries : sizes) {
    for (const char* shape : {"flat", "nested"}) {
      auto build = std::string(shape) == "flat" ? flatTree : nestedTree;
      const NodePtr trees[2] = {build(entries), build(entries)};
      const Figures ms = measure(model, view, trees, 15);
      std::printf("%ld entries, %s: scan finished → list and treemap painted in %.2f ms (median of 15; fastest %.2f ms)\n",
                  entries, shape, ms.median, ms.fastest);
      std::fflush(stdout);
      model.setCurrent(nullptr);
    }
  }
  return 0;
}
