#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "fixtures/Fixtures.h"
#include "fixtures/Results.h"
#include "providers/general/JunkModel.h"
#include "providers/general/Rules.h"
#include "providers/general/SmartClean.h"
#include "providers/general/TrashFolders.h"

using namespace orvane;
using namespace orvane::testing;
namespace fs = std::filesystem;

namespace {

// A fixture home whose only Trash folders are its own.
struct JunkHome {
  FixtureHome home;
  TempDir nowhere{"orvane-volumes"};
  JunkHome() {
    writeFile(nowhere / "table", "");
    TrashFolders::setPlaces(TrashFolders::Places{nowhere.path(), {}, nowhere / "table"});
  }
  ~JunkHome() { TrashFolders::setPlaces(std::nullopt); }
  std::string trashFiles() const { return home / ".local/share/Trash/files"; }
};

FinderResult find(const std::string& id) {
  for (auto& category : JunkModel::makeCategories())
    if (category.id == id) return category.finder();
  ADD_FAILURE() << "no category " << id;
  return {};
}

// Paths relative to the home folder, in finder order.
std::vector<std::string> relative(const FinderResult& found, const std::string& home) {
  std::vector<std::string> out;
  for (const auto& path : found.paths) out.push_back(path.substr(0, home.size()) == home ? path.substr(home.size() + 1) : path);
  return out;
}

std::vector<std::string> sorted(std::vector<std::string> list) {
  std::sort(list.begin(), list.end());
  return list;
}

}  // namespace

TEST(JunkCategories, TableOrderAndSafety) {
  auto first = JunkModel::makeCategories(), second = JunkModel::makeCategories();
  std::vector<std::string> ids;
  for (const auto& c : first) ids.push_back(c.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"caches", "appcaches", "logs", "xcode", "dev", "trash", "installers"}));
  ASSERT_EQ(second.size(), 7u);
  EXPECT_FALSE(first[6].defaultSelected);
  EXPECT_EQ(Rules::safeCategories(), (std::set<std::string>{"caches", "appcaches", "logs", "xcode", "dev"}));
}

TEST(JunkFinders, EntriesOfAFolderSkipOnlyDSStore) {
  JunkHome t;
  EXPECT_TRUE(find("caches").paths.empty()) << "missing folder";
  EXPECT_FALSE(find("caches").note);
  writeFile(t.home / "Library/Caches/.DS_Store", "x");
  writeFile(t.home / "Library/Caches/.hidden", "x");
  makeDirs(t.home / "Library/Caches/com.app");
  writeFile(t.home / "Library/Logs/a.log", "x");
  EXPECT_EQ(sorted(relative(find("caches"), t.home.path())),
            (std::vector<std::string>{"Library/Caches/.hidden", "Library/Caches/com.app"}));
  EXPECT_EQ(relative(find("logs"), t.home.path()), (std::vector<std::string>{"Library/Logs/a.log"}));
}

TEST(JunkFinders, InstallersByExtension) {
  JunkHome t;
  for (const char* file : {"Setup.DMG", "tool.pkg", "Xcode.xip", "disc.iso", "notes.txt", "archive.tar.gz", "dmg", ".DS_Store"})
    writeFile(t.home / "Downloads/" + file, "x");
  makeDirs(t.home / "Downloads/Thing.mpkg");
  EXPECT_EQ(sorted(relative(find("installers"), t.home.path())),
            (std::vector<std::string>{"Downloads/Setup.DMG", "Downloads/Thing.mpkg", "Downloads/Xcode.xip",
                                      "Downloads/disc.iso", "Downloads/tool.pkg"}));
}

TEST(JunkFinders, DeveloperCachesFixedPathsFirstThenCacheFolderButModels) {
  JunkHome t;
  makeDirs(t.home / ".android/cache");
  makeDirs(t.home / ".npm/_cacache");
  makeDirs(t.home / ".cargo/registry/src");
  for (const char* entry : {"pip", "huggingface", "Huggingface", "torch", "whisper", "lm-studio"})
    makeDirs(t.home / ".cache/" + entry);
  auto found = relative(find("dev"), t.home.path());
  ASSERT_EQ(found.size(), 5u);
  EXPECT_EQ(std::vector<std::string>(found.begin(), found.begin() + 3),
            (std::vector<std::string>{".npm/_cacache", ".cargo/registry/src", ".android/cache"}));
  EXPECT_EQ(sorted({found[3], found[4]}), (std::vector<std::string>{".cache/Huggingface", ".cache/pip"}));
}

TEST(JunkFinders, XcodeFoldersInOrderAndSimulatorCachesWhole) {
  JunkHome t;
  std::string dev = t.home / "Library/Developer";
  writeFile(dev + "/CoreSimulator/Caches/inner", "x");
  makeDirs(dev + "/Xcode/tvOS DeviceSupport/17.0");
  makeDirs(dev + "/Xcode/iOS DeviceSupport/16.0");
  makeDirs(dev + "/Xcode/watchOS DeviceSupport/9.0");
  makeDirs(dev + "/Xcode/DerivedData/App-abc");
  EXPECT_EQ(relative(find("xcode"), t.home.path()),
            (std::vector<std::string>{"Library/Developer/Xcode/DerivedData/App-abc",
                                      "Library/Developer/Xcode/iOS DeviceSupport/16.0",
                                      "Library/Developer/Xcode/watchOS DeviceSupport/9.0",
                                      "Library/Developer/Xcode/tvOS DeviceSupport/17.0",
                                      "Library/Developer/CoreSimulator/Caches"}));
}

TEST(JunkFinders, AppCacheWalkStopsAtFourLevelsAndAtEachMatch) {
  JunkHome t;
  std::string support = t.home / "Library/Application Support";
  makeDirs(support + "/Google/Chrome/Default/Cache/Cache");       // depth 4 match; nothing inside examined
  makeDirs(support + "/Deep/One/Two/Three/Cache");                // depth 5: never examined
  makeDirs(support + "/Code/GPUCache");
  writeFile(support + "/Slack/Cache", "a file named Cache");
  makeDirs(support + "/Other/cache");                             // case matters
  EXPECT_EQ(sorted(relative(find("appcaches"), t.home.path())),
            (std::vector<std::string>{"Library/Application Support/Code/GPUCache",
                                      "Library/Application Support/Google/Chrome/Default/Cache"}));
}

TEST(JunkFinders, TrashListsTheHomeTrashOrSaysWhyNot) {
  {
    JunkHome t;
    auto found = find("trash");
    EXPECT_TRUE(found.paths.empty());
    EXPECT_FALSE(found.note) << "an empty, readable Trash";
    writeFile(t.trashFiles() + "/old.txt", "x");
    writeFile(t.home / ".Trash/mac.txt", "x");
    EXPECT_EQ(relative(find("trash"), t.home.path()),
              (std::vector<std::string>{".local/share/Trash/files/old.txt", ".Trash/mac.txt"}));
  }
  JunkHome t;
  writeFile(t.home / ".local/share/Trash", "a file where the Trash folder should be");
  auto found = find("trash");
  EXPECT_TRUE(found.paths.empty());
  EXPECT_EQ(found.note, "Grant Orvane access to the folder in System Settings › Privacy & Security to empty the Trash here.");
}

TEST(SmartClean, GroupsItemsAndTheirFields) {
  JunkHome t;
  writeFile(t.home / "Library/Caches/empty.bin", "");
  makeDirs(t.home / "Library/Caches/empty-folder");
  allocateFile(t.home / "Library/Caches/first", 8192);
  allocateFile(t.home / "Library/Caches/big", 65536);
  allocateFile(t.home / "Downloads/App.dmg", 4096);
  allocateFile(t.trashFiles() + "/trashed", 4096);
  auto result = SmartClean::load();
  EXPECT_FALSE(result.note);

  std::vector<std::string> ids;
  for (const auto& g : result.groups) ids.push_back(g->id);
  EXPECT_EQ(ids, (std::vector<std::string>{"caches", "trash", "installers"})) << "by total; equal totals keep table order";

  auto caches = findGroup(result, "caches");
  ASSERT_EQ(caches->items().size(), 2u) << "empty files and folders measure 0";
  const OrvItem& big = caches->items()[0];
  EXPECT_EQ(big.name, "big");
  EXPECT_EQ(big.id, t.home / "Library/Caches/big");
  EXPECT_EQ(big.revealPath, big.id);
  EXPECT_EQ(big.detail, "~/Library/Caches/big");
  EXPECT_EQ(big.size, allocated(big.id));
  EXPECT_EQ(big.freeable, big.size);
  EXPECT_TRUE(big.selected);
  EXPECT_EQ(big.restoreHint, "Rebuilt automatically by the app that made it");
  EXPECT_EQ(caches->subtitle, "App caches in ~/Library/Caches. Apps rebuild them when needed.");

  EXPECT_FALSE(findGroup(result, "installers")->items()[0].selected);
  EXPECT_EQ(findGroup(result, "trash")->items()[0].restoreHint, std::nullopt);
}

TEST(SmartClean, UnreadableTrashKeepsItsNoteAfterGroupsWithBytes) {
  JunkHome t;
  writeFile(t.home / ".local/share/Trash", "not a folder");
  EXPECT_EQ(SmartClean::load().groups.size(), 1u) << "only the Trash's note";
  allocateFile(t.home / "Library/Logs/a.log", 4096);
  auto result = SmartClean::load();
  ASSERT_EQ(result.groups.size(), 2u);
  EXPECT_EQ(result.groups[0]->id, "logs");
  EXPECT_EQ(result.groups[1]->id, "trash");
  EXPECT_TRUE(result.groups[1]->items().empty());
  EXPECT_TRUE(result.groups[1]->note());
}

TEST(SmartClean, NothingFoundGivesNoGroups) {
  JunkHome t;
  auto result = SmartClean::load();
  EXPECT_TRUE(result.groups.empty());
  EXPECT_FALSE(result.note);
}

TEST(SmartClean, DeletingRemovesPlantedLinksNeverTheirTargets) {
  JunkHome t;
  TempDir outside;
  allocateFile(outside / "precious/data", 65536);
  allocateFile(t.home / "Library/Caches/com.app/blob", 4096);
  fs::create_directory_symlink(outside / "precious", t.home / "Library/Caches/com.app/link");
  // A long target takes a block of its own, so the link itself has a size and becomes an item.
  std::string longTarget = outside / "precious" + std::string(200, '/') + ".";
  fs::create_directory_symlink(longTarget, t.home / "Library/Caches/toplink");

  auto result = SmartClean::load();
  auto caches = findGroup(result, "caches");
  ASSERT_TRUE(caches);
  for (const auto& item : caches->items()) EXPECT_EQ(item.action.perform(), std::nullopt) << item.name;
  EXPECT_FALSE(exists(t.home / "Library/Caches/com.app"));
  EXPECT_FALSE(exists(t.home / "Library/Caches/toplink"));
  EXPECT_EQ(allocated(outside / "precious/data"), 65536);
}

TEST(SmartClean, DeletingATrashedItemDropsItsRecordAndRefusalsSaySo) {
  JunkHome t;
  allocateFile(t.trashFiles() + "/old.txt", 4096);
  writeFile(t.home / ".local/share/Trash/info/old.txt.trashinfo", "[Trash Info]\nPath=/somewhere/old.txt\n");
  auto result = SmartClean::load();
  const OrvItem& item = findGroup(result, "trash")->items().at(0);
  EXPECT_EQ(item.action.perform(), std::nullopt);
  EXPECT_FALSE(exists(t.home / ".local/share/Trash/info/old.txt.trashinfo"));

  // A Trash kept outside the home folder is beyond the guard of the in-place delete.
  TempDir elsewhere;
  ScopedEnv data("XDG_DATA_HOME", elsewhere.path());
  allocateFile(elsewhere / "Trash/files/far.txt", 4096);
  auto far = SmartClean::load();
  ASSERT_TRUE(findGroup(far, "trash"));
  EXPECT_EQ(findGroup(far, "trash")->items().at(0).action.perform(), "couldn't delete");
  EXPECT_TRUE(exists(elsewhere / "Trash/files/far.txt"));
}

TEST(SmartClean, OnlyPathsBelowTheHomeFolderShowAsTilde) {
  JunkHome t;
  TempDir base;
  makeDirs(base / "ann");
  ScopedEnv home("HOME", base / "ann"), data("XDG_DATA_HOME", base / "ann2");
  allocateFile(base / "ann2/Trash/files/far.txt", 4096);
  auto trash = findGroup(SmartClean::load(), "trash");
  ASSERT_TRUE(trash);
  ASSERT_EQ(trash->items().size(), 1u);
  EXPECT_EQ(trash->items()[0].detail, base / "ann2/Trash/files/far.txt") << "a folder beside the home folder";
}
