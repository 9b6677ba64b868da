#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>

#include "core/CleanupList.h"
#include "core/DiskScanner.h"
#include "core/Road.h"
#include "core/Safety.h"
#include "fixtures/Fixtures.h"
#include "fixtures/FuseMirror.h"
#include "fixtures/Results.h"
#include "platform/Format.h"
#include "platform/HomeLayout.h"
#include "platform/Mounts.h"
#include "providers/developer/IDELeftovers.h"
#include "providers/general/JunkFinders.h"
#include "providers/general/JunkModel.h"
#include "providers/general/Rules.h"
#include "providers/general/SmartClean.h"
#include "providers/general/TrashFolders.h"
#include "providers/general/TrashListing.h"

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
  // No Xcode Junk: Xcode can't be installed here.
  EXPECT_EQ(ids, (std::vector<std::string>{"caches", "appcaches", "logs", "dev", "trash", "installers"}));
  ASSERT_EQ(second.size(), 6u);
  EXPECT_FALSE(first[5].defaultSelected);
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

// An AppImage is the program itself, not what installed it. Only a file is an installer: a folder
// that carries an installer's extension holds the user's own files, and a link would go while
// what it names stays. A hidden file's name (.iso) carries no extension.
TEST(JunkFinders, InstallersAreFilesByExtension) {
  JunkHome t;
  for (const char* file : {"Setup.DMG", "tool.pkg", "Xcode.xip", "disc.iso", "notes.txt", "archive.tar.gz", "dmg",
                           ".DS_Store", "tool_1.0_amd64.deb", "tool-1.0.x86_64.rpm", "Tool.AppImage",
                           "tool.appimage", "app.flatpakref", "tool_1.snap", "deb", "driver-550.run", ".iso"})
    writeFile(t.home / "Downloads/" + file, "x");
  writeFile(t.home / "Downloads/thesis.run/chapter1.tex", "\\chapter{One}\n");
  makeDirs(t.home / "Downloads/photos-2019.iso");
  makeDirs(t.home / "Downloads/Thing.mpkg");
  writeFile(t.home / "Kept/tool_2.0_amd64.deb", "x");
  fs::create_symlink(t.home / "Kept/tool_2.0_amd64.deb", t.home / "Downloads/tool_2.0_amd64.deb");
  ASSERT_EQ(::mkfifo((t.home / "Downloads/pipe.iso").c_str(), 0600), 0);
  EXPECT_EQ(sorted(relative(find("installers"), t.home.path())),
            (std::vector<std::string>{"Downloads/Setup.DMG", "Downloads/Xcode.xip",
                                      "Downloads/app.flatpakref", "Downloads/disc.iso", "Downloads/driver-550.run",
                                      "Downloads/tool-1.0.x86_64.rpm", "Downloads/tool.pkg",
                                      "Downloads/tool_1.0_amd64.deb", "Downloads/tool_1.snap"}));
}

TEST(JunkFinders, DeveloperCachesFixedPathsFirstThenPackageCaches) {
  JunkHome t;
  makeDirs(t.home / ".android/cache");
  makeDirs(t.home / ".npm/_cacache");
  makeDirs(t.home / ".local/share/pnpm/store");
  makeDirs(t.home / "Library/pnpm/store");
  makeDirs(t.home / ".cargo/registry/src");
  for (const char* entry : {"pip", "go-build", "huggingface", "Huggingface", "torch", "whisper", "lm-studio", "Pip",
                            "com.example.app"})
    makeDirs(t.home / ".cache/" + entry);
  auto found = relative(find("dev"), t.home.path());
  ASSERT_EQ(found.size(), 7u);
  EXPECT_EQ(std::vector<std::string>(found.begin(), found.begin() + 5),
            (std::vector<std::string>{".npm/_cacache", ".local/share/pnpm/store", "Library/pnpm/store",
                                      ".cargo/registry/src", ".android/cache"}));
  EXPECT_EQ(sorted({found[5], found[6]}), (std::vector<std::string>{".cache/go-build", ".cache/pip"}))
      << "this system's cache folder holds the apps' caches too: only package caches are developer caches";
}

// With the cache folder elsewhere, ~/.cache is a folder of command-line tools, as on a Mac.
TEST(JunkFinders, APlainDotCacheFolderIsTheDevelopersWhole) {
  JunkHome t;
  ScopedEnv cache("XDG_CACHE_HOME", t.home / "xdg-cache");
  for (const char* entry : {"pip", "huggingface", "Huggingface", "some-tool"}) makeDirs(t.home / ".cache/" + entry);
  makeDirs(t.home / "xdg-cache/pip");
  makeDirs(t.home / "xdg-cache/com.example.app");
  EXPECT_EQ(sorted(relative(find("dev"), t.home.path())),
            (std::vector<std::string>{".cache/Huggingface", ".cache/pip", ".cache/some-tool", "xdg-cache/pip"}));
  EXPECT_EQ(relative(find("caches"), t.home.path()), (std::vector<std::string>{"xdg-cache/com.example.app"}));
}

TEST(JunkFinders, UserCachesAreTheCacheFolderLessWhatOthersClaim) {
  JunkHome t;
  for (const char* entry : {"com.example.app", "google-chrome", "pip", "huggingface", "torch", "lm-studio",
                            "whisper", "models-hub", ".hidden"})
    makeDirs(t.home / ".cache/" + entry);
  writeFile(t.home / ".cache/.DS_Store", "x");
  makeDirs(t.home / "Library/Caches/com.mac.app");
  ScopedEnv hub("HF_HUB_CACHE", t.home / ".cache/models-hub");
  EXPECT_EQ(sorted(relative(find("caches"), t.home.path())),
            (std::vector<std::string>{".cache/.hidden", ".cache/com.example.app", ".cache/google-chrome",
                                      "Library/Caches/com.mac.app"}));
}

// Some setups keep in the cache folder what exists nowhere else: shell history (HISTFILE), an
// editor's undo history and the swap files of unsaved changes. Those entries are never offered,
// in this system's cache folder nor in ~/.cache apart from it; the entries beside them are.
TEST(JunkFinders, CacheEntriesThatCantBeDownloadedAgainAreKept) {
  const std::vector<std::string> irreplaceable = {"zsh/history", "bash/history", "vim/undo/%home%me%notes.txt",
                                                  "vim/swap/notes.txt.swp", "nvim/undo/%home%me%todo.md",
                                                  "nvim/swap/%home%me%todo.md.swp"};
  struct Layout {
    const char* what;
    std::optional<std::string> cacheHome;  // relative to the home folder; unset for ~/.cache
    const char* category;                  // the category that takes ~/.cache's entries
  };
  for (const Layout& layout : {Layout{"the cache folder", std::nullopt, "caches"},
                               Layout{"~/.cache beside XDG_CACHE_HOME", "xdg-cache", "dev"}}) {
    SCOPED_TRACE(layout.what);
    JunkHome t;
    std::optional<ScopedEnv> cacheHome;
    if (layout.cacheHome) cacheHome.emplace("XDG_CACHE_HOME", t.home / *layout.cacheHome);
    std::vector<std::string> kept;
    for (const auto& file : irreplaceable) kept.push_back(".cache/" + file);
    for (const auto& entry : platform::keptCacheEntries()) {
      EXPECT_NE(std::string(entry.why), "") << entry.name;
      kept.push_back(std::string(".cache/") + entry.name + "/file");
    }
    for (const auto& file : kept) writeFile(t.home / file, "x");
    makeDirs(t.home / ".cache/thumbnails");
    const auto found = relative(find(layout.category), t.home.path());
    EXPECT_EQ(found, std::vector<std::string>{".cache/thumbnails"});
    for (const auto& file : kept)
      for (const auto& path : found) EXPECT_NE(file.rfind(path + "/", 0), 0u) << path << " holds " << file;
  }
}

TEST(JunkFinders, LogsAreTheLogsInTheStateFolder) {
  JunkHome t;
  TempDir outside;
  std::string state = t.home / ".local/state";
  writeFile(state + "/nvim/log", "x");
  writeFile(state + "/nvim/lsp.log", "x");
  writeFile(state + "/nvim/shada/main.shada", "x");  // state, not a log
  writeFile(state + "/bash/history", "x");
  writeFile(state + "/tool/logs/today.txt", "x");
  writeFile(state + "/server.log.1", "x");
  writeFile(state + "/recently-used.xbel", "x");
  writeFile(outside / "elsewhere/x.log", "x");
  fs::create_directory_symlink(outside / "elsewhere", state + "/linked");
  writeFile(t.home / "Library/Logs/DiagnosticReports/crash.ips", "x");
  EXPECT_EQ(sorted(relative(find("logs"), t.home.path())),
            (std::vector<std::string>{".local/state/nvim/log", ".local/state/nvim/lsp.log",
                                      ".local/state/server.log.1", ".local/state/tool/logs",
                                      "Library/Logs/DiagnosticReports"}));
}

TEST(JunkFinders, LogNames) {
  const std::pair<const char*, bool> cases[] = {
      {"log", true},       {"Logs", true},      {"app.log", true},  {"APP.LOG", true},     {"x.log.1", true},
      {"x.log.gz", true},  {"catalog", false},  {"x.logger", false}, {".log", false},      {"changelog.md", false},
      {"history", false},
  };
  for (const auto& [name, log] : cases) EXPECT_EQ(JunkFinders::isLogName(name), log) << name;
}

TEST(JunkFinders, XcodeFoldersInOrderAndSimulatorCachesWhole) {
  JunkHome t;
  std::string dev = t.home / "Library/Developer";
  writeFile(dev + "/CoreSimulator/Caches/inner", "x");
  makeDirs(dev + "/Xcode/tvOS DeviceSupport/17.0");
  makeDirs(dev + "/Xcode/iOS DeviceSupport/16.0");
  makeDirs(dev + "/Xcode/watchOS DeviceSupport/9.0");
  makeDirs(dev + "/Xcode/DerivedData/App-abc");
  // The finder of the category a Mac lists.
  EXPECT_EQ(relative(JunkFinders::xcode(t.home.path()), t.home.path()),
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

TEST(JunkFinders, AppCachesInTheSettingsAndDataFoldersButNeverTheTrash) {
  JunkHome t;
  makeDirs(t.home / ".config/Code/GPUCache");
  makeDirs(t.home / ".config/google-chrome/Default/Code Cache");
  makeDirs(t.home / ".local/share/app/Cache");
  makeDirs(t.trashFiles() + "/old-profile/Cache");  // a trashed folder is the Trash category's
  EXPECT_EQ(sorted(relative(find("appcaches"), t.home.path())),
            (std::vector<std::string>{".config/Code/GPUCache", ".config/google-chrome/Default/Code Cache",
                                      ".local/share/app/Cache"}));
}

// The Trash category is the Trash the Trash screen lists: the home folder's Trash folders and those
// of mounted volumes. A home Trash that can't be read says why, beside what the volumes hold.
TEST(JunkFinders, TrashListsEveryTrashFolderTheTrashScreenListsOrSaysWhyNot) {
  auto listed = [] {
    std::vector<std::string> paths;
    for (const auto& item : TrashListing::read().items) paths.push_back(item.path);
    return paths;
  };
  const std::string uid = std::to_string(platform::realUserId());
  {
    JunkHome t;
    auto found = find("trash");
    EXPECT_TRUE(found.paths.empty());
    EXPECT_FALSE(found.note) << "an empty, readable Trash";
    writeFile(t.trashFiles() + "/old.txt", "x");
    writeFile(t.home / ".Trash/mac.txt", "x");
    writeFile(t.nowhere / ("disk/.Trash-" + uid + "/files/film.mkv"), "x");
    writeFile(t.nowhere / "table", "/dev/sdb1 " + t.nowhere / "disk" + " ext4 rw 0 0\n");
    EXPECT_EQ(relative(find("trash"), t.home.path()),
              (std::vector<std::string>{".local/share/Trash/files/old.txt", ".Trash/mac.txt",
                                        t.nowhere / ("disk/.Trash-" + uid + "/files/film.mkv")}));
    EXPECT_EQ(find("trash").paths, listed());
  }
  JunkHome t;
  writeFile(t.home / ".local/share/Trash", "a file where the Trash folder should be");
  auto found = find("trash");
  EXPECT_TRUE(found.paths.empty());
  EXPECT_EQ(found.note, "Grant Orvane read access to the folder (check its owner and permissions, and that your user "
                        "may open every folder above it) to empty the Trash here.");
  writeFile(t.nowhere / ("disk/.Trash-" + uid + "/files/film.mkv"), "x");
  writeFile(t.nowhere / "table", "/dev/sdb1 " + t.nowhere / "disk" + " ext4 rw 0 0\n");
  found = find("trash");
  EXPECT_EQ(found.paths, (std::vector<std::string>{t.nowhere / ("disk/.Trash-" + uid + "/files/film.mkv")}));
  EXPECT_TRUE(found.note);
}

// What the developer screens list below the cache, settings, data and log folders is theirs: the
// IDE versions (the one in use included, which its screen keeps), Android Studio's folders among
// Google's, and the toolchain versions. On either layout Smart Clean offers none of it, nor a folder
// holding it, while Google's other products stay its own.
TEST(JunkFinders, FoldersOfTheDeveloperScreensAreLeftToThem) {
  struct Layout {
    std::string caches, support, logs;
  };
  for (const Layout& at : {Layout{".cache", ".config", ".local/state"},
                           Layout{"Library/Caches", "Library/Application Support", "Library/Logs"}}) {
    JunkHome t;
    for (const char* owned : {"JetBrains/IntelliJIdea2024.3/index", "JetBrains/IntelliJIdea2023.1/index",
                              "Google/AndroidStudio2024.1/caches"})
      makeDirs(t.home / at.caches + "/" + owned);
    makeDirs(t.home / at.caches + "/com.example.app");
    for (const char* owned : {"JetBrains/IntelliJIdea2024.3/Cache", "Google/AndroidStudio2024.1/Cache",
                              "fnm/node-versions/v20/Cache"})
      makeDirs(t.home / at.support + "/" + owned);
    makeDirs(t.home / at.support + "/Google/Chrome/Default/Cache");
    writeFile(t.home / at.logs + "/JetBrains/IntelliJIdea2024.3/idea.log", "x");
    writeFile(t.home / at.logs + "/tool.log", "x");

    EXPECT_EQ(relative(find("caches"), t.home.path()), std::vector<std::string>{at.caches + "/com.example.app"});
    EXPECT_EQ(relative(find("appcaches"), t.home.path()),
              std::vector<std::string>{at.support + "/Google/Chrome/Default/Cache"});
    EXPECT_EQ(relative(find("logs"), t.home.path()), std::vector<std::string>{at.logs + "/tool.log"});
    for (const auto& item : Rules::smartClean()) {
      EXPECT_EQ(item.id.find("JetBrains"), std::string::npos) << item.id;
      EXPECT_EQ(item.id.find("AndroidStudio"), std::string::npos) << item.id;
      EXPECT_EQ(item.id.find("/fnm/"), std::string::npos) << item.id;
    }
  }
}

// The developer screens' folders sit in every cache folder Smart Clean lists: the one
// XDG_CACHE_HOME names, ~/.cache when the variable points elsewhere (an IDE started from the
// desktop doesn't see it), the macOS one. In each, exactly those folders are left out: the IDE
// versions (the one in use included), Android Studio's among Google's and a Gradle home, while
// Chrome's cache beside Android Studio's is offered as usual.
TEST(JunkFinders, OnlyTheFoldersADeveloperScreenOwnsAreLeftOutOfEveryCacheFolder) {
  struct Case {
    std::string label;
    std::optional<std::string> cacheHome;  // XDG_CACHE_HOME below the home folder
    std::string folder;                    // the cache folder holding the fixture
    std::string category;                  // where its other entries are offered
  };
  for (const Case& c : {Case{"the default cache folder", std::nullopt, ".cache", "caches"},
                        Case{"the macOS cache folder", std::nullopt, "Library/Caches", "caches"},
                        Case{"the cache folder XDG_CACHE_HOME names", "xdg-cache", "xdg-cache", "caches"},
                        Case{"~/.cache beside XDG_CACHE_HOME", "xdg-cache", ".cache", "dev"}}) {
    SCOPED_TRACE(c.label);
    JunkHome t;
    std::optional<std::string> cacheHome;
    if (c.cacheHome) cacheHome = t.home / *c.cacheHome;
    ScopedEnv cache("XDG_CACHE_HOME", cacheHome);
    const std::string folder = t.home / c.folder;
    ScopedEnv gradle("GRADLE_USER_HOME", folder + "/gradle");
    for (const char* owned : {"JetBrains/IntelliJIdea2024.3/index/x", "JetBrains/IntelliJIdea2023.1/index/x",
                              "Google/AndroidStudio2024.1/caches/x", "Google/AndroidStudio2023.3/caches/x",
                              "gradle/wrapper/dists/gradle-8.5-bin/abc/gradle-8.5/x", "gradle/gradle.properties"})
      writeFile(folder + "/" + owned, "x");
    writeFile(folder + "/Google/Chrome/Default/Cache/x", "x");

    EXPECT_EQ(relative(find(c.category), t.home.path()), std::vector<std::string>{c.folder + "/Google/Chrome"});
    for (auto& category : JunkModel::makeCategories())
      for (const auto& path : category.finder().paths) {
        EXPECT_EQ(path.find("JetBrains"), std::string::npos) << category.id << " " << path;
        EXPECT_EQ(path.find("AndroidStudio"), std::string::npos) << category.id << " " << path;
        EXPECT_EQ(path.find("gradle"), std::string::npos) << category.id << " " << path;
      }
    std::vector<std::string> cleaned;
    for (const auto& item : Rules::smartClean()) cleaned.push_back(item.id.substr(t.home.path().size() + 1));
    EXPECT_EQ(cleaned, std::vector<std::string>{c.folder + "/Google/Chrome"});
  }
}

// Google's folder is entered only where it is a folder: a link is neither followed nor offered.
TEST(JunkFinders, ASharedFolderThatIsALinkIsLeftOutWhole) {
  JunkHome t;
  TempDir elsewhere("orvane-google");
  writeFile(elsewhere / "AndroidStudio2024.1/caches/x", "x");
  writeFile(elsewhere / "Chrome/Cache/x", "x");
  makeDirs(t.home / ".cache");
  fs::create_directory_symlink(elsewhere.path(), t.home / ".cache/Google");
  makeDirs(t.home / ".cache/com.example.app");
  EXPECT_EQ(relative(find("caches"), t.home.path()), std::vector<std::string>{".cache/com.example.app"});
}

// Every finder's paths on a home that holds both layouts at once, under base folders set the usual
// way and in odd ways (one inside another, one shared with the Mac's): no path is listed by two
// categories, twice by one, or inside another listed path; nor does one hold or lie inside a path
// that the IDE screen lists.
TEST(JunkCategories, NoPathIsListedTwice) {
  JunkHome t;
  const char* ideFolders[] = {"JetBrains/IntelliJIdea2024.3/Cache/x", "JetBrains/IntelliJIdea2023.1/log/x.log",
                              "Google/AndroidStudio2024.1/Cache/x", "Google/AndroidStudio2023.3/x",
                              "Google/Chrome/Cache/x"};
  for (const std::string base : {".cache", "Library/Caches", "xdg/cache", ".local/share/cache", "elsewhere"}) {
    for (const char* entry : {"com.app/blob", "pip/wheels", "hub/models--a--b/blobs/x", "huggingface/hub/x",
                              "google-chrome/Default/Cache/x", "config/Code/GPUCache/x", "state/tool/app.log"})
      writeFile(t.home / base + "/" + entry, "");
    for (const char* entry : ideFolders) writeFile(t.home / base + "/" + entry, "");
  }
  for (const std::string base : {".config", ".local/share", "xdg", "Library/Application Support", ".config/data"}) {
    for (const char* entry : {"Code/GPUCache/x", "google-chrome/Default/Code Cache/x", "Trash/files/p/Cache/x",
                              "pnpm/store/v3/Cache/x", "cache/app/Cache/x"})
      writeFile(t.home / base + "/" + entry, "");
    for (const char* entry : ideFolders) writeFile(t.home / base + "/" + entry, "");
  }
  for (const std::string base : {".local/state", "Library/Logs", ".cache/state"}) {
    for (const char* entry : {"nvim/log", "app.log", "tool/logs/x"}) writeFile(t.home / base + "/" + entry, "");
    for (const char* entry : ideFolders) writeFile(t.home / base + "/" + entry, "");
  }
  for (const char* path : {"Library/Developer/Xcode/DerivedData/App/x", "Library/pnpm/store/x", ".npm/_cacache/x",
                           "Downloads/tool.deb", "Downloads/Setup.dmg", ".Trash/old", ".gradle/caches/x"})
    writeFile(t.home / path, "");

  const std::vector<std::pair<std::string, std::string>> layouts[] = {
      {},
      {{"XDG_CACHE_HOME", "Library/Caches"}, {"XDG_STATE_HOME", "Library/Logs"}},
      {{"XDG_CONFIG_HOME", "xdg"}, {"XDG_CACHE_HOME", "xdg/cache"}},
      {{"XDG_DATA_HOME", ".config/data"}, {"XDG_STATE_HOME", ".cache/state"}},
      {{"XDG_CACHE_HOME", ".local/share/cache"}, {"HF_HOME", ".cache"}},
      {{"XDG_CACHE_HOME", "elsewhere"}, {"XDG_CONFIG_HOME", ".cache/config"}},
  };
  auto within = [](const std::string& outer, const std::string& inner) {
    return inner == outer || inner.rfind(outer + "/", 0) == 0;
  };
  for (const auto& layout : layouts) {
    std::vector<std::unique_ptr<ScopedEnv>> env;
    for (const auto& [name, folder] : layout) env.push_back(std::make_unique<ScopedEnv>(name, t.home / folder));
    std::vector<std::pair<std::string, std::string>> listed;  // category, path
    for (auto& category : JunkModel::makeCategories())
      for (const auto& path : category.finder().paths) listed.emplace_back(category.id, path);
    ASSERT_GT(listed.size(), 10u);
    std::vector<std::string> ide;
    for (const auto& group : IDELeftovers::load().groups)
      for (const auto& item : group->items()) ide.insert(ide.end(), item.action.paths.begin(), item.action.paths.end());
    ASSERT_FALSE(ide.empty());
    for (const auto& [id, path] : listed)
      for (const auto& owned : ide)
        EXPECT_FALSE(within(path, owned) || within(owned, path))
            << id << " " << path << " and the IDE screen's " << owned << " (layout "
            << (layout.empty() ? "default" : layout.front().second) << ")";
    for (std::size_t i = 0; i < listed.size(); ++i) {
      for (std::size_t j = 0; j < listed.size(); ++j) {
        if (i == j) continue;
        EXPECT_FALSE(within(listed[i].second, listed[j].second))
            << listed[i].first << " " << listed[i].second << " holds " << listed[j].first << " "
            << listed[j].second << " (layout " << (layout.empty() ? "default" : layout.front().second) << ")";
      }
    }
  }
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
  EXPECT_EQ(caches->subtitle, "App caches in ~/.cache. Apps rebuild them when needed.") << "where they live here";

  EXPECT_FALSE(findGroup(result, "installers")->items()[0].selected);
  EXPECT_EQ(findGroup(result, "trash")->items()[0].restoreHint, std::nullopt) << "nothing brings it back";
}

// A list that measures what it found takes what each path holds before it measures it: a folder
// another program puts in an item's place right after the measure is no item of the list, and
// stays when the item is removed, whichever way the list removes it.
TEST(SmartClean, WhatTookAnItemsPlaceOnceItWasMeasuredStays) {
  const struct {
    const char* what;
    std::string relative;
    std::function<std::vector<OrvItem>()> list;
  } cases[] = {
      {"a cache", "Library/Caches/big", [] { return findGroup(SmartClean::load(), "caches")->items(); }},
      {"an item of the Trash", ".local/share/Trash/files/trashed", [] { return findGroup(SmartClean::load(), "trash")->items(); }},
      {"a rule's cache", "Library/Caches/big", [] { return Rules::smartClean(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    JunkHome t;
    const std::string path = t.home / c.relative;
    allocateFile(path + "/blob", 65536);
    ScopedSeams seams(DiskScanner::setMeasureSeams, {.afterMeasuring = [&](const std::string& measured) {
      if (measured != path || exists(path + ".measured")) return;
      fs::rename(path, path + ".measured");
      writeFile(path + "/another program's", "kept");
    }});
    std::optional<OrvItem> item;
    for (const auto& listed : c.list())
      if (listed.id == path) item = listed;
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->action.perform().has_value());
    EXPECT_EQ(readFile(path + "/another program's"), "kept");
  }
}

// What Smart Clean deletes is recorded as the user knew it: its own items under "Smart Clean" with a
// hint true for their category (an installer isn't rebuilt by anything) or, among the developer
// caches, for the item (a build's cache is made again by the next build, a package cache is
// downloaded again), the Trash's under "Trash" by where they came from, as the Trash screen shows
// them, with no restore text: nothing brings them back (nor is the item's detail taken for one).
TEST(SmartClean, EachDeletionIsRecordedAsTheUserKnewIt) {
  JunkHome t;
  allocateFile(t.home / "Library/Caches/big", 65536);
  allocateFile(t.home / "Downloads/App.dmg", 4096);
  allocateFile(t.home / ".local/state/app.log", 4096);
  allocateFile(t.home / ".cache/go-build/0a/object", 4096);
  allocateFile(t.home / ".cache/pip/http/wheel", 4096);
  allocateFile(t.trashFiles() + "/note.2.txt", 4096);
  writeFile(t.home / ".local/share/Trash/info/note.2.txt.trashinfo",
            "[Trash Info]\nPath=" + t.home / "Documents/note.txt" + "\nDeletionDate=2026-11-02T10:00:00\n");
  allocateFile(t.trashFiles() + "/unrecorded", 4096);
  const struct {
    std::string path;
    Road::Record record;
  } cases[] = {
      {t.home / "Library/Caches/big",
       {"Smart Clean", t.home / "Library/Caches/big", "Rebuilt automatically by the app that made it"}},
      {t.home / "Downloads/App.dmg",
       {"Smart Clean", t.home / "Downloads/App.dmg", "Download it again from where you got it"}},
      {t.home / ".local/state/app.log",
       {"Smart Clean", t.home / ".local/state/app.log", "Apps write new logs as they run"}},
      {t.home / ".cache/go-build", {"Smart Clean", t.home / ".cache/go-build", "Rebuilt by the next build"}},
      {t.home / ".cache/pip",
       {"Smart Clean", t.home / ".cache/pip", "Downloaded again by the package manager when needed"}},
      {t.trashFiles() + "/note.2.txt", {"Trash", t.home / "Documents/note.txt", std::nullopt}},
      {t.trashFiles() + "/unrecorded", {"Trash", t.trashFiles() + "/unrecorded", std::nullopt}},
  };
  std::map<std::string, Road::Record> recorded;
  for (const auto& group : SmartClean::load().groups)
    for (const OrvItem& item : group->items()) recorded[item.id] = *Road::itemOf(item, "Developer").record;
  for (const auto& c : cases) {
    ASSERT_TRUE(recorded.contains(c.path)) << c.path;
    const Road::Record& record = recorded[c.path];
    EXPECT_EQ(record.category, c.record.category) << c.path;
    EXPECT_EQ(record.name, c.record.name) << c.path;
    EXPECT_EQ(record.restore, c.record.restore) << c.path;
  }
}

// A Trash file with a second hard link elsewhere frees nothing when the Trash is emptied, and a
// folder holding one frees only the rest: Smart Clean's Trash counts what emptying frees, as the
// Trash screen and the command line do, not the blocks the items take.
TEST(SmartClean, TheTrashCountsWhatEmptyingFrees) {
  JunkHome t;
  allocateFile(t.trashFiles() + "/linked", 65536);
  fs::create_hard_link(t.trashFiles() + "/linked", t.home / "kept");
  allocateFile(t.trashFiles() + "/own", 8192);
  allocateFile(t.trashFiles() + "/folder/inner", 16384);
  allocateFile(t.trashFiles() + "/folder/alone", 4096);
  fs::create_hard_link(t.trashFiles() + "/folder/inner", t.home / "inner-kept");

  auto trash = findGroup(SmartClean::load(), "trash");
  ASSERT_TRUE(trash);
  std::map<std::string, const OrvItem*> items;
  for (const auto& item : trash->items()) items[item.name] = &item;
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items.at("linked")->freeable, 0);
  EXPECT_EQ(items.at("linked")->size, allocated(t.trashFiles() + "/linked"));
  EXPECT_EQ(items.at("own")->freeable, allocated(t.trashFiles() + "/own"));
  EXPECT_EQ(items.at("folder")->freeable, duBytes(t.trashFiles() + "/folder") - allocated(t.trashFiles() + "/folder/inner"));

  ByteCount screen = 0;  // what the Trash screen's model adds up: a file as listed, a folder measured
  for (const TrashItem& item : TrashListing::read().items)
    screen += item.freeable ? *item.freeable : DiskScanner::usage(item.path).freeable;
  EXPECT_EQ(trash->total(), screen);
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

// A trashed item is deleted as the Trash screen deletes it, through the Trash's own guard, on the
// home folder's Trash and a volume's alike, counting what left the disk; its record goes with it.
TEST(SmartClean, DeletingATrashedItemDropsItsRecordAndRefusalsSaySo) {
  JunkHome t;
  const std::string uid = std::to_string(platform::realUserId());
  const std::string volumeTrash = t.nowhere / ("disk/.Trash-" + uid);
  writeFile(t.nowhere / "table", "/dev/sdb1 " + t.nowhere / "disk" + " ext4 rw 0 0\n");
  allocateFile(t.trashFiles() + "/old.txt", 4096);
  writeFile(t.home / ".local/share/Trash/info/old.txt.trashinfo", "[Trash Info]\nPath=/somewhere/old.txt\n");
  allocateFile(volumeTrash + "/files/far/film.mkv", 65536);
  writeFile(volumeTrash + "/info/far.trashinfo", "[Trash Info]\nPath=far\n");
  const long long farBytes = duBytes(volumeTrash + "/files/far");
  auto result = SmartClean::load();
  ASSERT_TRUE(findGroup(result, "trash"));
  ASSERT_EQ(findGroup(result, "trash")->items().size(), 2u);
  for (const OrvItem& item : findGroup(result, "trash")->items()) {
    auto outcome = item.action.execute();
    EXPECT_EQ(outcome.failed(), std::nullopt) << item.id;
    EXPECT_EQ(outcome.bytes, item.id.ends_with("far") ? farBytes : 4096) << item.id;
    EXPECT_FALSE(exists(item.id));
  }
  EXPECT_FALSE(exists(t.home / ".local/share/Trash/info/old.txt.trashinfo"));
  EXPECT_FALSE(exists(volumeTrash + "/info/far.trashinfo"));

  // A Trash folder swapped for a link after the scan leads the delete nowhere: the walk says where
  // it stopped.
  TempDir elsewhere;
  allocateFile(volumeTrash + "/files/late.txt", 4096);
  const OrvItem late = findGroup(SmartClean::load(), "trash")->items().at(0);
  std::filesystem::rename(volumeTrash, elsewhere / "moved");
  std::filesystem::create_directory_symlink(elsewhere / "moved", volumeTrash);
  EXPECT_EQ(late.action.perform(), Failure{"Couldn't delete late.txt: a link took the place of " + volumeTrash});
  EXPECT_TRUE(exists(elsewhere / "moved/files/late.txt"));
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

TEST(SmartClean, DeletingCountsWhatLeftTheDiskFoldersIncluded) {
  JunkHome t;
  for (int i = 0; i < 40; ++i) allocateFile(t.home / ("Library/Caches/com.app/d" + std::to_string(i) + "/f"), 4096);
  long long expected = duBytes(t.home / "Library/Caches/com.app");
  auto result = SmartClean::load();
  const OrvItem& item = findGroup(result, "caches")->items().at(0);
  auto outcome = item.action.execute();
  EXPECT_EQ(outcome.failed(), std::nullopt);
  EXPECT_EQ(outcome.bytes, expected);
  EXPECT_FALSE(exists(t.home / "Library/Caches/com.app"));
}

// A Smart Clean item whose delete fails is named once in the message: the delete's own words name
// it, and the road puts no second name before them.
TEST(SmartClean, AFailedItemIsNamedOnceInTheMessage) {
  struct Case {
    const char* group;
    std::string name;
    std::string file;                        // the item's file, in that folder
    std::string (*folder)(const JunkHome&);  // where it lies, turned into a link by another process after the listing
  };
  const Case cases[] = {
      {"caches", "com.stuck", "com.stuck/blob",
       [](const JunkHome& t) { return t.home / "Library/Caches"; }},
      {"trash", "late.txt", "late.txt",
       [](const JunkHome& t) { return t.trashFiles(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.group);
    JunkHome t;
    TempDir outside;
    const std::string& name = c.name;
    allocateFile(c.folder(t) + "/" + c.file, 4096);
    const auto result = SmartClean::load();
    ASSERT_TRUE(findGroup(result, c.group));
    const OrvItem item = findGroup(result, c.group)->items().at(0);
    ASSERT_EQ(item.name, name);
    const std::string folder = c.folder(t);
    std::filesystem::rename(folder, outside / "moved");
    std::filesystem::create_directory_symlink(outside / "moved", folder);
    const Road::Result done = Road::run({.items = {Road::itemOf(item, "Smart Clean")}});
    ASSERT_EQ(done.failures.size(), 1u);
    const std::string message = Road::failedSentence(done);
    std::size_t named = 0;
    for (auto at = message.find(name); at != std::string::npos; at = message.find(name, at + 1)) ++named;
    EXPECT_EQ(named, 1u) << message;
    EXPECT_TRUE(exists(outside / ("moved/" + name))) << "what lies outside is never reached";
  }
}

// What another program put under a listed item's name since is left alone, as the Trash screen
// leaves it: the message says so in its own sentence and counts it among no failures.
TEST(SmartClean, WhatWasLeftAloneIsNoFailure) {
  JunkHome t;
  allocateFile(t.home / "Library/Caches/com.app/blob", 4096);
  allocateFile(t.trashFiles() + "/old2.bin", 4096);
  const auto result = SmartClean::load();
  ASSERT_TRUE(findGroup(result, "caches") && findGroup(result, "trash"));
  const OrvItem cache = findGroup(result, "caches")->items().at(0), trashed = findGroup(result, "trash")->items().at(0);
  std::filesystem::remove(t.trashFiles() + "/old2.bin");
  allocateFile(t.trashFiles() + "/old2.bin", 4096);
  const Road::Result done = Road::run({.items = {Road::itemOf(cache, "Smart Clean"), Road::itemOf(trashed, "Smart Clean")}});
  EXPECT_EQ(resultLine(done), "Freed " + byteFormatter(done.bytes) +
                                  ". old2.bin was left alone: what its name holds now isn't what was listed.");
  EXPECT_TRUE(done.failures.empty());
  EXPECT_TRUE(exists(t.trashFiles() + "/old2.bin"));
}

// A folder Smart Clean lists from made a link to another disk (~/.cache, ~/Downloads): Smart Clean
// lists its entries, says where they lie, and their actions remove them there. Made where others
// may write, the link isn't followed: nothing is listed from it, and its category says why.
TEST(SmartClean, AFolderTheUserLinkedElsewhereIsListedAndCleaned) {
  struct Case {
    std::string folder, group, item;  // the linked folder in the home, its category, and an item in it
  };
  const Case cases[] = {{".cache", "caches", "junkapp/blob"}, {"Downloads", "installers", "tool.deb"}};
  for (const Case& c : cases)
    for (const bool shared : {false, true}) {
      SCOPED_TRACE(c.folder + (shared ? ", linked where others may write" : ", linked by the user"));
      JunkHome t;
      TempDir disk("orvane-disk");
      const std::string linked = t.home / c.folder, there = disk / c.folder;
      const std::string listed = c.item.substr(0, c.item.find('/'));
      allocateFile(there + "/" + c.item, 65536);
      fs::remove_all(linked);
      fs::create_directory_symlink(there, linked);
      if (shared) {
        ASSERT_EQ(::chmod(t.home.path().c_str(), 0777), 0);
      }
      OrvSettings::resolveRootsAtStart();  // as main does

      const auto result = SmartClean::load();
      const auto group = findGroup(result, c.group);
      if (shared) {
        EXPECT_FALSE(result.note);
        ASSERT_TRUE(group);
        EXPECT_TRUE(group->items().empty());
        // The home itself may be written by others: none of its roots is used.
        EXPECT_EQ(group->note(), "Orvane doesn't use your home folder, ~, nor anything in it: it can be written by "
                                 "other users, so someone else could change what is in it (chmod o-w ~ stops that).");
        continue;
      }
      EXPECT_EQ(result.note, "Through links: ~/" + c.folder + " → " + there + ".");
      ASSERT_TRUE(group);
      ASSERT_EQ(group->items().size(), 1u);
      const OrvItem& item = group->items()[0];
      EXPECT_EQ(item.id, linked + "/" + listed);
      const Road::Result done = Road::run({.items = {Road::itemOf(item, "Smart Clean")}});
      EXPECT_EQ(done.whole, 1) << (done.items.empty() ? "" : done.items[0].failure);
      EXPECT_FALSE(exists(there + "/" + listed));
    }
}

// A cache folder that is a FUSE file system, mounted at ~/.cache or reached through a link there,
// lists its folders as it lists its files, and a clean removes both from it.
TEST(SmartClean, ACacheFolderOnAFuseMountListsItsFoldersAndFiles) {
  for (const bool throughLink : {false, true}) {
    SCOPED_TRACE(throughLink ? "reached through a link" : "mounted at ~/.cache");
    JunkHome t;
    TempDir source("orvane-fuse-source"), elsewhere("orvane-fuse");
    allocateFile(source / "app/blob", 65536);
    allocateFile(source / "file.bin", 32768);
    const std::string cache = t.home / ".cache";
    const std::string at = throughLink ? elsewhere.path() : cache;
    if (throughLink) fs::create_directory_symlink(at, cache);
    else makeDirs(cache);
    FuseMirror mirror(source.path(), at);
    if (!mirror.available()) GTEST_SKIP() << mirror.why();
    OrvSettings::resolveRootsAtStart();  // as main does

    const auto result = SmartClean::load();
    const auto caches = findGroup(result, "caches");
    ASSERT_TRUE(caches);
    std::map<std::string, ByteCount> listed;
    for (const auto& item : caches->items()) listed[item.name] = item.size.value_or(0);
    EXPECT_EQ(listed.size(), 2u);
    EXPECT_GE(listed["app"], 65536) << "a folder of the mount";
    EXPECT_GE(listed["file.bin"], 32768) << "a file of the mount";

    std::vector<Road::Item> items;
    for (const auto& item : caches->items()) items.push_back(Road::itemOf(item, "Smart Clean"));
    const Road::Result done = Road::run({.items = items});
    EXPECT_EQ(done.whole, 2) << (done.items.empty() ? "" : done.items[0].failure);
    EXPECT_FALSE(exists(source / "app"));
    EXPECT_FALSE(exists(source / "file.bin"));
  }
}
