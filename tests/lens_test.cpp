#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <thread>

#include "core/Demo.h"
#include "core/History.h"
#include "core/LensModel.h"
#include "core/MainQueue.h"
#include "core/NodePath.h"
#include "core/Road.h"
#include "fixtures/Fixtures.h"
#include "platform/Format.h"
#include "platform/Paths.h"
#include "ui/TrashModel.h"

namespace orvane {
namespace {

using testing::FixtureHome;
using testing::allocateFile;
using testing::allocated;
using testing::exists;
using testing::makeDirs;
using testing::sh;

constexpr long long MiB = 1'048'576;

NodePtr childNamed(const NodePtr& node, const std::string& name) {
  for (const auto& child : node->children)
    if (child->name == name) return child;
  return nullptr;
}

void finish(LensModel& model) {
  ASSERT_TRUE(MainQueue::runUntil([&] { return !model.scanning(); }));
}

// Moves the selection to the Trash and waits until the move is done and shown.
void trash(LensModel& model) {
  bool done = false;
  model.trashSelected([&] { done = true; });
  ASSERT_TRUE(MainQueue::runUntil([&] { return done; }));
}

// A scanned home-folder tree: work/a (a 3 MiB file and a 2 MiB one), work/b (2 MiB), work/c.bin.
struct ScannedTree {
  FixtureHome home;
  std::string root = home / "work";
  LensModel model;

  ScannedTree() {
    allocateFile(root + "/a/big", 3 * MiB);
    allocateFile(root + "/a/sub/mid", 2 * MiB);
    allocateFile(root + "/b/two", 2 * MiB);
    allocateFile(root + "/c.bin", 4 * MiB);
    model.scan(root);
    finish(model);
  }
  NodePtr at(const std::string& relative) {
    NodePtr node = model.root();
    for (const auto& part : platform::splitPath(relative)) node = node ? childNamed(node, part) : nullptr;
    return node;
  }
};

TEST(LensModel, ScanPublishesTheTreeAndProgress) {
  ScannedTree tree;
  auto& model = tree.model;
  ASSERT_TRUE(model.root());
  EXPECT_EQ(model.root()->name, tree.root);
  EXPECT_EQ(model.current(), model.root());
  EXPECT_EQ(model.items(), model.root()->itemCount);
  EXPECT_EQ(model.items(), 7);
  EXPECT_GT(model.elapsed(), 0);
  EXPECT_TRUE(model.changes().empty());
  EXPECT_FALSE(model.changesSince());  // first scan of this folder
  EXPECT_TRUE(platform::exists(Snapshots::location(tree.root)));
}

TEST(LensModel, SecondScanReportsWhenThePreviousOneWasMade) {
  ScannedTree tree;
  auto& model = tree.model;
  auto first = Snapshots::read(Snapshots::location(tree.root));
  ASSERT_TRUE(first);
  model.scan(tree.root);
  finish(model);
  ASSERT_TRUE(model.changesSince());
  EXPECT_EQ(*model.changesSince(), first->date);
  EXPECT_TRUE(model.changes().empty());
}

TEST(LensModel, ASecondScanRequestWhileScanningIsIgnored) {
  FixtureHome home;
  allocateFile(home / "one/big", 2 * MiB);
  allocateFile(home / "two/big", 2 * MiB);
  LensModel model;
  std::vector<std::string> notified;
  auto watching = model.changed.connect([&](const std::string& name) { notified.push_back(name); });
  model.scan(home / "one");
  EXPECT_TRUE(model.scanning());
  model.scan(home / "two");
  finish(model);
  ASSERT_TRUE(model.root());
  EXPECT_EQ(model.root()->name, home / "one");
  EXPECT_FALSE(platform::exists(Snapshots::location(home / "two")));
  EXPECT_NE(std::find(notified.begin(), notified.end(), "scanning"), notified.end());
  EXPECT_NE(std::find(notified.begin(), notified.end(), "root"), notified.end());
}

TEST(LensModel, StopDiscardsTheTreeAndWritesNoSnapshot) {
  FixtureHome home;
  const std::string root = home / "chain";
  // Nested folders are listed one after another: the stop lands long before the scan could finish.
  std::string chain = root;
  for (int i = 0; i < 400; ++i) chain += "/d";
  makeDirs(chain);
  LensModel model;
  model.scan(root);
  model.stop();
  finish(model);
  EXPECT_FALSE(model.root());
  EXPECT_FALSE(model.current());
  EXPECT_FALSE(model.scanning());
  EXPECT_LT(model.items(), 400);
  EXPECT_FALSE(platform::exists(Snapshots::location(root)));
}

TEST(LensModel, StopWithoutAScanDoesNothing) {
  LensModel model;
  model.stop();
  EXPECT_FALSE(model.scanning());
}

TEST(LensModel, RevealGoesAsDeepAsThePathMatchesFolders) {
  ScannedTree tree;
  struct Case {
    std::string path, shown;
  } cases[] = {
      {tree.root + "/a/sub", "a/sub"},
      {tree.root + "/a/big", "a"},          // a file shows its folder
      {tree.root + "/a/missing/deeper", "a"},
      {tree.root + "/c.bin", ""},           // a file child of the root
      {tree.root, ""},
      {"/elsewhere/a", ""},                 // outside the root: "elsewhere" is no child
      {"a/sub", "a/sub"},                   // a path not under the root is walked from it
  };
  for (const auto& c : cases) {
    tree.model.reveal(c.path);
    EXPECT_EQ(tree.model.current(), tree.at(c.shown)) << c.path;
  }
}

TEST(LensModel, RevealWithoutATreeDoesNothing) {
  LensModel model;
  model.reveal("/anything");
  EXPECT_FALSE(model.current());
}

// What acting on a selection acts on: the selected nodes inside no other selected node, however
// many folders lie between, and whichever of them is met first.
TEST(NodePath, OutermostLeavesWhatLiesInsideAnotherSelectedNode) {
  const auto node = [](const char* name, const NodePtr& parent) {
    auto made = std::make_shared<FSNode>(name, true, 1, 1);
    if (parent) {
      made->parent = parent;
      parent->children.push_back(made);
    }
    return made;
  };
  const NodePtr root = node("/r", nullptr), a = node("a", root), b = node("b", a), f1 = node("f1", b),
                f2 = node("f2", b), c = node("c", root);
  const auto names = [](const std::vector<NodePtr>& nodes) {
    std::set<std::string> found;
    for (const NodePtr& n : nodes) found.insert(n->name);
    return found;
  };
  struct Case {
    std::set<NodePtr> selected;
    std::set<std::string> outermost;
  };
  const std::vector<Case> cases = {
      {{f1, f2}, {"f1", "f2"}},
      {{a, f1, f2, c}, {"a", "c"}},
      {{b, f1, f2}, {"b"}},
      {{root, b, f2}, {"/r"}},
      {{a, b, c}, {"a", "c"}},
  };
  for (const Case& test : cases) EXPECT_EQ(names(outermost(test.selected)), test.outermost);
}

TEST(LensModel, SelectedSizeFollowsRealSpace) {
  LensModel model;
  auto a = std::make_shared<FSNode>("a", true, 1000, 400);
  auto b = std::make_shared<FSNode>("b", false, 50, 50);
  model.setSelection({a, b});
  EXPECT_EQ(model.selectedSize(), 1050);
  model.setRealSpace(true);
  EXPECT_EQ(model.selectedSize(), 450);
}

TEST(LensModel, TrashingAFolderAndAFileInsideItMovesTheFolderOnce) {
  ScannedTree tree;
  auto& model = tree.model;
  auto root = model.root(), a = tree.at("a"), big = tree.at("a/big");
  ASSERT_TRUE(a && big);
  const auto rootSize = root->size, rootFree = root->freeable;
  const auto rootItems = root->itemCount;
  const auto aSize = a->size, aFree = a->freeable;
  const auto aItems = a->itemCount;
  const long rev = model.rev();

  model.setSelection({a, big});
  EXPECT_EQ(model.selectedSize(), aSize) << "what lies inside a selected folder counts with it, once";
  EXPECT_EQ(model.ask().nodes, std::vector<NodePtr>{a});
  trash(model);

  EXPECT_FALSE(exists(tree.root + "/a"));
  EXPECT_TRUE(exists(platform::dataHome() + "/Trash/files/a/big"));
  auto history = History::all();
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0].category, "Darur Adur");
  EXPECT_EQ(history[0].name, tree.root + "/a");
  EXPECT_EQ(history[0].bytes, aFree);
  EXPECT_EQ(history[0].restore, "In the Trash until it's emptied");

  EXPECT_FALSE(tree.at("a"));
  EXPECT_EQ(root->size, rootSize - aSize);
  EXPECT_EQ(root->freeable, rootFree - aFree);
  EXPECT_EQ(root->itemCount, rootItems - aItems);
  EXPECT_TRUE(model.selection().empty());
  EXPECT_EQ(model.rev(), rev + 1);
  EXPECT_EQ(model.message(), "Moved to Trash (frees " + byteFormatter(aFree) +
                                 " once the Trash is emptied in Smart Clean).");
}

TEST(LensModel, TrashingADeepNodeShrinksEveryAncestor) {
  ScannedTree tree;
  auto root = tree.model.root(), a = tree.at("a"), sub = tree.at("a/sub");
  const auto rootSize = root->size, aSize = a->size, subSize = sub->size;
  tree.model.setSelection({sub});
  trash(tree.model);
  EXPECT_EQ(a->size, aSize - subSize);
  EXPECT_EQ(root->size, rootSize - subSize);
  EXPECT_EQ(a->children.size(), 1u);
}

// The move's road measures what moved, which takes a second for a folder of a few hundred thousand
// files: it runs off the window's thread, and the tree shrinks only once it is done.
TEST(LensModel, TheMoveRunsOffTheMainThread) {
  ScannedTree tree;
  const auto main = std::this_thread::get_id();
  std::optional<std::thread::id> worked;
  Road::setSeams({.beforeWork = [&](const Road::Item&) { worked = std::this_thread::get_id(); }});
  auto a = tree.at("a");
  tree.model.setSelection({a});
  bool done = false;
  tree.model.trashSelected([&] { done = true; });
  EXPECT_TRUE(tree.model.moving());
  tree.model.trashSelected();  // a second move while one runs is ignored
  ASSERT_TRUE(MainQueue::runUntil([&] { return done; }));
  Road::setSeams({});
  ASSERT_TRUE(worked);
  EXPECT_NE(*worked, main);
  EXPECT_FALSE(tree.model.moving());
  EXPECT_FALSE(tree.at("a"));
  EXPECT_EQ(History::all().size(), 1u);
}

// A folder's children stay largest first after every change to the tree, on every level: a move
// made here, something put back, a removal by another road. The list and the treemap show them in
// that order.
TEST(LensModel, FoldersKeepTheirPlaceBySizeAfterEveryChange) {
  FixtureHome home;
  const std::string root = home / "work";
  allocateFile(root + "/x/inner/big", 5 * MiB);
  allocateFile(root + "/x/small", MiB);
  allocateFile(root + "/y/a", 3 * MiB);
  allocateFile(root + "/y/b", MiB);
  allocateFile(root + "/z/c", 3 * MiB);
  LensModel model;
  model.scan(root);
  finish(model);
  auto order = [&] {
    std::vector<std::string> names;
    for (const auto& child : model.root()->children) names.push_back(child->name);
    return names;
  };
  auto node = [&](const std::string& relative) { return nodeAt(model.root(), root + "/" + relative); };
  ASSERT_EQ(order(), (std::vector<std::string>{"x", "y", "z"}));

  model.setSelection({node("x/inner/big")});
  trash(model);
  EXPECT_EQ(order(), (std::vector<std::string>{"y", "z", "x"})) << "moved here";

  std::filesystem::rename(platform::dataHome() + "/Trash/files/big", root + "/x/inner/big");
  model.follow({.back = {root + "/x/inner/big"}});
  ASSERT_TRUE(MainQueue::runUntil([&] { return node("x/inner/big") != nullptr; }));
  EXPECT_EQ(order(), (std::vector<std::string>{"x", "y", "z"})) << "put back";

  std::filesystem::remove(root + "/y/a");
  model.follow({.gone = {root + "/y/a"}});
  EXPECT_EQ(order(), (std::vector<std::string>{"x", "z", "y"})) << "removed by another road";
}

// A removal by another road takes its nodes off the tree, with their sizes, the selection and the
// folder shown; paths outside the tree, or already gone from it, change nothing.
TEST(LensModel, RemovalsByOtherRoadsLeaveTheTree) {
  ScannedTree tree;
  auto root = tree.model.root(), a = tree.at("a"), sub = tree.at("a/sub"), b = tree.at("b");
  const auto rootSize = root->size, aSize = a->size, subSize = sub->size;
  tree.model.setCurrent(sub);
  tree.model.setSelection({sub, b});
  tree.model.follow({.gone = {tree.root + "/a/sub", tree.root + "/elsewhere", "/usr/share"}});
  EXPECT_EQ(a->size, aSize - subSize);
  EXPECT_EQ(root->size, rootSize - subSize);
  EXPECT_EQ(tree.at("a/sub"), nullptr);
  EXPECT_EQ(tree.model.current(), root);
  EXPECT_EQ(tree.model.selection(), (std::set<NodePtr>{b}));

  tree.model.follow({.gone = {tree.root + "/a/sub", tree.root}});
  EXPECT_EQ(root->size, rootSize - subSize);
  EXPECT_EQ(tree.model.root(), root);
}

// What vanished since the scan was moved by no one here: it is named as gone, frees nothing, is not
// recorded, and leaves the tree as what moved does.
TEST(LensModel, WhatVanishedIsNamedAndFreesNothing) {
  ScannedTree tree;
  auto b = tree.at("b"), file = tree.at("c.bin");
  const auto bytes = file->freeable;
  const auto rootSize = tree.model.root()->size;
  sh("rm -r '" + tree.root + "/b'");  // gone before the move
  tree.model.setSelection({b, file});
  trash(tree.model);

  EXPECT_EQ(tree.model.message(), "Moved to Trash (frees " + byteFormatter(bytes) +
                                      " once the Trash is emptied in Smart Clean). b was already gone.");
  EXPECT_FALSE(tree.at("b"));
  EXPECT_FALSE(tree.at("c.bin"));
  EXPECT_EQ(tree.model.root()->size, rootSize - file->size - b->size);
  EXPECT_TRUE(tree.model.selection().empty());
  EXPECT_EQ(History::all().size(), 1u);
}

// A folder swapped for a link after the scan moves to the Trash as the link it now is: what the
// message says it frees and what the history records is the link, not the folder it pointed to.
TEST(LensModel, AFolderSwappedForALinkCountsAsTheLink) {
  ScannedTree tree;
  auto a = tree.at("a");
  ASSERT_TRUE(a);
  ASSERT_GT(a->freeable, MiB);
  std::filesystem::rename(tree.root + "/a", tree.home / "elsewhere");
  std::filesystem::create_directory_symlink(tree.home / "elsewhere", tree.root + "/a");
  tree.model.setSelection({a});
  trash(tree.model);

  const std::string moved = platform::dataHome() + "/Trash/files/a";
  ASSERT_TRUE(std::filesystem::is_symlink(moved));
  const ByteCount link = DiskScanner::usage(moved).freeable;
  EXPECT_LT(link, MiB);
  EXPECT_EQ(tree.model.message(),
            "Moved to Trash (frees " + byteFormatter(link) + " once the Trash is emptied in Smart Clean).");
  const auto history = History::all();
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0].bytes, link);
  EXPECT_TRUE(exists(tree.home / "elsewhere/big")) << "what the link pointed to stays";
}

// What is put back from the Trash hangs in the tree again, measured, as a move made here leaves it.
TEST(LensModel, WhatIsPutBackHangsInTheTreeAgain) {
  ScannedTree tree;
  auto root = tree.model.root();
  const auto rootSize = root->size, rootItems = root->itemCount, aSize = tree.at("a")->size;
  Removals::Change seen;
  auto watching = Removals::observe([&](const Removals::Change& change) { seen = change; });
  tree.model.setSelection({tree.at("a")});
  trash(tree.model);
  ASSERT_FALSE(tree.at("a"));

  TrashModel trash;
  trash.load();
  ASSERT_TRUE(MainQueue::runUntil([&] { return trash.loaded() && !trash.sizing(); }));
  trash.putBack(trash.items());
  ASSERT_TRUE(MainQueue::runUntil([&] { return !trash.busy(); }));
  ASSERT_EQ(seen.back, (std::vector<std::string>{tree.root + "/a"}));
  tree.model.follow(seen);
  ASSERT_TRUE(MainQueue::runUntil([&] { return tree.at("a") != nullptr; }));
  EXPECT_EQ(tree.at("a")->size, aSize);
  EXPECT_TRUE(tree.at("a/sub"));
  EXPECT_EQ(root->size, rootSize);
  EXPECT_EQ(root->itemCount, rootItems);
}

// The message of a move has what moved waiting in the Trash, freed once it is emptied: it goes once
// that stops being so (the Trash emptied, or what moved put back), and stays through what leaves
// it so (another removal, the Trash gaining an item).
TEST(LensModel, TheMoveMessageGoesOnceWhatMovedLeavesTheTrash) {
  for (const bool putBack : {false, true}) {
    SCOPED_TRACE(putBack ? "put back" : "emptied");
    ScannedTree tree;
    Removals::Change seen;
    auto watching = Removals::observe([&](const Removals::Change& change) { seen = change; });
    tree.model.setSelection({tree.at("a")});
    trash(tree.model);
    ASSERT_TRUE(tree.model.message());

    tree.model.follow({.gone = {tree.root + "/b"}});
    allocateFile(tree.home / "other", MiB);
    tree.model.follow(Road::run({.items = {{.name = "other", .work = [&] {
                                               return Road::moveToTrash(Road::listing(tree.home / "other"));
                                             }}}})
                          .change);
    EXPECT_TRUE(tree.model.message()) << "nothing of what moved left the Trash";

    TrashModel trash;
    trash.load();
    ASSERT_TRUE(MainQueue::runUntil([&] { return trash.loaded() && !trash.sizing(); }));
    std::vector<TrashItem> moved;
    for (const auto& item : trash.items())
      if (platform::lastComponent(item.path) == "a") moved.push_back(item);
    ASSERT_EQ(moved.size(), 1u);
    if (putBack) trash.putBack(moved);
    else trash.deleteItems(moved, {});
    ASSERT_TRUE(MainQueue::runUntil([&] { return !trash.busy(); }));
    tree.model.follow(seen);
    EXPECT_FALSE(tree.model.message()) << tree.model.message().value_or("");
  }
}

// A scan of "/" lists system files: selecting one and confirming must not move it. The guard of
// every move to the Trash decides, and the model tells the screen why before anything is offered.
TEST(LensModel, MovesOnlyWhatTheTrashGuardAccepts) {
  FixtureHome home;
  testing::TempDir outside("orvane-system");
  allocateFile(outside / "lib/libc.so", 2 * MiB);
  allocateFile(home / "big.iso", 2 * MiB);
  allocateFile(home / "Downloads/old.dmg", 2 * MiB);

  LensModel system;
  system.scan(outside.path());
  finish(system);
  auto lib = childNamed(system.root(), "lib");
  ASSERT_TRUE(lib);
  EXPECT_EQ(LensModel::trashRefusal(*lib), Failure{"It's outside your home folder, your project roots and the disks "
                                                   "mounted under /media, /run/media and /mnt."});
  system.setSelection({lib});
  trash(system);
  EXPECT_TRUE(exists(outside / "lib/libc.so"));
  EXPECT_TRUE(childNamed(system.root(), "lib"));
  // What stayed is named with its reason, as every screen tells it.
  EXPECT_EQ(system.message(), "Moved to Trash (frees " + byteFormatter(0) +
                                  " once the Trash is emptied in Smart Clean). 1 failed: Refused to move " +
                                  (outside / "lib") +
                                  " to the Trash. It's outside your home folder, your project roots and the disks "
                                  "mounted under /media, /run/media and /mnt.");
  EXPECT_TRUE(History::all().empty());

  LensModel homeScan;
  homeScan.scan(home.path());
  finish(homeScan);
  auto iso = childNamed(homeScan.root(), "big.iso");
  auto downloads = childNamed(homeScan.root(), "Downloads");
  ASSERT_TRUE(iso && downloads);
  auto dmg = childNamed(downloads, "old.dmg");
  EXPECT_TRUE(LensModel::trashRefusal(*iso));
  EXPECT_TRUE(LensModel::trashRefusal(*downloads));
  EXPECT_EQ(LensModel::trashRefusal(*dmg), std::nullopt);
  homeScan.setSelection({iso, dmg});
  trash(homeScan);
  EXPECT_TRUE(exists(home / "big.iso"));
  EXPECT_FALSE(exists(home / "Downloads/old.dmg"));
  EXPECT_EQ(History::all().size(), 1u);
}

TEST(LensModel, TrashingNothingStillSetsTheMessage) {
  ScannedTree tree;
  trash(tree.model);
  EXPECT_EQ(tree.model.message(), "Moved to Trash (frees " + byteFormatter(0) +
                                      " once the Trash is emptied in Smart Clean).");
  EXPECT_EQ(tree.model.rev(), 1);
}

TEST(LensModel, ANewScanClearsTheMessageAndSelection) {
  ScannedTree tree;
  trash(tree.model);
  tree.model.setSelection({tree.at("b")});
  tree.model.scan(tree.root);
  EXPECT_FALSE(tree.model.message());
  EXPECT_TRUE(tree.model.selection().empty());
  EXPECT_FALSE(tree.model.root());
  finish(tree.model);
}

// Demonstration mode is read once per process, so it is tried in a fresh one.
TEST(LensModelDeathTest, DemonstrationModeTouchesNoDisk) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        setenv("ORVANE_DEMO", "", 1);
        FixtureHome home;
        LensModel model;
        model.scan(home / "anything");
        bool ok = Demo::on() && !model.scanning() && model.root() && model.elapsed() == 3.8 &&
                  model.changes().empty() && !platform::exists(home / ".local/share/Orvane/snapshots");
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace orvane
