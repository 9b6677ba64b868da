#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <set>
#include <thread>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "CliCapture.h"
#include "cli/CLI.h"
#include "core/CleanupLock.h"
#include "core/Road.h"
#include "core/Safety.h"
#include "core/History.h"
#include "core/Wording.h"
#include "fixtures/Exchanger.h"
#include "fixtures/Fixtures.h"
#include "fixtures/FullFolder.h"
#include "fixtures/ScopedMount.h"
#include "fixtures/TrashHome.h"
#include "platform/Format.h"
#include "platform/Held.h"
#include "platform/Mounts.h"
#include "platform/Rename.h"
#include "providers/general/TrashFolders.h"

using namespace orvane;
using namespace orvane::testing;
using Json = nlohmann::json;

namespace {

const std::string confirmDelete = "\nNothing was deleted. Re-run with --yes to delete them, or --dry-run to preview.\n";
const std::string confirmEmpty = "\nNothing was deleted. Re-run with --yes to empty the Trash, or --dry-run to preview.\n";

struct Home {
  FixtureHome home;
  std::string trash() const { return home / ".local/share/Trash/files"; }
  std::string info() const { return home / ".local/share/Trash/info"; }
  std::string historyFile() const { return home / ".local/share/Orvane/history.json"; }
  // A project untouched for 90 days, so the projects screen selects its node_modules by default.
  void staleProject() const {
    writeFile(home / "code/site/package.json", "{}");
    allocateFile(home / "code/site/node_modules/dep/index.js", 4096);
    writeFile(home / "code/site/.git/HEAD", "ref: refs/heads/main\n");
    setTreeAge(home / "code/site", 90 * 86'400.0);
  }
  std::string trashed(const std::string& name, const std::string& from, long long bytes = 4096) {
    allocateFile(trash() + "/" + name, bytes);
    writeFile(info() + "/" + name + ".trashinfo", "[Trash Info]\nPath=" + from + "\nDeletionDate=2024-03-01T09:30:00\n");
    return trash() + "/" + name;
  }
};

// The binary looks at the machine's own volumes; lists that count items need a machine without
// Trash folders of its own besides the home one.
bool machineHasOtherTrash() {
  FixtureHome probe;
  return TrashFolders::dirs().size() > 1;
}

Json parse(const RunResult& run) {
  EXPECT_TRUE(Json::accept(run.out)) << run.out;
  return Json::parse(run.out, nullptr, false);
}

bool isUtf8(const std::string& text) {
  try {
    (void)Json(text).dump();
    return true;
  } catch (...) {
    return false;
  }
}

void writeHistory(const std::string& path, const std::vector<std::tuple<std::string, std::string, long long>>& entries,
                  bool withRestore = false) {
  Json list = Json::array();
  int n = 0;
  for (auto& [date, name, bytes] : entries) {
    char id[40];
    std::snprintf(id, sizeof id, "00000000-0000-4000-8000-%012d", n++);
    Json entry = {{"id", id}, {"date", date}, {"category", "Smart Clean"}, {"name", name}, {"bytes", bytes}};
    if (withRestore) entry["restore"] = "Rebuilt";
    list.push_back(entry);
  }
  writeFile(path, list.dump());
}

}  // namespace

// ---- junk -----------------------------------------------------------------------------------

TEST(JunkCommand, TableItemsNotesAndTotals) {
  Home h;
  allocateFile(h.home / "Library/Caches/small", 4096);
  allocateFile(h.home / "Library/Caches/big", 65536);
  writeFile(h.home / "Library/Caches/empty", "");
  allocateFile(h.home / "Downloads/App.dmg", 8192);
  auto run = runOrvane({"junk", "--items"});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.err, "");
  std::string caches = byteFormatter(allocated(h.home / "Library/Caches/big") + allocated(h.home / "Library/Caches/small"));
  EXPECT_NE(run.out.find("✓"), std::string::npos);
  EXPECT_NE(run.out.find("User Cache Files"), std::string::npos);
  EXPECT_NE(run.out.find("\nUser Cache Files\n  " + byteFormatter(65536) + "  ~/Library/Caches/big\n"), std::string::npos)
      << run.out;
  EXPECT_EQ(run.out.find("\nLog Files\n"), std::string::npos) << "no heading for a category without items";
  EXPECT_NE(run.out.find("\nTotal " + byteFormatter(allocated(h.home / "Library/Caches/big") +
                                                  allocated(h.home / "Library/Caches/small") +
                                                  allocated(h.home / "Downloads/App.dmg")) +
                         ". `orvane clean --safe` frees " + caches + " (✓ categories).\n"),
            std::string::npos)
      << run.out;
  // The Trash and installer rows carry no mark.
  for (std::string title : {"Trash", "Installers in Downloads"}) {
    auto at = run.out.find("  " + title + "\n");
    ASSERT_NE(at, std::string::npos) << title;
    auto lineStart = run.out.rfind('\n', at) + 1;
    EXPECT_EQ(run.out.substr(lineStart, 3), "   ") << title;
  }
  auto plain = runOrvane({"junk"});
  EXPECT_EQ(plain.out.find("~/Library/Caches/big"), std::string::npos) << "no paths without --items";
}

TEST(JunkCommand, JsonListsEveryCategoryAndItem) {
  Home h;
  allocateFile(h.home / "Library/Logs/a.log", 4096);
  allocateFile(h.home / "Library/Logs/b.log", 4096);
  writeFile(h.home / ".local/share/Trash", "not a folder: the Trash can't be read");
  auto run = runOrvane({"junk", "--json"});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.err, "");
  Json out = parse(run);
  ASSERT_EQ(out["categories"].size(), 6u);
  auto logs = out["categories"][2];
  EXPECT_EQ(logs["id"], "logs");
  EXPECT_EQ(logs["safe"], true);
  EXPECT_EQ(logs["count"], 2);
  std::set<std::string> paths = {logs["items"][0]["path"], logs["items"][1]["path"]};
  EXPECT_EQ(paths, (std::set<std::string>{h.home / "Library/Logs/a.log", h.home / "Library/Logs/b.log"}));
  EXPECT_FALSE(logs.contains("note"));
  auto trash = out["categories"][4];
  EXPECT_EQ(trash["safe"], false);
  EXPECT_EQ(trash["items"], Json::array());
  EXPECT_TRUE(trash.contains("note"));
  EXPECT_EQ(out["total"], logs["total"]);
  EXPECT_EQ(out["safeTotal"], logs["total"]);

  auto text = runOrvane({"junk", "--items"});
  auto note = text.out.find("\nNote (Trash): ");
  ASSERT_NE(note, std::string::npos);
  EXPECT_LT(text.out.find("~/Library/Logs/"), note) << "notes follow the item lists";
  EXPECT_LT(note, text.out.find("\nTotal "));
}

TEST(JunkCommand, NamesFromDiskCantDriveTheTerminalOrBreakJson) {
  Home h;
  allocateFile(h.home / "Library/Caches/evil\x1b[2Jname", 4096);
  allocateFile(h.home / "Library/Caches/latin1-\xe9", 4096);
  auto text = runOrvane({"junk", "--items"});
  EXPECT_EQ(text.out.find('\x1b'), std::string::npos) << "the escape character is shown escaped";
  EXPECT_NE(text.out.find("evil\\x1b[2Jname"), std::string::npos) << text.out;
  auto json = runOrvane({"junk", "--json"});
  ASSERT_EQ(json.code, 0);
  EXPECT_TRUE(isUtf8(json.out));
  EXPECT_NE(json.out.find("latin1-\\\\xe9"), std::string::npos) << "the stray byte is written as the table writes it";
}

// A cache file with a hard link outside the cache keeps its blocks when the cache goes: the junk
// list and the plan of clean --safe count what removing frees, as Smart Clean does, keep what each
// item takes under its key "size", and list the linked file at what removing it frees, "0 bytes".
TEST(JunkCommand, CountsWhatRemovingFrees) {
  Home h;
  allocateFile(h.home / "Library/Caches/linked", 65536);
  allocateFile(h.home / "Library/Caches/own", 8192);
  makeDirs(h.home / "Documents");
  ASSERT_EQ(::link((h.home / "Library/Caches/linked").c_str(), (h.home / "Documents/kept").c_str()), 0);
  const long long frees = allocated(h.home / "Library/Caches/own");

  const Json junk = parse(runOrvane({"junk", "--json"}));
  const Json& caches = junk["categories"][0];
  ASSERT_EQ(caches["id"], "caches");
  EXPECT_EQ(caches["total"], frees);
  EXPECT_EQ(junk["total"], frees);
  EXPECT_EQ(junk["safeTotal"], frees);
  ASSERT_EQ(caches["items"].size(), 2u);
  EXPECT_EQ(caches["items"][0]["path"], h.home / "Library/Caches/own") << "largest freeable first";
  EXPECT_EQ(caches["items"][1]["size"], allocated(h.home / "Library/Caches/linked"));
  EXPECT_EQ(caches["items"][1]["freeable"], 0);

  const auto text = runOrvane({"junk", "--items"});
  EXPECT_NE(text.out.find("  0 bytes  ~/Library/Caches/linked\n"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("\nTotal " + byteFormatter(frees) + "."), std::string::npos) << text.out;
  const Json plan = parse(runOrvane({"clean", "--safe", "--dry-run", "--json"}));
  EXPECT_EQ(plan["wouldFree"], frees);
}

// Xcode runs only on a Mac: neither the junk list nor the plan of clean --safe has a category for
// it here, even with its folders in place, and nothing in them is planned or deleted.
TEST(JunkCommand, NoXcodeCategoryOffAMac) {
  Home h;
  allocateFile(h.home / "Library/Developer/Xcode/DerivedData/App-abc/out.o", 4096);
  allocateFile(h.home / "Library/Caches/blob", 4096);
  const std::vector<std::string> runs[] = {{"junk"}, {"junk", "--items"}, {"junk", "--json"},
                                           {"clean", "--safe", "--dry-run"}, {"clean", "--safe", "--json"}};
  for (const auto& words : runs) {
    std::string said = "orvane";
    for (const auto& word : words) said += " " + word;
    auto run = runOrvane(words);
    EXPECT_NE(run.out.find("Cache"), std::string::npos) << said << ": " << run.out;
    for (const char* xcode : {"Xcode", "xcode", "DerivedData"})
      EXPECT_EQ((run.out + run.err).find(xcode), std::string::npos) << said << ": " << run.out << run.err;
  }
  EXPECT_EQ(runOrvane({"clean", "--safe", "--yes"}).code, 0);
  EXPECT_TRUE(exists(h.home / "Library/Developer/Xcode/DerivedData/App-abc/out.o"));
  EXPECT_FALSE(exists(h.home / "Library/Caches/blob"));
}

// ---- clean ----------------------------------------------------------------------------------

TEST(CleanCommand, NeedsSafe) {
  Home h;
  for (auto words : {std::vector<std::string>{"clean"}, std::vector<std::string>{"clean", "--yes"}}) {
    auto run = runOrvane(words);
    EXPECT_EQ(run.code, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "orvane: clean needs --safe (deletes the ✓ categories from `orvane junk`)\nRun 'orvane help' for usage.\n");
  }
}

TEST(CleanCommand, PlansThenDeletesOnlySafeCategories) {
  Home h;
  allocateFile(h.home / "Library/Caches/app/blob", 65536);
  allocateFile(h.home / ".npm/_cacache/x", 4096);
  auto trashed = h.trashed("old.txt", "/x/old.txt");
  allocateFile(h.home / "Downloads/App.dmg", 4096);
  // The IDE screen's, which keeps the version in use.
  allocateFile(h.home / ".cache/JetBrains/IntelliJIdea2024.3/index/x", 4096);
  // What the disk gets back, folders' own blocks included, as du counts it: planned and freed alike.
  ByteCount cache = duBytes(h.home / "Library/Caches/app"), npm = duBytes(h.home / ".npm/_cacache");
  std::string total = byteFormatter(cache + npm);

  auto plan = runOrvane({"clean", "--safe"});
  EXPECT_EQ(plan.code, 1);
  EXPECT_NE(plan.out.find("SIZE  ITEMS  CATEGORY"), std::string::npos) << plan.out;
  EXPECT_NE(plan.out.find("\nWill delete 2 items, freeing about " + total + ".\n"), std::string::npos) << plan.out;
  EXPECT_EQ(plan.err, confirmDelete);
  EXPECT_TRUE(exists(h.home / "Library/Caches/app"));

  auto dry = runOrvane({"clean", "--safe", "--dry-run", "--yes"});
  EXPECT_EQ(dry.code, 0);
  EXPECT_NE(dry.out.find("\nWould delete 2 items"), std::string::npos);
  EXPECT_EQ(dry.err, "");

  auto json = runOrvane({"clean", "--safe", "--json"});
  EXPECT_EQ(json.code, 1);
  EXPECT_EQ(json.err, "");
  Json object = parse(json);
  EXPECT_EQ(object["dryRun"], true);
  EXPECT_EQ(object["confirmed"], false);
  EXPECT_EQ(object["wouldFree"], cache + npm);
  EXPECT_EQ(object["count"], 2);
  EXPECT_EQ(object["categories"].size(), 4u);

  auto done = runOrvane({"clean", "--safe", "--yes"});
  EXPECT_EQ(done.code, 0);
  EXPECT_EQ(done.out, "Freed " + total + " from 2 items.\n");
  EXPECT_FALSE(exists(h.home / "Library/Caches/app"));
  EXPECT_FALSE(exists(h.home / ".npm/_cacache"));
  EXPECT_TRUE(exists(trashed));
  EXPECT_TRUE(exists(h.home / "Downloads/App.dmg"));
  EXPECT_TRUE(exists(h.home / ".cache/JetBrains/IntelliJIdea2024.3/index/x"));

  // Each item is recorded as its delete finishes; they go side by side, in either order.
  auto history = History::all();
  ASSERT_EQ(history.size(), 2u);
  const auto app = std::find_if(history.begin(), history.end(),
                                [&](const HistoryEntry& entry) { return entry.name == h.home / "Library/Caches/app"; });
  ASSERT_NE(app, history.end());
  EXPECT_EQ(app->category, "Smart Clean");
  EXPECT_EQ(app->bytes, cache);
  EXPECT_EQ(app->restore, "Rebuilt automatically by the app that made it");
  EXPECT_FALSE(app->partial);

  auto again = runOrvane({"clean", "--safe", "--yes"});
  EXPECT_EQ(again.code, 0);
  EXPECT_NE(again.out.find("Will delete 0 items, freeing about 0 bytes."), std::string::npos) << again.out;
}

// An application that saves by rename swaps its settings into the name of a log the listing found
// (renameat2 with RENAME_EXCHANGE), after the list was made: before the delete starts, or right
// after the delete compared the log at its name, before it moved it to a name of its own to unlink
// it there. The delete takes what the listing found at that name, or nothing, never the settings.
TEST(CleanCommand, DeletesOnlyWhatItsListingFoundAtEachName) {
  if (machineHasOtherTrash()) GTEST_SKIP() << "this machine has Trash folders of its own";
  for (const bool atTheLastMoment : {false, true}) {
    SCOPED_TRACE(atTheLastMoment ? "right after the comparison" : "before the delete");
    Home h;
    const std::string folder = h.home / ".local/state/myapp";
    const std::string log = folder + "/app.log", settings = folder + "/settings.db";
    writeFile(log, std::string(8192, 'l'));
    writeFile(settings, "the user's settings");
    std::atomic<bool> swapped{false};
    const auto exchange = [&] {
      if (swapped.exchange(true)) return;
      ASSERT_EQ(::renameat2(AT_FDCWD, log.c_str(), AT_FDCWD, settings.c_str(), RENAME_EXCHANGE), 0) << std::strerror(errno);
    };
    if (atTheLastMoment) platform::setMoveSeams({.afterComparing = exchange});
    else Road::setSeams({.beforeWork = [&](const Road::Item& item) { if (item.name == log) exchange(); }});
    const auto run = orvane::testing::capture([] { return CLI::run({"clean", "--safe", "--yes"}); });
    Road::setSeams({});
    platform::setMoveSeams({});
    EXPECT_TRUE(swapped);
    EXPECT_EQ(run.code, 1) << run.out;
    // The settings stay, under the name they were swapped into; the log, under theirs, stays too,
    // and no name of Orvane's own is left beside them.
    EXPECT_EQ(readFile(log), "the user's settings");
    EXPECT_EQ(readFile(settings), std::string(8192, 'l'));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 2);
    // Left alone, which is no failure: nothing was in use or protected.
    EXPECT_NE(run.out.find("Freed 0 bytes from 0 items.\n1 item was left alone, as what the scan found there isn't "
                           "there now:\n  ~/.local/state/myapp/app.log: what its name holds now isn't what was listed\n"),
              std::string::npos)
        << run.out;
    EXPECT_TRUE(History::all().empty());
  }
}

// Another program exchanges the log's name with the user's settings as fast as it can from the
// moment the delete starts: whichever moment an exchange lands, the settings are still in the
// folder once the clean is over, under one name or the other.
TEST(CleanCommand, AnExchangeInATightLoopNeverLosesTheUsersFile) {
  if (machineHasOtherTrash()) GTEST_SKIP() << "this machine has Trash folders of its own";
  const int rounds = 40;
  int lost = 0;
  for (int round = 0; round < rounds; ++round) {
    Home h;
    const std::string folder = h.home / ".local/state/myapp";
    const std::string log = folder + "/app.log", settings = folder + "/settings.db";
    writeFile(log, std::string(8192, 'l'));
    writeFile(settings, "the user's settings");
    std::unique_ptr<Exchanger> exchanger;
    Road::setSeams({.beforeWork = [&](const Road::Item& item) {
      if (item.name == log) exchanger = std::make_unique<Exchanger>(log, settings);
    }});
    orvane::testing::capture([] { return CLI::run({"clean", "--safe", "--yes"}); });
    Road::setSeams({});
    ASSERT_TRUE(exchanger) << "the clean listed the log";
    exchanger.reset();
    lost += filesHolding(folder, "the user's settings") != 1;
  }
  EXPECT_EQ(lost, 0) << "of " << rounds << " rounds";
}

// A folder of the cache folder that is itself a git repository (a plugin a tool cloned there) is
// listed as a cache, but the safe clean's guard refuses it as every other face's does, saying so;
// the caches beside it go.
TEST(CleanCommand, ACacheFolderThatIsARepositoryStays) {
  Home h;
  const std::string repository = h.home / ".cache/plugin-repo";
  writeFile(repository + "/.git/HEAD", "ref: refs/heads/main\n");
  writeFile(repository + "/plugin.lua", "the user's work");
  allocateFile(h.home / ".cache/otherapp/blob", 4096);

  const auto run = runOrvane({"clean", "--safe", "--yes"});
  EXPECT_EQ(run.code, 1) << run.out << run.err;
  EXPECT_EQ(readFile(repository + "/plugin.lua"), "the user's work");
  EXPECT_TRUE(exists(repository + "/.git/HEAD"));
  EXPECT_FALSE(exists(h.home / ".cache/otherapp"));
  // A refusal, not something in use or protected: told apart, with its reason.
  EXPECT_NE(run.out.find("\n1 item was refused:\n"
                         "  ~/.cache/plugin-repo: Refused to delete plugin-repo: it's the folder of a git repository\n"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(run.out.find("two levels"), std::string::npos) << run.out;
  std::vector<std::string> recorded;
  for (const auto& entry : History::all()) recorded.push_back(entry.name);
  EXPECT_EQ(recorded, std::vector<std::string>{h.home / ".cache/otherapp"});
}

// Each item is recorded with how it comes back, as Smart Clean records it: a build's cache is made
// again by the next build, a package cache downloaded again.
TEST(CleanCommand, RecordsHowEachDeveloperCacheComesBack) {
  Home h;
  allocateFile(h.home / ".cache/go-build/0a/object", 4096);
  allocateFile(h.home / ".cache/pip/http/wheel", 4096);
  ASSERT_EQ(runOrvane({"clean", "--safe", "--yes"}).code, 0);
  std::map<std::string, std::optional<std::string>> hints;
  for (const auto& entry : History::all()) hints[entry.name] = entry.restore;
  EXPECT_EQ(hints, (std::map<std::string, std::optional<std::string>>{
                       {h.home / ".cache/go-build", "Rebuilt by the next build"},
                       {h.home / ".cache/pip", "Downloaded again by the package manager when needed"}}));
}

// While the app's automatic cleanup (or another clean) holds the cleanup lock, a confirmed clean
// deletes nothing and says why, so no folder is deleted by two cleanups at once; plans still show.
// `trash empty` tells what it left alone (the Trash held something else under an item's name by
// the time it came to it) apart from what it couldn't delete: nothing there needs the
// administrator.
TEST(TrashCommand, WhatWasLeftAloneIsToldApart) {
  if (machineHasOtherTrash()) GTEST_SKIP() << "this machine has Trash folders of its own";
  Home h;
  h.trashed("a", "/x/a");
  const std::string b = h.trashed("b", "/x/b");
  Road::setSeams({.beforeWork = [&](const Road::Item& item) {
    if (item.name != "b") return;
    std::filesystem::remove(b);
    allocateFile(b, 4096);
  }});
  const auto run = orvane::testing::capture([] { return CLI::run({"trash", "empty", "--yes"}); });
  Road::setSeams({});
  EXPECT_EQ(run.code, 1) << run.out;
  EXPECT_NE(run.out.find("1 item was left alone, as the Trash holds something else under its name now:\n"
                         "  ~/.local/share/Trash/files/b\n"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(run.out.find("could not be fully deleted"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("administrator"), std::string::npos) << run.out;
  EXPECT_TRUE(exists(b));
}

// Every confirmed removal of the command line takes it: two `trash empty` at once recorded each
// item twice and reported what the other run took as failed.
const std::vector<std::string> lockedRuns[] = {
    {"clean", "--safe", "--yes"}, {"projects", "clean", "--selected", "--yes"}, {"trash", "empty", "--yes"}};

TEST(CleanCommand, RefusesWhileAnotherCleanupRuns) {
  Home h;
  allocateFile(h.home / "Library/Caches/app/blob", 65536);
  h.staleProject();
  const std::string trashed = h.trashed("old.txt", "/x/old.txt");
  {
    auto held = CleanupLock::tryTake();
    ASSERT_TRUE(held);
    for (const auto& words : lockedRuns) {
      auto refused = runOrvane(words);
      EXPECT_EQ(refused.code, 1) << words[0];
      EXPECT_EQ(refused.err, "orvane: " + CleanupLock::busyMessage() + " Nothing was deleted.\n") << words[0];
    }
    EXPECT_TRUE(exists(h.home / "Library/Caches/app/blob"));
    EXPECT_TRUE(exists(h.home / "code/site/node_modules"));
    EXPECT_TRUE(exists(trashed));
    EXPECT_TRUE(History::all().empty());
    EXPECT_EQ(runOrvane({"clean", "--safe", "--dry-run", "--yes"}).code, 0);
  }
  auto done = runOrvane({"clean", "--safe", "--yes"});
  EXPECT_EQ(done.code, 0) << done.err;
  EXPECT_FALSE(exists(h.home / "Library/Caches/app"));
  // The lock is free again once the command has ended.
  EXPECT_TRUE(CleanupLock::tryTake());
}

// A cleanup lock that can't be used is never treated as taken: three cleans at once behind a
// folder in its place deleted side by side and claimed more than there was. Each confirmed
// cleanup refuses, naming the file and saying what is wrong with it (not that another run holds
// it), deletes nothing, and creates nothing where a dangling link points.
TEST(CleanCommand, RefusesWhenTheCleanupLockCanNotBeUsed) {
  const struct {
    const char* what;
    std::string reason;
  } cases[] = {{"folder", "it's a folder, not a file"}, {"dangling link", "it's a symbolic link, not a file"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Home h;
    allocateFile(h.home / "Library/Caches/app/blob", 65536);
    h.staleProject();
    const std::string lock = CleanupLock::path(), target = h.home / "planted";
    const std::string trashed = h.trashed("old.txt", "/x/old.txt");
    makeDirs(h.home / ".local/share/Orvane");
    if (std::string(c.what) == "folder") makeDirs(lock);
    else std::filesystem::create_symlink(target, lock);
    const std::string expected = "orvane: Orvane can't use its cleanup lock " + lock + " (" + c.reason +
                                 "), so it can't make sure no other cleanup runs at the same time. Nothing was deleted.\n";
    for (const auto& words : lockedRuns) {
      auto refused = runOrvane(words);
      EXPECT_EQ(refused.code, 1) << words[0];
      EXPECT_EQ(refused.err, expected) << words[0];
      EXPECT_EQ(refused.out, "") << words[0];
    }
    EXPECT_TRUE(exists(h.home / "Library/Caches/app/blob"));
    EXPECT_TRUE(exists(h.home / "code/site/node_modules"));
    EXPECT_TRUE(exists(trashed));
    EXPECT_FALSE(exists(target));
    EXPECT_TRUE(History::all().empty());
  }
}

// With the data folder full the removals still happen, but a clean that can't record them says so
// and fails, on every road that records: clean, a screen's clean and emptying the Trash.
TEST(CleanCommand, EveryRoadThatRecordsSaysWhenTheHistoryCanNotBeWritten) {
  if (machineHasOtherTrash()) GTEST_SKIP() << "this machine has Trash folders of its own";
  Home h;
  allocateFile(h.home / "Library/Caches/app/blob", 8192);
  h.staleProject();
  h.trashed("old.txt", "/x/old.txt");
  const ByteCount cache = duBytes(h.home / "Library/Caches/app");
  FullFolder full(h.home / ".local/share/Orvane");
  if (!full.available()) GTEST_SKIP() << full.why();
  const std::string unwritten = ", but the history couldn't be written: No space left on device.\n";

  auto clean = runOrvane({"clean", "--safe", "--yes"});
  EXPECT_EQ(clean.code, 1);
  EXPECT_EQ(clean.out, "Freed " + byteFormatter(cache) + " from 1 item" + unwritten);
  EXPECT_FALSE(exists(h.home / "Library/Caches/app"));

  auto screen = runOrvane({"projects", "clean", "--selected", "--yes", "--json"});
  EXPECT_EQ(screen.code, 1);
  EXPECT_EQ(parse(screen)["historyError"], "No space left on device");
  EXPECT_FALSE(exists(h.home / "code/site/node_modules"));

  auto trash = runOrvane({"trash", "empty", "--yes"});
  EXPECT_EQ(trash.code, 1);
  EXPECT_TRUE(trash.out.starts_with("Deleted 1 item, freed about ")) << trash.out;
  EXPECT_TRUE(trash.out.ends_with(unwritten)) << trash.out;
  EXPECT_FALSE(exists(h.trash() + "/old.txt"));
  EXPECT_TRUE(History::all().empty());
}

TEST(CleanCommand, ReportsWhatResistedAndCountsWhatWent) {
  Home h;
  for (int i = 0; i < 12; ++i) {
    std::string folder = h.home / "Library/Caches/app" + (i < 10 ? "0" : "") + std::to_string(i);
    allocateFile(folder + "/gone", 8192);
    allocateFile(folder + "/stuck", 4096);
    if (std::system(("chattr +i '" + folder + "/stuck' 2>/dev/null").c_str()) != 0)
      GTEST_SKIP() << "chattr +i not supported here";
  }
  ByteCount each = allocated(h.home / "Library/Caches/app00/gone");
  auto run = runOrvane({"clean", "--safe", "--yes"});
  EXPECT_EQ(run.code, 1);
  // Whatever part of a folder went before the delete stopped still counts as freed.
  ByteCount gone = 0;
  for (const auto& entry : std::filesystem::directory_iterator(h.home / "Library/Caches"))
    if (!exists(entry.path().string() + "/gone")) gone += each;
  EXPECT_EQ(run.out.find("Freed " + byteFormatter(gone) + " from 0 items.\n"), 0u) << run.out;
  EXPECT_NE(run.out.find("\n12 items could not be fully deleted (in use or protected):\n  ~/Library/Caches/app"),
            std::string::npos);
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 13) << "ten paths, then an ellipsis";
  EXPECT_NE(run.out.find("\n  …\n"), std::string::npos);
  // Each line is the item's path and nothing else, a script reads it back as one.
  int listed = 0;
  for (int i = 0; i < 12; ++i) {
    std::string name = std::string("app") + (i < 10 ? "0" : "") + std::to_string(i);
    listed += run.out.find("\n  ~/Library/Caches/" + name + "\n") != std::string::npos;
  }
  EXPECT_EQ(listed, 10) << run.out;
  // What went is recorded, marked partial, with the bytes that went.
  auto history = History::all();
  ASSERT_EQ(history.size(), 12u);
  for (const auto& entry : history) {
    EXPECT_TRUE(entry.partial);
    EXPECT_EQ(entry.bytes, each);
  }

  auto json = runOrvane({"clean", "--safe", "--yes", "--json"});
  Json object = parse(json);
  EXPECT_EQ(object["failed"].size(), 12u);
  EXPECT_EQ(object["deleted"], 0);
  EXPECT_EQ(object["confirmed"], true);
  // Why each stayed, where it stopped written below the home as ~/….
  ASSERT_EQ(object["errors"].size(), 12u);
  const std::string path = object["errors"][0]["path"];
  EXPECT_EQ(object["errors"][0]["error"], CLI::tilde(path) + "/stuck: Operation not permitted") << json.out;
}

// Another mount is never entered, the item's own top included: a file system mounted at a cache
// folder, and a folder of the same device bound below another cache, both survive; the rest of
// that cache still goes.
TEST(CleanCommand, AnotherMountSurvives) {
  Home h;
  makeDirs(h.home / ".cache/mounted");
  writeFile(h.home / ".cache/tool/sub/file", "x");
  makeDirs(h.home / ".cache/tool/bound");
  writeFile(h.home / "Documents/letter.txt", "letter");
  ScopedMount tmpfs(h.home / ".cache/mounted");
  if (!tmpfs.available()) GTEST_SKIP() << tmpfs.why();
  ScopedMount bind(h.home / ".cache/tool/bound", h.home / "Documents");
  if (!bind.available()) GTEST_SKIP() << bind.why();
  writeFile(h.home / ".cache/mounted/data", "on another file system");

  auto run = runOrvane({"clean", "--safe", "--yes"});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(readFile(h.home / ".cache/mounted/data"), "on another file system");
  EXPECT_EQ(readFile(h.home / "Documents/letter.txt"), "letter");
  EXPECT_FALSE(exists(h.home / ".cache/tool/sub"));
  EXPECT_NE(run.out.find("\n2 items could not be fully deleted (in use or protected):\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\n  ~/.cache/mounted\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\n  ~/.cache/tool\n"), std::string::npos) << run.out;
}

// Opens a FIFO for reading once `seconds` have passed, which lets a writer waiting to open it go
// on: a run that blocks there fails its test instead of hanging the suite.
class FifoWatchdog {
 public:
  FifoWatchdog(std::string fifo, std::chrono::seconds seconds)
      : thread_([this, fifo = std::move(fifo), seconds] {
          std::unique_lock lock(mutex_);
          if (ended_.wait_for(lock, seconds, [this] { return done_; })) return;
          reader_ = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        }) {}
  ~FifoWatchdog() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    ended_.notify_all();
    thread_.join();
    if (reader_ >= 0) ::close(reader_);
  }

 private:
  std::mutex mutex_;
  std::condition_variable ended_;
  bool done_ = false;
  int reader_ = -1;
  std::thread thread_;
};

// The history's journal is written only as a regular file of one link, opened without waiting. A
// FIFO in its place held a clean for ever once it had deleted (with the history's lock held, so a
// `trash empty` started meanwhile deleted and waited too), and a second name of a user's file had
// the record appended to it. The removals happen, each run says the record couldn't be written and
// why, the file elsewhere stays as it was, and the next run records again.
TEST(CleanCommand, AJournalThatIsNoRegularFileOfOneLinkIsNeverWritten) {
  if (machineHasOtherTrash()) GTEST_SKIP() << "this machine has Trash folders of its own";
  const struct {
    std::string kind;
    std::string reason;
  } cases[] = {{"fifo", "it isn't a regular file"}, {"hard link", "it has other hard links"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    Home h;
    allocateFile(h.home / "Library/Caches/app/blob", 8192);
    const ByteCount cache = duBytes(h.home / "Library/Caches/app");
    h.trashed("old.txt", "/x/old.txt");
    const std::string journal = h.historyFile() + ".journal", notes = h.home / "notes.txt";
    writeFile(notes, "my notes\n");
    makeDirs(h.home / ".local/share/Orvane");
    if (c.kind == "fifo") ASSERT_EQ(::mkfifo(journal.c_str(), 0600), 0);
    else std::filesystem::create_hard_link(notes, journal);

    std::optional<FifoWatchdog> watchdog;
    if (c.kind == "fifo") watchdog.emplace(journal, std::chrono::seconds(20));
    auto clean = runOrvane({"clean", "--safe", "--yes"});
    EXPECT_EQ(clean.code, 1);
    EXPECT_EQ(clean.out, "Freed " + byteFormatter(cache) + " from 1 item, but the history couldn't be written: its journal " +
                             journal + " can't be used (" + c.reason + ").\n");
    EXPECT_FALSE(exists(h.home / "Library/Caches/app"));
    EXPECT_EQ(readFile(notes), "my notes\n");

    auto trash = runOrvane({"trash", "empty", "--yes"});
    watchdog.reset();
    EXPECT_EQ(trash.code, 0) << trash.out;
    const auto history = History::all();
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].name, "/x/old.txt");
  }
}

// A run's records are on disk once it has told its result: a power cut right after it keeps them.
// The cut is the disk image copied as it stands, on a volume that commits nothing by itself for a
// minute, so only what was synced is in the copy. The compaction at the end of the run syncs the
// new file and then its folder; with the file alone, its name (and so the record) was lost.
TEST(CleanCommand, ItsRecordsAreOnDiskOnceItHasToldItsResult) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a loop image needs root";
  TempDir dir("orvane-power-cut");
  const std::string image = dir / "disk.img", cut = dir / "cut.img", live = dir / "live", after = dir / "after";
  const auto quiet = [](const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; };
  if (!quiet("truncate -s 64M '" + image + "' && mkfs.ext4 -q -F '" + image + "' && mkdir '" + live + "' '" + after + "'"))
    GTEST_SKIP() << "can't make an ext4 image (e2fsprogs)";
  if (!quiet("mount -o loop,commit=60 '" + image + "' '" + live + "'")) GTEST_SKIP() << "can't loop-mount an ext4 image";
  struct Unmount {
    std::vector<std::string> mounted;
    ~Unmount() {
      for (auto point = mounted.rbegin(); point != mounted.rend(); ++point)
        orvane::testing::cleanUp("umount '" + *point + "' >/dev/null 2>&1 || umount -l '" + *point + "'");
    }
  } unmount{{live}};
  const std::string home = live + "/home";
  const std::map<std::string, std::string> env = {{"HOME", home},
                                                  {"XDG_DATA_HOME", home + "/.local/share"},
                                                  {"XDG_CONFIG_HOME", home + "/.config"},
                                                  {"XDG_CACHE_HOME", home + "/.cache"},
                                                  {"XDG_STATE_HOME", home + "/.local/state"}};
  allocateFile(home + "/Library/Caches/app/blob", 65536);
  sh("sync");

  auto done = runOrvane({"clean", "--safe", "--yes"}, env);
  ASSERT_EQ(done.code, 0) << done.out << done.err;
  ASSERT_TRUE(quiet("cp --sparse=always '" + image + "' '" + cut + "'"));
  ASSERT_TRUE(quiet("mount -o loop '" + cut + "' '" + after + "'"));
  unmount.mounted.push_back(after);
  ScopedEnv data("XDG_DATA_HOME", after + "/home/.local/share");
  const auto history = History::all();
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0].name, home + "/Library/Caches/app");
}

// Two `trash empty` at once: one empties the Trash while the other refuses (or, started after it,
// finds nothing left to delete). Each item is recorded once, whole, and nothing the other run took
// is reported as failed.
TEST(TrashCommand, TwoRunsAtOnceRecordEachItemOnce) {
  if (machineHasOtherTrash()) GTEST_SKIP() << "this machine has Trash folders of its own";
  Home h;
  const int items = 40;
  for (int i = 0; i < items; ++i) {
    const std::string name = "folder" + std::to_string(i);
    for (int f = 0; f < 100; ++f) allocateFile(h.trash() + "/" + name + "/f" + std::to_string(f), 4096);
    writeFile(h.info() + "/" + name + ".trashinfo", "[Trash Info]\nPath=/x/" + name + "\nDeletionDate=2024-03-01T09:30:00\n");
  }
  RunResult first, second;
  std::thread other([&] { second = runOrvane({"trash", "empty", "--yes"}); });
  first = runOrvane({"trash", "empty", "--yes"});
  other.join();
  for (const RunResult* run : {&first, &second}) {
    EXPECT_EQ(run->out.find("No such file or directory"), std::string::npos) << run->out;
    EXPECT_EQ(run->out.find("could not be fully deleted"), std::string::npos) << run->out;
    if (run->code != 0) {
      EXPECT_EQ(run->err, "orvane: " + CleanupLock::busyMessage() + " Nothing was deleted.\n");
    }
  }
  EXPECT_TRUE(std::filesystem::is_empty(h.trash()));
  const auto history = History::all();
  std::set<std::string> names;
  for (const auto& entry : history) {
    names.insert(entry.name);
    EXPECT_FALSE(entry.partial) << entry.name;
  }
  EXPECT_EQ(names.size(), static_cast<std::size_t>(items));
  EXPECT_EQ(history.size(), names.size()) << "an item recorded twice";
}

// ---- trash ----------------------------------------------------------------------------------

TEST(TrashCommand, ListsItemsWithWhereTheyCameFrom) {
  if (machineHasOtherTrash()) GTEST_SKIP() << "this machine has Trash folders of its own";
  Home h;
  auto empty = runOrvane({"trash"});
  EXPECT_EQ(empty.out, "The Trash is empty.\n");
  EXPECT_EQ(empty.code, 0);

  h.trashed("report.pdf", h.home.path() + "/Desktop/report.pdf", 65536);
  allocateFile(h.trash() + "/linked", 4096);
  std::filesystem::create_hard_link(h.trash() + "/linked", h.home / "other-link");
  allocateFile(h.trash() + "/evil\x1b]0;x", 4096);
  auto run = runOrvane({"trash", "list"});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.out.find('\x1b'), std::string::npos);
  EXPECT_NE(run.out.find("SIZE  DELETED           NAME"), std::string::npos) << run.out;
  auto row = run.out.find("2024-03-01 09:30  report.pdf");
  ASSERT_NE(row, std::string::npos) << run.out;
  EXPECT_EQ(run.out.substr(run.out.find('\n', row) - 11, 11), "  ~/Desktop") << run.out;
  EXPECT_NE(run.out.find("\n3 items · "), std::string::npos);
  // SIZE is what deleting frees: nothing, for a file linked elsewhere too.
  const auto linked = run.out.find("  linked\n");
  ASSERT_NE(linked, std::string::npos) << run.out;
  EXPECT_EQ(run.out.substr(run.out.rfind('\n', linked) + 1, 7), "0 bytes") << run.out;

  Json object = parse(runOrvane({"trash", "--json"}));
  EXPECT_EQ(object["count"], 3);
  auto items = object["items"];
  EXPECT_EQ(items[0]["name"], "report.pdf");
  EXPECT_EQ(items[0]["origin"], h.home / "Desktop/report.pdf");
  EXPECT_EQ(items[2]["name"], "linked") << "a hard-linked file frees nothing and sorts last";
  EXPECT_EQ(items[2]["freeable"], 0);
  EXPECT_FALSE(items[2].contains("origin"));
  EXPECT_TRUE(items[2].contains("trashed"));
}

TEST(TrashCommand, WrongWordsAndUnreadableTrash) {
  Home h;
  struct Case {
    std::vector<std::string> words;
    std::string message;
  };
  std::vector<Case> cases = {
      {{"trash", "list", "--yes"}, "--yes and --dry-run only apply to `trash empty`"},
      {{"trash", "--dry-run"}, "--yes and --dry-run only apply to `trash empty`"},
      {{"trash", "Empty"}, "unknown trash subcommand 'Empty' (expected 'list' or 'empty')"},
  };
  for (const auto& c : cases) {
    auto run = runOrvane(c.words);
    EXPECT_EQ(run.code, 2);
    EXPECT_EQ(run.err, "orvane: " + c.message + "\nRun 'orvane help' for usage.\n");
  }
  writeFile(h.home / ".local/share/Trash", "not a folder");
  for (auto words : {std::vector<std::string>{"trash", "--json"}, std::vector<std::string>{"trash", "empty", "--yes"}}) {
    auto run = runOrvane(words);
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.out, "");
    // Linux has no privacy settings to send the user to: what to check is the folder itself.
    EXPECT_EQ(run.err, "orvane: can't read ~/.local/share/Trash/files. Give your terminal (or Orvane) read access to "
                       "the folder (check its owner and permissions, and that your user may open every folder above "
                       "it), then try again.\n");
  }
}

TEST(TrashCommand, EmptyPlansThenDeletesAndRecords) {
  if (machineHasOtherTrash()) GTEST_SKIP() << "this machine has Trash folders of its own";
  Home h;
  auto nothing = runOrvane({"trash", "empty", "--yes"});
  EXPECT_EQ(nothing.out, "The Trash is already empty.\n");
  EXPECT_EQ(nothing.code, 0);

  auto report = h.trashed("report.pdf", h.home / "Desktop/report.pdf", 8192);
  for (int i = 0; i < 60; ++i) allocateFile(h.trash() + "/folder/f" + std::to_string(i), 4096);
  auto plan = runOrvane({"trash", "empty"});
  EXPECT_EQ(plan.code, 1);
  EXPECT_NE(plan.out.find("\nWill permanently delete everything above. This can't be undone.\n"), std::string::npos);
  EXPECT_EQ(plan.err, confirmEmpty);
  auto dry = runOrvane({"trash", "empty", "--dry-run"});
  EXPECT_EQ(dry.code, 0);
  EXPECT_NE(dry.out.find("Would permanently delete"), std::string::npos);
  auto json = runOrvane({"trash", "empty", "--json"});
  EXPECT_EQ(json.code, 1);
  EXPECT_EQ(json.err, "");
  Json object = parse(json);
  EXPECT_EQ(object["dryRun"], true);
  EXPECT_EQ(object["count"], 2);
  EXPECT_TRUE(exists(report));

  // What the disk gets back, folders' own blocks included, as du counts it.
  ByteCount freed = duBytes(report) + duBytes(h.trash() + "/folder");
  auto done = runOrvane({"trash", "empty", "--yes"});
  EXPECT_EQ(done.code, 0);
  EXPECT_EQ(done.out, "Deleted 2 items, freed about " + byteFormatter(freed) + ".\n");
  EXPECT_FALSE(exists(report));
  EXPECT_FALSE(exists(h.trash() + "/folder"));
  EXPECT_FALSE(exists(h.info() + "/report.pdf.trashinfo"));
  auto history = History::all();
  ASSERT_EQ(history.size(), 2u);
  std::set<std::string> names = {history[0].name, history[1].name};
  EXPECT_EQ(names, (std::set<std::string>{h.home / "Desktop/report.pdf", h.trash() + "/folder"}))
      << "by origin, else by the path in the Trash";
  for (const HistoryEntry& entry : history) {
    EXPECT_EQ(entry.category, "Trash");
    EXPECT_EQ(entry.restore, std::nullopt) << "nothing brings it back: " << entry.name;
  }
}

// A record left without its item (a trasher stopped between writing it and moving the item) is
// listed by trash-list as an item; emptying takes it too, whether or not there was anything else.
TEST(TrashCommand, EmptyDropsRecordsLeftWithoutTheirItem) {
  if (machineHasOtherTrash()) GTEST_SKIP() << "this machine has Trash folders of its own";
  for (bool withItem : {false, true}) {
    SCOPED_TRACE(withItem ? "with an item besides" : "the record alone");
    Home h;
    writeFile(h.info() + "/orphan.txt.trashinfo", "[Trash Info]\nPath=/x/orphan.txt\nDeletionDate=2024-03-01T09:30:00\n");
    setAge(h.info() + "/orphan.txt.trashinfo", 3600);
    if (withItem) h.trashed("report.pdf", h.home / "Desktop/report.pdf");
    auto run = runOrvane({"trash", "empty", "--yes"});
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.out.rfind(withItem ? "Deleted 1 item, freed about " : "The Trash is already empty.\n", 0), 0u) << run.out;
    EXPECT_FALSE(exists(h.info() + "/orphan.txt.trashinfo"));
    EXPECT_EQ(History::all().size(), withItem ? 1u : 0u) << "the record is no removal of the user's";
    if (std::system("command -v trash-list >/dev/null") != 0) continue;  // trash-cli: the peer that lists such records
    // Only what the fixture made counts: other volumes of the machine may hold Trash items.
    auto listed = sh("timeout 60 trash-list");
    EXPECT_EQ(listed.find("/x/orphan.txt"), std::string::npos) << "trash-list agrees: " << listed;
    EXPECT_EQ(listed.find(h.home.path()), std::string::npos) << listed;
  }
}

// What stayed needs the administrator, in the words the Trash screen uses: "1 item needs", "11 items need".
TEST(TrashCommand, LeftoversNeedTheAdministrator) {
  if (machineHasOtherTrash()) GTEST_SKIP() << "this machine has Trash folders of its own";
  for (int count : {1, 11}) {
    SCOPED_TRACE(count);
    Home h;
    for (int i = 0; i < count; ++i) h.trashed("item" + std::string(i < 10 ? "0" : "") + std::to_string(i), "/x/y");
    if (std::system(("chattr +i '" + h.trash() + "' 2>/dev/null").c_str()) != 0) GTEST_SKIP() << "chattr +i not supported";
    auto run = runOrvane({"trash", "empty", "--yes"});
    EXPECT_EQ(std::system(("chattr -i '" + h.trash() + "'").c_str()), 0);
    EXPECT_EQ(run.code, 1);
    const std::string need = count == 1 ? "1 item needs" : "11 items need";
    EXPECT_NE(run.out.find("Deleted 0 items, freed about 0 bytes.\n" + need + " administrator rights; delete them from "
                           "the Orvane app or with sudo:\n  ~/.local/share/Trash/files/item"),
              std::string::npos)
        << run.out;
    // A path per line, nothing after it.
    const auto listed = run.out.find(":\n") + 2;
    EXPECT_TRUE(std::regex_match(run.out.substr(listed), std::regex("(  ~/\\.local/share/Trash/files/item[0-9]{2}\n)+")))
        << run.out;
    auto lines = std::count(run.out.begin(), run.out.end(), '\n');
    EXPECT_EQ(lines, std::min(count, 10) + 2) << "at most ten paths and no ellipsis";
    EXPECT_TRUE(History::all().empty());
  }
}

// An item another cleaner removed while the Trash was being emptied is named as already gone, as
// clean and the screens name it.
TEST(TrashCommand, EmptyNamesWhatHadAlreadyGone) {
  if (machineHasOtherTrash()) GTEST_SKIP() << "this machine has Trash folders of its own";
  Home h;
  const std::string gone = h.trashed("gone.txt", h.home / "Desktop/gone.txt");
  Road::setSeams({.beforeWork = [&](const Road::Item& item) {
    if (item.name == "gone.txt") std::filesystem::remove(gone);
  }});
  const auto run = orvane::testing::capture([] { return CLI::run({"trash", "empty", "--yes"}); });
  Road::setSeams({});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_NE(run.out.find("Deleted 0 items, freed about 0 bytes. gone.txt was already gone.\n"), std::string::npos) << run.out;
  EXPECT_TRUE(History::all().empty());
}

// Mounts inside trashed folders, and a trashed folder that is itself a mount, survive emptying.
TEST(TrashCommand, AnotherMountSurvivesEmptying) {
  if (machineHasOtherTrash()) GTEST_SKIP() << "this machine has Trash folders of its own";
  Home h;
  writeFile(h.trash() + "/old-disk/notes", "x");
  makeDirs(h.trash() + "/old-disk/mnt");
  writeFile(h.trash() + "/project/file", "x");
  makeDirs(h.trash() + "/project/bound");
  makeDirs(h.trash() + "/usb");
  writeFile(h.home / "Documents/letter.txt", "letter");
  ScopedMount inside(h.trash() + "/old-disk/mnt");
  if (!inside.available()) GTEST_SKIP() << inside.why();
  ScopedMount bind(h.trash() + "/project/bound", h.home / "Documents");
  ScopedMount top(h.trash() + "/usb");
  if (!bind.available() || !top.available()) GTEST_SKIP() << bind.why() << top.why();
  writeFile(h.trash() + "/old-disk/mnt/data", "kept");
  writeFile(h.trash() + "/usb/photo.jpg", "kept");

  auto run = runOrvane({"trash", "empty", "--yes"});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(readFile(h.trash() + "/old-disk/mnt/data"), "kept");
  EXPECT_EQ(readFile(h.trash() + "/usb/photo.jpg"), "kept");
  EXPECT_EQ(readFile(h.home / "Documents/letter.txt"), "letter");
  EXPECT_FALSE(exists(h.trash() + "/old-disk/notes"));
  EXPECT_FALSE(exists(h.trash() + "/project/file"));
  EXPECT_NE(run.out.find("\n3 items could not be fully deleted:\n"), std::string::npos) << run.out;
  // No administrator would delete them, so each says why, what lies below the home written as ~/….
  EXPECT_NE(run.out.find("\n  ~/.local/share/Trash/files/old-disk was only partly deleted: "
                         "~/.local/share/Trash/files/old-disk/mnt: another file system is mounted there\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("\n  ~/.local/share/Trash/files/usb: another file system is mounted there\n"),
            std::string::npos)
      << run.out;
}

// A Trash whose files folder is a link to another folder is not used: emptying it must not turn
// into a delete of that folder.
TEST(TrashCommand, ATrashFolderThatIsALinkIsNeverEmptied) {
  Home h;
  writeFile(h.home / "Documents/letter.txt", "letter");
  makeDirs(h.info());
  std::filesystem::create_directory_symlink(h.home / "Documents", h.trash());
  auto run = runOrvane({"trash", "empty", "--yes"});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "orvane: won't use the Trash: ~/.local/share/Trash/files is a link or another user's folder, "
                     "not a folder of your own.\n");
  EXPECT_EQ(readFile(h.home / "Documents/letter.txt"), "letter");
}

// ---- history --------------------------------------------------------------------------------

TEST(HistoryCommand, EmptyOrUnreadableHistory) {
  Home h;
  for (bool broken : {false, true}) {
    if (broken) writeFile(h.historyFile(), "{ not json");
    auto text = runOrvane({"history"});
    EXPECT_EQ(text.out, "Nothing cleaned yet.\n");
    EXPECT_EQ(text.code, 0);
    Json object = parse(runOrvane({"history", "--json"}));
    EXPECT_EQ(object, Json({{"count", 0}, {"entries", Json::array()}, {"movedToTrashBytes", 0}, {"totalBytes", 0}}));
  }
}

TEST(HistoryCommand, NewestFirstWithALimitAndTotalsOverAll) {
  Home h;
  std::vector<std::tuple<std::string, std::string, long long>> entries;
  for (int day = 1; day <= 12; ++day) {
    char date[32];
    std::snprintf(date, sizeof date, "2024-03-%02dT10:00:00Z", day);
    entries.emplace_back(date, h.home / "item" + std::to_string(day), 1000 * day);
  }
  entries.emplace_back("2024-03-12T10:00:00Z", "/outside/same-date", 1);
  writeHistory(h.historyFile(), entries);
  auto run = runOrvane({"history", "--limit", "5"});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 8) << run.out;
  EXPECT_NE(run.out.find("DATE              CATEGORY       SIZE  ITEM\n"), std::string::npos) << run.out;
  auto first = run.out.find("~/item12"), second = run.out.find("/outside/same-date");
  EXPECT_LT(first, second) << "equal dates keep their order in the file";
  EXPECT_EQ(run.out.find("~/item7\n"), std::string::npos);
  EXPECT_NE(run.out.find("\nShowing 5 of 13 entries · " + byteFormatter(78001) + " freed in total.\n"), std::string::npos);

  Json object = parse(runOrvane({"history", "--json", "--limit=5"}));
  EXPECT_EQ(object["count"], 13);
  EXPECT_EQ(object["totalBytes"], 78001);
  EXPECT_EQ(object["entries"].size(), 5u);
  EXPECT_EQ(object["entries"][0]["name"], h.home / "item12") << "never shortened";
  EXPECT_EQ(object["entries"][0]["date"], "2024-03-12T10:00:00Z");
  EXPECT_FALSE(object["entries"][0].contains("restore"));
}

// The rows of `orvane history`'s table, the heading left out: one per entry shown, each starting with
// its date. How to get an entry back is not in the text (it is in the JSON and on the History screen),
// so a script reading the table meets no row without a date.
std::vector<std::string> tableRows(const std::string& out) {
  std::vector<std::string> rows;
  std::size_t at = out.find('\n');
  while (at != std::string::npos && at + 1 < out.size() && out[at + 1] != '\n') {
    const std::size_t next = out.find('\n', at + 1);
    rows.push_back(out.substr(at + 1, next - at - 1));
    at = next;
  }
  return rows;
}

bool startsWithDate(const std::string& row) {
  return std::regex_search(row, std::regex("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}  "));
}

// The command reckons as the History screen does: freed is what left the disk, a move to the Trash
// still there is summed apart, and what was put back counts in neither; each row and entry says
// which it is, the JSON how to get it back. The same file read the same way on both faces.
TEST(HistoryCommand, MovesToTheTrashAndPutBacksAreToldApartFromWhatWasFreed) {
  Home h;
  const Json file = Json::array({
      {{"id", "00000000-0000-4000-8000-000000000001"}, {"date", "2024-03-01T10:00:00Z"}, {"category", "Developer"},
       {"name", h.home / "code/app/node_modules"}, {"bytes", 1'000'000}, {"restore", "npm install"}},
      {{"id", "00000000-0000-4000-8000-000000000002"}, {"date", "2024-03-02T10:00:00Z"}, {"category", "Large Files"},
       {"name", h.home / "Downloads/disk.iso"}, {"bytes", 5'000'000'000}, {"restore", "In the Trash until emptied"}},
      {{"id", "00000000-0000-4000-8000-000000000003"}, {"date", "2024-03-03T10:00:00Z"}, {"category", "Large Files"},
       {"name", h.home / "Movies/film.mov"}, {"bytes", 2'000'000'000}, {"restore", "In the Trash until emptied"},
       {"putBack", true}},
  });
  writeFile(h.historyFile(), file.dump());

  auto run = runOrvane({"history"});
  EXPECT_EQ(run.code, 0);
  EXPECT_NE(run.out.find("\nShowing 3 of 3 entries · 1 MB freed in total · 5 GB moved to the Trash.\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("put back  ~/Movies/film.mov\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("5 GB  ~/Downloads/disk.iso\n"), std::string::npos) << run.out;
  const auto rows = tableRows(run.out);
  EXPECT_EQ(rows.size(), 3u) << "one row per entry, no hint under it:\n" << run.out;
  EXPECT_TRUE(std::all_of(rows.begin(), rows.end(), startsWithDate)) << run.out;
  EXPECT_EQ(run.out.find("npm install"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("until emptied"), std::string::npos) << run.out;

  Json object = parse(runOrvane({"history", "--json"}));
  EXPECT_EQ(object["count"], 3);
  EXPECT_EQ(object["totalBytes"], 1'000'000);
  EXPECT_EQ(object["movedToTrashBytes"], 5'000'000'000);
  ASSERT_EQ(object["entries"].size(), 3u);
  EXPECT_EQ(object["entries"][0]["putBack"], true);
  EXPECT_EQ(object["entries"][0]["restore"], "In the Trash until emptied");
  EXPECT_EQ(object["entries"][1]["restore"], "In the Trash until emptied");
  EXPECT_EQ(object["entries"][2]["restore"], "npm install");
  EXPECT_FALSE(object["entries"][0].contains("movedToTrash"));
  EXPECT_EQ(object["entries"][0]["bytes"], 2'000'000'000) << "the record stays as it was";
  EXPECT_EQ(object["entries"][1]["movedToTrash"], true);
  EXPECT_EQ(object["entries"][1]["whereabouts"], "inTrash");
  EXPECT_FALSE(object["entries"][1].contains("putBack"));
  EXPECT_FALSE(object["entries"][2].contains("putBack"));
  EXPECT_FALSE(object["entries"][2].contains("movedToTrash"));
}

// A removal that went only in part (a delete that stopped, a run cut short) shows what went,
// marked so on its row and in the JSON, and the totals count such removals. One cut short whose
// size couldn't be measured says so; a record of an earlier build that says partial with nothing
// gone is no partial removal.
TEST(HistoryCommand, PartialRemovalsSaySo) {
  Home h;
  const Json file = Json::array({
      {{"id", "00000000-0000-4000-8000-000000000001"}, {"date", "2024-03-01T10:00:00Z"}, {"category", "Developer"},
       {"name", h.home / "code/app/node_modules"}, {"bytes", 1'000'000}},
      {{"id", "00000000-0000-4000-8000-000000000002"}, {"date", "2024-03-02T10:00:00Z"}, {"category", "Trash"},
       {"name", h.home / "code/build"}, {"bytes", 3'000'000}, {"partial", true}},
      {{"id", "00000000-0000-4000-8000-000000000003"}, {"date", "2024-02-01T10:00:00Z"}, {"category", "Trash"},
       {"name", h.home / "code/target"}, {"bytes", 0}, {"partial", true}, {"unmeasured", true}},
      {{"id", "00000000-0000-4000-8000-000000000004"}, {"date", "2024-01-01T10:00:00Z"}, {"category", "Trash"},
       {"name", h.home / "code/dist"}, {"bytes", 0}, {"partial", true}},
  });
  writeFile(h.historyFile(), file.dump());

  auto run = runOrvane({"history"});
  EXPECT_EQ(run.code, 0);
  EXPECT_NE(run.out.find("3 MB (partly)  ~/code/build\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("1 MB  ~/code/app/node_modules\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("unknown (cut short)  ~/code/target\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("0 bytes  ~/code/dist\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\nShowing 4 of 4 entries · 4 MB freed in total · 1 partly removed · 1 of unknown size.\n"),
            std::string::npos)
      << run.out;

  Json object = parse(runOrvane({"history", "--json"}));
  ASSERT_EQ(object["entries"].size(), 4u);
  EXPECT_EQ(object["entries"][0]["partial"], true);
  EXPECT_EQ(object["entries"][0]["bytes"], 3'000'000);
  EXPECT_FALSE(object["entries"][1].contains("partial"));
  EXPECT_EQ(object["entries"][2]["unmeasured"], true);
  EXPECT_FALSE(object["entries"][3].contains("unmeasured"));
}

// A history that let its oldest entries go says its totals cover the newest it holds, counts in
// plain digits: one that went past the count, and one whose size reached the file's limit before the
// count did. One that reached the count exactly let none go: its totals are the whole history's.
TEST(HistoryCommand, AHistoryThatLetEntriesGoSaysItsTotalsCoverTheNewest) {
  const std::string longName(4'000, 'n');
  const struct {
    const char* what;
    std::size_t count;
    std::string name;  // each entry's, in the home
    bool cut;
  } cases[] = {
      {"short of the count", History::limit - 2, "item-", false},
      {"exactly the count", History::limit - 1, "item-", false},
      {"past the count", History::limit, "item-", true},
      {"as large as it gets", 4'901, longName, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Home h;
    Json file = Json::array();
    for (std::size_t i = 0; i < c.count; ++i)
      file.push_back({{"id", "00000000-0000-4000-8000-" + std::string(12 - std::to_string(i).size(), '0') + std::to_string(i)},
                      {"date", "2024-03-01T10:00:00Z"},
                      {"category", "Developer"}, {"name", h.home / (c.name + std::to_string(i))}, {"bytes", 1'000}});
    writeFile(h.historyFile(), file.dump());
    // A removal since, still in the journal: the command writes it into the file, within its limits.
    writeFile(h.historyFile() + ".journal",
              "\n" + Json({{"id", "00000000-0000-4000-8000-100000000000"}, {"date", "2024-03-02T10:00:00Z"},
                           {"category", "Developer"}, {"name", h.home / "newest"}, {"bytes", 1'000}}).dump() + "\n");
    const Json object = parse(runOrvane({"history", "--json"}));
    const std::size_t count = object["count"].get<std::size_t>();
    if (c.name == longName) EXPECT_LT(count, c.count) << "let go for their size";
    else EXPECT_EQ(count, std::min(c.count + 1, History::limit));
    EXPECT_EQ(object.value("olderDropped", false), c.cut);
    const std::string covered = c.cut ? "freed in the newest " + std::to_string(count) + " entries." : "freed in total.";
    const auto run = runOrvane({"history"});
    EXPECT_NE(run.out.find("\nShowing 20 of " + std::to_string(count) + " entries · " +
                           byteFormatter(static_cast<ByteCount>(count) * 1'000) + " " + covered + "\n"),
              std::string::npos)
        << run.out.substr(run.out.rfind("Showing"));
  }
}

// A move to the Trash that Orvane later emptied is freed once, by the delete; its row says where it
// went and no byte of it is counted as in the Trash, in the text and the JSON alike.
TEST(HistoryCommand, AMoveEmptiedSinceCountsOnceAndSaysWhereItWent) {
  TrashHome t;
  const std::string file = t.home / "Downloads/disk.iso";
  allocateFile(file, 40'960);
  const Road::Listed listed = Road::listing(file);
  const Road::Result moved = Road::run({.items = {{.name = "disk.iso",
                                                   .work = [listed] { return Road::moveToTrash(listed); },
                                                   .record = Road::Record{"Large Files", file, "In the Trash until emptied", {file}}}}});
  ASSERT_EQ(moved.whole, 1);
  const auto before = capture([] { return CLI::run({"history"}); });
  EXPECT_NE(before.out.find(" · 0 bytes freed in total · " + byteFormatter(moved.bytes) + " moved to the Trash.\n"),
            std::string::npos)
      << before.out;
  ASSERT_EQ(capture([] { return CLI::run({"trash", "empty", "--yes"}); }).code, 0);

  const auto after = capture([] { return CLI::run({"history"}); });
  EXPECT_NE(after.out.find("\nShowing 2 of 2 entries · " + byteFormatter(moved.bytes) + " freed in total.\n"), std::string::npos)
      << after.out;
  // Both rows name it by where it came from, the delete's and the move's, each on one line.
  const auto rows = tableRows(after.out);
  ASSERT_EQ(rows.size(), 2u) << after.out;
  for (const std::string& row : rows) EXPECT_TRUE(row.ends_with("  ~/Downloads/disk.iso")) << row;
  const Json object = Json::parse(capture([] { return CLI::run({"history", "--json"}); }).out);
  EXPECT_EQ(object["totalBytes"], moved.bytes);
  EXPECT_EQ(object["movedToTrashBytes"], 0);
  // The delete from the Trash has no restore text; the move says where its item went.
  for (const Json& entry : object["entries"]) {
    EXPECT_EQ(entry.value("whereabouts", ""), entry["category"] == "Trash" ? "" : "emptied") << entry.dump();
    EXPECT_EQ(entry.contains("restore"), entry["category"] != "Trash") << entry.dump();
  }
}

TEST(HistoryCommand, OneEntryAndBadWords) {
  Home h;
  writeHistory(h.historyFile(), {{"2024-03-01T10:00:00Z", "/a", 5}}, true);
  EXPECT_NE(runOrvane({"history", "--limit", "50"}).out.find("Showing 1 of 1 entry · "), std::string::npos);
  Json object = parse(runOrvane({"history", "--json"}));
  EXPECT_EQ(object["entries"][0]["restore"], "Rebuilt");
  auto zero = runOrvane({"history", "--limit", "0"});
  EXPECT_EQ(zero.code, 2);
  EXPECT_EQ(zero.err, "orvane: --limit expects a number ≥ 1, got '0'\nRun 'orvane help' for usage.\n");
  EXPECT_EQ(runOrvane({"history", "extra"}).code, 2);
}

TEST(HistoryCommand, DemonstrationModeLeavesTheRealHistoryAlone) {
  Home h;
  writeHistory(h.historyFile(), {{"2024-03-01T10:00:00Z", "/real/entry", 5}});
  allocateFile(h.home / "Library/Caches/x", 4096);
  auto run = runOrvane({"history"}, {{"ORVANE_DEMO", "1"}});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.out.find("/real/entry"), std::string::npos);
  auto clean = runOrvane({"clean", "--safe", "--yes"}, {{"ORVANE_DEMO", "1"}});
  EXPECT_EQ(clean.code, 1) << "demonstration runs refuse to delete";
  EXPECT_TRUE(exists(h.home / "Library/Caches/x"));
  EXPECT_EQ(History::all().size(), 1u);
}

// A folder on the way to an item of the safe clean, taken by a link once the clean has begun,
// leads no delete elsewhere: a folder above the home (the home as resolved at start is walked to,
// never resolved again), one inside it, or the item's own folder. Each item is left saying which
// folder a link took the place of, with or without openat2.
TEST(CleanCommand, AFolderOnTheWayTakenByALinkLeadsNowhere) {
  struct Hijack {
    const char* what;
    std::string folder;  // relative to the fixture's folder; the home is users/me
  };
  const Hijack hijacks[] = {{"a folder above the home", "users"},
                            {"a folder inside the home", "users/me/Library"},
                            {"the item's own folder", "users/me/Library/Caches"}};
  for (const bool withoutOpenat2 : {false, true}) {
    orvane::testing::ScopedSeams walk(platform::setWalkSeams, {.withoutOpenat2 = withoutOpenat2});
    for (const Hijack& h : hijacks) {
      SCOPED_TRACE(std::string(h.what) + (withoutOpenat2 ? ", without openat2" : ""));
      FixtureHome own;  // Orvane's own files (history, settings) stay there
      TempDir dir, outside;
      const std::string home = dir / "users/me";
      ScopedEnv homeVariable("HOME", home);
      allocateFile(home + "/Library/Caches/app/blob", 4096);
      writeFile(outside / "users/me/Library/Caches/app/blob", "precious");
      platform::trustedHome();  // as main resolves it at start
      std::once_flag first;
      Road::setSeams({.beforeWork = [&](const Road::Item&) {
        std::call_once(first, [&] {
          std::filesystem::rename(dir / h.folder, dir / (h.folder + ".moved"));
          std::filesystem::create_directory_symlink(outside / h.folder, dir / h.folder);
        });
      }});
      const auto run = orvane::testing::capture([] { return CLI::run({"clean", "--safe", "--yes"}); });
      Road::setSeams({});
      EXPECT_EQ(run.code, 1);
      EXPECT_EQ(readFile(outside / "users/me/Library/Caches/app/blob"), "precious");
      EXPECT_NE(run.out.find("\n1 item was refused:\n  ~/Library/Caches/app: a link took the place of " +
                             CLI::tilde(dir / h.folder) + "\n"),
                std::string::npos)
          << run.out;
      EXPECT_TRUE(History::all().empty());
    }
  }
}

// ---- the user's roots through links ---------------------------------------------------------

namespace {

// The folder `at` made a link to `target` (made when missing), as a user who moved it to another
// disk leaves it.
void linkedAway(const std::string& at, const std::string& target) {
  makeDirs(target);
  makeDirs(std::filesystem::path(at).parent_path());
  std::filesystem::remove_all(at);
  std::filesystem::create_directory_symlink(target, at);
}

}  // namespace

// ~/.local/share made a link to another disk, named by XDG_DATA_HOME or by its default: the Trash
// in it is listed and emptied, and the listing says where it lies.
TEST(TrashCommand, ATrashInADataFolderTheUserLinkedElsewhereIsListedAndEmptied) {
  if (machineHasOtherTrash()) GTEST_SKIP() << "this machine has Trash folders of its own";
  for (const bool named : {true, false}) {
    SCOPED_TRACE(named ? "XDG_DATA_HOME names it" : "XDG_DATA_HOME unset");
    Home h;
    TempDir disk("orvane-disk");
    linkedAway(h.home / ".local/share", disk / "share");
    const std::string item = h.trashed("report.pdf", h.home / "Desktop/report.pdf");
    const std::map<std::string, std::string> env = named ? std::map<std::string, std::string>{}
                                                         : std::map<std::string, std::string>{{"XDG_DATA_HOME", ""}};

    const auto list = runOrvane({"trash"}, env);
    EXPECT_EQ(list.code, 0) << list.err;
    EXPECT_EQ(list.out.rfind("Through links: ~/.local/share → " + (disk / "share") + ".\n", 0), 0u) << list.out;
    EXPECT_NE(list.out.find("report.pdf"), std::string::npos) << list.out;

    const auto emptied = runOrvane({"trash", "empty", "--yes"}, env);
    EXPECT_EQ(emptied.code, 0) << emptied.out << emptied.err;
    EXPECT_NE(emptied.out.find("Deleted 1 item"), std::string::npos) << emptied.out;
    EXPECT_FALSE(exists(disk / "share/Trash/files/report.pdf"));
    EXPECT_FALSE(exists(item));
  }
}

// A link where someone else could have made it is not followed, and what is said is why: no
// permission of the folder's would mend it.
TEST(TrashCommand, ADataFolderLinkedWhereOthersMayWriteIsNotFollowedAndSaysWhy) {
  Home h;
  TempDir disk("orvane-disk");
  linkedAway(h.home / ".local/share", disk / "share");
  ASSERT_EQ(::chmod((h.home / ".local").c_str(), 0777), 0);
  for (auto words : {std::vector<std::string>{"trash"}, std::vector<std::string>{"trash", "empty", "--yes"}}) {
    const auto run = runOrvane(words);
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.err, "orvane: can't list the Trash in ~/.local/share/Trash/files: Orvane doesn't follow the link "
                       "~/.local/share: ~/.local can be written by other users, so someone else could have made it.\n");
  }
  EXPECT_FALSE(exists(disk / "share/Trash")) << "nothing is made through the link";
}

// ~/.cache made a link to another disk: the safe clean deletes what it lists there and says where
// that is; a ~/.cache linked where others may write is neither listed nor followed, and says why.
TEST(CleanCommand, ACacheFolderTheUserLinkedElsewhereIsCleaned) {
  Home h;
  TempDir disk("orvane-disk");
  linkedAway(h.home / ".cache", disk / "cache");
  allocateFile(disk / "cache/junkapp/blob", 65536);

  const auto run = runOrvane({"clean", "--safe", "--yes"});
  EXPECT_EQ(run.code, 0) << run.out << run.err;
  EXPECT_EQ(run.out.rfind("Through links: ~/.cache → " + (disk / "cache") + ".\n", 0), 0u) << run.out;
  EXPECT_NE(run.out.find(" from 1 item."), std::string::npos) << run.out;
  EXPECT_FALSE(exists(disk / "cache/junkapp"));

  allocateFile(disk / "cache/otherapp/blob", 65536);
  Home shared;
  linkedAway(shared.home / ".cache", disk / "cache");
  ASSERT_EQ(::chmod(shared.home.path().c_str(), 0777), 0);
  const auto refused = runOrvane({"clean", "--safe", "--yes"});
  EXPECT_EQ(refused.code, 0) << refused.out << refused.err;
  // The home itself may be written by others: none of its roots is used, which is said once.
  const std::string said = "Orvane doesn't use your home folder, ~, nor anything in it: it can be written by other "
                           "users, so someone else could change what is in it (chmod o-w ~ stops that).\n";
  const auto at = refused.out.find(said);
  EXPECT_NE(at, std::string::npos) << refused.out;
  EXPECT_EQ(refused.out.find(said, at + 1), std::string::npos) << refused.out;
  EXPECT_NE(refused.out.find("Will delete 0 items"), std::string::npos) << refused.out;
  EXPECT_TRUE(exists(disk / "cache/otherapp/blob"));
}

// ~/.cache made a link to ~/.local/share: the data folder's keyrings and fonts are no caches, and
// the safe clean says why it doesn't follow the link.
TEST(CleanCommand, ACacheFolderLinkedToTheDataFolderIsNotCleaned) {
  Home h;
  allocateFile(h.home / ".local/share/keyrings/login.keyring", 65536);
  allocateFile(h.home / ".local/share/fonts/font.ttf", 65536);
  linkedAway(h.home / ".cache", h.home / ".local/share");

  const auto run = runOrvane({"clean", "--safe", "--yes"});
  EXPECT_EQ(run.code, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("Orvane doesn't follow the link ~/.cache: it leads to ~/.local/share, your data folder.\n"),
            std::string::npos)
      << run.out;
  EXPECT_TRUE(exists(h.home / ".local/share/keyrings/login.keyring"));
  EXPECT_TRUE(exists(h.home / ".local/share/fonts/font.ttf"));
}

// A cache folder that is a project root, holds one or lies in one, however it is named: the
// project's sources would be cleaned as caches. The safe clean lists nothing there and says which.
TEST(CleanCommand, ACacheFolderThatIsOrHoldsAProjectRootIsNotCleaned) {
  struct Case {
    const char* what;
    std::string cache, project;  // in the home
    std::string category;        // the category that would have listed the project
    std::string said;
    std::string source;  // a file of the project's, in the home
  };
  const Case cases[] = {
      {"XDG_CACHE_HOME names the project root", "code", "code", "User Cache Files",
       "Orvane doesn't use ~/code: XDG_CACHE_HOME names it as your cache folder, and it is one of your project roots.\n",
       "code/app/src/main.c"},
      {"XDG_CACHE_HOME names a folder in the project root", "code/app", "code", "User Cache Files",
       "Orvane doesn't use ~/code/app: XDG_CACHE_HOME names it as your cache folder, and it lies in ~/code, one of "
       "your project roots.\n", "code/app/src/main.c"},
      {"a project root in the cache folder", ".cache", ".cache/app", "User Cache Files",
       "Orvane doesn't use ~/.cache: it holds ~/.cache/app, one of your project roots.\n", ".cache/app/src/main.c"},
      // ~/.cache beside it, whose entries go as developer caches.
      {"a project root in ~/.cache beside the cache folder XDG_CACHE_HOME names", "code", ".cache/app",
       "Developer Caches", "Orvane doesn't use ~/.cache: it holds ~/.cache/app, one of your project roots.\n",
       ".cache/app/src/main.c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Home h;
    allocateFile(h.home / c.source, 65536);
    ScopedEnv cache("XDG_CACHE_HOME", h.home / c.cache);
    OrvSettings::setRoots({h.home / c.project});

    const auto listed = runOrvane({"junk"});
    EXPECT_NE(listed.out.find("Note (" + c.category + "): " + c.said), std::string::npos) << listed.out;
    const auto run = runOrvane({"clean", "--safe", "--yes"});
    EXPECT_EQ(run.code, 0) << run.out << run.err;
    EXPECT_NE(run.out.find(c.said), std::string::npos) << run.out;
    EXPECT_TRUE(exists(h.home / c.source));
  }
}
