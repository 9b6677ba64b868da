#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "core/DiskScanner.h"
#include "core/NodePath.h"
#include "fixtures/Fixtures.h"
#include "fixtures/ReflinkVolume.h"

namespace orvane {
namespace {

using testing::TempDir;
using testing::allocateFile;
using testing::allocated;
using testing::makeDirs;
using testing::sh;
using testing::writeFile;

constexpr long long MiB = 1'048'576;

NodePtr scanFolder(const std::string& path, std::set<std::string> skip = {}) {
  DiskScanner scanner(std::move(skip));
  return scanner.scan(path);
}

NodePtr childNamed(const FSNode& node, const std::string& name) {
  for (const auto& child : node.children)
    if (child->name == name) return child;
  return nullptr;
}

std::vector<std::string> names(const std::vector<NodePtr>& nodes) {
  std::vector<std::string> result;
  for (const auto& node : nodes) result.push_back(node->name);
  return result;
}

TEST(Scanner, FolderOfSmallFilesHasNoChildren) {
  TempDir dir;
  long long total = 0;
  for (int i = 0; i < 5; ++i) {
    std::string file = dir / ("small" + std::to_string(i));
    writeFile(file, std::string(1000 * (i + 1), 'x'));
    total += allocated(file);
  }
  auto root = scanFolder(dir.path());
  EXPECT_EQ(root->name, dir.path());
  EXPECT_TRUE(root->children.empty());
  EXPECT_EQ(root->smallCount, 5);
  EXPECT_EQ(root->smallBytes, total);
  EXPECT_EQ(root->size, testing::duBytes(dir.path()));  // the files and the folder's own blocks
  EXPECT_EQ(root->itemCount, 5);
}

// Links of one file in two sibling folders: each folder takes it, as `du` of that folder alone
// counts it, and deleting either frees nothing of it; their parent counts it once and frees it.
// Which link the workers meet first changes none of it.
TEST(Scanner, HardLinkedFileCountsInEveryFolderOfALinkAndIsFreedWhereAllItsLinksAre) {
  TempDir dir;
  allocateFile(dir / "a/big", 5 * MiB);
  makeDirs(dir / "b");
  ASSERT_EQ(::link((dir / "a/big").c_str(), (dir / "b/big").c_str()), 0);
  const long long big = allocated(dir / "a/big");

  auto root = scanFolder(dir.path());
  EXPECT_EQ(root->size, testing::duBytes(dir.path()));
  EXPECT_EQ(root->freeable, root->size);
  EXPECT_EQ(root->itemCount, 4);  // a, b and the two links
  EXPECT_EQ(root->children.size(), 2u);
  EXPECT_EQ(root->smallCount, 0);
  for (const char* name : {"a", "b"}) {
    SCOPED_TRACE(name);
    auto folder = childNamed(*root, name);
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->size, testing::duBytes(dir / name));
    EXPECT_EQ(folder->size, big + allocated(dir / name));
    EXPECT_EQ(folder->freeable, allocated(dir / name));
    ASSERT_EQ(folder->children.size(), 1u);
    EXPECT_EQ(folder->children[0]->name, "big");
    EXPECT_EQ(folder->children[0]->size, big);
    EXPECT_EQ(folder->children[0]->freeable, 0);
    EXPECT_EQ(folder->children[0]->itemCount, 1);
  }
}

// Cargo links each binary from target/debug/deps to target/debug: the whole target/ frees it,
// deps/ alone does not. A file linked from outside the scanned folder is never freed by it.
TEST(Scanner, LinksInsideAFolderAreFreedWithItAndLinksReachingOutsideAreShared) {
  TempDir dir, outside;
  allocateFile(dir / "target/debug/deps/app-1f2e", 3 * MiB);
  ASSERT_EQ(::link((dir / "target/debug/deps/app-1f2e").c_str(), (dir / "target/debug/app").c_str()), 0);
  allocateFile(dir / "target/debug/deps/libtwin.rlib", 2 * MiB);
  ASSERT_EQ(::link((dir / "target/debug/deps/libtwin.rlib").c_str(), (dir / "target/debug/deps/libtwin-2.rlib").c_str()), 0);
  allocateFile(dir / "target/release/shared", 2 * MiB);
  ASSERT_EQ(::link((dir / "target/release/shared").c_str(), (outside / "shared").c_str()), 0);
  const long long app = allocated(dir / "target/debug/app"), shared = allocated(outside / "shared");

  auto root = scanFolder(dir / "target");
  struct Case {
    std::vector<std::string> below;  // the node's path under target/
    long long notFreed;
  } cases[] = {{{}, shared}, {{"debug"}, 0}, {{"debug", "deps"}, app}, {{"release"}, shared}};
  for (const auto& c : cases) {
    NodePtr node = root;
    std::string path = dir / "target";
    for (const auto& name : c.below) {
      node = node ? childNamed(*node, name) : nullptr;
      path += "/" + name;
    }
    SCOPED_TRACE(path);
    ASSERT_TRUE(node);
    EXPECT_EQ(node->size, testing::duBytes(path));
    EXPECT_EQ(node->freeable, testing::duBytes(path) - c.notFreed);
  }
  EXPECT_EQ(root->size, testing::duBytes(dir / "target"));
}

// Past the limit of hard-linked files followed at once, a further one counts at each link and
// frees nothing: the figures err towards "not freed", never towards a promise. The one file
// followed lies in the scanned folder itself, which is listed before any subfolder, and has a link
// outside, so it holds the only place from the start to the end; which of a/ and b/ is listed
// first, or whether they are listed at once, changes nothing.
TEST(Scanner, HardLinksPastTheLimitAreCountedAtEachLinkAndFreeNothing) {
  TempDir dir, outside;
  allocateFile(dir / "held", 2 * MiB);
  ASSERT_EQ(::link((dir / "held").c_str(), (outside / "held").c_str()), 0);
  for (const char* name : {"x", "y"}) {
    allocateFile(dir / (std::string("a/") + name), 2 * MiB);
    makeDirs(dir / "b");
    ASSERT_EQ(::link((dir / (std::string("a/") + name)).c_str(), (dir / (std::string("b/") + name)).c_str()), 0);
  }
  const long long file = allocated(dir / "a/x");
  ASSERT_EQ(file, allocated(dir / "a/y"));
  ASSERT_EQ(file, allocated(dir / "held"));

  DiskScanner scanner({}, ScanLimits{.trackedLinks = 1});
  auto root = scanner.scan(dir.path());
  EXPECT_EQ(root->size, testing::duBytes(dir.path()) + 2 * file);      // x and y at both links
  EXPECT_EQ(root->freeable, testing::duBytes(dir.path()) - 3 * file);  // held, x and y free nothing
}

// Subfolders open relative to their parent's descriptor while the scan holds few enough of them,
// by path past that; either way the tree is the same.
TEST(Scanner, FoldersOpenedByPathPastTheLimitOfOpenFoldersGiveTheSameTree) {
  TempDir dir;
  allocateFile(dir / "a/b/c/big", 2 * MiB);
  writeFile(dir / "a/b/c/small", "x");
  writeFile(dir / "a/d/e/small", std::string(5000, 'y'));
  makeDirs(dir / "f/g");
  const std::string quoted = "'" + dir.path() + "'";
  const long long entries = std::stoll(sh("find " + quoted + " -mindepth 1 | wc -l"));
  for (long limit : {0L, 1L, 2L, 512L}) {
    SCOPED_TRACE(limit);
    DiskScanner scanner({}, ScanLimits{.openFolders = limit});
    auto root = scanner.scan(dir.path());
    EXPECT_EQ(root->size, testing::duBytes(dir.path()));
    EXPECT_EQ(root->itemCount, entries);
    auto a = childNamed(*root, "a");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->size, testing::duBytes(dir / "a"));
  }
}

TEST(Scanner, FurtherLinkAddsOneSmallItemAndNoBytes) {
  TempDir dir;
  allocateFile(dir / "big", 5 * MiB);
  ASSERT_EQ(::link((dir / "big").c_str(), (dir / "twin").c_str()), 0);
  auto root = scanFolder(dir.path());
  EXPECT_EQ(root->size, testing::duBytes(dir.path()));
  EXPECT_EQ(root->freeable, root->size);  // both links are inside
  ASSERT_EQ(root->children.size(), 1u);
  EXPECT_EQ(root->smallCount, 1);
  EXPECT_EQ(root->smallBytes, 0);
  EXPECT_EQ(root->itemCount, 2);
}

TEST(Scanner, SmallSubfolderIsFoldedButItsItemsStillCount) {
  TempDir dir;
  writeFile(dir / "small/one", std::string(300 * 1024, 'x'));
  writeFile(dir / "small/two", std::string(300 * 1024, 'y'));
  allocateFile(dir / "large/file", 2 * MiB);
  auto root = scanFolder(dir.path());
  EXPECT_EQ(names(root->children), std::vector<std::string>{"large"});
  EXPECT_EQ(root->smallCount, 1);
  EXPECT_EQ(root->smallBytes, testing::duBytes(dir / "small"));
  EXPECT_EQ(root->itemCount, 2 + 2 + 1);  // two folders, two small files, one large file
  EXPECT_EQ(root->size, testing::duBytes(dir.path()));
}

TEST(Scanner, ChildrenAreLargestFirstAndEqualSizesKeepListingOrder) {
  TempDir dir;
  for (const char* name : {"p", "q", "r", "s", "t", "u"}) allocateFile(dir / name, 2 * MiB);
  allocateFile(dir / "huge", 6 * MiB);
  makeDirs(dir / "folder");
  allocateFile(dir / "folder/inside", 4 * MiB);

  auto listing = DiskScanner::list(dir.path());
  ASSERT_TRUE(listing);
  std::vector<std::string> expected{"huge", "folder"};
  for (const auto& entry : *listing)
    if (entry.name.size() == 1) expected.push_back(entry.name);

  auto root = scanFolder(dir.path());
  EXPECT_EQ(names(root->children), expected);
}

TEST(Scanner, NodesLinkToTheirParents) {
  TempDir dir;
  allocateFile(dir / "a/b/file", 2 * MiB);
  auto root = scanFolder(dir.path());
  auto a = childNamed(*root, "a");
  ASSERT_TRUE(a);
  auto b = childNamed(*a, "b");
  ASSERT_TRUE(b);
  auto file = childNamed(*b, "file");
  ASSERT_TRUE(file);
  EXPECT_EQ(a->parent.lock(), root);
  EXPECT_EQ(file->parent.lock(), b);
  EXPECT_EQ(nodePath(*file), dir / "a/b/file");
  EXPECT_EQ(nodeAncestors(file), (std::vector<NodePtr>{root, a, b, file}));
  EXPECT_EQ(b->itemCount, 1);
  EXPECT_EQ(a->itemCount, 2);
  EXPECT_EQ(root->itemCount, 3);
}

// A path is found one whole name at a time, below any root, "/" included.
TEST(Scanner, NodesAreFoundByTheirPath) {
  auto node = [](std::string name, std::vector<NodePtr> children = {}) {
    auto made = std::make_shared<FSNode>(std::move(name), true, 0, 0);
    for (auto& child : children) {
      child->parent = made;
      made->children.push_back(child);
    }
    return made;
  };
  for (const std::string top : {"/srv/data", "/"}) {
    SCOPED_TRACE(top);
    const std::string below = top == "/" ? "/" : top + "/";
    auto file = node("file");
    auto b = node("b", {file});
    auto root = node(top, {node("a", {b}), node("ab")});
    EXPECT_EQ(nodeAt(root, top), root);
    EXPECT_EQ(nodeAt(root, below + "a/b"), b);
    EXPECT_EQ(nodeAt(root, below + "a/b/file"), file);
    EXPECT_EQ(nodeAt(root, nodePath(*file)), file);
    for (const std::string& missing : {below + "a/bfile", below + "a/c", below + "a/b/file/x", std::string("/elsewhere/a")})
      EXPECT_FALSE(nodeAt(root, missing)) << missing;
  }
  EXPECT_FALSE(nodeAt(node("/srv/data"), "/srv/database"));
}

TEST(Scanner, TotalsAgreeWithDuOnATreeWithHardLinksAndThousandsOfFolders) {
  TempDir dir;
  for (int folder = 0; folder < 12; ++folder) {
    std::string base = dir / ("d" + std::to_string(folder) + "/sub" + std::to_string(folder % 3));
    for (int file = 0; file < 15; ++file)
      writeFile(base + "/f" + std::to_string(file), std::string(static_cast<std::size_t>(97 * file * folder + 1), 'z'));
    allocateFile(base + "/large", (1 + folder % 3) * MiB);
  }
  for (int i = 0; i < 6; ++i)
    ASSERT_EQ(::link((dir / "d0/sub0/large").c_str(), (dir / ("d" + std::to_string(i + 1) + "/link")).c_str()), 0);
  ASSERT_EQ(::symlink("d1", (dir / "symlink-to-folder").c_str()), 0);
  writeFile(dir / "empty-file", "");
  makeDirs(dir / "empty-folder");
  // A node_modules: thousands of small folders, each with a block or more of its own.
  for (int package = 0; package < 500; ++package)
    for (const char* sub : {"lib/a", "dist/esm", "dist/cjs", "types/x"})
      makeDirs(dir / ("web/node_modules/p" + std::to_string(package) + "/" + sub));
  if (allocated(dir / "empty-folder") == 0) GTEST_SKIP() << "folders take no blocks on this file system";

  const std::string quoted = "'" + dir.path() + "'";
  long long entries = std::stoll(sh("find " + quoted + " -mindepth 1 | wc -l"));
  auto root = scanFolder(dir.path());
  EXPECT_EQ(root->size, testing::duBytes(dir.path()));
  EXPECT_EQ(root->freeable, root->size);  // ext4 shares no blocks and every link is inside
  EXPECT_EQ(root->itemCount, entries);
  auto web = childNamed(*root, "web");
  ASSERT_TRUE(web);
  EXPECT_EQ(web->size, testing::duBytes(dir / "web"));
  // d1 … d6 each hold a link of d0's large file besides a file of their own.
  for (int folder = 0; folder < 12; ++folder) {
    const std::string name = "d" + std::to_string(folder);
    auto node = childNamed(*root, name);
    ASSERT_TRUE(node) << name;
    EXPECT_EQ(node->size, testing::duBytes(dir / name)) << name;
  }
}

// Two fresh volumes give their first files the same inode numbers: a hard-linked file on each
// is still two files.
TEST(Scanner, HardLinksOnTwoVolumesWithTheSameInodeCountTwice) {
  testing::ReflinkVolume first(300), second(300);
  if (!first.available()) GTEST_SKIP() << first.why();
  if (!second.available()) GTEST_SKIP() << second.why();
  for (const auto* volume : {&first, &second}) {
    allocateFile(*volume / "f", 2 * MiB);
    ASSERT_EQ(::link((*volume / "f").c_str(), (*volume / "g").c_str()), 0);
  }
  struct stat a, b;
  ASSERT_EQ(::stat((first / "f").c_str(), &a), 0);
  ASSERT_EQ(::stat((second / "f").c_str(), &b), 0);
  if (a.st_ino != b.st_ino) GTEST_SKIP() << "the two volumes gave their files different inode numbers";

  TempDir dir;
  makeDirs(dir / "a");
  makeDirs(dir / "b");
  ASSERT_EQ(::mount(first.path().c_str(), (dir / "a").c_str(), nullptr, MS_BIND, nullptr), 0);
  ASSERT_EQ(::mount(second.path().c_str(), (dir / "b").c_str(), nullptr, MS_BIND, nullptr), 0);
  auto root = scanFolder(dir.path());
  long long du = testing::duBytes(dir.path());
  ::umount((dir / "a").c_str());
  ::umount((dir / "b").c_str());
  EXPECT_EQ(root->size, du);
  EXPECT_EQ(root->freeable, du);
}

// A clone frees only the blocks no other file shares. The question whether a volume shares blocks
// is asked once per volume met: a folder of a reflink volume mounted in a folder of another, and a
// cloned file mounted over a name there, each get the answer of their own volume.
TEST(Scanner, ClonesFreeOnlyTheirOwnBlocksOnVolumesMountedInsideTheScan) {
  testing::ReflinkVolume volume;
  if (!volume.available()) GTEST_SKIP() << volume.why();
  writeFile(volume / "dir/source", std::string(4 * MiB, 'x'));
  writeFile(volume / "dir/plain", std::string(2 * MiB, 'y'));
  sh("cp --reflink=always '" + volume / "dir/source" + "' '" + volume / "dir/copy" + "' && sync");

  TempDir dir;
  makeDirs(dir / "xfs");
  writeFile(dir / "over", "");
  allocateFile(dir / "own", 2 * MiB);
  ASSERT_EQ(::mount((volume / "dir").c_str(), (dir / "xfs").c_str(), nullptr, MS_BIND, nullptr), 0);
  ASSERT_EQ(::mount((volume / "dir/copy").c_str(), (dir / "over").c_str(), nullptr, MS_BIND, nullptr), 0);
  auto root = scanFolder(dir.path());
  const long long copy = allocated(dir / "over"), plain = allocated(dir / "xfs/plain");
  const long long folder = allocated(dir / "xfs"), own = allocated(dir / "own");
  ::umount((dir / "over").c_str());
  ::umount((dir / "xfs").c_str());

  auto xfs = childNamed(*root, "xfs");
  ASSERT_TRUE(xfs);
  struct Case {
    NodePtr node;
    std::string name;
    long long freeable;
  } cases[] = {{xfs, "source", 0}, {xfs, "copy", 0}, {xfs, "plain", plain}, {root, "over", 0}, {root, "own", own}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto node = childNamed(*c.node, c.name);
    ASSERT_TRUE(node);
    EXPECT_EQ(node->freeable, c.freeable);
  }
  EXPECT_EQ(childNamed(*root, "over")->size, copy);
  EXPECT_EQ(xfs->freeable, folder + plain);
}

TEST(Scanner, SymbolicLinksAreNotFollowed) {
  TempDir dir, elsewhere;
  allocateFile(elsewhere / "target/big", 3 * MiB);
  makeDirs(dir / "inside");
  ASSERT_EQ(::symlink((elsewhere / "target").c_str(), (dir / "inside/link").c_str()), 0);
  auto root = scanFolder(dir.path());
  EXPECT_LT(root->size, MiB);
  EXPECT_EQ(root->itemCount, 2);
}

TEST(Scanner, SkippedFoldersAreCountedButNotEntered) {
  TempDir dir;
  allocateFile(dir / "skipped/big", 3 * MiB);
  allocateFile(dir / "kept/big", 2 * MiB);
  auto root = scanFolder(dir.path(), {dir / "skipped"});
  EXPECT_EQ(names(root->children), std::vector<std::string>{"kept"});
  EXPECT_EQ(root->size, allocated(dir.path()) + testing::duBytes(dir / "kept"));
  EXPECT_EQ(root->itemCount, 3);  // both folders and the one file entered
  EXPECT_EQ(root->smallCount, 0);
}

TEST(Scanner, RootSkipsLeaveOutPseudoFileSystemsAndOtherVolumes) {
  const auto& skips = DiskScanner::rootSkips();
  for (const char* path : {"/proc", "/sys", "/dev", "/run", "/mnt", "/media", "/net"})
    EXPECT_EQ(skips.count(path), 1u) << path;
  EXPECT_EQ(skips.count("/home"), 0u);
  EXPECT_EQ(skips.size(), 7u);
}

TEST(Scanner, PathsThatAreNotListableFoldersGiveAnEmptyRoot) {
  TempDir dir;
  writeFile(dir / "file", std::string(5000, 'x'));
  for (const std::string& path : {dir / "file", dir / "missing"}) {
    auto root = scanFolder(path);
    EXPECT_EQ(root->name, path);
    EXPECT_EQ(root->size, 0);
    EXPECT_TRUE(root->children.empty());
    EXPECT_EQ(root->itemCount, 0);
  }
}

TEST(Scanner, RootWithTrailingSlashIsUsedUnchanged) {
  TempDir dir;
  allocateFile(dir / "folder/big", 2 * MiB);
  auto root = scanFolder(dir.path() + "/");
  EXPECT_EQ(root->name, dir.path() + "/");
  ASSERT_EQ(root->children.size(), 1u);
  EXPECT_EQ(nodePath(*root->children[0]), dir.path() + "//folder");
  EXPECT_EQ(root->size, testing::duBytes(dir.path()));
}

TEST(Scanner, PathsBelowTheRootFolder) {
  auto root = std::make_shared<FSNode>("/", true, 0, 0);
  auto users = std::make_shared<FSNode>("Users", true, 0, 0);
  auto file = std::make_shared<FSNode>("notes", false, 0, 0);
  users->parent = root;
  file->parent = users;
  EXPECT_EQ(nodePath(*root), "/");
  EXPECT_EQ(nodePath(*users), "/Users");
  EXPECT_EQ(nodePath(*file), "/Users/notes");
  EXPECT_EQ(nodeAncestors(root), std::vector<NodePtr>{root});
}

TEST(Scanner, CancelledBeforeTheScanListsNothing) {
  TempDir dir;
  allocateFile(dir / "a/big", 2 * MiB);
  DiskScanner scanner;
  scanner.cancel();
  auto root = scanner.scan(dir.path());
  EXPECT_TRUE(scanner.cancelled());
  EXPECT_EQ(root->size, 0);
  EXPECT_EQ(root->itemCount, 0);
  EXPECT_TRUE(root->children.empty());
  EXPECT_EQ(scanner.progress().items, 0);
}

TEST(Scanner, CancellingDuringAScanReturnsAPartialTree) {
  TempDir dir;
  // A chain of nested folders is listed one after another; the stop comes as the tenth is reached.
  const int depth = 400;
  std::string chain = dir.path();
  for (int i = 0; i < depth; ++i) chain += "/d";
  makeDirs(chain);

  DiskScanner scanner;
  std::atomic<int> reached{0};
  scanner.setSeams({.beforeListing = [&](const std::string&) {
    if (++reached == 10) scanner.cancel();
  }});
  auto root = scanner.scan(dir.path());
  EXPECT_GE(root->itemCount, 1);
  EXPECT_LT(root->itemCount, 10);
  EXPECT_EQ(root->itemCount, scanner.progress().items);
}

TEST(Scanner, ProgressCountsEveryListedEntryAndByte) {
  TempDir dir;
  writeFile(dir / "a/one", "1");
  allocateFile(dir / "a/b/two", 2 * MiB);
  DiskScanner scanner;
  auto root = scanner.scan(dir.path());
  auto progress = scanner.progress();
  EXPECT_EQ(progress.items, 4);
  EXPECT_EQ(progress.bytes, root->size);
  EXPECT_EQ(progress.current, dir / "a");  // the last folder listed that had subfolders
}

}  // namespace
}  // namespace orvane
