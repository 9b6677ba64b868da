#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>

#include "fixtures/Accounts.h"
#include "fixtures/Copies.h"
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

// A case's folder as the case's table writes it: "~" for the home, "<dir>" for a folder apart.
std::string caseFolder(std::string path, const std::string& home, const std::string& dir) {
  if (path.starts_with("~")) path.replace(0, 1, home);
  if (path.starts_with("<dir>")) path.replace(0, 5, dir);
  return path;
}

// Where the link sits and where it leads: `box` is the folder holding it and `target` the folder it
// names, both below the case's folder; `prepare` gives the folders their owners and modes. Every
// case has folders of its own: a root is resolved once per name.
struct Setting {
  const char* what;
  std::string box;  // relative to the case's folder
  std::function<void(const std::string& dir)> prepare;
  bool asRoot;               // it gives a folder to another user or group
  std::string refusal;       // empty: followed; else with <dir> for the case's folder
  std::string target = "disk/cache";
};

const std::string madeIt = ", so someone else could have made it";
const std::string changeIt = ", so someone else could change what is there";

// A link on the way to a root is followed only where no one but the user or root could have made
// it, nor change where it leads: every folder from "/" to the link and from "/" to the folder it
// leads to. A folder above the link's own, or above the folder it leads to, may be sticky, as /tmp
// is; the link's own and the one it leads to may not.
TEST(Roots, ALinkIsFollowedOnlyWhereNoOneElseCouldHaveMadeIt) {
  const Setting settings[] = {
      {"a folder of the user's", "box", [](const std::string& dir) { modeOf(dir + "/box", 0755); }, false, ""},
      {"a folder anyone may write in", "box", [](const std::string& dir) { modeOf(dir + "/box", 0777); }, false,
       "<dir>/box can be written by other users" + madeIt},
      {"a sticky folder anyone may write in, as /tmp", "box",
       [](const std::string& dir) { modeOf(dir + "/box", 01777); }, false, "<dir>/box can be written by other users" + madeIt},
      {"a private folder in a sticky one", "shared/box",
       [](const std::string& dir) { modeOf(dir + "/shared", 01777), modeOf(dir + "/shared/box", 0700); }, false, ""},
      {"a folder in one that anyone may write in", "open/box",
       [](const std::string& dir) { modeOf(dir + "/open", 0777), modeOf(dir + "/open/box", 0755); }, false,
       "<dir>/open can be written by other users" + madeIt},
      {"another user's folder", "box", [](const std::string& dir) { ownerOf(dir + "/box", nobody, 0); }, true,
       "<dir>/box belongs to nobody" + madeIt},
      {"a folder another group may write in", "box",
       [](const std::string& dir) { ownerOf(dir + "/box", 0, nobody), modeOf(dir + "/box", 0775); }, true,
       "<dir>/box can be written by other users" + madeIt},
      {"a folder the user's own group may write in", "box",
       [](const std::string& dir) { ownerOf(dir + "/box", 0, 0), modeOf(dir + "/box", 0775); }, true, ""},
      // Beyond the link: someone who may write there could rename the user's photos into its name.
      {"a folder anyone may write in on the way from the link", "box",
       [](const std::string& dir) { modeOf(dir + "/shared", 0777); }, false,
       "it leads through <dir>/shared, which can be written by other users" + changeIt, "shared/cache"},
      {"a sticky folder anyone may write in above the folder it leads to", "box",
       [](const std::string& dir) { modeOf(dir + "/shared", 01777), modeOf(dir + "/shared/cache", 0700); }, false, "",
       "shared/cache"},
      {"the folder it leads to, anyone may write in", "box",
       [](const std::string& dir) { modeOf(dir + "/shared", 01777), modeOf(dir + "/shared/cache", 01777); }, false,
       "it leads to <dir>/shared/cache, which can be written by other users" + changeIt, "shared/cache"},
      {"the folder it leads to, another user's", "box",
       [](const std::string& dir) { ownerOf(dir + "/disk/cache", nobody, 0); }, true,
       "it leads to <dir>/disk/cache, which belongs to nobody" + changeIt},
      {"a folder not there yet, in one anyone may write in", "box",
       [](const std::string& dir) {
         modeOf(dir + "/shared", 01777);
         fs::remove_all(dir + "/shared/cache");
       },
       false, "it leads through <dir>/shared, which can be written by other users" + changeIt, "shared/cache"},
  };
  for (const Setting& setting : settings) {
    SCOPED_TRACE(setting.what);
    if (setting.asRoot && ::geteuid() != 0) {
      std::cout << "not checked, as it needs root to give a folder away: " << setting.what << "\n";
      continue;
    }
    TempDir dir;
    makeDirs(dir / (setting.target + "/junk"));
    makeDirs(dir / setting.box);
    const std::string name = dir / (setting.box + "/cache");
    fs::create_directory_symlink(dir / setting.target, name);
    setting.prepare(dir.path());

    const platform::TrustedRoot root = platform::trustedRoot(name);
    const HeldItem item = HeldItem::reach(name + "/junk");
    if (setting.refusal.empty()) {
      EXPECT_TRUE(root.followed());
      EXPECT_EQ(root.real, dir / setting.target);
      EXPECT_TRUE(item.held());
      EXPECT_EQ(item.path(), dir / (setting.target + "/junk"));
    } else {
      std::string refusal = setting.refusal;
      refusal.replace(refusal.find("<dir>"), 5, dir.path());
      EXPECT_EQ(root.refusal, Failure{refusal});
      EXPECT_EQ(root.link, name);
      EXPECT_EQ(root.real, name);
      // The walk says why the link isn't followed, not that it took a folder's place.
      EXPECT_EQ(item.parent.failure().kind, Kind::untrusted);
      EXPECT_EQ(item.parent.failure().sentence(), "Orvane doesn't follow the link " + name + ": " + refusal);
    }
  }
}

// What the user named by the first word is told of the root named by the second: "followed" and
// where to, "not followed", or why it isn't.
const Role rootAsUser{"root-as-user", [](const Words& words) {
  const passwd* entry = ::getpwnam(words.at(0).c_str());
  if (!entry) return 2;
  const uid_t uid = entry->pw_uid;
  const gid_t gid = entry->pw_gid;
  if (::initgroups(words.at(0).c_str(), gid) != 0 || ::setresgid(gid, gid, gid) != 0 || ::setresuid(uid, uid, uid) != 0)
    return 2;
  const platform::TrustedRoot root = platform::trustedRoot(words.at(1));
  const std::string said = root.refused() ? root.refusal->why : root.followed() ? "followed " + root.real : "not followed";
  std::printf("%s", said.c_str());
  return 0;
}};

// Who may write in the folder holding the link, as the kernel decides it: the folder's access list
// with its mask, and every member of a group that may write, those whose primary group it is too.
// A group of the user's alone counts as the user.
TEST(Roots, WhoElseMayWriteIsAskedOfTheAccessListAndEveryMember) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make users and groups";
  Accounts made;
  const Account alone = made.user(), other = made.user();
  const Account listing = made.user();  // its group lists `other`
  made.join(other.name, listing.name);
  const Account sharing = made.user();  // its group is another user's primary group
  made.user(sharing.name);
  const Account doubled = made.user();  // a second entry on its gid (groupadd -o) lists `other`
  made.join(other.name, made.groupOn(doubled.gid));
  const std::string withOther = made.group(), empty = made.group();
  made.join(other.name, withOther);
  const auto acl = [](const std::string& entries) {
    return [entries](const std::string& box) { sh("setfacl -m " + entries + " " + box); };
  };
  const auto groupMay = [](const std::string& box) { modeOf(box, 0770); };
  struct Case {
    const char* what;
    const Account& user;
    std::function<void(const std::string& box)> prepare;  // lets others write in the user's folder (0700) or not
    bool followed;
  };
  const Case cases[] = {
      {"the user's own group may write", alone, groupMay, true},
      {"the user's group lists another user", listing, groupMay, false},
      {"the user's group is another user's primary group", sharing, groupMay, false},
      {"a second entry on the user's gid lists another user", doubled, groupMay, false},
      {"an access-list entry lets another user write", alone, acl("u:" + other.name + ":rwx"), false},
      {"the access list's mask keeps that user from writing", alone, acl("u:" + other.name + ":rwx,m::rx"), true},
      {"an access-list entry names the user", alone, acl("u:" + alone.name + ":rwx"), true},
      {"an access-list entry lets a group with another member write", alone, acl("g:" + withOther + ":rwx"), false},
      {"an access-list entry lets a group of no members write", alone, acl("g:" + empty + ":rwx"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    modeOf(dir.path(), 0755);
    for (const char* folder : {"home", "box", "disk/cache"}) makeDirs(dir / folder);
    for (const char* folder : {"home", "box", "disk", "disk/cache"}) ownerOf(dir / folder, c.user.uid, c.user.gid);
    modeOf(dir / "box", 0700);
    fs::create_directory_symlink(dir / "disk/cache", dir / "box/cache");
    c.prepare(dir / "box");

    const auto run = runCopy(rootAsUser, {c.user.name, dir / "box/cache"},
                             {.environment = {{"HOME", dir / "home"},
                                              {"XDG_CACHE_HOME", std::nullopt},
                                              {"XDG_DATA_HOME", std::nullopt},
                                              {"XDG_CONFIG_HOME", std::nullopt},
                                              {"XDG_STATE_HOME", std::nullopt}}});
    ASSERT_TRUE(run.exitedWith(0)) << run.status;
    EXPECT_EQ(run.out, c.followed ? "followed " + (dir / "disk/cache")
                                  : (dir / "box") + " can be written by other users" + madeIt);
  }
}

// No link needs to be on the way for someone else to swap a root: whoever may write in a folder on
// it renames one of the user's folders into the root's name (~/Documents into ~/.cache) or changes
// what is in it. So the way to every root is judged as a link's is, sticky folders as the kernel
// treats them: no one else may rename the user's folder in one.
TEST(Roots, EveryRootsWayIsJudgedWithOrWithoutALink) {
  struct Case {
    const char* what;
    std::function<void(const std::string& dir)> prepare;  // <dir>/box/cache is the root, made 0700
    bool asRoot;          // it gives a folder to another user
    std::string refusal;  // empty: used; else with <dir> for the case's folder
  };
  const std::string swapped = ", so someone else could put another folder in its place";
  const std::string changed = ", so someone else could change what is in it";
  const Case cases[] = {
      {"a root in a folder of the user's", [](const std::string& dir) { modeOf(dir + "/box", 0755); }, false, ""},
      {"a root in a folder anyone may write in", [](const std::string& dir) { modeOf(dir + "/box", 0777); }, false,
       "it lies in <dir>/box, which can be written by other users" + swapped + " (chmod o-w <dir>/box stops that)"},
      {"a root in a folder in one anyone may write in", [](const std::string& dir) { modeOf(dir, 0777); }, false,
       "it lies in <dir>, which can be written by other users" + swapped + " (chmod o-w <dir> stops that)"},
      {"a root anyone may write in", [](const std::string& dir) { modeOf(dir + "/box/cache", 0777); }, false,
       "it can be written by other users" + changed + " (chmod o-w <dir>/box/cache stops that)"},
      {"a root of the user's in a sticky folder anyone may write in, as /tmp",
       [](const std::string& dir) { modeOf(dir + "/box", 01777); }, false, ""},
      {"a sticky root anyone may write in", [](const std::string& dir) { modeOf(dir + "/box/cache", 01777); }, false,
       "it can be written by other users" + changed + " (chmod o-w <dir>/box/cache stops that)"},
      {"a root not there yet in a sticky folder",
       [](const std::string& dir) { modeOf(dir + "/box", 01777), fs::remove_all(dir + "/box/cache"); }, false, ""},
      {"a root not there yet in a folder anyone may write in",
       [](const std::string& dir) { modeOf(dir + "/box", 0777), fs::remove_all(dir + "/box/cache"); }, false,
       "it lies in <dir>/box, which can be written by other users" + swapped + " (chmod o-w <dir>/box stops that)"},
      {"a root in another user's folder", [](const std::string& dir) { ownerOf(dir + "/box", nobody, 0); }, true,
       "it lies in <dir>/box, which belongs to nobody" + swapped},
      {"a root of another user's", [](const std::string& dir) { ownerOf(dir + "/box/cache", nobody, 0); }, true,
       "it belongs to nobody" + changed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.asRoot && ::geteuid() != 0) {
      std::cout << "not checked, as it needs root to give a folder away: " << c.what << "\n";
      continue;
    }
    TempDir dir;
    modeOf(dir.path(), 0755);
    makeDirs(dir / "box/cache/junk");
    modeOf(dir / "box/cache", 0700);
    const std::string name = dir / "box/cache";
    c.prepare(dir.path());

    const platform::TrustedRoot root = platform::trustedRoot(name);
    const HeldItem item = HeldItem::reach(name + "/junk");
    EXPECT_FALSE(root.followed());
    EXPECT_EQ(root.real, name);
    EXPECT_EQ(root.link, "");
    if (c.refusal.empty()) {
      EXPECT_FALSE(root.refused()) << root.sentence();
      EXPECT_NE(item.parent.failure().kind, Kind::untrusted) << item.parent.failure().sentence();
      continue;
    }
    std::string refusal = c.refusal;
    for (auto at = refusal.find("<dir>"); at != std::string::npos; at = refusal.find("<dir>", at))
      refusal.replace(at, 5, dir.path());
    EXPECT_EQ(root.refusal, Failure{refusal});
    EXPECT_EQ(item.parent.failure().kind, Kind::untrusted);
    EXPECT_EQ(item.parent.failure().sentence(), "Orvane doesn't use " + name + ": " + refusal);
  }
}

// A home others may write in leaves every root in it unused: another user renames ~/Documents to
// ~/.cache, and what the cache folder lists is the documents. Every root says the home's one
// sentence, with the command that mends it, so a listing says it once.
TEST(Roots, AHomeOthersMayWriteInLeavesItsRootsUnusedAndSaysHowToMendIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a user and a group";
  Accounts made;
  const Account other = made.user();
  struct Case {
    const char* what;
    std::function<void(const std::string& home)> open;
    std::string mend;  // the command, as bash reads it
  };
  const Case cases[] = {
      {"anyone may write in it", [](const std::string& home) { modeOf(home, 0777); }, "chmod o-w ~"},
      {"an access-list entry lets another user write",
       [&](const std::string& home) { sh("setfacl -m u:" + other.name + ":rwx " + home); },
       "setfacl -x u:" + other.name + " ~"},
      {"its group is another user's primary group",
       [&](const std::string& home) { ownerOf(home, 0, other.gid), modeOf(home, 0775); }, "chmod g-w ~"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FixtureHome home;
    for (const char* folder : {".cache/app", ".local/share", ".config", "Documents", "code"}) makeDirs(home / folder);
    c.open(home.path());
    const std::string said = "Orvane doesn't use your home folder, ~, nor anything in it: it can be written by other "
                             "users, so someone else could change what is in it (" + c.mend + " stops that)";
    std::vector<platform::TrustedRoot> roots = platform::userRoots();
    for (auto& folder : platform::userFolders()) roots.push_back(std::move(folder));
    roots.push_back(platform::trustedRoot(home / "code"));
    for (const platform::TrustedRoot& root : roots) {
      SCOPED_TRACE(root.name);
      EXPECT_TRUE(root.refused());
      EXPECT_EQ(root.sentence(), said);
    }
    for (const std::string& path : {home / ".cache/app", home / "code/x", home / "x"}) {
      const HeldItem item = HeldItem::reach(path);
      EXPECT_EQ(item.parent.failure().kind, Kind::untrusted) << path;
      EXPECT_EQ(item.parent.failure().sentence(), said) << path;
    }
  }
}

// Roots are compared by the folders they are, however they are named: a setting (XDG_CACHE_HOME)
// names a folder as a link leads to one. The cache folder, whose entries are cleaned as caches, is
// not used where it is another root, holds one or lies in one (but the home, where it always lies),
// and says which.
TEST(Roots, RootsAreComparedByTheirFoldersHoweverTheyAreNamed) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> settings;              // variable → folder
    std::vector<std::pair<std::string, std::string>> links;  // the link → where it leads
    std::vector<std::string> asked;                           // the project roots
    std::string root;                                         // the root judged
    std::string answer;                                       // "used" or its refusal
  };
  const Case cases[] = {
      {"XDG_CACHE_HOME names a project root", {{"XDG_CACHE_HOME", "~/code"}}, {}, {"~/code"}, "~/code",
       "XDG_CACHE_HOME names it as your cache folder, and it is one of your project roots"},
      {"a project root in the cache folder", {}, {}, {"~/.cache/app"}, "~/.cache",
       "it holds ~/.cache/app, one of your project roots"},
      {"XDG_CACHE_HOME names a folder in a project root", {{"XDG_CACHE_HOME", "~/code/cache"}}, {}, {"~/code"},
       "~/code/cache", "XDG_CACHE_HOME names it as your cache folder, and it lies in ~/code, one of your project roots"},
      {"XDG_CACHE_HOME names a folder in Documents", {{"XDG_CACHE_HOME", "~/Documents/cache"}}, {}, {},
       "~/Documents/cache", "XDG_CACHE_HOME names it as your cache folder, and it lies in ~/Documents, your Documents folder"},
      {"XDG_CACHE_HOME names a folder holding the data folder", {{"XDG_CACHE_HOME", "~/.local"}}, {}, {}, "~/.local",
       "XDG_CACHE_HOME names it as your cache folder, and it holds ~/.local/share, your data folder"},
      {"XDG_CACHE_HOME names the home", {{"XDG_CACHE_HOME", "~"}}, {}, {}, "~",
       "XDG_CACHE_HOME names it as your cache folder, and it is your home folder"},
      {"XDG_DATA_HOME names Documents", {{"XDG_DATA_HOME", "~/Documents"}}, {}, {}, "~/Documents",
       "XDG_DATA_HOME names it as your data folder, and it is your Documents folder"},
      {"XDG_CACHE_HOME names a link into a project root", {{"XDG_CACHE_HOME", "~/c"}}, {{"~/c", "~/code/x"}},
       {"~/code"}, "~/c", "it leads into ~/code, one of your project roots"},
      {"XDG_CACHE_HOME elsewhere in the home, the home a project root", {{"XDG_CACHE_HOME", "~/big/cache"}}, {},
       {"~"}, "~/big/cache", "used"},
      {"the cache folder where it always is, the home a project root", {}, {}, {"~"}, "~/.cache", "used"},
      {"XDG_CACHE_HOME on another disk", {{"XDG_CACHE_HOME", "<dir>/cache"}}, {}, {"~/code"}, "<dir>/cache", "used"},
      // ~/.cache beside the folder XDG_CACHE_HOME names is a cache folder too.
      {"a project root in ~/.cache beside XDG_CACHE_HOME", {{"XDG_CACHE_HOME", "~/code"}}, {}, {"~/.cache/app"},
       "~/.cache", "it holds ~/.cache/app, one of your project roots"},
      {"~/.cache beside XDG_CACHE_HOME a project root", {{"XDG_CACHE_HOME", "~/big/cache"}}, {}, {"~/.cache"},
       "~/.cache", "it is one of your project roots"},
      {"the data folder led into ~/.cache beside XDG_CACHE_HOME",
       {{"XDG_CACHE_HOME", "~/big/cache"}, {"XDG_DATA_HOME", "~/data"}}, {{"~/data", "~/.cache/app"}}, {}, "~/.cache",
       "it holds ~/.cache/app, where your data folder, ~/data, leads"},
      {"~/.cache beside XDG_CACHE_HOME, the home a project root", {{"XDG_CACHE_HOME", "~/big/cache"}}, {}, {"~"},
       "~/.cache", "used"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FixtureHome home;
    TempDir dir;
    const auto named = [&](const std::string& path) { return caseFolder(path, home.path(), dir.path()); };
    for (const char* folder : {".cache/app", ".local/share", "Documents/cache", "code/x", "code/cache", "big/cache"})
      makeDirs(home / folder);
    makeDirs(dir / "cache");
    for (const auto& [link, target] : c.links) fs::create_directory_symlink(named(target), named(link));
    std::vector<std::unique_ptr<ScopedEnv>> settings;
    for (const auto& [variable, folder] : c.settings) settings.push_back(std::make_unique<ScopedEnv>(variable, named(folder)));
    platform::userRoots();  // as main resolves them at start
    platform::userFolders();
    for (const auto& root : c.asked) platform::projectRoot(named(root));

    const platform::TrustedRoot root = platform::trustedRoot(named(c.root));
    if (c.answer == "used") {
      EXPECT_FALSE(root.refused()) << root.sentence();
      continue;
    }
    EXPECT_EQ(root.refusal, Failure{c.answer});
    const bool aLink = std::any_of(c.links.begin(), c.links.end(), [&](const auto& link) { return link.first == c.root; });
    EXPECT_EQ(root.sentence(), (aLink ? "Orvane doesn't follow the link " : "Orvane doesn't use ") +
                                   (c.root == "~" ? "your home folder, ~, nor anything in it" : c.root) + ": " + c.answer);
    EXPECT_EQ(HeldItem::reach(named(c.root) + "/x/y").parent.failure().kind, Kind::untrusted);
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

// A root whose link leads to another root's folder, into it or above it, where their names don't
// say so, isn't followed and says which: ~/.cache made a link to ~/.local/share would clean the data
// folder's keyrings and fonts as caches. The roots are asked for in the order given, as main and the
// listings ask for them; what each answers then doesn't depend on that order.
TEST(Roots, ARootLeadingIntoAnotherIsNotFollowed) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> links;  // the link → where it leads, made there
    std::vector<std::string> asked;                           // besides the user's own roots
    std::map<std::string, std::string> answers;               // "followed", "not followed" or the refusal
  };
  const Case cases[] = {
      {"the cache folder led to the data folder", {{"~/.cache", "~/.local/share"}}, {},
       {{"~/.cache", "it leads to ~/.local/share, your data folder"}, {"~/.local/share", "not followed"}}},
      {"the cache folder led into the data folder", {{"~/.cache", "~/.local/share/app"}}, {},
       {{"~/.cache", "it leads into ~/.local/share, your data folder"}}},
      {"the data folder led into the cache folder", {{"~/.local/share", "~/.cache/data"}}, {},
       {{"~/.local/share", "it leads into ~/.cache, your cache folder"},
        {"~/.cache", "it holds ~/.cache/data, where your data folder, ~/.local/share, leads"}}},
      {"the data folder led to the cache folder", {{"~/.local/share", "~/.cache"}}, {},
       {{"~/.local/share", "it leads to ~/.cache, your cache folder"},
        {"~/.cache", "it is where your data folder, ~/.local/share, leads"}}},
      {"a project root led into the cache folder", {{"~/code", "~/.cache/code"}}, {"~/code"},
       {{"~/.cache", "it holds ~/.cache/code, where one of your project roots, ~/code, leads"}}},
      {"a project root led into Documents, which only lists what it holds", {{"~/code", "~/Documents/code"}}, {"~/code"},
       {{"~/Documents", "not followed"}}},
      {"the cache folder led to Documents", {{"~/.cache", "~/Documents"}}, {},
       {{"~/.cache", "it leads to ~/Documents, your Documents folder"}}},
      {"the cache folder led into a project root", {{"~/.cache", "<dir>/data/code/x"}}, {"<dir>/data", "~/.cache"},
       {{"~/.cache", "it leads into <dir>/data, one of your project roots"}, {"<dir>/data", "not followed"}}},
      {"the same, the project root asked for last", {{"~/.cache", "<dir>/data/code/x"}}, {"~/.cache", "<dir>/data"},
       {{"~/.cache", "it leads into <dir>/data, one of your project roots"}, {"<dir>/data", "not followed"}}},
      {"the cache folder led above Downloads, led elsewhere too",
       {{"~/.cache", "<dir>/disk"}, {"~/Downloads", "<dir>/disk/Downloads"}}, {},
       {{"~/.cache", "it leads to <dir>/disk, which holds your Downloads folder"}, {"~/Downloads", "followed"}}},
      {"a project root led above the cache folder, led elsewhere too",
       {{"~/code", "<dir>/disk"}, {"~/.cache", "<dir>/disk/cache"}}, {"~/code"},
       {{"~/code", "it leads to <dir>/disk, which holds your cache folder"}, {"~/.cache", "followed"}}},
      // Roots of one kind may share a folder: their walks treat what is there alike.
      {"Documents and Downloads led to one folder", {{"~/Documents", "<dir>/disk"}, {"~/Downloads", "<dir>/disk"}}, {},
       {{"~/Documents", "followed"}, {"~/Downloads", "followed"}}},
      {"a project root led to another", {{"~/code", "<dir>/disk/work"}}, {"<dir>/disk/work", "~/code"},
       {{"~/code", "followed"}, {"<dir>/disk/work", "not followed"}}},
      {"nested project roots", {}, {"~/code", "~/code/work"}, {{"~/code", "not followed"}, {"~/code/work", "not followed"}}},
      {"nested project roots, the outer led elsewhere", {{"~/code", "<dir>/disk/code"}}, {"~/code/work", "~/code"},
       {{"~/code", "followed"}, {"~/code/work", "followed"}}},
      {"the cache folder led elsewhere in the home", {{"~/.cache", "~/big/cache"}}, {}, {{"~/.cache", "followed"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FixtureHome home;
    TempDir dir;
    const auto named = [&](const std::string& path) { return caseFolder(path, home.path(), dir.path()); };
    const auto shown = [&](std::string words) {
      for (auto at = words.find("<dir>"); at != std::string::npos; at = words.find("<dir>", at))
        words.replace(at, 5, dir.path());
      return words;
    };
    for (const char* folder : {".cache", ".local/share", "Documents", "code/work"}) makeDirs(home / folder);
    makeDirs(dir / "data/code/x");
    makeDirs(dir / "disk/work");
    makeDirs(dir / "disk/code/work");
    for (const auto& [link, target] : c.links) {
      makeDirs(named(target));
      fs::remove_all(named(link));
      fs::create_directory_symlink(named(target), named(link));
    }
    platform::userRoots();  // as main resolves them at start
    platform::userFolders();
    for (const auto& root : c.asked) platform::trustedRoot(named(root));

    for (const auto& [name, answer] : c.answers) {
      SCOPED_TRACE(name);
      const platform::TrustedRoot root = platform::trustedRoot(named(name));
      if (answer == "followed") {
        EXPECT_TRUE(root.followed()) << root.sentence();
      } else if (answer == "not followed") {
        EXPECT_FALSE(root.followed());
        EXPECT_FALSE(root.refused()) << root.sentence();
      } else {
        EXPECT_EQ(root.refusal, Failure{shown(answer)});
        const bool aLink = std::any_of(c.links.begin(), c.links.end(), [&](const auto& link) { return link.first == name; });
        EXPECT_EQ(root.link, aLink ? named(name) : "");
        EXPECT_EQ(HeldItem::reach(named(name) + "/x").parent.failure().kind, Kind::untrusted);
      }
    }
  }
}

// A home reached through a link the system made (/home → /var/home) is followed, and the roots in
// it with it: they lie where their names say.
TEST(Roots, TheRootsOfAHomeReachedThroughALinkAreFollowed) {
  TempDir dir;
  makeDirs(dir / "var/home/me/.cache");
  makeDirs(dir / "var/home/me/.local/share");
  fs::create_directory_symlink(dir / "var/home", dir / "home");
  ScopedEnv homeVariable("HOME", dir / "home/me");
  ScopedEnv cache("XDG_CACHE_HOME", std::nullopt), data("XDG_DATA_HOME", std::nullopt);
  for (const platform::TrustedRoot& root : platform::userRoots()) {
    SCOPED_TRACE(root.name);
    EXPECT_TRUE(root.followed()) << root.sentence();
    EXPECT_EQ(root.real, dir / ("var/home/me" + root.name.substr((dir / "home/me").size())));
  }
  EXPECT_EQ(HeldItem::reach(dir / "home/me/.cache/x").parent.path(), dir / "var/home/me/.cache");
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
