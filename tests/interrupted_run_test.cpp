// A run ended by SIGINT or SIGTERM in the middle of an item keeps the record of the part that
// went: the item in flight stops between two entries (or two ranges of a share), is recorded as
// partial with what left the disk, and only then does the process end of the signal. One ended by
// kill -9 leaves the opening of each item it had started, which the next read tells; one killed
// while a file it deletes is under its name of Orvane's own leaves it there, and the next Orvane
// puts it back at its name.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/CLI.h"
#include "core/History.h"
#include "core/MainQueue.h"
#include "core/Road.h"
#include "core/Safety.h"
#include "fixtures/Fixtures.h"
#include "fixtures/ReflinkVolume.h"
#include "platform/ChildGroups.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "providers/developer/Dedupe.h"
#include "unguarded/RemoveTree.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using testing::FixtureHome;
using Clock = std::chrono::steady_clock;

// Long enough for any machine; reached only when something is wrong.
constexpr auto generous = 120s;

// The built orvane with `words`, its output thrown away, in this process's environment.
pid_t startOrvane(const std::vector<std::string>& words) {
  std::vector<std::string> command = {ORVANE_BINARY};
  command.insert(command.end(), words.begin(), words.end());
  return testing::startQuietly(std::move(command));
}

// The wait status of `pid`; nullopt (and the process killed) when it doesn't end in time.
std::optional<int> awaitEnd(pid_t pid) {
  for (auto until = Clock::now() + generous; Clock::now() < until; std::this_thread::sleep_for(5ms)) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) return status;
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  return std::nullopt;
}

nlink_t links(const std::string& folder) {
  struct stat st {};
  return ::lstat(folder.c_str(), &st) == 0 ? st.st_nlink : 0;
}

// A folder of `folders` subfolders of `files` small files each: a delete of seconds.
void makeTree(const std::string& top, int folders, int files) {
  for (int f = 0; f < folders; ++f)
    for (int i = 0; i < files; ++i) testing::allocateFile(top + "/d" + std::to_string(f) + "/f" + std::to_string(i), 4096);
}

// Interrupts `pid` once the delete of one of `tops` is under way: as soon as one of its subfolders
// has gone the process is stopped (so it can't finish meanwhile), sent `signo`, and let go on.
bool interruptWhileDeleting(pid_t pid, const std::vector<std::string>& tops, int signo) {
  std::vector<nlink_t> whole;
  for (const auto& top : tops) whole.push_back(links(top));
  const auto started = [&] {
    for (std::size_t i = 0; i < tops.size(); ++i)
      if (links(tops[i]) < whole[i]) return true;
    return false;
  };
  for (auto until = Clock::now() + generous; Clock::now() < until; std::this_thread::sleep_for(100us)) {
    if (started()) {
      ::kill(pid, SIGSTOP);
      ::kill(pid, signo);
      ::kill(pid, SIGCONT);
      return true;
    }
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) return false;  // ended before deleting anything
  }
  return false;
}

TEST(InterruptedRun, TheItemInFlightIsRecordedWithWhatLeftTheDisk) {
  struct Case {
    std::string what;
    std::vector<std::string> words;
    int signo;
  } cases[] = {
      {"clean", {"clean", "--safe", "--yes"}, SIGINT},
      {"trash empty", {"trash", "empty", "--yes"}, SIGTERM},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FixtureHome home;
    std::string top, recorded, category;
    if (c.what == "clean") {
      top = recorded = home / ".npm/_cacache";
      category = "Smart Clean";
    } else {
      top = home / ".local/share/Trash/files/build";
      recorded = home / "code/build";
      category = "Trash";
      testing::writeFile(home / ".local/share/Trash/info/build.trashinfo",
                         "[Trash Info]\nPath=" + recorded + "\nDeletionDate=2024-03-01T09:30:00\n");
    }
    makeTree(top, 150, 20);
    const long long before = testing::duBytes(top);

    const pid_t pid = startOrvane(c.words);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(interruptWhileDeleting(pid, {top}, c.signo)) << "the delete never started, or ended first";
    const auto status = awaitEnd(pid);
    ASSERT_TRUE(status) << "didn't end";
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == c.signo) << "ends of the signal, status " << *status;
    ASSERT_TRUE(testing::exists(top)) << "the delete finished before the signal came";
    const long long after = testing::duBytes(top);

    const auto entries = History::all();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, recorded);
    EXPECT_EQ(entries[0].category, category);
    EXPECT_TRUE(entries[0].partial);
    EXPECT_GT(entries[0].bytes, 0);
    EXPECT_EQ(entries[0].bytes, before - after);
  }
}

// kill -9 leaves a run no moment to record anything: every item was opened in the history
// before its delete started, so each one whose delete started is there, found by `orvane history`
// (which folds in and measures once what the killed run left): whole where it went whole, and
// where it was cut short, partial with what went (what the list said less what is still there).
// An item whose delete hadn't started is not there: nothing of it went.
TEST(InterruptedRun, EveryItemARunKilledMidwayStartedIsInTheHistory) {
  const struct {
    std::string what;
    std::vector<std::string> words;
  } cases[] = {
      {"projects clean", {"projects", "clean", "--selected", "--yes"}},
      {"trash empty", {"trash", "empty", "--yes"}},
  };
  const int items = 6;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FixtureHome home;
    std::vector<std::string> tops, recorded;
    for (int i = 0; i < items; ++i) {
      const std::string n = std::to_string(i);
      if (c.what == "projects clean") {
        const std::string project = home / "code/site" + n;
        testing::writeFile(project + "/package.json", "{}");
        testing::writeFile(project + "/.git/HEAD", "ref: refs/heads/main\n");
        makeTree(project + "/node_modules", 60, 20);
        testing::setTreeAge(project, 90 * 86'400.0);  // stale, so its node_modules is selected
        tops.push_back(project + "/node_modules");
        recorded.push_back(tops.back());
      } else {
        tops.push_back(home / ".local/share/Trash/files/build" + n);
        recorded.push_back(home / "code/build" + n);
        makeTree(tops.back(), 60, 20);
        testing::writeFile(home / ".local/share/Trash/info/build" + n + ".trashinfo",
                           "[Trash Info]\nPath=" + recorded.back() + "\nDeletionDate=2024-03-01T09:30:00\n");
      }
    }
    std::vector<long long> before;
    for (const auto& top : tops) before.push_back(testing::duBytes(top));

    const pid_t pid = startOrvane(c.words);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(interruptWhileDeleting(pid, tops, SIGKILL)) << "no delete started, or the run ended first";
    const auto status = awaitEnd(pid);
    ASSERT_TRUE(status) << "didn't end";
    ASSERT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGKILL) << "status " << *status;

    const auto history = testing::runOrvane({"history", "--json"});
    ASSERT_EQ(history.code, 0) << history.err;
    const auto entries = nlohmann::json::parse(history.out)["entries"];
    int cut = 0;
    for (int i = 0; i < items; ++i) {
      SCOPED_TRACE(recorded[i]);
      const long long after = testing::duBytes(tops[i]);
      const auto entry = std::find_if(entries.begin(), entries.end(),
                                      [&](const nlohmann::json& e) { return e["name"] == recorded[i]; });
      if (after == before[i]) {
        EXPECT_EQ(entry, entries.end()) << "nothing went, and it is recorded";
        continue;
      }
      ASSERT_NE(entry, entries.end()) << "its delete started, and it isn't in the history";
      EXPECT_EQ((*entry)["bytes"], before[i] - after);
      if (after > 0) {
        ++cut;
        EXPECT_EQ(entry->value("partial", false), true);
      }
    }
    EXPECT_GT(cut, 0) << "killed with no item part-way";
  }
}

// Sends this process SIGTERM and returns once it is seen. The signal may be handled on another
// thread, whose handler can come late (ThreadSanitizer holds it back until that thread's next call
// it watches): a share that went on meanwhile took another range before it could see the signal.
void endingSignalled() {
  ::kill(::getpid(), SIGTERM);
  while (!platform::ChildGroups::ending()) std::this_thread::yield();
}

std::string randomBytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string text(size, '\0');
  for (auto& c : text) c = static_cast<char>(random());
  return text;
}

// Shares the one set of copies the settings' roots hold, and is signalled while the third range
// is readied; that range is still shared.
const testing::Role shareSignalledAtItsThirdRange{"share-signalled-at-its-third-range", [](const testing::Words&) {
  Dedupe::setBeforeEachRange([](int, std::int64_t offset) {
    if (offset == std::int64_t{32} << 20) endingSignalled();
  });
  Road::Plan plan;
  for (const auto& group : Dedupe::load().groups)
    for (const auto& item : group->items())
      if (item.selected) plan.items.push_back(Road::itemOf(item, "Developer"));
  if (plan.items.size() != 1) return 3;
  Road::run(plan);
  return 0;  // not reached: the run ends of the signal
}};

// The clean that shares while it scans, signalled while the third range of its one set is readied.
const testing::Role sharingScanSignalledAtItsThirdRange{"sharing-scan-signalled-at-its-third-range",
                                                        [](const testing::Words&) {
  Dedupe::setBeforeEachRange([](int, std::int64_t offset) {
    if (offset == std::int64_t{32} << 20) endingSignalled();
  });
  Dedupe::cleanWhileScanning();
  return 0;  // not reached: the run ends of the signal
}};

// A share of clones goes range by range (16 MiB each); a signal between two ranges leaves the
// ranges already shared shared, and the set is recorded as partial with what they freed: by the
// clean of the listed sets, and by the clean that shares while it scans, whose set in flight is
// recorded before the process ends.
TEST(InterruptedRun, ADedupeIsRecordedWithWhatItShared) {
  const struct {
    const char* clean;
    const testing::Role& role;
  } cases[] = {{"listed", shareSignalledAtItsThirdRange}, {"sharing while scanning", sharingScanSignalledAtItsThirdRange}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.clean);
    testing::ReflinkVolume volume;
    if (!volume.available()) GTEST_SKIP() << volume.why();
    testing::ScopedEnv home("HOME", volume / "home"), config("XDG_CONFIG_HOME", volume / "home/.config"),
        data("XDG_DATA_HOME", volume / "home/.local/share");
    const std::string code = volume / "home/Code";
    testing::makeDirs(code);
    OrvSettings::setRoots({code + "/"});
    const std::string contents = randomBytes(std::size_t{80} << 20, 7);
    testing::writeFile(code + "/app/.git/HEAD", "ref: main\n");
    for (const char* name : {"a.bin", "b.bin"}) testing::writeFile(code + "/app/" + name, contents);
    testing::sh("sync");
    const long long copy = testing::allocated(code + "/app/b.bin");

    const auto status = awaitEnd(testing::startCopy(c.role));
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM) << "status " << *status;

    const auto entries = History::all();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, code + "/app/a.bin");
    EXPECT_TRUE(entries[0].partial);
    EXPECT_EQ(entries[0].bytes, std::int64_t{48} << 20) << "three ranges of 16 MiB";
    EXPECT_LT(entries[0].bytes, copy);
    for (const char* name : {"a.bin", "b.bin"}) EXPECT_EQ(testing::readFile(code + "/app/" + name), contents);
  }
}

// Runs one recorded item whose delete is stopped half-way by SIGTERM, with 4096 bytes gone, and
// logs to the file in its words each of Orvane's syncs: the file synced and, for the journal,
// whether it held the item's record by then.
const testing::Role signalledMidItem{"signalled-mid-item", [](const testing::Words& words) {
  const std::string log = words.at(0);
  platform::setSyncSeams({.synced = [log](int fd) {
    char target[4096];
    const ssize_t size = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof target);
    std::string line = size > 0 ? std::string(target, static_cast<std::size_t>(size)) : "?";
    if (line.ends_with(".journal")) {
      const std::string journal = testing::readFile(line);
      const bool recorded = journal.find(R"("name":"cut-item","bytes":4096,"partial":true)") != std::string::npos;
      line += recorded ? " with the record" : " without the record";
    }
    const int out = ::open(log.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    (void)!::write(out, (line + "\n").data(), line.size() + 1);
    ::close(out);
  }});
  platform::ChildGroups::watch();
  Road::Plan plan;
  plan.items.push_back({.name = "cut-item",
                        .work =
                            [] {
                              endingSignalled();
                              return Road::Outcome::leftBehind(Road::Outcome::Why::deleteStopped, "stopped", true, 4096);
                            },
                        .record = Road::Record{"Developer", "cut-item", std::nullopt}});
  Road::run(plan);
  return 0;  // not reached: the run ends of the signal
}};

// A run ended by a signal writes no compaction, which would sync its records: the record of the
// item in flight is synced as it is appended to the journal, before the process ends, so a power
// cut right after it keeps it.
TEST(InterruptedRun, TheRecordOfTheItemInFlightIsOnDiskBeforeTheEnd) {
  FixtureHome home;
  const std::string log = home / "syncs.log";
  const auto status = awaitEnd(testing::startCopy(signalledMidItem, {log}));
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM) << "status " << *status;
  const std::string syncs = testing::exists(log) ? testing::readFile(log) : "";
  EXPECT_NE(syncs.find(".journal with the record\n"), std::string::npos) << syncs;
  EXPECT_EQ(syncs.find(".journal without the record"), std::string::npos) << syncs;
  const auto entries = History::all();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_TRUE(entries[0].partial);
  EXPECT_EQ(entries[0].bytes, 4096);
}

// The command line run with the words after the first, as the built orvane runs it, killed (SIGKILL)
// the moment its first delete of a file has moved it to its name of Orvane's own, before it unlinks
// it there. The file named by the first word then holds that name's path.
const testing::Role killedAtItsOwnName{"killed-at-its-own-name", [](const testing::Words& words) {
  const std::string log = words.at(0);
  platform::setDeleteSeams({.afterOwnName = [log](const std::string& own) {
    testing::writeFile(log, own);
    ::raise(SIGKILL);
  }});
  OrvSettings::resolveRootsAtStart();
  MainQueue::setMode(MainQueue::Mode::inlined);
  return CLI::run({words.begin() + 1, words.end()});
}};

ino_t inodeOf(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// A file whose delete was cut short under its name of Orvane's own (kill -9 between the move there
// and the unlink) is not recorded as gone: the next Orvane, whatever it is asked, first puts it back
// at its name, with its record in the Trash, and says so; no list shows the name of Orvane's own;
// and the clean after that records it once. A folder in the same run is emptied through its
// descriptor, never renamed, and is recorded with what of it went: the history's total counts each
// byte that left the disk once.
TEST(InterruptedRun, AFileCutShortAtItsOwnNameIsPutBackAndRecordedOnceItGoes) {
  const struct {
    std::string what;
    std::vector<std::string> clean;
    std::vector<std::string> list;
  } cases[] = {
      {"cache", {"clean", "--safe", "--yes"}, {"junk", "--json", "--items"}},
      {"Trash", {"trash", "empty", "--yes"}, {"trash", "list", "--json"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FixtureHome home;
    const bool trash = c.what == "Trash";
    const std::string folder = trash ? home / ".local/share/Trash/files" : home / ".cache";
    const std::string file = folder + "/junk.bin", tree = folder + "/tool";
    const std::string recorded = trash ? home / "Documents/junk.bin" : file;
    const std::string record = home / ".local/share/Trash/info/junk.bin.trashinfo";
    testing::allocateFile(file, 2'000'000);
    makeTree(tree, 20, 10);
    if (trash) {
      testing::writeFile(record, "[Trash Info]\nPath=" + recorded + "\nDeletionDate=2024-03-01T09:30:00\n");
      testing::writeFile(home / ".local/share/Trash/info/tool.trashinfo",
                         "[Trash Info]\nPath=" + home / "code/tool" + "\nDeletionDate=2024-03-01T09:30:00\n");
    }
    const long long fileBytes = testing::allocated(file), treeBefore = testing::duBytes(tree);
    const ino_t inode = inodeOf(file);

    const std::string log = home / "own-name.log";
    std::vector<std::string> words = {log};
    words.insert(words.end(), c.clean.begin(), c.clean.end());
    const auto status = awaitEnd(testing::startCopy(killedAtItsOwnName, words));
    ASSERT_TRUE(status) << "didn't end";
    ASSERT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGKILL) << "never moved the file to a name of its own";
    const std::string own = testing::readFile(log);
    ASSERT_EQ(platform::parentPath(own), folder);
    EXPECT_TRUE(platform::lastComponent(own).starts_with(".orvane-removing-")) << own;
    ASSERT_TRUE(testing::exists(own));
    ASSERT_FALSE(testing::exists(file));
    const long long treeAfter = testing::duBytes(tree);

    // The next Orvane, asked only to list.
    const auto listed = testing::runOrvane(c.list);
    ASSERT_EQ(listed.code, 0) << listed.err;
    const std::string shown = "~/" + file.substr(home.path().size() + 1);
    EXPECT_NE(listed.err.find("Orvane was stopped while deleting " + shown + ": it is back at its name."), std::string::npos)
        << listed.err;
    EXPECT_EQ(inodeOf(file), inode) << "the file isn't back at its name";
    EXPECT_FALSE(testing::exists(own));
    EXPECT_EQ(listed.out.find(".orvane-removing-"), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find(file), std::string::npos) << listed.out;
    if (trash) {
      EXPECT_TRUE(testing::exists(record)) << "its record in the Trash is gone";
      EXPECT_NE(listed.out.find(recorded), std::string::npos) << "listed without where it came from: " << listed.out;
    }

    const auto total = [] {
      const auto shown = testing::runOrvane({"history", "--json"});
      return nlohmann::json::parse(shown.out);
    };
    const auto named = [&](const nlohmann::json& history) {
      return std::count_if(history["entries"].begin(), history["entries"].end(),
                           [&](const nlohmann::json& e) { return e["name"] == recorded; });
    };
    const auto cut = total();
    EXPECT_EQ(named(cut), 0) << "recorded as gone while it is back: " << cut.dump();
    EXPECT_EQ(cut["totalBytes"], treeBefore - treeAfter) << cut.dump();

    // Nothing is put back twice, nor said again.
    const auto again = testing::runOrvane(c.list);
    EXPECT_EQ(again.err.find("stopped while deleting"), std::string::npos) << again.err;

    const auto cleaned = testing::runOrvane(c.clean);
    ASSERT_EQ(cleaned.code, 0) << cleaned.out << cleaned.err;
    EXPECT_FALSE(testing::exists(file));
    EXPECT_FALSE(testing::exists(tree));
    const auto done = total();
    EXPECT_EQ(named(done), 1) << done.dump();
    EXPECT_EQ(done["totalBytes"], fileBytes + treeBefore) << done.dump();
  }
}

}  // namespace
}  // namespace orvane
