#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "core/Safety.h"
#include "fixtures/Ext4Volume.h"
#include "fixtures/Fixtures.h"
#include "fixtures/Results.h"
#include "platform/Paths.h"
#include "providers/general/LargeFiles.h"

using namespace orvane;
using namespace orvane::testing;

namespace {

constexpr long long big = 500'000'000;
constexpr double day = 86'400;

std::vector<std::string> relative(const std::vector<LargeFiles::Hit>& hits, const std::string& home) {
  std::vector<std::string> paths;
  for (const auto& hit : hits) paths.push_back(hit.path.substr(home.size() + 1));
  std::sort(paths.begin(), paths.end());
  return paths;
}

}  // namespace

TEST(LargeFilesWalk, ClassifiesOnlyWhatItMayOffer) {
  FixtureHome home(HomeSpace::sparseVolume);
  allocateFile(home / "Library/huge.bin", big);                 // on Linux, a folder of the user's own
  allocateFile(home / "Documents/Library/huge.bin", big);
  allocateFile(home / "Documents/a/node_modules/huge.bin", big);
  allocateFile(home / "Documents/app/target/huge.bin", big);    // a rebuildable artefact folder
  writeFile(home / "Documents/app/Cargo.toml", "[package]");
  allocateFile(home / "Documents/.hidden/huge.bin", big);
  allocateFile(home / "Documents/Photos.photoslibrary/huge.bin", big);
  allocateFile(home / "Music/Music.musiclibrary/huge.bin", big);
  allocateFile(home / "Applications/Tool.app/huge.bin", big);
  allocateFile(home / "Movies/exact.mov", big);
  writeFile(home / "Downloads/Game.IPA", "");
  writeFile(home / "Desktop/Screenshot 2024.png", "png");
  writeFile(home / "Desktop/Screenshot young.png", "png");
  writeFile(home / "Desktop/screenshot lower.png", "png");
  writeFile(home / "Pictures/Screenshot elsewhere.png", "png");
  allocateFile(home / "Desktop/Screen Recording old.mov", 700'000'000);
  setAge(home / "Desktop/Screenshot 2024.png", 31 * day);
  setAge(home / "Desktop/Screenshot young.png", 29 * day);
  setAge(home / "Desktop/screenshot lower.png", 31 * day);
  setAge(home / "Pictures/Screenshot elsewhere.png", 31 * day);
  setAge(home / "Desktop/Screen Recording old.mov", 31 * day);
  ASSERT_EQ(::symlink((home / "Movies/exact.mov").c_str(), (home / "Desktop/link.mov").c_str()), 0);
  ASSERT_EQ(::link((home / "Movies/exact.mov").c_str(), (home / "Movies/hardlink.mov").c_str()), 0);

  LargeFiles::Collector collector;
  LargeFiles::walk(collector);

  EXPECT_EQ(relative(collector.large, home.path()),
            (std::vector<std::string>{"Documents/Library/huge.bin", "Library/huge.bin", "Movies/exact.mov",
                                      "Movies/hardlink.mov"}));
  for (const auto& hit : collector.large)
    if (hit.path.find("/Movies/") != std::string::npos)
      EXPECT_EQ(hit.freeable, 0) << hit.path << " has two links, so deleting it frees nothing";
    else
      EXPECT_EQ(hit.freeable, hit.size);
  EXPECT_EQ(relative(collector.shots, home.path()),
            (std::vector<std::string>{"Desktop/Screen Recording old.mov", "Desktop/Screenshot 2024.png"}));
  EXPECT_EQ(relative(collector.builds, home.path()), std::vector<std::string>{"Downloads/Game.IPA"});
  EXPECT_EQ(collector.libraries, std::vector<std::string>{home / "Documents/Photos.photoslibrary"});
}

// Documents and Downloads the user linked to one folder of another disk are walked there once,
// their files named under the first link; a Desktop linked to a folder elsewhere in the home is
// walked there, once.
TEST(LargeFilesWalk, EntersTheFoldersTheUserLinkedElsewhere) {
  FixtureHome home(HomeSpace::sparseVolume);
  TempDir disk("orvane-disk", platform::parentPath(home.path()));
  allocateFile(disk / "shared/huge.iso", big);
  allocateFile(home / "stash/Desktop/huge.mov", big);
  std::filesystem::create_directory_symlink(disk / "shared", home / "Documents");
  std::filesystem::create_directory_symlink(disk / "shared", home / "Downloads");
  std::filesystem::create_directory_symlink(home / "stash/Desktop", home / "Desktop");
  OrvSettings::resolveRootsAtStart();  // as main does

  LargeFiles::Collector collector;
  LargeFiles::walk(collector);
  EXPECT_EQ(relative(collector.large, home.path()), (std::vector<std::string>{"Documents/huge.iso", "stash/Desktop/huge.mov"}));
}

// Where programs keep their own data (the XDG base folders, and the Mac's folders of the home
// layout where they exist) is left alone, wherever it is, and only there: the rest of a folder
// named Library is the user's.
TEST(LargeFilesWalk, StaysOutOfThisSystemsLibraryFolders) {
  FixtureHome home(HomeSpace::sparseVolume);
  ScopedEnv cache("XDG_CACHE_HOME", home / "cache"), data("XDG_DATA_HOME", home / "Documents/data"),
      state("XDG_STATE_HOME", home / "Library/state");
  allocateFile(home / "cache/huge.bin", big);
  allocateFile(home / "Documents/data/huge.bin", big);
  allocateFile(home / "Library/state/huge.bin", big);
  allocateFile(home / "Documents/cache/huge.bin", big);
  allocateFile(home / "Library/Books/huge.bin", big);
  allocateFile(home / "Library/Caches/app/huge.bin", big);  // a home laid out as a Mac's
  LargeFiles::Collector collector;
  LargeFiles::walk(collector);
  EXPECT_EQ(relative(collector.large, home.path()),
            (std::vector<std::string>{"Documents/cache/huge.bin", "Library/Books/huge.bin"}));
}

TEST(LargeFilesWalk, UsesTheUsersOwnScreenshotName) {
  FixtureHome home;
  writeFile(home / "Library/Preferences/com.apple.screencapture.plist",
            R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict><key>name</key>)"
            R"(<string>Snap</string></dict></plist>)");
  writeFile(home / "Documents/sub/Snap 1.png", "png");
  setAge(home / "Documents/sub/Snap 1.png", 40 * day);
  auto prefixes = LargeFiles::screenshotPrefixes();
  ASSERT_EQ(prefixes.size(), 11u);
  EXPECT_EQ(prefixes.back(), "Snap");
  LargeFiles::Collector collector;
  LargeFiles::walk(collector);
  EXPECT_EQ(relative(collector.shots, home.path()), std::vector<std::string>{"Documents/sub/Snap 1.png"});
}

TEST(LargeFilesWalk, StopsListingFortyOneLevelsDown) {
  FixtureHome home(HomeSpace::sparseVolume);
  std::string deep = home.path();
  for (int level = 1; level <= 41; ++level) deep += "/d" + std::to_string(level);
  allocateFile(deep + "/reached.bin", big);          // a file in the folder at level 41
  allocateFile(deep + "/d42/too-deep.bin", big);     // the folder at level 42 is never listed
  LargeFiles::Collector collector;
  LargeFiles::walk(collector);
  ASSERT_EQ(collector.large.size(), 1u);
  EXPECT_EQ(collector.large[0].path.substr(collector.large[0].path.rfind('/') + 1), "reached.bin");
}

// A download is old when it arrived long ago, and its birth time says when it did; no system call
// sets that, so Downloads is a volume whose files are dated by editing its image.
TEST(LargeFilesProvider, OldDownloadsAreOfferedWholeAndOnlyOnce) {
  FixtureHome home(HomeSpace::sparseVolume);
  Ext4Volume downloads(home / "Downloads", {.megabytes = 4096});
  if (!downloads.available()) GTEST_SKIP() << downloads.why();
  allocateFile(home / "Downloads/disk.dmg", 4 * big);
  allocateFile(home / "Downloads/old folder/inner.bin", big);
  writeFile(home / "Downloads/fresh.txt", "new");
  ASSERT_TRUE(downloads.backdate({"disk.dmg", "old folder/inner.bin", "old folder"}, 100 * day));
  allocateFile(home / "Documents/Old.backup/inside/data.bin", big);
  allocateFile(home / "Documents/v1.2/data.bin", big);

  auto result = LargeFiles::load();
  auto old = findGroup(result, "downloads");
  ASSERT_TRUE(old);
  ASSERT_EQ(old->items().size(), 2u);
  EXPECT_EQ(old->items()[0].name, "disk.dmg");  // largest first
  EXPECT_EQ(old->items()[1].name, "old folder");
  EXPECT_EQ(old->items()[1].detail.rfind("Folder · last touched ", 0), 0u);
  EXPECT_EQ(old->items()[1].size, duBytes(home / "Downloads/old folder"));

  auto large = findGroup(result, "large");
  ASSERT_TRUE(large);
  ASSERT_EQ(large->items().size(), 2u) << "nothing inside an old download is offered again";
  for (const auto& item : large->items()) {
    EXPECT_FALSE(item.selected);
    EXPECT_EQ(item.action.kind, OrvAction::Kind::trash);
    EXPECT_EQ(item.restoreHint, "In the Trash until emptied");
    if (item.id == home / "Documents/Old.backup/inside/data.bin") {
      EXPECT_EQ(item.badges, (std::vector<Badge>{{"inside a library", Badge::Tone::warn}}));
      EXPECT_EQ(item.warning, "part of “Old.backup” — the app that uses it may break");
      EXPECT_EQ(item.detail.rfind("~/Documents/Old.backup/inside · last opened ", 0), 0u) << item.detail;
    } else {
      EXPECT_TRUE(item.badges.empty()) << "an extension with a digit is no library";
    }
  }
  EXPECT_EQ(result.note, std::nullopt);
}

// wget and curl -R keep the server's modification time: a file fetched today may say it was last
// changed years ago, and is still no old download.
TEST(LargeFilesProvider, AFileFetchedTodayWithAnOldModificationTimeIsNoOldDownload) {
  FixtureHome home;
  writeFile(home / "Downloads/release.tar.gz", std::string(5000, 'z'));
  setAge(home / "Downloads/release.tar.gz", 400 * day);
  writeFile(home / "Downloads/keep/notes.txt", "x");
  setAge(home / "Downloads/keep/notes.txt", 400 * day);
  setAge(home / "Downloads/keep", 400 * day);

  EXPECT_FALSE(findGroup(LargeFiles::load(), "downloads"));
}

TEST(LargeFilesProvider, InformationGroupsAndTheEmptyNote) {
  FixtureHome home;
  makeDirs(home / "Library/Messages/Attachments");
  writeFile(home / "Library/Containers/com.apple.mail/Data/Library/Mail Downloads/A1/report.pdf", "pdf");
  writeFile(home / "Library/Containers/com.apple.mail/Data/Library/Mail Downloads/B2/one.txt", "1");
  writeFile(home / "Library/Containers/com.apple.mail/Data/Library/Mail Downloads/B2/two.txt", "2");
  auto result = LargeFiles::load();

  EXPECT_FALSE(findGroup(result, "messages")) << "attachments of 0 bytes make no group";
  auto mail = findGroup(result, "mail");
  ASSERT_TRUE(mail);
  auto names = itemNames(mail);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"B2", "report.pdf"}));
  EXPECT_EQ(mail->items()[0].restoreHint,
            "In the Trash until emptied; Mail downloads attachments again when you open them");
  EXPECT_EQ(result.note, std::nullopt);

  writeFile(home / "Library/Messages/Attachments/photo.jpg", std::string(10000, 'p'));
  auto withMessages = LargeFiles::load();
  auto messages = findGroup(withMessages, "messages");
  ASSERT_TRUE(messages);
  EXPECT_TRUE(messages->items().empty());
  EXPECT_NE(messages->subtitle.find(" of photos, videos and files."), std::string::npos);
  EXPECT_EQ(messages->note()->rfind("To free this space, open Messages", 0), 0u);
}

TEST(LargeFilesProvider, NothingFoundSaysSoAfterThePhotosSentences) {
  FixtureHome home;
  makeDirs(home / "Pictures/Empty.photoslibrary");
  auto result = LargeFiles::load();
  EXPECT_TRUE(result.groups.empty());
  EXPECT_EQ(result.note, "You have a Photos library (“Empty.photoslibrary”). Manage it in Photos (e.g. Settings › "
                         "iCloud › Optimize Mac Storage) — never delete files inside it. No large or old files found "
                         "in your home folder.");
}

TEST(LargeFilesProvider, UnreadableDownloadsGetANote) {
  FixtureHome home;
  makeDirs(home / "Downloads");
  // The listing runs as root here, so a file in Downloads' place stands for a folder it can't open.
  std::filesystem::remove(home / "Downloads");
  writeFile(home / "Downloads", "not a folder");
  auto result = LargeFiles::load();
  auto downloads = findGroup(result, "downloads");
  ASSERT_TRUE(downloads);
  EXPECT_TRUE(downloads->items().empty());
  EXPECT_EQ(downloads->note(), "Orvane can't read Downloads. Check the folder's owner and permissions, and that your "
                               "user may open every folder above it.");
}

// Downloads made a link where others may write: the link isn't followed, so nothing in it is
// listed (it couldn't be reached to be moved), and the group says why.
TEST(LargeFilesProvider, DownloadsLinkedWhereOthersMayWriteIsNotListed) {
  FixtureHome home;
  TempDir disk;
  writeFile(disk / "Downloads/setup.run", "old");
  std::filesystem::remove_all(home / "Downloads");
  std::filesystem::create_directory_symlink(disk / "Downloads", home / "Downloads");
  ASSERT_EQ(::chmod(home.path().c_str(), 0777), 0);
  OrvSettings::resolveRootsAtStart();  // as main does
  auto downloads = findGroup(LargeFiles::load(), "downloads");
  ASSERT_TRUE(downloads);
  EXPECT_TRUE(downloads->items().empty());
  // The home itself may be written by others: none of its roots is used.
  EXPECT_EQ(downloads->note(), "Orvane doesn't use your home folder, ~, nor anything in it: it can be written by other "
                               "users, so someone else could change what is in it (chmod o-w ~ stops that).");
}
