#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <sys/fanotify.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <ctime>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "CliCapture.h"
#include "cli/CLI.h"
#include "core/History.h"
#include "core/MainQueue.h"
#include "core/Road.h"
#include "core/Safety.h"
#include "core/ScanCache.h"
#include "fixtures/Fixtures.h"
#include "fixtures/RunnersMounts.h"
#include "fixtures/ScopedMount.h"
#include "fixtures/TrashHome.h"
#include "core/Shell.h"
#include "platform/Format.h"
#include "platform/Mounts.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "platform/Trash.h"
#include "providers/general/SmartClean.h"
#include "providers/general/TrashFolders.h"
#include "providers/general/TrashHistory.h"
#include "providers/general/TrashInfo.h"
#include "providers/general/TrashListing.h"
#include "providers/general/TrashRemoval.h"

using namespace orvane;
using namespace orvane::testing;

// ---- .trashinfo records -------------------------------------------------------------------

TEST(TrashInfo, ReadsRecordsOtherProgramsWrite) {
  struct Case {
    const char* what;
    std::string text;
    std::optional<std::string> path;
  };
  std::vector<Case> cases = {
      {"gio: percent-encoded blank, percent sign and UTF-8",
       "[Trash Info]\nPath=/home/me/a%20b%25%C3%A9.txt\nDeletionDate=2024-03-01T09:30:00\n", "/home/me/a b%é.txt"},
      {"raw UTF-8 left as it is", "[Trash Info]\nPath=/home/me/é.txt\n", "/home/me/é.txt"},
      {"CRLF line ends and blanks around the key", "[Trash Info]\r\n Path = /x/y \r\n", "/x/y"},
      {"relative path of a volume's Trash", "[Trash Info]\nPath=Documents/a.txt\n", "Documents/a.txt"},
      {"first Path wins", "[Trash Info]\nPath=/a\nPath=/b\n", "/a"},
      {"broken escape", "[Trash Info]\nPath=/home/%G1\n", std::nullopt},
      {"escape cut short", "[Trash Info]\nPath=/home/a%2\n", std::nullopt},
      {"escaped NUL", "[Trash Info]\nPath=/home/a%00b\n", std::nullopt},
      {"Path outside the group", "Path=/home/a\n[Trash Info]\n", std::nullopt},
      {"another group", "[Other]\nPath=/home/a\n", std::nullopt},
      {"empty Path", "[Trash Info]\nPath=\n", std::nullopt},
      {"not a record at all", "\xff\xfe garbage", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(TrashInfo::parse(c.text).path, c.path) << c.what;
}

TEST(TrashInfo, DeletionDateIsLocalTime) {
  auto when = daysAgo(3);
  auto parsed = TrashInfo::parse("[Trash Info]\nPath=/a\nDeletionDate=" + localDate(when) + "\n");
  ASSERT_TRUE(parsed.deleted);
  EXPECT_EQ(Clock::to_time_t(*parsed.deleted), Clock::to_time_t(when));
  for (const char* bad : {"2024-13-01T00:00:00", "2024-03-01 09:30:00", "yesterday", "2024-03-01T9:30:00", "9999-03-01T09:30:00"})
    EXPECT_FALSE(TrashInfo::parse(std::string("[Trash Info]\nDeletionDate=") + bad).deleted) << bad;
}

// ---- Trash folders ------------------------------------------------------------------------

TEST(TrashFolders, OnlyTheHomeTrashWhenNothingElseExists) {
  TrashHome t;
  auto dirs = TrashFolders::dirs();
  ASSERT_EQ(dirs.size(), 1u);
  EXPECT_EQ(dirs[0].dir, t.files());
  EXPECT_EQ(dirs[0].volumeRoot, "/");
  EXPECT_TRUE(std::filesystem::is_directory(t.files())) << "created, as the freedesktop rules allow";
  EXPECT_TRUE(std::filesystem::is_directory(t.info()));
}

TEST(TrashFolders, FindsEveryKindOfTrashFolderAndTrustsNoLinks) {
  TrashHome t;
  makeDirs(t.home / ".Trash");
  makeDirs(t.volumes / "Backup/.Trashes/" + uid());
  makeDirs(t.volumes / "NoUser/.Trashes/12345678");
  makeDirs(t.volumes / "Linked/.Trashes");
  std::filesystem::create_directory_symlink("/etc", t.volumes / "Linked/.Trashes/" + uid());
  // Mounted volumes: a private .Trash-<uid>, a shared sticky .Trash, and a shared one without
  // the sticky bit that anyone could have planted.
  makeDirs(t.mounts / "usb stick/.Trash-" + uid() + "/files");
  makeDirs(t.mounts / "shared/.Trash/" + uid() + "/files");
  ::chmod((t.mounts / "shared/.Trash").c_str(), 01777);
  makeDirs(t.mounts / "loose/.Trash/" + uid() + "/files");
  std::string escaped = t.mounts.path() + "/usb\\040stick";
  writeFile(t.mounts / "table", "/dev/sdb1 " + escaped + " vfat rw 0 0\nproc " + t.mounts.path() +
                                    "/shared proc rw 0 0\n/dev/sdc1 " + t.mounts.path() + "/shared ext4 rw 0 0\n/dev/sdd " +
                                    t.mounts.path() + "/loose ext4 rw 0 0\n");

  std::vector<std::pair<std::string, std::string>> got;
  for (const auto& d : TrashFolders::dirs()) got.emplace_back(d.dir, d.volumeRoot);
  std::vector<std::pair<std::string, std::string>> expected = {
      {t.files(), "/"},
      {t.home / ".Trash", "/"},
      {t.mounts / "usb stick/.Trash-" + uid() + "/files", t.mounts / "usb stick"},
      {t.mounts / "shared/.Trash/" + uid() + "/files", t.mounts / "shared"},
      {t.volumes / "Backup/.Trashes/" + uid(), t.volumes / "Backup"},
  };
  EXPECT_EQ(got, expected);
}

// A volume's Trash is one of the user's roots: emptying it deletes what lies there, so where
// someone else may write on its way (the volume's top folder open to all) another folder could be
// put in its place. It is left out, and says why and how to mend it.
TEST(TrashFolders, AVolumeTrashWhoseWayOthersMayWriteInIsLeftOutAndSaysWhy) {
  TrashHome t;
  const std::string open = t.mounts / "open", tidy = t.mounts / "tidy";
  makeDirs(open + "/.Trash-" + uid() + "/files");
  makeDirs(tidy + "/.Trash-" + uid() + "/files");
  ASSERT_EQ(::chmod(open.c_str(), 0777), 0);
  writeFile(t.mounts / "table", "/dev/sdb1 " + open + " ext4 rw 0 0\n/dev/sdc1 " + tidy + " ext4 rw 0 0\n");

  std::vector<std::string> got;
  for (const auto& d : TrashFolders::dirs()) got.push_back(d.dir);
  EXPECT_EQ(got, (std::vector<std::string>{t.files(), tidy + "/.Trash-" + uid() + "/files"}));
  const auto unused = TrashFolders::unusedVolumeTrashes();
  ASSERT_EQ(unused.size(), 1u);
  EXPECT_EQ(unused[0].sentence(), "Orvane doesn't use " + open + "/.Trash-" + uid() + ": it lies in " + open +
                                      ", which can be written by other users, so someone else could put another "
                                      "folder in its place (chmod o-w " + open + " stops that)");
}

TEST(TrashFolders, GuardAcceptsOnlyItemsDirectlyInsideATrashFolder) {
  TrashHome t;
  makeDirs(t.volumes / "Caf\xC3\xA9/.Trashes/" + uid());
  struct Case {
    const char* what;
    std::string path;
    bool inTrash;
  };
  std::vector<Case> cases = {
      {"file directly inside the home Trash", t.files() + "/a.txt", true},
      {"the home Trash itself", t.files(), false},
      {"the home Trash with a trailing slash", t.files() + "/", false},
      {"inside a folder in the Trash", t.files() + "/folder/a.txt", false},
      {"dot-dot as the name", t.files() + "/..", false},
      {"dot as the name", t.files() + "/.", false},
      {"a volume's Trash", t.volumes / "Caf\xC3\xA9/.Trashes/" + uid() + "/x", true},
      {"the volume named decomposed", t.volumes / "Cafe\xCC\x81/.Trashes/" + uid() + "/x", true},
      {"the Trash of a volume that is gone", t.volumes / "Gone/.Trashes/" + uid() + "/x", false},
      {"somewhere else", t.home / "Documents/x", false},
  };
  for (const auto& c : cases) EXPECT_EQ(TrashFolders::isInTrash(c.path), c.inTrash) << c.what;
}

TEST(TrashFolders, OriginsFromPutBackRecords) {
  TrashDir home{"/h/.Trash", "/", TrashDir::Records::dsStore};
  TrashDir backup{"/Volumes/Backup/.Trashes/501", "/Volumes/Backup", TrashDir::Records::dsStore};
  struct Case {
    const char* what;
    TrashDir trash;
    PutBack record;
    std::optional<std::string> origin;
  };
  std::vector<Case> cases = {
      {"leading slash, no trailing slash", home, {"/Users/user/Desktop", std::nullopt}, "/Users/user/Desktop/a.txt"},
      {"as Finder writes it", home, {"Users/me/Desktop/", std::nullopt}, "/Users/me/Desktop/a.txt"},
      {"several leading slashes", home, {"///Users/me/Desktop/", std::nullopt}, "/Users/me/Desktop/a.txt"},
      {"on a volume", backup, {"Documents/", std::nullopt}, "/Volumes/Backup/Documents/a.txt"},
      {"volume root itself", backup, {"", std::nullopt}, "/Volumes/Backup/a.txt"},
      {"the recorded name replaces the entry name", home, {"Users/me/", "report.pdf"}, "/Users/me/report.pdf"},
      {"only a name: no origin", home, {std::nullopt, "report.pdf"}, std::nullopt},
      {"a location climbing out", backup, {"Documents/../../../etc", std::nullopt}, std::nullopt},
      {"a name with a slash", home, {"Users/me", "../../etc/passwd"}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(TrashFolders::origin(c.trash, c.record, "a.txt"), c.origin) << c.what;
}

TEST(TrashFolders, TrashInfoRecordsOfAVolumeStayOnThatVolume) {
  TrashHome t;
  std::string top = t.mounts / "disk";
  std::string files = top + "/.Trash-" + uid() + "/files", info = top + "/.Trash-" + uid() + "/info";
  writeFile(t.mounts / "table", "/dev/sdb1 " + top + " ext4 rw 0 0\n");
  std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"Documents/a.txt", top + "/Documents/a.txt"},
      {top + "/Documents/b.txt", top + "/Documents/b.txt"},
      {"/etc/passwd", std::nullopt},
      {top + "-other/x", std::nullopt},
      {"Documents/../../../etc/passwd", std::nullopt},
      {"./a", std::nullopt},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    std::string name = "item" + std::to_string(i);
    writeFile(files + "/" + name, "x");
    writeFile(info + "/" + name + ".trashinfo", "[Trash Info]\nPath=" + cases[i].first + "\n");
  }
  auto listing = TrashListing::read();
  ASSERT_EQ(listing.items.size(), cases.size());
  for (const auto& item : listing.items) {
    auto index = std::stoul(platform::lastComponent(item.path).substr(4));
    EXPECT_EQ(item.origin, cases[index].second) << cases[index].first;
  }
}

TEST(TrashFolders, RelativePathsStartWhereTheTrashFolderResides) {
  TrashHome t;
  std::string top = t.mounts / "disk";
  writeFile(t.mounts / "table", "/dev/sdb1 " + top + " ext4 rw 0 0\n");
  makeDirs(top + "/.Trash/" + uid() + "/files");
  ::chmod((top + "/.Trash").c_str(), 01777);
  writeFile(top + "/.Trash/" + uid() + "/files/shared.txt", "x");
  writeFile(top + "/.Trash/" + uid() + "/info/shared.txt.trashinfo", "[Trash Info]\nPath=Documents/shared.txt\n");
  t.trash("home.txt", "Documents/home.txt");
  std::map<std::string, std::optional<std::string>> origins;
  for (const auto& item : TrashListing::read().items) origins[item.name] = item.origin;
  EXPECT_EQ(origins["home.txt"], t.home / ".local/share/Documents/home.txt") << "the home Trash resides in the data folder";
  EXPECT_EQ(origins["shared.txt"], top + "/Documents/shared.txt");
}

// The listing of a Trash holding good.txt, with a record, and fifo.txt and zero.txt, whose records
// are no files. Words: the home folder.
const Role listingWithoutRecords{"listing-without-records", [](const Words& words) {
  std::map<std::string, std::optional<std::string>> origins;
  for (const auto& item : TrashListing::read().items) origins[item.name] = item.origin;
  bool right = origins.size() == 3 && origins["good.txt"] == words.at(0) + "/Documents/good.txt" &&
               !origins["fifo.txt"] && !origins["zero.txt"];
  return right ? 0 : 1;
}};

// A FIFO or a link to /dev/zero in the place of a .trashinfo record reads as no record: the item
// is listed without an origin, and the listing neither blocks nor fills memory (it runs in a
// bounded child so that a regression fails here instead of hanging).
TEST(TrashFolders, RecordsThatAreNoFilesReadAsNoRecord) {
  TrashHome t;
  std::string good = t.trash("good.txt", t.home / "Documents/good.txt");
  writeFile(t.files() + "/fifo.txt", "x");
  ASSERT_EQ(::mkfifo((t.info() + "/fifo.txt.trashinfo").c_str(), 0600), 0);
  writeFile(t.files() + "/zero.txt", "x");
  ASSERT_EQ(::symlink("/dev/zero", (t.info() + "/zero.txt.trashinfo").c_str()), 0);
  auto run = runBounded(listingWithoutRecords, {t.home.path()});
  EXPECT_TRUE(run.finished) << "the listing hung or grew without end";
  EXPECT_EQ(run.code, 0);
}

TEST(TrashFolders, GioTrashedItemShowsWhereItCameFrom) {
  TrashHome t;
  if (!Shell::which("gio")) GTEST_SKIP() << "gio is not installed";
  std::string original = t.home / "Desktop/a b%é.txt";
  writeFile(original, "hello");
  sh("gio trash '" + original + "'");
  auto listing = TrashListing::read();
  ASSERT_EQ(listing.items.size(), 1u);
  EXPECT_EQ(listing.items[0].origin, original);
  ASSERT_TRUE(listing.items[0].trashed);
  EXPECT_LT(std::chrono::abs(Clock::now() - *listing.items[0].trashed), std::chrono::minutes(2));
}

// An item shows the name it had where it came from, as the other tools show it, whatever name it
// got in the Trash (a suffix against a clash, a shortened long name); its path stays its own.
TEST(TrashListing, ShowsTheNameTheRecordGives) {
  TrashHome t;
  const std::string longName = std::string(251, 'n') + ".txt";
  struct Case {
    const char* what;
    std::string entry;
    std::optional<std::string> recordPath;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {"a suffix against a clash", "dup.txt_1", "/x/dup.txt", "dup.txt"},
      {"a name shortened to fit", std::string(200, 'n') + ".txt", "/x/" + longName, longName},
      {"percent-encoded, with a newline", "a b", "/x/a%20b%0Ac%25.txt", "a b\nc%.txt"},
      {"no record", "loose", std::nullopt, "loose"},
      {"a record that leaves its volume", "climber", "../../etc/passwd", "climber"},
  };
  for (const auto& c : cases) {
    writeFile(t.files() + "/" + c.entry, "x");
    if (c.recordPath) writeFile(t.info() + "/" + c.entry + ".trashinfo", "[Trash Info]\nPath=" + *c.recordPath + "\n");
  }
  std::map<std::string, std::string> shown;
  for (const auto& item : TrashListing::read().items) shown[platform::lastComponent(item.path)] = item.name;
  for (const auto& c : cases) EXPECT_EQ(shown[c.entry], c.shown) << c.what;
}

// trash-put gives the second item of one name another name in the Trash, and Orvane shortens a
// 255-byte name to leave room for ".trashinfo": both list under the names trash-list shows.
TEST(TrashListing, NamesAgreeWithTrashList) {
  if (!Shell::which("trash-put") || !Shell::which("trash-list")) GTEST_SKIP() << "trash-cli is not installed";
  TrashHome t;
  const std::string longName = std::string(251, 'l') + ".txt";
  for (const auto& folder : {"a", "b"}) writeFile(t.home / (std::string(folder) + "/dup.txt"), folder);
  writeFile(t.home / ("a/" + longName), "long");
  sh("cd '" + t.home.path() + "' && timeout 60 trash-put a/dup.txt b/dup.txt");
  auto moved = platform::trashItem(t.home / ("a/" + longName));
  ASSERT_TRUE(moved);
  ASSERT_NE(platform::lastComponent(*moved), longName) << "shortened in the Trash";
  std::multiset<std::string> theirs, ours;
  std::istringstream lines(sh("timeout 60 trash-list"));
  // Other volumes of the machine may hold Trash items of their own: only the fixture's count.
  for (std::string line; std::getline(lines, line);)
    if (line.find(t.home.path() + "/") != std::string::npos) theirs.insert(platform::lastComponent(line));
  for (const auto& item : TrashListing::read().items) ours.insert(item.name);
  EXPECT_EQ(ours, theirs);
  EXPECT_EQ(ours.count("dup.txt"), 2u);
}

// A record left in info/ without its item (a trasher stopped between its two steps) goes when the
// Trash is emptied, in the home Trash and a volume's. Only regular records of a trusted info
// folder go; a record a trasher may be writing this moment stays, and so does any record whose
// item is there.
TEST(TrashRemoval, DropsRecordsLeftWithoutTheirItem) {
  TrashHome t;
  std::string top = t.mounts / "disk";
  writeFile(t.mounts / "table", "/dev/sdb1 " + top + " ext4 rw 0 0\n");
  std::string volumeInfo = top + "/.Trash-" + uid() + "/info";
  makeDirs(top + "/.Trash-" + uid() + "/files");
  auto record = [](const std::string& path, double age) {
    writeFile(path, "[Trash Info]\nPath=/x/gone\nDeletionDate=2024-03-01T09:30:00\n");
    setAge(path, age);
  };
  record(t.info() + "/orphan.trashinfo", 3600);
  record(volumeInfo + "/orphan on disk.trashinfo", 3600);
  record(t.info() + "/just written.trashinfo", 0);
  t.trash("kept", "/x/kept");
  setAge(t.info() + "/kept.trashinfo", 3600);
  record(t.home / "outside/target.trashinfo", 3600);
  std::filesystem::create_symlink(t.home / "outside/target.trashinfo", t.info() + "/link.trashinfo");
  makeDirs(t.info() + "/folder.trashinfo");
  record(t.info() + "/not a record", 3600);

  ByteCount expected = allocated(t.info() + "/orphan.trashinfo") + allocated(volumeInfo + "/orphan on disk.trashinfo");
  EXPECT_EQ(TrashRemoval::removeOrphanRecords(), expected);
  EXPECT_FALSE(exists(t.info() + "/orphan.trashinfo"));
  EXPECT_FALSE(exists(volumeInfo + "/orphan on disk.trashinfo"));
  for (const char* kept : {"just written.trashinfo", "kept.trashinfo", "link.trashinfo", "folder.trashinfo", "not a record"})
    EXPECT_TRUE(exists(t.info() + "/" + kept)) << kept;
  EXPECT_TRUE(exists(t.home / "outside/target.trashinfo"));

  // While an item of the Trash is under a name of Orvane's own (a delete under way, or one cut short
  // that the history puts back at its name), which record is its can't be told: none goes.
  record(t.info() + "/report.trashinfo", 3600);
  writeFile(t.files() + "/.orvane-removing-0F8FAD5B-D9CB-469F-A165-70867728950E", "report");
  EXPECT_EQ(TrashRemoval::removeOrphanRecords(), 0);
  EXPECT_TRUE(exists(t.info() + "/report.trashinfo"));
}

// An info folder that is a link is no folder of the user's: nothing in it or where it leads goes.
TEST(TrashRemoval, LeavesRecordsBehindALinkedInfoFolder) {
  TrashHome t;
  std::string top = t.mounts / "disk";
  writeFile(t.mounts / "table", "/dev/sdb1 " + top + " ext4 rw 0 0\n");
  makeDirs(top + "/.Trash-" + uid() + "/files");
  writeFile(top + "/decoy/orphan.trashinfo", "[Trash Info]\nPath=/x\n");
  setAge(top + "/decoy/orphan.trashinfo", 3600);
  std::filesystem::create_directory_symlink(top + "/decoy", top + "/.Trash-" + uid() + "/info");
  EXPECT_EQ(TrashRemoval::removeOrphanRecords(), 0);
  EXPECT_TRUE(exists(top + "/decoy/orphan.trashinfo"));
}

namespace {

// The delete of an item of the Trash as the Trash screen and Smart Clean do it, its folder's entries
// side by side (`split`) or as one tree, taking what is at `path` now as what was listed.
Road::Outcome emptied(const std::string& path, bool split) {
  const platform::HeldItem held = platform::HeldItem::reach(path);
  return TrashRemoval::removeHeld(path, held, held.now, TrashFolders::dirs(), split);
}

}  // namespace

// A link in the Trash goes as itself, inside a trashed folder and as a trashed item, whichever way
// the folder is deleted; nothing outside a Trash folder goes at all.
TEST(TrashRemoval, RemovesALinkNeverWhatItPointsTo) {
  for (const bool split : {false, true}) {
    SCOPED_TRACE(split ? "split into units" : "as one tree");
    TrashHome t;
    TempDir outside;
    writeFile(outside / "keep/precious", "data");
    makeDirs(t.files() + "/folder");
    std::filesystem::create_directory_symlink(outside / "keep", t.files() + "/folder/link");
    std::filesystem::create_directory_symlink(outside / "keep", t.files() + "/toplink");
    for (const auto& item : {t.files() + "/folder", t.files() + "/toplink"}) {
      const Road::Outcome outcome = emptied(item, split);
      EXPECT_EQ(outcome.state, Road::Outcome::State::whole) << outcome.failure;
      EXPECT_FALSE(exists(item));
    }
    EXPECT_EQ(readFile(outside / "keep/precious"), "data");
    EXPECT_EQ(emptied(outside / "keep/precious", split).why, Road::Outcome::Why::refused) << "not inside a Trash folder";
    EXPECT_TRUE(exists(outside / "keep/precious"));
  }
}

// Protection flags are cleared only on what lies inside the item: a folder, a file with a single
// link. A hard link in the Trash to a protected file elsewhere leaves that file and its flag alone.
TEST(TrashRemoval, ClearsProtectionOnlyInsideTheItem) {
  for (const bool split : {false, true}) {
    SCOPED_TRACE(split ? "split into units" : "as one tree");
    TrashHome t;
    std::string item = t.files() + "/folder";
    writeFile(item + "/own", "own");
    writeFile(item + "/sealed/file", "f");
    writeFile(t.home / "Documents/precious", "data");
    std::filesystem::create_hard_link(t.home / "Documents/precious", item + "/linked");
    for (const auto& [flag, path] : {std::pair<std::string, std::string>{"+i", item + "/own"},
                                     {"+a", item + "/sealed"},
                                     {"+i", t.home / "Documents/precious"}})
      if (std::system(("chattr " + flag + " '" + path + "' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "chattr " << flag << " not supported here";

    EXPECT_EQ(emptied(item, split).state, Road::Outcome::State::left);
    EXPECT_FALSE(exists(item + "/own"));
    EXPECT_FALSE(exists(item + "/sealed"));
    EXPECT_TRUE(exists(item + "/linked"));
    EXPECT_EQ(readFile(t.home / "Documents/precious"), "data");
    std::string flags = sh("lsattr -d '" + (t.home / "Documents/precious") + "'");
    EXPECT_NE(flags.substr(0, flags.find(' ')).find('i'), std::string::npos) << flags;
    sh("chattr -i '" + (t.home / "Documents/precious") + "' 2>/dev/null");
  }
}

// The home Trash is used only when it and its files and info folders are real folders of the
// user: with a link in the place of any of them, nothing in or through it is listed, deleted or
// forgotten.
TEST(TrashFolders, HomeTrashWithALinkInItIsNotUsed) {
  for (std::string part : {"", "/files", "/info"}) {
    SCOPED_TRACE("a link at Trash" + part);
    TrashHome t;
    std::string root = t.home / ".local/share/Trash";
    auto item = t.trash("note.txt", "/x/note.txt");
    writeFile(t.home / "decoy/files/letter.txt", "letter");
    writeFile(t.home / "decoy/info/letter.txt.trashinfo", "[Trash Info]\nPath=/x/letter.txt\n");
    std::filesystem::remove_all(root + part);
    std::filesystem::create_directory_symlink(t.home / ("decoy" + part), root + part);

    EXPECT_TRUE(TrashFolders::dirs().empty());
    EXPECT_FALSE(TrashFolders::isInTrash(root + "/files/letter.txt"));
    EXPECT_FALSE(TrashFolders::isInTrash(item));
    EXPECT_EQ(emptied(root + "/files/letter.txt", true).state, Road::Outcome::State::left);
    TrashFolders::forgetRecord(root + "/files/letter.txt");
    auto listing = TrashListing::read();
    EXPECT_TRUE(listing.homeDenied);
    EXPECT_TRUE(listing.items.empty());
    EXPECT_TRUE(exists(t.home / "decoy/files/letter.txt"));
    EXPECT_TRUE(exists(t.home / "decoy/info/letter.txt.trashinfo"));
  }
}

// ---- Put Back and the history -----------------------------------------------------------

// Which history entry recorded a move to the Trash: by the path it came from and the record's
// deletion date. When the entries can't say surely, none is chosen.
TEST(TrashHistory, FindsTheEntryOfAMoveOnlyWhenSure) {
  const TimePoint deleted = Clock::from_time_t(1'700'000'000);
  const std::string origin = "/home/me/big.iso";
  auto at = [&](int seconds) { return deleted + std::chrono::seconds(seconds); };
  auto entry = [&](std::string id, int seconds, std::string category = "Darur Adur", std::string name = "") {
    HistoryEntry e;
    e.id = std::move(id), e.date = at(seconds), e.category = std::move(category);
    e.name = name.empty() ? origin : name;
    return e;
  };
  struct Case {
    const char* what;
    std::vector<HistoryEntry> entries;
    std::vector<TimePoint> others;
    std::optional<std::string> id;
  };
  HistoryEntry putBack = entry("A", 0);
  putBack.putBack = true;
  const std::vector<Case> cases = {
      {"recorded in the same second", {entry("A", 0)}, {}, "A"},
      {"recorded a moment later", {entry("A", 3, "Developer")}, {}, "A"},
      {"recorded before the move", {entry("A", -1)}, {}, std::nullopt},
      {"long after the move: another removal of a path made again", {entry("A", 600)}, {}, std::nullopt},
      {"another path", {entry("A", 0, "Darur Adur", "/home/me/big.iso.part")}, {}, std::nullopt},
      {"a permanent delete from the Trash", {entry("A", 0, "Trash")}, {}, std::nullopt},
      {"a Smart Clean delete", {entry("A", 0, "Smart Clean")}, {}, std::nullopt},
      {"already put back", {putBack}, {}, std::nullopt},
      {"the earliest of two", {entry("B", 20), entry("A", 1)}, {}, "A"},
      {"an older move of the same path in the Trash doesn't matter", {entry("A", 1)}, {at(-3600)}, "A"},
      {"after a later move of the same path: that one's", {entry("A", 30)}, {at(10)}, std::nullopt},
      {"before a later move of the same path", {entry("B", 30), entry("A", 5)}, {at(10)}, "A"},
      {"another move in the same second can't be told apart", {entry("A", 0)}, {at(0)}, std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TrashHistory::entryFor(c.entries, {origin, deleted}, c.others), c.id) << c.what;
}

// ---- the disks of whoever runs the tests -----------------------------------------------------------

// What a test that lists, counts or empties the Trash reaches: nothing but its own home's Trash,
// whatever disks the machine has mounted. Run afresh by the test below on a machine with such a
// disk, and in every run of the suite on the machine that runs it.
TEST(RunnersDisks, NoneOfTheirTrashIsInSight) {
  FixtureHome home;
  EXPECT_EQ(trashesInSight(), std::vector<std::string>{});
  for (const auto& trash : TrashFolders::dirs()) EXPECT_EQ(trash.volumeRoot, "/") << trash.dir;
  const auto listed = runOrvane({"trash", "list", "--json"});
  EXPECT_EQ(listed.code, 0) << listed.err;
  EXPECT_EQ(nlohmann::json::parse(listed.out, nullptr, false).value("count", -1), 0) << listed.out;
}

namespace {

enum : int { noNamespace = 77, noDisk = 78, trashTouched = 79 };

// Whoever runs the tests, as root or as the user nobody, with a disk of theirs mounted under /mnt
// whose Trash holds `keepme`, in a mount namespace of its own (so the disk is no one else's):
// starts this test program afresh to run the test above, and prints what it said. Words: the user.
const Role runnerWithADisk{"runner-with-a-disk", [](const Words& words) {
  const bool asNobody = words.at(0) == "nobody";
  if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return int{noNamespace};
  TempDir disk("orvane-runners-disk", platform::isDirectory("/mnt") ? "/mnt" : "");
  ScopedMount mount(disk.path());
  if (!mount.available()) return int{noDisk};
  const unsigned uid = asNobody ? 65534 : 0;
  const std::string trash = disk / (".Trash-" + std::to_string(uid));
  writeFile(trash + "/files/keepme", "precious");
  writeFile(trash + "/info/keepme.trashinfo", "[Trash Info]\nPath=keepme\nDeletionDate=2024-03-01T09:30:00\n");
  for (const char* folder : {"", "/files", "/files/keepme", "/info", "/info/keepme.trashinfo"})
    if (::chown((trash + folder).c_str(), uid, uid) != 0) return int{noDisk};
  const std::vector<std::string> nobody = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  const auto run = runProgramAfresh({"--gtest_filter=RunnersDisks.NoneOfTheirTrashIsInSight"},
                                    asNobody ? nobody : std::vector<std::string>{});
  std::fputs((run.out + run.err).c_str(), stdout);
  return exists(trash + "/files/keepme") && exists(trash + "/info/keepme.trashinfo") ? run.code : int{trashTouched};
}};

}  // namespace

// A test program run on a machine with a disk whose Trash holds something never lists it, counts
// it or empties it: as root, the disk is out of its sight and its tests pass; without root it
// can't be, and every test skips saying why.
TEST(RunnersDisks, AreOutOfSightOfEveryTestProgram) {
  if (::geteuid() != 0) GTEST_SKIP() << "a disk of the runner's is mounted only by root";
  if (!exists("/usr/bin/setpriv")) GTEST_SKIP() << "setpriv is not installed (package util-linux)";
  const struct {
    const char* runner;
    std::vector<std::string> said;
  } cases[] = {
      {"root", {"[  PASSED  ] 1 test."}},
      {"nobody", {"[  SKIPPED ] 1 test", runnersMountsInSight, "/.Trash-65534"}},
  };
  for (const auto& c : cases) {
    const CopyRun run = runCopy(runnerWithADisk, {c.runner});
    if (run.exitedWith(noNamespace)) GTEST_SKIP() << "no mount namespace for the runner's disk";
    if (run.exitedWith(noDisk)) GTEST_SKIP() << "can't mount a disk for the runner";
    EXPECT_FALSE(run.exitedWith(trashTouched)) << c.runner << ": the disk's Trash lost keepme\n" << run.out;
    EXPECT_TRUE(run.exitedWith(0)) << c.runner << ":\n" << run.out;
    for (const auto& words : c.said) EXPECT_NE(run.out.find(words), std::string::npos) << c.runner << ": " << words << "\n" << run.out;
  }
}
