/*
 * Exercises the uninstaller against a fixture home: finding .app bundles, matching leftover
 * folders by name and identifier in macOS and Linux layouts, spotting orphaned identifier folders,
 * building the provider's groups, and moving an app and its leftovers to the Trash. The helpers
 * write fake bundles and reduce results to sorted names or base-relative paths, so expectations
 * read as literals. The last tests run the real removal path. A spawned process poses as the
 * running app, and Road seams swap folders for links between listing and work. The tests then
 * check what moved, what stayed, the result line and the history record.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include "core/CleanupList.h"
#include "core/History.h"
#include "core/MainQueue.h"
#include "core/Road.h"
#include "fixtures/Fixtures.h"
#include "platform/Format.h"
#include "platform/Paths.h"
#include "providers/general/Uninstaller.h"

// Passed to posix_spawn so the spawned copy inherits this process's environment.
extern char** environ;

using namespace orvane;
using namespace orvane::testing;

namespace {

// Keys and values go in as raw text, so they must hold no XML markup.
std::string plist(const std::vector<std::pair<std::string, std::string>>& keys) {
  std::string body = R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict>)";
  for (const auto& [key, value] : keys) body += "<key>" + key + "</key><string>" + value + "</string>";
  return body + "</dict></plist>";
}

// CFBundleIdentifier is written only when bid is non-empty, which lets a test build a bundle with
// no identifier; the 5000-byte executable gives every bundle a measurable size.
std::string makeApp(const std::string& folder, const std::string& name, const std::string& bid,
                    const std::string& version = "1.0") {
  std::string path = folder + "/" + name + ".app";
  std::vector<std::pair<std::string, std::string>> keys = {{"CFBundleShortVersionString", version}};
  if (!bid.empty()) keys.push_back({"CFBundleIdentifier", bid});
  writeFile(path + "/Contents/Info.plist", plist(keys));
  writeFile(path + "/Contents/MacOS/" + name, std::string(5000, 'x'));
  return path;
}

// Sorted so comparisons don't depend on the order findApps returns.
std::vector<std::string> names(const std::vector<Uninstaller::App>& apps) {
  std::vector<std::string> result;
  for (const auto& app : apps) result.push_back(app.name);
  std::sort(result.begin(), result.end());
  return result;
}

// Each path must begin with base plus a slash: base "/h/Library" turns "/h/Library/Logs/X" into
// "Logs/X".
std::vector<std::string> relativeTo(const std::string& base, std::vector<std::string> paths) {
  for (auto& path : paths) path = path.substr(base.size() + 1);
  return paths;
}

}  // namespace

TEST(UninstallerApps, FindsBundlesOneLevelDownAndSkipsLinksAndItself) {
  FixtureHome home;
  std::string apps = home / "Applications";
  makeApp(apps, "Editor", "com.example.editor");
  makeApp(apps + "/Suite", "Tool", "com.example.tool");
  // Two folders below Applications, so it must not be found, while Suite/Tool one level down is.
  makeApp(apps + "/Suite/Extras", "Deep", "com.example.deep");
  // Self carries the uninstaller's own identifier and Orvane its name without any identifier;
  // neither may be listed.
  makeApp(apps, "Self", "LOCAL.ORVANE");
  makeApp(apps, "Orvane", "");
  // A bundle with no Info.plist still counts, with no identifier or version and its folder name as
  // its only name.
  writeFile(apps + "/Bare.app/Contents/MacOS/Bare", "bin");
  makeApp(home / "elsewhere", "Linked", "com.example.linked");
  // Linked.app reaches the folder only through a symlink and is expected to be skipped.
  ASSERT_EQ(::symlink((home / "elsewhere/Linked.app").c_str(), (apps + "/Linked.app").c_str()), 0);

  auto found = Uninstaller::findApps();
  EXPECT_EQ(names(found), (std::vector<std::string>{"Bare", "Editor", "Tool"}));
  auto bare = std::find_if(found.begin(), found.end(), [](const auto& a) { return a.name == "Bare"; });
  EXPECT_EQ(bare->bundleID, std::nullopt);
  EXPECT_EQ(bare->version, std::nullopt);
  EXPECT_EQ(bare->names, std::vector<std::string>{"Bare"});
}

TEST(UninstallerLeftovers, NameAndIdentifierLocations) {
  FixtureHome home;
  std::string lib = home / "Library";
  // Decoys sit beside matches: Group Containers/com.example.application shares only a text prefix,
  // and the LaunchAgents plists named exactly after an entry of the third argument are expected to
  // be left out.
  for (const char* rel : {"Application Support/Widgetizer", "Logs/Widgetizer", "Application Support/Mail",
                          "Caches/com.example.app", "Preferences/com.example.app.plist",
                          "LaunchAgents/com.example.app.agent.plist", "LaunchAgents/com.example.app.plist",
                          "LaunchAgents/com.example.app.other.plist", "Group Containers/ABCDE12345.com.example.app/x",
                          "Group Containers/group.com.example.app/x", "Group Containers/com.example.application/x",
                          "Containers/com.example.app/x"})
    writeFile(lib + "/" + rel, "x");
  auto found = Uninstaller::leftovers("com.example.app", {"Widgetizer", "Mail", "Go", "Foo/Bar", "com.example.app"},
                                      {"com.example.app", "com.example.app.other"}, {});
  // Compared unsorted, so the order leftovers returns is part of the contract;
  // Containers/com.example.app comes back as the folder, not the file inside it.
  EXPECT_EQ(relativeTo(lib, found),
            (std::vector<std::string>{"Application Support/Widgetizer", "Logs/Widgetizer", "Caches/com.example.app",
                                      "Preferences/com.example.app.plist", "Containers/com.example.app",
                                      "LaunchAgents/com.example.app.agent.plist",
                                      "Group Containers/ABCDE12345.com.example.app",
                                      "Group Containers/group.com.example.app"}));
  EXPECT_TRUE(Uninstaller::leftovers("myapp", {}, {}, {}).empty()) << "an identifier without a dot finds nothing";
  // The shared list holds "widgetizer" in lower case, yet it still keeps "Widgetizer" from
  // matching.
  EXPECT_TRUE(Uninstaller::leftovers(std::nullopt, {"Widgetizer"}, {}, {"widgetizer"}).empty())
      << "a name two apps share is nobody's";
}

// Electron and other apps keep their support files under ~/.config or ~/.local/share on Linux, their
// caches under ~/.cache and their logs under ~/.local/state.
TEST(UninstallerLeftovers, WhereLinuxKeepsThem) {
  FixtureHome home;
  for (const char* rel : {".config/Widgetizer/x", ".local/share/Widgetizer/x", ".local/state/Widgetizer/x",
                          ".cache/com.example.app/x", "Library/Application Support/Widgetizer/x"})
    writeFile(home / rel, "x");
  auto found = Uninstaller::leftovers("com.example.app", {"Widgetizer"}, {"com.example.app"}, {});
  // Both Linux folders for a name come before the macOS one, and the state and cache folders
  // follow, as this exact order shows.
  EXPECT_EQ(relativeTo(home.path(), found),
            (std::vector<std::string>{".config/Widgetizer", ".local/share/Widgetizer",
                                      "Library/Application Support/Widgetizer", ".local/state/Widgetizer",
                                      ".cache/com.example.app"}));
  // com.example.gone has a container and a cache, so it is an orphan; cacheonly and
  // com.example.app have only caches.
  writeFile(home / "Library/Containers/com.example.gone/x", "x");
  writeFile(home / ".cache/com.example.gone/x", "x");
  writeFile(home / ".cache/com.example.cacheonly/x", "x");
  // An empty installed set means no identifier is claimed by an app.
  auto orphans = Uninstaller::orphans({});
  ASSERT_EQ(orphans.size(), 1u) << "a cache alone makes no orphan";
  EXPECT_EQ(relativeTo(home.path(), orphans[0].paths),
            (std::vector<std::string>{"Library/Containers/com.example.gone", ".cache/com.example.gone"}));
}

TEST(UninstallerOrphans, RecognisesIdentifiersAndAnchors) {
  struct Case {
    std::string name;
    bool id;
  };
  // The cases vary the first segment's case, length and digits, add an empty segment and a space,
  // and allow hyphens, underscores and digits in later segments.
  for (const auto& c : std::vector<Case>{{"com.example.gone", true}, {"io.x.y", true}, {"Com.example.gone", false},
                                         {"c.example.gone", false}, {"example.gone", false}, {"com..example", false},
                                         {"company.example.gone", false}, {"x1.example.gone", false},
                                         {"com.exa mple.gone", false}, {"com.ex-am_ple.g0ne", true}})
    EXPECT_EQ(Uninstaller::looksLikeBundleID(c.name), c.id) << c.name;

  FixtureHome home;
  std::string lib = home / "Library";
  // The container and cache for com.example.gone differ in case yet are expected to form one
  // orphan named by the container's spelling; the other Containers entries are expected not to be
  // reported.
  for (const char* rel : {"Containers/com.Example.Gone/x", "Caches/com.example.gone/x", "Caches/com.example.cacheonly/x",
                          "Containers/com.apple.Safari/x", "Containers/com.example.syncer/x",
                          "Containers/com.example.AgentTool/x", "Containers/com.vendor.kept/x",
                          "Saved Application State/org.old.thing.savedState/x", "Preferences/org.old.thing.plist"})
    writeFile(lib + "/" + rel, "x");
  // A plain file named like an identifier under Containers is not an orphan.
  writeFile(lib + "/Containers/com.example.file", "not a folder");
  auto found = Uninstaller::orphans({"com.vendor.editor"});
  // Sorting by bid puts "com.Example.Gone" first, since 'c' < 'o'.
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.bid < b.bid; });
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].bid, "com.Example.Gone");
  EXPECT_EQ(relativeTo(lib, found[0].paths),
            (std::vector<std::string>{"Containers/com.Example.Gone", "Caches/com.example.gone"}));
  EXPECT_EQ(found[1].bid, "org.old.thing");
  // The ".savedState" suffix is dropped to reach the identifier, which then pulls in the matching
  // Preferences plist.
  EXPECT_EQ(relativeTo(lib, found[1].paths),
            (std::vector<std::string>{"Saved Application State/org.old.thing.savedState",
                                      "Preferences/org.old.thing.plist"}));
}

TEST(UninstallerProvider, GroupsBadgesAndDetails) {
  FixtureHome home;
  std::string apps = home / "Applications";
  makeApp(apps, "Widgetizer", "com.example.widgetizer", "2.1");
  makeApp(apps + "/Copies", "Twin", "com.example.twin");
  // An identifier differing from the other Twin only in case marks the two as copies of one app.
  makeApp(apps, "Twin", "COM.EXAMPLE.TWIN");
  std::string old = makeApp(apps, "Oldie", "org.old.oldie");
  // A _MASReceipt inside the bundle is what the "App Store" badge is expected from.
  writeFile(old + "/Contents/_MASReceipt/receipt", "r");
  writeFile(home / "Library/Application Support/Widgetizer/data", std::string(20000, 'd'));
  writeFile(home / "Library/Caches/com.example.widgetizer/c", std::string(20000, 'c'));
  writeFile(home / "Library/Containers/net.gone.app/data", std::string(3000, 'g'));
  // The plist is fresh and the bundle folder 183 days old, so the staleness badge must follow the
  // bundle's own age.
  setAge(old + "/Contents/Info.plist", 0);
  setAge(old, 183 * 86'400.0);

  auto result = Uninstaller::load();
  EXPECT_EQ(result.note, std::nullopt);
  // One group for apps and one for orphans.
  ASSERT_EQ(result.groups.size(), 2u);
  const auto& items = result.groups[0]->items();
  ASSERT_EQ(items.size(), 4u);
  // Widgetizer wins on its 40000 bytes of leftovers, measured beside the bundles that all hold one
  // 5000-byte binary.
  EXPECT_EQ(items[0].name, "Widgetizer") << "largest first";
  EXPECT_EQ(items[0].detail.substr(0, 5), "v2.1 ");
  // The two locations are its Application Support folder and its Caches folder.
  EXPECT_NE(items[0].detail.find(" · 2 leftover locations"), std::string::npos) << items[0].detail;
  for (const auto& item : items) {
    EXPECT_FALSE(item.selected);
    EXPECT_EQ(item.restoreHint, "In the Trash until emptied; reinstall from the developer's site") << item.name;
    if (item.name == "Twin") {
      EXPECT_NE(item.detail.find("another copy is installed, so its data is kept"), std::string::npos);
    }
    if (item.name == "Oldie") {
      EXPECT_EQ(item.badges, (std::vector<Badge>{{"not opened in 6+ months", Badge::Tone::warn},
                                                 {"App Store", Badge::Tone::info}}));
    }
  }
  const auto& orphans = result.groups[1]->items();
  ASSERT_EQ(orphans.size(), 1u);
  EXPECT_EQ(orphans[0].id, "orphan:net.gone.app");
  // rfind at position 0 checks for a prefix, since the age text after it varies.
  EXPECT_EQ(orphans[0].detail.rfind("Containers · last changed ", 0), 0u) << orphans[0].detail;
  EXPECT_EQ(orphans[0].action.kind, OrvAction::Kind::trash);
}

TEST(UninstallerProvider, NoAppsSaysSo) {
  FixtureHome home;
  auto result = Uninstaller::load();
  // With no bundles there are no groups, only the note.
  EXPECT_TRUE(result.groups.empty());
  // No macOS folder is named to a Linux user as if it held their programs.
  EXPECT_EQ(result.note, "Orvane uninstalls macOS apps (.app bundles) only, and found none. Remove programs you "
                         "installed with your package manager, Flatpak or Snap with that tool.");
}

TEST(Uninstall, AsksARunningCopyToQuitThenTrashesAppAndLeftovers) {
  FixtureHome home;
  std::string app = makeApp(home / "Applications", "Sleeper", "com.example.sleeper");
  std::string binary = app + "/Contents/MacOS/sleeper";
  // Copying sleep makes a real process whose executable lies inside the bundle.
  sh("cp /bin/sleep '" + binary + "'");
  writeFile(home / "Library/Caches/com.example.sleeper/c", "c");
  // posix_spawn returns once the app's binary runs in the child, so it answers as the app at once.
  pid_t pid = -1;
  const char* argv[] = {binary.c_str(), "60", nullptr};
  ASSERT_EQ(posix_spawn(&pid, binary.c_str(), nullptr, nullptr, const_cast<char* const*>(argv), environ), 0);
  std::thread reaper([pid] { waitpid(pid, nullptr, 0); });  // a zombie would still answer as alive
  auto result = Uninstaller::load();
  ASSERT_FALSE(result.groups.empty());
  ASSERT_FALSE(result.groups[0]->items().empty());
  const auto& item = result.groups[0]->items()[0];
  ASSERT_FALSE(item.badges.empty());
  // The running badge is expected ahead of any other.
  EXPECT_EQ(item.badges.front(), (Badge{"running", Badge::Tone::danger}));
  EXPECT_EQ(item.warning, "Sleeper is running and will be asked to quit");

  // nullopt means the uninstall reported no failure.
  EXPECT_EQ(item.action.perform(), std::nullopt);
  // waitpid in the reaper returns only once the sleeper has exited, so this join shows the quit
  // request worked; otherwise it blocks until sleep's 60 seconds end.
  reaper.join();
  EXPECT_FALSE(exists(app));
  EXPECT_FALSE(exists(home / "Library/Caches/com.example.sleeper"));
  // The bundle is expected in the freedesktop Trash under the home.
  EXPECT_TRUE(exists(home / ".local/share/Trash/files/Sleeper.app"));
}

TEST(Uninstall, SucceedsWhenTheAppIsGoneAndCountsTheLeftoversThatMoved) {
  FixtureHome home;
  writeFile(home / "Library/Caches/com.example.gone/c", "c");
  const ByteCount cache = duBytes(home / "Library/Caches/com.example.gone");
  // The app path was never created and Logs/missing doesn't exist; the call must still succeed.
  const auto outcome = Uninstaller::uninstall("Gone", Road::listing(home / "Applications/Gone.app"), "com.example.gone",
                                              {Road::listing(home / "Library/Caches/com.example.gone"),
                                               Road::listing(home / "Library/Logs/missing")});
  EXPECT_EQ(outcome.failed(), std::nullopt);
  EXPECT_TRUE(outcome.went());
  // Only the cache moved, so the byte count equals its size alone.
  EXPECT_EQ(outcome.bytes, cache);
  EXPECT_FALSE(exists(home / "Library/Caches/com.example.gone"));
}

// The app and its leftovers take the road's own moves to the Trash, guard included, and another
// process changes them between the listing and the work: a leftover swapped for a link to a folder
// outside stays, as what its name holds isn't what was listed; one that can't be moved (an
// immutable folder) stays, and one whose folder was swapped for a link to a folder outside isn't
// reached through it. The count, the message and the history record are what moved, what stayed is
// named, and nothing outside is touched.
TEST(Uninstall, CountsAndRecordsWhatMovedAndNamesWhatStayed) {
  constexpr long long MiB = 1'048'576;
  // The cache's stay message, present in every case because every case swaps the cache for a link.
  const std::string swapped =
      "~/.cache/com.example.widgetizer: com.example.widgetizer was left alone: what its name holds now isn't what was "
      "listed";
  struct Case {
    const char* what;
    bool immutable;    // ~/.local/share/Widgetizer can't be moved
    bool linkedFolder;  // ~/.config is swapped for a link to a folder outside
    const char* stayed;  // what else the message says stayed, beside the swapped cache
  };
  const Case cases[] = {
      {"a leftover swapped for a link", false, false, nullptr},
      {"and one reached through a folder swapped for a link", false, true,
       "~/.config/Widgetizer: Couldn't move Widgetizer to the Trash: a link took the place of ~/.config"},
      {"and one that can't be moved", true, false, "~/.local/share/Widgetizer: Couldn't move Widgetizer to the Trash"},
  };
  // The immutable case comes last: where chattr can't make a folder immutable it ends the test.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FixtureHome home;
    TempDir outside;
    const std::string app = makeApp(home / "Applications", "Widgetizer", "com.example.widgetizer");
    const std::string settings = home / ".config/Widgetizer", cache = home / ".cache/com.example.widgetizer",
                      data = home / ".local/share/Widgetizer";
    allocateFile(settings + "/settings", 2 * MiB);
    allocateFile(cache + "/blob", 3 * MiB);
    allocateFile(data + "/db", MiB);
    const auto result = Uninstaller::load();
    ASSERT_FALSE(result.groups.empty());
    ASSERT_EQ(result.groups[0]->items().size(), 1u);
    const OrvItem item = result.groups[0]->items()[0];
    std::vector<std::string> frees = item.action.frees;
    std::sort(frees.begin(), frees.end());
    // The sort puts the dotted folders before "Applications" because '.' sorts before 'A'.
    ASSERT_EQ(frees, (std::vector<std::string>{cache, settings, data, app}));
    // Skipping here is why the immutable case comes last in cases.
    if (c.immutable && std::system(("chattr +i '" + data + "' 2>/dev/null").c_str()) != 0)
      GTEST_SKIP() << "chattr +i not supported here";
    // The destructor clears the flag so the home can be removed even after a failed expectation;
    // the trailing true keeps sh quiet when chattr fails.
    struct Unstick {
      std::string path;
      ~Unstick() { sh("chattr -i '" + path + "' 2>/dev/null; true"); }
    } unstick{data};
    // Measured before the seam moves anything, so the sizes are those of what was listed.
    const ByteCount appBytes = duBytes(app), settingsBytes = duBytes(settings), dataBytes = duBytes(data),
                    cacheBytes = duBytes(cache);
    // beforeWork runs after listing and before the moves, imitating another process changing the
    // disk.
    Road::setSeams({.beforeWork = [&](const Road::Item&) {
      std::filesystem::rename(cache, outside / "cache");
      std::filesystem::create_directory_symlink(outside / "cache", cache);
      if (!c.linkedFolder) return;
      std::filesystem::rename(home / ".config", outside / "config");
      std::filesystem::create_directory_symlink(outside / "config", home / ".config");
    }});
    const Road::Result done = Road::run({.items = {Road::itemOf(item, "Developer")}});
    // Cleared so later cases and tests run without the swap.
    Road::setSeams({});

    const std::string trash = home / ".local/share/Trash/files";
    EXPECT_FALSE(platform::lexists(trash + "/com.example.widgetizer")) << "the link that took the cache's name stays";
    EXPECT_TRUE(std::filesystem::is_symlink(cache));
    // The cache never counts; in the linkedFolder case total is the app plus the 1 MiB data
    // folder.
    const ByteCount total = appBytes + (c.linkedFolder ? 0 : settingsBytes) + (c.immutable ? 0 : dataBytes);
    EXPECT_EQ(done.bytes, total);
    // One item, only partly moved.
    EXPECT_EQ(done.partial, 1);
    const std::string line = resultLine(done);
    std::string stayed = c.stayed ? c.stayed : "";
    // The swapped cache is always one stayed location, and a c.stayed entry makes it two.
    const std::string locations = c.stayed ? "2 leftover locations" : "1 leftover location";
    EXPECT_THAT(line, ::testing::StartsWith("Moved " + byteFormatter(total) + " to the Trash. 1 failed: Widgetizer: "
                                            "Moved to the Trash, but " + locations + " stayed: "));
    EXPECT_THAT(line, ::testing::HasSubstr(swapped));
    if (c.stayed) {
      EXPECT_THAT(line, ::testing::HasSubstr(stayed));
    }
    const auto records = History::all();
    ASSERT_EQ(records.size(), 1u);
    // The record is named by the app's path and holds only the bytes that moved.
    EXPECT_EQ(records[0].name, app);
    EXPECT_EQ(records[0].bytes, total);
    EXPECT_TRUE(records[0].partial);

    EXPECT_FALSE(exists(app));
    EXPECT_TRUE(exists(trash + "/Widgetizer.app/Contents/Info.plist"));
    // The data folder remains only when it was made immutable.
    EXPECT_EQ(exists(data), c.immutable);
    // The link was refused rather than followed, so the real folder outside is intact.
    EXPECT_EQ(duBytes(outside / "cache"), cacheBytes) << "the folder outside stays whole";
    if (c.linkedFolder) {
      EXPECT_EQ(duBytes(outside / "config/Widgetizer"), settingsBytes) << "so does this one";
    }
  }
}
