#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <thread>

#include "core/DiskScanner.h"
#include "fixtures/Fixtures.h"
#include "platform/Delete.h"

namespace orvane {
namespace {

using namespace orvane::testing;
namespace fs = std::filesystem;

struct GuardCase {
  const char* name;
  std::string path;    // relative to the fixture home, or absolute when it starts with "/"
  std::string target;  // the folder the path names, checked afterwards
  bool removed;        // the result, and whether the target is gone
};

TEST(Remove, GuardDecidesWhatMayBeDeleted) {
  FixtureHome home;
  TempDir outside("orvane-outside");
  std::string sibling = home.path() + "-extended";
  const GuardCase cases[] = {
      {"one level below home", "Library", "Library", false},
      {"two levels below home", "Library/Caches", "Library/Caches", true},
      {"deep below home", "p/a/b", "p/a/b", true},
      {"doubled and trailing slashes", "Library//Caches/", "Library/Caches", true},
      {"dot-dot component", "p/../p/a", "p/a", false},
      {"dot as last component", "Library/.", "Library", false},
      {"dot inside", "p/./a", "p/a", false},
      {"home itself", "", "Library", false},
      {"sibling whose name extends home", sibling + "/p/a", sibling + "/p/a", false},
      {"outside home", outside / "p/a", outside / "p/a", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(home / "Library/Caches/cache.db", "x");
    writeFile(home / "p/a/b/file", "x");
    writeFile(sibling + "/p/a/file", "x");
    writeFile(outside / "p/a/file", "x");
    std::string path = c.path.starts_with("/") ? c.path : home.path() + "/" + c.path;
    std::string target = c.target.starts_with("/") ? c.target : home / c.target;
    EXPECT_EQ(DiskScanner::remove(path), c.removed);
    EXPECT_EQ(exists(target), !c.removed);
  }
  fs::remove_all(sibling);
  EXPECT_FALSE(DiskScanner::remove(home / "p/missing"));  // nothing deleted is no success
}

TEST(Remove, LinkInsideTreeIsRemovedAsItself) {
  FixtureHome home;
  TempDir outside("orvane-outside");
  writeFile(outside / "keep/precious", "data");
  writeFile(home / "p/tree/file", "x");
  fs::create_directory_symlink(outside / "keep", home / "p/tree/folderLink");
  fs::create_symlink(outside / "keep/precious", home / "p/tree/fileLink");
  fs::create_directory_symlink(outside / "keep", home / "p/topLink");

  EXPECT_TRUE(DiskScanner::remove(home / "p/tree"));
  EXPECT_TRUE(DiskScanner::remove(home / "p/topLink"));
  EXPECT_FALSE(exists(home / "p/tree"));
  EXPECT_FALSE(exists(home / "p/topLink"));
  EXPECT_EQ(readFile(outside / "keep/precious"), "data");
}

TEST(Remove, PathThroughLinkedComponentIsNotFollowed) {
  FixtureHome home;
  TempDir outside("orvane-outside");
  writeFile(outside / "x/precious", "data");
  makeDirs(home / "p");
  fs::create_directory_symlink(outside.path(), home / "p/link");

  EXPECT_FALSE(DiskScanner::remove(home / "p/link/x"));
  EXPECT_EQ(readFile(outside / "x/precious"), "data");
  EXPECT_NE(platform::removeTree(home / "p/link/x", home.path()), 0);
  EXPECT_EQ(readFile(outside / "x/precious"), "data");
}

TEST(Remove, HomeGivenThroughLinkStillWorks) {
  FixtureHome home;
  TempDir other("orvane-other");
  writeFile(home / "p/a/file", "x");
  fs::create_directory_symlink(home.path(), other / "homeLink");
  ScopedEnv linkedHome("HOME", other / "homeLink");

  EXPECT_TRUE(DiskScanner::remove(other / "homeLink/p/a"));
  EXPECT_FALSE(exists(home / "p/a"));
}

TEST(Remove, DeepTreeIsDeletedWithBoundedDescriptors) {
  FixtureHome home;
  std::string path = home / "p/deep";
  for (int depth = 0; depth < 300; ++depth) {
    path += "/d";
    writeFile(path + "/file", "x");
  }
  EXPECT_TRUE(DiskScanner::remove(home / "p/deep"));
  EXPECT_FALSE(exists(home / "p/deep"));
}

TEST(Remove, RejectsPathsNotStrictlyBelowTheBase) {
  TempDir base;
  writeFile(base / "a/file", "x");
  EXPECT_EQ(platform::removeTree(base.path(), base.path()), EINVAL);
  EXPECT_EQ(platform::removeTree(base / "a/../a", base.path()), EINVAL);
  EXPECT_EQ(platform::removeTree("/elsewhere/a", base.path()), EINVAL);
  EXPECT_EQ(platform::removeTree(base / "missing", base.path()), ENOENT);
  EXPECT_TRUE(exists(base / "a/file"));
}

// Another file system mounted inside a folder is not part of it: the delete stops there.
TEST(Remove, DoesNotDescendIntoAnotherMountedVolume) {
  FixtureHome home;
  makeDirs(home / "p/tree/mnt");
  if (::mount("none", (home / "p/tree/mnt").c_str(), "tmpfs", 0, nullptr) != 0)
    GTEST_SKIP() << "can't mount a tmpfs here: " << std::strerror(errno);
  writeFile(home / "p/tree/mnt/on-other-volume", "x");

  EXPECT_FALSE(DiskScanner::remove(home / "p/tree"));
  EXPECT_TRUE(exists(home / "p/tree/mnt/on-other-volume"));
  ::umount(( home / "p/tree/mnt").c_str());
}

// While a large delete runs, a second thread moves the tree's folders aside one after another
// and leaves a link to an outside folder under each name. The delete has read those names as
// folders; it must meet the links as links, remove them, and leave the outside folder alone.
TEST(Remove, FolderSwappedForLinkDuringDeleteNeverLeadsOut) {
  FixtureHome home;
  TempDir outside("orvane-outside");
  for (int i = 0; i < 5; ++i) writeFile(outside / ("precious" + std::to_string(i)), "data");
  const int folders = 200;
  for (int f = 0; f < folders; ++f)
    for (int i = 0; i < 100; ++i) writeFile(home / ("p/big/d" + std::to_string(f) + "/f" + std::to_string(i)), "");

  std::atomic<bool> done{false};
  std::thread swapper([&] {
    for (int f = 0; f < folders && !done; ++f) {
      std::string folder = home / ("p/big/d" + std::to_string(f));
      std::error_code ignored;
      fs::rename(folder, folder + ".aside", ignored);
      fs::create_directory_symlink(outside.path(), folder, ignored);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  bool removed = DiskScanner::remove(home / "p/big");
  done = true;
  swapper.join();

  for (int i = 0; i < 5; ++i) EXPECT_EQ(readFile(outside / ("precious" + std::to_string(i))), "data");
  EXPECT_TRUE(removed);  // the links and the moved folders went too
  EXPECT_FALSE(exists(home / "p/big"));
}

}  // namespace
}  // namespace orvane
