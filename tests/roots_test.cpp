#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "fixtures/Fixtures.h"
#include "platform/Delete.h"
#include "platform/Held.h"
#include "platform/Roots.h"

namespace orvane {
namespace {

using namespace orvane::testing;
namespace fs = std::filesystem;
using platform::HeldItem;
using Kind = platform::Unreached::Kind;

constexpr uid_t nobody = 65534;

void modeOf(const std::string& path, mode_t mode) { ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path; }
void ownerOf(const std::string& path, uid_t uid, gid_t gid) { ASSERT_EQ(::chown(path.c_str(), uid, gid), 0) << path; }

// Where the link sits: `box` is the folder holding it, below `dir`; `prepare` gives the folders
// their owners and modes. Every case has folders of its own: a root is resolved once per name.
struct Setting {
  const char* what;
  std::string box;  // relative to the case's folder
  std::function<void(const std::string& dir)> prepare;
  bool asRoot;               // it gives a folder to another user or group
  std::string refusal;       // empty: followed; else with <dir> for the case's folder
};

// A link on the way to a root is followed only where no one but the user or root could have made
// it; a folder above the link's own may be sticky, as /tmp is, but the link's own may not.
TEST(Roots, ALinkIsFollowedOnlyWhereNoOneElseCouldHaveMadeIt) {
  const Setting settings[] = {
      {"a folder of the user's", "box", [](const std::string& dir) { modeOf(dir + "/box", 0755); }, false, ""},
      {"a folder anyone may write in", "box", [](const std::string& dir) { modeOf(dir + "/box", 0777); }, false,
       "<dir>/box can be written by other users"},
      {"a sticky folder anyone may write in, as /tmp", "box",
       [](const std::string& dir) { modeOf(dir + "/box", 01777); }, false, "<dir>/box can be written by other users"},
      {"a private folder in a sticky one", "shared/box",
       [](const std::string& dir) { modeOf(dir + "/shared", 01777), modeOf(dir + "/shared/box", 0700); }, false, ""},
      {"a folder in one that anyone may write in", "open/box",
       [](const std::string& dir) { modeOf(dir + "/open", 0777), modeOf(dir + "/open/box", 0755); }, false,
       "<dir>/open can be written by other users"},
      {"another user's folder", "box", [](const std::string& dir) { ownerOf(dir + "/box", nobody, 0); }, true,
       "<dir>/box belongs to nobody"},
      {"a folder another group may write in", "box",
       [](const std::string& dir) { ownerOf(dir + "/box", 0, nobody), modeOf(dir + "/box", 0775); }, true,
       "<dir>/box can be written by other users"},
      {"a folder the user's own group may write in", "box",
       [](const std::string& dir) { ownerOf(dir + "/box", 0, 0), modeOf(dir + "/box", 0775); }, true, ""},
  };
  for (const Setting& setting : settings) {
    SCOPED_TRACE(setting.what);
    if (setting.asRoot && ::geteuid() != 0) {
      std::cout << "not checked, as it needs root to give a folder away: " << setting.what << "\n";
      continue;
    }
    TempDir dir;
    makeDirs(dir / "disk/cache/junk");
    makeDirs(dir / setting.box);
    const std::string name = dir / (setting.box + "/cache");
    fs::create_directory_symlink(dir / "disk/cache", name);
    setting.prepare(dir.path());

    const platform::TrustedRoot root = platform::trustedRoot(name);
    const HeldItem item = HeldItem::reach(name + "/junk");
    if (setting.refusal.empty()) {
      EXPECT_TRUE(root.followed());
      EXPECT_EQ(root.real, dir / "disk/cache");
      EXPECT_TRUE(item.held());
      EXPECT_EQ(item.path(), dir / "disk/cache/junk");
    } else {
      std::string refusal = setting.refusal;
      refusal.replace(refusal.find("<dir>"), 5, dir.path());
      EXPECT_EQ(root.refusal, Failure{refusal + ", so someone else could have made it"});
      EXPECT_EQ(root.real, name);
      // The walk says why the link isn't followed, not that it took a folder's place.
      EXPECT_EQ(item.parent.failure().kind, Kind::untrusted);
      EXPECT_EQ(item.parent.failure().sentence(),
                "Orvane doesn't follow the link " + name + ": " + refusal + ", so someone else could have made it");
    }
  }
}

// Links to links, relative ones with "..", are followed as the kernel follows them, each judged
// where it sits; the folder they lead to is walked without links below it.
TEST(Roots, AChainOfLinksLeadsToTheFolderItNames) {
  TempDir dir;
  makeDirs(dir / "disk/code/app");
  makeDirs(dir / "home");
  fs::create_directory_symlink(dir / "disk", dir / "mnt");
  fs::create_directory_symlink("../mnt/code", dir / "home/code");

  const platform::TrustedRoot root = platform::trustedRoot(dir / "home/code");
  EXPECT_TRUE(root.followed());
  EXPECT_EQ(root.real, dir / "disk/code");
  EXPECT_EQ(platform::reachedForm(dir / "home/code/app"), dir / "disk/code/app");
  EXPECT_EQ(platform::rootHolding(dir / "home/code/app/x")->name, dir / "home/code");
  EXPECT_FALSE(platform::rootHolding(dir / "home/codex"));
}

// A link the user made to a disk not plugged in yet is judged at start: once the disk is there,
// the walks reach it through the folder the link named.
TEST(Roots, ALinkToAFolderNotThereYetLeadsThereOnceItIs) {
  TempDir dir;
  makeDirs(dir / "home");
  fs::create_directory_symlink(dir / "disk/cache", dir / "home/cache");
  const platform::TrustedRoot root = platform::trustedRoot(dir / "home/cache");
  EXPECT_TRUE(root.followed());
  EXPECT_EQ(root.real, dir / "disk/cache");

  writeFile(dir / "disk/cache/app/blob", "x");
  const HeldItem item = HeldItem::reach(dir / "home/cache/app");
  ASSERT_TRUE(item.held()) << item.parent.failure().sentence();
  EXPECT_EQ(item.path(), dir / "disk/cache/app");
}

// Another root that leads to the home folder, or to a folder holding it, would make the home's own
// folders its entries: two levels below such a "cache", everything may go.
TEST(Roots, ARootLeadingToTheHomeIsNotFollowed) {
  FixtureHome home;
  makeDirs(home / ".local");
  fs::remove_all(home / ".local/share");
  fs::create_directory_symlink(home.path(), home / ".local/share");
  fs::remove_all(home / ".cache");
  fs::create_directory_symlink("/", home / ".cache");

  for (const std::string& name : {home / ".local/share", home / ".cache"}) {
    const platform::TrustedRoot root = platform::trustedRoot(name);
    EXPECT_TRUE(root.refused()) << name;
    EXPECT_EQ(root.link, name);
    EXPECT_EQ(HeldItem::reach(name + "/Documents/x").parent.failure().kind, Kind::untrusted) << name;
  }
  EXPECT_EQ(platform::trustedRoot(home / ".cache").refusal, Failure{"it leads to /, which holds your home folder"});
}

// The root is resolved once: a link that takes a folder's place afterwards, at the root's own name
// or below the folder it leads to, stops the walk as any link appearing after a listing does.
TEST(Roots, ALinkMadeAfterwardsStopsTheWalk) {
  TempDir dir;
  makeDirs(dir / "disk/cache/app/junk");
  makeDirs(dir / "other/cache/app/junk");
  makeDirs(dir / "home/plain/app/junk");
  fs::create_directory_symlink(dir / "disk/cache", dir / "home/cache");
  const std::string linked = dir / "home/cache", plain = dir / "home/plain";
  EXPECT_TRUE(platform::trustedRoot(linked).followed());
  EXPECT_FALSE(platform::trustedRoot(plain).followed());

  fs::remove(linked);
  fs::create_directory_symlink(dir / "other/cache", linked);
  EXPECT_TRUE(HeldItem::reach(linked + "/app/junk").held()) << "the link as it was at first is followed";
  EXPECT_EQ(HeldItem::reach(linked + "/app/junk").path(), dir / "disk/cache/app/junk");

  fs::rename(dir / "disk/cache/app", dir / "disk/cache/app.away");
  fs::create_directory_symlink(dir / "other/cache/app", dir / "disk/cache/app");
  EXPECT_EQ(HeldItem::reach(linked + "/app/junk").parent.failure().sentence(),
            "a link took the place of " + (dir / "disk/cache/app"));

  fs::rename(plain, plain + ".away");
  fs::create_directory_symlink(dir / "other/cache", plain);
  EXPECT_EQ(HeldItem::reach(plain + "/app/junk").parent.failure().sentence(), "a link took the place of " + plain);
  EXPECT_TRUE(exists(dir / "other/cache/app/junk"));
}

}  // namespace
}  // namespace orvane
