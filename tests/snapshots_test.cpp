/*
 * Tests for Snapshots, which records where disk space sits in a scanned tree and reports how that
 * changes between scans. flatten turns an FSNode tree into a map from folder path to freeable
 * bytes. changes compares two such maps and lists where the space went. location maps a scan root
 * to a JSON file under the app support folder. compareAndSave flattens the tree, compares it with
 * any previous file at location, and then leaves the new sizes and a date in that file. Trees are
 * built in memory with node and folder, and each test that touches files holds a FixtureHome for
 * its whole body.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/Snapshots.h"
#include "fixtures/Fixtures.h"
#include "platform/Format.h"
#include "platform/Paths.h"

namespace orvane {
namespace {

using testing::FixtureHome;
using testing::exists;
using testing::readFile;
using testing::writeFile;

// Decimal units, so 100 * MB is exactly the 100,000,000-byte change threshold that the changes
// cases rely on.
constexpr ByteCount GB = 1'000'000'000;
constexpr ByteCount MB = 1'000'000;

NodePtr node(const std::string& name, bool isDir, ByteCount size, ByteCount freeable,
             std::vector<NodePtr> children = {}) {
  auto made = std::make_shared<FSNode>(name, isDir, size, freeable);
  // The parent links must be set before the move, because moving leaves children empty and the
  // loop would then link nothing.
  for (auto& child : children) child->parent = made;
  made->children = std::move(children);
  return made;
}

// A folder whose freeable space equals its size, for tests where the two need not differ.
NodePtr folder(const std::string& name, ByteCount size, std::vector<NodePtr> children = {}) {
  return node(name, true, size, size, std::move(children));
}

// ---- flatten

TEST(SnapshotsFlatten, RecordsRealSpaceOfLargeFoldersOnly) {
  // flatten records freeable bytes, not size, so /data maps to 700 MB and big to 100 MB. The plain
  // file and the 10 MB folder are left out.
  auto root = node("/data", true, 900 * MB, 700 * MB,
                   {node("big", true, 300 * MB, 100 * MB), node("file", false, 400 * MB, 400 * MB),
                    folder("small", 10 * MB)});
  Snapshots::Sizes expected{{"/data", 700 * MB}, {"/data/big", 100 * MB}};
  EXPECT_EQ(Snapshots::flatten(*root), expected);
}

TEST(SnapshotsFlatten, ExpandsFromFiftyMillionBytes) {
  // 50,000,000 bytes is an inclusive limit. exact is recorded and walked into, so its inner folder
  // appears, while under, one byte smaller, is skipped along with everything below it.
  auto root = folder("/r", 200 * MB,
                     {folder("exact", 50'000'000, {folder("inner", 50'000'000)}),
                      folder("under", 49'999'999, {folder("hidden", 49'999'999)})});
  auto sizes = Snapshots::flatten(*root);
  EXPECT_EQ(sizes.count("/r/exact/inner"), 1u);
  EXPECT_EQ(sizes.count("/r/under"), 0u);

  // The root is always recorded, however small; nothing below it is walked then.
  auto small = folder("/s", 49'999'999, {folder("inner", 49'999'999)});
  EXPECT_EQ(Snapshots::flatten(*small), (Snapshots::Sizes{{"/s", 49'999'999}}));
}

TEST(SnapshotsFlatten, StopsEightLevelsBelowTheRoot) {
  // Builds l1 through l10 nested in a chain, each 1 GB, so only depth can stop the walk.
  NodePtr deepest = folder("l10", GB);
  for (int level = 9; level >= 1; --level) deepest = folder("l" + std::to_string(level), GB, {deepest});
  auto root = folder("/", GB, {deepest});
  auto sizes = Snapshots::flatten(*root);
  EXPECT_EQ(sizes.count("/l1"), 1u);  // no doubled slash below "/"
  EXPECT_EQ(sizes.count("/l1/l2/l3/l4/l5/l6/l7/l8"), 1u);
  EXPECT_EQ(sizes.count("/l1/l2/l3/l4/l5/l6/l7/l8/l9"), 0u);
  // The root plus l1 through l8 make nine entries.
  EXPECT_EQ(sizes.size(), 9u);
}

// ---- changes

struct ChangeCase {
  // Label streamed on failure, since the generated test names carry only an index.
  const char* what;
  Snapshots::Sizes before, after;
  std::vector<ScanChange> expected;
};

class SnapshotsChanges : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(SnapshotsChanges, ListsWhereTheSpaceWent) {
  const auto& c = GetParam();
  // Each expected ScanChange gives the path, the size before, the size after, and then flags for a
  // folder that is gone and one that is new.
  EXPECT_EQ(Snapshots::changes(c.before, c.after, "/r"), c.expected) << c.what;
}

// These cases pin down the rules. A change counts from 100,000,000 bytes in either direction. A
// subfolder whose change has the same sign as its parent's and is at least 80 per cent of it
// replaces the parent: 9 GB of 10 GB does, 7 GB does not. Only true subpaths count, so /r/ab never
// explains /r/a. The root always leads, and the rest run from largest change down, as /r/new with
// 3 GB before /r/old with 2 GB. Names are case0, case1 and so on, because the labels contain
// spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, SnapshotsChanges,
    ::testing::Values(
        ChangeCase{"nothing moved by 100 MB", {{"/r", GB}, {"/r/a", GB}}, {{"/r", GB + 99'999'999}, {"/r/a", GB}}, {}},
        ChangeCase{"exactly 100 MB counts",
                   {{"/r", GB}},
                   {{"/r", GB + 100'000'000}},
                   {{"/r", GB, GB + 100'000'000}}},
        ChangeCase{"gone and new folders",
                   {{"/r", 5 * GB}, {"/r/old", 2 * GB}},
                   {{"/r", 5 * GB}, {"/r/new", 3 * GB}},
                   {{"/r/new", 0, 3 * GB, false, true}, {"/r/old", 2 * GB, 0, true, false}}},
        ChangeCase{"a subfolder with 90 per cent explains its parent",
                   {{"/r", 100 * GB}, {"/r/a", 20 * GB}, {"/r/a/b", 10 * GB}},
                   {{"/r", 100 * GB}, {"/r/a", 30 * GB}, {"/r/a/b", 19 * GB}},
                   {{"/r/a/b", 10 * GB, 19 * GB}}},
        ChangeCase{"a subfolder with 70 per cent does not",
                   {{"/r", 100 * GB}, {"/r/a", 20 * GB}, {"/r/a/b", 10 * GB}},
                   {{"/r", 100 * GB}, {"/r/a", 30 * GB}, {"/r/a/b", 17 * GB}},
                   {{"/r/a", 20 * GB, 30 * GB}, {"/r/a/b", 10 * GB, 17 * GB}}},
        ChangeCase{"exactly 80 per cent explains",
                   {{"/r", 100 * GB}, {"/r/a", 20 * GB}, {"/r/a/b", 10 * GB}},
                   {{"/r", 100 * GB}, {"/r/a", 25 * GB}, {"/r/a/b", 14 * GB}},
                   {{"/r/a/b", 10 * GB, 14 * GB}}},
        ChangeCase{"a shrinking subfolder cannot explain a growing parent",
                   {{"/r", 100 * GB}, {"/r/a", 20 * GB}, {"/r/a/b", 20 * GB}},
                   {{"/r", 100 * GB}, {"/r/a", 30 * GB}, {"/r/a/b", 11 * GB}},
                   {{"/r/a", 20 * GB, 30 * GB}, {"/r/a/b", 20 * GB, 11 * GB}}},
        ChangeCase{"a shrinking subfolder explains a shrinking parent",
                   {{"/r", 100 * GB}, {"/r/a", 30 * GB}, {"/r/a/b", 20 * GB}},
                   {{"/r", 100 * GB}, {"/r/a", 20 * GB}, {"/r/a/b", 10 * GB}},
                   {{"/r/a/b", 20 * GB, 10 * GB}}},
        ChangeCase{"a sibling whose name starts alike explains nothing",
                   {{"/r", 100 * GB}, {"/r/a", 20 * GB}, {"/r/ab", 20 * GB}},
                   {{"/r", 100 * GB}, {"/r/a", 30 * GB}, {"/r/ab", 31 * GB}},
                   {{"/r/ab", 20 * GB, 31 * GB}, {"/r/a", 20 * GB, 30 * GB}}},
        ChangeCase{"the root comes first even when explained, then the largest",
                   {{"/r", 10 * GB}, {"/r/a", GB}, {"/r/b", GB}},
                   {{"/r", 20 * GB}, {"/r/a", 2 * GB}, {"/r/b", 10 * GB}},
                   {{"/r", 10 * GB, 20 * GB}, {"/r/b", GB, 10 * GB}, {"/r/a", GB, 2 * GB}}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(SnapshotsChangeList, RootFirstAndTheSixtyEntryCap) {
  Snapshots::Sizes before{{"/", 0}}, after{{"/", 100 * GB}};
  // Each of the 80 new folders holds 1 GB plus i MB, so /f179 is the largest and none comes near
  // 80 per cent of the root's 100 GB.
  for (int i = 0; i < 80; ++i) after["/f" + std::to_string(100 + i)] = GB + i * MB;
  auto list = Snapshots::changes(before, after, "/");
  // The list holds sixty entries: the root, then 59 folders running from /f179 down to /f121 (179
  // minus 58).
  ASSERT_EQ(list.size(), 60u);
  EXPECT_EQ(list[0].path, "/");  // no folder below "/" explains it: none holds 80 per cent
  EXPECT_EQ(list[1].path, "/f179");
  EXPECT_EQ(list[59].path, "/f121");

  // The root's change leads even when a subfolder explains it.
  auto explainedRoot = Snapshots::changes({{"/", 0}, {"/x", 0}}, {{"/", 10 * GB}, {"/x", 9 * GB}}, "/");
  // /x grows by 9 GB of the root's 10 GB, which is 90 per cent, yet the root stays in the list and
  // leads it.
  EXPECT_EQ(explainedRoot, (std::vector<ScanChange>{{"/", 0, 10 * GB}, {"/x", 0, 9 * GB}}));
}

// ---- file name

TEST(SnapshotsLocation, EncodesTheRootPathAsAFileName) {
  FixtureHome home;
  // The expected paths are joined to the same app support folder that location uses.
  const std::string folder = platform::appSupportDir() + "/snapshots/";
  struct Case {
    std::string root, file;
  } cases[] = {
      {"/ab?", "L2FiPw==.json"},
      {"/~~~?", "L35+fj8=.json"},
      {"/x/\xff\xfe", "L3gv__4=.json"},  // every "/" of the encoding becomes "_"
  };
  // The expected names encode the root's raw bytes, including the non-UTF-8 bytes 0xff and 0xfe.
  // Afterwards location must have created the snapshots folder.
  for (const auto& c : cases) EXPECT_EQ(Snapshots::location(c.root), folder + c.file) << c.root;
  EXPECT_TRUE(platform::isDirectory(folder));
}

// ---- compare and save

TEST(SnapshotsCompareAndSave, FirstScanWritesTheFileAndReportsNothing) {
  FixtureHome home;
  auto root = folder("/r", 300 * MB, {folder("a", 200 * MB)});
  // With no previous file there is nothing to compare, so the result is empty, but the file is
  // still written.
  EXPECT_FALSE(Snapshots::compareAndSave(*root));

  auto saved = nlohmann::json::parse(readFile(Snapshots::location("/r")));
  // The saved object has exactly two keys, date and sizes, and sizes is flatten's map. The 200 MB
  // folder a passes the 50 MB limit, so it is included.
  EXPECT_EQ(saved.size(), 2u);
  TimePoint date;
  EXPECT_TRUE(platform::parseIsoDate(saved["date"].get<std::string>(), date));
  EXPECT_EQ(saved["sizes"], nlohmann::json({{"/r", 300 * MB}, {"/r/a", 200 * MB}}));
}

TEST(SnapshotsCompareAndSave, SecondScanComparesWithTheFirst) {
  FixtureHome home;
  auto first = folder("/r", 3 * GB, {folder("a", 2 * GB), folder("b", GB)});
  ASSERT_FALSE(Snapshots::compareAndSave(*first));
  const std::string path = Snapshots::location("/r");
  // read returns the parsed file, and its date becomes since in the next comparison.
  auto firstDate = Snapshots::read(path)->date;

  auto unchanged = Snapshots::compareAndSave(*first);
  // Comparing the same tree gives a result with no changes, not an empty one, so any result means
  // a previous snapshot was read.
  ASSERT_TRUE(unchanged);
  EXPECT_EQ(unchanged->since, firstDate);
  EXPECT_TRUE(unchanged->changes.empty());

  auto second = folder("/r", 3 * GB + 500 * MB, {folder("a", 2 * GB + 500 * MB)});
  auto result = Snapshots::compareAndSave(*second);
  ASSERT_TRUE(result);
  // b vanished, so 1 GB is gone, and a grew by 500 MB. The root leads even though a accounts for
  // all of its growth. b then sorts before a because its change is larger.
  EXPECT_EQ(result->changes, (std::vector<ScanChange>{{"/r", 3 * GB, 3 * GB + 500 * MB},
                                                      {"/r/b", GB, 0, true, false}, {"/r/a", 2 * GB, 2 * GB + 500 * MB}}));
  EXPECT_EQ(Snapshots::read(path)->sizes.at("/r/a"), 2 * GB + 500 * MB);  // always the latest scan
}

TEST(SnapshotsCompareAndSave, UnusablePreviousFilesAreReplaced) {
  FixtureHome home;
  auto root = folder("/r", GB);
  const std::string path = Snapshots::location("/r");
  for (const std::string& text : {std::string("not json"), std::string(R"({"sizes":{"/r":1}})"),
                                  std::string(R"({"date":"2024-01-01T00:00:00Z"})"),
                                  std::string(R"({"date":"yesterday","sizes":{}})"),
                                  std::string(R"({"date":"2024-01-01T00:00:00Z","sizes":{"/r":"big"}})"),
                                  // nested deeper than Orvane writes: damaged, however well it parses
                                  R"({"date":"2024-01-01T00:00:00Z","sizes":{"/r":1},"x":)" + std::string(100'000, '[') +
                                      std::string(100'000, ']') + "}"}) {
    writeFile(path, text);
    // Each text lacks something compareAndSave needs: valid JSON, a date, sizes, a parseable date,
    // numeric sizes, or a bounded nesting depth. It is therefore treated as a first scan, and the
    // file is rewritten so that read accepts it.
    EXPECT_FALSE(Snapshots::compareAndSave(*root)) << text.substr(0, 80);
    EXPECT_TRUE(Snapshots::read(path)) << text.substr(0, 80);
  }
}

TEST(SnapshotsCompareAndSave, FolderNamesThatAreNotUtf8StillCompare) {
  FixtureHome home;
  // The 0xff byte is not valid UTF-8, yet the saved key must read back equal; otherwise the folder
  // would appear both gone and new.
  auto first = folder("/r", 2 * GB, {folder("bad\xff", 2 * GB)});
  ASSERT_FALSE(Snapshots::compareAndSave(*first));
  auto again = Snapshots::compareAndSave(*first);
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->changes.empty());
}

TEST(SnapshotsCompareAndSave, ARootTooLongForAFileNameNeverHasAPreviousSnapshot) {
  FixtureHome home;
  // A 301-byte root gives an encoded name too long for a file. compareAndSave then returns empty
  // both times instead of throwing.
  auto root = folder("/" + std::string(300, 'x'), GB);
  EXPECT_FALSE(Snapshots::compareAndSave(*root));
  EXPECT_FALSE(Snapshots::compareAndSave(*root));
}

}  // namespace
}  // namespace orvane
