#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <thread>

#include "core/Road.h"
#include "core/Safety.h"
#include "fixtures/Exchanger.h"
#include "fixtures/Fixtures.h"
#include "fixtures/ScopedMount.h"
#include "platform/Delete.h"
#include "platform/Held.h"
#include "platform/Rename.h"
#include "unguarded/RemoveTree.h"

namespace orvane {
namespace {

using namespace orvane::testing;
namespace fs = std::filesystem;

// A delete as the command line's safe clean makes it: its own guard, then the road's delete; true
// when the item went whole.
bool remove(const std::string& path) {
  return Road::removeTree(Road::listing(path), OrvSafety::deepInHome(path)).state == Road::Outcome::State::whole;
}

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
    EXPECT_EQ(remove(path), c.removed);
    EXPECT_EQ(exists(target), !c.removed);
  }
  fs::remove_all(sibling);
  EXPECT_FALSE(remove(home / "p/missing"));  // nothing deleted is no success
}

TEST(Remove, LinkInsideTreeIsRemovedAsItself) {
  FixtureHome home;
  TempDir outside("orvane-outside");
  writeFile(outside / "keep/precious", "data");
  writeFile(home / "p/tree/file", "x");
  fs::create_directory_symlink(outside / "keep", home / "p/tree/folderLink");
  fs::create_symlink(outside / "keep/precious", home / "p/tree/fileLink");
  fs::create_directory_symlink(outside / "keep", home / "p/topLink");

  EXPECT_TRUE(remove(home / "p/tree"));
  EXPECT_TRUE(remove(home / "p/topLink"));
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

  EXPECT_FALSE(remove(home / "p/link/x"));
  EXPECT_EQ(readFile(outside / "x/precious"), "data");
  EXPECT_NE(platform::removeTree(platform::DeleteKey(), home / "p/link/x").error, 0);
  EXPECT_EQ(readFile(outside / "x/precious"), "data");
}

TEST(Remove, HomeGivenThroughLinkStillWorks) {
  FixtureHome home;
  TempDir other("orvane-other");
  writeFile(home / "p/a/file", "x");
  fs::create_directory_symlink(home.path(), other / "homeLink");
  ScopedEnv linkedHome("HOME", other / "homeLink");

  EXPECT_TRUE(remove(other / "homeLink/p/a"));
  EXPECT_FALSE(exists(home / "p/a"));
}

// The safe clean deletes only what apps rebuild in the home folder: a project root, which the
// cleanup screens' guard takes as a base, is none for it.
TEST(Remove, AProjectRootIsNoBaseForTheSafeClean) {
  if (::access("/media", W_OK) != 0) GTEST_SKIP() << "/media can't be written here, so no disk root can be made";
  FixtureHome home;
  TempDir root("orvane-root", "/media");
  writeFile(root / "a/b/file", "x");
  OrvSettings::setRoots({root.path()});
  ASSERT_TRUE(OrvSafety::canRemove(root / "a/b"));
  EXPECT_FALSE(remove(root / "a/b"));
  EXPECT_TRUE(exists(root / "a/b/file"));
}

TEST(Remove, DeepTreeIsDeletedWithBoundedDescriptors) {
  FixtureHome home;
  std::string path = home / "p/deep";
  for (int depth = 0; depth < 300; ++depth) {
    path += "/d";
    writeFile(path + "/file", "x");
  }
  EXPECT_TRUE(remove(home / "p/deep"));
  EXPECT_FALSE(exists(home / "p/deep"));
}

TEST(Remove, RejectsPathsThatAreNotPlain) {
  TempDir base;
  writeFile(base / "a/file", "x");
  EXPECT_EQ(platform::removeTree(platform::DeleteKey(), "/").error, EINVAL);
  EXPECT_EQ(platform::removeTree(platform::DeleteKey(), base / "a/../a").error, EINVAL);
  EXPECT_EQ(platform::removeTree(platform::DeleteKey(), base / "a/./file").error, EINVAL);
  EXPECT_EQ(platform::removeTree(platform::DeleteKey(), "relative/a").error, EINVAL);
  EXPECT_EQ(platform::removeTree(platform::DeleteKey(), base / "missing").error, ENOENT);
  EXPECT_EQ(platform::removeTree(platform::DeleteKey(), base / "missing/below").error, ENOENT);
  EXPECT_TRUE(exists(base / "a/file"));
}

struct MountCase {
  const char* name;
  std::string at;  // where the mount sits, relative to the item; empty for the item itself
  bool bind;       // a bind mount of a folder on the same device (same st_dev), else a tmpfs
};

// Another mount is never entered, at any depth, the item's own top included; a bind mount shares
// the device of its source, so only the mount id tells it apart. Below the item, the delete
// leaves the mount point and goes on with the rest.
TEST(Remove, NeverEntersAnotherMount) {
  const MountCase cases[] = {
      {"tmpfs on the item itself", "", false},
      {"bind mount on the item itself", "", true},
      {"tmpfs below the item", "a/mnt", false},
      {"bind mount below the item", "a/mnt", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FixtureHome home;
    std::string item = home / "p/cache";
    std::string at = c.at.empty() ? item : item + "/" + c.at;
    writeFile(item + "/a/sibling", "x");
    makeDirs(at);
    writeFile(home / "source/precious", "data");
    ScopedMount mount(at, c.bind ? std::optional(home / "source") : std::nullopt);
    if (!mount.available()) GTEST_SKIP() << mount.why();
    if (!c.bind) writeFile(at + "/precious", "data");

    ASSERT_TRUE(OrvSafety::deepInHome(item).accepted);
    const auto removal = platform::removeTree(platform::DeleteKey(), item);
    EXPECT_EQ(removal.error, EXDEV);
    EXPECT_EQ(removal.failedPath, at);
    EXPECT_EQ(readFile(at + "/precious"), "data");
    EXPECT_EQ(readFile(home / "source/precious"), "data");
    if (!c.at.empty()) {
      EXPECT_FALSE(exists(item + "/a/sibling")) << "the rest of the item still goes";
    }
    EXPECT_FALSE(remove(item));
  }
}

// What the delete says it freed is what `du` saw: hard links all inside the item count once
// (Cargo links its binaries inside target/), a link to a file outside frees nothing, folders'
// own blocks count; links and FIFOs are removed as themselves.
TEST(Remove, CountsWhatLeftTheDisk) {
  FixtureHome home;
  std::string item = home / "p/target";
  for (int i = 0; i < 30; ++i) allocateFile(item + "/deps/d" + std::to_string(i) + "/lib.rlib", 8192);
  allocateFile(item + "/debug/app", 65536);
  fs::create_hard_link(item + "/debug/app", item + "/deps/app-1234");
  allocateFile(home / "p/outside-blob", 16384);
  fs::create_hard_link(home / "p/outside-blob", item + "/linked-out");
  fs::create_directory_symlink("/", item + "/root-link");
  ASSERT_EQ(::mkfifo((item + "/pipe").c_str(), 0600), 0);
  long long expected = duBytes(item) - allocated(home / "p/outside-blob");

  auto removal = platform::removeTree(platform::DeleteKey(), item);
  EXPECT_TRUE(removal.complete()) << removal.failedPath;
  EXPECT_EQ(removal.freed, expected);
  EXPECT_EQ(removal.removed, 30 * 2 + 2 /* deps, debug */ + 1 + 1 + 1 + 1 + 1 + 1 /* the item */);
  EXPECT_FALSE(exists(item));
  EXPECT_EQ(allocated(home / "p/outside-blob"), 16384);
}

// A file that resists stops nothing else: the delete goes on, reports the first failure with its
// full path, and counts the part that went.
TEST(Remove, GoesOnPastWhatResistsAndCountsWhatWent) {
  FixtureHome home;
  std::string item = home / "p/node_modules";
  for (int i = 0; i < 20; ++i) allocateFile(item + "/pkg" + std::to_string(i) + "/index.js", 8192);
  allocateFile(item + "/pkg7/stuck.node", 4096);
  if (std::system(("chattr +i '" + item + "/pkg7/stuck.node' 2>/dev/null").c_str()) != 0)
    GTEST_SKIP() << "chattr +i not supported here";
  long long before = duBytes(item);

  auto removal = platform::removeTree(platform::DeleteKey(), item);
  EXPECT_EQ(removal.error, EPERM);
  EXPECT_EQ(removal.failedPath, item + "/pkg7/stuck.node");
  EXPECT_TRUE(removal.partial());
  EXPECT_EQ(removal.freed, before - duBytes(item));
  EXPECT_FALSE(exists(item + "/pkg19"));
  EXPECT_FALSE(exists(item + "/pkg7/index.js"));
  EXPECT_TRUE(exists(item + "/pkg7/stuck.node"));
}

// A protected item, as the Trash may hold one: its flags are cleared and its name compared once
// more before the unlink they were cleared for, so what another process swaps in meanwhile (an
// exchange with the user's settings, as a save by rename does) stays whole.
TEST(Remove, AProtectedItemIsComparedAgainOnceItsFlagsAreCleared) {
  FixtureHome home;
  const std::string item = home / "Trash/files/old.bin", settings = home / "Documents/settings.db";
  writeFile(item, "old");
  writeFile(settings, "settings");
  if (std::system(("chattr +i '" + item + "' 2>/dev/null").c_str()) != 0) GTEST_SKIP() << "chattr +i not supported here";
  const platform::HeldFolder trash = platform::HeldItem::reach(home / "Trash/files/x").parent;
  const auto listed = platform::identityAt(trash.fd(), "old.bin");
  ASSERT_TRUE(listed);
  platform::setDeleteSeams({.afterClearingProtection = [&] {
    ASSERT_EQ(::renameat2(AT_FDCWD, item.c_str(), AT_FDCWD, settings.c_str(), RENAME_EXCHANGE), 0) << std::strerror(errno);
  }});
  const platform::Removal removal = platform::removeTree(platform::DeleteKey(), trash, "old.bin", {.clearProtection = true, .listed = listed});
  platform::setDeleteSeams({});
  EXPECT_TRUE(removal.changed);
  EXPECT_EQ(removal.removed, 0u);
  EXPECT_EQ(readFile(item), "settings") << "the user's settings, swapped in, stay";
  EXPECT_EQ(readFile(settings), "old");
}

// The names a folder holds, sorted.
std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A listed file goes by a name of Orvane's own and leaves none behind: counted as it went, with
// renameat2's flags and on a file system without them.
TEST(Remove, AListedFileGoesWholeAndLeavesNoNameOfOrvanes) {
  for (const bool withoutFlags : {false, true}) {
    SCOPED_TRACE(withoutFlags ? "without renameat2's flags" : "with renameat2's flags");
    FixtureHome home;
    const std::string folder = home / "p/cache";
    allocateFile(folder + "/blob.bin", 65536);
    writeFile(folder + "/other", "stays");
    const long long bytes = allocated(folder + "/blob.bin");
    const platform::HeldItem listed = platform::HeldItem::reach(folder + "/blob.bin");
    ScopedSeams scoped(platform::setMoveSeams, {.withoutRenameFlags = withoutFlags});
    const platform::Removal removal = platform::removeTree(platform::DeleteKey(), listed, {.listed = listed.now});
    EXPECT_TRUE(removal.complete()) << removal.reason(listed.path());
    EXPECT_EQ(removal.freed, bytes);
    EXPECT_EQ(removal.removed, 1);
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"other"});
  }
}

// A file goes by the name of Orvane's own its caller chose (the one the history's opening keeps),
// and by no other: where that is taken, the file stays whole (nothing may be where no record knows
// of it), and a name that isn't one of Orvane's own is refused.
TEST(Remove, AListedFileGoesByTheOwnNameItsCallerChose) {
  const std::string own = ".orvane-removing-0F8FAD5B-D9CB-469F-A165-70867728950E";
  const struct {
    const char* what;
    std::string ownName;
    bool taken;
    int error;  // 0: the file went by that name
  } cases[] = {
      {"free", own, false, 0},
      {"taken", own, true, EEXIST},
      {"not a name of Orvane's own", "blob.keep", false, EINVAL},
      {"a path", own + "/x", false, EINVAL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FixtureHome home;
    const std::string folder = home / "p/cache";
    allocateFile(folder + "/blob.bin", 65536);
    if (c.taken) writeFile(folder + "/" + own, "someone's");
    const platform::HeldItem listed = platform::HeldItem::reach(folder + "/blob.bin");
    std::string movedTo;
    ScopedSeams seams(platform::setDeleteSeams, {.afterOwnName = [&](const std::string& at) { movedTo = at; }});
    const platform::Removal removal =
        platform::removeTree(platform::DeleteKey(), listed, {.listed = listed.now, .ownName = c.ownName});
    EXPECT_EQ(removal.error, c.error) << removal.reason(listed.path());
    EXPECT_EQ(movedTo, c.error == 0 ? folder + "/" + own : "");
    EXPECT_EQ(exists(folder + "/blob.bin"), c.error != 0);
    std::vector<std::string> left;
    if (c.taken) left.push_back(own);
    if (c.error != 0) left.push_back("blob.bin");
    EXPECT_EQ(namesIn(folder), left);
  }
}

struct SwapCase {
  const char* name;
  bool link;             // the listed item is a link, else a file
  bool withoutFlags;     // a file system without renameat2's flags
  bool takenAgain;       // a third file takes the name once the move has left it
};

// The user's file is swapped into a listed item's name right after the item was compared (an
// exchange, as a save by rename makes): the move to Orvane's own name takes the user's file, finds
// it isn't the item, and puts it back under its name, or beside it where that name was taken
// again, saying where. Nothing is removed, and no name of Orvane's own is left.
TEST(Remove, AFileSwappedInAfterTheComparisonGoesBackToItsName) {
  const SwapCase cases[] = {
      {"a file", false, false, false},
      {"a link", true, false, false},
      {"a file, its name taken again", false, false, true},
      {"a file without renameat2's flags", false, true, false},
      {"a link without renameat2's flags, its name taken again", true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FixtureHome home;
    const std::string folder = home / "p/cache";
    if (c.link) {
      makeDirs(folder);
      fs::create_symlink("/nowhere", folder + "/leftover.bin");
    } else {
      writeFile(folder + "/leftover.bin", "leftover");
    }
    writeFile(folder + "/notes.db", "the user's notes");
    const platform::HeldItem listed = platform::HeldItem::reach(folder + "/leftover.bin");
    ASSERT_TRUE(listed.now);
    platform::MoveSeams seams{.withoutRenameFlags = c.withoutFlags};
    seams.afterComparing = [&] {
      ASSERT_EQ(::renameat2(listed.parent.fd(), "leftover.bin", listed.parent.fd(), "notes.db", RENAME_EXCHANGE), 0)
          << std::strerror(errno);
    };
    if (c.takenAgain) seams.afterMoving = [&] { writeFile(folder + "/leftover.bin", "a newcomer"); };
    ScopedSeams scoped(platform::setMoveSeams, seams);
    const platform::Removal removal = platform::removeTree(platform::DeleteKey(), listed, {.listed = listed.now});
    EXPECT_TRUE(removal.changed);
    EXPECT_EQ(removal.removed, 0);
    const std::string kept = folder + "/leftover.bin.orvane-kept-1";
    EXPECT_EQ(readFile(c.takenAgain ? kept : folder + "/leftover.bin"), "the user's notes");
    EXPECT_EQ(removal.setAside, c.takenAgain ? std::optional(kept) : std::nullopt);
    if (c.takenAgain) {
      EXPECT_EQ(readFile(folder + "/leftover.bin"), "a newcomer");
    }
    EXPECT_EQ(c.link ? fs::read_symlink(folder + "/notes.db").string() : readFile(folder + "/notes.db"),
              c.link ? "/nowhere" : "leftover")
        << "the listed item, swapped out of its name, stays";
    const std::vector<std::string> names =
        c.takenAgain ? std::vector<std::string>{"leftover.bin", "leftover.bin.orvane-kept-1", "notes.db"}
                     : std::vector<std::string>{"leftover.bin", "notes.db"};
    EXPECT_EQ(namesIn(folder), names);
  }
}

// Another program exchanges a listed file's name with the user's own file as fast as it can
// while the file is deleted. Whichever moment the exchange lands, the user's file is in the folder
// when the delete is over, and nothing but the listed file ever goes.
TEST(Remove, AnExchangeInATightLoopNeverLosesTheFileSwappedIn) {
  const int rounds = 200;
  int lost = 0;
  for (int round = 0; round < rounds; ++round) {
    FixtureHome home;
    const std::string folder = home / "p/cache";
    writeFile(folder + "/leftover.bin", "leftover");
    writeFile(folder + "/notes.db", "the user's notes");
    const platform::HeldItem listed = platform::HeldItem::reach(folder + "/leftover.bin");
    ASSERT_TRUE(listed.now);
    const platform::Removal removal = [&] {
      const Exchanger exchanger(folder + "/leftover.bin", folder + "/notes.db");
      return platform::removeTree(platform::DeleteKey(), listed, {.listed = listed.now});
    }();
    const int notes = filesHolding(folder, "the user's notes"), leftovers = filesHolding(folder, "leftover");
    lost += notes != 1;
    EXPECT_LE(leftovers, 1) << "round " << round;
    EXPECT_EQ(leftovers == 0, removal.complete() && !removal.changed) << "round " << round;
  }
  EXPECT_EQ(lost, 0) << "of " << rounds << " rounds";
}

// Two cleaners on the same tree at once: every block is counted by the one delete that removed
// it, a name the other removed first counts nothing here, and neither fails: a folder the other
// emptied and removed while this one read it (ENOENT from the folder itself) has simply gone.
TEST(Remove, TwoDeletesAtOnceEachCountOnlyWhatTheyRemoved) {
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    FixtureHome home;
    std::string item = home / "p/cache";
    for (int f = 0; f < 200; ++f)
      for (int i = 0; i < 6; ++i) allocateFile(item + "/d" + std::to_string(f) + "/f" + std::to_string(i), 4096);
    long long before = duBytes(item);

    platform::Removal other;
    std::thread second([&] { other = platform::removeTree(platform::DeleteKey(), item); });
    platform::Removal first = platform::removeTree(platform::DeleteKey(), item);
    second.join();
    EXPECT_FALSE(exists(item));
    EXPECT_EQ(first.freed + other.freed, before);
    EXPECT_EQ(first.removed + other.removed, 200 * 6 + 200 + 1);
    for (const auto* removal : {&first, &other})
      EXPECT_TRUE(removal->complete() || (removal->error == ENOENT && removal->removed == 0))
          << removal->failedPath << ": " << platform::removalErrorText(removal->error);
  }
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
  bool removed = remove(home / "p/big");
  done = true;
  swapper.join();

  for (int i = 0; i < 5; ++i) EXPECT_EQ(readFile(outside / ("precious" + std::to_string(i))), "data");
  EXPECT_TRUE(removed);  // the links and the moved folders went too
  EXPECT_FALSE(exists(home / "p/big"));
}

}  // namespace
}  // namespace orvane
