#include "core/History.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <map>
#include <cstdlib>
#include <regex>
#include <set>
#include <thread>

#include <nlohmann/json.hpp>

#include "core/Demo.h"
#include "core/Road.h"
#include "fixtures/DemoChild.h"
#include "fixtures/Ext4Volume.h"
#include "fixtures/Fixtures.h"
#include "fixtures/FullFolder.h"
#include "fixtures/StartingLine.h"
#include "platform/Files.h"
#include "platform/Format.h"
#include "platform/Held.h"

namespace orvane {
namespace {

using testing::FixtureHome;

const char* sampleId = "0F8FAD5B-D9CB-469F-A165-70867728950E";

// A history file as another process might have written it, with `count` entries named old-<i>.
std::string writtenElsewhere(int count) {
  std::string json = "[";
  for (int i = 0; i < count; ++i) {
    json += (i ? "," : "");
    json += R"({"id":")" + platform::newUUID() + R"(","date":"2024-01-02T03:04:05Z","category":"Developer",)"
            R"("name":"old-)" + std::to_string(i) + R"(","bytes":)" + std::to_string(i) + "}";
  }
  return json + "]";
}

std::string entryJson(const std::string& fields) {
  return R"([{"id":")" + std::string(sampleId) + R"(","date":"2025-03-01T09:30:00Z","category":"Trash",)" +
         fields + "}]";
}

TEST(History, RecordsEntriesOldestFirstInACompactFile) {
  FixtureHome home;
  EXPECT_EQ(History::path(), home / ".local/share/Orvane/history.json");
  EXPECT_TRUE(History::all().empty());

  const auto before = Clock::now();
  EXPECT_FALSE(History::record("Developer", "/home/me/app/node_modules", 5'000'000'000, "Rebuild with npm install"));
  EXPECT_FALSE(History::record("Trash", "Old.zip", 12, std::nullopt));
  const auto entries = History::all();

  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].category, "Developer");
  EXPECT_EQ(entries[0].name, "/home/me/app/node_modules");
  EXPECT_EQ(entries[0].bytes, 5'000'000'000);
  EXPECT_EQ(entries[0].restore, "Rebuild with npm install");
  EXPECT_EQ(entries[1].name, "Old.zip");
  EXPECT_EQ(entries[1].restore, std::nullopt);
  EXPECT_NE(entries[0].id, entries[1].id);
  for (const auto& entry : entries) {
    EXPECT_TRUE(std::regex_match(entry.id, std::regex("[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}"))) << entry.id;
    EXPECT_LE(std::chrono::abs(entry.date - before), std::chrono::seconds(5));
  }

  const std::string file = testing::readFile(History::path());
  EXPECT_EQ(file.find('\n'), std::string::npos);
  EXPECT_EQ(file.find(": "), std::string::npos);
  EXPECT_NE(file.find(R"("date":")" + platform::isoDate(entries[1].date) + R"(")"), std::string::npos);
  EXPECT_EQ(file.find("\"restore\""), file.rfind("\"restore\"")) << "only the first entry has a restore key";
}

// A delete that stopped part-way is recorded with what went, marked partial. The mark is written
// only when true, so files written before it existed read as they always did.
TEST(History, PartialMarkIsWrittenOnlyWhenTrue) {
  FixtureHome home;
  EXPECT_FALSE(History::record("Developer", "/home/me/app/node_modules", 67'000'000, "npm install", true));
  EXPECT_FALSE(History::record("Trash", "Old.zip", 12, std::nullopt));
  const auto entries = History::all();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_TRUE(entries[0].partial);
  EXPECT_EQ(entries[0].bytes, 67'000'000);
  EXPECT_FALSE(entries[1].partial);
  const std::string file = testing::readFile(History::path());
  EXPECT_NE(file.find(R"("partial":true)"), std::string::npos) << file;
  EXPECT_EQ(file.find("partial"), file.rfind("partial")) << "absent when false";

  testing::writeFile(History::path(), entryJson(R"("name":"a","bytes":1,"partial":false)"));
  ASSERT_EQ(History::all().size(), 1u);
  EXPECT_FALSE(History::all()[0].partial);
}

// A Put Back marks the entry of the move it undid, found by id whatever case the file spells it
// in. The mark is written only when true; the other entries, and records this version can't
// decode, stay as they were; an id the file no longer holds changes nothing.
TEST(History, PutBackMarkIsWrittenOnlyWhenTrueAndTouchesNothingElse) {
  FixtureHome home;
  std::string lower = sampleId;
  for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::string undecodable = R"({"id":"x","note":"written by a newer Orvane"})";
  const std::string other = R"({"id":"6BA7B810-9DAD-11D1-80B4-00C04FD430C8","date":"2025-03-01T09:31:00Z",)"
                            R"("category":"Developer","name":"/home/me/old","bytes":2})";
  testing::writeFile(History::path(), R"([{"id":")" + lower + R"(","date":"2025-03-01T09:30:00Z","category":)"
                                      R"("Darur Adur","name":"/home/me/big.iso","bytes":1},)" + undecodable + "," +
                                      other + "]");

  // As a Put Back records it: a line in the journal, folded into the file once the run is over.
  const auto markPutBack = [](const std::string& id) {
    ASSERT_FALSE(History::appendPutBack(id));
    ASSERT_FALSE(History::compact());
  };
  markPutBack("00000000-0000-0000-0000-000000000000");
  EXPECT_EQ(testing::readFile(History::path()).find("putBack"), std::string::npos) << "an unknown id writes nothing";

  markPutBack(sampleId);
  auto entries = History::all();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_TRUE(entries[0].putBack);
  EXPECT_FALSE(entries[1].putBack);
  auto file = nlohmann::json::parse(testing::readFile(History::path()));
  ASSERT_EQ(file.size(), 3u);
  EXPECT_EQ(file[0]["putBack"], true);
  EXPECT_EQ(file[1], nlohmann::json::parse(undecodable));
  EXPECT_EQ(file[2], nlohmann::json::parse(other)) << "no putBack key when false";

  ASSERT_FALSE(History::record("Developer", "fresh", 3, std::nullopt));
  EXPECT_TRUE(History::all()[0].putBack) << "the mark survives the next record";
  testing::writeFile(History::path(), entryJson(R"("name":"a","bytes":1,"putBack":"yes")"));
  EXPECT_TRUE(History::all().empty()) << "a mark that is no boolean doesn't decode";
}

TEST(History, KeepsTheNewestEntriesWithinTheLimit) {
  for (int existing : {4999, 5000, 7000}) {
    SCOPED_TRACE(existing);
    FixtureHome home;
    testing::writeFile(History::path(), writtenElsewhere(existing));
    EXPECT_FALSE(History::record("Developer", "newest", 1, std::nullopt));
    const auto entries = History::all();
    const int kept = std::min<int>(existing + 1, History::limit);
    ASSERT_EQ(static_cast<int>(entries.size()), kept);
    EXPECT_EQ(entries.front().name, "old-" + std::to_string(existing + 1 - kept));
    EXPECT_EQ(entries[kept - 2].name, "old-" + std::to_string(existing - 1));
    EXPECT_EQ(entries.back().name, "newest");
    // What was let go, and when the newest of it was recorded; a history of exactly as many
    // entries as the file keeps let none go.
    const History::Read read = History::read();
    EXPECT_EQ(read.cut, existing + 1 > static_cast<int>(History::limit));
    EXPECT_EQ(read.cutThrough.has_value(), existing + 1 > static_cast<int>(History::limit));
  }
}

TEST(History, ABatchIsRecordedInOrderAndWithinTheLimit) {
  FixtureHome home;
  testing::writeFile(History::path(), writtenElsewhere(4999));
  EXPECT_FALSE(History::record(
      std::vector<History::Removal>{{"Developer", "first", 1, "again", true}, {"Trash", "second", 2, std::nullopt}}));
  EXPECT_FALSE(History::record(std::vector<History::Removal>{}));
  const auto entries = History::all();
  ASSERT_EQ(entries.size(), History::limit);
  EXPECT_EQ(entries.front().name, "old-1");
  const auto& first = entries[entries.size() - 2];
  EXPECT_EQ(first.name, "first");
  EXPECT_EQ(first.restore, "again");
  EXPECT_TRUE(first.partial);
  EXPECT_EQ(entries.back().name, "second");
  EXPECT_EQ(entries.back().bytes, 2);
  EXPECT_FALSE(entries.back().partial);
  EXPECT_NE(entries.back().id, first.id);
}

// Records this version can't decode are passed over when shown and stay in the file, also when
// a new record is appended.
TEST(History, RecordsThatDoNotDecodeAreSkippedAndKept) {
  const std::string bad[] = {
      R"({"id":"x"})",
      R"({"bytes":1})",
      R"("just text")",
      R"({"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","date":"2025-03-01T09:30:00Z","category":"Trash","name":"a"})",
      R"({"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","date":"2025-03-01T09:30:00Z","category":"Trash","name":"a","bytes":"12"})",
      R"({"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","date":"2025-03-01T09:30:00Z","category":"Trash","name":"a","bytes":1.5})",
      R"({"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","date":"2025-03-01T09:30:00Z","category":"Trash","name":"a","bytes":18446744073709551615})",
      R"({"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","date":"2025-03-01T09:30:00Z","category":"Trash","name":7,"bytes":1})",
      R"({"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","date":"2025-03-01T09:30:00Z","category":"Trash","name":"a","bytes":1,"restore":5})",
      R"({"id":"not-a-uuid","date":"2025-03-01T09:30:00Z","category":"c","name":"a","bytes":1})",
      R"({"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","date":"2025-03-01T09:30:00.5Z","category":"c","name":"a","bytes":1})",
      R"({"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","date":"2025-03-01T09:30:00+01:00","category":"c","name":"a","bytes":1})",
      R"({"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","date":1234,"category":"c","name":"a","bytes":1})",
  };
  const std::string good = writtenElsewhere(2).substr(1, writtenElsewhere(2).size() - 2);
  for (const auto& record : bad) {
    SCOPED_TRACE(record);
    FixtureHome home;
    testing::writeFile(History::path(), "[" + good + "," + record + "]");
    auto shown = History::all();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].name, "old-1");

    EXPECT_FALSE(History::record("Developer", "fresh", 3, std::nullopt));
    shown = History::all();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[2].name, "fresh");
    auto kept = nlohmann::json::parse(testing::readFile(History::path()));
    ASSERT_EQ(kept.size(), 4u);
    EXPECT_EQ(kept[2], nlohmann::json::parse(record));
  }
}

// A file that is no list of records is moved aside whole, never overwritten, and the next record
// starts a new file.
TEST(History, FilesThatDoNotParseAreMovedAside) {
  for (const std::string contents : {"", "not json", "{}", R"([{"id":"x"})"}) {
    SCOPED_TRACE(contents);
    FixtureHome home;
    testing::writeFile(History::path(), contents);
    EXPECT_TRUE(History::all().empty());
    EXPECT_EQ(testing::readFile(History::path()), contents) << "reading changes nothing";
    EXPECT_FALSE(History::record("Developer", "fresh", 3, std::nullopt));
    const auto entries = History::all();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "fresh");
    std::vector<std::string> aside;
    for (const auto& entry : std::filesystem::directory_iterator(home / ".local/share/Orvane"))
      if (entry.path().filename().string().starts_with("history.json.unreadable-"))
        aside.push_back(testing::readFile(entry.path().string()));
    EXPECT_EQ(aside, std::vector<std::string>{contents});
  }
}

// Reads no records, records one and reads it back.
const testing::Role freshRecord{"fresh-record", [](const testing::Words&) {
  if (!History::all().empty()) return 1;
  if (History::record("Developer", "fresh", 3, std::nullopt)) return 3;
  return History::all().size() == 1 ? 0 : 2;
}};

// What is in the history's place is read only when it is a regular file of one link: a FIFO or a
// link to /dev/zero never blocks or fills memory, and a link or a second name to a file elsewhere
// (a list of records, as a reader would take them) is never read, nor written through. Each reads
// as no records and is moved aside by the next record; the file elsewhere stays as it was. Run in a
// bounded child in case it regresses.
TEST(History, SomethingOtherThanAFileInItsPlaceIsMovedAside) {
  for (const std::string kind : {"fifo", "zero", "link to a history", "hard link to a history"}) {
    SCOPED_TRACE(kind);
    FixtureHome home;
    std::filesystem::create_directories(home / ".local/share/Orvane");
    const std::string elsewhere = home / "Documents/records.json", foreign = writtenElsewhere(3);
    testing::writeFile(elsewhere, foreign);
    if (kind == "fifo") ASSERT_EQ(::mkfifo(History::path().c_str(), 0600), 0);
    else if (kind == "zero") std::filesystem::create_symlink("/dev/zero", History::path());
    else if (kind == "link to a history") std::filesystem::create_symlink(elsewhere, History::path());
    else std::filesystem::create_hard_link(elsewhere, History::path());
    auto run = testing::runBounded(freshRecord);
    EXPECT_TRUE(run.finished);
    EXPECT_EQ(run.code, 0);
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(History::path())));
    EXPECT_EQ(testing::readFile(elsewhere), foreign);
  }
}

TEST(History, ReadsWhatOtherWritersMayLeave) {
  struct Case {
    std::string fields;
    std::optional<std::string> restore;
  } cases[] = {
      {R"("name":"a","bytes":1,"extra":[1,2])", std::nullopt},
      {R"("name":"a","bytes":1,"restore":null)", std::nullopt},
      {R"("name":"a","bytes":1,"restore":"")", ""},
      {R"("bytes":1,"name":"a","restore":"Put back from the Trash")", "Put back from the Trash"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fields);
    FixtureHome home;
    testing::writeFile(History::path(), entryJson(c.fields));
    const auto entries = History::all();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].id, sampleId);
    EXPECT_EQ(platform::isoDate(entries[0].date), "2025-03-01T09:30:00Z");
    EXPECT_EQ(entries[0].restore, c.restore);
  }
  FixtureHome home;
  std::string lower = sampleId;
  for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  testing::writeFile(History::path(), R"([{"id":")" + lower +
                                          R"(","date":"2025-03-01T09:30:00Z","category":"c","name":"a","bytes":-4}])");
  ASSERT_EQ(History::all().size(), 1u);
  EXPECT_EQ(History::all()[0].id, sampleId);
  EXPECT_EQ(History::all()[0].bytes, -4);
}

// Records as the faces write them: one run of the removal road, each item appended as it
// finishes, the journal folded in once the run is over.
Road::Plan recordingPlan(const std::string& prefix, int items) {
  Road::Plan plan{.parallel = true};
  for (int i = 0; i < items; ++i) {
    const std::string name = prefix + std::to_string(i);
    plan.items.push_back({.name = name,
                          .work = [i] { return Road::Outcome::finished(i); },
                          .record = Road::Record{"Developer", name, std::nullopt}});
  }
  return plan;
}

std::set<std::string> recordedNames() {
  std::set<std::string> names;
  for (const auto& entry : History::all()) names.insert(entry.name);
  return names;
}

// The file is read a record at a time, split at the commas between records: names that hold the
// file's own punctuation (commas, brackets, quotes, back slashes) read back as they were written.
TEST(History, NamesHoldingTheFilesPunctuationReadBack) {
  FixtureHome home;
  const std::vector<std::string> names = {"a,b", "x]y[z", "{\"q\":1}", "back\\", "\\\"],[", "tab\there"};
  for (const auto& name : names) EXPECT_FALSE(History::record("Developer", name, 1, std::nullopt));
  std::vector<std::string> read;
  for (const auto& entry : History::all()) read.push_back(entry.name);
  EXPECT_EQ(read, names);
}

TEST(History, ThreadsRecordingAtOnceLoseNothing) {
  FixtureHome home;
  const int items = 200;
  const auto result = Road::run(recordingPlan("item-", items));
  EXPECT_FALSE(result.unwritten);
  std::set<std::string> ids;
  for (const auto& entry : History::all()) ids.insert(entry.id);
  EXPECT_EQ(recordedNames().size(), static_cast<std::size_t>(items));
  EXPECT_EQ(ids.size(), static_cast<std::size_t>(items));
}

// A run's records are on disk once it has told its result: its end folds the journal into the
// file, syncs the new file and then its folder, whose sync makes the new name last (without it a
// power cut could bring the old file back, and lose the run's records with it). Watched at the
// platform's syncs; CleanCommand.ItsRecordsAreOnDiskOnceItHasToldItsResult cuts the power for real,
// which takes root and a loop device.
TEST(History, ARunsRecordsAreOnDiskOnceItHasToldItsResult) {
  FixtureHome home;
  const std::string folder = home / ".local/share/Orvane";
  struct Synced {
    bool folder = false;
    ino_t inode = 0;
    std::set<std::string> recorded;  // in the file, at a sync of its folder
  };
  std::vector<Synced> synced;
  platform::setSyncSeams({.synced = [&](int fd) {
    struct stat st {}, named {};
    ASSERT_EQ(::fstat(fd, &st), 0);
    Synced seen{.folder = S_ISDIR(st.st_mode) && ::stat(folder.c_str(), &named) == 0 && named.st_ino == st.st_ino &&
                          named.st_dev == st.st_dev,
                .inode = st.st_ino};
    if (seen.folder)
      for (const auto& record : nlohmann::json::parse(testing::readFile(History::path())))
        seen.recorded.insert(record["name"].get<std::string>());
    synced.push_back(std::move(seen));
  }});
  const auto result = Road::run(recordingPlan("item-", 20));
  platform::setSyncSeams({});
  EXPECT_FALSE(result.unwritten);

  struct stat file {};
  ASSERT_EQ(::stat(History::path().c_str(), &file), 0);
  const auto fileSynced = std::find_if(synced.begin(), synced.end(),
                                       [&](const Synced& seen) { return !seen.folder && seen.inode == file.st_ino; });
  ASSERT_NE(fileSynced, synced.end()) << "the file was never synced";
  const auto folderSynced = std::find_if(fileSynced, synced.end(), [](const Synced& seen) { return seen.folder; });
  ASSERT_NE(folderSynced, synced.end()) << "its folder was not synced after it";
  EXPECT_EQ(folderSynced->recorded.size(), 20u);
}

// The words a copy was started with after the starting line's.
testing::Words ownWords(const testing::Words& words) {
  return {words.begin() + testing::StartingLine::wordCount, words.end()};
}

testing::Words joined(testing::Words words, const testing::Words& more) {
  words.insert(words.end(), more.begin(), more.end());
  return words;
}

// Records runs of items, from the starting line, until the file `stop` shows, and then writes to
// the file `count` how many it recorded. Words: the line's, the prefix of the items' names, stop,
// count.
const testing::Role recordingRuns{"recording-runs", [](const testing::Words& words) {
  testing::StartingLine::await(words);
  const auto own = ownWords(words);
  const int batch = 20;
  int recorded = 0;
  for (; !testing::exists(own.at(1)); recorded += batch)
    if (Road::run(recordingPlan(own.at(0) + std::to_string(recorded) + "-", batch)).unwritten) return 1;
  testing::writeFile(own.at(2), std::to_string(recorded));
  return 0;
}};

// Opens removals, from the starting line, and is killed before it can close any, as kill -9 ends a
// run mid-item. Words: the line's, the prefix of the items' names, their number.
const testing::Role openingThenKilled{"opening-then-killed", [](const testing::Words& words) {
  testing::StartingLine::await(words);
  const auto own = ownWords(words);
  for (int i = 0; i < std::stoi(own.at(1)); ++i)
    if (History::open({"Developer", own.at(0) + std::to_string(i), 1, std::nullopt, {}}).unwritten) return 1;
  ::raise(SIGKILL);
  return 1;
}};

// Compacts the history, as other runs' ends do, from the starting line: `times` times with
// something in the journal to fold, then writes the file `stop` (unless the test wrote it, the
// runs having ended early). Words: the line's, times, stop.
const testing::Role compactor{"compactor", [](const testing::Words& words) {
  testing::StartingLine::await(words);
  const auto own = ownWords(words);
  const std::string journal = History::path() + ".journal", stop = own.at(1);
  for (int done = 0; done < std::stoi(own.at(0)) && !testing::exists(stop);) {
    if (!testing::exists(journal)) continue;
    if (History::compact()) return 1;
    ++done;
  }
  testing::writeFile(stop, "");
  return 0;
}};

// The command line and the app may record at the same moment, and a compaction may fold the
// journal in while another run appends to it: the process lock alone cannot serialise them, and
// an append between a compaction's read of the journal and its removal would be lost. A process
// killed after opening its removals loses them neither: a compaction keeps them while it lives
// and folds them in once it is gone. The processes start from one line, and the runs go on
// recording until the compactions are over, so every compaction meets appends (copies started one
// after another, each with its fixed number of items, hardly overlapped: without the file lock
// the test still passed now and then).
TEST(History, ProcessesRecordingAtOnceLoseNothing) {
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    FixtureHome home;
    const int writers = 4, compactions = 30, killed = 2, opened = 20;
    const std::string stop = home / "compactions-done";
    testing::StartingLine line;
    std::vector<pid_t> recording;
    for (int p = 0; p < writers; ++p)
      recording.push_back(testing::startCopy(
          recordingRuns, joined(line.words(), {std::to_string(p) + "-", stop, home / "count-" + std::to_string(p)})));
    std::vector<pid_t> cut;
    for (int p = 0; p < killed; ++p)
      cut.push_back(testing::startCopy(openingThenKilled,
                                       joined(line.words(), {"cut-" + std::to_string(p) + "-", std::to_string(opened)})));
    const pid_t compacting = testing::startCopy(compactor, joined(line.words(), {std::to_string(compactions), stop}));
    ASSERT_TRUE(line.release(writers + killed + 1));
    for (pid_t child : recording) {
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    for (pid_t child : cut) {
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    }
    testing::writeFile(stop, "");
    int status = 0;
    ASSERT_EQ(::waitpid(compacting, &status, 0), compacting);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::size_t recorded = 0, partial = 0;
    for (int p = 0; p < writers; ++p) recorded += std::stoul(testing::readFile(home / "count-" + std::to_string(p)));
    for (const auto& entry : History::all()) partial += entry.partial;
    EXPECT_EQ(recordedNames().size(), recorded + killed * opened);
    EXPECT_EQ(partial, static_cast<std::size_t>(killed * opened));
  }
}

// Says that the removal of `name` has started (the list said it held `expected` bytes, at the
// paths after it) and is killed before it can say more, as kill -9 ends a run mid-item. Words:
// name, expected, paths.
const testing::Role cutShort{"cut-short", [](const testing::Words& words) {
  const testing::Words paths(words.begin() + 2, words.end());
  if (History::open({"Developer", words.at(0), std::stoll(words.at(1)), "npm install", paths}).unwritten) return 1;
  ::raise(SIGKILL);
  return 1;
}};

// Plays `role` to its end, which must be kill -9.
void playKilled(const testing::Role& role, const testing::Words& words) {
  const pid_t child = testing::startCopy(role, words);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
}

const testing::Role compacts{"compacts", [](const testing::Words&) { return History::compact() ? 1 : 0; }};

// Linux file names are bytes, which need not be UTF-8, and the file holds only UTF-8: a name and
// its hint are written spelt (a stray byte as \xHH, a backslash as \\) and read back as the bytes
// they were, whether the removal finished or was cut short, so the name with the byte E9 and the
// one with the four characters \xe9 stay two names. A file an earlier build wrote, which spelt a
// stray byte the same way but left a backslash as it was, reads as that build read it: its \xe9 as
// the byte, any other backslash as itself (\xc3\xa9 too: that build wrote é as it is), and a name
// written with replacement characters as it stands.
TEST(History, NamesAreRecordedByTheirBytes) {
  FixtureHome home;
  const struct {
    std::string stored, bytes;
  } earlier[] = {
      {home / "old-caf\\xe9", home / "old-caf\xE9"},
      {home / "old-back\\slash", home / "old-back\\slash"},
      {home / "old-typed \\xc3\\xa9", home / "old-typed \\xc3\\xa9"},
      {home / "old-caf\xEF\xBF\xBD", home / "old-caf\xEF\xBF\xBD"},
  };
  nlohmann::json file = nlohmann::json::array();
  for (const auto& record : earlier)
    file.push_back({{"id", platform::newUUID()}, {"date", "2025-03-01T09:30:00Z"}, {"category", "c"},
                    {"name", record.stored}, {"bytes", 2}});
  testing::writeFile(History::path(), file.dump());
  const std::string stray = home / "caf\xE9", typed = home / "caf\\xe9", slash = home / "back\\slash";
  EXPECT_FALSE(History::record("Developer", stray, 1, "Put back from \xFF\xFE"));
  EXPECT_FALSE(History::record("Developer", typed, 1, "typed \\xff"));
  EXPECT_FALSE(History::record("Developer", slash, 1, std::nullopt));
  playKilled(cutShort, {typed + "-cut", "0"});
  std::map<std::string, std::optional<std::string>> hints;
  for (const auto& entry : History::all()) hints[entry.name] = entry.restore;
  std::map<std::string, std::optional<std::string>> expected = {{stray, "Put back from \xFF\xFE"},
                                                                {typed, "typed \\xff"},
                                                                {slash, std::nullopt},
                                                                {typed + "-cut", "npm install"}};
  for (const auto& record : earlier) expected[record.bytes] = std::nullopt;
  EXPECT_EQ(hints, expected);
  EXPECT_FALSE(History::compact());
  EXPECT_TRUE(nlohmann::json::accept(testing::readFile(History::path()))) << "the file is UTF-8";
  hints.clear();
  for (const auto& entry : History::all()) hints[entry.name] = entry.restore;
  EXPECT_EQ(hints, expected) << "read alike once the cut-short record is folded into the file";
}

// Empties `item` at the start of a second and makes a new folder holding `bytes` in its place,
// which the file system may give the inode the item freed: a volume without a journal gives it out
// again at once only within the second it was freed (ext4's driver holds it back for a minute
// after that). Whether the new folder took the item's inode.
bool newcomerInItsPlace(const std::string& item, long long bytes) {
  struct stat before {};
  if (::stat(item.c_str(), &before) != 0) return false;
  for (const std::time_t start = std::time(nullptr); std::time(nullptr) == start;) ::usleep(1000);
  std::filesystem::remove_all(item);
  testing::makeDirs(item);
  struct stat after {};
  const bool took = ::stat(item.c_str(), &after) == 0 && after.st_ino == before.st_ino;
  if (bytes > 0) testing::allocateFile(item + "/newcomer", bytes);
  return took;
}

// A removal whose process ended between its opening and its close shows at once, not yet
// measured, and the next compaction measures once what went, as what the list said less what is
// still there, and writes that down: a partial record, a whole one when nothing is left, none when
// nothing went. It measures only while the path holds the item it held as the removal started:
// whatever took its place afterwards (a folder made anew, on the item's inode too, a link to a
// full folder, a FIFO) says nothing of what went, and the record says its size is unknown. What is
// in the item's place is never followed nor opened (a FIFO would hold the walk: run in a bounded
// child in case it regresses), and a link on the way leaves what went untold too. The same holds
// where the file system keeps no birth time (ext4 made with 128-byte inodes, ext2): there the
// inode's generation tells the folder being emptied from a new one on its inode.
TEST(History, ARemovalCutShortIsRecordedWithWhatWent) {
  enum class Told { nothing, part, whole, unknown };
  const struct {
    const char* what;
    std::function<void(const std::string& item, const std::string& home)> change;
    Told told;
    bool newcomer = false;  // a new folder takes the item's inode, where the volume is the test's
  } cases[] = {
      {"nothing went", [](const std::string&, const std::string&) {}, Told::nothing},
      {"part went",
       [](const std::string& item, const std::string&) {
         for (int d = 0; d < 5; ++d) std::filesystem::remove_all(item + "/d" + std::to_string(d));
       },
       Told::part},
      {"all went", [](const std::string& item, const std::string&) { std::filesystem::remove_all(item); }, Told::whole},
      {"it holds more than the list said",
       [](const std::string& item, const std::string&) { testing::allocateFile(item + "/grown", 1 << 20); },
       Told::nothing},
      {"part went, then an empty folder in its place",
       [](const std::string& item, const std::string& home) {
         for (int d = 0; d < 3; ++d) std::filesystem::remove_all(item + "/d" + std::to_string(d));
         std::filesystem::rename(item, home + "/code/app/moved-aside");
         testing::makeDirs(item);
       },
       Told::unknown},
      {"all went, then a new folder on its inode",
       [](const std::string& item, const std::string&) { newcomerInItsPlace(item, 4096); }, Told::unknown, true},
      {"all went, then a new folder on its inode holding more than the item did",
       [](const std::string& item, const std::string&) { newcomerInItsPlace(item, 1 << 20); }, Told::unknown, true},
      {"part went, then a link to a full folder in its place",
       [](const std::string& item, const std::string& home) {
         for (int d = 0; d < 3; ++d) std::filesystem::remove_all(item + "/d" + std::to_string(d));
         std::filesystem::rename(item, home + "/code/app/moved-aside");
         testing::allocateFile(home + "/Documents/big", 1 << 20);
         std::filesystem::create_symlink(home + "/Documents", item);
       },
       Told::unknown},
      {"a FIFO in its place",
       [](const std::string& item, const std::string&) {
         std::filesystem::remove_all(item);
         ASSERT_EQ(::mkfifo(item.c_str(), 0600), 0);
       },
       Told::unknown},
      {"a link on the way to what is left",
       [](const std::string& item, const std::string& home) {
         for (int d = 0; d < 9; ++d) std::filesystem::remove_all(item + "/d" + std::to_string(d));
         std::filesystem::rename(home + "/code/app", home + "/code/moved");
         std::filesystem::create_symlink(home + "/code/moved", home + "/code/app");
       },
       Told::unknown},
  };
  // The home's ~/code, on the test's own disk or a volume of the test's mounted there.
  const struct {
    const char* what;
    std::function<std::unique_ptr<testing::LoopVolume>(const std::string& at)> mount;
  } places[] = {
      {"on the home's disk", nullptr},
      {"on ext4 with 128-byte inodes",
       [](const std::string& at) {
         return std::make_unique<testing::Ext4Volume>(at, testing::Ext4VolumeOptions{.megabytes = 16, .inodeSize = 128});
       }},
      {"on ext2",
       [](const std::string& at) {
         return std::make_unique<testing::LoopVolume>(testing::LoopVolumeOptions{
             .kind = "ext2", .makeTool = "mkfs.ext2", .package = "e2fsprogs", .makeArgs = "-q -F -I 128", .megabytes = 16,
             .mountPoint = at});
       }},
  };
  std::string skipped;
  for (const auto& place : places)
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", " + place.what);
      FixtureHome home;
      const auto volume = place.mount ? place.mount(home / "code") : nullptr;
      if (volume && !volume->available()) {
        skipped = std::string(place.what) + ": " + volume->why();
        continue;
      }
      const std::string item = home / "code/app/node_modules";
      for (int d = 0; d < 10; ++d)
        for (int f = 0; f < 5; ++f)
          testing::allocateFile(item + "/d" + std::to_string(d) + "/f" + std::to_string(f), 4096);
      const long long before = testing::duBytes(item);
      const auto listed = platform::HeldItem::reach(item).now;
      ASSERT_TRUE(listed);
      if (volume) {
        ASSERT_FALSE(listed->born) << "the volume keeps birth times after all";
      }
      const auto started = Clock::now();
      playKilled(cutShort, {item, std::to_string(before), item});
      c.change(item, home.path());
      if (volume && c.newcomer) {
        const auto now = platform::HeldItem::reach(item).now;
        ASSERT_TRUE(now && now->inode == listed->inode) << "the new folder took another inode";
      }
      const long long went = c.told == Told::part ? before - testing::duBytes(item) : c.told == Told::whole ? before : 0;

      auto entries = History::all();
      ASSERT_EQ(entries.size(), 1u) << "shown at the first read";
      EXPECT_TRUE(entries[0].partial);
      EXPECT_TRUE(entries[0].unmeasured) << "a reader measures nothing";
      EXPECT_EQ(entries[0].bytes, 0);

      const auto compaction = testing::runBounded(compacts);
      ASSERT_TRUE(compaction.finished) << "blocked";
      EXPECT_EQ(compaction.code, 0);
      EXPECT_FALSE(testing::exists(History::path() + ".journal"));
      entries = History::all();
      const std::size_t recorded = c.told == Told::nothing ? 0 : 1;
      ASSERT_EQ(entries.size(), recorded);
      if (recorded) {
        EXPECT_EQ(entries[0].name, item);
        EXPECT_EQ(entries[0].category, "Developer");
        EXPECT_EQ(entries[0].restore, "npm install");
        EXPECT_LE(std::chrono::abs(entries[0].date - started), std::chrono::seconds(5));
        EXPECT_EQ(entries[0].partial, c.told != Told::whole);
        EXPECT_EQ(entries[0].unmeasured, c.told == Told::unknown);
        EXPECT_EQ(entries[0].bytes, went);
      }

      std::filesystem::remove_all(item);
      EXPECT_FALSE(History::record("Developer", "next", 1, std::nullopt));
      entries = History::all();
      ASSERT_EQ(entries.size(), recorded + 1);
      if (recorded) {
        EXPECT_EQ(entries[0].bytes, went) << "measured once, when it was folded in";
      }
    }
  if (!skipped.empty()) GTEST_SKIP() << skipped;
}

// Opens the removal of one path, as the road does before its delete, writes the name of Orvane's own
// the opening gave it to the file named by the first word, and is killed (kill -9).
const testing::Role openedOwnName{"opened-own-name", [](const testing::Words& words) {
  const auto opened = History::open({"Smart Clean", words.at(1), std::stoll(words.at(2)), std::nullopt, {words.at(1)}});
  if (opened.unwritten || opened.ownNames.size() != 1) return 1;
  testing::writeFile(words.at(0), opened.ownNames[0]);
  ::raise(SIGKILL);
  return 1;
}};

ino_t inodeAt(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// A delete cut short between moving a file to the name of Orvane's own its opening gave it and
// unlinking it there leaves nothing at the file's name. The fold looks at that name: the file is put
// back at its name (beside it where the name was taken meanwhile) and is recorded as nothing gone,
// once, the user told what became of it; what holds that name and isn't the file is left as it is,
// and what went can't be told; a file unlinked there went whole. Clearing the history folds first,
// so the file goes back before the opening that says where it is goes with the journal.
TEST(History, AFileCutShortAtItsOwnNameIsPutBackAtItsName) {
  enum class Fold { recover, compact, clear };
  const struct {
    const char* what;
    std::function<void(const std::string& file, const std::string& own)> change;
    Fold fold;
    std::string told;     // what the user is told, after "Orvane was stopped while deleting ~/.cache/junk.bin"
    std::string at;       // where the file is then, "" where it is no more
    bool recorded;        // a record of it
    bool unmeasured = false;
  } cases[] = {
      {"at its own name", [](const std::string&, const std::string&) {}, Fold::recover, ": it is back at its name.",
       "junk.bin", false},
      {"at its own name, put back by another run's compaction", [](const std::string&, const std::string&) {},
       Fold::compact, "", "junk.bin", false},
      {"at its own name, put back as the history is cleared", [](const std::string&, const std::string&) {},
       Fold::clear, "", "junk.bin", false},
      {"its name taken meanwhile",
       [](const std::string& file, const std::string&) { testing::writeFile(file, "newcomer"); }, Fold::recover,
       ": its name was taken meanwhile, so it is back beside it as ~/.cache/junk.bin.orvane-kept-1.",
       "junk.bin.orvane-kept-1", false},
      {"another file at its own name",
       [](const std::string&, const std::string& own) {
         std::filesystem::remove(own);
         testing::writeFile(own, "someone else's");
       },
       Fold::recover, "; ~/.cache/OWN, where it had moved it, holds something else now and was left as it is.", "",
       true, true},
      {"unlinked there", [](const std::string&, const std::string& own) { std::filesystem::remove(own); },
       Fold::recover, "", "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FixtureHome home;
    const std::string file = home / ".cache/junk.bin", log = home / "own.log";
    testing::allocateFile(file, 8192);
    const ino_t inode = inodeAt(file);
    playKilled(openedOwnName, {log, file, "8192"});
    const std::string ownName = testing::readFile(log), own = home / ".cache/" + ownName;
    ASSERT_TRUE(ownName.starts_with(".orvane-removing-")) << ownName;
    // Where the delete had got to when it was killed.
    std::filesystem::rename(file, own);
    c.change(file, own);

    std::vector<std::string> told;
    switch (c.fold) {
      case Fold::recover: {
        const History::Recovery recovery = History::recover();
        EXPECT_FALSE(recovery.unwritten);
        told = recovery.told;
        break;
      }
      case Fold::compact: EXPECT_FALSE(History::compact()); break;
      case Fold::clear: History::clear(); break;
    }
    std::string sentence = c.told;
    if (const auto at = sentence.find("OWN"); at != std::string::npos) sentence.replace(at, 3, ownName);
    if (sentence.empty()) {
      EXPECT_TRUE(told.empty()) << told.front();
    } else {
      ASSERT_EQ(told.size(), 1u);
      EXPECT_EQ(told[0], "Orvane was stopped while deleting ~/.cache/junk.bin" + sentence);
    }
    if (!c.at.empty()) {
      EXPECT_EQ(inodeAt(home / ".cache/" + c.at), inode) << "the file isn't at " << c.at;
      EXPECT_FALSE(testing::exists(own));
    }
    if (std::string(c.what) == "its name taken meanwhile") {
      EXPECT_EQ(testing::readFile(file), "newcomer");
    }
    if (c.unmeasured) {
      EXPECT_EQ(testing::readFile(own), "someone else's");
    }
    const auto entries = History::all();
    ASSERT_EQ(entries.size(), c.recorded ? 1u : 0u);
    if (c.recorded) {
      EXPECT_EQ(entries[0].name, file);
      EXPECT_EQ(entries[0].unmeasured, c.unmeasured);
      EXPECT_EQ(entries[0].bytes, c.unmeasured ? 0 : 8192);
    }
    EXPECT_FALSE(testing::exists(History::path() + ".journal"));
    EXPECT_TRUE(History::recover().told.empty()) << "told twice";
  }
}

// A file that can't go back to its name yet (its folder may not be changed now) stays where it is,
// said so; its opening stays in the journal, which readers pass over (nothing went, and it isn't
// in flight), and the next start puts it back once it can.
TEST(History, AFileThatCanNotGoBackYetIsTriedAgainAtTheNextStart) {
  FixtureHome home;
  const std::string folder = home / ".cache", file = folder + "/junk.bin", log = home / "own.log";
  testing::allocateFile(file, 8192);
  playKilled(openedOwnName, {log, file, "8192"});
  const std::string own = folder + "/" + testing::readFile(log);
  std::filesystem::rename(file, own);
  // Immutable, its entries can't be renamed, even by root.
  if (std::system(("chattr +i '" + folder + "' 2>/dev/null").c_str()) != 0)
    GTEST_SKIP() << "the temporary folder's file system takes no immutable flag";
  const History::Recovery stuck = History::recover();
  std::system(("chattr -i '" + folder + "'").c_str());
  ASSERT_EQ(stuck.told.size(), 1u);
  EXPECT_TRUE(stuck.told[0].starts_with("Orvane was stopped while deleting ~/.cache/junk.bin, which is still under ~/.cache/.orvane-removing-"))
      << stuck.told[0];
  EXPECT_TRUE(stuck.told[0].ends_with(": it couldn't go back to its name (Operation not permitted), and Orvane tries again when it next starts."))
      << stuck.told[0];
  EXPECT_TRUE(testing::exists(own));
  EXPECT_TRUE(History::all().empty());
  EXPECT_NE(testing::readFile(History::path() + ".journal").find("\"pending\":true"), std::string::npos);

  const History::Recovery next = History::recover();
  ASSERT_EQ(next.told.size(), 1u);
  EXPECT_EQ(next.told[0], "Orvane was stopped while deleting ~/.cache/junk.bin: it is back at its name.");
  EXPECT_TRUE(testing::exists(file));
  EXPECT_TRUE(History::all().empty());
  EXPECT_FALSE(testing::exists(History::path() + ".journal"));
}

// Openings written by earlier builds still read. One that names its paths but not what they held
// is measured at its paths as they are, as that build did; one whose identities hold no generation
// (the build before generations were stored, on a volume without birth times) by the inode.
TEST(History, AnEarlierBuildsOpeningIsMeasuredAtItsPaths) {
  for (const bool identified : {false, true}) {
    SCOPED_TRACE(identified ? "identities without a generation" : "no identities");
    FixtureHome home;
    const std::string item = home / "code/app/node_modules";
    for (int d = 0; d < 4; ++d) testing::allocateFile(item + "/d" + std::to_string(d) + "/f", 4096);
    const long long before = testing::duBytes(item);
    const auto listed = platform::HeldItem::reach(item).now;
    ASSERT_TRUE(listed);
    std::filesystem::remove_all(item + "/d0");
    nlohmann::json opening = {{"opens", sampleId}, {"date", "2025-03-01T09:30:00Z"}, {"category", "Developer"},
                              {"name", item},      {"expected", before},           {"paths", {item}}};
    if (identified)
      opening["identities"] = {{{"device", listed->device}, {"inode", listed->inode}, {"seconds", 1'700'000'000},
                                {"nanoseconds", 0}, {"born", false}}};
    testing::writeFile(History::path() + ".journal", "\n" + opening.dump() + "\n");
    EXPECT_FALSE(History::compact());
    const auto entries = History::all();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_TRUE(entries[0].partial);
    EXPECT_FALSE(entries[0].unmeasured);
    EXPECT_EQ(entries[0].bytes, before - testing::duBytes(item));
  }
}

// Holds the start of a removal open: opens it, then waits at the starting line until it is
// killed. Words: the line's, the item's name.
const testing::Role openingHeld{"opening-held", [](const testing::Words& words) {
  if (History::open({"Trash", ownWords(words).at(0), 1, std::nullopt, {}}).unwritten) return 1;
  testing::StartingLine::await(words);
  return 0;
}};

// An opening is shown, and folded in, only once the process that wrote it has ended without
// closing it. While it runs, its removal is in flight: readers pass over it and a compaction keeps
// it in the journal. Its record or its close ends it, once.
TEST(History, AnOpeningIsARemovalCutShortOnlyOnceItsProcessHasEnded) {
  FixtureHome home;
  const auto names = [] {
    std::vector<std::string> found;
    for (const auto& entry : History::all()) found.push_back(entry.name + (entry.partial ? " (partial)" : ""));
    return found;
  };
  const auto recorded = History::open({"Developer", "recorded", 5, std::nullopt, {}});
  const auto closed = History::open({"Developer", "closed", 5, std::nullopt, {}});
  testing::StartingLine line;
  const pid_t other = testing::startCopy(openingHeld, joined(line.words(), {"elsewhere"}));
  ASSERT_TRUE(line.waitForReady(1));
  EXPECT_EQ(names(), std::vector<std::string>{}) << "this process's and another's, both running";
  EXPECT_FALSE(History::compact());
  EXPECT_EQ(names(), std::vector<std::string>{});

  EXPECT_FALSE(History::append({"Developer", "recorded", 5, std::nullopt, false, recorded.id}));
  EXPECT_FALSE(History::close(closed.id));
  EXPECT_EQ(names(), std::vector<std::string>{"recorded"});
  ::kill(other, SIGKILL);
  ASSERT_EQ(::waitpid(other, nullptr, 0), other);
  EXPECT_EQ(names(), (std::vector<std::string>{"recorded", "elsewhere (partial)"}));
  EXPECT_FALSE(History::compact());
  EXPECT_EQ(names(), (std::vector<std::string>{"recorded", "elsewhere (partial)"}));
  EXPECT_FALSE(testing::exists(History::path() + ".journal")) << "nothing left in flight";
}

// Without a mark (its file can't be used) an opening tells no reader whether its process lives, so
// it reads as cut short at once; the record that ends it later takes the place of the partial
// record made of it, also once a compaction has written that into the file.
TEST(History, AnOpeningWithoutAMarkIsTakenForCutShortUntilItsRecordComes) {
  for (bool compactedBetween : {false, true}) {
    SCOPED_TRACE(compactedBetween);
    FixtureHome home;
    testing::makeDirs(History::path() + ".marks");
    const auto opened = History::open({"Developer", "item", 5, std::nullopt, {}});
    ASSERT_FALSE(opened.unwritten);
    ASSERT_EQ(History::all().size(), 1u);
    EXPECT_TRUE(History::all()[0].partial);
    if (compactedBetween) {
      EXPECT_FALSE(History::compact());
    }
    EXPECT_FALSE(History::append({"Developer", "item", 5, std::nullopt, false, opened.id}));
    EXPECT_FALSE(History::compact());
    const auto entries = History::all();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_FALSE(entries[0].partial);
    EXPECT_EQ(entries[0].bytes, 5);
  }
}

// The names recorded, each followed by ";".
std::string namesInOrder() {
  std::string text;
  for (const auto& entry : History::all()) text += entry.name + ";";
  return text;
}

// Writes to `report` what a reader, an append, a compaction, a reader, a record and a reader
// come to, a line each. Words: the report.
const testing::Role journalUses{"journal-uses", [](const testing::Words& words) {
  std::string seen = namesInOrder() + "\n";
  seen += History::append({"Developer", "lost", 1, std::nullopt, false}).value_or(Failure{"written"}).why + "\n";
  seen += History::compact().value_or(Failure{"compacted"}).why + "\n";
  seen += namesInOrder() + "\n";
  seen += History::record("Developer", "next", 2, std::nullopt).value_or(Failure{"written"}).why + "\n";
  seen += namesInOrder();
  testing::writeFile(words.at(0), seen);
  return 0;
}};

// The journal is read and written only as a regular file of one link, opened without waiting.
// Something else in its place is refused by writers and readers alike: a FIFO (which held the
// record's open for ever, with the history's lock held), a link to a file of JSON lines (whose
// lines the fold wrote into the history for good), a second name of a user's file (which records
// were appended to), a folder. Each record says why it couldn't be written, the compaction moves
// the thing aside and says the same, the file elsewhere stays as it was, and the next record is
// written again. Run in a bounded child in case it regresses.
TEST(History, AJournalThatIsNoRegularFileOfOneLinkIsNeverUsed) {
  const struct {
    std::string kind;
    std::string reason;
  } cases[] = {
      {"fifo", "it isn't a regular file"},
      {"link", "it's a symbolic link, not a file"},
      {"hard link", "it has other hard links"},
      {"folder", "it's a folder, not a file"},
  };
  const std::string listed = entryJson(R"("name":"foreign","bytes":1)");
  const std::string foreign = "\n" + listed.substr(1, listed.size() - 2) + "\n";  // a journal's line
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    FixtureHome home;
    const std::string journal = History::path() + ".journal", elsewhere = home / "notes.jsonl";
    testing::writeFile(elsewhere, foreign);
    testing::makeDirs(home / ".local/share/Orvane");
    if (c.kind == "fifo") ASSERT_EQ(::mkfifo(journal.c_str(), 0600), 0);
    else if (c.kind == "link") std::filesystem::create_symlink(elsewhere, journal);
    else if (c.kind == "hard link") std::filesystem::create_hard_link(elsewhere, journal);
    else testing::makeDirs(journal);

    const std::string report = home / "report";
    auto run = testing::runBounded(journalUses, {report}, 20);
    ASSERT_TRUE(run.finished) << "blocked or crashed";
    const std::string note = "its journal " + journal + " can't be used (" + c.reason + ")";
    EXPECT_EQ(testing::readFile(report), "\n" + note + "\n" + note + "\n\nwritten\nnext;");
    EXPECT_EQ(testing::readFile(elsewhere), foreign);
    int aside = 0;
    for (const auto& entry : std::filesystem::directory_iterator(home / ".local/share/Orvane"))
      aside += entry.path().filename().string().starts_with("history.json.journal.unreadable-");
    EXPECT_EQ(aside, 1);
  }
}

// A journal of any length is read and folded in. One Trash run of 200,000 items leaves some 80 MB,
// which a whole-file reader with a limit never read again: the history read "Nothing cleaned yet."
// while every later record joined the journal unseen. The newest records show, and the compaction
// folds them in and empties the journal.
TEST(History, AJournalOfAnyLengthIsReadAndFoldedIn) {
  FixtureHome home;
  const int lines = 200'000;
  const auto nameOf = [](int i) { return "/home/me/.local/share/Trash/files/" + std::string(300, 'x') + std::to_string(i); };
  std::string text;
  for (int i = 0; i < lines; ++i)
    text += "\n" + nlohmann::json{{"id", platform::newUUID()}, {"date", "2025-03-01T09:30:00Z"}, {"category", "Trash"},
                                  {"name", nameOf(i)}, {"bytes", i}}.dump() + "\n";
  ASSERT_GT(text.size(), History::readLimit);
  testing::writeFile(History::path() + ".journal", text);

  for (const char* when : {"before its compaction", "after it"}) {
    SCOPED_TRACE(when);
    const auto entries = History::all();
    ASSERT_EQ(entries.size(), History::limit);
    EXPECT_EQ(entries.front().name, nameOf(lines - static_cast<int>(History::limit)));
    EXPECT_EQ(entries.back().name, nameOf(lines - 1));
    if (std::string(when) == "after it") break;
    EXPECT_EQ(History::compact(), std::nullopt);
    EXPECT_FALSE(testing::exists(History::path() + ".journal"));
    EXPECT_LE(std::filesystem::file_size(History::path()), History::byteLimit);
  }
}

// The file itself is read the same way, a record at a time: one over the read limit (written by
// hand, or by a version before the byte limit) shows its newest records and keeps them at the next
// write, rather than reading as nothing and being set aside whole.
TEST(History, AFileOfAnyLengthShowsItsNewestRecords) {
  FixtureHome home;
  const std::string longName = "/home/me/" + std::string(12'000, 'n');
  const std::size_t count = 6000;
  nlohmann::json records = nlohmann::json::array();
  for (std::size_t i = 0; i < count; ++i)
    records.push_back({{"id", platform::newUUID()}, {"date", "2024-01-02T03:04:05Z"}, {"category", "Developer"},
                       {"name", longName + std::to_string(i)}, {"bytes", static_cast<long long>(i)}});
  const std::string text = records.dump();
  ASSERT_GT(text.size(), History::readLimit);
  testing::writeFile(History::path(), text);
  auto entries = History::all();
  ASSERT_EQ(entries.size(), History::limit);
  EXPECT_EQ(entries.front().name, longName + std::to_string(count - History::limit));

  EXPECT_FALSE(History::record("Developer", "newest", 1, std::nullopt));
  EXPECT_LE(std::filesystem::file_size(History::path()), History::byteLimit);
  entries = History::all();
  ASSERT_GT(entries.size(), 1000u);
  EXPECT_EQ(entries[entries.size() - 2].name, longName + std::to_string(count - 1));
  EXPECT_EQ(entries.back().name, "newest");
  for (const auto& entry : std::filesystem::directory_iterator(home / ".local/share/Orvane"))
    EXPECT_EQ(entry.path().filename().string().find("unreadable"), std::string::npos) << "set aside as damaged";
}

// Entries let go for their size, before the count was reached, are said in the file, by a key of
// the oldest entry it keeps that other readers pass over: whoever reads it learns that older
// entries went and the date of the newest of them, also after later writes let more go.
TEST(History, WhatALongHistoryLetGoIsSaidInItsFile) {
  FixtureHome home;
  const std::string longName = "/home/me/" + std::string(4'000, 'n');
  const TimePoint start = Clock::now() - std::chrono::hours(24 * 30);
  const auto dateOf = [start](std::size_t i) { return start + std::chrono::minutes(i); };
  nlohmann::json records = nlohmann::json::array();
  for (std::size_t i = 0; i < 4'901; ++i)
    records.push_back({{"id", platform::newUUID()}, {"date", platform::isoDate(dateOf(i))}, {"category", "Developer"},
                       {"name", longName + std::to_string(i)}, {"bytes", 1}});
  testing::writeFile(History::path(), records.dump());
  History::Read read = History::read();
  EXPECT_EQ(read.entries.size(), 4'901u);
  EXPECT_FALSE(read.cut) << "nothing was let go yet";

  for (int round = 0; round < 2; ++round) {
    EXPECT_FALSE(History::record("Developer", "newest", 1, std::nullopt));
    read = History::read();
    ASSERT_TRUE(read.cut);
    ASSERT_LT(read.entries.size(), 4'901u);
    const std::size_t firstKept = std::stoul(read.entries.front().name.substr(longName.size()));
    ASSERT_TRUE(read.cutThrough);
    EXPECT_EQ(platform::isoDate(*read.cutThrough), platform::isoDate(dateOf(firstKept - 1))) << round;
    const auto file = nlohmann::json::parse(testing::readFile(History::path()));
    EXPECT_TRUE(file.front().contains("droppedBefore")) << file.front().dump();
    EXPECT_EQ(file.size(), read.entries.size());
  }
}

// The file decoded as its format says: one JSON array of entries, each an object with "id" (the
// upper-case canonical UUID), "date" (UTC, whole seconds, "Z"), "category", "name", "bytes" (an
// integer) and, only where there is one, "restore" (text); other keys are passed over. Absent
// where any element fails, as such a reader would read the whole file as empty.
std::optional<nlohmann::json> decodedAsTheFormatSays(const std::string& text) {
  const auto file = nlohmann::json::parse(text, nullptr, false);
  if (!file.is_array()) return std::nullopt;
  const std::regex id("[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}");
  const std::regex date("\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}Z");
  for (const auto& entry : file) {
    if (!entry.is_object()) return std::nullopt;
    for (const char* key : {"id", "date", "category", "name"})
      if (!entry.contains(key) || !entry[key].is_string()) return std::nullopt;
    if (!std::regex_match(entry["id"].get<std::string>(), id)) return std::nullopt;
    if (!std::regex_match(entry["date"].get<std::string>(), date)) return std::nullopt;
    if (!entry.contains("bytes") || !entry["bytes"].is_number_integer()) return std::nullopt;
    if (entry.contains("restore") && !entry["restore"].is_string()) return std::nullopt;
  }
  return file;
}

// `count` entries as a writer that follows the file's format writes them, the i-th dated i minutes
// after `start`, named `name` and i, every other one with a restore text.
nlohmann::json formatEntries(std::size_t count, const std::string& name, TimePoint start) {
  nlohmann::json records = nlohmann::json::array();
  for (std::size_t i = 0; i < count; ++i) {
    nlohmann::json record = {{"id", platform::newUUID()}, {"date", platform::isoDate(start + std::chrono::minutes(i))},
                             {"category", "Developer"}, {"name", name + std::to_string(i)}, {"bytes", 1}};
    if (i % 2 == 0) record["restore"] = "npm install";
    records.push_back(std::move(record));
  }
  return records;
}

// Whichever limit lets older entries go, the file stays one plain array of entries, each with the
// format's keys, so that any reader that follows the format reads every entry it holds; what was
// let go is said inside the oldest entry kept, and said once. A history of exactly as many
// entries as the file keeps let none go and says nothing.
TEST(History, TheFileStaysAListOfEntriesAfterEitherLimit) {
  const TimePoint start = Clock::now() - std::chrono::hours(24 * 30);
  const std::string longName = "/home/me/" + std::string(4'000, 'n');
  const struct {
    const char* what;
    std::size_t count;
    std::string name;
    bool cut;
  } cases[] = {
      {"short of the count", History::limit - 2, "/home/me/item-", false},
      {"exactly the count", History::limit - 1, "/home/me/item-", false},
      {"past the count", History::limit, "/home/me/item-", true},
      {"past the byte limit", 4'901, longName, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FixtureHome home;
    testing::writeFile(History::path(), formatEntries(c.count, c.name, start).dump());
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE(round);
      ASSERT_FALSE(History::record("Developer", "/home/me/newest-" + std::to_string(round), 1, std::nullopt));
      const std::string text = testing::readFile(History::path());
      const auto file = decodedAsTheFormatSays(text);
      ASSERT_TRUE(file) << text.substr(0, 300);
      const History::Read read = History::read();
      ASSERT_EQ(file->size(), read.entries.size());
      EXPECT_EQ(file->back()["name"], "/home/me/newest-" + std::to_string(round));
      const bool cut = c.cut || (round == 1 && c.count + 2 > History::limit);
      EXPECT_EQ(read.cut, cut);
      std::size_t said = 0;
      for (std::size_t at = text.find("droppedBefore"); at != std::string::npos; at = text.find("droppedBefore", at + 1))
        ++said;
      EXPECT_EQ(said, cut ? 1u : 0u);
      if (!cut) continue;
      // The newest entry let go is the one before the oldest kept.
      const std::size_t firstKept = std::stoul(file->front()["name"].get<std::string>().substr(c.name.size()));
      ASSERT_TRUE(read.cutThrough);
      EXPECT_EQ(platform::isoDate(*read.cutThrough), platform::isoDate(start + std::chrono::minutes(firstKept - 1)));
      EXPECT_EQ(file->front()["droppedBefore"]["newest"], platform::isoDate(*read.cutThrough));
    }
  }
}

// A file written as the format says (no word of what was let go, keys of its own inside entries)
// reads back whole, also at exactly the count; so does one written by an earlier build, which said
// what it let go in its first element, and the next record writes it as a plain list.
TEST(History, FilesOfTheFormatAndOfEarlierBuildsReadBackWhole) {
  const TimePoint start = Clock::now() - std::chrono::hours(24 * 30);
  const std::string marker = R"({"dropped":true,"newest":"2024-01-02T03:04:05Z"})";
  const struct {
    const char* what;
    std::size_t count;
    bool marked;
  } cases[] = {
      {"a few entries", 3, false},
      {"exactly the count", History::limit, false},
      {"an earlier build's, having let entries go", 3, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FixtureHome home;
    nlohmann::json records = formatEntries(c.count, "/home/me/item-", start);
    records[0]["note"] = "a key of another writer's";
    std::string text = records.dump();
    if (c.marked) text = "[" + marker + "," + text.substr(1);
    testing::writeFile(History::path(), text);

    const History::Read read = History::read();
    ASSERT_EQ(read.entries.size(), c.count);
    for (std::size_t i = 0; i < c.count; ++i) {
      EXPECT_EQ(read.entries[i].id, records[i]["id"]);
      EXPECT_EQ(read.entries[i].name, records[i]["name"]);
      EXPECT_EQ(platform::isoDate(read.entries[i].date), records[i]["date"]);
      EXPECT_EQ(read.entries[i].restore, i % 2 == 0 ? std::optional<std::string>("npm install") : std::nullopt);
    }
    EXPECT_EQ(read.cut, c.marked);
    EXPECT_EQ(read.cutThrough ? platform::isoDate(*read.cutThrough) : "", c.marked ? "2024-01-02T03:04:05Z" : "");
    EXPECT_EQ(testing::readFile(History::path()), text) << "reading writes nothing";
    if (!c.marked) continue;

    ASSERT_FALSE(History::record("Developer", "/home/me/newest", 1, std::nullopt));
    const std::string written = testing::readFile(History::path());
    const auto file = decodedAsTheFormatSays(written);
    ASSERT_TRUE(file) << written;
    ASSERT_EQ(file->size(), c.count + 1);
    EXPECT_EQ((*file)[0]["note"], "a key of another writer's") << "an entry is kept whole";
    EXPECT_EQ((*file)[0]["droppedBefore"]["newest"], "2024-01-02T03:04:05Z");
    const History::Read again = History::read();
    EXPECT_EQ(again.entries.size(), c.count + 1);
    EXPECT_TRUE(again.cut);
    ASSERT_TRUE(again.cutThrough);
    EXPECT_EQ(platform::isoDate(*again.cutThrough), "2024-01-02T03:04:05Z");
  }
}

TEST(History, ClearDeletesTheFileAndMayRunTwice) {
  FixtureHome home;
  EXPECT_FALSE(History::record("Developer", "a", 1, std::nullopt));
  ASSERT_TRUE(testing::exists(History::path()));
  History::clear();
  EXPECT_FALSE(testing::exists(History::path()));
  History::clear();
  EXPECT_TRUE(History::all().empty());
  EXPECT_FALSE(History::record("Developer", "b", 2, std::nullopt));
  ASSERT_EQ(History::all().size(), 1u);
  EXPECT_EQ(History::all()[0].name, "b");
}

// A history at the count limit with long names (20 MB) still reads, as files written before the
// byte limit do; the next record keeps the newest within the byte limit, dropping the oldest.
TEST(History, ALongHistoryStaysReadableWithinItsByteLimit) {
  FixtureHome home;
  const std::string longName = "/home/me/" + std::string(4000, 'n');
  nlohmann::json records = nlohmann::json::array();
  for (std::size_t i = 0; i < History::limit; ++i)
    records.push_back({{"id", platform::newUUID()}, {"date", "2024-01-02T03:04:05Z"}, {"category", "Developer"},
                       {"name", longName + std::to_string(i)}, {"bytes", static_cast<long long>(i)}});
  const std::string text = records.dump();
  ASSERT_GT(text.size(), 20'000'000u);
  testing::writeFile(History::path(), text);
  EXPECT_EQ(History::all().size(), History::limit);

  EXPECT_FALSE(History::record("Developer", "newest", 1, std::nullopt));
  EXPECT_LE(std::filesystem::file_size(History::path()), History::byteLimit);
  const auto entries = History::all();
  ASSERT_GT(entries.size(), 1000u);
  ASSERT_LT(entries.size(), History::limit);
  EXPECT_EQ(entries.front().name, longName + std::to_string(History::limit - (entries.size() - 1)));
  EXPECT_EQ(entries.back().name, "newest");
  for (const auto& entry : std::filesystem::directory_iterator(home / ".local/share/Orvane"))
    EXPECT_EQ(entry.path().filename().string().find("unreadable"), std::string::npos) << "set aside as damaged";
}

// What keeps a record from the file is told to the caller, which tells the user: a lock that
// can't be used (the record is not written without it, nor is the history cleared) and a full disk.
TEST(History, ARecordThatCanNotBeWrittenSaysWhy) {
  {
    FixtureHome home;
    EXPECT_FALSE(History::record("Developer", "first", 1, std::nullopt));
    const std::string lock = History::path() + ".lock";
    std::filesystem::remove(lock);
    std::filesystem::create_directory(lock);
    EXPECT_EQ(History::record("Developer", "second", 2, std::nullopt),
              Failure{"its lock " + lock + " can't be used (it's a folder, not a file)"});
    History::clear();
    ASSERT_EQ(History::all().size(), 1u);
    EXPECT_EQ(History::all()[0].name, "first");
  }
  FixtureHome home;
  testing::FullFolder full(home / ".local/share/Orvane");
  if (!full.available()) GTEST_SKIP() << full.why();
  EXPECT_EQ(History::record("Developer", "lost", 1, std::nullopt), Failure{"No space left on device"});
  EXPECT_TRUE(History::all().empty());
  EXPECT_EQ(History::withUnwritten("Freed 8 KB.", Failure{"No space left on device"}),
            "Freed 8 KB, but the history couldn't be written: No space left on device.");
  EXPECT_EQ(History::withUnwritten("Freed 8 KB.", std::nullopt), "Freed 8 KB.");
}

// A history nested deeper than Orvane writes is damaged: shown as empty, set aside when the next
// record is written, and never copied or written back whole.
TEST(History, AFileNestedDeeperThanOrvaneWritesIsSetAside) {
  FixtureHome home;
  testing::writeFile(History::path(), "[" + std::string(100'000, '[') + std::string(100'000, ']') + "]");
  auto run = testing::runBounded(freshRecord);
  EXPECT_TRUE(run.finished) << "crashed";
  EXPECT_EQ(run.code, 0);
  int aside = 0;
  for (const auto& entry : std::filesystem::directory_iterator(home / ".local/share/Orvane"))
    aside += entry.path().filename().string().starts_with("history.json.unreadable-");
  EXPECT_EQ(aside, 1);
}

// Demonstration mode is fixed when a process first asks, so it is checked in a fresh copy of
// this test program started with ORVANE_DEMO set (to the empty text, which counts too).
TEST(HistoryDemoChild, RecordAndClearLeaveTheFileAlone) {
  if (!std::getenv("ORVANE_HISTORY_DEMO_CHILD")) GTEST_SKIP() << "runs inside HistoryDemo only";
  ASSERT_TRUE(Demo::on());
  const std::string before = testing::readFile(History::path());
  ASSERT_FALSE(before.empty());
  EXPECT_FALSE(History::record("Developer", "demo item", 99, std::nullopt));
  EXPECT_EQ(testing::readFile(History::path()), before);
  // Demonstration runs show the sample history, so clearing it leaves the real one alone.
  History::clear();
  EXPECT_EQ(testing::readFile(History::path()), before);
}

TEST(HistoryDemo, RecordAndClearLeaveTheFileAlone) {
  FixtureHome home;
  EXPECT_FALSE(History::record("Developer", "real item", 1, std::nullopt));
  ASSERT_FALSE(Demo::on());
  testing::expectPassInDemoChild("HistoryDemoChild.*", "ORVANE_HISTORY_DEMO_CHILD", 1);
  EXPECT_EQ(History::all().size(), 1u);
}

}  // namespace
}  // namespace orvane
