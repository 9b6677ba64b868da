/*
 * Tests ScanCache, which keeps one summary per category (bytes, items, date and the share of the
 * Trash) under the "scanCache" settings key and tells observers after each save. Most tests open a
 * FixtureHome so the stored settings start afresh. The stored form keeps dates as seconds since
 * 2001-01-01, and one entry that fails to decode makes the whole cache read as empty.
 * Demonstration mode is tested in a child copy of this program, because the mode is fixed when a
 * process first asks for it.
 */
#include "core/ScanCache.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "core/Demo.h"
#include "fixtures/DemoChild.h"
#include "fixtures/Fixtures.h"
#include "platform/Settings.h"

namespace orvane {
namespace {

using nlohmann::json;
using testing::FixtureHome;

constexpr double referenceDateOffset = 978'307'200;  // 2001-01-01 in Unix seconds

// The expected stored date for a save made now; it relies on Clock's epoch being the Unix epoch,
// as the from_time_t checks below do.
double nowSinceReference() {
  return std::chrono::duration<double>(Clock::now().time_since_epoch()).count() - referenceDateOffset;
}

// A null json when the key is absent, so the demonstration tests can compare "nothing stored" by
// equality too.
json stored() { return platform::Settings::shared().value("scanCache").value_or(json()); }

// Counts `OrvaneScanCacheChanged` while it lives.
struct ChangeCounter {
  int count = 0;
  Connection connection = ScanCache::observe([this] { ++count; });
};

// Saving one key leaves the others and their dates as they were. A second save of "clean"
// overwrites it in place, and a save with no Trash share stores 0.
TEST(ScanCache, SavedSummaryReadsBackAndLeavesOtherKeys) {
  FixtureHome home;
  EXPECT_TRUE(ScanCache::all().empty());
  ScanCache::save("clean", 7, 1);
  const auto clean = ScanCache::all().at("clean");

  const auto before = Clock::now();
  ScanCache::save("projects", 5'000'000'000, 12);
  const auto entries = ScanCache::all();

  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries.at("projects").bytes, 5'000'000'000);
  EXPECT_EQ(entries.at("projects").items, 12);
  EXPECT_LE(std::chrono::abs(entries.at("projects").date - before), std::chrono::seconds(1));
  EXPECT_EQ(entries.at("clean").bytes, 7);
  EXPECT_EQ(entries.at("clean").date, clean.date);

  ScanCache::save("clean", 0, 0);
  EXPECT_EQ(ScanCache::all().at("clean").bytes, 0);
  EXPECT_EQ(ScanCache::all().size(), 2u);

  // Smart Clean's share of the Trash comes back with its figure.
  ScanCache::save("clean", 900, 4, 300);
  EXPECT_EQ(ScanCache::all().at("clean").inTrash, 300);
  EXPECT_EQ(ScanCache::all().at("projects").inTrash, 0);
}

TEST(ScanCache, StoresDatesAsSecondsSince2001) {
  FixtureHome home;
  ScanCache::save("docker", 1, 2);
  const json value = stored();
  ASSERT_TRUE(value.is_object()) << value;
  const json& entry = value["docker"];
  EXPECT_TRUE(entry["bytes"].is_number_integer());
  EXPECT_TRUE(entry["items"].is_number_integer());
  ASSERT_TRUE(entry["date"].is_number());
  EXPECT_NEAR(entry["date"].get<double>(), nowSinceReference(), 5);
}

// Unknown fields such as "note" are ignored, and a negative byte count is kept. A share larger
// than the figure is cut to it (25 against 10 gives 10), and a negative share or one beside bytes
// of -1 gives 0. The date 86400.25 reads back as one day and 250 ms after 2001-01-01.
TEST(ScanCache, ReadsSummariesWrittenElsewhere) {
  FixtureHome home;
  platform::Settings::shared().set(
      "scanCache", json::parse(R"({"trash":{"bytes":10,"items":3,"date":0,"note":"ignored"},
                                   "git":{"date":86400.25,"items":1,"bytes":-1,"inTrash":5},
                                   "clean":{"bytes":10,"items":2,"date":0,"inTrash":25},
                                   "ai":{"bytes":10,"items":2,"date":0,"inTrash":-3}})"));
  const auto entries = ScanCache::all();
  ASSERT_EQ(entries.size(), 4u);
  // Saved before the share of the Trash was kept: none of it; a share never exceeds the figure.
  EXPECT_EQ(entries.at("trash").inTrash, 0);
  EXPECT_EQ(entries.at("git").inTrash, 0);
  EXPECT_EQ(entries.at("clean").inTrash, 10);
  EXPECT_EQ(entries.at("ai").inTrash, 0);
  EXPECT_EQ(entries.at("trash").date, Clock::from_time_t(978'307'200));
  EXPECT_EQ(entries.at("trash").items, 3);
  EXPECT_EQ(entries.at("git").date, Clock::from_time_t(978'307'200 + 86'400) + std::chrono::milliseconds(250));
  EXPECT_EQ(entries.at("git").bytes, -1);
}

// Each bad value: not an object, an array, an entry that is not an object, a missing date, string
// bytes, fractional items, a string date, bytes too large for a signed 64-bit count, a date of
// 1e300 and a string share. The good "clean" entry beside them is not read back either, and the
// save leaves "projects" as the only entry.
TEST(ScanCache, ValueThatDoesNotDecodeReadsEmptyAndIsReplacedBySave) {
  const std::string good = R"("clean":{"bytes":1,"items":1,"date":1.5})";
  const std::string bad[] = {
      R"("text")",
      R"([1,2])",
      R"({"clean":5})",
      "{" + good + R"(,"docker":{"bytes":1,"items":1}})",
      "{" + good + R"(,"docker":{"bytes":"1","items":1,"date":1}})",
      "{" + good + R"(,"docker":{"bytes":1,"items":1.5,"date":1}})",
      "{" + good + R"(,"docker":{"bytes":1,"items":1,"date":"2025-03-01T09:30:00Z"}})",
      "{" + good + R"(,"docker":{"bytes":18446744073709551615,"items":1,"date":1}})",
      "{" + good + R"(,"docker":{"bytes":1,"items":1,"date":1e300}})",
      "{" + good + R"(,"docker":{"bytes":1,"items":1,"date":1,"inTrash":"1"}})",
  };
  for (const auto& text : bad) {
    SCOPED_TRACE(text);
    FixtureHome home;
    platform::Settings::shared().set("scanCache", json::parse(text));
    EXPECT_TRUE(ScanCache::all().empty());
    ScanCache::save("projects", 4, 2);
    const auto entries = ScanCache::all();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries.at("projects").bytes, 4);
  }
}

// The reader sees 5 inside its callback, so the value is stored before observers are called. The
// final count of 3 is one per save, including the save whose key could not be stored.
TEST(ScanCache, EverySavePostsTheChangeOnceAfterStoring) {
  FixtureHome home;
  ChangeCounter counter;
  std::optional<long> itemsSeen;
  Connection reader = ScanCache::observe([&] { itemsSeen = ScanCache::all().at("xcode").items; });
  ScanCache::save("xcode", 1, 5);
  EXPECT_EQ(counter.count, 1);
  EXPECT_EQ(itemsSeen, 5);
  reader.disconnect();
  ScanCache::save("xcode", 1, 6);
  ScanCache::save("\xFF", 1, 6);  // a key JSON cannot hold: nothing stored, still announced
  EXPECT_EQ(counter.count, 3);
  EXPECT_EQ(itemsSeen, 5);
  EXPECT_EQ(ScanCache::all().at("xcode").items, 6);
}

// Disconnecting from inside the callback takes effect, so the second save reaches no one.
TEST(ScanCache, ObserverMayStopObservingWhileNotified) {
  FixtureHome home;
  int calls = 0;
  Connection self;
  self = ScanCache::observe([&] {
    ++calls;
    self.disconnect();
  });
  ScanCache::save("clean", 1, 1);
  ScanCache::save("clean", 1, 1);
  EXPECT_EQ(calls, 1);
}

// Demonstration mode is fixed when a process first asks, so it is checked in a fresh copy of
// this test program started with ORVANE_DEMO set.
TEST(ScanCacheDemoChild, SavesStayInMemory) {
  if (!std::getenv("ORVANE_SCANCACHE_DEMO_CHILD")) GTEST_SKIP() << "runs inside ScanCacheDemo only";
  ASSERT_TRUE(Demo::on());
  const json before = stored();
  ASSERT_TRUE(before.contains("clean"));
  EXPECT_TRUE(ScanCache::all().empty()) << "the stored summaries are not shown in demonstration mode";
  ChangeCounter counter;
  ScanCache::save("projects", 9, 3);
  ScanCache::save("docker", 8, 2);
  EXPECT_EQ(counter.count, 2);
  EXPECT_EQ(stored(), before);
  const auto entries = ScanCache::all();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries.at("projects").bytes, 9);
  EXPECT_EQ(entries.at("docker").items, 2);
}

// Stores a summary first, so the child has something on disk it must leave untouched; the stored
// value is then checked again once the child has finished.
TEST(ScanCacheDemo, SavesStayInMemory) {
  FixtureHome home;
  ScanCache::save("clean", 1, 1);
  ASSERT_FALSE(Demo::on());
  const json before = stored();
  testing::expectPassInDemoChild("ScanCacheDemoChild.*", "ORVANE_SCANCACHE_DEMO_CHILD", 1);
  EXPECT_EQ(stored(), before);
}

}  // namespace
}  // namespace orvane
