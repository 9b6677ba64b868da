#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>

#include "core/Model.h"
#include "core/Road.h"
#include "core/Safety.h"
#include "fixtures/Fixtures.h"
#include "fixtures/ScopedMount.h"
#include "platform/Held.h"
#include "platform/Mounts.h"
#include "platform/Paths.h"
#include "platform/Rename.h"

using namespace orvane;
using namespace orvane::testing;

namespace {

struct GuardCase {
  const char* what;
  std::string path;  // relative to the fixture home unless absolute
  bool allowed;
};

}  // namespace

TEST(RemovalGuard, AcceptsOnlyTwoLevelsBelowTheHomeFolder) {
  FixtureHome home;
  writeFile(home / "code/repo/.git/HEAD", "ref");
  writeFile(home / "code/app/node_modules/x", "x");

  const std::vector<GuardCase> cases = {
      {"direct child of home", home / "Library", false},
      {"two levels below home", home / "Library/Caches", true},
      {"deep below home", home / "code/app/node_modules", true},
      {"home itself", home.path(), false},
      {"dot component", home / "Library/.", false},
      {"dot component in the middle", home / "code/./app/node_modules", false},
      {"dot-dot component", home / "code/app/../app/node_modules", false},
      {"dot-dot climbing out", home / "code/app/../../..", false},
      {"folder holding .git", home / "code/repo", false},
      {"inside a repository", home / "code/repo/.git", true},
      {"sibling whose name extends home", home.path() + "-other/a/b", false},
      {"outside every base", "/usr/share/doc", false},
      {"tilde expands to home", "~/Library/Caches", true},
      {"doubled slashes are folded", home.path() + "//Library//Caches", true},
      {"empty path", "", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OrvSafety::canRemove(c.path), c.allowed) << c.what << ": " << c.path;
    // The safe clean's narrower guard refuses whatever this one refuses, saying why.
    if (!c.allowed) {
      EXPECT_TRUE(OrvSafety::deepInHome(c.path).refusal) << c.what << ": " << c.path;
    }
  }
}

// The safe clean's guard names the rule of canRemove's that refused it.
TEST(RemovalGuard, TheSafeCleansGuardSaysWhichRuleRefused) {
  FixtureHome home;
  writeFile(home / "code/repo/.git/HEAD", "ref");
  writeFile(home / ".cache/worktree/.git", "gitdir: elsewhere");
  const struct {
    const char* what;
    std::string path;
    std::optional<std::string> refusal;
  } cases[] = {
      {"a cache two levels below the home", home / ".cache/app", std::nullopt},
      {"a repository's folder", home / "code/repo", "it's the folder of a git repository"},
      {"a worktree's folder", home / ".cache/worktree", "it's the folder of a git repository"},
      {"directly in the home", home / ".cache", "it sits at the top of your home folder or a project root"},
      {"a dot component", home / ".cache/./app", "its path isn't a plain absolute path"},
      {"outside every base", "/usr/share/doc", "it's outside your home folder and your project roots"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto verdict = OrvSafety::deepInHome(c.path);
    EXPECT_EQ(verdict.refusal, c.refusal ? std::optional(Failure{*c.refusal}) : std::nullopt);
    EXPECT_EQ(verdict.accepted.has_value(), !c.refusal);
  }
}

// Project roots widen the guard, so only roots the roots rule accepts count: a root stored by hand
// as /usr, or a folder elsewhere on the system disk, must not make what lies below it deletable.
TEST(RemovalGuard, StoredRootsOutsideHomeAndMountedDisksAreNoBases) {
  FixtureHome home;
  TempDir elsewhere("orvane-root");
  writeFile(elsewhere / "a/b/c", "x");
  OrvSettings::setRoots({"/usr", "/", elsewhere.path()});
  EXPECT_FALSE(OrvSafety::canRemove("/usr/share/doc"));
  EXPECT_FALSE(OrvSafety::canRemove("/usr/lib/x"));
  EXPECT_FALSE(OrvSafety::canRemove(elsewhere / "a/b"));
  EXPECT_TRUE(OrvSafety::canRemove(home / "a/b"));
}

TEST(RemovalGuard, ARootOnAMountedDiskIsABase) {
  if (::access("/media", W_OK) != 0) GTEST_SKIP() << "/media can't be written here, so no disk root can be made";
  FixtureHome home;
  TempDir root("orvane-root", "/media");
  makeDirs(root / "a/b");
  std::error_code ignored;
  std::filesystem::create_directory_symlink("/usr", root / "system", ignored);
  OrvSettings::setRoots({root.path()});

  const std::vector<GuardCase> cases = {
      {"two levels below a root", root / "a/b", true},
      {"direct child of a root", root / "a", false},
  };
  for (const auto& c : cases) EXPECT_EQ(OrvSafety::canRemove(c.path), c.allowed) << c.what << ": " << c.path;
  EXPECT_EQ(OrvSafety::deepInHome(root / "a/b").refusal,
            Failure{"the safe clean deletes only what lies at least two levels below your home folder"})
      << "the safe clean's guard takes no project root for a base";

  OrvSettings::setRoots({root / "system"});
  EXPECT_FALSE(OrvSafety::canRemove(root / "system/share/doc")) << "a root whose link leads to /usr is no base";
}

// The Trash's guard lets its delete, which clears protection flags, through to what lies directly in
// a folder laid out as one of the user's Trash folders, and to nothing else: not the folder itself,
// nothing deeper, not another user's.
TEST(RemovalGuard, TheTrashsGuardTakesOnlyWhatLiesDirectlyInATrashFolder) {
  FixtureHome home;
  const std::string uid = std::to_string(platform::realUserId()), other = std::to_string(platform::realUserId() + 1);
  const std::vector<GuardCase> cases = {
      {"an item of the home Trash", home / ".local/share/Trash/files/item", true},
      {"a git repository the user trashed", home / ".local/share/Trash/files/project", true},
      {"an item of the home's .Trash", home / ".Trash/item", true},
      {"an item of a volume's own Trash", "/mnt/disk/.Trash-" + uid + "/files/item", true},
      {"an item of a volume's shared Trash", "/mnt/disk/.Trash/" + uid + "/files/item", true},
      {"an item of a volume's .Trashes", "/Volumes/Disk/.Trashes/" + uid + "/item", true},
      {"the home Trash's folder itself", home / ".local/share/Trash/files", false},
      {"deeper in a trashed item", home / ".local/share/Trash/files/item/inside", false},
      {"a record of the home Trash", home / ".local/share/Trash/info/item.trashinfo", false},
      {"another user's Trash on a volume", "/mnt/disk/.Trash-" + other + "/files/item", false},
      {"a dot-dot component", home / ".local/share/Trash/files/../../../../Documents", false},
      {"a folder of the home", home / "Documents/item", false},
  };
  writeFile(home / ".local/share/Trash/files/project/.git/HEAD", "ref");
  for (const auto& c : cases) {
    const OrvSafety::Verdict verdict = OrvSafety::inTrash(c.path);
    EXPECT_EQ(verdict.accepted.has_value(), c.allowed) << c.what << ": " << c.path;
    EXPECT_EQ(verdict.clearsProtection, c.allowed) << c.what;
  }
}

// The duplicate finder's sweep deletes a leftover of an earlier version wherever it lies, by its
// name alone; the guard lets nothing else through, and no other guard's verdict clears protection.
TEST(RemovalGuard, TheSweepsGuardTakesOnlyALeftoverClonesName) {
  const std::string uuid = "0F8FAD5B-D9CB-469F-A165-70867728950E";
  const std::vector<GuardCase> cases = {
      {"a leftover beside a copy", "/srv/photos/.orvane-clone-" + uuid, true},
      {"a lower-case UUID", "/srv/photos/.orvane-clone-0f8fad5b-d9cb-469f-a165-70867728950e", false},
      {"a name that only begins so", "/srv/photos/.orvane-clone-notes", false},
      {"a UUID and more", "/srv/photos/.orvane-clone-" + uuid + ".bak", false},
      {"the user's own file", "/srv/photos/holiday.jpg", false},
      {"a dot-dot component", "/srv/photos/../.orvane-clone-" + uuid, false},
  };
  for (const auto& c : cases) {
    const OrvSafety::Verdict verdict = OrvSafety::leftoverClone(c.path);
    EXPECT_EQ(verdict.accepted.has_value(), c.allowed) << c.what << ": " << c.path;
    EXPECT_FALSE(verdict.clearsProtection) << c.what;
  }
  FixtureHome home;
  EXPECT_FALSE(OrvSafety::deepInHome(home / ".cache/app").clearsProtection);
}

// A verdict lets through the path it was asked of: handed to the delete of another item, it deletes
// neither.
TEST(RemovalGuard, AVerdictDeletesOnlyThePathItWasAskedOf) {
  FixtureHome home;
  writeFile(home / ".cache/app/blob", "data");
  writeFile(home / "Documents/letters/mine", "data");
  const Road::Outcome outcome =
      Road::removeTree(Road::listing(home / "Documents/letters"), OrvSafety::deepInHome(home / ".cache/app"));
  EXPECT_EQ(outcome.why, Road::Outcome::Why::refused);
  EXPECT_EQ(outcome.failure, "Refused to delete letters: its guard judged another path");
  EXPECT_TRUE(exists(home / "Documents/letters/mine"));
  EXPECT_TRUE(exists(home / ".cache/app/blob"));
}

TEST(RemovalGuard, EmptyRootsLeaveOnlyTheHomeFolder) {
  FixtureHome home;
  TempDir root("orvane-root");
  OrvSettings::setRoots({});
  EXPECT_TRUE(OrvSettings::roots().empty());
  EXPECT_TRUE(OrvSafety::canRemove(home / "a/b"));
  EXPECT_FALSE(OrvSafety::canRemove(root / "a/b"));
}

TEST(RemovalGuard, MissingRootsSettingMeansTheHomeFolder) {
  FixtureHome home;
  EXPECT_EQ(OrvSettings::roots(), std::vector<std::string>{home.path()});
}

TEST(RemovePathsAction, SkipsMissingPathsAndDeletesTheRest) {
  FixtureHome home;
  writeFile(home / "p/build/out.o", "object");
  auto action = OrvAction::removePaths({home / "p/missing", home / "p/build", "~/p/build"});
  EXPECT_EQ(action.perform(), std::nullopt);
  EXPECT_FALSE(exists(home / "p/build"));
}

TEST(RemovePathsAction, StopsAtTheFirstRefusal) {
  FixtureHome home;
  writeFile(home / "Library/x", "x");
  writeFile(home / "p/build/out.o", "object");
  auto action = OrvAction::removePaths({home / "Library", home / "p/build"});
  EXPECT_EQ(action.perform(), Failure{"Refused to delete ~/Library"});
  EXPECT_TRUE(exists(home / "p/build/out.o"));
}

TEST(RemovePathsAction, RemovesALinkItselfNeverItsTarget) {
  FixtureHome home;
  TempDir outside("orvane-outside");
  writeFile(outside / "keep", "precious");
  makeDirs(home / "p/cache");
  ASSERT_EQ(::symlink(outside.path().c_str(), (home / "p/cache/link").c_str()), 0);
  EXPECT_EQ(OrvAction::removePaths({home / "p/cache"}).perform(), std::nullopt);
  EXPECT_FALSE(exists(home / "p/cache"));
  EXPECT_EQ(readFile(outside / "keep"), "precious");
}

TEST(RemovePathsAction, NeverFollowsALinkInsideTheAcceptedPath) {
  FixtureHome home;
  TempDir outside("orvane-outside");
  writeFile(outside / "x/keep", "precious");
  makeDirs(home / "p");
  ASSERT_EQ(::symlink(outside.path().c_str(), (home / "p/link").c_str()), 0);
  auto failure = OrvAction::removePaths({home / "p/link/x"}).perform();
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->why.rfind("Couldn't delete x: ", 0), 0u) << failure->why;
  EXPECT_EQ(readFile(outside / "x/keep"), "precious");
}

// A symbolic link goes to the Trash as itself, whether or not what it names exists; the target
// stays where it is. A path that is gone altogether is passed over.
TEST(TrashAction, MovesALinkItselfDanglingOrNot) {
  FixtureHome home;
  const std::string files = home / ".local/share/Trash/files";
  writeFile(home / "Downloads/big.iso", "iso");
  writeFile(home / "Documents/target.txt", "kept");
  makeDirs(home / "p");
  ASSERT_EQ(::symlink("/nonexistent", (home / "p/dangling").c_str()), 0);
  ASSERT_EQ(::symlink((home / "Documents/target.txt").c_str(), (home / "p/live").c_str()), 0);
  auto outcome = OrvAction::trash({home / "p/dangling", home / "p/live", home / "p/gone", home / "Downloads/big.iso"}).execute();
  EXPECT_EQ(outcome.failed(), std::nullopt);
  EXPECT_TRUE(outcome.went());
  for (const char* name : {"p/dangling", "p/live", "Downloads/big.iso"}) EXPECT_FALSE(exists(home / name)) << name;
  EXPECT_EQ(std::filesystem::read_symlink(files + "/dangling"), "/nonexistent");
  EXPECT_EQ(std::filesystem::read_symlink(files + "/live"), home / "Documents/target.txt");
  EXPECT_EQ(readFile(home / "Documents/target.txt"), "kept");
  EXPECT_EQ(readFile(files + "/big.iso"), "iso");

  ASSERT_EQ(::symlink("/nonexistent", (home / "p/alone").c_str()), 0);
  outcome = OrvAction::trash({home / "p/alone"}).execute();
  EXPECT_TRUE(outcome.went()) << "a dangling link alone is moved too, not skipped as done";
  EXPECT_TRUE(std::filesystem::is_symlink(files + "/alone"));
}

struct TrashGuardCase {
  const char* what;
  std::string path;    // relative to the fixture home unless absolute
  std::string failure;  // the message, with <path> for the path; empty when it moves
};

// A move to the Trash passes the removal guard exactly like a delete, and never reaches its item
// through a link: a folder named by the environment that points at the home folder, at one of
// its folders or elsewhere can't be emptied into the Trash.
TEST(TrashAction, PassesTheRemovalGuardLikeADelete) {
  FixtureHome home;
  TempDir outside("orvane-outside");
  writeFile(outside / "photos/holiday.jpg", "jpg");
  makeDirs(home / "p");
  ASSERT_EQ(::symlink((outside / "photos").c_str(), (home / "p/link").c_str()), 0);
  writeFile(home / "Documents/letter.txt", "letter");
  writeFile(home / "p/cache/blob", "blob");
  const TrashGuardCase cases[] = {
      {"one level below home", "Documents",
       "Refused to move ~/Documents to the Trash. It sits at the top of your home folder or a project root; Orvane "
       "moves only what lies deeper."},
      {"outside home", outside / "photos/holiday.jpg",
       "Refused to move <path> to the Trash. It's outside your home folder, your project roots and the disks mounted "
       "under /media, /run/media and /mnt."},
      {"through a linked folder", "p/link/holiday.jpg",
       "Couldn't move holiday.jpg to the Trash: a link took the place of ~/p/link"},
      {"two levels below home", "p/cache", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = c.path.starts_with("/") ? c.path : home / c.path;
    auto outcome = OrvAction::trash({path}).execute();
    std::string failure = c.failure;
    if (auto at = failure.find("<path>"); at != std::string::npos) failure.replace(at, 6, path);
    EXPECT_EQ(outcome.failed().value_or(Failure{}).why, failure);
    EXPECT_EQ(exists(path), !failure.empty());
  }
  EXPECT_TRUE(exists(outside / "photos/holiday.jpg"));
  EXPECT_TRUE(exists(home / "Documents/letter.txt"));
  EXPECT_TRUE(exists(home / ".local/share/Trash/files/cache/blob"));
}

// Other disks are mounted in a folder of their own below /media, /run/media or /mnt; a move to
// the Trash takes what lies inside such a disk, never the disk's top folder, and nothing of the
// system disk that merely sits below a mount prefix.
TEST(TrashGuard, AcceptsWhatLiesInsideADiskMountedBelowAMountPrefix) {
  const std::vector<std::string> mounts = {"/", "/home", "/run", "/media/ann/USB", "/run/media/ann/Photos",
                                           "/mnt/data", "/mnt/data/inner", "/media", "/srv/disk"};
  struct Case {
    const char* what;
    std::string path;
    std::optional<std::string> base;
  };
  const Case cases[] = {
      {"inside a disk under /media/<user>", "/media/ann/USB/film.mkv", "/media/ann/USB"},
      {"deep inside a disk under /run/media", "/run/media/ann/Photos/2024/a.jpg", "/run/media/ann/Photos"},
      {"inside a disk under /mnt", "/mnt/data/old", "/mnt/data"},
      {"a disk mounted inside another is its own", "/mnt/data/inner/x", "/mnt/data/inner"},
      {"the disk's top folder itself", "/mnt/data", std::nullopt},
      {"below a prefix, on no disk of its own", "/mnt/unplugged/x", std::nullopt},
      {"below /run, outside /run/media", "/run/user/1000/x", std::nullopt},
      {"a disk mounted on the prefix itself", "/media/x", std::nullopt},
      {"a disk mounted elsewhere", "/srv/disk/x", std::nullopt},
      {"a name that only begins like a disk", "/mnt/database/x", std::nullopt},
      {"system folder", "/usr/lib/x", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(OrvSafety::mountedDiskBase(c.path, mounts), c.base) << c.what << ": " << c.path;
}

TEST(TrashGuard, SaysWhyItRefuses) {
  FixtureHome home;
  writeFile(home / "code/repo/.git/HEAD", "ref");
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/usr/share/doc", "It's outside your home folder, your project roots and the disks mounted under /media, "
                         "/run/media and /mnt."},
      {home / "Documents", "It sits at the top of your home folder or a project root; Orvane moves only what lies deeper."},
      {home.path(), "It sits at the top of your home folder or a project root; Orvane moves only what lies deeper."},
      {home / "code/repo", "It's the folder of a git repository; move what's inside it instead."},
      {home / "code/./x", "Its path isn't a plain absolute path."},
  };
  for (const auto& [path, why] : cases) {
    auto verdict = OrvSafety::forTrash(path);
    EXPECT_FALSE(verdict.base) << path;
    EXPECT_EQ(verdict.refusal, Failure{why}) << path;
  }
  EXPECT_EQ(OrvSafety::forTrash(home / "code/app").base, home.path());
}

// The Apps screen moves the applications it lists to the Trash, and /Applications lies outside
// every other base: the guard lets through a bundle directly in an application folder and
// nothing else there, reached from "/" through folders that aren't links.
TEST(TrashGuard, AcceptsOnlyAnApplicationBundleDirectlyInAnApplicationFolder) {
  TempDir root;
  const std::string apps = root / "Applications", utilities = apps + "/Utilities";
  for (const std::string& bundle : {apps + "/Editor.app", apps + "/SHOUT.APP", utilities + "/Term.app",
                                    apps + "/Suite/Tool.app", apps + "/Plain", apps + "/.app",
                                    root / "elsewhere/Linked.app", apps + "/Disk.app", apps + "/Bound.app"})
    writeFile(bundle + "/Contents/Info.plist", "plist");
  writeFile(apps + "/File.app", "not a folder");
  ASSERT_EQ(::symlink((root / "elsewhere/Linked.app").c_str(), (apps + "/Linked.app").c_str()), 0);
  ASSERT_EQ(::symlink((root / "elsewhere").c_str(), (root / "LinkedApplications").c_str()), 0);
  const std::vector<std::string> folders = {apps, utilities, root / "LinkedApplications"};
  struct Case {
    const char* what;
    std::string path;
    bool accepted;
  };
  const Case cases[] = {
      {"a bundle directly in the folder", apps + "/Editor.app", true},
      {"its extension in capitals", apps + "/SHOUT.APP", true},
      {"a bundle in Utilities", utilities + "/Term.app", true},
      {"a bundle in a folder of its own", apps + "/Suite/Tool.app", false},
      {"the folder of a suite", apps + "/Suite", false},
      {"inside a bundle", apps + "/Editor.app/Contents", false},
      {"a folder not named .app", apps + "/Plain", false},
      {"a name that is only the extension", apps + "/.app", false},
      {"a file named .app", apps + "/File.app", false},
      {"a link named .app", apps + "/Linked.app", false},
      {"through an application folder that is a link", root / "LinkedApplications/Linked.app", false},
      {"the application folder itself", utilities, false},
      {"a bundle in no application folder", root / "elsewhere/Linked.app", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(OrvSafety::applicationBundleBase(c.path, folders), c.accepted ? std::optional<std::string>("/") : std::nullopt)
        << c.what << ": " << c.path;

  // Another disk, or a folder bound onto a bundle's name, is not the application.
  ScopedMount disk(apps + "/Disk.app");
  if (disk.available()) {
    EXPECT_EQ(OrvSafety::applicationBundleBase(apps + "/Disk.app", folders), std::nullopt);
  }
  ScopedMount bound(apps + "/Bound.app", root / "elsewhere");
  if (bound.available()) {
    EXPECT_EQ(OrvSafety::applicationBundleBase(apps + "/Bound.app", folders), std::nullopt);
  }

  const auto missing = OrvSafety::forTrash("/Applications/Orvane Test Missing.app");
  EXPECT_FALSE(missing.base);
  EXPECT_EQ(missing.refusal,
            Failure{"Only an application (a folder named .app, not a link and not another disk) is moved from /Applications."});
}

// This program's mounts are its own: the disk below mounts under /mnt with an item in its Trash,
// which the Trash of a test program running beside it would otherwise list.
const bool ownMounts = takeMountsOfItsOwn();

// A real disk mounted below /mnt: its item goes to that disk's own freedesktop Trash. A delete
// still refuses it: only the move, which can be undone, reaches other disks.
TEST(TrashAction, MovesWhatLiesInsideADiskMountedBelowMnt) {
  FixtureHome home;
  if (!ownMounts) GTEST_SKIP() << sharedMounts;
  if (!platform::isDirectory("/mnt")) GTEST_SKIP() << "this system has no /mnt";
  char pattern[] = "/mnt/orvane-test-XXXXXX";
  if (!::mkdtemp(pattern)) GTEST_SKIP() << "can't make a folder in /mnt";
  const std::string disk = pattern;
  {
    ScopedMount mount(disk);
    if (!mount.available()) {
      ::rmdir(disk.c_str());
      GTEST_SKIP() << mount.why();
    }
    writeFile(disk + "/old/film.mkv", "film");
    EXPECT_FALSE(OrvSafety::canRemove(disk + "/old"));
    EXPECT_EQ(OrvAction::trash({disk + "/old"}).perform(), std::nullopt);
    EXPECT_FALSE(exists(disk + "/old"));
    const std::string trash = disk + "/.Trash-" + std::to_string(::getuid());
    EXPECT_EQ(readFile(trash + "/files/old/film.mkv"), "film");
    EXPECT_NE(readFile(trash + "/info/old.trashinfo").find("Path="), std::string::npos);
    EXPECT_EQ(OrvAction::trash({disk}).perform(),
              Failure{"Refused to move " + disk + " to the Trash. It's where a disk is mounted; Orvane moves only what "
                      "lies inside the disk."});

    // A move the disk refuses says why, as the kernel answers it of the folder holding the item.
    writeFile(disk + "/kept/film.mkv", "film");
    ASSERT_EQ(std::system(("mount -o remount,ro '" + disk + "'").c_str()), 0);
    EXPECT_EQ(OrvAction::trash({disk + "/kept"}).perform(),
              Failure{"Couldn't move kept to the Trash: its disk is mounted read-only"});
    EXPECT_TRUE(exists(disk + "/kept/film.mkv"));
  }
  ::rmdir(disk.c_str());
}

// What a delete reports is what it removed itself: nothing for a path another cleaner removed
// first, and for a delete that stopped part-way the part that went, with where it stopped.
TEST(RemovePathsAction, CountsOnlyWhatItRemoved) {
  FixtureHome home;
  auto gone = OrvAction::removePaths({home / "p/already-gone"}).execute();
  EXPECT_EQ(gone.failed(), std::nullopt);
  EXPECT_EQ(gone.bytes, 0);
  EXPECT_FALSE(gone.went());

  std::string item = home / "p/node_modules";
  for (int i = 0; i < 5; ++i) allocateFile(item + "/pkg" + std::to_string(i) + "/index.js", 8192);
  allocateFile(item + "/pkg2/stuck", 4096);
  if (std::system(("chattr +i '" + item + "/pkg2/stuck' 2>/dev/null").c_str()) != 0)
    GTEST_SKIP() << "chattr +i not supported here";
  long long before = duBytes(item);
  auto partly = OrvAction::removePaths({item}).execute();
  EXPECT_EQ(partly.failed(), Failure{"node_modules was only partly deleted: ~/p/node_modules/pkg2/stuck: Operation not permitted"});
  EXPECT_TRUE(partly.partial);
  EXPECT_EQ(partly.bytes, before - duBytes(item));
}

// A tool may succeed and leave the files it was expected to remove (another server, a tool that
// only unregisters): they are deleted afterwards through the guard, and the bytes are theirs.
TEST(CommandsAction, WhatTheToolWasExpectedToFreeIsCheckedAfterwards) {
  struct Case {
    const char* what;
    std::string body;     // the fake tool's
    std::string expects;  // the path it is expected to free, relative to the home unless absolute
    std::optional<std::string> failure;
  };
  FixtureHome home;
  TempDir tools, outside("orvane-outside");
  const Case cases[] = {
      {"the tool removes it", "rm -f \"$1\"", "p/models/a.bin", std::nullopt},
      {"the tool leaves it", "exit 0", "p/models/a.bin", std::nullopt},
      {"the tool leaves it where the guard refuses", "exit 0", outside / "models/a.bin",
       "Refused to delete " + (outside / "models/a.bin")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = c.expects.starts_with("/") ? c.expects : home / c.expects;
    allocateFile(path, 65536);
    long long before = duBytes(path);
    auto action = OrvAction::run({{fakeTool(tools.path(), "tool", c.body), path}});
    action.frees = {path};
    action.named = {Road::listing(path)};  // what it held when listed: what is left of it may go
    auto outcome = action.execute();
    EXPECT_EQ(outcome.failed(), c.failure ? std::optional(Failure{*c.failure}) : std::nullopt);
    EXPECT_EQ(outcome.bytes, c.failure ? 0 : before);
    EXPECT_EQ(exists(path), c.failure.has_value());
  }
}

TEST(CommandsAction, OnlyTheLastStatusCounts) {
  TempDir dir;
  auto fails = fakeTool(dir.path(), "fails", "echo broken >&2; exit 3");
  auto silent = fakeTool(dir.path(), "silent", "exit 1");
  auto works = fakeTool(dir.path(), "works", "echo fine");
  EXPECT_EQ(OrvAction::run({{fails}, {works}}).perform(), std::nullopt);
  EXPECT_EQ(OrvAction::run({{works}, {fails}}).perform(), Failure{"broken"});
  EXPECT_EQ(OrvAction::run({{works}, {silent}}).perform(), Failure{"silent failed"});
  EXPECT_EQ(OrvAction::run({{fakeTool(dir.path(), "out", "echo '  only out  '; exit 1")}}).perform(), Failure{"only out"});
}

TEST(CommandsAction, ArgumentsReachTheToolUnchanged) {
  TempDir dir;
  auto record = fakeTool(dir.path(), "record", "printf '%s\\n' \"$@\" > \"" + (dir / "args") + "\"");
  EXPECT_EQ(OrvAction::run({{record, "a \"quoted\" \\ word", "$HOME", "; rm -rf /"}}).perform(), std::nullopt);
  EXPECT_EQ(readFile(dir / "args"), "a \"quoted\" \\ word\n$HOME\n; rm -rf /\n");
}

TEST(AdminAction, RunsTheArgumentVectorAsAdministrator) {
  if (::geteuid() != 0) GTEST_SKIP() << "runs the vector directly only as root";
  TempDir dir;
  auto record = fakeTool(dir.path(), "record", "printf '%s\\n' \"$@\" > \"" + (dir / "args") + "\"");
  EXPECT_EQ(OrvAction::admin({record, "x\"y", "a\\b"}).perform(), std::nullopt);
  EXPECT_EQ(readFile(dir / "args"), "x\"y\na\\b\n");
  EXPECT_EQ(OrvAction::admin({fakeTool(dir.path(), "no", "exit 1")}).perform(), Failure{"Cancelled"});
}

TEST(CustomAction, ItsResultIsTheResult) {
  EXPECT_EQ(OrvAction::custom([] { return std::optional(Failure{"nope"}); }).perform(), Failure{"nope"});
  EXPECT_EQ(OrvAction::custom([] { return std::optional<Failure>(); }).perform(), std::nullopt);
}

TEST(CustomAction, AClosureThatThrowsFailsItsItemInsteadOfEndingTheProgram) {
  auto throwing = OrvAction::custom([]() -> std::optional<Failure> { throw std::runtime_error("bad plist"); });
  EXPECT_EQ(throwing.perform(), Failure{"Failed: bad plist"});
  auto odd = OrvAction::custom([]() -> std::optional<Failure> { throw 42; });
  EXPECT_EQ(odd.perform(), Failure{"Failed for an unknown reason"});
}

namespace {

// The folder a link takes the place of once the list is made, and what the link leads to: a copy
// of the tree below it, whose item must stay.
struct Hijack {
  const char* what;
  std::string folder;  // relative to the fixture's folder
};

void hijack(const std::string& dir, const std::string& outside, const std::string& folder) {
  std::filesystem::rename(dir + "/" + folder, dir + "/" + folder + ".moved");
  std::filesystem::create_directory_symlink(outside + "/" + folder, dir + "/" + folder);
}

}  // namespace

// A folder anywhere on the way to a listed item, taken by a link after the list was made, leads a
// removal or a move to the Trash nowhere: a folder above the home, the home itself (the home as
// resolved at start is walked to, never resolved again), or one inside it. The item is left saying
// which folder a link took the place of, with or without openat2.
TEST(ListedActions, AFolderOnTheWayTakenByALinkLeadsNowhere) {
  const Hijack hijacks[] = {{"a folder above the home", "users"},
                            {"the home itself", "users/me"},
                            {"a folder inside the home", "users/me/code/app"}};
  for (const bool withoutOpenat2 : {false, true}) {
    orvane::testing::ScopedSeams walk(platform::setWalkSeams, {.withoutOpenat2 = withoutOpenat2});
    for (const bool trash : {false, true}) {
      for (const Hijack& h : hijacks) {
        SCOPED_TRACE(std::string(trash ? "trash: " : "removePaths: ") + h.what + (withoutOpenat2 ? ", without openat2" : ""));
        FixtureHome own;  // Orvane's own files and the Trash stay there
        TempDir dir, outside;
        ScopedEnv home("HOME", dir / "users/me");
        platform::trustedHome();  // as main resolves it at start
        const std::string item = dir / "users/me/code/app/node_modules";
        writeFile(item + "/pkg/index.js", "dependency");
        writeFile(outside / "users/me/code/app/node_modules/pkg/index.js", "precious");
        const OrvAction action = trash ? OrvAction::trash({item}) : OrvAction::removePaths({item});
        hijack(dir.path(), outside.path(), h.folder);

        const Road::Outcome outcome = action.execute();
        EXPECT_EQ(outcome.state, Road::Outcome::State::left);
        // Written as every message writes a path: below the home as ~/….
        const std::string folder = platform::displayPath(dir / h.folder, dir / "users/me");
        EXPECT_NE(outcome.failure.find("a link took the place of " + folder), std::string::npos) << outcome.failure;
        EXPECT_EQ(readFile(outside / "users/me/code/app/node_modules/pkg/index.js"), "precious");
        const std::string files = own / ".local/share/Trash/files";
        EXPECT_TRUE(!exists(files) || std::filesystem::is_empty(files));
      }
    }
  }
}

// What each listed path held is what goes: a path whose name holds another item now, or that held
// nothing when listed and holds something now, is left saying so; a path gone since is gone.
TEST(ListedActions, OnlyWhatWasListedGoes) {
  struct Case {
    const char* what;
    std::function<void(const std::string& item, const std::string& later)> change;
    Road::Outcome::State state;
    std::string failure;  // when left
    std::string kept;     // what is still there afterwards, and holds "kept"
  };
  const Case cases[] = {
      {"unchanged", [](const std::string&, const std::string&) {}, Road::Outcome::State::whole, "", ""},
      {"another folder took its name",
       [](const std::string& item, const std::string&) {
         std::filesystem::rename(item, item + ".old");
         writeFile(item + "/other", "kept");
       },
       Road::Outcome::State::left, "cache was left alone: what its name holds now isn't what was listed", "cache/other"},
      {"something appeared where nothing was", [](const std::string&, const std::string& later) { writeFile(later, "kept"); },
       Road::Outcome::State::left, "later was left alone: it appeared after the list was made", "later"},
      {"gone since", [](const std::string& item, const std::string&) { std::filesystem::remove_all(item); },
       Road::Outcome::State::gone, "", ""},
  };
  for (const bool trash : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(trash ? "trash: " : "removePaths: ") + c.what);
      FixtureHome home;
      const std::string item = home / "p/cache", later = home / "p/later";
      writeFile(item + "/blob", "listed");
      const OrvAction action = trash ? OrvAction::trash({item, later}) : OrvAction::removePaths({item, later});
      c.change(item, later);
      const Road::Outcome outcome = action.execute();
      EXPECT_EQ(outcome.state, c.state);
      EXPECT_EQ(outcome.failure, c.failure);
      if (!c.kept.empty()) {
        EXPECT_EQ(readFile(home / ("p/" + c.kept)), "kept");
      }
    }
  }
}

// Another program swaps the user's own file into a listed file's name right after the removal
// compared it (an exchange, as a save by rename makes). The delete, which moves the item to a name
// of Orvane's own first, and the move to the Trash each find that what arrived isn't the item and
// put it back under its name; where that name was taken again meanwhile, or it can't go back (a
// folder, on a file system without renameat2's flags), it stays where the words say.
TEST(ListedActions, AFileSwappedInAtTheLastMomentStaysWhereTheWordsSay) {
  struct Case {
    const char* what;
    bool folder;        // the user's item swapped in is a folder, else a file
    bool takenAgain;    // a newcomer takes the name once the move has left it
    bool withoutFlags;  // a file system without renameat2's flags
  };
  const Case cases[] = {
      {"back at its name", false, false, false},
      {"its name taken again", false, true, false},
      {"a folder that can't go back", true, false, true},
  };
  const std::string left = "app.log was left alone: ";
  for (const bool trash : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(trash ? "trash: " : "removePaths: ") + c.what);
      FixtureHome home;
      const std::string folder = home / "p/cache", item = folder + "/app.log", mine = folder + "/mine";
      writeFile(item, "listed");
      writeFile(c.folder ? mine + "/photo.jpg" : mine, "the user's");
      const OrvAction action = trash ? OrvAction::trash({item}) : OrvAction::removePaths({item});
      platform::MoveSeams seams{.withoutRenameFlags = c.withoutFlags};
      seams.afterComparing = [&] {
        ASSERT_EQ(::renameat2(AT_FDCWD, item.c_str(), AT_FDCWD, mine.c_str(), RENAME_EXCHANGE), 0) << std::strerror(errno);
      };
      if (c.takenAgain) seams.afterMoving = [&] { writeFile(item, "a newcomer"); };
      const Road::Outcome outcome = [&] {
        ScopedSeams scoped(platform::setMoveSeams, seams);
        return action.execute();
      }();
      EXPECT_EQ(outcome.state, Road::Outcome::State::left);
      EXPECT_EQ(outcome.why, Road::Outcome::Why::changed);
      EXPECT_EQ(readFile(mine), "listed") << "the listed file, swapped out of its name, stays";
      const std::string trashed = home / ".local/share/Trash/files/app.log";
      std::string now = item;
      if (c.takenAgain) now = item + ".orvane-kept-1";
      if (c.folder) now = trash ? trashed : "";
      if (c.folder && !trash) {
        for (const auto& entry : std::filesystem::directory_iterator(folder))
          if (entry.path().filename().string().starts_with(".orvane-removing-")) now = entry.path().string();
        ASSERT_FALSE(now.empty()) << "the folder stays where the move to Orvane's own name put it";
      }
      EXPECT_EQ(readFile(c.folder ? now + "/photo.jpg" : now), "the user's");
      if (now == item) {
        EXPECT_EQ(outcome.failure, left + "what its name holds now isn't what was listed");
      } else {
        // Named below the home as the user writes it.
        EXPECT_EQ(outcome.failure, left + "what its name held isn't what was listed, and that file couldn't go back to its name: it is now ~" +
                                       now.substr(home.path().size()));
      }
      if (c.takenAgain) {
        EXPECT_EQ(readFile(item), "a newcomer");
      }
      // What stays in the Trash keeps the record that says where it came from; nothing else does.
      EXPECT_EQ(exists(home / ".local/share/Trash/info/app.log.trashinfo"), now == trashed);
    }
  }
}

// An item made from a path is what the lists make of one: the path as its id and revealed path,
// the blocks du counts (the folder's own included, a link's own, not its target's), and an action
// that removes only what the path held when it was made.
TEST(MeasuredItem, HoldsThePathsFiguresAndRemovesOnlyWhatWasListed) {
  FixtureHome home;
  TempDir outside("orvane-outside");
  writeFile(outside / "target", std::string(64 * 1024, 't'));
  writeFile(home / "p/file", std::string(20 * 1024, 'f'));
  writeFile(home / "p/folder/a", std::string(8 * 1024, 'a'));
  writeFile(home / "p/folder/b", "b");
  ASSERT_EQ(::symlink((outside / "target").c_str(), (home / "p/link").c_str()), 0);
  const auto blocks = [](const std::string& path) {
    struct stat status{};
    return ::lstat(path.c_str(), &status) == 0 ? ByteCount{status.st_blocks} * 512 : ByteCount{0};
  };
  struct Case {
    const char* what;
    std::string path;
    ByteCount size;
  } cases[] = {
      {"a file", home / "p/file", blocks(home / "p/file")},
      {"a folder", home / "p/folder",
       blocks(home / "p/folder") + blocks(home / "p/folder/a") + blocks(home / "p/folder/b")},
      {"a link", home / "p/link", blocks(home / "p/link")},
      {"a path gone", home / "p/gone", 0},
  };
  for (const auto& c : cases) {
    const OrvItem item = OrvItem::measured(c.path, "named");
    EXPECT_EQ(item.id, c.path) << c.what;
    EXPECT_EQ(item.name, "named") << c.what;
    EXPECT_EQ(item.revealPath, c.path) << c.what;
    EXPECT_EQ(item.size, c.size) << c.what;
    EXPECT_EQ(item.freeable, c.size) << c.what;
    EXPECT_EQ(item.action.kind, OrvAction::Kind::removePaths) << c.what;
    EXPECT_EQ(item.action.paths, std::vector<std::string>{c.path}) << c.what;
  }

  // What the name holds by the time of the removal, if it isn't what was listed, stays.
  const OrvItem gone = OrvItem::measured(home / "p/gone", "gone");
  writeFile(home / "p/gone", "came later");
  EXPECT_TRUE(gone.action.perform().has_value());
  EXPECT_EQ(readFile(home / "p/gone"), "came later");

  for (const char* name : {"file", "folder", "link"}) {
    const std::string path = home / ("p/" + std::string(name));
    EXPECT_EQ(OrvItem::measured(path, name).action.perform(), std::nullopt) << name;
    EXPECT_FALSE(platform::lexists(path)) << name;
  }
  EXPECT_EQ(readFile(outside / "target"), std::string(64 * 1024, 't'));
}

// A list that measured its paths already, or made its own action, or moves to the Trash, keeps
// what it gave.
TEST(MeasuredItem, TakesTheListsOwnFiguresAndAction) {
  FixtureHome home;
  writeFile(home / "p/file", "f");
  const OrvItem given = OrvItem::measured(home / "p/file", "file",
                                          {.usage = DiskScanner::Usage{.size = 7, .freeable = 3},
                                           .action = OrvAction::run({{"/bin/true"}})});
  EXPECT_EQ(given.size, 7);
  EXPECT_EQ(given.freeable, 3);
  EXPECT_EQ(given.action.kind, OrvAction::Kind::commands);
  const OrvItem trashed = OrvItem::measured(home / "p/file", "file", {.toTrash = true});
  EXPECT_EQ(trashed.action.kind, OrvAction::Kind::trash);
  EXPECT_EQ(trashed.action.listed, std::vector{platform::HeldItem::reach(home / "p/file").now});
}
