#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>

#include "fixtures/Ext4Volume.h"
#include "fixtures/Fixtures.h"
#include "platform/Delete.h"
#include "unguarded/RemoveTree.h"
#include "platform/Held.h"

namespace orvane {
namespace {

using namespace orvane::testing;
namespace fs = std::filesystem;
using platform::HeldFolder;
using platform::HeldItem;
using platform::Identity;
using Kind = platform::Unreached::Kind;

// Every case runs with openat2 and with the step the walk falls back to without it.
struct Walk {
  const char* name;
  platform::WalkSeams seams;
};
const Walk walks[] = {{"openat2 where the kernel has it", {}}, {"O_NOFOLLOW at every step", {.withoutOpenat2 = true}}};

struct Stop {
  const char* what;
  std::string replaced;  // the folder (below the fixture) that something else takes the place of
  std::function<void(const std::string& path, const std::string& elsewhere)> replace;
  Kind kind;
  std::string sentence;  // with <at> for the replaced folder's full path
};

void withLink(const std::string& path, const std::string& elsewhere) {
  fs::rename(path, path + ".away");
  fs::create_directory_symlink(elsewhere, path);
}

void withFile(const std::string& path, const std::string&) {
  fs::rename(path, path + ".away");
  writeFile(path, "a file now");
}

void withNothing(const std::string& path, const std::string&) { fs::rename(path, path + ".away"); }

std::string replaced(std::string sentence, const std::string& at) {
  return sentence.replace(sentence.find("<at>"), 4, at);
}

// A link, a file or nothing where a folder was, at any depth on the way, ends the walk there and
// says so; what the link leads to is never reached.
TEST(Held, SomethingElseOnTheWayEndsTheWalkNamingIt) {
  const Stop stops[] = {
      {"a link in place of the first folder", "a", withLink, Kind::link, "a link took the place of <at>"},
      {"a link in place of a folder midway", "a/b", withLink, Kind::link, "a link took the place of <at>"},
      {"a link in place of the item's own folder", "a/b/c", withLink, Kind::link, "a link took the place of <at>"},
      {"a file in place of a folder", "a/b", withFile, Kind::notFolder, "<at> is no longer a folder"},
      {"a folder gone", "a/b", withNothing, Kind::missing, "<at> isn't there any more"},
  };
  for (const Walk& walk : walks) {
    testing::ScopedSeams openat2(platform::setWalkSeams, walk.seams);
    for (const Stop& stop : stops) {
      SCOPED_TRACE(std::string(walk.name) + ": " + stop.what);
      TempDir dir;
      writeFile(dir / "a/b/c/item/file", "item");
      writeFile(dir / "elsewhere/item/file", "precious");
      ASSERT_TRUE(HeldItem::reach(dir / "a/b/c/item").now);
      stop.replace(dir / stop.replaced, dir / "elsewhere");

      const HeldItem item = HeldItem::reach(dir / "a/b/c/item");
      EXPECT_FALSE(item.held());
      EXPECT_EQ(item.parent.failure().kind, stop.kind);
      EXPECT_EQ(item.parent.failure().sentence(), replaced(stop.sentence, dir / stop.replaced));
      const platform::Removal removal = platform::removeTree(platform::DeleteKey(), dir / "a/b/c/item");
      EXPECT_FALSE(removal.complete());
      EXPECT_EQ(removal.removed, 0);
      EXPECT_EQ(readFile(dir / "elsewhere/item/file"), "precious");
    }
  }
}

// The item's own name is looked at as it is: a link there is an item of its own (removed as
// itself), never what it leads to; a path that isn't plain is refused before any step.
TEST(Held, TheItemItselfIsNeverFollowed) {
  for (const Walk& walk : walks) {
    SCOPED_TRACE(walk.name);
    testing::ScopedSeams openat2(platform::setWalkSeams, walk.seams);
    TempDir dir;
    writeFile(dir / "elsewhere/file", "precious");
    makeDirs(dir / "p");
    fs::create_directory_symlink(dir / "elsewhere", dir / "p/link");

    const HeldItem link = HeldItem::reach(dir / "p/link");
    ASSERT_TRUE(link.held());
    ASSERT_TRUE(link.now);
    EXPECT_NE(*link.now, HeldFolder::reach(dir / "elsewhere").identity());
    EXPECT_TRUE(platform::removeTree(platform::DeleteKey(), link).complete());
    EXPECT_FALSE(fs::is_symlink(dir / "p/link"));
    EXPECT_EQ(readFile(dir / "elsewhere/file"), "precious");

    for (const std::string& path : {std::string("/"), dir / "p/../elsewhere", dir / "p/./link", std::string("p/x")}) {
      const HeldItem refused = HeldItem::reach(path);
      EXPECT_FALSE(refused.held()) << path;
      EXPECT_EQ(refused.parent.failure().kind, Kind::notPlain) << path;
    }
  }
}

// The platform's own walks reach a folder below a root they hold by several names at once
// (openBeneath): a link anywhere on the way stops them, one that leads out of the root and one that
// leads to another folder inside it alike, and a path named from "/" is never taken from "/".
TEST(Held, OpeningBeneathARootFollowsNoLinkAndNeverLeavesIt) {
  const struct {
    const char* what;
    std::string path;  // below the root, or from "/" when it starts with "/"
    bool opens;
  } cases[] = {
      {"a folder below the root", "a/b", true},
      {"through a link that leads out of the root", "out/b", false},
      {"through a link to another folder of the root", "in/b", false},
      {"a path from /", "/outside/b", false},
  };
  for (const Walk& walk : walks) {
    testing::ScopedSeams openat2(platform::setWalkSeams, walk.seams);
    TempDir dir;
    makeDirs(dir / "root/a/b");
    makeDirs(dir / "root/c/b");
    makeDirs(dir / "outside/b");
    fs::create_directory_symlink(dir / "outside", dir / "root/out");
    fs::create_directory_symlink("c", dir / "root/in");
    const int root = ::open((dir / "root").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(root, 0);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(walk.name) + ": " + c.what);
      const std::string path = c.path.starts_with("/") ? dir.path() + c.path : c.path;
      const int fd = platform::openBeneath(root, path, O_RDONLY);
      EXPECT_EQ(fd >= 0, c.opens) << std::strerror(errno);
      if (fd < 0) continue;
      EXPECT_EQ(platform::identityOf(fd), HeldFolder::reach(dir / "root/a/b").identity());
      ::close(fd);
    }
    ::close(root);
  }
}

// Once held, the folder is what is acted on: renaming it away and putting a link at its name
// changes nothing for a delete that holds it already.
TEST(Held, WhatIsHeldIsActedOnNeverThePathAgain) {
  TempDir dir;
  writeFile(dir / "trash/files/work/file", "trashed");
  writeFile(dir / "home/work/file", "precious");
  const HeldItem item = HeldItem::reach(dir / "trash/files/work");
  ASSERT_TRUE(item.held());
  withLink(dir / "trash/files", dir / "home");

  EXPECT_TRUE(platform::removeTree(platform::DeleteKey(), item).complete());
  EXPECT_FALSE(exists(dir / "trash/files.away/work"));
  EXPECT_EQ(readFile(dir / "home/work/file"), "precious");
}

// A home given through a link works: the path is put under the home's real path, resolved once
// for each $HOME and kept, while a link below the home still stops the walk.
TEST(Held, AHomeThroughALinkIsMappedOntoTheHomeAsFirstResolved) {
  TempDir dir;
  writeFile(dir / "real/p/item/file", "x");
  writeFile(dir / "other/p/item/file", "not the home");
  fs::create_directory_symlink(dir / "real", dir / "home");
  ScopedEnv home("HOME", dir / "home");

  EXPECT_EQ(platform::trustedHome(), dir / "real");
  EXPECT_EQ(platform::reachedForm(dir / "home/p/item"), dir / "real/p/item");
  EXPECT_EQ(platform::reachedForm(dir / "homestead/p"), dir / "homestead/p");
  const HeldItem item = HeldItem::reach(dir / "home/p/item");
  ASSERT_TRUE(item.held());
  EXPECT_EQ(item.path(), dir / "real/p/item");

  fs::remove(dir / "home");
  fs::create_directory_symlink(dir / "other", dir / "home");
  EXPECT_EQ(platform::trustedHome(), dir / "real") << "the home is resolved once, not again at each walk";
  EXPECT_TRUE(platform::removeTree(platform::DeleteKey(), dir / "home/p/item").complete());
  EXPECT_FALSE(exists(dir / "real/p/item"));
  EXPECT_EQ(readFile(dir / "other/p/item/file"), "not the home");

  withLink(dir / "real/p", dir / "other/p");
  EXPECT_EQ(HeldItem::reach(dir / "home/p/item").parent.failure().sentence(), "a link took the place of " + (dir / "real/p"));
}

struct Listing {
  const char* what;
  std::function<Identity(Identity)> listed;  // what the delete is told was listed, from what is there
  bool goes;
};

// Only the item listed goes: the same device and inode with another birth (or change) time is
// the file that took a freed inode, which ext4 hands out again.
TEST(Held, OnlyTheIdentityListedIsRemoved) {
  const Listing listings[] = {
      {"the item as listed", [](Identity now) { return now; }, true},
      {"another inode", [](Identity now) { return now.inode += 1, now; }, false},
      {"another device", [](Identity now) { return now.device += 1, now; }, false},
      {"the same inode, born earlier", [](Identity now) { return now.seconds -= 1, now; }, false},
      {"the same inode, born a nanosecond apart", [](Identity now) { return now.nanoseconds ^= 1, now; }, false},
  };
  for (const bool folder : {false, true}) {
    for (const Listing& listing : listings) {
      SCOPED_TRACE(std::string(folder ? "folder: " : "file: ") + listing.what);
      TempDir dir;
      const std::string item = dir / "p/report.pdf";
      if (folder) writeFile(item + "/page", "new");
      else writeFile(item, "new");
      const auto now = HeldItem::reach(item).now;
      ASSERT_TRUE(now);
      const platform::Removal removal = platform::removeTree(platform::DeleteKey(), item, {.listed = listing.listed(*now)});
      EXPECT_EQ(removal.complete(), listing.goes);
      EXPECT_EQ(exists(item), !listing.goes);
      if (!listing.goes) {
        EXPECT_TRUE(removal.changed);
        EXPECT_EQ(removal.removed, 0);
        EXPECT_EQ(readFile(folder ? item + "/page" : item), "new");
      }
    }
  }
}

// Without a birth time, the generation tells the file from the next one to take its inode, and
// a change time that moved (a chmod, a rename, an entry made inside) is no other file; where
// either side has no generation, the change times are all there is.
TEST(Held, WithoutABirthTimeTheGenerationDecides) {
  const Identity listed{
      .device = 1, .inode = 2, .seconds = 100, .nanoseconds = 5, .born = false, .generation = 7, .type = S_IFDIR};
  struct Case {
    const char* what;
    std::function<Identity(Identity)> now;
    bool same;
  };
  const Case cases[] = {
      {"as listed", [](Identity now) { return now; }, true},
      {"a change time that moved", [](Identity now) { return now.seconds += 60, now; }, true},
      {"another generation", [](Identity now) { return now.generation = 8, now; }, false},
      {"another inode", [](Identity now) { return now.inode += 1, now; }, false},
      {"no generation read now, the same change time", [](Identity now) { return now.generation.reset(), now; }, true},
      {"no generation read now, a change time that moved",
       [](Identity now) { return now.generation.reset(), now.seconds += 60, now; }, false},
      {"a birth time now", [](Identity now) { return now.born = true, now; }, false},
      // A FIFO made on the folder's freed inode within the second its change time names.
      {"a FIFO now, with no generation read and the same change time",
       [](Identity now) { return now.generation.reset(), now.type = S_IFIFO, now; }, false},
      {"a type that wasn't kept", [](Identity now) { return now.type = 0, now; }, true},
  };
  for (const Case& c : cases) EXPECT_EQ(c.now(listed) == listed, c.same) << c.what;
  Identity born = listed;
  born.born = true;
  Identity later = born;
  later.generation = 8;
  EXPECT_EQ(later, born) << "with a birth time on both sides, the generation isn't asked";
}

// ext4 made with 128-byte inodes keeps no birth time. A chmod of a folder between its listing
// and its delete leaves it the folder listed; a new folder under its name is not.
TEST(Held, OnExt4WithoutBirthTimesAChmodKeepsTheFolderListed) {
  TempDir dir;
  Ext4Volume volume(dir / "mnt", {.megabytes = 16, .inodeSize = 128});
  if (!volume.available()) GTEST_SKIP() << volume.why();
  const std::string item = volume / "app/node_modules";
  writeFile(item + "/dep/index.js", "x");
  const auto listed = HeldItem::reach(item).now;
  ASSERT_TRUE(listed);
  ASSERT_FALSE(listed->born) << "the volume keeps birth times after all";
  ASSERT_TRUE(listed->generation);

  ASSERT_EQ(::chmod(item.c_str(), 0700), 0);
  writeFile(item + "/.package-lock.json", "{}");
  EXPECT_TRUE(platform::removeTree(platform::DeleteKey(), item, {.listed = listed}).complete());
  EXPECT_FALSE(exists(item));

  writeFile(item + "/dep/index.js", "x");
  const auto first = HeldItem::reach(item).now;
  fs::remove_all(item);
  writeFile(item + "/dep/index.js", "a new one");
  const platform::Removal refused = platform::removeTree(platform::DeleteKey(), item, {.listed = first});
  EXPECT_FALSE(refused.complete());
  EXPECT_EQ(readFile(item + "/dep/index.js"), "a new one");
}

// On the same volume, a FIFO or a link made on a listed folder's freed inode within the second the
// folder's change time names gets no generation to tell it apart: its type does.
TEST(Held, OnExt4WithoutBirthTimesWhatTakesAFoldersInodeIsAnotherItem) {
  TempDir dir;
  Ext4Volume volume(dir / "mnt", {.megabytes = 16, .inodeSize = 128});
  if (!volume.available()) GTEST_SKIP() << volume.why();
  const std::string item = volume / "app/cache";
  makeDirs(volume / "app");
  for (const char* kind : {"FIFO", "link"}) {
    SCOPED_TRACE(kind);
    // ext4 keeps these change times to the second: make both in one.
    const auto second = std::chrono::system_clock::now().time_since_epoch() / std::chrono::seconds(1);
    while (std::chrono::system_clock::now().time_since_epoch() / std::chrono::seconds(1) == second)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The file system's clock is the kernel's coarse one, a tick behind.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(::mkdir(item.c_str(), 0755), 0);
    const auto listed = HeldItem::reach(item).now;
    ASSERT_TRUE(listed && listed->generation);
    ASSERT_EQ(::rmdir(item.c_str()), 0);
    ASSERT_EQ(std::string(kind) == "FIFO" ? ::mkfifo(item.c_str(), 0644) : ::symlink("/", item.c_str()), 0);
    const auto now = HeldItem::reach(item).now;
    ASSERT_TRUE(now);
    if (now->inode != listed->inode) GTEST_SKIP() << "the volume gave the " << kind << " another inode";
    ASSERT_EQ(now->seconds, listed->seconds) << "made within one second";
    EXPECT_FALSE(HeldItem::reach(item).holds(*listed));
    ASSERT_EQ(::unlink(item.c_str()), 0);
  }
}

// Folders made on the way are made in the folders walked, never through a link.
TEST(Held, MakingTheWayFollowsNoLinkEither) {
  for (const Walk& walk : walks) {
    SCOPED_TRACE(walk.name);
    testing::ScopedSeams openat2(platform::setWalkSeams, walk.seams);
    TempDir dir;
    makeDirs(dir / "elsewhere");
    makeDirs(dir / "p");
    fs::create_directory_symlink(dir / "elsewhere", dir / "p/link");

    const HeldFolder made = HeldFolder::reachMaking(dir / "p/new/deeper");
    ASSERT_TRUE(made.held());
    EXPECT_TRUE(fs::is_directory(dir / "p/new/deeper"));
    const HeldFolder refused = HeldFolder::reachMaking(dir / "p/link/new");
    EXPECT_EQ(refused.failure().kind, Kind::link);
    EXPECT_TRUE(fs::is_empty(dir / "elsewhere"));
  }
}

}  // namespace
}  // namespace orvane
