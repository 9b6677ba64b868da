#include "core/History.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <regex>
#include <set>
#include <thread>

#include <nlohmann/json.hpp>

#include "core/Demo.h"
#include "fixtures/DemoChild.h"
#include "fixtures/Fixtures.h"
#include "fixtures/FullFolder.h"
#include "platform/Format.h"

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

// A FIFO or a link to /dev/zero in the history's place never blocks or fills memory: it reads as
// no records and is moved aside by the next record. Run in a bounded child in case it regresses.
TEST(History, SomethingOtherThanAFileInItsPlaceIsMovedAside) {
  for (const std::string kind : {"fifo", "zero"}) {
    SCOPED_TRACE(kind);
    FixtureHome home;
    std::filesystem::create_directories(home / ".local/share/Orvane");
    if (kind == "fifo") ASSERT_EQ(::mkfifo(History::path().c_str(), 0600), 0);
    else std::filesystem::create_symlink("/dev/zero", History::path());
    auto run = testing::runBounded([] {
      if (!History::all().empty()) return 1;
      if (History::record("Developer", "fresh", 3, std::nullopt)) return 3;
      return History::all().size() == 1 ? 0 : 2;
    });
    EXPECT_TRUE(run.finished);
    EXPECT_EQ(run.code, 0);
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(History::path())));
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

// Linux file names may hold bytes that are not UTF-8; the entry is kept, the bytes replaced.
TEST(History, NameThatIsNotUtf8IsRecordedWithReplacementCharacters) {
  FixtureHome home;
  EXPECT_FALSE(History::record("Developer", "/tmp/caf\xE9", 1, std::nullopt));
  const auto entries = History::all();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "/tmp/caf\xEF\xBF\xBD");
}

TEST(History, ThreadsRecordingAtOnceLoseNothing) {
  FixtureHome home;
  const int threads = 8, each = 25;
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t)
    workers.emplace_back([t] {
      for (int i = 0; i < each; ++i)
        EXPECT_FALSE(History::record("Developer", std::to_string(t) + "-" + std::to_string(i), i, std::nullopt));
    });
  for (auto& worker : workers) worker.join();
  std::set<std::string> names, ids;
  for (const auto& entry : History::all()) {
    names.insert(entry.name);
    ids.insert(entry.id);
  }
  EXPECT_EQ(names.size(), static_cast<std::size_t>(threads * each));
  EXPECT_EQ(ids.size(), static_cast<std::size_t>(threads * each));
}

// The command line and the app may record at the same moment: the process lock alone cannot
// serialise them.
TEST(History, ProcessesRecordingAtOnceLoseNothing) {
  FixtureHome home;
  const int processes = 6, each = 30;
  std::vector<pid_t> children;
  for (int p = 0; p < processes; ++p) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      for (int i = 0; i < each; ++i)
        if (History::record("CLI", std::to_string(p) + "-" + std::to_string(i), i, std::nullopt)) ::_exit(1);
      ::_exit(0);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::set<std::string> names;
  for (const auto& entry : History::all()) names.insert(entry.name);
  EXPECT_EQ(names.size(), static_cast<std::size_t>(processes * each));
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
              "its lock " + lock + " can't be used (it's a folder, not a file)");
    History::clear();
    ASSERT_EQ(History::all().size(), 1u);
    EXPECT_EQ(History::all()[0].name, "first");
  }
  FixtureHome home;
  testing::FullFolder full(home / ".local/share/Orvane");
  if (!full.available()) GTEST_SKIP() << full.why();
  EXPECT_EQ(History::record("Developer", "lost", 1, std::nullopt), "No space left on device");
  EXPECT_TRUE(History::all().empty());
  EXPECT_EQ(History::withUnwritten("Freed 8 KB.", std::string("No space left on device")),
            "Freed 8 KB, but the history couldn't be written: No space left on device.");
  EXPECT_EQ(History::withUnwritten("Freed 8 KB.", std::nullopt), "Freed 8 KB.");
}

// A history nested deeper than Orvane writes is damaged: shown as empty, set aside when the next
// record is written, and never copied or written back whole.
TEST(History, AFileNestedDeeperThanOrvaneWritesIsSetAside) {
  FixtureHome home;
  testing::writeFile(History::path(), "[" + std::string(100'000, '[') + std::string(100'000, ']') + "]");
  auto run = testing::runBounded([] {
    if (!History::all().empty()) return 1;
    if (History::record("Developer", "fresh", 3, std::nullopt)) return 2;
    return History::all().size() == 1 ? 0 : 3;
  });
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
