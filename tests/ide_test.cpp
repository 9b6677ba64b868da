/*
 * Builds home folders for IDELeftovers::load and checks the groups it returns. The groups are IDE
 * version folders (ids "ide-" plus the family), older editor extension versions (ids "ext-" plus
 * the editor), workspace data whose project is gone ("workspace-orphans") and older versions under
 * a GRADLE_USER_HOME style folder ("gradle-versions"). Each test lays folders through the IDETest
 * fixture and then inspects the titles, item order, badges, selection, restore hints and action
 * paths. The static helpers workspaceTarget and onUnpluggedDisk are also called directly with
 * hand-made inputs. One test runs the command-line "ide" screen over the same kind of layout.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "fixtures/Fixtures.h"
#include "fixtures/Results.h"
#include "providers/developer/IDELeftovers.h"

using namespace orvane;
using namespace orvane::testing;

namespace {

// GRADLE_USER_HOME is cleared for every test, so the gradle group always starts from the default
// ~/.gradle. library is initialised after home because it is declared after it, and it gives the
// macOS layout's Library path.
class IDETest : public ::testing::Test {
 protected:
  FixtureHome home;
  ScopedEnv gradleHome{"GRADLE_USER_HOME", std::nullopt};
  std::string library = home / "Library";

  // A folder holding one file of `bytes`; an empty folder for 0.
  void folder(const std::string& path, long long bytes = 4096) {
    // The folder is made first, so a size of 0 still leaves an empty folder behind, which the
    // empty-folder cases rely on.
    makeDirs(path);
    if (bytes > 0) allocateFile(path + "/data", bytes);
  }
};

TEST_F(IDETest, NothingFoundGivesTheNote) {
  // In an empty home no group is built, and the note takes the place of the groups.
  auto result = IDELeftovers::load();
  EXPECT_TRUE(result.groups.empty());
  EXPECT_EQ(result.note, "No old IDE versions, extensions or Gradle distributions found.");
}

// Two versions of one family: the newest, 2024.1, is listed first as the current version and left
// unselected. The older 2023.3 has only caches, is selected, and counts 3 blocks.
TEST_F(IDETest, JetBrainsCurrentAndOlderVersion) {
  auto oldCaches = library + "/Caches/JetBrains/IntelliJIdea2023.3";
  auto newCaches = library + "/Caches/JetBrains/IntelliJIdea2024.1";
  auto newConfig = library + "/Application Support/JetBrains/IntelliJIdea2024.1";
  folder(oldCaches, 3 * 4096);
  folder(newCaches, 4096);
  folder(newConfig, 4096);

  auto result = IDELeftovers::load();
  auto idea = findGroup(result, "ide-IntelliJIdea");
  ASSERT_TRUE(idea);
  // The note is unset once any group exists.
  EXPECT_FALSE(result.note);
  EXPECT_EQ(idea->title, "IntelliJ IDEA Ultimate");
  EXPECT_EQ(idea->subtitle, "Every update leaves the previous version's caches, settings and logs behind.");
  EXPECT_EQ(idea->icon, "hammer.circle");
  ASSERT_EQ(itemNames(idea), (std::vector<std::string>{"IntelliJ IDEA Ultimate 2024.1", "IntelliJ IDEA Ultimate 2023.3"}));

  const auto& current = idea->items()[0];
  EXPECT_EQ(current.id, newCaches);
  // One entry per folder, caches before settings, joined by " · ", with the home written as "~".
  EXPECT_EQ(current.detail, "~/Library/Caches/JetBrains/IntelliJIdea2024.1 · "
                            "~/Library/Application Support/JetBrains/IntelliJIdea2024.1");
  EXPECT_EQ(badgeTexts(current), (std::vector<std::string>{"current", "caches", "config"}));
  EXPECT_EQ(current.badges[0].tone, Badge::Tone::ok);
  EXPECT_FALSE(current.selected);
  // The item's id is the caches folder, but revealing opens the settings folder.
  EXPECT_EQ(current.revealPath, newConfig);
  // The size sums the version's caches and settings folders; the older item's freeable count is
  // checked only against its single folder.
  EXPECT_EQ(current.size, duBytes({newCaches, newConfig}));
  EXPECT_EQ(current.action.paths, (std::vector<std::string>{newCaches, newConfig}));
  EXPECT_EQ(current.restoreHint, "Caches rebuild on next launch");
  EXPECT_EQ(current.warning, "IntelliJ IDEA Ultimate 2024.1 is your current version; its settings, plugins and "
                             "caches will be deleted");

  const auto& older = idea->items()[1];
  EXPECT_EQ(badgeTexts(older), (std::vector<std::string>{"older version", "caches"}));
  EXPECT_EQ(older.badges[0].tone, Badge::Tone::warn);
  EXPECT_TRUE(older.selected);
  EXPECT_EQ(older.revealPath, oldCaches);
  EXPECT_EQ(older.freeable, duBytes(oldCaches));
  EXPECT_EQ(older.restoreHint, "Old IDE settings can't be restored");
  EXPECT_FALSE(older.warning);
}

TEST_F(IDETest, JetBrainsFamiliesAndNames) {
  auto jb = library + "/Application Support/JetBrains";
  auto google = library + "/Application Support/Google";
  // A family with a single version gets no group, even when that version has folders in all three
  // places. Under the other vendor folder, only names that this screen treats as IDE families
  // count.
  folder(library + "/Caches/JetBrains/GoLand2024.1");  // one version in all three places: no group
  folder(jb + "/GoLand2024.1");
  folder(library + "/Logs/JetBrains/GoLand2024.1");
  folder(google + "/Chrome2024.1");  // Google folders of other products
  folder(google + "/Chrome2024.2");
  folder(google + "/AndroidStudio2023.3");
  folder(library + "/Logs/Google/AndroidStudio2024.1");
  folder(jb + "/Fleet2024.1");
  // An empty version folder still counts as a version, and its size is the folder's own blocks
  // only.
  folder(jb + "/Fleet2024.2", 0);  // measures nothing, still listed
  folder(jb + "/PhpStorm2023.2");
  folder(jb + "/PhpStorm2023.10");
  folder(jb + "/IntelliJIdea2023");  // names that don't carry a version
  folder(jb + "/AndroidStudio4.2");
  folder(jb + "/Toolbox");
  folder(jb + "/WebStorm2023.1");
  // A plain file with a version-like name is no version, so WebStorm keeps one version and gets no
  // group.
  writeFile(jb + "/WebStorm2024.1", "a file, not a version folder");
  folder(jb + "/PyCharmCE2023.3");
  folder(jb + "/PyCharmCE2023.3.1");

  auto result = IDELeftovers::load();
  std::vector<std::string> ids;
  for (const auto& g : result.groups) ids.push_back(g->id);
  // The ids are sorted here because load orders groups by size, not by name.
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<std::string>{"ide-AndroidStudio", "ide-Fleet", "ide-PhpStorm", "ide-PyCharmCE"}));
  EXPECT_EQ(findGroup(result, "ide-AndroidStudio")->title, "Android Studio");
  EXPECT_EQ(itemNames(findGroup(result, "ide-AndroidStudio")),
            (std::vector<std::string>{"Android Studio 2024.1", "Android Studio 2023.3"}));
  // The current Android Studio version exists only under Logs, so its badges are "current" and
  // "logs".
  EXPECT_EQ(badgeTexts(findGroup(result, "ide-AndroidStudio")->items()[0]),
            (std::vector<std::string>{"current", "logs"}));
  EXPECT_EQ(findGroup(result, "ide-Fleet")->title, "Fleet");
  EXPECT_EQ(itemNames(findGroup(result, "ide-Fleet")), (std::vector<std::string>{"Fleet 2024.2", "Fleet 2024.1"}));
  EXPECT_EQ(findGroup(result, "ide-Fleet")->items()[0].size, duBytes(jb + "/Fleet2024.2"));  // the folder alone
  // The parts of a version compare as numbers: 2023.10 is newer than 2023.2, although it sorts
  // before it as text.
  EXPECT_EQ(itemNames(findGroup(result, "ide-PhpStorm")), (std::vector<std::string>{"PhpStorm 2023.10", "PhpStorm 2023.2"}));
  // A longer version that starts with the same parts is the newer one, so 2023.3.1 comes before
  // 2023.3.
  EXPECT_EQ(itemNames(findGroup(result, "ide-PyCharmCE")),
            (std::vector<std::string>{"PyCharm Community 2023.3.1", "PyCharm Community 2023.3"}));
  // An older version whose settings are there loses them.
  EXPECT_EQ(itemNamed(findGroup(result, "ide-PhpStorm"), "PhpStorm 2023.2")->warning,
            "Settings and plugins of PhpStorm 2023.2 are lost (newer versions already imported them)");
}

// On Linux a version's caches (with its logs inside) are under ~/.cache, its settings under
// ~/.config and its plugins under ~/.local/share.
TEST_F(IDETest, JetBrainsWhereLinuxKeepsThem) {
  auto oldCaches = home / ".cache/JetBrains/IntelliJIdea2023.1";
  auto newCaches = home / ".cache/JetBrains/IntelliJIdea2024.3";
  auto newConfig = home / ".config/JetBrains/IntelliJIdea2024.3";
  auto newPlugins = home / ".local/share/JetBrains/IntelliJIdea2024.3";
  // The old version's logs sit inside its caches folder, so they count toward the caches and add
  // no separate entry.
  folder(oldCaches + "/log", 2 * 4096);
  folder(newCaches, 4096);
  folder(newConfig, 4096);
  folder(newPlugins, 4096);
  // Toolbox carries no version, and the folders of other products under the same vendor folder
  // form no group.
  folder(home / ".local/share/JetBrains/Toolbox");
  folder(home / ".cache/Google/AndroidStudio2023.1");
  folder(home / ".config/Google/AndroidStudio2024.1");
  folder(home / ".config/Google/Chrome2024.1");

  auto result = IDELeftovers::load();
  auto idea = findGroup(result, "ide-IntelliJIdea");
  ASSERT_TRUE(idea);
  ASSERT_EQ(itemNames(idea),
            (std::vector<std::string>{"IntelliJ IDEA Ultimate 2024.3", "IntelliJ IDEA Ultimate 2023.1"}));
  const auto& current = idea->items()[0];
  EXPECT_EQ(current.detail, "~/.cache/JetBrains/IntelliJIdea2024.3 · ~/.config/JetBrains/IntelliJIdea2024.3 · "
                            "~/.local/share/JetBrains/IntelliJIdea2024.3");
  // The plugins folder under ~/.local/share adds a path but no badge of its own.
  EXPECT_EQ(badgeTexts(current), (std::vector<std::string>{"current", "caches", "config"})) << "one badge per kind";
  EXPECT_EQ(current.revealPath, newConfig);
  // Action paths follow the order caches, settings, plugins.
  EXPECT_EQ(current.action.paths, (std::vector<std::string>{newCaches, newConfig, newPlugins}));
  EXPECT_FALSE(current.selected);
  const auto& older = idea->items()[1];
  EXPECT_TRUE(older.selected);
  EXPECT_EQ(older.action.paths, (std::vector<std::string>{oldCaches}));
  EXPECT_EQ(older.freeable, duBytes(oldCaches));
  EXPECT_EQ(itemNames(findGroup(result, "ide-AndroidStudio")),
            (std::vector<std::string>{"Android Studio 2024.1", "Android Studio 2023.1"}));
  EXPECT_FALSE(findGroup(result, "ide-Chrome"));
}

// An IDE started from the desktop doesn't see an XDG_CACHE_HOME that a shell profile sets: its
// caches are in ~/.cache, which the screen lists beside the variable's folder. A ~/.cache that is
// one of the base folders, or holds one, is listed only as that.
TEST_F(IDETest, CachesInDotCacheWhileTheVariablePointsElsewhere) {
  auto oldCaches = home / ".cache/JetBrains/IntelliJIdea2023.1";
  auto newCaches = home / ".cache/JetBrains/IntelliJIdea2024.3";
  auto shellCaches = home / "xdg-cache/JetBrains/IntelliJIdea2024.3";
  folder(oldCaches, 2 * 4096);
  // Both cache folders hold 2024.3, and the screen must merge them into a single current item.
  folder(newCaches);
  folder(shellCaches);
  folder(home / ".cache/Google/AndroidStudio2023.1");
  folder(home / ".cache/Google/AndroidStudio2024.1");
  folder(home / ".cache/Google/Chrome2024.1");
  {
    ScopedEnv cache("XDG_CACHE_HOME", home / "xdg-cache");
    auto result = IDELeftovers::load();
    auto idea = findGroup(result, "ide-IntelliJIdea");
    ASSERT_TRUE(idea);
    ASSERT_EQ(itemNames(idea),
              (std::vector<std::string>{"IntelliJ IDEA Ultimate 2024.3", "IntelliJ IDEA Ultimate 2023.1"}));
    // The variable's folder comes first, then ~/.cache, within the one current item.
    EXPECT_EQ(idea->items()[0].action.paths, (std::vector<std::string>{shellCaches, newCaches}));
    EXPECT_FALSE(idea->items()[0].selected);
    EXPECT_EQ(idea->items()[1].action.paths, std::vector<std::string>{oldCaches});
    EXPECT_TRUE(idea->items()[1].selected);
    EXPECT_EQ(itemNames(findGroup(result, "ide-AndroidStudio")),
              (std::vector<std::string>{"Android Studio 2024.1", "Android Studio 2023.1"}));
    EXPECT_FALSE(findGroup(result, "ide-Chrome"));
  }
  // ~/.cache now holds the variable's folder, so ~/.cache is not searched beside it. Only
  // ~/.cache/xdg is searched, and it holds no versions, so the group disappears.
  ScopedEnv inside("XDG_CACHE_HOME", home / ".cache/xdg");
  EXPECT_FALSE(findGroup(IDELeftovers::load(), "ide-IntelliJIdea"));
}

TEST_F(IDETest, GoogleNamesUnderJetBrainsFormAGroup) {
  // The same names under the other vendor folder gave no group, so here the vendor folder decides
  // what counts as an IDE family.
  folder(library + "/Caches/JetBrains/Chrome2024.1");
  folder(library + "/Caches/JetBrains/Chrome2024.2");
  auto chrome = findGroup(IDELeftovers::load(), "ide-Chrome");
  ASSERT_TRUE(chrome);
  EXPECT_EQ(chrome->title, "Chrome");
}

TEST_F(IDETest, ExtensionVersions) {
  struct Case {
    std::string label;
    // Each folder gets one 4096-byte file, except those named in emptyFolders, which stay empty.
    std::vector<std::string> folders;  // in ~/.vscode/extensions, 4096 bytes each unless listed empty
    std::optional<std::string> extensionsJson;
    std::optional<std::string> obsolete;
    std::vector<std::string> emptyFolders;
    // The expected items in order, as pairs of item name and detail text.
    std::vector<std::pair<std::string, std::string>> listed;  // name, detail
  };
  // The platform suffix is part of the folder name, yet the "Superseded by" detail shows only the
  // version number.
  const std::string a = "example.linter-2.1.0-darwin-arm64", b = "example.linter-2.3.0-darwin-arm64";
  std::vector<Case> cases = {
      {"references win over version numbers", {a, b}, R"([{"relativeLocation":")" + a + R"("}])", {}, {},
       {{b, "Superseded by 2.1.0"}}},
      {"a reference through location.path", {a, b}, R"([{"location":{"path":"/x/)" + a + R"("}}])", {}, {},
       {{b, "Superseded by 2.1.0"}}},
      {"no list: the newest stays", {a, b}, std::nullopt, {}, {}, {{a, "Superseded by 2.3.0"}}},
      {"a malformed list: the newest stays", {a, b}, "[1, 2]", {}, {}, {{a, "Superseded by 2.3.0"}}},
      {"an empty list: the newest stays", {a, b}, "[]", {}, {}, {{a, "Superseded by 2.3.0"}}},
      {"ids compare in lower case", {"Foo.Bar-1.0.0", "foo.bar-1.1.0"}, std::nullopt, {}, {},
       {{"Foo.Bar-1.0.0", "Superseded by 1.1.0"}}},
      {"an id without a dot never counts", {"tool-1.2.3", "tool-1.3.0"}, std::nullopt, {}, {}, {}},
      {"installed once, referenced or not", {a}, "[]", {}, {}, {}},
      {"obsolete: true", {a}, std::nullopt, R"({")" + a + R"(": true})", {}, {{a, "Marked for removal by VS Code"}}},
      {"obsolete: false", {a}, std::nullopt, R"({")" + a + R"(": false, "other": 0})", {}, {}},
      {"an empty older folder gives no item", {a, b}, std::nullopt, {}, {a}, {}},
  };
  // SCOPED_TRACE labels each failure with its case. The rm -rf at the end of the loop runs even
  // after an EXPECT fails, so every case starts with no extensions folder.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto ext = home / ".vscode/extensions";
    for (const auto& name : c.folders)
      folder(ext + "/" + name, std::count(c.emptyFolders.begin(), c.emptyFolders.end(), name) ? 0 : 4096);
    if (c.extensionsJson) writeFile(ext + "/extensions.json", *c.extensionsJson);
    if (c.obsolete) writeFile(ext + "/.obsolete", *c.obsolete);

    auto vscode = findGroup(IDELeftovers::load(), "ext-VS Code");
    std::vector<std::pair<std::string, std::string>> listed;
    if (vscode)
      for (const auto& item : vscode->items()) listed.emplace_back(item.name, item.detail);
    EXPECT_EQ(listed, c.listed);
    if (vscode && !c.listed.empty()) {
      EXPECT_EQ(vscode->title, "VS Code Extensions");
      const auto& item = vscode->items()[0];
      EXPECT_EQ(item.id, ext + "/" + item.name);
      EXPECT_TRUE(item.selected);
      // An obsolete mark gives a badge different from the one for an older version.
      EXPECT_EQ(badgeTexts(item), (std::vector<std::string>{c.obsolete ? "obsolete" : "older version"}));
      EXPECT_EQ(item.restoreHint, "Reinstall the extension from the marketplace");
    }
    sh("rm -rf '" + ext + "'");
  }
}

TEST_F(IDETest, ExtensionsPerEditor) {
  folder(home / ".cursor/extensions/a.b-1.0.0", 4096);
  folder(home / ".cursor/extensions/a.b-2.0.0", 4096);
  // c.d-1.0.0 has three blocks and is expected ahead of a.b-1.0.0, which has one block.
  folder(home / ".cursor/extensions/c.d-1.0.0", 3 * 4096);
  folder(home / ".cursor/extensions/c.d-1.5.0", 4096);
  folder(home / ".windsurf/extensions/e.f-1.0.0", 4096);
  // A null mark lists the single install, while the "obsolete: false" case above lists nothing.
  writeFile(home / ".windsurf/extensions/.obsolete", R"({"e.f-1.0.0": null})");
  auto result = IDELeftovers::load();
  EXPECT_EQ(itemNames(findGroup(result, "ext-Cursor")), (std::vector<std::string>{"c.d-1.0.0", "a.b-1.0.0"}));
  EXPECT_EQ(itemNames(findGroup(result, "ext-Windsurf")), (std::vector<std::string>{"e.f-1.0.0"}));
  // Each editor's folder makes its own group, so with no ~/.vscode there is no VS Code group.
  EXPECT_FALSE(findGroup(result, "ext-VS Code"));
}

TEST_F(IDETest, WorkspaceTargets) {
  struct Case {
    std::string json;
    std::optional<std::string> target;
  };
  std::vector<Case> cases = {
      {R"({"folder":"file:///Users/someone/src/app"})", "/Users/someone/src/app"},
      {R"({"folder":"file:///Users/someone/My%20App"})", "/Users/someone/My App"},
      {R"({"folder":"file://host/share/app"})", "/share/app"},
      {R"({"workspace":"file:///Users/someone/all.code-workspace"})", "/Users/someone/all.code-workspace"},
      {R"({"folder":"file:///a","workspace":"file:///b"})", "/a"},
      {R"({"folder":3,"workspace":"file:///b"})", std::nullopt},
      {R"({"folder":"vscode-remote://ssh-remote+box/home/me/app"})", std::nullopt},
      {R"({"folder":"/Users/someone/app"})", std::nullopt},
      {R"({"other":"file:///a"})", std::nullopt},
      {R"(["file:///a"])", std::nullopt},
      {"not json", std::nullopt},
  };
  for (const auto& c : cases) {
    // Every case overwrites the same file, so workspaceTarget reads only the current case's JSON.
    writeFile(home / "ws/workspace.json", c.json);
    EXPECT_EQ(IDELeftovers::workspaceTarget(home / "ws/workspace.json"), c.target) << c.json;
  }
  // A file that is missing gives no target, with no error.
  EXPECT_EQ(IDELeftovers::workspaceTarget(home / "missing/workspace.json"), std::nullopt);
}

TEST_F(IDETest, WorkspaceDataOfDeletedProjects) {
  auto storage = library + "/Application Support/Code/User/workspaceStorage";
  auto gone = home / "src/gone";
  auto kept = home / "src/kept";
  makeDirs(kept);
  auto entry = [&](const std::string& name, const std::string& json, long long bytes) {
    writeFile(storage + "/" + name + "/workspace.json", json);
    allocateFile(storage + "/" + name + "/state.vscdb", bytes);
  };
  entry("aaa", R"({"folder":"file://)" + gone + R"("})", 2 * 4096);
  entry("bbb", R"({"folder":"file://)" + kept + R"("})", 4096);
  // These projects sit on disks that are not mounted, so their data is kept and not listed.
  entry("ccc", R"({"folder":"file:///Volumes/NoSuchDisk-orvane/proj"})", 4096);
  // Disks that Linux mounts below /media, /run/media and /mnt, none of them mounted here.
  entry("ccm", R"({"folder":"file:///media/someone/NoSuchDisk-orvane/proj"})", 4096);
  entry("ccr", R"({"folder":"file:///run/media/someone/NoSuchDisk-orvane/proj"})", 4096);
  entry("cct", R"({"folder":"file:///mnt/NoSuchDisk-orvane/proj"})", 4096);
  // Remote workspaces are never checked against this machine, so this entry is not listed.
  entry("ddd", R"({"folder":"vscode-remote://ssh-remote+box/home/me/app"})", 4096);
  // A workspace file that no longer exists is named after its last path component.
  entry("eee", R"({"workspace":"file:///nowhere-orvane/team.code-workspace"})", 4096);
  // Storage from a second editor joins the same group, and its badge carries that editor's name.
  writeFile(library + "/Application Support/Cursor/User/workspaceStorage/fff/workspace.json",
            R"({"folder":"file://)" + home.path() + R"(/src/other"})");
  allocateFile(library + "/Application Support/Cursor/User/workspaceStorage/fff/state.vscdb", 4096);

  auto orphans = findGroup(IDELeftovers::load(), "workspace-orphans");
  ASSERT_TRUE(orphans);
  EXPECT_EQ(orphans->title, "Editor workspace data for deleted projects");
  // The expected order matches the sizes: gone has 2 blocks and each of the others has 1.
  EXPECT_EQ(itemNames(orphans), (std::vector<std::string>{"gone", "team.code-workspace", "other"}));
  const auto& item = orphans->items()[0];
  EXPECT_EQ(item.id, storage + "/aaa");
  EXPECT_EQ(item.detail, "VS Code · ~/src/gone no longer exists");
  EXPECT_EQ(badgeTexts(item), (std::vector<std::string>{"VS Code", "orphaned"}));
  EXPECT_TRUE(item.selected);
  EXPECT_EQ(item.action.paths, (std::vector<std::string>{storage + "/aaa"}));
  EXPECT_EQ(itemNamed(orphans, "team.code-workspace")->detail,
            "VS Code · /nowhere-orvane/team.code-workspace no longer exists");
  EXPECT_EQ(badgeTexts(*itemNamed(orphans, "other")), (std::vector<std::string>{"Cursor", "orphaned"}));
}

TEST_F(IDETest, WorkspaceDataWhereLinuxKeepsIt) {
  auto storage = home / ".config/Code/User/workspaceStorage";
  // The same orphan check runs on the Linux location under ~/.config.
  writeFile(storage + "/aaa/workspace.json", R"({"folder":"file://)" + home / "src/gone" + R"("})");
  allocateFile(storage + "/aaa/state.vscdb", 4096);
  auto orphans = findGroup(IDELeftovers::load(), "workspace-orphans");
  ASSERT_TRUE(orphans);
  ASSERT_EQ(itemNames(orphans), (std::vector<std::string>{"gone"}));
  EXPECT_EQ(orphans->items()[0].id, storage + "/aaa");
}

// A folder on a disk below /media, /run/media or /mnt is gone for good only when that disk is
// mounted; otherwise the disk is unplugged and the editor's data for it is kept.
TEST_F(IDETest, UnpluggedDisks) {
  const std::vector<std::string> mounted = {"/", "/home", "/media/me/USB", "/mnt", "/run/media/me/Backup"};
  const std::vector<std::string> bare = {"/", "/home"};
  // mounts refers to the two vectors declared above, which outlive this array.
  const struct {
    std::string target;
    const std::vector<std::string>& mounts;
    bool unplugged;
  } cases[] = {
      {"/media/me/Stick/proj", mounted, true},
      {"/media/me/USB/proj", mounted, false},   // the disk is there, the folder is gone
      {"/media/me/USB", mounted, false},
      {"/media/Stick/proj", bare, true},
      {"/run/media/me/Backup/proj", mounted, false},
      {"/run/media/me/Other/proj", mounted, true},
      {"/mnt/data/proj", mounted, false},       // /mnt itself is a mounted disk
      {"/mnt/data/proj", bare, true},
      {"/home/me/proj", bare, false},
      {"/mediaX/proj", bare, false},
      {"/Volumes/NoSuchDisk-orvane/proj", bare, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IDELeftovers::onUnpluggedDisk(c.target, c.mounts), c.unplugged) << c.target;
}

TEST_F(IDETest, GradleVersions) {
  auto gradle = home / ".gradle";
  // The rc-1 build files under 8.4, so 8.4 is an older version, while the 8.5 folders stay because
  // 8.5 is the newest.
  folder(gradle + "/wrapper/dists/gradle-8.4-rc-1-all", 5 * 4096);
  folder(gradle + "/wrapper/dists/gradle-8.4-bin", 4 * 4096);
  folder(gradle + "/wrapper/dists/gradle-8.5-bin");  // both folders of the newest version stay
  folder(gradle + "/wrapper/dists/gradle-8.5-all");
  // The zip file, the modules-2 and jars-9 caches and the daemon's 9.0 file are not version
  // folders, so 9.0 does not become the newest version.
  writeFile(gradle + "/wrapper/dists/gradle-8.3.zip", "not a distribution folder name");
  folder(gradle + "/caches/8.4", 6 * 4096);
  folder(gradle + "/caches/8.5");
  folder(gradle + "/caches/modules-2", 9 * 4096);
  folder(gradle + "/caches/jars-9", 9 * 4096);
  folder(gradle + "/daemon/8.4", 2 * 4096);
  folder(gradle + "/daemon/8.5");
  writeFile(gradle + "/daemon/9.0", "a file");

  auto versions = findGroup(IDELeftovers::load(), "gradle-versions");
  ASSERT_TRUE(versions);
  EXPECT_EQ(versions->title, "Gradle Versions");
  EXPECT_EQ(versions->subtitle, "~/.gradle");
  // The expected order matches the sizes of 6, 5, 4 and 2 blocks.
  EXPECT_EQ(itemNames(versions), (std::vector<std::string>{"Gradle 8.4 cache", "Gradle 8.4-rc-1 distribution (all)",
                                                       "Gradle 8.4 distribution (bin)", "Gradle 8.4 daemon logs"}));
  const auto* dist = itemNamed(versions, "Gradle 8.4 distribution (bin)");
  EXPECT_EQ(dist->detail, "Re-downloaded if a project's wrapper still asks for 8.4");
  // Distributions come back only when a wrapper still asks for them, and they are left unselected,
  // unlike the selected cache.
  EXPECT_FALSE(dist->selected);
  EXPECT_EQ(badgeTexts(*dist), (std::vector<std::string>{"older"}));
  EXPECT_EQ(dist->action.kind, OrvAction::Kind::removePaths);
  const auto* cache = itemNamed(versions, "Gradle 8.4 cache");
  EXPECT_EQ(cache->detail, "Newest is 8.5");
  EXPECT_TRUE(cache->selected);
  EXPECT_EQ(badgeTexts(*cache), (std::vector<std::string>{"older version"}));
  EXPECT_EQ(cache->restoreHint, "Downloaded again on the next Gradle build");
}

// GRADLE_USER_HOME is outside input: "/", the home folder or a folder above it is never used
// (the default home is), and a folder it names offers only what Gradle laid out there.
TEST_F(IDETest, GradleHomeFromTheEnvironmentIsOutsideInput) {
  folder(home / ".gradle/caches/7.0/fileHashes");
  folder(home / ".gradle/caches/7.1/fileHashes");
  // These folders borrow the layout's names but hold no version folders like those of a real
  // Gradle home, so naming Pictures must give no group.
  folder(home / "Pictures/caches/2023.07 Summer");
  folder(home / "Pictures/caches/2023.08");
  folder(home / "Pictures/daemon/2024.1 Trip");
  folder(home / "Pictures/daemon/2024.2");
  folder(home / "Pictures/wrapper/dists/gradle-albums-all");
  folder(home / "Pictures/wrapper/dists/gradle-photos-bin");
  // The parent of the home, found by cutting at the last '/'.
  std::string above = home.path().substr(0, home.path().rfind('/'));
  // Each of these values, including a literal "~", is refused, and the default ~/.gradle is listed
  // in its place.
  for (const std::string& value : {std::string("/"), home.path(), home.path() + "/", std::string("~"), above}) {
    SCOPED_TRACE(value);
    ScopedEnv variable("GRADLE_USER_HOME", value);
    auto versions = findGroup(IDELeftovers::load(), "gradle-versions");
    ASSERT_TRUE(versions);
    EXPECT_EQ(versions->subtitle, "~/.gradle");
  }
  ScopedEnv photos("GRADLE_USER_HOME", home / "Pictures");
  EXPECT_FALSE(findGroup(IDELeftovers::load(), "gradle-versions"));
}

TEST_F(IDETest, GradleHomeFromTheEnvironment) {
  // This folder is outside the home, and its items use the trash action instead of removePaths.
  TempDir outside("orvane-gradle");
  // A home that GRADLE_USER_HOME names is offered from only where Gradle's own layout shows.
  folder(outside / "caches/8.4/fileHashes");
  folder(outside / "caches/8.5/fileHashes");
  folder(home / ".gradle/caches/7.0");
  folder(home / ".gradle/caches/7.1");
  folder(home / "g/caches/6.0/fileHashes");
  folder(home / "g/caches/6.1/fileHashes");
  struct Case {
    std::optional<std::string> value;
    std::string subtitle;
    std::string item;
    OrvAction::Kind kind;
  };
  std::vector<Case> cases = {
      {outside.path(), outside.path(), "Gradle 8.4 cache", OrvAction::Kind::trash},
      {"", "~/.gradle", "Gradle 7.0 cache", OrvAction::Kind::removePaths},
      {"~/g", "~/g", "Gradle 6.0 cache", OrvAction::Kind::removePaths},
  };
  for (const auto& c : cases) {
    ScopedEnv variable("GRADLE_USER_HOME", c.value);
    auto versions = findGroup(IDELeftovers::load(), "gradle-versions");
    ASSERT_TRUE(versions) << *c.value;
    EXPECT_EQ(versions->subtitle, c.subtitle);
    EXPECT_EQ(itemNames(versions), std::vector<std::string>{c.item});
    EXPECT_EQ(versions->items()[0].action.kind, c.kind);
  }
  // A named home that doesn't exist gives no group, and there is no fallback to ~/.gradle even
  // though it holds two versions.
  ScopedEnv missing("GRADLE_USER_HOME", home / "no-such-gradle");
  EXPECT_FALSE(findGroup(IDELeftovers::load(), "gradle-versions"));
}

TEST_F(IDETest, GroupsLargestFirst) {
  folder(library + "/Caches/JetBrains/GoLand2024.1", 4096);
  folder(library + "/Caches/JetBrains/GoLand2024.2", 4096);
  // The freeable sizes are 16 blocks for the old cache, 8 for the old extension and 1 for the old
  // IDE version, which sets the expected group order.
  folder(home / ".gradle/caches/8.4", 16 * 4096);
  folder(home / ".gradle/caches/8.5");
  folder(home / ".vscode/extensions/a.b-1.0.0", 8 * 4096);
  folder(home / ".vscode/extensions/a.b-2.0.0");
  std::vector<std::string> ids;
  for (const auto& g : IDELeftovers::load().groups) ids.push_back(g->id);
  EXPECT_EQ(ids, (std::vector<std::string>{"gradle-versions", "ext-VS Code", "ide-GoLand"}));
}

}  // namespace

namespace {

TEST_F(IDETest, CommandLineScreen) {
  folder(library + "/Caches/JetBrains/GoLand2023.3", 2 * 4096);
  folder(library + "/Caches/JetBrains/GoLand2024.1");
  // The plain-text screen, without --json, must still name both versions.
  auto run = runOrvane({"ide"});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_NE(run.out.find("GoLand 2023.3"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("GoLand 2024.1"), std::string::npos) << run.out;
}

}  // namespace
