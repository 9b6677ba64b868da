// Times Darur Adur from "scan finished" to its list and treemap painted, for a tree of a given
// number of entries, offscreen.
//
//   orvane_lens_paint 1000000 10000        # entries per tree (default: both of these)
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

#include <QApplication>
#include <QElapsedTimer>

#include "core/Demo.h"
#include "core/LensModel.h"
#include "screens/lens/LensList.h"
#include "screens/lens/LensView.h"
#include "screens/lens/TreemapView.h"

using namespace orvane;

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
    Demo::setSeams({.lensTree = [tree] { return tree; }, .changes = {}});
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

}  // namespace

int main(int argc, char** argv) {
  ::setenv("ORVANE_DEMO", "1", 1);  // the seam that hands the finished tree over
  if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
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
